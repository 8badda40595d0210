#pragma once

// The rows of the two blank summary sheets and the queries behind them. The
// movement summary holds, per blank type, the ranges held at the start,
// received, disposed of and held at the end side by side; the written-off
// summary counts written-off blanks per holder, one counter per blank form.
// Both are loaded by one query and folded in memory.

#include "packs/bso_obj.h"
#include "sql/sql_object3.h"

#include <QVariantMap>

class TDMSession;

// A condition with the values of its bound parameters.
struct TBoundCondition
{
    QString text;
    QVariantMap values;
};

class TpdBsoObjMoveResult : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBsoObjMoveResult, TPDObject)
    Q_PROPERTY(double StartNum READ StartNum WRITE SetStartNum)
    Q_PROPERTY(double EndNum READ EndNum WRITE SetEndNum)
    Q_PROPERTY(int Pcount READ Pcount WRITE SetPcount)
    Q_PROPERTY(TObjectID BSOTypeId READ BSOTypeId WRITE SetBSOTypeId)
    Q_PROPERTY(TpdBSOType *BSOType READ BSOType)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdBSOObj *Parent READ Parent)
    Q_PROPERTY(int DocTypeForRep READ DocTypeForRep WRITE SetDocTypeForRep)
    Q_PROPERTY(double StartNumIn READ StartNumIn WRITE SetStartNumIn)
    Q_PROPERTY(double EndNumIn READ EndNumIn WRITE SetEndNumIn)
    Q_PROPERTY(int PcountIn READ PcountIn WRITE SetPcountIn)
    Q_PROPERTY(double StartNumOut READ StartNumOut WRITE SetStartNumOut)
    Q_PROPERTY(double EndNumOut READ EndNumOut WRITE SetEndNumOut)
    Q_PROPERTY(int PcountOut READ PcountOut WRITE SetPcountOut)
    Q_PROPERTY(double StartNumEnd READ StartNumEnd WRITE SetStartNumEnd)
    Q_PROPERTY(double EndNumEnd READ EndNumEnd WRITE SetEndNumEnd)
    Q_PROPERTY(int PcountEnd READ PcountEnd WRITE SetPcountEnd)
    Q_PROPERTY(TObjectID RootID READ RootID)
    Q_PROPERTY(QString BSOTypeCodeSim READ BSOTypeCodeSim)
    Q_PROPERTY(QString StartNumText READ StartNumText)
    Q_PROPERTY(QString EndNumText READ EndNumText)
    Q_PROPERTY(QString StartNumInText READ StartNumInText)
    Q_PROPERTY(QString EndNumInText READ EndNumInText)
    Q_PROPERTY(QString StartNumOutText READ StartNumOutText)
    Q_PROPERTY(QString EndNumOutText READ EndNumOutText)
    Q_PROPERTY(QString StartNumEndText READ StartNumEndText)
    Q_PROPERTY(QString EndNumEndText READ EndNumEndText)

public:
    static QString GetClassCaption() { return QStringLiteral("Итоговая ведомость движения БСО"); }

    // Row kinds as the movement query numbers its sections.
    enum Kind
    {
        Opening = 1,
        Receipt = 2,
        Disposal = 3,
        Closing = 4
    };

    double StartNum() const { return m_startNum; }
    void SetStartNum(double value) { SetFloatValue(m_startNum, value); }
    double EndNum() const { return m_endNum; }
    void SetEndNum(double value) { SetFloatValue(m_endNum, value); }
    int Pcount() const { return m_pcount; }
    void SetPcount(int value) { SetIntegerValue(m_pcount, value); }
    TObjectID BSOTypeId() const { return ObjectIDDef(m_type, m_typeID); }
    void SetBSOTypeId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeID, m_type), m_type, value); }
    TpdBSOType *BSOType() { return GetRefObject(m_type, m_typeID); }
    TObjectID ParentId() const { return ObjectIDDef(m_parent, m_parentID); }
    void SetParentId(TObjectID value) { SetRefIDValue(SyncRefID(m_parentID, m_parent), m_parent, value); }
    TpdBSOObj *Parent() { return GetRefObject(m_parent, m_parentID); }
    int DocTypeForRep() const { return m_kind; }
    void SetDocTypeForRep(int value) { SetIntegerValue(m_kind, value); }
    double StartNumIn() const { return m_startIn; }
    void SetStartNumIn(double value) { SetFloatValue(m_startIn, value); }
    double EndNumIn() const { return m_endIn; }
    void SetEndNumIn(double value) { SetFloatValue(m_endIn, value); }
    int PcountIn() const { return m_countIn; }
    void SetPcountIn(int value) { SetIntegerValue(m_countIn, value); }
    double StartNumOut() const { return m_startOut; }
    void SetStartNumOut(double value) { SetFloatValue(m_startOut, value); }
    double EndNumOut() const { return m_endOut; }
    void SetEndNumOut(double value) { SetFloatValue(m_endOut, value); }
    int PcountOut() const { return m_countOut; }
    void SetPcountOut(int value) { SetIntegerValue(m_countOut, value); }
    double StartNumEnd() const { return m_startEnd; }
    void SetStartNumEnd(double value) { SetFloatValue(m_startEnd, value); }
    double EndNumEnd() const { return m_endEnd; }
    void SetEndNumEnd(double value) { SetFloatValue(m_endEnd, value); }
    int PcountEnd() const { return m_countEnd; }
    void SetPcountEnd(int value) { SetIntegerValue(m_countEnd, value); }
    // The top pack of the row's tree. ParentId is moved up on the way, so
    // that disposals of parts of one received pack compare equal.
    TObjectID RootID();

    // --- display: numbers as printed, empty for a range of no blanks ---
    QString BSOTypeCodeSim();
    QString StartNumText() const { return RangeText(m_startNum, m_pcount); }
    QString EndNumText() const { return RangeText(m_endNum, m_pcount); }
    QString StartNumInText() const { return RangeText(m_startIn, m_countIn); }
    QString EndNumInText() const { return RangeText(m_endIn, m_countIn); }
    QString StartNumOutText() const { return RangeText(m_startOut, m_countOut); }
    QString EndNumOutText() const { return RangeText(m_endOut, m_countOut); }
    QString StartNumEndText() const { return RangeText(m_startEnd, m_countEnd); }
    QString EndNumEndText() const { return RangeText(m_endEnd, m_countEnd); }

    // The row's own range and count moved out (they become 0).
    void TakeRange(double &start, double &end, int &count);

protected:
    TpdBsoObjMoveResult() = default;

private:
    static QString RangeText(double number, int count) { return count == 0 ? QString() : BsoNumberText(number); }

    int m_pcount = 0;
    int m_kind = 0;
    int m_countIn = 0;
    int m_countOut = 0;
    int m_countEnd = 0;
    double m_startNum = 0;
    double m_endNum = 0;
    double m_startIn = 0;
    double m_endIn = 0;
    double m_startOut = 0;
    double m_endOut = 0;
    double m_startEnd = 0;
    double m_endEnd = 0;
    TObjectID m_typeID;
    TpdBSOType *m_type = nullptr;
    TObjectID m_parentID;
    TpdBSOObj *m_parent = nullptr;
};

class TpdBsoObjMoveResultList : public TTypedPDList<TpdBsoObjMoveResult>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBsoObjMoveResultList, TPDList)

public:
    // The movement rows of the period for the holders, types and airlines
    // (empty lists: no restriction), folded per blank type; an empty list
    // when the user declines to run without the blank settings.
    static TpdBsoObjMoveResultList *CreateByFilter(TFWObject *session, TPDList *orgs, TPDList *pdrs, TPDList *types,
                                                   TPDList *airlines, const QString &condition, TDateTime from,
                                                   TDateTime to);
    // Puts the four balances of each blank type side by side (see the text).
    void FoldRows();

protected:
    TpdBsoObjMoveResultList() = default;
};

// The written-off summary's columns, by the CodeSim of the blank type.
enum class TBsoOutColumn
{
    None,
    EXB,
    MCO,
    TKT2,
    TKT4,
    TKT4a,
    TKT4h,
    AWB
};
// The column counting blanks of the CodeSim (letter case ignored).
TBsoOutColumn BsoOutColumnOf(const QString &codeSim);

class TpdBsoObjOutResult : public TpdBSOObj
{
    Q_GADGET
    FW_PD_CLASS(TpdBsoObjOutResult, TpdBSOObj)
    Q_PROPERTY(int EXB READ EXB WRITE SetEXB)
    Q_PROPERTY(int MCO READ MCO WRITE SetMCO)
    Q_PROPERTY(int TKT2 READ TKT2 WRITE SetTKT2)
    Q_PROPERTY(int TKT4 READ TKT4 WRITE SetTKT4)
    Q_PROPERTY(int TKT4a READ TKT4a WRITE SetTKT4a)
    Q_PROPERTY(int TKT4h READ TKT4h WRITE SetTKT4h)
    Q_PROPERTY(int AWB READ AWB WRITE SetAWB)

public:
    static QString GetClassCaption() { return QStringLiteral("Итоговая ведомость списанных бланков за период"); }

    int EXB() const { return m_exb; }
    void SetEXB(int value) { SetIntegerValue(m_exb, value); }
    int MCO() const { return m_mco; }
    void SetMCO(int value) { SetIntegerValue(m_mco, value); }
    int TKT2() const { return m_tkt2; }
    void SetTKT2(int value) { SetIntegerValue(m_tkt2, value); }
    int TKT4() const { return m_tkt4; }
    void SetTKT4(int value) { SetIntegerValue(m_tkt4, value); }
    int TKT4a() const { return m_tkt4a; }
    void SetTKT4a(int value) { SetIntegerValue(m_tkt4a, value); }
    int TKT4h() const { return m_tkt4h; }
    void SetTKT4h(int value) { SetIntegerValue(m_tkt4h, value); }
    int AWB() const { return m_awb; }
    void SetAWB(int value) { SetIntegerValue(m_awb, value); }

    // Adds count to the counter of the column.
    void AddToColumn(TBsoOutColumn column, int count);
    bool AllCountersZero() const;

protected:
    TpdBsoObjOutResult() = default;

private:
    int m_exb = 0;
    int m_mco = 0;
    int m_tkt2 = 0;
    int m_tkt4 = 0;
    int m_tkt4a = 0;
    int m_tkt4h = 0;
    int m_awb = 0;
};

class TpdBsoObjOutResultList : public TpdBSOObjList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBsoObjOutResultList, TpdBSOObjList)

public:
    TpdBsoObjOutResult *OutItem(int index) { return static_cast<TpdBsoObjOutResult *>(GetItem(index)); }

    // The written-off parts of the period with the holder of the pack each
    // was taken from, one row per holder after folding; an empty list when
    // the user declines to run without the blank settings.
    static TpdBsoObjOutResultList *CreateByFilter(TFWObject *session, TPDList *orgs, TPDList *pdrs, TPDList *mols,
                                                  TPDList *airlines, TDateTime from, TDateTime to);
    // Source row's count into target's column of the source's blank type.
    static void AddToColumn(TpdBsoObjOutResult *target, TpdBsoObjOutResult *source);
    // One row per person and organisation, empty rows removed.
    void FoldRows();

protected:
    TpdBsoObjOutResultList() = default;
};

// The flow-type test of the disposal statements on BSO4 and BSO5, with the
// process table it needs: empty texts when neither is set, so the process
// table is not joined without a condition.
struct TBsoFlowTest
{
    QString table; // ", flow_process_in c" or empty
    QString test;
};
TBsoFlowTest BsoDisposalFlowTest(TDMSession *session);

class TdmBsoObjOutResult : public TSQLpdBSOObj
{
    Q_GADGET
    FW_DM_CLASS(TdmBsoObjOutResult)

public:
    void ReadFields(TPDObject *object) override;

    // " and a.kod_avia in (...)" of the organisations' "KODDIGITAL" codes,
    // bound; empty for an empty list.
    static TBoundCondition KodAviaCondition(TPDList *airlines);
    QString OutResultSQL(TPDList *orgs, TPDList *pdrs, TPDList *mols, const QString &airlineCondition, TDateTime from,
                         TDateTime to);
    // False (nothing opened) when the user declines to run without the
    // blank settings.
    bool OpenOutResult(TPDList *orgs, TPDList *pdrs, TPDList *mols, TPDList *airlines, TDateTime from, TDateTime to);

protected:
    explicit TdmBsoObjOutResult(TDMSession *session) : TSQLpdBSOObj(session) {}
};

class TdmBsoObjMoveResult : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmBsoObjMoveResult)

public:
    QString GetTableName() override { return QStringLiteral("bso_obj"); }
    QString GetIDFieldName() override { return QStringLiteral("obj_id"); }
    // The table belongs to the packs: this mapper never alters it.
    void SyncStructure(QStringList *, QStringList *) override {}

    // The four sections 1 to 4 as one union ordered by type, start number
    // and section.
    QString MoveResultSQL(TPDList *orgs, TPDList *pdrs, TDateTime from, TDateTime to, TPDList *types,
                          const QString &condition, const QString &airlineCondition);
    // False (nothing opened) when the user declines before any section.
    bool OpenMoveResult(TPDList *orgs, TPDList *pdrs, TDateTime from, TDateTime to, TPDList *types,
                        const QString &condition, TPDList *airlines);

protected:
    explicit TdmBsoObjMoveResult(TDMSession *session);

private:
    QString BalanceSection(int kind, const QString &date, const QString &filter);
};

// The summary row classes and their mappers; safe to call again.
void RegisterBsoSummaryRows();

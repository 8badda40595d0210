#pragma once

// Packs of the first generation: a run of consecutively numbered blanks of
// one type at one holder. A receipt creates packs; every issue, movement or
// write-off splits a pack, which keeps its numbers and records what was taken
// out (Range, DocOutID, DatOut), the parts becoming its children. The money
// of a pack follows the rules of its setters, also while it is read.

#include "books/bso_books.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "sql/sql_object.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <QList>
#include <QPair>

class TpdBSODoc;
Q_MOC_INCLUDE("docs/bso_doc.h")
class TpdBSOObjList;

// Two decimals, halves away from zero: trunc(value / 0.01 + 0.5) * 0.01.
double BsoRound(double value);
// A blank number as ten characters with zeros in front; a longer text is
// only trimmed.
QString FormatBsoNumber(const QString &text);
// A blank number as text, without leading zeros.
QString BsoNumberText(double number);

// One typed range of a split text, as completed texts and numbers.
struct TBsoRange
{
    QString startText;
    QString endText;
    double start = 0;
    double end = 0;
};

// The items of a split text over a pack start .. end: "," separates items,
// "A-B" splits at the first "-", "*" is the pack's start (left) or end
// (right), a short side takes its missing leading characters from the start
// number. A side that is no number raises the number conversion error.
QList<TBsoRange> ParseBsoRanges(const QString &text, double packStart, double packEnd);
// The first failure of the typed ranges over the pack, as the user reads it;
// empty when every range passes.
QString CheckBsoRanges(const QList<TBsoRange> &ranges, double packStart, double packEnd);
// Sorted ascending with neighbours (end + 1 = next start) joined.
QList<TBsoRange> JoinBsoRanges(QList<TBsoRange> ranges);

class TpdBSOObj : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBSOObj, TPDObject)
    Q_PROPERTY(TObjectID BSOTypeID READ BSOTypeID WRITE SetBSOTypeID)
    Q_PROPERTY(TpdBSOType *BSOType READ BSOType)
    Q_PROPERTY(QString KodAvia READ KodAvia WRITE SetKodAvia)
    Q_PROPERTY(double StartNum READ StartNum WRITE SetStartNum)
    Q_PROPERTY(double EndNum READ EndNum WRITE SetEndNum)
    Q_PROPERTY(int PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(QString Range READ Range WRITE SetRange)
    Q_PROPERTY(TObjectID ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(TObjectID DocInId READ DocInId WRITE SetDocInId)
    Q_PROPERTY(TDateTime DatIn READ DatIn WRITE SetDatIn)
    Q_PROPERTY(TObjectID DocCreateID READ DocCreateID WRITE SetDocCreateID)
    // The creating document, for the reports' "DocCreate.*" columns.
    Q_PROPERTY(TpdBSODoc *DocCreate READ DocCreate)
    Q_PROPERTY(TDateTime DatCreate READ DatCreate WRITE SetDatCreate)
    Q_PROPERTY(TObjectID DocOutID READ DocOutID WRITE SetDocOutID)
    Q_PROPERTY(TDateTime DatOut READ DatOut WRITE SetDatOut)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID PdrID READ PdrID WRITE SetPdrID)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(TpdMol *Mol READ Mol)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double Nds READ Nds WRITE SetNds)
    Q_PROPERTY(double PSumCur READ PSumCur WRITE SetPSumCur)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(double PSumNdsCur READ PSumNdsCur WRITE SetPSumNdsCur)
    Q_PROPERTY(double PSumNdsNde READ PSumNdsNde WRITE SetPSumNdsNde)
    Q_PROPERTY(double PSumCurErr READ PSumCurErr WRITE SetPSumCurErr)
    Q_PROPERTY(double PSumNdeErr READ PSumNdeErr WRITE SetPSumNdeErr)
    Q_PROPERTY(double PSumNdsCurErr READ PSumNdsCurErr WRITE SetPSumNdsCurErr)
    Q_PROPERTY(double PSumNdsNdeErr READ PSumNdsNdeErr WRITE SetPSumNdsNdeErr)
    Q_PROPERTY(double PCostCur READ PCostCur WRITE SetPCostCur)
    Q_PROPERTY(double PCostNde READ PCostNde WRITE SetPCostNde)
    Q_PROPERTY(double PSumWithNdsCur READ PSumWithNdsCur)
    Q_PROPERTY(double PSumWithNdsNde READ PSumWithNdsNde)
    Q_PROPERTY(QString FlowHistory READ FlowHistory WRITE SetFlowHistory)
    Q_PROPERTY(int Control READ Control WRITE SetControl)
    Q_PROPERTY(QString DocTypeForRep READ DocTypeForRep WRITE SetDocTypeForRep)
    Q_PROPERTY(QString GroupValue READ GroupValue WRITE SetGroupValue)
    Q_PROPERTY(int ChouseCount READ ChouseCount WRITE SetChouseCount)
    Q_PROPERTY(QString Serial READ Serial)
    Q_PROPERTY(QString StartNumOnly READ StartNumOnly)
    Q_PROPERTY(QString EndNumOnly READ EndNumOnly)
    Q_PROPERTY(QString BSOTypeName READ BSOTypeName)
    Q_PROPERTY(QString BSOTypeCodeSim READ BSOTypeCodeSim)
    Q_PROPERTY(QString BSOCodeSim READ BSOTypeCodeSim)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString PdrName READ PdrName)
    Q_PROPERTY(QString MolName READ MolName)
    Q_PROPERTY(QString PostName READ PostName)
    Q_PROPERTY(QString DocNum READ DocNum)
    Q_PROPERTY(QString DocNameIn READ DocNameIn)
    Q_PROPERTY(QString DocNameOut READ DocNameOut)
    Q_PROPERTY(int DocTypeID READ DocTypeID)
    Q_PROPERTY(QString ReasonKod READ ReasonKod)
    Q_PROPERTY(QString TgtSrcName READ TgtSrcName)
    Q_PROPERTY(QString TgtName READ TgtName)
    Q_PROPERTY(QString SrcName READ SrcName)
    Q_PROPERTY(QString DocDatNum READ DocDatNum)
    Q_PROPERTY(QString FlowName READ FlowName)
    Q_PROPERTY(QString OwnerName READ OwnerName)
    Q_PROPERTY(QString DocNameForRep READ DocNameForRep)

public:
    static QString GetClassCaption() { return QStringLiteral(" "); }

    // The free pack of the code holding first .. last, made by a document not
    // in work or by doc; an empty pack when there is none.
    static TpdBSOObj *CreateByNumber(TFWObject *session, TpdBSODoc *doc, double first, double last,
                                     const QString &kodAvia);
    // The first pack made before its parent was split; empty when none.
    static TpdBSOObj *CreateEarlierThanParent(TFWObject *session);

    TObjectID BSOTypeID() const { return ObjectIDDef(m_type, m_typeID); }
    // A new type brings its airline code, also while the pack is read.
    void SetBSOTypeID(TObjectID value);
    TpdBSOType *BSOType() { return GetRefObject(m_type, m_typeID); }
    QString KodAvia() const { return m_kodAvia; }
    void SetKodAvia(const QString &value) { SetStringValue(m_kodAvia, value); }
    double StartNum() const { return m_startNum; }
    void SetStartNum(double value);
    double EndNum() const { return m_endNum; }
    void SetEndNum(double value);
    int PCount() const { return m_pcount; }
    void SetPCount(int value);
    QString Range() const { return m_range; }
    // At most 249 characters are kept.
    void SetRange(const QString &value) { SetStringValue(m_range, value.left(249)); }
    TObjectID ParentID() const { return ObjectIDDef(m_parent, m_parentID); }
    void SetParentID(TObjectID value) { SetRefIDValue(SyncRefID(m_parentID, m_parent), m_parent, value); }
    TpdBSOObj *Parent() { return GetRefObject(m_parent, m_parentID); }
    // The parts, loaded on first use.
    TpdBSOObjList *Childrens();
    TObjectID DocInId() const { return ObjectIDDef(m_docIn, m_docInID); }
    void SetDocInId(TObjectID value) { SetRefIDValue(SyncRefID(m_docInID, m_docIn), m_docIn, value); }
    TpdBSODoc *DocIn();
    TDateTime DatIn() const { return m_datIn; }
    void SetDatIn(TDateTime value) { SetDateTimeValue(m_datIn, value); }
    TObjectID DocCreateID() const { return ObjectIDDef(m_docCreate, m_docCreateID); }
    void SetDocCreateID(TObjectID value) { SetRefIDValue(SyncRefID(m_docCreateID, m_docCreate), m_docCreate, value); }
    TpdBSODoc *DocCreate();
    TDateTime DatCreate() const { return m_datCreate; }
    void SetDatCreate(TDateTime value) { SetDateTimeValue(m_datCreate, value); }
    TObjectID DocOutID() const { return ObjectIDDef(m_docOut, m_docOutID); }
    void SetDocOutID(TObjectID value) { SetRefIDValue(SyncRefID(m_docOutID, m_docOut), m_docOut, value); }
    TpdBSODoc *DocOut();
    TDateTime DatOut() const { return m_datOut; }
    void SetDatOut(TDateTime value) { SetDateTimeValue(m_datOut, value); }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgID); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgID); }
    TObjectID PdrID() const { return ObjectIDDef(m_pdr, m_pdrID); }
    void SetPdrID(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrID, m_pdr), m_pdr, value); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrID); }
    TObjectID MolID() const { return ObjectIDDef(m_mol, m_molID); }
    void SetMolID(TObjectID value) { SetRefIDValue(SyncRefID(m_molID, m_mol), m_mol, value); }
    TpdMol *Mol() { return GetRefObject(m_mol, m_molID); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyID); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyID, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyID); }
    // The national currency (constant CURRENCY), made on first use.
    TpdCurrency *CurrencyNDE();
    double Kurs() const { return m_kurs; }
    void SetKurs(double value);
    double Nds() const { return m_nds; }
    void SetNds(double value);
    double PSumCur() const { return m_psumCur; }
    void SetPSumCur(double value);
    double PSumNde() const { return m_psumNde; }
    void SetPSumNde(double value);
    double PSumNdsCur() const { return m_psumNdsCur; }
    void SetPSumNdsCur(double value);
    double PSumNdsNde() const { return m_psumNdsNde; }
    void SetPSumNdsNde(double value);
    double PSumCurErr() const { return m_psumCurErr; }
    void SetPSumCurErr(double value) { SetFloatValue(m_psumCurErr, value); }
    double PSumNdeErr() const { return m_psumNdeErr; }
    void SetPSumNdeErr(double value) { SetFloatValue(m_psumNdeErr, value); }
    double PSumNdsCurErr() const { return m_psumNdsCurErr; }
    void SetPSumNdsCurErr(double value) { SetFloatValue(m_psumNdsCurErr, value); }
    double PSumNdsNdeErr() const { return m_psumNdsNdeErr; }
    void SetPSumNdsNdeErr(double value) { SetFloatValue(m_psumNdsNdeErr, value); }
    double PCostCur();
    void SetPCostCur(double value);
    double PCostNde();
    void SetPCostNde(double value);
    double PSumWithNdsCur() const { return m_psumCur + m_psumNdsCur; }
    double PSumWithNdsNde() const { return m_psumNde + m_psumNdsNde; }
    QString FlowHistory() const { return m_flowHistory; }
    void SetFlowHistory(const QString &value) { SetStringValue(m_flowHistory, value); }
    int Control() const { return m_control; }
    void SetControl(int value) { SetIntegerValue(m_control, value); }
    QString DocTypeForRep() const { return m_docTypeForRep; }
    void SetDocTypeForRep(const QString &value) { SetStringValue(m_docTypeForRep, value); }
    QString GroupValue() const { return m_groupValue; }
    void SetGroupValue(const QString &value) { m_groupValue = value; }
    int ChouseCount() const { return m_chouseCount; }
    void SetChouseCount(int value) { m_chouseCount = value; }

    // --- display ---
    QString Serial() const;
    QString StartNumOnly() const;
    QString EndNumOnly() const;
    QString BSOTypeName();
    QString BSOTypeCodeSim();
    QString OrgName();
    QString PdrName();
    QString MolName();
    QString PostName();
    QString DocNum();
    QString DocNameIn();
    QString DocNameOut();
    int DocTypeID();
    QString ReasonKod();
    QString TgtSrcName();
    QString TgtName();
    QString SrcName();
    QString DocDatNum();
    QString FlowName();
    QString OwnerName();
    QString DocNameForRep();

    // --- operations ---
    // doc takes the ranges of the text out of the pack (an empty text
    // cancels doc's split); ownOrgID is the own organisation. A refusal
    // raises its message and leaves the database as it was.
    void SplitByRange(TpdBSODoc *doc, const QString &rangeText, TObjectID ownOrgID);
    // The first count blanks.
    void SplitByCount(TpdBSODoc *doc, int count, TObjectID ownOrgID);
    // No other free pack of the code overlaps the numbers, ends included.
    bool IsRangeFree();
    // None of the parts has been split.
    bool HasNoIssuedChildren();
    // A new child for start .. end at the pack's cost per blank, without VAT.
    void FillPart(TpdBSOObj *child, const QString &startText, const QString &endText);
    // Refused for a split pack; any failure reads "По бланкам S-E существует
    // движение!" and the database keeps the pack.
    void Delete() override;

    // The national sum and its remainder as they are, no rule running.
    void StoreNde(double sum, double remainder)
    {
        SetFloatValue(m_psumNde, sum);
        SetFloatValue(m_psumNdeErr, remainder);
    }

    // "По бланкам " + StartNum + "-" + EndNum + " существует движение!".
    QString MovementMessage() const;

protected:
    TpdBSOObj() = default;

private:
    void DoSplit(TpdBSODoc *doc, const QString &rangeText, TObjectID ownOrgID);
    void DeleteChildren(TpdBSODoc *doc);
    double CostOf(double sum, double err, double &remembered) const;

    int m_control = 0;
    int m_pcount = 0;
    int m_chouseCount = 0;
    QString m_kodAvia;
    QString m_range;
    QString m_flowHistory;
    QString m_docTypeForRep;
    QString m_groupValue;
    double m_startNum = 0;
    double m_endNum = 0;
    double m_kurs = 0;
    double m_nds = 0;
    double m_psumCur = 0;
    double m_psumNde = 0;
    double m_psumNdsCur = 0;
    double m_psumNdsNde = 0;
    double m_psumCurErr = 0;
    double m_psumNdeErr = 0;
    double m_psumNdsCurErr = 0;
    double m_psumNdsNdeErr = 0;
    double m_costCur = 0;
    double m_costNde = 0;
    TDateTime m_datCreate;
    TDateTime m_datIn;
    TDateTime m_datOut;
    TObjectID m_typeID;
    TpdBSOType *m_type = nullptr;
    TObjectID m_parentID;
    TpdBSOObj *m_parent = nullptr;
    TObjectID m_docInID;
    TpdBSODoc *m_docIn = nullptr;
    TObjectID m_docCreateID;
    TpdBSODoc *m_docCreate = nullptr;
    TObjectID m_docOutID;
    TpdBSODoc *m_docOut = nullptr;
    TObjectID m_orgID;
    TpdOrg *m_org = nullptr;
    TObjectID m_pdrID;
    TpdPdr *m_pdr = nullptr;
    TObjectID m_molID;
    TpdMol *m_mol = nullptr;
    TObjectID m_currencyID;
    TpdCurrency *m_currency = nullptr;
    TpdCurrency *m_currencyNde = nullptr;
    TpdBSOObjList *m_childrens = nullptr;
};

class TpdBSOObjList : public TTypedPDList<TpdBSOObj>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBSOObjList, TPDList)

public:
    static TpdBSOObjList *CreateByDocCreate(TFWObject *session, TpdBSODoc *doc);
    static TpdBSOObjList *CreateByParent(TFWObject *session, TpdBSOObj *pack);
    static TpdBSOObjList *CreateByParentNotDocOut(TFWObject *session, TpdBSODoc *doc, TpdBSOObj *parent);
    static TpdBSOObjList *CreateByPresence(TFWObject *session, const QString &condition, TDateTime date);
    static TpdBSOObjList *CreatePresenceOrg(TFWObject *session, const QString &condition, TDateTime date);
    static TpdBSOObjList *CreatePresencePdr(TFWObject *session, const QString &condition, TDateTime date);
    static TpdBSOObjList *CreateMovement(TFWObject *session, const QString &condition, int personDetail, TDateTime from,
                                         TDateTime to);
    static TpdBSOObjList *CreateMovementByTypes(TFWObject *session, TPDList *types, TObjectID molID, TDateTime from,
                                                TDateTime to);
    static TpdBSOObjList *CreateInOrgByMol(TFWObject *session, TPDList *mols, TDateTime from, TDateTime to);
    static TpdBSOObjList *CreateInPdrByOrg(TFWObject *session, TPDList *orgs, TDateTime from, TDateTime to);
    static TpdBSOObjList *CreateOutOrgByMol(TFWObject *session, TPDList *mols, TDateTime from, TDateTime to);
    static TpdBSOObjList *CreateOutPdrByOrg(TFWObject *session, TPDList *orgs, TDateTime from, TDateTime to);
    static TpdBSOObjList *CreateWrittenOff(TFWObject *session, TPDList *mols, TPDList *orgs, int selector,
                                           TPDList *types, TDateTime from, TDateTime to);
    // Of consecutive packs with the same DocInId only the first stays.
    static TpdBSOObjList *CreateByNumberHistory(TFWObject *session, const QString &kodAvia, double number);
    static TpdBSOObjList *CreateFreeByRange(TFWObject *session, const QString &kodAvia, TpdBSODoc *doc, double start,
                                            double end);
    static TpdBSOObjList *CreateRootsByNumber(TFWObject *session, double number);

    virtual int SumPCount();
    virtual double SumPSumCur();
    virtual double SumPSumNde();
    virtual double SumPSumNdsCur();
    virtual double SumPSumNdsNde();

    // Every pack gets the currency and rate, the national sum following the
    // rate; "Не задана валюта" without a stored currency.
    void ApplyCurrency(TpdCurrency *currency, double kurs);

protected:
    TpdBSOObjList() = default;
};

// The statements of the pack mapper; each Open* opens its rows for fetching.
class IDMBSOObj
{
public:
    virtual ~IDMBSOObj() = default;
    virtual void OpenByDocCreate(TObjectID docID) = 0;
    virtual void OpenByParent(TObjectID packID) = 0;
    virtual void OpenByParentNotDocOut(TObjectID parentID, TObjectID docID) = 0;
    virtual bool IsRangeFree(TpdBSOObj *pack) = 0;
    virtual void OpenPresence(const QString &condition, bool zeroID, TDateTime date) = 0;
    virtual void OpenPresenceOrg(const QString &condition, TDateTime date) = 0;
    virtual void OpenPresencePdr(const QString &condition, TDateTime date) = 0;
    virtual void OpenMovement(const QString &condition, int personDetail, TDateTime from, TDateTime to) = 0;
    virtual void OpenMovementByTypes(TPDList *types, TObjectID molID, TDateTime from, TDateTime to) = 0;
    virtual void OpenInOrgByMol(TPDList *mols, TDateTime from, TDateTime to) = 0;
    virtual void OpenInPdrByOrg(TPDList *orgs, TDateTime from, TDateTime to) = 0;
    virtual void OpenOutOrgByMol(TPDList *mols, TDateTime from, TDateTime to) = 0;
    virtual void OpenOutPdrByOrg(TPDList *orgs, TDateTime from, TDateTime to) = 0;
    virtual void OpenWrittenOff(TPDList *mols, TPDList *orgs, int selector, TPDList *types, TDateTime from,
                                TDateTime to) = 0;
    virtual void OpenFreeContaining(const QString &kodAvia, double first, double last, TObjectID docID) = 0;
    virtual void OpenFreeByRange(const QString &kodAvia, double from, double to, TObjectID docID) = 0;
    virtual void OpenRootsByNumber(double number) = 0;
    virtual void OpenByNumberHistory(const QString &kodAvia, double number) = 0;
    virtual void OpenEarlierThanParent() = 0;
    virtual bool HasNoIssuedChildren(TObjectID packID) = 0;
};

class TSQLpdBSOObj : public TSQLObject, public IDMBSOObj
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSOObj)

public:
    QString GetTableName() override { return QStringLiteral("bso_obj"); }
    QString GetIDFieldName() override { return QStringLiteral("obj_id"); }
    QString GetInsertSQL() override;
    QString GetUpdateSQL() override;
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void PrepareRelated() override;

    void OpenByDocCreate(TObjectID docID) override;
    void OpenByParent(TObjectID packID) override;
    void OpenByParentNotDocOut(TObjectID parentID, TObjectID docID) override;
    bool IsRangeFree(TpdBSOObj *pack) override;
    void OpenPresence(const QString &condition, bool zeroID, TDateTime date) override;
    void OpenPresenceOrg(const QString &condition, TDateTime date) override;
    void OpenPresencePdr(const QString &condition, TDateTime date) override;
    void OpenMovement(const QString &condition, int personDetail, TDateTime from, TDateTime to) override;
    void OpenMovementByTypes(TPDList *types, TObjectID molID, TDateTime from, TDateTime to) override;
    void OpenInOrgByMol(TPDList *mols, TDateTime from, TDateTime to) override;
    void OpenInPdrByOrg(TPDList *orgs, TDateTime from, TDateTime to) override;
    void OpenOutOrgByMol(TPDList *mols, TDateTime from, TDateTime to) override;
    void OpenOutPdrByOrg(TPDList *orgs, TDateTime from, TDateTime to) override;
    void OpenWrittenOff(TPDList *mols, TPDList *orgs, int selector, TPDList *types, TDateTime from,
                        TDateTime to) override;
    void OpenFreeContaining(const QString &kodAvia, double first, double last, TObjectID docID) override;
    void OpenFreeByRange(const QString &kodAvia, double from, double to, TObjectID docID) override;
    void OpenRootsByNumber(double number) override;
    void OpenByNumberHistory(const QString &kodAvia, double number) override;
    void OpenEarlierThanParent() override;
    bool HasNoIssuedChildren(TObjectID packID) override;

    // --- statement texts, as the Open* operations run them ---
    // The column list of the report rows; label empty for none.
    QString SelectColumns(bool holderFromParent, bool zeroID, const QString &label = QString());
    // A section label as the session kind reads it.
    QString Label(const QString &label);
    QString PresenceSQL(const QString &extra, const QString &condition, TDateTime date, bool zeroID = true,
                        const QString &label = QString());
    QString ReceiptsOrgSQL(const QString &condition, TDateTime from, TDateTime to);
    QString ReceiptsPdrSQL(const QString &condition, TDateTime from, TDateTime to);
    QString DisposalsOrgSQL(const QString &condition, TDateTime from, TDateTime to);
    QString DisposalsPdrSQL(const QString &condition, TDateTime from, TDateTime to);
    QString MovementSQL(const QString &condition, int personDetail, TDateTime from, TDateTime to);
    QString MovementByTypesSQL(TPDList *types, TObjectID molID, TDateTime from, TDateTime to);
    QString WrittenOffSQL(TPDList *mols, TPDList *orgs, int selector, TPDList *types, TDateTime from, TDateTime to);
    // " and " + column + " in (ids)", empty for an empty list.
    static QString MakeInCondition(TPDList *list, const QString &column);
    QString Date(TDateTime date);

protected:
    explicit TSQLpdBSOObj(TDMSession *session) : TSQLObject(session) {}

private:
    QString ReceiptsSQL(const QString &holderTest, const QString &lastTest, const QString &condition, TDateTime from,
                        TDateTime to);
    QString DisposalsSQL(const QString &parentTest, const QString &condition, TDateTime from, TDateTime to);
    void OpenText(const QString &sql, const QVariantMap &values = {});
    bool m_preparing = false;
};

// The pack class, its mapper and table; safe to call again.
void RegisterBlankPacks();

#pragma once

// Blanks of the second generation: documents with lines, each line one range
// of one blank type and series, and the stock as packs. A receipt line owns
// the pack it created; an issue line marks exactly its range as issued by its
// document and splits off the rest as free packs of the same line; a movement
// issues at the source and creates a pack at the target linked to the issued
// one. Packs follow their lines while a document is edited and once more when
// it is closed through its process.

#include "books/bso_books.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"
#include "org/ref_org.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

class TpdBSODocLine;
class TpdBSODocNew;
class TpdBSOObjNewList;

// A blank number in the statements of this generation: through the
// identifier form, so at most four decimals and none for a whole number.
QString BsoNewNumberSQL(double value);
// A date in the statements of this generation: the fixed day-first text the
// database reads whatever the workstation's locale.
QString BsoNewDateSQL(TDateTime date);
// Every character but 1 to 9 becomes "0"; the length stays.
QString NormalizeNumText(const QString &text);
// Rounded to a whole number, halves away from zero.
double BsoWhole(double value);
// No line that takes blanks out (one owning no pack) covers start .. end:
// such a free range is about to leave and is not joined to a neighbour.
bool NoLinesInRange(TFWObject *session, double start, double end);

class TpdBSOObjNew : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBSOObjNew, TPDObject)
    Q_PROPERTY(TObjectID BSOLineID READ BSOLineID WRITE SetBSOLineID)
    Q_PROPERTY(TpdBSODocLine *BSOLine READ BSOLine)
    Q_PROPERTY(double StartNum READ StartNum WRITE SetStartNum)
    Q_PROPERTY(double EndNum READ EndNum WRITE SetEndNum)
    Q_PROPERTY(QString StartNumStr READ StartNumStr WRITE SetStartNumStr)
    Q_PROPERTY(QString EndNumStr READ EndNumStr WRITE SetEndNumStr)
    Q_PROPERTY(double PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(TObjectID DocOutID READ DocOutID WRITE SetDocOutID)
    Q_PROPERTY(TpdBSODocNew *DocOut READ DocOut)
    Q_PROPERTY(TObjectID ChildID READ ChildID WRITE SetChildID)
    Q_PROPERTY(TpdBSOObjNew *Child READ Child)
    Q_PROPERTY(QString DocOutDescription READ DocOutDescription)

public:
    static QString GetClassCaption() { return QString(); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // The pack whose ChildID is pack (empty when none).
    static TpdBSOObjNew *CreateByChild(TFWObject *session, TpdBSOObjNew *pack);
    // The free pack of the line ending at number - 1 (starting at number + 1).
    static TpdBSOObjNew *CreateLeftNeighbour(TFWObject *session, TpdBSODocLine *line, double number);
    static TpdBSOObjNew *CreateRightNeighbour(TFWObject *session, TpdBSODocLine *line, double number);

    TObjectID BSOLineID() const;
    void SetBSOLineID(TObjectID value);
    TpdBSODocLine *BSOLine();
    double StartNum() const { return m_startNum; }
    void SetStartNum(double value);
    double EndNum() const { return m_endNum; }
    void SetEndNum(double value);
    QString StartNumStr() const { return m_startNumStr; }
    void SetStartNumStr(const QString &value);
    QString EndNumStr() const { return m_endNumStr; }
    void SetEndNumStr(const QString &value);
    double PCount() const { return m_pcount; }
    void SetPCount(double value) { SetFloatValue(m_pcount, value); }
    TObjectID DocOutID() const;
    void SetDocOutID(TObjectID value);
    TpdBSODocNew *DocOut();
    TObjectID ChildID() const { return ObjectIDDef(m_child, m_childID); }
    void SetChildID(TObjectID value) { SetRefIDValue(SyncRefID(m_childID, m_child), m_child, value); }
    TpdBSOObjNew *Child() { return GetRefObject(m_child, m_childID); }
    QString DocOutDescription();

    bool IsFree() const { return DocOutID().isNull(); }
    // Joins the free packs of the same line on either side that no line
    // covers, and deletes the movement's target pack made from this one.
    void MergeWithNeighbours();

protected:
    TpdBSOObjNew() = default;

private:
    // The count and both texts after a number changed on an idle pack.
    void RangeChanged();
    QString Format(double number);

    double m_startNum = 0;
    double m_endNum = 0;
    double m_pcount = 0;
    QString m_startNumStr;
    QString m_endNumStr;
    TObjectID m_lineID;
    TpdBSODocLine *m_line = nullptr;
    TObjectID m_docOutID;
    TpdBSODocNew *m_docOut = nullptr;
    TObjectID m_childID;
    TpdBSOObjNew *m_child = nullptr;
};

class TpdBSOObjNewList : public TTypedPDList<TpdBSOObjNew>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBSOObjNewList, TPDList)

public:
    static TpdBSOObjNewList *CreateFree(TFWObject *session);
    static TpdBSOObjNewList *CreateFreeByMolPdr(TFWObject *session, TDateTime date, TObjectID pdrID, TObjectID molID);
    static TpdBSOObjNewList *CreateFreeByOrg(TFWObject *session, TDateTime date, TObjectID orgID);
    static TpdBSOObjNewList *CreateByDocLines(TFWObject *session, TpdBSODocNew *doc);
    static TpdBSOObjNewList *CreateByLine(TFWObject *session, TpdBSODocLine *line);
    static TpdBSOObjNewList *CreateByDocOut(TFWObject *session, TpdBSODocNew *doc);
    static TpdBSOObjNewList *CreateByDocOutOrLines(TFWObject *session, TpdBSODocNew *doc);
    static TpdBSOObjNewList *CreateStaleIssued(TFWObject *session, TpdBSODocNew *doc);
    static TpdBSOObjNewList *CreateOverlapping(TFWObject *session, const QString &series, TObjectID typeID,
                                               TObjectID lineID, double start, double end);
    // The packs of named query "CreateByStartEndNum": of a line of the
    // line's type and series held by the document's source holder as of its
    // date, containing the line's range, free or issued by the document.
    static TpdBSOObjNewList *CreateByStartEndNum(TFWObject *session, TpdBSODocLine *line);

protected:
    TpdBSOObjNewList() = default;
};

class TpdBSODocLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODocLine, TpdFlowLineCur)
    Q_PROPERTY(TObjectID DocTypeID READ DocTypeID WRITE SetDocTypeID)
    Q_PROPERTY(TpdBSOType *DocType READ DocType)
    Q_PROPERTY(QString Series READ Series WRITE SetSeries)
    Q_PROPERTY(double StartNum READ StartNum WRITE SetStartNum)
    Q_PROPERTY(double EndNum READ EndNum WRITE SetEndNum)
    Q_PROPERTY(double PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(QString StartNumStr READ StartNumStr WRITE SetStartNumStr)
    Q_PROPERTY(QString EndNumStr READ EndNumStr WRITE SetEndNumStr)
    Q_PROPERTY(int LengthNum READ LengthNum WRITE SetLengthNum)
    Q_PROPERTY(double Cost READ Cost WRITE SetCost)
    Q_PROPERTY(double CostOld READ CostOld WRITE SetCostOld)
    Q_PROPERTY(double PSum READ PSum)
    Q_PROPERTY(double PSumOld READ PSumOld)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID PdrID READ PdrID WRITE SetPdrID)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(TpdMol *Mol READ Mol)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID BSOObjID READ BSOObjID WRITE SetBSOObjID)
    Q_PROPERTY(TObjectID BSOObjOutID READ BSOObjOutID WRITE SetBSOObjOutID)

public:
    static QString GetClassCaption() { return QString(); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    TObjectID DocTypeID() const { return ObjectIDDef(m_type, m_typeID); }
    // A new type brings its airline code as the series.
    void SetDocTypeID(TObjectID value);
    TpdBSOType *DocType() { return GetRefObject(m_type, m_typeID); }
    QString Series() const { return m_series; }
    void SetSeries(const QString &value) { SetStringValue(m_series, value); }
    double StartNum() const { return m_startNum; }
    void SetStartNum(double value);
    double EndNum() const { return m_endNum; }
    void SetEndNum(double value);
    double PCount() const { return m_pcount; }
    void SetPCount(double value);
    QString StartNumStr() const { return m_startNumStr; }
    void SetStartNumStr(const QString &value);
    QString EndNumStr() const { return m_endNumStr; }
    void SetEndNumStr(const QString &value);
    int LengthNum() const { return m_lengthNum; }
    void SetLengthNum(int value) { SetIntegerValue(m_lengthNum, value); }
    double Cost() const { return m_cost; }
    void SetCost(double value) { SetFloatValue(m_cost, value); }
    double CostOld() const { return m_costOld; }
    void SetCostOld(double value) { SetFloatValue(m_costOld, value); }
    double PSum() const { return m_pcount * m_cost; }
    double PSumOld() const { return m_pcount * m_costOld; }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgID); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgID); }
    TObjectID PdrID() const { return ObjectIDDef(m_pdr, m_pdrID); }
    // A new department on an idle line sets the organisation to the
    // department's one when it has one.
    void SetPdrID(TObjectID value);
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrID); }
    TObjectID MolID() const { return ObjectIDDef(m_mol, m_molID); }
    void SetMolID(TObjectID value) { SetRefIDValue(SyncRefID(m_molID, m_mol), m_mol, value); }
    TpdMol *Mol() { return GetRefObject(m_mol, m_molID); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID BSOObjID() const { return m_bsoObjID; }
    // The pack picked for an issue line: the line takes its type, price,
    // range and series and the pack is issued by the document at once.
    void SetBSOObjID(TObjectID value);
    TObjectID BSOObjOutID() const { return m_bsoObjOutID; }
    void SetBSOObjOutID(TObjectID value) { SetIDValue(m_bsoObjOutID, value); }

    // The document as its second-generation class (null without one).
    TpdBSODocNew *BsoDoc();
    const TPDClass *DocClass() override;

    // The number with "0" in front up to LengthNum characters.
    QString FormatNum(double number) const;
    // Gives the line's range back before it changes (see the source pack).
    void ReleaseRange();
    // No free pack (or one of this line's document) of the holder covers the
    // range as of the document's date.
    bool NoSourcePack();
    // "start-end" and CR per pack of another line of the type and series
    // overlapping the range.
    QString OverlapText();
    // Applies the line to the packs when it is stored and has a number.
    void BeforeSave() override;
    // "Удаление невозможно" when one of the line's packs was issued.
    void Delete() override;

protected:
    TpdBSODocLine() = default;

private:
    void StoreCount(double value) { SetFloatValue(m_pcount, value); }

    TObjectID m_typeID;
    TpdBSOType *m_type = nullptr;
    QString m_series;
    double m_startNum = 0;
    double m_endNum = 0;
    double m_pcount = 0;
    QString m_startNumStr;
    QString m_endNumStr;
    int m_lengthNum = 0;
    double m_cost = 0;
    double m_costOld = 0;
    TObjectID m_orgID;
    TpdOrg *m_org = nullptr;
    TObjectID m_pdrID;
    TpdPdr *m_pdr = nullptr;
    TObjectID m_molID;
    TpdMol *m_mol = nullptr;
    QString m_info;
    TObjectID m_bsoObjID;
    TObjectID m_bsoObjOutID;
};

// A receipt: every line creates the pack of its range at the target holder.
class TpdBSODocNew : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODocNew, TpdFlowDocCur)
    Q_PROPERTY(int NumReg READ NumReg WRITE SetNumReg)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(TDateTime DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(TObjectID OrgSrcID READ OrgSrcID WRITE SetOrgSrcID)
    Q_PROPERTY(TpdOrg *OrgSrc READ OrgSrc)
    Q_PROPERTY(TObjectID PdrSrcID READ PdrSrcID WRITE SetPdrSrcID)
    Q_PROPERTY(TpdPdr *PdrSrc READ PdrSrc)
    Q_PROPERTY(TObjectID MolSrcID READ MolSrcID WRITE SetMolSrcID)
    Q_PROPERTY(TpdMol *MolSrc READ MolSrc)
    Q_PROPERTY(TObjectID OrgTgtID READ OrgTgtID WRITE SetOrgTgtID)
    Q_PROPERTY(TpdOrg *OrgTgt READ OrgTgt)
    Q_PROPERTY(TObjectID PdrTgtID READ PdrTgtID WRITE SetPdrTgtID)
    Q_PROPERTY(TpdPdr *PdrTgt READ PdrTgt)
    Q_PROPERTY(TObjectID MolTgtID READ MolTgtID WRITE SetMolTgtID)
    Q_PROPERTY(TpdMol *MolTgt READ MolTgt)
    Q_PROPERTY(QString Src READ Src)
    Q_PROPERTY(QString Tgt READ Tgt)
    Q_PROPERTY(double PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(double PSumOld READ PSumOld WRITE SetPSumOld)
    Q_PROPERTY(TObjectID ReasonWoffID READ ReasonWoffID WRITE SetReasonWoffID)
    Q_PROPERTY(TpdReasonWOff *ReasonWoff READ ReasonWoff)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID BalanceArticleDtID READ BalanceArticleDtID WRITE SetBalanceArticleDtID)
    Q_PROPERTY(TObjectID BalanceArticleKtID READ BalanceArticleKtID WRITE SetBalanceArticleKtID)
    Q_PROPERTY(TObjectID FinAnalyticsID READ FinAnalyticsID WRITE SetFinAnalyticsID)
    Q_PROPERTY(int IsChecked READ IsChecked WRITE SetIsChecked)

public:
    static QString GetClassCaption() { return QStringLiteral("БСО новое"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString LinesExistMessage() { return QStringLiteral("В документе существуют линии. Нельзя удалить."); }

    int NumReg() const { return m_numReg; }
    void SetNumReg(int value) { SetIntegerValue(m_numReg, value); }
    TDateTime DatReg() const { return m_datReg; }
    virtual void SetDatReg(TDateTime value);
    TDateTime DatWire() const { return m_datWire; }
    virtual void SetDatWire(TDateTime value) { SetDateTimeValue(m_datWire, value); }
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }
    TObjectID OrgSrcID() const { return ObjectIDDef(m_orgSrc, m_orgSrcID); }
    void SetOrgSrcID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgSrcID, m_orgSrc), m_orgSrc, value); }
    TpdOrg *OrgSrc() { return GetRefObject(m_orgSrc, m_orgSrcID); }
    TObjectID PdrSrcID() const { return ObjectIDDef(m_pdrSrc, m_pdrSrcID); }
    void SetPdrSrcID(TObjectID value);
    TpdPdr *PdrSrc() { return GetRefObject(m_pdrSrc, m_pdrSrcID); }
    TObjectID MolSrcID() const { return ObjectIDDef(m_molSrc, m_molSrcID); }
    void SetMolSrcID(TObjectID value);
    TpdMol *MolSrc() { return GetRefObject(m_molSrc, m_molSrcID); }
    TObjectID OrgTgtID() const { return ObjectIDDef(m_orgTgt, m_orgTgtID); }
    void SetOrgTgtID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgTgtID, m_orgTgt), m_orgTgt, value); }
    TpdOrg *OrgTgt() { return GetRefObject(m_orgTgt, m_orgTgtID); }
    TObjectID PdrTgtID() const { return ObjectIDDef(m_pdrTgt, m_pdrTgtID); }
    void SetPdrTgtID(TObjectID value);
    TpdPdr *PdrTgt() { return GetRefObject(m_pdrTgt, m_pdrTgtID); }
    TObjectID MolTgtID() const { return ObjectIDDef(m_molTgt, m_molTgtID); }
    void SetMolTgtID(TObjectID value);
    TpdMol *MolTgt() { return GetRefObject(m_molTgt, m_molTgtID); }
    QString Src();
    QString Tgt();
    double PCount() const { return m_pcount; }
    void SetPCount(double value) { SetFloatValue(m_pcount, value); }
    double PSum() const { return m_psum; }
    void SetPSum(double value) { SetFloatValue(m_psum, value); }
    double PSumOld() const { return m_psumOld; }
    void SetPSumOld(double value) { SetFloatValue(m_psumOld, value); }
    TObjectID ReasonWoffID() const { return ObjectIDDef(m_reason, m_reasonID); }
    void SetReasonWoffID(TObjectID value) { SetRefIDValue(SyncRefID(m_reasonID, m_reason), m_reason, value); }
    TpdReasonWOff *ReasonWoff() { return GetRefObject(m_reason, m_reasonID); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID BalanceArticleDtID() const { return m_articleDtID; }
    void SetBalanceArticleDtID(TObjectID value) { SetIDValue(m_articleDtID, value); }
    TObjectID BalanceArticleKtID() const { return m_articleKtID; }
    void SetBalanceArticleKtID(TObjectID value) { SetIDValue(m_articleKtID, value); }
    TObjectID FinAnalyticsID() const { return m_analyticsID; }
    void SetFinAnalyticsID(TObjectID value) { SetIDValue(m_analyticsID, value); }
    int IsChecked() const { return m_isChecked; }
    void SetIsChecked(int value) { SetIntegerValue(m_isChecked, value); }

    const TPDClass *LineClass() override;
    bool HasCourse() override { return false; }
    // The registration number and date name the document.
    double GetNumberValue() override { return m_numReg; }
    QString GetDocInfo() override;
    // Totals from the lines; stored lines with a number are applied, lines
    // with no blanks deleted.
    void BeforeSave() override;
    // "В документе существуют линии. Нельзя удалить." while lines exist.
    void Delete() override;
    // Brings the packs in line with one line of the document.
    virtual void ApplyLine(TpdBSODocLine *line);
    // Frees the packs the document issued that match none of its lines.
    virtual void ReleaseStale(TpdBSOObjNew *picked);

protected:
    TpdBSODocNew() = default;
    // "неправильный диапазон, существует движение по №№" + start + "-" + end
    // when the pack was issued.
    static void CheckNotIssued(TpdBSOObjNew *pack);

private:
    int m_numReg = 0;
    TDateTime m_datReg;
    TDateTime m_datWire;
    TObjectID m_docID;
    TObjectID m_orgSrcID;
    TpdOrg *m_orgSrc = nullptr;
    TObjectID m_pdrSrcID;
    TpdPdr *m_pdrSrc = nullptr;
    TObjectID m_molSrcID;
    TpdMol *m_molSrc = nullptr;
    TObjectID m_orgTgtID;
    TpdOrg *m_orgTgt = nullptr;
    TObjectID m_pdrTgtID;
    TpdPdr *m_pdrTgt = nullptr;
    TObjectID m_molTgtID;
    TpdMol *m_molTgt = nullptr;
    double m_pcount = 0;
    double m_psum = 0;
    double m_psumOld = 0;
    TObjectID m_reasonID;
    TpdReasonWOff *m_reason = nullptr;
    QString m_info;
    TObjectID m_articleDtID;
    TObjectID m_articleKtID;
    TObjectID m_analyticsID;
    int m_isChecked = 0;
};

// An issue: every line takes its range out of a free pack of the source.
class TpdBSODocOutNew : public TpdBSODocNew
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODocOutNew, TpdBSODocNew)

public:
    static QString GetClassCaption() { return QStringLiteral("Выбытие БСО новое"); }

    // Frees and merges what the document issued, after the lines check.
    void Delete() override;
    void ApplyLine(TpdBSODocLine *line) override;
    // Leaves the picked pack alone.
    void ReleaseStale(TpdBSOObjNew *picked) override;

protected:
    TpdBSODocOutNew() = default;
    // The source pack of the line after the issue (null when none).
    TpdBSOObjNew *IssueLine(TpdBSODocLine *line);
};

// A movement: the issue at the source and a linked pack at the target.
class TpdBSODocMoveNew : public TpdBSODocOutNew
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODocMoveNew, TpdBSODocOutNew)

public:
    static QString GetClassCaption() { return QStringLiteral("Перемещение БСО новое"); }

    void ApplyLine(TpdBSODocLine *line) override;

protected:
    TpdBSODocMoveNew() = default;
};

class TpdBSODocNewList : public TTypedPDList<TpdBSODocNew, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBSODocNewList, TpdFlowDocCurList)

protected:
    TpdBSODocNewList() = default;
};

// --- mappers ---

// Brings the three tables of this generation in line with their mappers'
// declarations (once per session): their statements join them.
void SyncBlankGen2Tables(TDMSession *session);

// A mapper whose statements first make sure the three tables exist.
template<class Base>
class TBsoGen2Mapper : public Base
{
public:
    void RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset) override
    {
        SyncBlankGen2Tables(this->Session());
        Base::RunSQL(sql, object, caption, dataset);
    }
    void RunSQLParams(const QString &sql, const QString &caption, const TSQLParams *params, TSQLQuery *dataset) override
    {
        SyncBlankGen2Tables(this->Session());
        Base::RunSQLParams(sql, caption, params, dataset);
    }

protected:
    using Base::Base;
};

class TdmBsoDocNew : public TBsoGen2Mapper<TSQLpdFlowDoc3>
{
    Q_GADGET
    FW_DM_CLASS(TdmBsoDocNew)

public:
    QString GetTableName() override { return QStringLiteral("bso_doc_new"); }
    QString GetIDFieldName() override { return QStringLiteral("bso_doc_id"); }
    // The documents of the processes of a task-tree node.
    QString GetTreeCondition(TObjectID treeID);

protected:
    explicit TdmBsoDocNew(TDMSession *session) : TBsoGen2Mapper(session) {}
    void DeclareColumns() override;
};

class TdmBSODocLine : public TBsoGen2Mapper<TdmFlowLineDatNum3>
{
    Q_GADGET
    FW_DM_CLASS(TdmBSODocLine)

public:
    QString GetTableName() override { return QStringLiteral("bso_doc_line"); }
    QString GetIDFieldName() override { return QStringLiteral("bso_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("doc_id"); }
    QString GetDocTable() override { return QStringLiteral("BSO_DOC_NEW"); }

    // True when no free pack of the holder covers the range (see the text).
    bool NoSourcePack(const QString &series, double start, double end, TDateTime date, TObjectID pdrID, TObjectID molID,
                      TObjectID orgID, TObjectID lineID, TObjectID typeID);
    // The statement of NoSourcePack; the series, when given, is bound as
    // parameter "series".
    QString NoSourcePackSQL(const QString &series, double start, double end, TDateTime date, TObjectID pdrID,
                            TObjectID molID, TObjectID orgID, TObjectID lineID, TObjectID typeID);

protected:
    explicit TdmBSODocLine(TDMSession *session) : TBsoGen2Mapper(session) {}
    void DeclareColumns() override;
};

// The pack statements; each Open* opens its rows for fetching.
class IDMBsoObjNew
{
public:
    virtual ~IDMBsoObjNew() = default;
    virtual void OpenByChild(TObjectID packID) = 0;
    virtual void OpenLeftNeighbour(TObjectID lineID, double number) = 0;
    virtual void OpenRightNeighbour(TObjectID lineID, double number) = 0;
    virtual void OpenFree() = 0;
    virtual void OpenFreeByMolPdr(TObjectID molID, TObjectID pdrID, TDateTime date) = 0;
    virtual void OpenFreeByOrg(TObjectID orgID, TDateTime date) = 0;
    virtual void OpenByDocLines(TObjectID docID) = 0;
    virtual void OpenByLine(TObjectID lineID) = 0;
    virtual void OpenByDocOut(TObjectID docID) = 0;
    virtual void OpenByDocOutOrLines(TObjectID docID) = 0;
    virtual void OpenStaleIssued(TObjectID docID) = 0;
    virtual void OpenOverlapping(const QString &series, double start, double end, TObjectID lineID,
                                 TObjectID typeID) = 0;
};

class TdmBsoObjNew : public TBsoGen2Mapper<TSQLObject3>, public IDMBsoObjNew
{
    Q_GADGET
    FW_DM_CLASS(TdmBsoObjNew)

public:
    QString GetTableName() override { return QStringLiteral("bso_obj_new"); }
    QString GetIDFieldName() override { return QStringLiteral("obj_id"); }

    void OpenByChild(TObjectID packID) override;
    void OpenLeftNeighbour(TObjectID lineID, double number) override;
    void OpenRightNeighbour(TObjectID lineID, double number) override;
    void OpenFree() override;
    void OpenFreeByMolPdr(TObjectID molID, TObjectID pdrID, TDateTime date) override;
    void OpenFreeByOrg(TObjectID orgID, TDateTime date) override;
    void OpenByDocLines(TObjectID docID) override;
    void OpenByLine(TObjectID lineID) override;
    void OpenByDocOut(TObjectID docID) override;
    void OpenByDocOutOrLines(TObjectID docID) override;
    void OpenStaleIssued(TObjectID docID) override;
    void OpenOverlapping(const QString &series, double start, double end, TObjectID lineID, TObjectID typeID) override;

    // --- statement texts, as the Open* operations run them ---
    QString ByChildSQL(TObjectID packID);
    QString LeftNeighbourSQL(TObjectID lineID, double number);
    QString RightNeighbourSQL(TObjectID lineID, double number);
    QString FreeSQL();
    QString FreeByMolPdrSQL(TObjectID molID, TObjectID pdrID, TDateTime date);
    QString FreeByOrgSQL(TObjectID orgID, TDateTime date);
    QString ByDocLinesSQL(TObjectID docID);
    QString ByLineSQL(TObjectID lineID);
    QString ByDocOutSQL(TObjectID docID);
    QString ByDocOutOrLinesSQL(TObjectID docID);
    QString StaleIssuedSQL(TObjectID docID);
    // The series is bound as parameter "series".
    QString OverlappingSQL(double start, double end, TObjectID lineID, TObjectID typeID);

protected:
    explicit TdmBsoObjNew(TDMSession *session);

private:
    void Open(const QString &sql, const QVariantMap &values = {});
};

// The second-generation classes, mappers and close procedures; safe to call
// again.
void RegisterBlankGen2();

/*
 * Declares the documents as objects with change-tracking setters, the lists that load them for a
 * period, and the mappers between them and their table. A common base holds the fields, the
 * references and two pack lists built on demand; the receipt and issue classes below it differ in
 * how those two lists feed each other. The concrete kinds add just a caption and a type number,
 * whose sign decides which mapper selects them. That number also steers descriptions, numbering
 * and reopening, so it has to stay in line with the rows already stored.
 */
#pragma once

// Blank documents of the first generation: receipts make packs, issues,
// movements and write-offs split them. Each kind carries its fixed document
// type, which also names the numbering sequence of its documents.

#include "books/bso_books.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc.h"
#include "packs/bso_obj.h"

// The base of receipts and issues. Each reference is held as an identifier and an object that is
// fetched when asked for, so reading a document does not load its organisations, departments or
// persons. The totals have two sources: the stored fields, and the shown packs once that list is
// built.
class TpdBSODoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODoc, TpdFlowDoc)
    Q_PROPERTY(QString NumIn READ NumIn WRITE SetNumIn)
    Q_PROPERTY(TDateTime DatIn READ DatIn WRITE SetDatIn)
    Q_PROPERTY(int NumReg READ NumReg WRITE SetNumReg)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgDopID READ OrgDopID WRITE SetOrgDopID)
    Q_PROPERTY(TpdOrg *OrgDop READ OrgDop)
    Q_PROPERTY(TpdPdr *PdrSrc READ PdrSrc)
    Q_PROPERTY(TpdPdr *PdrTgt READ PdrTgt)
    Q_PROPERTY(TpdMol *MolSrc READ MolSrc)
    Q_PROPERTY(TpdMol *MolTgt READ MolTgt)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(TpdBsoDocType *DocType READ DocType)
    Q_PROPERTY(QString DocTypeName READ DocTypeName)
    Q_PROPERTY(TpdReasonWOff *ReasonWOff READ ReasonWOff)
    Q_PROPERTY(int PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(double PSumCur READ PSumCur WRITE SetPSumCur)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(double PSumNdsCur READ PSumNdsCur WRITE SetPSumNdsCur)
    Q_PROPERTY(double PSumNdsNde READ PSumNdsNde WRITE SetPSumNdsNde)
    Q_PROPERTY(double PSumWithNdsCur READ PSumWithNdsCur)
    Q_PROPERTY(double PSumWithNdsNde READ PSumWithNdsNde)
    Q_PROPERTY(TpdBSOObjList *Objects READ Objects)
    Q_PROPERTY(TpdBSOObjList *VisibleObjects READ VisibleObjects)
    Q_PROPERTY(QString PdrSrcName READ PdrSrcName)
    Q_PROPERTY(QString PdrTgtName READ PdrTgtName)
    Q_PROPERTY(QString MolSrcName READ MolSrcName)
    Q_PROPERTY(QString MolTgtName READ MolTgtName)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString NameIn READ NameIn)
    Q_PROPERTY(QString NameOut READ NameOut)
    Q_PROPERTY(TDateTime ChangeTime READ ChangeTime WRITE SetChangeTimeValue)

public:
    static QString GetClassCaption() { return QStringLiteral("БСО"); }
    // The kind's fixed document type; 0 in the base.
    static int DocTypeConst() { return 0; }
    // The static form answers for a class without an object; this one answers for the real kind of
    // an object and is what AfterConstruction() uses. A kind has to define both, as BSO_DOC_KIND
    // does.
    virtual int GetDocTypeConst() const { return DocTypeConst(); }

    QString NumIn() const { return m_numIn; }
    void SetNumIn(const QString &value) { SetStringValue(m_numIn, value); }
    TDateTime DatIn() const { return m_datIn; }
    void SetDatIn(TDateTime value) { SetDateTimeValue(m_datIn, value); }
    int NumReg() const { return m_numReg; }
    // Only sets the field. The number comes from TakeNextNumReg(), and ReleaseNumber() gives it
    // back to the sequence.
    void SetNumReg(int value) { SetIntegerValue(m_numReg, value); }
    TDateTime DatReg() const { return m_datReg; }
    void SetDatReg(TDateTime value) { SetDateTimeValue(m_datReg, value); }
    // The identifier is worked out from the object and the stored field together, so code should
    // ask this method and not read m_orgID. The other references follow the same pattern.
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgID); }
    // The setter is handed both halves of the reference, the identifier and the object, so that
    // they change together. Assigning m_orgID directly would leave an object already fetched for
    // the old identifier in place.
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgID); }
    TObjectID OrgDopID() const { return ObjectIDDef(m_orgDop, m_orgDopID); }
    void SetOrgDopID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgDopID, m_orgDop), m_orgDop, value); }
    TpdOrg *OrgDop() { return GetRefObject(m_orgDop, m_orgDopID); }
    TObjectID PdrSrcID() const { return ObjectIDDef(m_pdrSrc, m_pdrSrcID); }
    void SetPdrSrcID(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrSrcID, m_pdrSrc), m_pdrSrc, value); }
    TpdPdr *PdrSrc() { return GetRefObject(m_pdrSrc, m_pdrSrcID); }
    TObjectID PdrTgtID() const { return ObjectIDDef(m_pdrTgt, m_pdrTgtID); }
    void SetPdrTgtID(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrTgtID, m_pdrTgt), m_pdrTgt, value); }
    TpdPdr *PdrTgt() { return GetRefObject(m_pdrTgt, m_pdrTgtID); }
    TObjectID MolSrcID() const { return ObjectIDDef(m_molSrc, m_molSrcID); }
    void SetMolSrcID(TObjectID value) { SetRefIDValue(SyncRefID(m_molSrcID, m_molSrc), m_molSrc, value); }
    TpdMol *MolSrc() { return GetRefObject(m_molSrc, m_molSrcID); }
    TObjectID MolTgtID() const { return ObjectIDDef(m_molTgt, m_molTgtID); }
    void SetMolTgtID(TObjectID value) { SetRefIDValue(SyncRefID(m_molTgtID, m_molTgt), m_molTgt, value); }
    TpdMol *MolTgt() { return GetRefObject(m_molTgt, m_molTgtID); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyID); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyID, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyID); }
    // The null test comes first, so a document without a currency gives an empty code and
    // Currency() is not asked for an object. The name getters further down do the same.
    QString CurrencyKod() { return CurrencyID().isNull() ? QString() : Currency()->Kod(); }
    double Kurs() const { return m_kurs; }
    void SetKurs(double value) { SetFloatValue(m_kurs, value); }
    int DocTypeID() const { return m_docTypeID; }
    // Also drops the loaded type object, so a pointer taken from DocType() must not be kept across
    // this call.
    void SetDocTypeID(int value);
    TpdBsoDocType *DocType();
    QString DocTypeName();
    TObjectID ReasonWOffID() const { return ObjectIDDef(m_reason, m_reasonID); }
    void SetReasonWOffID(TObjectID value) { SetRefIDValue(SyncRefID(m_reasonID, m_reason), m_reason, value); }
    TpdReasonWOff *ReasonWOff() { return GetRefObject(m_reason, m_reasonID); }
    // The stored values until VisibleObjects is built, then its sums.
    int PCount();
    // Changes the stored value alone. While the shown list exists PCount() goes on answering with
    // its sum, so the new value cannot be seen until ResetObjects() is called. The setters of the
    // sums behave alike.
    void SetPCount(int value) { SetIntegerValue(m_pcount, value); }
    double PSumCur();
    void SetPSumCur(double value) { SetFloatValue(m_psumCur, value); }
    double PSumNde();
    void SetPSumNde(double value) { SetFloatValue(m_psumNde, value); }
    double PSumNdsCur();
    void SetPSumNdsCur(double value) { SetFloatValue(m_psumNdsCur, value); }
    double PSumNdsNde();
    void SetPSumNdsNde(double value) { SetFloatValue(m_psumNdsNde, value); }
    // Worked out on each call and not stored: 100 and 20 give 120. Both parts come from the same
    // source, the stored fields or the shown packs.
    double PSumWithNdsCur() { return PSumCur() + PSumNdsCur(); }
    double PSumWithNdsNde() { return PSumNde() + PSumNdsNde(); }
    // Objects() and VisibleObjects() are the public way to the lists. They call the protected
    // virtual getters, so a kind changes how its lists are built by overriding those, and callers
    // stay as they are.
    TpdBSOObjList *Objects() { return GetObjects(); }
    TpdBSOObjList *VisibleObjects() { return GetVisibleObjects(); }
    QString PdrSrcName() { return PdrSrcID().isNull() ? QString() : PdrSrc()->Name(); }
    QString PdrTgtName() { return PdrTgtID().isNull() ? QString() : PdrTgt()->Name(); }
    QString MolSrcName() { return MolSrcID().isNull() ? QString() : MolSrc()->Name(); }
    QString MolTgtName() { return MolTgtID().isNull() ? QString() : MolTgt()->Name(); }
    QString OrgName() { return OrgID().isNull() ? QString() : Org()->Name(); }
    QString OrgDopName() { return OrgDopID().isNull() ? QString() : OrgDop()->Name(); }
    QString NameIn();
    QString NameOut();
    TDateTime ChangeTime() const { return GetChangeTime(); }
    void SetChangeTimeValue(TDateTime value) { SetChangeTime(value); }

    // The source and target descriptions of the kind (the text given is
    // kept where the kind makes none).
    virtual void Describe(QString &srcName, QString &tgtName);

    // Not a silent test: on refusal it shows the user a message before answering false.
    bool CanReopen() override;
    QString GetDocCaption() override;
    void ReleaseNumber() override;
    // The next number of the document type's sequence.
    virtual int TakeNextNumReg();
    // Undoes the splits, deletes the packs made here, then the document.
    void Delete() override;
    // Frees both pack lists; they are built again on use.
    void ResetObjects();

protected:
    // Protected, as in the classes below: objects are made through the framework's Create, which
    // allows the type to be set after construction.
    TpdBSODoc() = default;
    void AfterConstruction() override;
    virtual TpdBSOObjList *GetObjects();
    virtual TpdBSOObjList *GetVisibleObjects();
    // The sequence name of the document type.
    QString SequenceName();
    // "Pdr(Mol)".
    static QString Holder(const QString &pdr, const QString &mol)
    {
        // The brackets are written even when both names are empty. TpdBSODocOut::Describe compares
        // the result with "()" to notice a missing target, so the two must be changed together.
        return pdr + QLatin1Char('(') + mol + QLatin1Char(')');
    }

    // The packs this document created, null until first asked for. Receipts may also hold new,
    // unsaved packs here, carried over from the shown list.
    TpdBSOObjList *m_objects = nullptr;
    // The packs the user sees and the totals are summed from. Being non-null is what switches the
    // totals away from the stored fields, so building it changes what PCount() and the sums
    // answer.
    TpdBSOObjList *m_visible = nullptr;

private:
    QString m_numIn;
    TDateTime m_datIn;
    int m_numReg = 0;
    TDateTime m_datReg;
    // The count as read or set, with the sums below. They are not kept in step with the pack
    // lists; a save writes the getters' answers and leaves these fields alone.
    int m_pcount = 0;
    // Starts as the kind's fixed type and is overwritten by the stored one when a row is read. 0
    // means no type, and with it no name and no numbering.
    int m_docTypeID = 0;
    double m_kurs = 0;
    double m_psumCur = 0;
    double m_psumNde = 0;
    double m_psumNdsCur = 0;
    double m_psumNdsNde = 0;
    TObjectID m_orgID;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgDopID;
    TpdOrg *m_orgDop = nullptr;
    TObjectID m_pdrSrcID;
    TpdPdr *m_pdrSrc = nullptr;
    TObjectID m_pdrTgtID;
    TpdPdr *m_pdrTgt = nullptr;
    TObjectID m_molSrcID;
    TpdMol *m_molSrc = nullptr;
    TObjectID m_molTgtID;
    TpdMol *m_molTgt = nullptr;
    TObjectID m_currencyID;
    TpdCurrency *m_currency = nullptr;
    // Fetched by DocType() from m_docTypeID. It has no identifier field of its own, unlike the
    // other references, so SetDocTypeID() has to free it by hand.
    TpdBsoDocType *m_docType = nullptr;
    TObjectID m_reasonID;
    TpdReasonWOff *m_reason = nullptr;
};

// Receipts. Here the shown list leads: packs are entered and edited in it, and its handler copies
// each change into the full list. ApplyToPacks() then stores the shown packs with the document's
// data.
class TpdBSODocIn : public TpdBSODoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODocIn, TpdBSODoc)

public:
    static QString GetClassCaption() { return QStringLiteral("Поступление БСО"); }
    void Describe(QString &srcName, QString &tgtName) override;
    // Gives every shown pack the document, holder and dates and saves it;
    // false at the first pack without type, code or numbers.
    bool ApplyToPacks(TObjectID ownOrgID);
    // Builds the shown packs again from the database.
    void RefreshObjects();

protected:
    TpdBSODocIn() = default;
    TpdBSOObjList *GetVisibleObjects() override;
};

// Issues, movements and write-offs. Here the full list leads, the other way round from receipts:
// splits add packs to it, and its handler passes on to the shown list those whose creating and
// receiving document are the same.
class TpdBSODocOut : public TpdBSODoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBSODocOut, TpdBSODoc)

public:
    static QString GetClassCaption() { return QStringLiteral("Выбытие БСО"); }
    void Describe(QString &srcName, QString &tgtName) override;
    // Gives the issued parts the organisation (not for types -2, -3, -4).
    void SetIssuedOrg(TObjectID orgID);

protected:
    TpdBSODocOut() = default;
    TpdBSOObjList *GetObjects() override;
    TpdBSOObjList *GetVisibleObjects() override;
};

// Makes one concrete kind. The sign of Type has to fit Base, positive for receipts and negative
// for issues, because the mappers select by sign: a receipt with a negative type would be listed
// among the issues. A new kind also needs its line in RegisterBlankDocs().
#define BSO_DOC_KIND(T, Base, Type, Caption)                                                                           \
    class T : public Base                                                                                              \
    {                                                                                                                  \
        Q_GADGET                                                                                                       \
        FW_PD_CLASS(T, Base)                                                                                           \
    public:                                                                                                            \
        static QString GetClassCaption() { return QStringLiteral(Caption); }                                           \
        static int DocTypeConst() { return Type; }                                                                     \
        int GetDocTypeConst() const override { return DocTypeConst(); }                                                \
                                                                                                                       \
    protected:                                                                                                         \
        T() = default;                                                                                                 \
    };

// The numbers are stored in doc_type_id, identify the type record that holds name and sequence,
// and are compared as literals in the methods, so they cannot be renumbered freely. Types -5 and
// -6 share their captions with -3 and -4 but cannot be reopened.
BSO_DOC_KIND(TpdBSODocInOrg, TpdBSODocIn, 1, "Поступление на организацию")
BSO_DOC_KIND(TpdBSODocInPdr, TpdBSODocIn, 2, "Поступление на подразделение")
BSO_DOC_KIND(TpdBSODocInLievePdr, TpdBSODocIn, 3, "Начальные остатки БСО по подразделению")
BSO_DOC_KIND(TpdBSODocInLieveOrg, TpdBSODocIn, 4, "Начальные остатки БСО по организации")
BSO_DOC_KIND(TpdBSODocInComPdr, TpdBSODocIn, 5, "Оприходование БСО на внутреннее подразделение")
BSO_DOC_KIND(TpdBSODocInComOrg, TpdBSODocIn, 6, "Оприходование на организацию")
BSO_DOC_KIND(TpdBSODocOutPdr, TpdBSODocOut, -1, "Выбытие БСО с подразделения")
BSO_DOC_KIND(TpdBSODocOutOrg, TpdBSODocOut, -2, "Выбытие БСО с организации")
BSO_DOC_KIND(TpdBSODocOutWOffPdr, TpdBSODocOut, -3, "Списание БСО с подразделения")
BSO_DOC_KIND(TpdBSODocOutWOffOrg, TpdBSODocOut, -4, "Списание БСО с организации")
BSO_DOC_KIND(TpdBSODocOutWOffPdrAuto, TpdBSODocOut, -5, "Списание БСО с подразделения")
BSO_DOC_KIND(TpdBSODocOutWOffOrgAuto, TpdBSODocOut, -6, "Списание БСО с организации")
BSO_DOC_KIND(TpdBSODocOutWOffByNum, TpdBSODocOut, -7, "Списание БСО по номерам")
BSO_DOC_KIND(TpdBSODocOutPdrOrg, TpdBSODocOut, -8, "Выбитие БСО на подразделение другой организации")

#undef BSO_DOC_KIND

class TpdBSODocList : public TTypedPDList<TpdBSODoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBSODocList, TPDList)

protected:
    TpdBSODocList() = default;
};

class TpdBsoDocInList : public TpdBSODocList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBsoDocInList, TpdBSODocList)

public:
    // Receipts registered from .. to (a bound 0 is not applied) and matching
    // the condition, which the program builds from identifiers.
    static TpdBsoDocInList *CreateByFilter(TFWObject *session, const QString &condition, TDateTime from, TDateTime to);

protected:
    TpdBsoDocInList() = default;
};

class TpdBsoDocOutList : public TpdBSODocList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBsoDocOutList, TpdBSODocList)

public:
    // Takes the bounds and the condition under the same rules as the receipts' list, but reads
    // rows with a negative type.
    static TpdBsoDocOutList *CreateByFilter(TFWObject *session, const QString &condition, TDateTime from, TDateTime to);

protected:
    TpdBsoDocOutList() = default;
};

// Lets the lists start a period query without knowing which mapper answers. The receipt and issue
// mappers implement it; the base mapper, which has no filter by type, does not.
class IDMBSODocPeriod
{
public:
    virtual ~IDMBSODocPeriod() = default;
    virtual void OpenByPeriod(const QString &condition, TDateTime from, TDateTime to) = 0;
};

// Moves a document between its object and its row for receipts and issues alike. Its own select
// covers the whole table; the two mappers below narrow it to their sign, and the methods here that
// add tests to a select have to reckon with that where clause.
class TSQLpdBSODoc : public TSQLpdFlowDoc
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSODoc)

public:
    QString GetTableName() override { return QStringLiteral("bso_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("doc_id"); }
    // The whole table, whatever a kind's select text filters.
    QString GetSelectByIDSQL() override;
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void PrepareRelated() override;
    // Overridden because the inherited text starts its tests with " where ", which has to become "
    // and " after a select that is filtered already.
    QString BuildListWhere(TDMSession *session, const QString &processColumn, const QString &dateColumn,
                           const QString &numberColumn, const QString &keyColumn, TDateTime dateFrom, TDateTime dateTo,
                           const QVariant &number, TObjectID excludeID, TObjectID sequenceID,
                           const QString &selectSQL) override;
    // The text OpenByPeriod runs.
    QString PeriodSQL(const QString &condition, TDateTime from, TDateTime to);

protected:
    explicit TSQLpdBSODoc(TDMSession *session) : TSQLpdFlowDoc(session) {}

private:
    // Set on the first PrepareRelated() and left set: it both stops calls that come back in a
    // circle and keeps the work from being repeated for each row.
    bool m_preparing = false;
};

// Selects rows with a type above 0. A row with type 0 is found by neither this mapper's lists nor
// those of the issues, only by its identifier or through the base mapper.
class TSQLpdBSODocIn : public TSQLpdBSODoc, public IDMBSODocPeriod
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSODocIn)

public:
    QString GetSelectAllSQL() override;
    void OpenByPeriod(const QString &condition, TDateTime from, TDateTime to) override;

protected:
    explicit TSQLpdBSODocIn(TDMSession *session) : TSQLpdBSODoc(session) {}
};

// Selects rows with a type below 0. Reading a document by its identifier ignores this filter, as
// GetSelectByIDSQL() goes to the whole table.
class TSQLpdBSODocOut : public TSQLpdBSODoc, public IDMBSODocPeriod
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSODocOut)

public:
    QString GetSelectAllSQL() override;
    void OpenByPeriod(const QString &condition, TDateTime from, TDateTime to) override;

protected:
    explicit TSQLpdBSODocOut(TDMSession *session) : TSQLpdBSODoc(session) {}
};

// The document classes, their mappers and table; safe to call again.
void RegisterBlankDocs();

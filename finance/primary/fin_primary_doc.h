/*
 * Declares the document, its lines, a report variant of the line, their lists and the mappers that
 * store them. References to other records are held as an identifier plus an object pointer that is
 * filled on first access, so reading a name through them can cause a database read. A document
 * leads to its lines through one cached list, and a line leads back through its parent list or its
 * stored identifier. The sums of a line sit in one array, which its accessors and the mapper
 * address by the same index. Lists reach the database through the small IDM interfaces, not
 * through the SQL classes.
 */
#pragma once

// Primary documents: the accounting records that exports make from processed
// money, bank, inventory and invoice documents. A header with the parties,
// contract, numbers and dates, and lines each with a line type, a debit and
// a credit account, an article, an analytics value and sums in the
// document's and the national currency. The balance rows of the lines are
// made outside the client; re-opening a document deletes them.

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "books/fin_small_books.h"
#include "contracts/fin_contract.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc.h"
#include "operations/fin_type_calc.h"
#include "orgs/fin_analytics.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"

// Needed ahead of its definition because the document keeps a pointer to its line list, while the
// lines in turn refer to the document.
class TpdPrimaryDocDetailList;

// The header of a primary document. Setters go through the framework's Set...Value helpers and not
// through plain assignments; new setters should do the same so that changes are handled alike.
class TpdPrimaryDoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdPrimaryDoc, TpdFlowDoc)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double NumReg READ NumReg WRITE SetNumReg)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(TObjectID OrgSupID READ OrgSupID WRITE SetOrgSupID)
    Q_PROPERTY(TpdOrg *OrgSup READ OrgSup)
    Q_PROPERTY(QString OrgSupName READ OrgSupName)
    Q_PROPERTY(TObjectID OrgRecID READ OrgRecID WRITE SetOrgRecID)
    Q_PROPERTY(TpdOrg *OrgRec READ OrgRec)
    Q_PROPERTY(QString OrgRecName READ OrgRecName)
    Q_PROPERTY(QString OrgKontrName READ OrgKontrName)
    Q_PROPERTY(TObjectID ContractID READ ContractID WRITE SetContractID)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString OnlyContractInfo READ OnlyContractInfo)
    Q_PROPERTY(QString OnlyEnclosureInfo READ OnlyEnclosureInfo)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString ContractEnclosureInfo READ ContractEnclosureInfo)
    Q_PROPERTY(TObjectID MolSrcID READ MolSrcID WRITE SetMolSrcID)
    Q_PROPERTY(TpdEmployes *MolSrc READ MolSrc)
    Q_PROPERTY(TObjectID MolTgtID READ MolTgtID WRITE SetMolTgtID)
    Q_PROPERTY(TpdEmployes *MolTgt READ MolTgt)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(int TypeDoc READ TypeDoc WRITE SetTypeDoc)
    Q_PROPERTY(TpdPrimaryDocDetailList *PrimaryDocDetail READ PrimaryDocDetail)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Первичный документ"); }
    static int GetTreeNodeID() { return 12007; }

    // The identifier of the source document; TpdPrimaryDocList::CreateOfDocument() finds the
    // exported documents by it.
    TObjectID DocID() const { return m_docId; }
    void SetDocID(TObjectID value) { SetIDValue(m_docId, value); }
    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double NumReg() const { return m_numReg; }
    // Separate from Num: the caption shows Num, while the error message of Open() quotes this
    // number.
    void SetNumReg(double value) { SetFloatValue(m_numReg, value); }
    TDateTime DatReg() const { return m_datReg; }
    // The date that counts for selections and for editing: the working-period list, the filtered
    // list, the supply-debt query and IsPrimaryDocEditable() all use it and not Dat.
    void SetDatReg(TDateTime value) { SetDateTimeValue(m_datReg, value); }
    TObjectID OrgSupID() const { return ObjectIDDef(m_orgSup, m_orgSupId); }
    // The identifier and the object pointer describe one reference and must be passed as a
    // matching pair. Mixing the pair of one party with that of the other would leave an identifier
    // and an object that disagree. The other reference setters follow the same pattern.
    void SetOrgSupID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgSupId, m_orgSup), m_orgSup, value); }
    // Loads the organisation from its identifier when it is first needed. Callers in this class
    // test OrgSupID() before using the result.
    TpdOrg *OrgSup() { return GetRefObject(m_orgSup, m_orgSupId); }
    // The identifier is tested first, so a document without a supplier gives an empty name and no
    // object is asked for.
    QString OrgSupName() { return OrgSupID().isNull() ? QString() : OrgSup()->Name(); }
    TObjectID OrgRecID() const { return ObjectIDDef(m_orgRec, m_orgRecId); }
    void SetOrgRecID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgRecId, m_orgRec), m_orgRec, value); }
    TpdOrg *OrgRec() { return GetRefObject(m_orgRec, m_orgRecId); }
    QString OrgRecName() { return OrgRecID().isNull() ? QString() : OrgRec()->Name(); }
    // The party that is not the own organisation; the supplier when both are not.
    QString OrgKontrName();
    TObjectID ContractID() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractID(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    // The contract's number and date (of the parent for an appendix).
    QString OnlyContractInfo();
    // An appendix's own number and date; empty for a contract.
    QString OnlyEnclosureInfo();
    // Unlike OnlyContractInfo(), this takes the text ready-made from the contract and looks at
    // neither its type nor its parent.
    QString ContractInfo() { return ContractID().isNull() ? QString() : Contract()->ContractInfo(); }
    QString ContractEnclosureInfo() { return ContractID().isNull() ? QString() : Contract()->ContractName(); }
    // The responsible employees on the source and target side are optional references like the
    // parties; null means none is set.
    TObjectID MolSrcID() const { return ObjectIDDef(m_molSrc, m_molSrcId); }
    void SetMolSrcID(TObjectID value) { SetRefIDValue(SyncRefID(m_molSrcId, m_molSrc), m_molSrc, value); }
    TpdEmployes *MolSrc() { return GetRefObject(m_molSrc, m_molSrcId); }
    TObjectID MolTgtID() const { return ObjectIDDef(m_molTgt, m_molTgtId); }
    void SetMolTgtID(TObjectID value) { SetRefIDValue(SyncRefID(m_molTgtId, m_molTgt), m_molTgt, value); }
    TpdEmployes *MolTgt() { return GetRefObject(m_molTgt, m_molTgtId); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    int TypeDoc() const { return m_typeDoc; }
    void SetTypeDoc(int value) { SetIntegerValue(m_typeDoc, value); }

    // The lines, loaded on first use and owned by the document.
    TpdPrimaryDocDetailList *PrimaryDocDetail();
    // Drops the loaded lines, so that the next use reads them again.
    void DropDetails();

    // "№ <Num> от <Dat>".
    QString GetDocCaption() override;
    // Same text as GetDocCaption(), but callable on a const document.
    QString GetDisplayText() const override;

    // Deletes the balance rows of the lines first; a failure there raises
    // "Ошибка открытия документа - № <NumReg> от <DatReg>" and leaves the
    // document as it was.
    void Open() override;
    // The lines go before the document.
    void Delete() override;

    // The new document has no identifier yet, so PrimaryDocDetail() starts it with an empty list
    // and does not query the database.
    static TpdPrimaryDoc *CreateNew(TFWObject *owner) { return TFWObject::Create<TpdPrimaryDoc>(owner); }

protected:
    // Protected, so outside code cannot put a document on the stack or create one without going
    // through a factory such as CreateNew().
    TpdPrimaryDoc() = default;

private:
    TObjectID m_docId;
    double m_num = 0;
    TDateTime m_dat;
    double m_numReg = 0;
    TDateTime m_datReg;
    TObjectID m_orgSupId;
    // Null until the supplier object is loaded; the identifier above is enough for storing the
    // document. The same holds for the other reference pointers below.
    TpdOrg *m_orgSup = nullptr;
    TObjectID m_orgRecId;
    TpdOrg *m_orgRec = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TObjectID m_molSrcId;
    TpdEmployes *m_molSrc = nullptr;
    TObjectID m_molTgtId;
    TpdEmployes *m_molTgt = nullptr;
    QString m_rem;
    // An integer in memory, although WriteFields() hands it to the database as a floating-point
    // number.
    int m_typeDoc = 0;
    // Null means "not loaded yet", not "no lines"; a document without lines has an empty list here
    // once it was asked for. DropDetails() sets it back to null.
    TpdPrimaryDocDetailList *m_details = nullptr;
};

// Documents chosen by one of three conditions, which differ just in the text passed to
// IDMPrimaryDoc::SelectWhere(). The owner given to a factory is also where the working-period and
// filtered lists look for the session.
class TpdPrimaryDocList : public TTypedPDList<TpdPrimaryDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPrimaryDocList, TPDList)

public:
    // The documents exported from one source document.
    static TpdPrimaryDocList *CreateOfDocument(TFWObject *owner, TObjectID docId);
    // The documents registered in the user's working period.
    static TpdPrimaryDocList *CreatePrimaryDocList(TFWObject *owner);
    // The documents of a status registered between the two dates.
    static TpdPrimaryDocList *CreatePrimaryDocListFiltered(TFWObject *owner, TObjectID status, TDateTime upper,
                                                           TDateTime lower);

protected:
    TpdPrimaryDocList() = default;
};

// One posting line of a primary document. It can live in a document's line list, where it follows
// that document's identifier, or stand alone with the identifier that was read or set.
class TpdPrimaryDocDetail : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdPrimaryDocDetail, TPDObject)
    Q_PROPERTY(TObjectID PrimaryDocID READ PrimaryDocID WRITE SetPrimaryDocID)
    Q_PROPERTY(TpdPrimaryDoc *PrimaryDoc READ PrimaryDoc)
    Q_PROPERTY(TObjectID PrimaryDocArticleID READ PrimaryDocArticleID WRITE SetPrimaryDocArticleID)
    Q_PROPERTY(TpdPrimaryDocArticle *PrimaryDocArticle READ PrimaryDocArticle)
    Q_PROPERTY(QString PrimaryDocArticleShortName READ PrimaryDocArticleShortName)
    Q_PROPERTY(TObjectID BalanceArticleSrID READ BalanceArticleSrID WRITE SetBalanceArticleSrID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleSr READ BalanceArticleSr)
    Q_PROPERTY(QString BalanceArticleSrKod READ BalanceArticleSrKod)
    Q_PROPERTY(TObjectID BalanceArticleObID READ BalanceArticleObID WRITE SetBalanceArticleObID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleOb READ BalanceArticleOb)
    Q_PROPERTY(QString BalanceArticleObKod READ BalanceArticleObKod)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName)
    Q_PROPERTY(TObjectID FinAnaliticaId READ FinAnaliticaId WRITE SetFinAnaliticaId)
    Q_PROPERTY(TpdFinAnalitica *FinAnalitica READ FinAnalitica)
    Q_PROPERTY(QString FinAnaliticaKod READ FinAnaliticaKod)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(double PSumUch READ PSumUch WRITE SetPSumUch)
    Q_PROPERTY(double PSumNDS READ PSumNDS WRITE SetPSumNDS)
    Q_PROPERTY(double Tax1 READ Tax1 WRITE SetTax1)
    Q_PROPERTY(double Tax2 READ Tax2 WRITE SetTax2)
    Q_PROPERTY(double Tax3 READ Tax3 WRITE SetTax3)
    Q_PROPERTY(double Tax4 READ Tax4 WRITE SetTax4)
    Q_PROPERTY(double PSumNDE READ PSumNDE WRITE SetPSumNDE)
    Q_PROPERTY(double PSumUchNDE READ PSumUchNDE WRITE SetPSumUchNDE)
    Q_PROPERTY(double PSumNDSNDE READ PSumNDSNDE WRITE SetPSumNDSNDE)
    Q_PROPERTY(double Tax1NDE READ Tax1NDE WRITE SetTax1NDE)
    Q_PROPERTY(double Tax2NDE READ Tax2NDE WRITE SetTax2NDE)
    Q_PROPERTY(double Tax3NDE READ Tax3NDE WRITE SetTax3NDE)
    Q_PROPERTY(double Tax4NDE READ Tax4NDE WRITE SetTax4NDE)
    Q_PROPERTY(double Psum2 READ Psum2 WRITE SetPsum2)
    Q_PROPERTY(double Psum2Nde READ Psum2Nde WRITE SetPsum2Nde)
    Q_PROPERTY(double Psum3 READ Psum3 WRITE SetPsum3)
    Q_PROPERTY(double Psum3Nde READ Psum3Nde WRITE SetPsum3Nde)
    Q_PROPERTY(int TypeDK READ TypeDKValue WRITE SetTypeDKValue)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString DocProcess READ DocProcess)
    Q_PROPERTY(TDateTime DocDat READ DocDat)
    Q_PROPERTY(QString DocNum READ DocNum)
    Q_PROPERTY(QString DocOrg READ DocOrg)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии первичного документа"); }

    // Inside a document's line list the document's identifier is taken over.
    TObjectID PrimaryDocID();
    // A value set by hand does not last while the line is in the list of a saved document: the
    // next PrimaryDocID() call replaces it with that document's identifier.
    void SetPrimaryDocID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_primaryDocId, m_primaryDoc), m_primaryDoc, value);
    }
    // Works from the stored identifier without looking at the owning list, so call PrimaryDocID()
    // first when the document may have been saved since the line was added.
    TpdPrimaryDoc *PrimaryDoc() { return GetRefObject(m_primaryDoc, m_primaryDocId); }
    TObjectID PrimaryDocArticleID() const { return ObjectIDDef(m_primaryDocArticle, m_primaryDocArticleId); }
    void SetPrimaryDocArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_primaryDocArticleId, m_primaryDocArticle), m_primaryDocArticle, value);
    }
    TpdPrimaryDocArticle *PrimaryDocArticle() { return GetRefObject(m_primaryDocArticle, m_primaryDocArticleId); }
    QString PrimaryDocArticleShortName();
    TObjectID BalanceArticleSrID() const { return ObjectIDDef(m_accountSr, m_accountSrId); }
    void SetBalanceArticleSrID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_accountSrId, m_accountSr), m_accountSr, value);
    }
    TpdBalanceArticle *BalanceArticleSr() { return GetRefObject(m_accountSr, m_accountSrId); }
    // An unset account gives an empty code. The same check guards the other code and short-name
    // getters, so grids can show incomplete lines.
    QString BalanceArticleSrKod() { return BalanceArticleSrID().isNull() ? QString() : BalanceArticleSr()->Kod(); }
    TObjectID BalanceArticleObID() const { return ObjectIDDef(m_accountOb, m_accountObId); }
    void SetBalanceArticleObID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_accountObId, m_accountOb), m_accountOb, value);
    }
    TpdBalanceArticle *BalanceArticleOb() { return GetRefObject(m_accountOb, m_accountObId); }
    QString BalanceArticleObKod() { return BalanceArticleObID().isNull() ? QString() : BalanceArticleOb()->Kod(); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    QString CurrencyKod() { return CurrencyID().isNull() ? QString() : Currency()->Kod(); }
    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    QString FinArticleShortName() { return FinArticleID().isNull() ? QString() : FinArticle()->ShortName(); }
    // Delete() remembers this identifier before the line goes, because the analytics value is
    // cleaned up afterwards.
    TObjectID FinAnaliticaId() const { return ObjectIDDef(m_analitica, m_analiticaId); }
    void SetFinAnaliticaId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_analiticaId, m_analitica), m_analitica, value);
    }
    TpdFinAnalitica *FinAnalitica() { return GetRefObject(m_analitica, m_analiticaId); }
    QString FinAnaliticaKod() { return FinAnaliticaId().isNull() ? QString() : FinAnalitica()->Kod(); }

    // The sum accessors are named views of m_sums. A value set here is the same one that
    // SumValue(sPSum) returns and that the mapper writes to the column psum.
    double PSum() const { return m_sums[sPSum]; }
    void SetPSum(double value) { SetFloatValue(m_sums[sPSum], value); }
    double PSumUch() const { return m_sums[sPSumUch]; }
    void SetPSumUch(double value) { SetFloatValue(m_sums[sPSumUch], value); }
    double PSumNDS() const { return m_sums[sPSumNDS]; }
    void SetPSumNDS(double value) { SetFloatValue(m_sums[sPSumNDS], value); }
    double Tax1() const { return m_sums[sTax1]; }
    void SetTax1(double value) { SetFloatValue(m_sums[sTax1], value); }
    double Tax2() const { return m_sums[sTax2]; }
    void SetTax2(double value) { SetFloatValue(m_sums[sTax2], value); }
    double Tax3() const { return m_sums[sTax3]; }
    void SetTax3(double value) { SetFloatValue(m_sums[sTax3], value); }
    double Tax4() const { return m_sums[sTax4]; }
    void SetTax4(double value) { SetFloatValue(m_sums[sTax4], value); }
    double PSumNDE() const { return m_sums[sPSumNDE]; }
    void SetPSumNDE(double value) { SetFloatValue(m_sums[sPSumNDE], value); }
    double PSumUchNDE() const { return m_sums[sPSumUchNDE]; }
    void SetPSumUchNDE(double value) { SetFloatValue(m_sums[sPSumUchNDE], value); }
    double PSumNDSNDE() const { return m_sums[sPSumNDSNDE]; }
    void SetPSumNDSNDE(double value) { SetFloatValue(m_sums[sPSumNDSNDE], value); }
    double Tax1NDE() const { return m_sums[sTax1NDE]; }
    void SetTax1NDE(double value) { SetFloatValue(m_sums[sTax1NDE], value); }
    double Tax2NDE() const { return m_sums[sTax2NDE]; }
    void SetTax2NDE(double value) { SetFloatValue(m_sums[sTax2NDE], value); }
    double Tax3NDE() const { return m_sums[sTax3NDE]; }
    void SetTax3NDE(double value) { SetFloatValue(m_sums[sTax3NDE], value); }
    double Tax4NDE() const { return m_sums[sTax4NDE]; }
    void SetTax4NDE(double value) { SetFloatValue(m_sums[sTax4NDE], value); }
    double Psum2() const { return m_sums[sPsum2]; }
    void SetPsum2(double value) { SetFloatValue(m_sums[sPsum2], value); }
    double Psum2Nde() const { return m_sums[sPsum2Nde]; }
    void SetPsum2Nde(double value) { SetFloatValue(m_sums[sPsum2Nde], value); }
    double Psum3() const { return m_sums[sPsum3]; }
    void SetPsum3(double value) { SetFloatValue(m_sums[sPsum3], value); }
    double Psum3Nde() const { return m_sums[sPsum3Nde]; }
    void SetPsum3Nde(double value) { SetFloatValue(m_sums[sPsum3Nde], value); }
    TTypeDK TypeDK() const { return m_typeDK; }
    // Skips the assignment when SetIntegerValue() reports no change.
    void SetTypeDK(TTypeDK value)
    {
        // SetIntegerValue() works on an int, which an enum field cannot be bound to, so the
        // comparison is made on a copy. Going from 1 to 2, the copy starts as 1, the helper is
        // given 2, and m_typeDK follows when it returns true.
        int stored = m_typeDK;
        if (SetIntegerValue(stored, value))
            m_typeDK = value;
    }
    // The number behind the enum, used by the TypeDK property and by the type_dk column.
    int TypeDKValue() const { return m_typeDK; }
    // Anything but 0, 1 and 2 is no side.
    void SetTypeDKValue(int value) { SetTypeDK(value >= tdkNone && value <= tdkCredit ? TTypeDK(value) : tdkNone); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

    // The owning document's process name, date, number and counterparty.
    QString DocProcess();
    // An empty date when the line has no document; the text getters beside it return an empty
    // string in that case.
    TDateTime DocDat();
    QString DocNum();
    QString DocOrg();

    // Then the analytics value, unless the foreign keys keep it for other
    // records.
    void Delete() override;

    // The columns of the sums, in the order of the fields below.
    enum TSum
    {
        // Starts at 0, and the values below follow without gaps. They index both m_sums and
        // SumColumns, so a new sum has to be inserted at the same position in the enum and in the
        // column list. sTax1, for example, is 3 and belongs to the fourth name, nalog1.
        sPSum,
        sPSumUch,
        sPSumNDS,
        sTax1,
        sTax2,
        sTax3,
        sTax4,
        // From here to sTax4NDE the order of the first seven sums repeats, shifted by 7: sPSum is
        // 0 and sPSumNDE is 7, sTax4 is 6 and sTax4NDE is 13.
        sPSumNDE,
        sPSumUchNDE,
        sPSumNDSNDE,
        sTax1NDE,
        sTax2NDE,
        sTax3NDE,
        sTax4NDE,
        // The last four break that pattern: here each sum is directly followed by its Nde partner,
        // at 14 and 15, then 16 and 17.
        sPsum2,
        sPsum2Nde,
        sPsum3,
        sPsum3Nde,
        // Must stay last, since its value, 18, is the size of both arrays and the limit of the
        // mapper's loops.
        sSumCount
    };
    // The fixed size makes the compiler reject too many names, but a missing one would go
    // unnoticed and leave a null pointer at the end.
    static const char *const SumColumns[sSumCount];
    // The index is not checked; it must lie between 0 and sSumCount - 1. Meant for loops over the
    // sums, such as those in the mapper.
    double SumValue(int index) const { return m_sums[index]; }
    void SetSumValue(int index, double value) { SetFloatValue(m_sums[index], value); }

protected:
    // Protected and not private, so that the report line can derive from this class.
    TpdPrimaryDocDetail() = default;
    // The document whose line list holds this line, or null.
    TpdPrimaryDoc *OwningDocument() const;

private:
    // May lag behind the owning document until PrimaryDocID() is called, so read it through that
    // getter.
    TObjectID m_primaryDocId;
    TpdPrimaryDoc *m_primaryDoc = nullptr;
    TObjectID m_primaryDocArticleId;
    TpdPrimaryDocArticle *m_primaryDocArticle = nullptr;
    TObjectID m_accountSrId;
    TpdBalanceArticle *m_accountSr = nullptr;
    TObjectID m_accountObId;
    TpdBalanceArticle *m_accountOb = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_analiticaId;
    TpdFinAnalitica *m_analitica = nullptr;
    // The empty braces set the sums to 0, so a new line has no undefined values even if just some
    // of them are filled.
    double m_sums[sSumCount] = {};
    // A new line starts without a side, the same value that SetTypeDKValue() uses for numbers
    // outside 0 to 2.
    TTypeDK m_typeDK = tdkNone;
    QString m_info;
};

class TpdPrimaryDocDetailList : public TTypedPDList<TpdPrimaryDocDetail>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPrimaryDocDetailList, TPDList)

public:
    // With a document as owner the lines can find it through OwningDocument(); with the session as
    // owner they rely on the primary_doc_id read from the table.
    static TpdPrimaryDocDetailList *CreateByDoc(TFWObject *owner, TObjectID docId);

protected:
    TpdPrimaryDocDetailList() = default;
};

// A line as a row of the supply-debt control report: the document's contract
// row is the appendix, its parent the main contract.
class TpdPrimaryDocDetailRep : public TpdPrimaryDocDetail
{
    Q_GADGET
    FW_PD_CLASS(TpdPrimaryDocDetailRep, TpdPrimaryDocDetail)
    Q_PROPERTY(TObjectID ContractID READ ContractID)
    Q_PROPERTY(TObjectID EnclosureID READ EnclosureID)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    Q_PROPERTY(QString TypeDoc READ TypeDoc)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(TDateTime DatOperation READ DatOperation)
    Q_PROPERTY(TDateTime DatOperationByContract READ DatOperationByContract)
    Q_PROPERTY(double DeliveDayRate READ DeliveDayRate)
    Q_PROPERTY(double RecipeDayRate READ RecipeDayRate)
    Q_PROPERTY(double PretenzSum READ PretenzSum WRITE SetPretenzSum)
    Q_PROPERTY(double Peni READ Peni)
    Q_PROPERTY(double SumDelive READ SumDelive)
    Q_PROPERTY(double SumPay READ SumPay)
    Q_PROPERTY(QString WholeInfoContract READ WholeInfoContract)
    Q_PROPERTY(QString WholeInfoEnclosure READ WholeInfoEnclosure)

public:
    // The contract row named by the document, or null. The dates, rates and texts of the report
    // are taken from it.
    TpdContract *Enclosure();
    // The parent of Enclosure(), or null when there is none; SumDelive() and SumPay() read the
    // role text from it.
    TpdContract *MainContract();
    // Hides nothing in the line itself: this is the main contract's identifier, while the
    // document's own ContractID() is what EnclosureID() returns here.
    TObjectID ContractID();
    TObjectID EnclosureID();
    QString FlowProcessName();
    QString TypeDoc();
    QString OrgName();
    // The document's registration date, which is the date the supply-debt query filters by.
    TDateTime DatOperation();
    // The date of Enclosure(); together with DatOperation() it gives the number of days behind
    // both rates.
    TDateTime DatOperationByContract();
    double DeliveDayRate();
    // Computed like DeliveDayRate() but with the contract's payment rate; Peni() uses it when the
    // delivery rate comes out as 0.
    double RecipeDayRate();
    // The base of Peni(). It is 0 until the report sets it, and the penalty is 0 for as long.
    double PretenzSum() const { return m_pretenzSum; }
    // Set by the report, never stored.
    void SetPretenzSum(double value) { m_pretenzSum = value; }
    double Peni();
    // Zero without a main contract, since the role text that decides between this sum and SumPay()
    // comes from there.
    double SumDelive();
    double SumPay();
    QString WholeInfoContract();
    QString WholeInfoEnclosure();

protected:
    TpdPrimaryDocDetailRep() = default;

private:
    // The days from the operation to the appendix's date.
    double DayDifference();

    // The one value this class adds to the line; the mapper neither reads nor writes it, so it is
    // lost when the list is loaded again.
    double m_pretenzSum = 0;
};

// Rows of the supply-debt report. They are loaded like ordinary lines, and their contract columns
// are worked out on access through the document and its contract.
class TpdPrimaryDocDetailRepList : public TTypedPDList<TpdPrimaryDocDetailRep>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPrimaryDocDetailRepList, TPDList)

public:
    // The lines of documents with a contract registered on or before the
    // date; with a role text only those whose main contract has that role.
    // The organisation is not looked at.
    static TpdPrimaryDocDetailRepList *CreateForSupplyDebts(TFWObject *owner, const QString &role, TObjectID orgId,
                                                            TDateTime dat);

protected:
    TpdPrimaryDocDetailRepList() = default;
};

// Whether a document may be edited or deleted: in work, and registered on
// or after the closing date (none when the date is empty).
bool IsPrimaryDocEditable(TpdPrimaryDoc *doc, TDateTime dateClose);

// A new document made by the process's create procedure (the default one
// when it names none), owned by the caller; null when the procedure cancels
// (the document it gave back is freed).
TpdFlowDoc *CreateByProcess(TDMSession *session, TpdProcessIn *process);

// What the document lists need from the database. CreateListFromMapper() is given this interface
// as a type argument, so the lists do not depend on the SQL class.
class IDMPrimaryDoc
{
public:
    virtual ~IDMPrimaryDoc() = default;
    // The text follows the select-all statement directly, so it has to start with a space and be a
    // complete clause, for example " where doc_id=15".
    virtual void SelectWhere(const QString &condition) = 0;
};

// Stores the header. The fields of the base document are read and written by TSQLpdFlowDoc2, and
// this class adds the columns of fin_primary_doc.
class TSQLpdPrimaryDoc : public TSQLpdFlowDoc2, public IDMPrimaryDoc
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdPrimaryDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_primary_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("primary_doc_id"); }
    // Must be given a TpdPrimaryDoc, because the object is cast without a check; the same goes for
    // WriteFields().
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectWhere(const QString &condition) override;

protected:
    // Protected, so mappers are obtained through the framework, which supplies the session.
    explicit TSQLpdPrimaryDoc(TDMSession *session) : TSQLpdFlowDoc2(session) {}
};

class IDMPrimaryDocDetail
{
public:
    virtual ~IDMPrimaryDocDetail() = default;
    // Selects by the stored primary_doc_id, so lines that exist just in memory are not among the
    // result.
    virtual void SelectByDoc(TObjectID docId) = 0;
    // An empty role drops the role condition and does not search for contracts with an empty role.
    virtual void SelectForSupplyDebts(const QString &role, TDateTime dat) = 0;
    // Deletes the analytics value unless a record still refers to it.
    virtual void DeleteAnaliticaIfUnused(TObjectID id) = 0;
};

// Serves both TpdPrimaryDocDetail and the report line. It derives directly from TSQLObject2, so
// there are no base document fields to read first, unlike in TSQLpdPrimaryDoc.
class TSQLPrimaryDocDetail : public TSQLObject2, public IDMPrimaryDocDetail
{
    Q_GADGET
    FW_DM_CLASS(TSQLPrimaryDocDetail)

public:
    QString GetTableName() override { return QStringLiteral("fin_primary_doc_detail"); }
    QString GetIDFieldName() override { return QStringLiteral("primary_doc_detail_id"); }
    void ReadFields(TPDObject *object) override;
    // Takes the document identifier through PrimaryDocID(), so a new document should have its
    // identifier before its lines are written.
    void WriteFields(TPDObject *object) override;
    void SelectByDoc(TObjectID docId) override;
    void SelectForSupplyDebts(const QString &role, TDateTime dat) override;
    // Works on another table than the rest of this mapper, fin_analitica, and is called after a
    // line was deleted.
    void DeleteAnaliticaIfUnused(TObjectID id) override;

protected:
    explicit TSQLPrimaryDocDetail(TDMSession *session) : TSQLObject2(session) {}
};

// The classes, their mappers, the tables, the journal's node and its
// process; safe to call again.
void RegisterPrimaryDocs();

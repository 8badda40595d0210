/*
 * Declares the objects and table mappers of a revaluation document. The document holds two
 * sublists as input, the accounts and the currencies, and FillLines turns the balances found for
 * them into lines, while FillLine answers whether a candidate line stays. Sublist rows reach the
 * document through OwningDoc and depend on it for their document id and rate date. The Tpd classes
 * carry the values, the Tdm classes name the tables, keys and document columns behind them, and
 * RegisterKursRaznDocuments makes both known before use.
 */
#pragma once

// The exchange-rate difference document: the user lists the currencies and
// the balance accounts to revalue and the date of recalculation; the
// document fills itself with one line per balance whose value in national
// currency changes at that date's rate, with the pair of accounts the
// difference is posted to. The accounting entries derive their own document
// from this one and override the fill.

#include "accounts/fin_balance_article.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "fw_typed_pdlist.h"

// Pointers to these types are enough here, so their headers stay out. Calling through such a
// pointer needs the full type, which is why getters like CurrencyKod() and OrgName() have no body
// in this header, while those that read a TpdBalanceArticle, whose header is included, are inline.
class TpdArticle;
class TpdContract;
class TpdCurrency;
class TpdFinAnalitica;
class TpdMol;
class TpdOrg;
class TpdPrimaryDocArticle;
class TpdFinKursRaznDoc;
class TpdFinKursRaznLine;

// The base of the document's sublists.
class TpdFinBaseLineList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinBaseLineList, TPDList)

protected:
    // Protected, so outside code cannot call it to build a list directly; the derived lists below
    // still can.
    TpdFinBaseLineList() = default;
};

// A row of one of the document's sublists: it names its document, read from
// the list's document while it sits in one.
class TpdFinKursRaznDocRow : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKursRaznDocRow, TPDObject)
    Q_PROPERTY(TObjectID FinKursRaznDocId READ FinKursRaznDocId WRITE SetFinKursRaznDocId)

public:
    // Adds its own part to the text of the base class, so the result tells the revisions along the
    // class chain, base first.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Документ расчёта курсовой разницы"); }

    // Without a body here because the answer depends on the list's document, whose class is
    // defined further down.
    TObjectID FinKursRaznDocId() const;
    void SetFinKursRaznDocId(TObjectID value) { SetIDValue(m_docId, value); }
    // The document of the list holding the row, or null.
    TpdFinKursRaznDoc *OwningDoc() const;

protected:
    TpdFinKursRaznDocRow() = default;

private:
    // Holds what the setter stored. A row sitting in a document's list reports that document's id
    // instead, so this field alone does not tell where the row belongs.
    TObjectID m_docId;
};

// One account to revalue. The row stores the reference alone; the accounts that take the
// difference come from the account's TpdFinKursRaznService setting, not from here.
class TpdFinKursRaznDocAccount : public TpdFinKursRaznDocRow
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKursRaznDocAccount, TpdFinKursRaznDocRow)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod)
    Q_PROPERTY(QString BalanceArticleName READ BalanceArticleName)

public:
    TObjectID BalanceArticleId() const { return m_accountId; }
    // The id and the loaded object go to SetRefIDValue together. Assigning m_accountId directly
    // would leave m_account pointing at the account loaded for the previous id.
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(m_accountId, m_account, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_account, m_accountId); }
    // A row with no account yet gives an empty text. With an id set the loaded account is used at
    // once, so the id has to name an account that exists.
    QString BalanceArticleKod() { return m_accountId.isNull() ? QString() : BalanceArticle()->Kod(); }
    QString BalanceArticleName() { return m_accountId.isNull() ? QString() : BalanceArticle()->Name(); }

protected:
    TpdFinKursRaznDocAccount() = default;

private:
    TObjectID m_accountId;
    TpdBalanceArticle *m_account = nullptr;
};

// One currency to revalue, with its rate at the document's date. The date is not stored in the
// row: DatAccount has no setter and no field here, so the row needs its document to know it.
class TpdFinKursRaznDocCurr : public TpdFinKursRaznDocRow
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKursRaznDocCurr, TpdFinKursRaznDocRow)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString CurrencyName READ CurrencyName)
    Q_PROPERTY(TDateTime DatAccount READ DatAccount)
    Q_PROPERTY(double Course READ Course)

public:
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value);
    TpdCurrency *Currency();
    QString CurrencyKod();
    QString CurrencyName();
    TDateTime DatAccount() const;
    // The rate of kind 2 on the document's date of recalculation, read once.
    double Course();

protected:
    TpdFinKursRaznDocCurr() = default;

private:
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    // Tells a rate that has been read from one not asked for yet. The value in m_course cannot do
    // so, since it starts at 0 and a lookup may give 0 as well.
    bool m_courseRead = false;
    double m_course = 0;
};

// The typed layer gives access to rows as TpdFinKursRaznDocAccount, and the common base
// TpdFinBaseLineList lets both sublists of the document be told from other lists.
class TpdFinKursRaznDocAccountList : public TTypedPDList<TpdFinKursRaznDocAccount, TpdFinBaseLineList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKursRaznDocAccountList, TpdFinBaseLineList)

protected:
    TpdFinKursRaznDocAccountList() = default;
};

class TpdFinKursRaznDocCurrList : public TTypedPDList<TpdFinKursRaznDocCurr, TpdFinBaseLineList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKursRaznDocCurrList, TpdFinBaseLineList)

protected:
    TpdFinKursRaznDocCurrList() = default;
};

// Keeps three stored values of its own, the rate date and two texts, besides the sublists. A
// derived document replaces the fill through the virtual FillLines and can reuse the protected
// FillLine for single rows.
class TpdFinKursRaznDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKursRaznDoc, TpdFlowDocDatNum)
    Q_PROPERTY(TDateTime DatAccount READ DatAccount WRITE SetDatAccount)
    Q_PROPERTY(QString AccInfo READ AccInfo WRITE SetAccInfo)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Документ расчёта курсовой разницы"); }

    TDateTime DatAccount() const { return m_datAccount; }
    // The date whose rates FillLines applies and which the currency rows show as their own
    // DatAccount. Setting it stores the date and does nothing else here, so lines filled before
    // keep the figures of the earlier date until they are filled again.
    void SetDatAccount(TDateTime value) { SetDateTimeValue(m_datAccount, value); }
    QString AccInfo() const { return m_accInfo; }
    void SetAccInfo(const QString &value) { SetStringValue(m_accInfo, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

    TpdFinKursRaznDocAccountList *GetAccountList();
    TpdFinKursRaznDocCurrList *GetCurrList();
    // Replace a sublist by the rows the named query "CreateAllForDoc" of its
    // table gives for this document and the current user.
    void CreateAllAccountsForDoc();
    void CreateAllCurrForDoc();

    // Appends a line per balance of each listed currency and account whose
    // national value changes at the rate of DatAccount; saves nothing.
    virtual void FillLines();

    // The counterpart of TpdFinKursRaznLine::DocClass. The two name each other's class, so a
    // derived document with lines of its own has to change both sides.
    const TPDClass *LineClass() override;
    void Load(TObjectID id) override;
    // The account and currency rows go first.
    void Delete() override;

protected:
    TpdFinKursRaznDoc() = default;
    // The line filled from one analysis row of an account; false when the
    // balance gives no line (the line is then not kept).
    bool FillLine(TpdFinKursRaznLine *line, class TpdRepAnalysis *row, class TpdFinKursRaznService *setting,
                  const TpdCurrency *national);

private:
    // The list is passed as a reference to the pointer, so one body can serve m_accounts and
    // m_currencies and set the member itself.
    template<class L>
    L *Sublist(L *&list, const TPDClass &rowClass);
    // Returns nothing for the same reason: the new list is left in the member passed in.
    template<class L>
    void ReplaceBySQLFile(L *&list, const TPDClass &rowClass);
    void RowAdded(TPDObject *row, int kind);
    void DropSublists();

    TDateTime m_datAccount;
    QString m_accInfo;
    QString m_info;
    // Null in either pointer means that no list object is held at the moment, which is not the
    // same as a document without rows. Go through GetAccountList and GetCurrList instead of
    // reading the pointers.
    TpdFinKursRaznDocAccountList *m_accounts = nullptr;
    TpdFinKursRaznDocCurrList *m_currencies = nullptr;
};

// The result for one balance: which balance it is (currency, organization, contract and the other
// references), the rate, the sums before and after, and the pair of accounts to post to. The sums
// are stored side by side, and no setter recalculates another one.
class TpdFinKursRaznLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKursRaznLine, TpdFlowLineDatNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TObjectID EnclosureId READ EnclosureId WRITE SetEnclosureId)
    Q_PROPERTY(TpdContract *Enclosure READ Enclosure)
    Q_PROPERTY(TObjectID FinAnaliticaId READ FinAnaliticaId WRITE SetFinAnaliticaId)
    Q_PROPERTY(TpdFinAnalitica *FinAnalitica READ FinAnalitica)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdMol *Mol READ Mol)
    Q_PROPERTY(TObjectID PrimaryDocArticleId READ PrimaryDocArticleId WRITE SetPrimaryDocArticleId)
    Q_PROPERTY(TpdPrimaryDocArticle *PrimaryDocArticle READ PrimaryDocArticle)
    Q_PROPERTY(TObjectID BalanceArticleSrId READ BalanceArticleSrId WRITE SetBalanceArticleSrId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleSr READ BalanceArticleSr)
    Q_PROPERTY(TObjectID BalanceArticleObId READ BalanceArticleObId WRITE SetBalanceArticleObId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleOb READ BalanceArticleOb)
    Q_PROPERTY(TObjectID FinKursRaznDocId READ FinKursRaznDocId WRITE SetFinKursRaznDocId)
    Q_PROPERTY(double PrBalance READ PrBalance WRITE SetPrBalance)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double PsumCurrPrev READ PsumCurrPrev WRITE SetPsumCurrPrev)
    Q_PROPERTY(double PsumNdePrev READ PsumNdePrev WRITE SetPsumNdePrev)
    Q_PROPERTY(double PsumNdeNew READ PsumNdeNew WRITE SetPsumNdeNew)
    Q_PROPERTY(double PsumNdeKursRazn READ PsumNdeKursRazn WRITE SetPsumNdeKursRazn)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString TypeLinePrDoc READ TypeLinePrDoc)
    Q_PROPERTY(QString ContractName READ ContractName)
    Q_PROPERTY(QString EnclosureName READ EnclosureName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString BalArtSrName READ BalArtSrName)
    Q_PROPERTY(QString BalArtObName READ BalArtObName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия документа расчета курсовой разницы"); }

    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    // As in the sublist rows, a reference is an id with the object loaded for it, and both change
    // through the setter. The same holds for the other references below.
    void SetCurrencyId(TObjectID value) { SetRefIDValue(m_currencyId, m_currency, value); }
    TpdCurrency *Currency();
    TObjectID OrgId() const { return m_orgId; }
    void SetOrgId(TObjectID value) { SetRefIDValue(m_orgId, m_org, value); }
    TpdOrg *Org();
    TObjectID ContractId() const { return m_contractId; }
    void SetContractId(TObjectID value) { SetRefIDValue(m_contractId, m_contract, value); }
    TpdContract *Contract();
    TObjectID EnclosureId() const { return m_enclosureId; }
    void SetEnclosureId(TObjectID value) { SetRefIDValue(m_enclosureId, m_enclosure, value); }
    // An enclosure is held as a contract too, under an id of its own; setting one of the two does
    // not touch the other.
    TpdContract *Enclosure();
    TObjectID FinAnaliticaId() const { return m_finAnaliticaId; }
    void SetFinAnaliticaId(TObjectID value) { SetRefIDValue(m_finAnaliticaId, m_finAnalitica, value); }
    TpdFinAnalitica *FinAnalitica();
    TObjectID MolId() const { return m_molId; }
    void SetMolId(TObjectID value) { SetRefIDValue(m_molId, m_mol, value); }
    TpdMol *Mol();
    TObjectID PrimaryDocArticleId() const { return m_primaryDocArticleId; }
    void SetPrimaryDocArticleId(TObjectID value) { SetRefIDValue(m_primaryDocArticleId, m_primaryDocArticle, value); }
    TpdPrimaryDocArticle *PrimaryDocArticle();
    TObjectID BalanceArticleSrId() const { return m_srId; }
    void SetBalanceArticleSrId(TObjectID value) { SetRefIDValue(m_srId, m_sr, value); }
    TpdBalanceArticle *BalanceArticleSr() { return GetRefObject(m_sr, m_srId); }
    TObjectID BalanceArticleObId() const { return m_obId; }
    void SetBalanceArticleObId(TObjectID value) { SetRefIDValue(m_obId, m_ob, value); }
    TpdBalanceArticle *BalanceArticleOb() { return GetRefObject(m_ob, m_obId); }
    // The document id is kept by the base line class and this pair only gives it a second name, so
    // there is no field here that could fall out of step.
    TObjectID FinKursRaznDocId() { return GetDocId(); }
    void SetFinKursRaznDocId(TObjectID value) { SetDocId(value); }
    double PrBalance() const { return m_prBalance; }
    void SetPrBalance(double value) { SetFloatValue(m_prBalance, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double Kurs() const { return m_kurs; }
    void SetKurs(double value) { SetFloatValue(m_kurs, value); }
    double PsumCurrPrev() const { return m_psumCurrPrev; }
    void SetPsumCurrPrev(double value) { SetFloatValue(m_psumCurrPrev, value); }
    double PsumNdePrev() const { return m_psumNdePrev; }
    void SetPsumNdePrev(double value) { SetFloatValue(m_psumNdePrev, value); }
    double PsumNdeNew() const { return m_psumNdeNew; }
    void SetPsumNdeNew(double value) { SetFloatValue(m_psumNdeNew, value); }
    double PsumNdeKursRazn() const { return m_psumNdeKursRazn; }
    // Takes the difference as given. Changing PsumNdePrev or PsumNdeNew afterwards does not move
    // it, so whoever changes one of them has to set this again.
    void SetPsumNdeKursRazn(double value) { SetFloatValue(m_psumNdeKursRazn, value); }

    QString OrgName();
    QString TypeLinePrDoc();
    QString ContractName();
    QString EnclosureName();
    QString CurrencyKod();
    // Gives the account's code, in spite of the name; the property of the same name in
    // TpdFinKursRaznService gives the short name. The same goes for BalArtObName below.
    QString BalArtSrName() { return m_srId.isNull() ? QString() : BalanceArticleSr()->Kod(); }
    QString BalArtObName() { return m_obId.isNull() ? QString() : BalanceArticleOb()->Kod(); }

    // Has to match the document whose LineClass names this line.
    const TPDClass *DocClass() override;

    // The sum of the differences of a list of lines.
    static double SumPsumNdeKursRazn(TPDList *lines);

protected:
    TpdFinKursRaznLine() = default;

private:
    TDateTime m_dat;
    // From here to m_obId each id has its loaded object among the pointers at the end of the
    // class. A new reference needs both members and a setter that passes both to SetRefIDValue.
    TObjectID m_currencyId;
    TObjectID m_orgId;
    TObjectID m_contractId;
    TObjectID m_enclosureId;
    TObjectID m_finAnaliticaId;
    TObjectID m_molId;
    TObjectID m_primaryDocArticleId;
    TObjectID m_srId;
    TObjectID m_obId;
    double m_prBalance = 0;
    QString m_info;
    double m_kurs = 0;
    double m_psumCurrPrev = 0;
    double m_psumNdePrev = 0;
    double m_psumNdeNew = 0;
    double m_psumNdeKursRazn = 0;
    // The objects behind the ids, null until loaded. These seven are held as the common base
    // class, so their getters must convert to the exact type; the two accounts below need no
    // conversion.
    TPDObject *m_currency = nullptr;
    TPDObject *m_org = nullptr;
    TPDObject *m_contract = nullptr;
    TPDObject *m_enclosure = nullptr;
    TPDObject *m_finAnalitica = nullptr;
    TPDObject *m_mol = nullptr;
    TPDObject *m_primaryDocArticle = nullptr;
    TpdBalanceArticle *m_sr = nullptr;
    TpdBalanceArticle *m_ob = nullptr;
};

// A list of whole documents for choosing among them, so it stands on the plain TPDList and not on
// the base of the sublists. FilterCondition gives the condition as text without running a select.
class TpdFinKursRaznDocList : public TTypedPDList<TpdFinKursRaznDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKursRaznDocList, TPDList)

public:
    // The documents dated in the user's working period that match a filter.
    static TpdFinKursRaznDocList *CreateByFilter(TDMSession *session, const QString &filter);
    // The condition it selects by.
    static QString FilterCondition(TDMSession *session, const QString &filter);

protected:
    TpdFinKursRaznDocList() = default;
};

// Tells the shared document mapper where this document lives: its table, its key and the columns
// holding the process and the status. DeclareColumns adds the columns of the document's own.
class TdmFinKursRaznDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKursRaznDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_kurs_razn_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kurs_razn_doc_id"); }
    QString GetProcessColumn() override { return QStringLiteral("flow_proces_in_id"); }
    QString GetStatusColumn() override { return QStringLiteral("status_id"); }

protected:
    explicit TdmFinKursRaznDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

// The rows of the sublists: each names its document.
class TdmFinKursRaznDocRow : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKursRaznDocRow)

public:
    // Final, so a derived mapper adds columns through DeclareColumns and cannot replace the common
    // step. The constructor would be too early for this: a virtual call made there does not reach
    // the override of a derived class.
    void AfterConstruction() final;

protected:
    explicit TdmFinKursRaznDocRow(TDMSession *session) : TSQLObject3(session) {}
    // The columns of the row's own.
    virtual void DeclareColumns() {}
};

// Differs from the currency mapper below in the table, the key and its own columns; the column
// naming the document comes from the shared base.
class TdmFinKursRaznDocAccount : public TdmFinKursRaznDocRow
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKursRaznDocAccount)

public:
    QString GetTableName() override { return QStringLiteral("fin_kurs_razn_doc_account"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kurs_razn_doc_account_id"); }

protected:
    explicit TdmFinKursRaznDocAccount(TDMSession *session) : TdmFinKursRaznDocRow(session) {}
    void DeclareColumns() override;
};

class TdmFinKursRaznDocCurr : public TdmFinKursRaznDocRow
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKursRaznDocCurr)

public:
    QString GetTableName() override { return QStringLiteral("fin_kurs_razn_doc_curr"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kurs_razn_doc_curr_id"); }

protected:
    explicit TdmFinKursRaznDocCurr(TDMSession *session) : TdmFinKursRaznDocRow(session) {}
    void DeclareColumns() override;
};

// Besides its own table and key, a line mapper names the column and the table of the document that
// the lines belong to.
class TdmFinKursRaznLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKursRaznLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_kurs_razn_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kurs_razn_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_kurs_razn_doc_id"); }
    // The same table as TdmFinKursRaznDoc::GetTableName, written in capitals; a renamed table has
    // to be changed in both places.
    QString GetDocTable() override { return QStringLiteral("FIN_KURS_RAZN_DOC"); }

protected:
    explicit TdmFinKursRaznLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The document classes, mappers, tables and the process of a new database.
void RegisterKursRaznDocuments();

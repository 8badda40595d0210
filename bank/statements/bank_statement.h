#pragma once

// Bank statements: what happened on one own bank account up to the
// statement date - opening balance, incoming and outgoing turnovers and the
// closing balance, in the account's currency and in the national one - with
// one line per payment. Lines are typed, read from a bank's file into an
// imported statement, or left free by a closed payment document (ParentID
// points back to it) until a statement takes them over.
//
// The closing balance is never stored: it follows from the opening balance
// and the turnovers on every read. An imported statement also keeps the
// closing balance the bank reported.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "articles/fin_article.h"
#include "bank/ref_bank_acc.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

class TpdBankMoneyLine;
class TpdBankMoneyLineList;

class TpdBankMoneyDoc : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdBankMoneyDoc, TpdFlowDocCur)
    Q_PROPERTY(TDateTime DatFrom READ DatFrom WRITE SetDatFrom)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(TObjectID BalArtId READ BalArtId WRITE SetBalArtId)
    Q_PROPERTY(TpdBalanceArticle *BalArt READ BalArt)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double PsumOstIn READ PsumOstIn WRITE SetPsumOstIn)
    Q_PROPERTY(double PsumOstInNde READ PsumOstInNde WRITE SetPsumOstInNde)
    Q_PROPERTY(double PsumObDt READ PsumObDt WRITE SetPsumObDt)
    Q_PROPERTY(double PsumObDtNde READ PsumObDtNde WRITE SetPsumObDtNde)
    Q_PROPERTY(double PsumObKt READ PsumObKt WRITE SetPsumObKt)
    Q_PROPERTY(double PsumObKtNde READ PsumObKtNde WRITE SetPsumObKtNde)
    Q_PROPERTY(double PsumOstOut READ PsumOstOut)
    Q_PROPERTY(double PsumOstOutNde READ PsumOstOutNde)
    Q_PROPERTY(QString NumStr READ NumStr WRITE SetNumStr)
    Q_PROPERTY(int IsExported READ IsExported WRITE SetIsExported)
    Q_PROPERTY(TDateTime DatPrev READ DatPrev WRITE SetDatPrev)
    Q_PROPERTY(QString ImpLog READ ImpLog WRITE SetImpLog)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.8$"); }
    static QString GetClassCaption() { return QStringLiteral("Выписка банка"); }
    static QString DateNotUniqueMessage() { return QStringLiteral("Документ с такой датой уже существует"); }
    static QString MoneyDocProcessedMessage()
    {
        return QStringLiteral("Созданный документ имеет статус отличный от импортирован.");
    }

    TDateTime DatFrom() const { return m_datFrom; }
    void SetDatFrom(TDateTime value) { SetDateTimeValue(m_datFrom, value); }
    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    // On an idle statement a new account brings its currency and, while no
    // balance article is chosen, the article of its first bank service.
    void SetBankAccId(TObjectID value);
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    TObjectID BalArtId() const { return ObjectIDDef(m_balArt, m_balArtId); }
    void SetBalArtId(TObjectID value) { SetRefIDValue(SyncRefID(m_balArtId, m_balArt), m_balArt, value); }
    TpdBalanceArticle *BalArt() { return GetRefObject(m_balArt, m_balArtId); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double PsumOstIn() const { return m_psumOstIn; }
    void SetPsumOstIn(double value) { SetFloatValue(m_psumOstIn, value); }
    double PsumOstInNde() const { return m_psumOstInNde; }
    void SetPsumOstInNde(double value) { SetFloatValue(m_psumOstInNde, value); }
    double PsumObDt() const { return m_psumObDt; }
    void SetPsumObDt(double value) { SetFloatValue(m_psumObDt, value); }
    double PsumObDtNde() const { return m_psumObDtNde; }
    void SetPsumObDtNde(double value) { SetFloatValue(m_psumObDtNde, value); }
    double PsumObKt() const { return m_psumObKt; }
    void SetPsumObKt(double value) { SetFloatValue(m_psumObKt, value); }
    double PsumObKtNde() const { return m_psumObKtNde; }
    void SetPsumObKtNde(double value) { SetFloatValue(m_psumObKtNde, value); }
    double PsumOstOut() const { return m_psumOstIn + m_psumObDt - m_psumObKt; }
    double PsumOstOutNde() const { return m_psumOstInNde + m_psumObDtNde - m_psumObKtNde; }
    QString NumStr() const { return m_ownNumStr; }
    // The number text lives in a field of the statement's own: the number
    // of the flow documents is not stored for statements.
    void SetNumStr(const QString &value) override { SetStringValue(m_ownNumStr, value); }
    int IsExported() const { return m_isExported; }
    void SetIsExported(int value) { SetIntegerValue(m_isExported, value); }
    TDateTime DatPrev() const { return m_datPrev; }
    void SetDatPrev(TDateTime value) { SetDateTimeValue(m_datPrev, value); }
    QString ImpLog() const { return m_impLog; }
    void SetImpLog(const QString &value) { SetStringValue(m_impLog, value); }

    TpdBankMoneyLineList *BankLines();

    const TPDClass *LineClass() override;
    bool AllowsDuplicateNumber() override { return true; }
    // The turnovers from the lines.
    void RecalcTotals() override;
    // The opening balance from the previous statement's closing one (0
    // without one), then the turnovers.
    virtual void RecalcOstIn();
    void FillDatPrev();
    // Raises when another statement of the account and balance article has
    // the date.
    void CheckDateUnique();
    // The only account of the own organisation, when it has exactly one.
    void FillDefaultBankAcc();
    // Deletes the money documents made from the statement while all of
    // them are still as imported; refuses otherwise.
    bool CanReopen() override;
    // The flow's re-open, then every line and the statement un-exported.
    void Open() override;
    // A copy is a new statement of the working date without number or log.
    void CopyFrom(TPDObject *source) override;

protected:
    TpdBankMoneyDoc() = default;

private:
    TDateTime m_datFrom;
    TObjectID m_bankAccId;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    TObjectID m_balArtId;
    TpdBalanceArticle *m_balArt = nullptr;
    QString m_info;
    double m_psumOstIn = 0;
    double m_psumOstInNde = 0;
    double m_psumObDt = 0;
    double m_psumObDtNde = 0;
    double m_psumObKt = 0;
    double m_psumObKtNde = 0;
    QString m_ownNumStr;
    int m_isExported = 0;
    TDateTime m_datPrev;
    QString m_impLog;
};

// A statement read from a bank's file: it also keeps the closing balance
// the bank reported, and its opening balance follows the bank's figure of
// the previous imported statement.
class TpdBankMoneyDocAuto : public TpdBankMoneyDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBankMoneyDocAuto, TpdBankMoneyDoc)
    Q_PROPERTY(double PsumRestOut READ PsumRestOut WRITE SetPsumRestOut)
    Q_PROPERTY(double PsumRestOutNde READ PsumRestOutNde WRITE SetPsumRestOutNde)

public:
    static QString GetClassCaption() { return QStringLiteral("Выписка банка импортированная"); }

    double PsumRestOut() const { return m_psumRestOut; }
    void SetPsumRestOut(double value) { SetFloatValue(m_psumRestOut, value); }
    double PsumRestOutNde() const { return m_psumRestOutNde; }
    void SetPsumRestOutNde(double value) { SetFloatValue(m_psumRestOutNde, value); }

    void RecalcTotals() override;
    void RecalcOstIn() override;

protected:
    TpdBankMoneyDocAuto() = default;

private:
    double m_psumRestOut = 0;
    double m_psumRestOutNde = 0;
};

class TpdBankMoneyDocList : public TTypedPDList<TpdBankMoneyDoc, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankMoneyDocList, TpdFlowDocCurList)

protected:
    TpdBankMoneyDocList() = default;
};

class TpdBankMoneyLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdBankMoneyLine, TpdFlowLineCur)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString BankKodOrg READ BankKodOrg WRITE SetBankKodOrg)
    Q_PROPERTY(TObjectID BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrg READ BankAccOrg)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(TObjectID FinBalanceId READ FinBalanceId WRITE SetFinBalanceId)
    Q_PROPERTY(TpdWireBalanceArticle *FinBalance READ FinBalance)
    Q_PROPERTY(TObjectID FinBalanceAccountId READ FinBalanceAccountId WRITE SetFinBalanceAccountId)
    Q_PROPERTY(TpdWireBalanceArticle *FinBalanceAccount READ FinBalanceAccount)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(double SummaBankPercent READ SummaBankPercent WRITE SetSummaBankPercent)
    Q_PROPERTY(double PsumObDt READ PsumObDt WRITE SetPsumObDt)
    Q_PROPERTY(double PsumObDtNde READ PsumObDtNde WRITE SetPsumObDtNde)
    Q_PROPERTY(double PsumObKt READ PsumObKt WRITE SetPsumObKt)
    Q_PROPERTY(double PsumObKtNde READ PsumObKtNde WRITE SetPsumObKtNde)
    Q_PROPERTY(TObjectID FinAnaliticaId READ FinAnaliticaId WRITE SetFinAnaliticaId)
    Q_PROPERTY(TpdArticle *FinAnalitica READ FinAnalitica)
    Q_PROPERTY(QString BankAccOrgName READ BankAccOrgName WRITE SetBankAccOrgName)
    Q_PROPERTY(TObjectID ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(TObjectID DocId READ GetDocId WRITE SetDocId)
    Q_PROPERTY(QString TmpCURR_KOD READ TmpCurrKod WRITE SetTmpCurrKod)
    Q_PROPERTY(QString TmpORG_NAME READ TmpOrgName WRITE SetTmpOrgName)
    Q_PROPERTY(QString TmpDAT READ TmpDat WRITE SetTmpDat)
    Q_PROPERTY(QString TmpKOR_ACCOUN READ TmpKorAccoun WRITE SetTmpKorAccoun)
    Q_PROPERTY(TDateTime DocDat READ DocDat WRITE SetDocDat)
    Q_PROPERTY(QString DocName READ DocName WRITE SetDocName)
    Q_PROPERTY(QString DocFoundation READ DocFoundation WRITE SetDocFoundation)
    Q_PROPERTY(QString KodExp READ KodExp WRITE SetKodExp)
    Q_PROPERTY(TObjectID An1ID READ An1ID WRITE SetAn1ID)
    Q_PROPERTY(TObjectID An2ID READ An2ID WRITE SetAn2ID)
    Q_PROPERTY(TObjectID An3ID READ An3ID WRITE SetAn3ID)
    Q_PROPERTY(TObjectID An4ID READ An4ID WRITE SetAn4ID)
    Q_PROPERTY(TObjectID An5ID READ An5ID WRITE SetAn5ID)
    Q_PROPERTY(TpdWireNsi *An1 READ An1)
    Q_PROPERTY(TpdWireNsi *An2 READ An2)
    Q_PROPERTY(TpdWireNsi *An3 READ An3)
    Q_PROPERTY(TpdWireNsi *An4 READ An4)
    Q_PROPERTY(TpdWireNsi *An5 READ An5)
    Q_PROPERTY(int IsExported READ IsExported WRITE SetIsExported)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double PsumDoc READ PsumDoc WRITE SetPsumDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия выписки банка"); }
    static QString TwoSumsMessage() { return QStringLiteral("Не могут быть заполнены две суммы одновременно."); }
    static constexpr int AnalyticSlots = 5;

    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    // With BANK_BY_ORG the export code follows the counterparty's groups; a
    // counterparty account without organisation takes this one.
    void SetOrgId(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString BankKodOrg() const { return m_bankKodOrg; }
    void SetBankKodOrg(const QString &value) { SetStringValue(m_bankKodOrg, value); }
    TObjectID BankAccOrgId() const { return ObjectIDDef(m_bankAccOrg, m_bankAccOrgId); }
    // The account's bank code, organisation and number follow it.
    void SetBankAccOrgId(TObjectID value);
    TpdOrgBankAcc *BankAccOrg() { return GetRefObject(m_bankAccOrg, m_bankAccOrgId); }
    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    void SetBankAccId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value); }
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    TObjectID FinBalanceId() const { return ObjectIDDef(m_finBalance, m_finBalanceId); }
    // Clears the article and picks the analytics and export code of the account.
    void SetFinBalanceId(TObjectID value);
    TpdWireBalanceArticle *FinBalance() { return GetRefObject(m_finBalance, m_finBalanceId); }
    TObjectID FinBalanceAccountId() const { return ObjectIDDef(m_finBalanceAccount, m_finBalanceAccountId); }
    void SetFinBalanceAccountId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finBalanceAccountId, m_finBalanceAccount), m_finBalanceAccount, value);
    }
    TpdWireBalanceArticle *FinBalanceAccount() { return GetRefObject(m_finBalanceAccount, m_finBalanceAccountId); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    double SummaBankPercent() const { return m_summaBankPercent; }
    void SetSummaBankPercent(double value) { SetFloatValue(m_summaBankPercent, value); }
    double PsumObDt() const { return m_psumObDt; }
    void SetPsumObDt(double value) { SetSideSum(m_psumObDt, m_psumObDtNde, m_psumObKt, value); }
    double PsumObDtNde() const { return m_psumObDtNde; }
    void SetPsumObDtNde(double value) { SetFloatValue(m_psumObDtNde, value); }
    double PsumObKt() const { return m_psumObKt; }
    void SetPsumObKt(double value) { SetSideSum(m_psumObKt, m_psumObKtNde, m_psumObDt, value); }
    double PsumObKtNde() const { return m_psumObKtNde; }
    void SetPsumObKtNde(double value) { SetFloatValue(m_psumObKtNde, value); }
    TObjectID FinAnaliticaId() const { return ObjectIDDef(m_finAnalitica, m_finAnaliticaId); }
    void SetFinAnaliticaId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finAnaliticaId, m_finAnalitica), m_finAnalitica, value);
    }
    TpdArticle *FinAnalitica() { return GetRefObject(m_finAnalitica, m_finAnaliticaId); }
    QString BankAccOrgName() const { return m_bankAccOrgName; }
    // Looks the counterparty account up by number, bank code and currency.
    void SetBankAccOrgName(const QString &value);
    TObjectID ParentID() const { return m_parentId; }
    void SetParentID(TObjectID value) { SetIDValue(m_parentId, value); }
    // A line made from a payment document keeps its statement in its own
    // reference; any other line belongs to the statement holding it.
    TObjectID GetDocId() override;
    void SetDocId(TObjectID value);
    QString TmpCurrKod() const { return m_tmpCurrKod; }
    void SetTmpCurrKod(const QString &value) { m_tmpCurrKod = value; }
    QString TmpOrgName() const { return m_tmpOrgName; }
    void SetTmpOrgName(const QString &value) { m_tmpOrgName = value; }
    QString TmpDat() const { return m_tmpDat; }
    void SetTmpDat(const QString &value) { m_tmpDat = value; }
    QString TmpKorAccoun() const { return m_tmpKorAccoun; }
    void SetTmpKorAccoun(const QString &value) { m_tmpKorAccoun = value; }
    TDateTime DocDat() const { return m_docDat; }
    void SetDocDat(TDateTime value);
    QString DocName() const { return m_docName; }
    void SetDocName(const QString &value) { SetStringValue(m_docName, value); }
    QString DocFoundation() const { return m_docFoundation; }
    void SetDocFoundation(const QString &value) { SetStringValue(m_docFoundation, value); }
    QString KodExp() const { return m_kodExp; }
    // An exported line keeps its code.
    void SetKodExp(const QString &value);
    TObjectID AnID(int slot) const { return ObjectIDDef(m_an[slot - 1], m_anID[slot - 1]); }
    void SetAnID(int slot, TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_anID[slot - 1], m_an[slot - 1]), m_an[slot - 1], value);
    }
    TpdWireNsi *An(int slot) { return GetRefObject(m_an[slot - 1], m_anID[slot - 1]); }
    TObjectID An1ID() const { return AnID(1); }
    void SetAn1ID(TObjectID value) { SetAnID(1, value); }
    TObjectID An2ID() const { return AnID(2); }
    void SetAn2ID(TObjectID value) { SetAnID(2, value); }
    TObjectID An3ID() const { return AnID(3); }
    void SetAn3ID(TObjectID value) { SetAnID(3, value); }
    TObjectID An4ID() const { return AnID(4); }
    void SetAn4ID(TObjectID value) { SetAnID(4, value); }
    TObjectID An5ID() const { return AnID(5); }
    void SetAn5ID(TObjectID value) { SetAnID(5, value); }
    TpdWireNsi *An1() { return An(1); }
    TpdWireNsi *An2() { return An(2); }
    TpdWireNsi *An3() { return An(3); }
    TpdWireNsi *An4() { return An(4); }
    TpdWireNsi *An5() { return An(5); }
    int IsExported() const { return m_isExported; }
    // Carried to the statement: 0 there at once, 1 once every line is.
    void SetIsExported(int value);
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    double PsumDoc() const { return m_psumDoc; }
    void SetPsumDoc(double value) { SetFloatValue(m_psumDoc, value); }

    // The statement holding the line (or of its own reference).
    TpdBankMoneyDoc *Statement() { return dynamic_cast<TpdBankMoneyDoc *>(Doc()); }
    const TPDClass *DocClass() override;
    // The line's own currency (the statement's while empty).
    TpdCurrency *GetCurrency() override;
    // The national amounts at the rate of type 2 of the line currency on the
    // statement's date (else the line's), a missing rate taken as 1.
    void RecalcNde();
    // The entry of the analytics kind whose source row is the counterparty,
    // else the kind itself.
    TObjectID PickLineAnalytic(TObjectID kind);
    // A line made from a payment document is only taken out of its
    // statement, and the payment order goes back to closed.
    void Delete() override;

    // Makes the money document of the first export entry of the
    // statement's process that fits the line's side and condition.
    void RunExports();
    // The bank money document of the line in the process (0: none); a user
    // without a materially responsible person makes nothing.
    void CreateMoneyDoc(TObjectID processId);
    // Deletes the money document made from the line while it is as
    // imported (asks otherwise) and clears the line's export mark.
    void UndoExport();
    static QString NoCashierMessage();

protected:
    TpdBankMoneyLine() = default;

private:
    // The analytics entry whose source row is the counterparty, and its kind.
    struct TCounterpartyEntry
    {
        TObjectID id;
        TObjectID kind;
    };
    TCounterpartyEntry CounterpartyEntry();
    // The two-sums rule of the amount setters.
    void SetSideSum(double &field, double &national, const double &other, double value);

    QString m_num;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    QString m_bankKodOrg;
    TObjectID m_bankAccOrgId;
    TpdOrgBankAcc *m_bankAccOrg = nullptr;
    TObjectID m_bankAccId;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    TObjectID m_finBalanceId;
    TpdWireBalanceArticle *m_finBalance = nullptr;
    TObjectID m_finBalanceAccountId;
    TpdWireBalanceArticle *m_finBalanceAccount = nullptr;
    QString m_rem;
    double m_summaBankPercent = 0;
    double m_psumObDt = 0;
    double m_psumObDtNde = 0;
    double m_psumObKt = 0;
    double m_psumObKtNde = 0;
    TObjectID m_finAnaliticaId;
    TpdArticle *m_finAnalitica = nullptr;
    QString m_bankAccOrgName;
    TObjectID m_parentId;
    // The statement reference as stored, kept apart from the holding list's.
    TObjectID m_storedDocId;
    QString m_tmpCurrKod;
    QString m_tmpOrgName;
    QString m_tmpDat;
    QString m_tmpKorAccoun;
    TDateTime m_docDat;
    QString m_docName;
    QString m_docFoundation;
    QString m_kodExp;
    TObjectID m_anID[AnalyticSlots];
    TpdWireNsi *m_an[AnalyticSlots] = {};
    int m_isExported = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    double m_psumDoc = 0;
};

class TpdBankMoneyLineList : public TTypedPDList<TpdBankMoneyLine, TpdFlowLineCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankMoneyLineList, TpdFlowLineCurList)

protected:
    TpdBankMoneyLineList() = default;
};

// --- look-ups and list operations ---

// The previous statement of the account: the latest date not after date,
// any other statement. A new object owned by the caller, without
// identifier when there is none.
TpdBankMoneyDoc *FindPrevBankMoneyDoc(TDMSession *session, TObjectID docId, TObjectID bankAccId, TDateTime date);
// The same among imported statements.
TpdBankMoneyDocAuto *FindPrevBankMoneyDocAuto(TDMSession *session, TObjectID docId, TObjectID bankAccId,
                                              TDateTime date);
// The statement whose opening balance follows from this one's closing
// balance: the earliest of the account after it (a later date, or the same
// date with a larger identifier).
TpdBankMoneyDoc *FindLaterBankMoneyDoc(TDMSession *session, TObjectID docId, TObjectID bankAccId, TDateTime date);

// Copies the lines (ascending by outgoing amount) into the statement's
// lines, each bound to it and saved.
void AttachLinesToStatement(TpdBankMoneyDoc *statement, TpdBankMoneyLineList *lines);
// Attaches every free line.
void AttachAllFreeLines(TpdBankMoneyDoc *statement);
// Takes every line made from a payment document out of its statement and
// out of the list.
void DetachPaymentLines(TpdBankMoneyLineList *lines);
// The lines made from one payment document, owned by the caller.
TpdBankMoneyLineList *CreateBankMoneyLineListByParent(TDMSession *session, TObjectID parentId);

// --- storage ---

class IdmBankMoneyDoc
{
public:
    virtual ~IdmBankMoneyDoc() = default;
    virtual void SelectPrev(TObjectID docId, TObjectID bankAccId, TDateTime date) = 0;
    virtual void SelectLater(TObjectID docId, TObjectID bankAccId, TDateTime date) = 0;
};

class TdmBankMoneyDoc : public TdmFlowDocCur3, public IdmBankMoneyDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankMoneyDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_bank_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_money_bank_doc_id"); }
    bool MapsNum() override { return false; }
    void SelectPrev(TObjectID docId, TObjectID bankAccId, TDateTime date) override;
    void SelectLater(TObjectID docId, TObjectID bankAccId, TDateTime date) override;

protected:
    explicit TdmBankMoneyDoc(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;

private:
    // The nearest other statement of the account on one side of this one in
    // (date, identifier) order.
    void SelectNeighbour(bool later, TObjectID docId, TObjectID bankAccId, TDateTime date);
};

class TdmBankMoneyDocAuto : public TdmBankMoneyDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankMoneyDocAuto)

protected:
    explicit TdmBankMoneyDocAuto(TDMSession *session) : TdmBankMoneyDoc(session) {}
    void DeclareColumns() override;
};

class TdmBankMoneyLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmBankMoneyLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_bank_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_money_bank_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_money_bank_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("fin_money_bank_doc"); }

protected:
    explicit TdmBankMoneyLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The classes, their mappers and tables; safe to call again.
void RegisterBankStatements();

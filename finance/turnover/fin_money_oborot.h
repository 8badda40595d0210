#pragma once

// The money turnover table: movements of money (pr_oborot 1, booked by money
// documents) and rest snapshots (pr_oborot 0) per department, bank account,
// currency, person and person status. A balance at a date is the last
// snapshot before it plus the movements since. The mapper builds the rest
// and movement-report statements in the forms of the session's database kind.

#include "bank/ref_bank_acc.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"
#include "rates/ref_currency.h"
#include "sql/sql_object.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

class TSQLDialect;
class TpdArticle;
class TpdContract;
class TpdOrg;
class TpdFinMoneyOborotList;

// The money-document line a turnover was written for, and its document:
// what the turnover's line texts are read from.
struct TMoneyOborotDocLine
{
    TObjectID ContractId;
    TObjectID FinArticleId;
    // The line's organisation; the document's counterparty stands in for none.
    TObjectID OrgId;
    TObjectID DocOrgId;
    QString Rem;
};

class TpdFinMoneyOborot : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyOborot, TPDObject)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency WRITE SetCurrency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(double PrOborot READ PrOborot WRITE SetPrOborot)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double PsumIn READ PsumIn WRITE SetPsumIn)
    Q_PROPERTY(double PsumOut READ PsumOut WRITE SetPsumOut)
    Q_PROPERTY(TObjectID BankRaccId READ BankRaccId WRITE SetBankRaccId)
    Q_PROPERTY(TpdOrgBankAcc *BankRacc READ BankRacc WRITE SetBankRacc)
    Q_PROPERTY(QString BankAcc READ BankAcc)
    Q_PROPERTY(QString BankKod READ BankKod)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr WRITE SetPdr)
    Q_PROPERTY(QString PdrName READ PdrName)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdMol *Mol READ Mol WRITE SetMol)
    Q_PROPERTY(QString MolName READ MolName)
    Q_PROPERTY(double StatusMol READ StatusMol WRITE SetStatusMol)
    Q_PROPERTY(QString StatusMolName READ StatusMolName)
    Q_PROPERTY(QString AccountMol READ AccountMol)
    Q_PROPERTY(QString BankPdr READ BankPdr)
    Q_PROPERTY(TObjectID DocId READ DocId WRITE SetDocId)
    Q_PROPERTY(QString TypeDoc READ TypeDoc WRITE SetTypeDoc)
    Q_PROPERTY(double KursNDE READ KursNDE)
    Q_PROPERTY(double KursBase READ KursBase)
    Q_PROPERTY(double PSumInNDE READ PSumInNDE)
    Q_PROPERTY(double PSumOutNDE READ PSumOutNDE)
    Q_PROPERTY(double PSumInBase READ PSumInBase)
    Q_PROPERTY(double PSumOutBase READ PSumOutBase)
    Q_PROPERTY(QString Rem READ Rem)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString FinArticle READ FinArticle)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
    Q_PROPERTY(QString OrgCountry READ OrgCountry)
    Q_PROPERTY(QString OrgName READ OrgName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Обороты"); }

    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    void SetCurrency(TpdCurrency *value) { SetCurrencyID(ObjectIDDef(value, TObjectID())); }
    QString CurrencyKod();
    // 0 a rest snapshot, 1 a turnover.
    double PrOborot() const { return m_prOborot; }
    void SetPrOborot(double value) { SetFloatValue(m_prOborot, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    // A snapshot carries its amount in PsumIn.
    double PsumIn() const { return m_psumIn; }
    void SetPsumIn(double value) { SetFloatValue(m_psumIn, value); }
    double PsumOut() const { return m_psumOut; }
    void SetPsumOut(double value) { SetFloatValue(m_psumOut, value); }
    // The bank account; empty for cash.
    TObjectID BankRaccId() const { return ObjectIDDef(m_bankRacc, m_bankRaccId); }
    void SetBankRaccId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankRaccId, m_bankRacc), m_bankRacc, value); }
    TpdOrgBankAcc *BankRacc() { return GetRefObject(m_bankRacc, m_bankRaccId); }
    void SetBankRacc(TpdOrgBankAcc *value) { SetBankRaccId(ObjectIDDef(value, TObjectID())); }
    // The account's number and its bank's code.
    QString BankAcc();
    QString BankKod();
    TObjectID PdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    void SetPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }
    void SetPdr(TpdPdr *value) { SetPdrId(ObjectIDDef(value, TObjectID())); }
    QString PdrName();
    TObjectID MolId() const { return ObjectIDDef(m_mol, m_molId); }
    void SetMolId(TObjectID value) { SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value); }
    TpdMol *Mol() { return GetRefObject(m_mol, m_molId); }
    void SetMol(TpdMol *value) { SetMolId(ObjectIDDef(value, TObjectID())); }
    QString MolName();
    // 0 the person's cash desk, 1 money held on account.
    double StatusMol() const { return m_statusMol; }
    void SetStatusMol(double value) { SetFloatValue(m_statusMol, value); }
    // The person's name and "(касса)" or "(под отчёт)" by the status.
    QString StatusMolName();
    // Who holds the money: the person, else the bank account's number.
    QString AccountMol();
    // Where: the person's department, else the account's bank.
    QString BankPdr();
    // The money document that booked the turnover.
    TObjectID DocId() const { return m_docId; }
    void SetDocId(TObjectID value) { SetIDValue(m_docId, value); }
    // The row group of a report ("1.Остатки на начало периода", "2.Обороты",
    // "3.Остатки на конец периода"); never stored.
    QString TypeDoc() const { return m_typeDoc; }
    void SetTypeDoc(const QString &value) { SetStringValue(m_typeDoc, value); }

    // The currency's latest rate on or before Dat, in the national and in the
    // base currency; 0 without a rate.
    double KursNDE();
    double KursBase();
    double PSumInNDE() { return KursNDE() * m_psumIn; }
    double PSumOutNDE() { return KursNDE() * m_psumOut; }
    double PSumInBase() { return KursBase() * m_psumIn; }
    double PSumOutBase() { return KursBase() * m_psumOut; }

    // --- the document and the line the turnover was written for ---
    // The document's remark.
    QString Rem();
    // The line's contract or appendix with their numbers and dates.
    QString ContractInfo();
    // The line's article: short name and name.
    QString FinArticle();
    QString FinArticleName();
    // The line's organisation (the document's counterparty for none) and its country.
    QString OrgName();
    QString OrgCountry();

    // --- rests ---
    // Computes the rests at the date and stores them dated that day,
    // replacing every rest on or after it.
    static void CreateMoneyRestsOnDate(TDMSession *session, TDateTime date);
    static void DeleteMoneyRestsFrom(TDMSession *session, TDateTime date);
    // The latest date of a stored rest; 0 when there is none.
    static TDateTime GetLastMoneyRestDate(TDMSession *session);
    // The turnovers a document wrote.
    static TpdFinMoneyOborotList *CreateMoneyOborotListOfDoc(TFWObject *owner, TObjectID docId);

protected:
    TpdFinMoneyOborot() = default;

private:
    // The line and document read once per turnover and document.
    const TMoneyOborotDocLine &DocLine();
    TpdContract *LineContract();
    TpdArticle *LineArticle();
    TpdOrg *LineOrg();

    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    double m_prOborot = 0;
    TDateTime m_dat;
    double m_psumIn = 0;
    double m_psumOut = 0;
    TObjectID m_bankRaccId;
    TpdOrgBankAcc *m_bankRacc = nullptr;
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
    TObjectID m_molId;
    TpdMol *m_mol = nullptr;
    double m_statusMol = 0;
    TObjectID m_docId;
    QString m_typeDoc;

    bool m_lineRead = false;
    TObjectID m_lineOfId, m_lineOfDoc;
    TMoneyOborotDocLine m_line;
    TpdContract *m_contract = nullptr;
    TpdArticle *m_article = nullptr;
    TpdOrg *m_org = nullptr;
};

class TpdFinMoneyOborotList : public TTypedPDList<TpdFinMoneyOborot>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyOborotList, TPDList)

public:
    // The rests at the date: the last snapshot before it and the movements
    // since, one row per place where money is held.
    static TpdFinMoneyOborotList *CreateRestsAtDate(TDMSession *session, const QString &condition, TDateTime date);

protected:
    TpdFinMoneyOborotList() = default;
};

// The statement texts of the turnover mapper for one database kind. Dates,
// the snapshot date and the currency are bound: ":dat_from" (the date of the
// rests, the start of a report), ":dat_to", ":rest_dat" (the last snapshot
// before ":dat_from", the zero date when there is none) and ":currency_id".
// A condition is a text the program builds over the alias l.
namespace MoneyOborotSQL {
// The last snapshot date before :dat_from.
QString LastRestBefore();
// One row per balance at :dat_from: the last snapshot plus the movements
// since, dated 30.12.1899, group "1.Остатки на начало периода".
QString RestsAt(const TSQLDialect &dialect, const QString &condition);
// The rests at :dat_from, the turnovers of [:dat_from, :dat_to] one row each,
// and the balances at the end (dated 31.12.1899); currency 0 is every currency.
QString MoveReport(const TSQLDialect &dialect, const QString &condition, bool byCurrency);
} // namespace MoneyOborotSQL

class IDMFinMoneyOborot
{
public:
    virtual ~IDMFinMoneyOborot() = default;
    // The rests at the date (the condition text is not used).
    virtual void OpenRestsAt(const QString &condition, TDateTime date) = 0;
    // The latest snapshot date up to the date; 0 when there is none.
    virtual TDateTime GetLastRestDate(TDateTime date) = 0;
    virtual void DeleteRestsFrom(TDateTime date) = 0;
    virtual void OpenRestsFrom(TDateTime date) = 0;
    virtual void OpenMoveReport(const QString &condition, TObjectID currencyId, TDateTime dateTo,
                                TDateTime dateFrom) = 0;
    virtual void OpenRestsAtDate(TDateTime date) = 0;
    virtual void OpenByDoc(TObjectID docId) = 0;
    // The line of the document whose turnover this is, with the document's
    // counterparty and remark; empty when there is none.
    virtual TMoneyOborotDocLine ReadDocLine(TObjectID oborotId, TObjectID docId) = 0;
};

// Reads and writes its columns by hand; typedoc only comes from reports.
class TdmFinMoneyOborot : public TSQLObject, public IDMFinMoneyOborot
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyOborot)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_oborot"); }
    QString GetIDFieldName() override { return QStringLiteral("money_oborot_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void OpenRestsAt(const QString &condition, TDateTime date) override;
    TDateTime GetLastRestDate(TDateTime date) override;
    void DeleteRestsFrom(TDateTime date) override;
    void OpenRestsFrom(TDateTime date) override;
    void OpenMoveReport(const QString &condition, TObjectID currencyId, TDateTime dateTo, TDateTime dateFrom) override;
    void OpenRestsAtDate(TDateTime date) override;
    void OpenByDoc(TObjectID docId) override;
    TMoneyOborotDocLine ReadDocLine(TObjectID oborotId, TObjectID docId) override;

protected:
    explicit TdmFinMoneyOborot(TDMSession *session) : TSQLObject(session) {}

private:
    // The last snapshot date before the date, the zero date when there is none.
    TDateTime LastRestBefore(TDateTime date);
    void Open(const QString &sql, const QVariantMap &values);
};

void RegisterMoneyOborot();

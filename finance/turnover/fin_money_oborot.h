#pragma once

// The money turnover table: movements of money (pr_oborot 1, booked by money
// documents) and rest snapshots (pr_oborot 0) per department, bank account,
// currency, person and person status. A balance at a date is the last
// snapshot before it plus the movements since. The mapper builds the rest
// and movement-report statements in the forms of the session's database kind.

#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"
#include "sql/sql_object.h"

class TSQLDialect;

class TpdFinMoneyOborot : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyOborot, TPDObject)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(double PrOborot READ PrOborot WRITE SetPrOborot)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double PsumIn READ PsumIn WRITE SetPsumIn)
    Q_PROPERTY(double PsumOut READ PsumOut WRITE SetPsumOut)
    Q_PROPERTY(TObjectID BankRaccId READ BankRaccId WRITE SetBankRaccId)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(double StatusMol READ StatusMol WRITE SetStatusMol)
    Q_PROPERTY(TObjectID DocId READ DocId WRITE SetDocId)
    Q_PROPERTY(QString TypeDoc READ TypeDoc WRITE SetTypeDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Обороты"); }

    TObjectID CurrencyID() const { return m_currencyId; }
    void SetCurrencyID(TObjectID value) { SetIDValue(m_currencyId, value); }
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
    TObjectID BankRaccId() const { return m_bankRaccId; }
    void SetBankRaccId(TObjectID value) { SetIDValue(m_bankRaccId, value); }
    TObjectID PdrId() const { return m_pdrId; }
    void SetPdrId(TObjectID value) { SetIDValue(m_pdrId, value); }
    TObjectID MolId() const { return m_molId; }
    void SetMolId(TObjectID value) { SetIDValue(m_molId, value); }
    // 0 the person's cash desk, 1 money held on account.
    double StatusMol() const { return m_statusMol; }
    void SetStatusMol(double value) { SetFloatValue(m_statusMol, value); }
    // The money document that booked the turnover.
    TObjectID DocId() const { return m_docId; }
    void SetDocId(TObjectID value) { SetIDValue(m_docId, value); }
    // The row group of a report ("1.Остатки на начало периода", "2.Обороты",
    // "3.Остатки на конец периода"); never stored.
    QString TypeDoc() const { return m_typeDoc; }
    void SetTypeDoc(const QString &value) { SetStringValue(m_typeDoc, value); }

protected:
    TpdFinMoneyOborot() = default;

private:
    TObjectID m_currencyId;
    double m_prOborot = 0;
    TDateTime m_dat;
    double m_psumIn = 0;
    double m_psumOut = 0;
    TObjectID m_bankRaccId;
    TObjectID m_pdrId;
    TObjectID m_molId;
    double m_statusMol = 0;
    TObjectID m_docId;
    QString m_typeDoc;
};

class TpdFinMoneyOborotList : public TTypedPDList<TpdFinMoneyOborot>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyOborotList, TPDList)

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

protected:
    explicit TdmFinMoneyOborot(TDMSession *session) : TSQLObject(session) {}

private:
    // The last snapshot date before the date, the zero date when there is none.
    TDateTime LastRestBefore(TDateTime date);
    void Open(const QString &sql, const QVariantMap &values);
};

void RegisterMoneyOborot();

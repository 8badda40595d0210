#pragma once

// The money on hand at a date: per own organisation and cashier, currency
// and payment type the sum of the closed money documents wired up to the
// date, with a total row per currency. Built in memory, never stored.

#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"

class TpdCurrency;

class TpdFinRepMoneyRest : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinRepMoneyRest, TPDObject)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString Org READ Org WRITE SetOrg)
    Q_PROPERTY(QString TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)

public:
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Отчет по остаткам"); }

    TObjectID CurrencyID() const;
    void SetCurrencyID(TObjectID value);
    TpdCurrency *Currency();
    // The own organisation's and the cashier's names; " ИТОГО" on a total row.
    QString Org() const { return m_org; }
    void SetOrg(const QString &value) { SetStringValue(m_org, value); }
    QString TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(const QString &value) { SetStringValue(m_typeOpl, value); }
    double PSum() const { return m_psum; }
    // A changed sum is rounded by the row's currency.
    void SetPSum(double value);

    void Save() override {}

protected:
    TpdFinRepMoneyRest() = default;

private:
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    QString m_org;
    QString m_typeOpl;
    double m_psum = 0;
};

class TpdFinRepMoneyRestList : public TTypedPDList<TpdFinRepMoneyRest>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinRepMoneyRestList, TPDList)

public:
    // The rows at the date (documents wired up to it), sorted by "Org;CurrencyID".
    static TpdFinRepMoneyRestList *CreateByDate(TDMSession *session, TDateTime date);

protected:
    TpdFinRepMoneyRestList() = default;
};

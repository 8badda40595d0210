#pragma once

// A card transaction ("Кредитные чеки"): its number, date, sum and open rest
// in a currency, and the debt record it pays. Stored by the cash desk's
// credit-check mapper, which reads and writes it through these properties.

#include "fw_dm.h"
#include "money/fin_money_control.h"
#include "rates/ref_currency.h"

class TpdFinCreditCheck : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinCreditCheck, TPDObject)
    Q_PROPERTY(QString NumCreditCheck READ NumCreditCheck WRITE SetNumCreditCheck)
    Q_PROPERTY(TDateTime DatOper READ DatOper WRITE SetDatOper)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double PsumOstCurr READ PsumOstCurr WRITE SetPsumOstCurr)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(QString Info READ Info)

public:
    QString NumCreditCheck() const { return m_numCreditCheck; }
    void SetNumCreditCheck(const QString &value) { SetStringValue(m_numCreditCheck, value); }
    TDateTime DatOper() const { return m_datOper; }
    void SetDatOper(TDateTime value) { SetDateTimeValue(m_datOper, value); }
    double PsumCurr() const { return m_psumCurr; }
    // A sum set outside loading is all still open.
    void SetPsumCurr(double value);
    double PsumOstCurr() const { return m_psumOstCurr; }
    void SetPsumOstCurr(double value) { SetFloatValue(m_psumOstCurr, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    // "№ " + number + " на " + date + " " + currency code; empty for a new one.
    QString Info();

protected:
    TpdFinCreditCheck() = default;

private:
    QString m_numCreditCheck;
    TDateTime m_datOper;
    double m_psumCurr = 0;
    double m_psumOstCurr = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
};

// The class with the cash desk's credit-check mapper.
void RegisterCreditChecks();

#pragma once

// The amounts of a document line: quantity, price, sum, VAT rate, VAT sum and
// the sum with VAT, kept consistent and rounded by the line's currency; the
// second kind also keeps price, sum and VAT sum in a second (national)
// currency through the document's rate. Recalculation happens only while
// the owning line is idle: amounts read from the database stay as stored.

#include "fwobject.h"

class TpdCurrency;
class TPDObject;

class TSumObject : public TFWObject
{
    Q_GADGET
    FW_META
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PCost READ PCost WRITE SetPCost)
    Q_PROPERTY(double Nds READ Nds WRITE SetNds)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(double PSumNds READ PSumNds WRITE SetPSumNds)
    Q_PROPERTY(double PSumWithNds READ GetPSumWithNds WRITE SetPSumWithNds)

public:
    // The line becomes the object's parent; the currency is borrowed.
    static TSumObject *Create(TPDObject *line, TpdCurrency *currency, double kurs, bool recalcSecondPrice);

    double Kol() const { return m_kol; }
    double PCost() const { return m_pCost; }
    double Nds() const { return m_nds; }
    double PSum() const { return m_pSum; }
    double PSumNds() const { return m_pSumNds; }
    double Kurs() const { return m_kurs; }
    bool Negative() const { return m_negative; }
    TpdCurrency *Currency() const { return m_currency; }

    virtual void SetNds(double value);
    // Not a change of the line: recomputes what depends on the rate.
    virtual void SetKurs(double value);
    virtual void SetPSum(double value);
    virtual void SetPSumNds(double value);
    virtual void SetPCost(double value);
    virtual void SetKol(double value);
    // Ignored: the sum with VAT is always computed.
    virtual void SetPSumWithNds(double value);
    virtual double GetPSumWithNds() const;
    // From the next rounding on, sums are made negative.
    virtual void SetNegative(bool value);
    virtual void RecalcNds();
    virtual void KursChanged() {}
    virtual void RecalcSum();

    // Whether the owning line is idle.
    bool CanRecalc() const;

protected:
    TSumObject() = default;
    friend class TFWObject;

    // R(x): the value rounded by a currency (unchanged without a stored one).
    static double RoundBy(const TpdCurrency *currency, double value);
    double R(double value) const { return RoundBy(m_currency, value); }
    double Sign() const { return m_negative ? -1.0 : 1.0; }
    // Stores a changed value and marks the object (and the line) modified.
    bool Store(double &field, double value);
    void SetupCurrency(TpdCurrency *currency) { m_currency = currency; }

    double m_kurs = 0;
    bool m_recalcSecondPrice = false;

private:
    double m_kol = 0;
    double m_pCost = 0;
    double m_nds = 0;
    double m_pSum = 0;
    double m_pSumNds = 0;
    bool m_negative = false;
    TpdCurrency *m_currency = nullptr;
};

class TSumObjectWithNde : public TSumObject
{
    Q_GADGET
    FW_META
    Q_PROPERTY(double PCostNde READ PCostNde WRITE SetPCostNde)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(double PSumNdsNde READ PSumNdsNde WRITE SetPSumNdsNde)
    Q_PROPERTY(double PSumWithNdsNde READ GetPSumWithNdsNde)

public:
    static TSumObjectWithNde *Create(TPDObject *line, TpdCurrency *currency, TpdCurrency *secondCurrency,
                                     double kurs, bool recalcSecondPrice);

    double PCostNde() const { return m_pCostNde; }
    double PSumNde() const { return m_pSumNde; }
    double PSumNdsNde() const { return m_pSumNdsNde; }

    void RecalcNds() override;
    void KursChanged() override;
    void RecalcSum() override;
    virtual double GetPSumWithNdsNde() const;
    virtual void SetPSumNde(double value);
    virtual void SetPSumNdsNde(double value);
    virtual void SetPCostNde(double value);

protected:
    TSumObjectWithNde() = default;
    friend class TFWObject;

private:
    double R2(double value) const { return RoundBy(m_secondCurrency, value); }

    double m_pCostNde = 0;
    double m_pSumNde = 0;
    double m_pSumNdsNde = 0;
    TpdCurrency *m_secondCurrency = nullptr;
};

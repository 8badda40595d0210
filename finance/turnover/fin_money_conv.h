#pragma once

// Currency conversions: money documents that give one currency away
// (the document's currency, rate and sum) and receive another, stored in the
// money-document table with the currency bought, its rate and the amount
// received (PsumNds). A conversion always takes money out of its cashier.

#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_doc_dm.h"
#include "rates/ref_currency.h"

class TpdFinMoneyConv : public TpdFinMoneyDoc2
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyConv, TpdFinMoneyDoc2)
    Q_PROPERTY(TObjectID CurrToID READ CurrToID WRITE SetCurrToID)
    Q_PROPERTY(TpdCurrency *CurrTo READ CurrTo)
    Q_PROPERTY(double CourseTo READ CourseTo WRITE SetCourseTo)
    Q_PROPERTY(double CrossCourse READ CrossCourse)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Документ по конвертации"); }

    // The currency bought; on an idle document its rate of kind 2 on Dat
    // becomes CourseTo.
    TObjectID CurrToID() const { return ObjectIDDef(m_currTo, m_currToId); }
    void SetCurrToID(TObjectID value);
    TpdCurrency *CurrTo() { return GetRefObject(m_currTo, m_currToId); }
    double CourseTo() const { return m_courseTo; }
    void SetCourseTo(double value);
    // Units of CurrTo for one unit given away; 0 when the divisor is 0.
    double CrossCourse() const;
    // The amount received, rounded by CurrTo on an idle document.
    void SetPsumNds(double value) override;

    // Refused for an imported document unless it is worked on in a list.
    bool CanReopen() override;
    void SetCourse(double value) override;
    bool SetDocSum(double &field, double value) override;
    void SetPsum(double value) override;
    void UpdatePsumDoc() override;
    int GetDirection() override { return 2; }

protected:
    TpdFinMoneyConv() = default;

private:
    // PsumNds = CrossCourse x Psum on an idle document.
    void UpdateReceived();

    TObjectID m_currToId;
    TpdCurrency *m_currTo = nullptr;
    double m_courseTo = 0;
};

class TpdFinMoneyConv2 : public TpdFinMoneyConv
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyConv2, TpdFinMoneyConv)

public:
    static QString GetClassCaption() { return QStringLiteral("Документ по конвертации2"); }
    // The cashier's money from "GetSumInKassa", whatever the object is doing.
    double CalcCashRest() override;

protected:
    TpdFinMoneyConv2() = default;
};

// The money-document mapper with the conversion's columns; its finders are
// the money-document mapper's.
class TdmFinMoneyConv : public TdmFinMoneyDoc2
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyConv)

protected:
    explicit TdmFinMoneyConv(TDMSession *session) : TdmFinMoneyDoc2(session) {}
    void DeclareColumns() override;
};

// The money of the document's target cashier (MolTgtId) of its own
// organisation in its currency up to its date, from the named query
// "GetSumInKassa" of the money-document table; 0 when it gives no row.
double QueryCashInKassa(TpdFinMoneyDoc2 *doc);

// The refusal of an imported (status 5) money document outside a list.
void CheckImportedReopen(TpdFinMoneyDoc2 *doc);

void RegisterMoneyConv();

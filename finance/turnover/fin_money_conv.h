#pragma once

// Currency conversions: money documents that give one currency away
// (the document's currency, rate and sum) and receive another, stored in the
// money-document table with the currency bought, its rate and the amount
// received.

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

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Документ по конвертации"); }

    // The currency bought; the amount received in it is PsumNds.
    TObjectID CurrToID() const { return ObjectIDDef(m_currTo, m_currToId); }
    void SetCurrToID(TObjectID value) { SetRefIDValue(SyncRefID(m_currToId, m_currTo), m_currTo, value); }
    TpdCurrency *CurrTo() { return GetRefObject(m_currTo, m_currToId); }
    double CourseTo() const { return m_courseTo; }
    void SetCourseTo(double value) { SetFloatValue(m_courseTo, value); }

protected:
    TpdFinMoneyConv() = default;

private:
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

void RegisterMoneyConv();

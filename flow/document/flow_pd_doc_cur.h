#pragma once

// Currency documents and their lines: the rate follows the currency and the
// date while a document is edited, money fields are rounded to their
// currency only when edited (values read from the database stay as stored),
// and sum documents total their lines' amounts with VAT.

#include "document/flow_pd_doc_numdat.h"
#include "rates/ref_amount.h"

class TpdFlowDocCur : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDocCur, TpdFlowDocDatNum)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)

public:
    double Course() const { return m_course; }
    virtual void SetCourse(double value) { SetFloatValue(m_course, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    // A new currency on an idle document re-reads the rate.
    virtual void SetCurrencyId(TObjectID value);
    // The document's currency, loaded on first use and kept (lines round by it).
    TpdCurrency *Currency();

    // The national currency (common constant CURRENCY), cached.
    virtual TpdCurrency *GetNationalCurrency();
    // The base currency (common constant BASE_CURRENCY), cached.
    TpdCurrency *GetBaseCurrency();
    // Whether the document keeps a rate; a new one starts at 1.
    virtual bool HasCourse() { return true; }
    // Rate of the document currency against the national one on Dat.
    virtual double GetRateToNational();
    virtual double GetRateToBase();
    // Stores a money field; on an idle document rounds it to the document
    // currency. True when it changed.
    virtual bool SetDocSum(double &field, double value);
    // The same, rounded to the national currency.
    bool SetNationalSum(double &field, double value);
    // Recomputes the header totals from the lines; nothing here.
    virtual void RecalcTotals() {}

    // A new date on an idle document re-reads the rate.
    void SetDat(TDateTime value) override;

protected:
    TpdFlowDocCur() = default;
    void AfterConstruction() override;
    // Course from the rate to the national currency; a missing rate is 1.
    void UpdateCourse();

private:
    // A currency owned by the document, loaded by identifier.
    TpdCurrency *CurrencyOf(TObjectID id);

    double m_course = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TpdCurrency *m_national = nullptr;
    TpdCurrency *m_base = nullptr;
};

class TpdFlowDocCurList : public TTypedPDList<TpdFlowDocCur, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowDocCurList, TpdFlowDocDatNumList)

public:
    static TpdFlowDocCurList *CreateByWhere(TFWObject *session, const QString &where, const TPDClass &docClass)
    {
        return CreateFlowDocListByWhere<TpdFlowDocCurList>(session, where, docClass);
    }

protected:
    TpdFlowDocCurList() = default;
};

class TpdFlowDocSum : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDocSum, TpdFlowDocCur)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(double PSumNds READ PSumNds WRITE SetPSumNds)
    Q_PROPERTY(double PSumWithNds READ PSumWithNds WRITE SetPSumWithNds)

public:
    double PSum() const { return m_pSum; }
    void SetPSum(double value) { SetDocSum(m_pSum, value); }
    double PSumNds() const { return m_pSumNds; }
    void SetPSumNds(double value) { SetDocSum(m_pSumNds, value); }
    double PSumWithNds() const { return m_pSumWithNds; }
    void SetPSumWithNds(double value) { SetDocSum(m_pSumWithNds, value); }

    // The sums of the lines' amounts, 0 without lines.
    void RecalcTotals() override;

protected:
    TpdFlowDocSum() = default;

private:
    double m_pSum = 0;
    double m_pSumNds = 0;
    double m_pSumWithNds = 0;
};

class TpdFlowDocSumList : public TTypedPDList<TpdFlowDocSum, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowDocSumList, TpdFlowDocDatNumList)

public:
    static TpdFlowDocSumList *CreateByWhere(TFWObject *session, const QString &where, const TPDClass &docClass)
    {
        return CreateFlowDocListByWhere<TpdFlowDocSumList>(session, where, docClass);
    }

protected:
    TpdFlowDocSumList() = default;
};

class TpdFlowDocSumNde : public TpdFlowDocSum
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDocSumNde, TpdFlowDocSum)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(double PSumNdsNde READ PSumNdsNde WRITE SetPSumNdsNde)
    Q_PROPERTY(double PSumWithNdsNde READ PSumWithNdsNde WRITE SetPSumWithNdsNde)

public:
    double PSumNde() const { return m_pSumNde; }
    void SetPSumNde(double value) { SetNationalSum(m_pSumNde, value); }
    double PSumNdsNde() const { return m_pSumNdsNde; }
    void SetPSumNdsNde(double value) { SetNationalSum(m_pSumNdsNde, value); }
    double PSumWithNdsNde() const { return m_pSumWithNdsNde; }
    void SetPSumWithNdsNde(double value) { SetNationalSum(m_pSumWithNdsNde, value); }

    // The document-currency totals, then the national ones.
    void RecalcTotals() override;

protected:
    TpdFlowDocSumNde() = default;

private:
    double m_pSumNde = 0;
    double m_pSumNdsNde = 0;
    double m_pSumWithNdsNde = 0;
};

class TpdFlowDocSumNdeList : public TTypedPDList<TpdFlowDocSumNde, TpdFlowDocSumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowDocSumNdeList, TpdFlowDocSumList)

public:
    static TpdFlowDocSumNdeList *CreateByWhere(TFWObject *session, const QString &where, const TPDClass &docClass)
    {
        return CreateFlowDocListByWhere<TpdFlowDocSumNdeList>(session, where, docClass);
    }

protected:
    TpdFlowDocSumNdeList() = default;
};

// A line of a currency document: rate and currencies are the document's.
class TpdFlowLineCur : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowLineCur, TpdFlowLineDatNum)

public:
    // The document's rate (1 without a currency document).
    virtual double GetCourse();
    virtual TpdCurrency *GetCurrency();
    virtual TpdCurrency *GetNationalCurrency();
    // Stores a money field rounded (when edited) to the document currency.
    // The currency is looked up only on an idle line: reading rows never rounds.
    virtual bool SetLineSum(double &field, double value)
    {
        return SetSumInCurrency(field, IsIdle() ? GetCurrency() : nullptr, value);
    }
    virtual bool SetSumInCurrency(double &field, TpdCurrency *currency, double value)
    {
        return SetRoundedSum(field, currency, value);
    }
    // Stores value in field; when it changed on an idle line, rounds it to
    // the document currency and sets nationalField to it times the rate
    // factor (1 / rate when rates are quoted inversely), rounded to the
    // national currency.
    bool SetSumAndNational(double &field, double &nationalField, double value);

protected:
    TpdFlowLineCur() = default;
    TpdFlowDocCur *CurrencyDoc();
};

class TpdFlowLineCurList : public TTypedPDList<TpdFlowLineCur, TpdFlowLineDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowLineCurList, TpdFlowLineDatNumList)

protected:
    TpdFlowLineCurList() = default;
};

class TpdFlowLineSum : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowLineSum, TpdFlowLineCur)
    Q_PROPERTY(TSumObject *Sum READ GetSum)

public:
    // The line's calculator, made on first use with the document's rate at
    // that moment and its currency; it keeps that rate.
    virtual TSumObject *GetSum();

protected:
    TpdFlowLineSum() = default;
    // The calculator of the line's kind.
    virtual TSumObject *CreateSum();

private:
    TSumObject *m_sum = nullptr;
};

class TpdFlowLineSumNDE : public TpdFlowLineSum
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowLineSumNDE, TpdFlowLineSum)
    // The same calculator, published with the amounts in national currency.
    Q_PROPERTY(TSumObjectWithNde *Sum READ GetSumNde)

public:
    TSumObjectWithNde *GetSumNde() { return static_cast<TSumObjectWithNde *>(GetSum()); }

protected:
    TpdFlowLineSumNDE() = default;
    TSumObject *CreateSum() override;
};

#pragma once

// Service rates: the price of one service for one price type in one
// currency. A proforma line takes its price from the rate of its service,
// its document's price type and currency.

#include "books/fin_small_books.h"
#include "rates/ref_currency.h"
#include "services/fin_raboty.h"
#include "sql/sql_object.h"

class TpdFinUslugiCost : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinUslugiCost, TPDObject)
    Q_PROPERTY(double CostCur READ CostCur WRITE SetCostCur)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency WRITE SetCurrency)
    Q_PROPERTY(TObjectID TypeCostId READ TypeCostId WRITE SetTypeCostId)
    Q_PROPERTY(TpdFinTypeCost *TypeCost READ TypeCost)
    Q_PROPERTY(TObjectID UslugiId READ UslugiId WRITE SetUslugiId)
    Q_PROPERTY(TpdFinUslugi *Uslugi READ Uslugi WRITE SetUslugi)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Расценки за услуги"); }

    double CostCur() const { return m_costCur; }
    void SetCostCur(double value) { SetFloatValue(m_costCur, value); }
    // Another identifier drops the loaded object; the same one changes nothing.
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    // Takes the object's identifier, none for no object.
    void SetCurrency(TpdCurrency *value) { SetCurrencyId(value ? value->GetID() : TObjectID()); }
    TObjectID TypeCostId() const { return ObjectIDDef(m_typeCost, m_typeCostId); }
    void SetTypeCostId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeCostId, m_typeCost), m_typeCost, value); }
    TpdFinTypeCost *TypeCost() { return GetRefObject(m_typeCost, m_typeCostId); }
    TObjectID UslugiId() const { return ObjectIDDef(m_uslugi, m_uslugiId); }
    void SetUslugiId(TObjectID value) { SetRefIDValue(SyncRefID(m_uslugiId, m_uslugi), m_uslugi, value); }
    TpdFinUslugi *Uslugi() { return GetRefObject(m_uslugi, m_uslugiId); }
    void SetUslugi(TpdFinUslugi *value) { SetUslugiId(value ? value->GetID() : TObjectID()); }

protected:
    TpdFinUslugiCost() = default;

private:
    double m_costCur = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_typeCostId;
    TpdFinTypeCost *m_typeCost = nullptr;
    TObjectID m_uslugiId;
    TpdFinUslugi *m_uslugi = nullptr;
};

class TpdFinUslugiCostList : public TTypedPDList<TpdFinUslugiCost>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinUslugiCostList, TPDList)

public:
    // Every rate.
    static TpdFinUslugiCostList *CreateAll(TFWObject *owner);
    // The rates of one service for one price type in one currency, in the
    // order the database returns them.
    static TpdFinUslugiCostList *CreateByUslugiTypeCostCurrency(TFWObject *owner, TObjectID uslugiId,
                                                                TObjectID typeCostId, TObjectID currencyId);

protected:
    TpdFinUslugiCostList() = default;
};

class IDMFinUslugiCost
{
public:
    virtual ~IDMFinUslugiCost() = default;
    virtual void SelectAll() = 0;
    virtual void SelectByUslugiTypeCostCurrency(TObjectID uslugiId, TObjectID typeCostId, TObjectID currencyId) = 0;
};

// Reads and writes its six columns by hand.
class TdmFinUslugiCost : public TSQLObject, public IDMFinUslugiCost
{
    Q_GADGET
    FW_DM_CLASS(TdmFinUslugiCost)

public:
    QString GetTableName() override { return QStringLiteral("fin_uslugi_cost"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_uslugi_cost_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void SelectAll() override;
    void SelectByUslugiTypeCostCurrency(TObjectID uslugiId, TObjectID typeCostId, TObjectID currencyId) override;

protected:
    explicit TdmFinUslugiCost(TDMSession *session) : TSQLObject(session) {}
};

// The class, its mapper and its table.
void RegisterUslugiCost();

/*
 * Loads and stores service cost rates, each tied to a service, a cost type and a currency. The
 * list constructors hand a query choice to the data mapper, which runs the select and moves
 * columns to and from the rate object. RegisterUslugiCost pairs the class with its mapper and
 * supplies the table script.
 */
#include "rates/inv_uslugi_cost.h"

#include "db/db_schema.h"
#include "invoices_schema.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_session.h"

// --- TpdFinUslugiCostList ---

TpdFinUslugiCostList *TpdFinUslugiCostList::CreateAll(TFWObject *owner)
{
    // The helper takes the mapper interface and the list type; the lambda only decides which
    // select fills the list.
    return CreateListFromMapper<IDMFinUslugiCost, TpdFinUslugiCostList>(owner, &TpdFinUslugiCost::Class(),
                                                                        [](IDMFinUslugiCost *dm) { dm->SelectAll(); });
}

// The result is a list because the table does not force the three IDs to be unique together: it
// may hold several rates or none.
TpdFinUslugiCostList *TpdFinUslugiCostList::CreateByUslugiTypeCostCurrency(TFWObject *owner, TObjectID uslugiId,
                                                                           TObjectID typeCostId, TObjectID currencyId)
{
    return CreateListFromMapper<IDMFinUslugiCost, TpdFinUslugiCostList>(
        owner, &TpdFinUslugiCost::Class(),
        [&](IDMFinUslugiCost *dm) { dm->SelectByUslugiTypeCostCurrency(uslugiId, typeCostId, currencyId); });
}

// --- TdmFinUslugiCost ---

void TdmFinUslugiCost::ReadFields(TPDObject *object)
{
    // The cast is unchecked and relies on the registration below, which pairs this mapper with
    // TpdFinUslugiCost.
    auto *rate = static_cast<TpdFinUslugiCost *>(object);
    rate->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    rate->SetOwner(ReadString(QStringLiteral("owner")));
    rate->SetCostCur(ReadFloat(QStringLiteral("cost_curr")));
    rate->SetCurrencyId(ReadID(QStringLiteral("currency_id")));
    rate->SetTypeCostId(ReadID(QStringLiteral("fin_type_cost_id")));
    rate->SetUslugiId(ReadID(QStringLiteral("fin_uslugi_id")));
}

// Must name the same columns as ReadFields: one added to only one side would be lost on saving or
// on loading. The primary key is handled in neither.
void TdmFinUslugiCost::WriteFields(TPDObject *object)
{
    auto *rate = static_cast<TpdFinUslugiCost *>(object);
    WriteDateTime(QStringLiteral("changetime"), rate->GetChangeTime());
    WriteString(QStringLiteral("owner"), rate->GetOwner());
    WriteFloat(QStringLiteral("cost_curr"), rate->CostCur());
    WriteID(QStringLiteral("currency_id"), rate->CurrencyId());
    WriteID(QStringLiteral("fin_type_cost_id"), rate->TypeCostId());
    WriteID(QStringLiteral("fin_uslugi_id"), rate->UslugiId());
}

void TdmFinUslugiCost::SelectAll()
{
    OpenSelect(this, GetSelectAllSQL(), {});
}

void TdmFinUslugiCost::SelectByUslugiTypeCostCurrency(TObjectID uslugiId, TObjectID typeCostId, TObjectID currencyId)
{
    // Identifiers only, written as plain numbers.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where currency_id=") + IDToStr(currencyId) +
                   QStringLiteral(" and fin_type_cost_id=") + IDToStr(typeCostId) +
                   QStringLiteral(" and fin_uslugi_id=") + IDToStr(uslugiId),
               {});
}

// --- registration ---

namespace {

// The currency, cost type and service tables must exist before this runs, as the foreign keys
// refer to them. The cost keeps six decimals, leaving twelve digits before the point. The index
// covers the three columns the lookup filters by.
const char UslugiCostTableScript[] = R"sql(
CREATE TABLE fin_uslugi_cost (
  fin_uslugi_cost_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  cost_curr NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  fin_type_cost_id NUMERIC(18,0),
  fin_uslugi_id NUMERIC(18,0),
  PRIMARY KEY (fin_uslugi_cost_id));
ALTER TABLE fin_uslugi_cost ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_uslugi_cost ADD FOREIGN KEY (fin_type_cost_id) REFERENCES fin_type_cost;
ALTER TABLE fin_uslugi_cost ADD FOREIGN KEY (fin_uslugi_id) REFERENCES fin_uslugi;
CREATE INDEX fin_uslugi_cost_lookup ON fin_uslugi_cost (fin_uslugi_id, fin_type_cost_id, currency_id);
)sql";

} // namespace

void RegisterUslugiCost()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinUslugiCost::Class(), TpdFinUslugiCost::GetClassCaption());
    // Links the object class to its mapper.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinUslugiCost::Class(), TdmFinUslugiCost::Class());
    RegisterSchemaScript(QStringLiteral("invoices.rates"), InvoicesOrder, QString::fromUtf8(UslugiCostTableScript));
}

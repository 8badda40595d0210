/*
 * Registers the reference books in one pass and builds the CREATE TABLE text that their schema
 * scripts share.
 */
#include "nsi/ref_nsi_books.h"

#include "rates/ref_currency.h"
#include "geo/ref_geo.h"
#include "nsi/ref_nsi_dlg.h"
#include "rates/ref_currency_dlg.h"
#include "geo/ref_geo_list.h"
#include "units/ref_units_list.h"
#include "staff/ref_posts.h"
#include "units/ref_units.h"

void RegisterReferenceBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a call made while they run returns at once instead of
    // registering twice.
    registered = true;
    RegisterNsiBase();
    RegisterCurrencies();
    RegisterPosts();
    RegisterGeo();
    RegisterUnits();
    RegisterCurrencySchema();
    RegisterNsiSchema();
    RegisterNsiTreeNodes();
    RegisterNsiDialogs();
    RegisterCurrencyForms();
    RegisterGeoLists();
    RegisterUnitLists();
    InstallNsiBeforePostCheck();
}

QString NsiTableScript(const QString &table, const QString &key, const QString &columns, int ownerSize, int kodSize)
{
    // The text so far ends in a comma, so columns must hold at least one column and no trailing
    // comma. It is joined with +, which keeps a percent sign in it from being taken for a
    // placeholder.
    return QStringLiteral("CREATE TABLE %1 (\n  %2 NUMERIC(18,0) NOT NULL,\n  Owner VARCHAR(%3),\n"
                          "  ChangeTime TIMESTAMP,\n  Kod VARCHAR(%4),\n  fguid VARCHAR(50),\n"
                          "  condition_id NUMERIC(18,0),\n  link_id NUMERIC(18,0),")
               .arg(table, key)
               .arg(ownerSize)
               .arg(kodSize) +
           columns +
           QStringLiteral(",\n  PRIMARY KEY (%1));\nALTER TABLE %2 ADD FOREIGN KEY (link_id) REFERENCES %2;\n")
               .arg(key, table);
}

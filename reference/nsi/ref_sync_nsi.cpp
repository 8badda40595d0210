/*
 * Stores which local record matches which outside one, in the table sync_nsi. A list is loaded for
 * one book, searched in memory, and extended by AddLink when an outside identifier is new. Table
 * names are upper-cased both when stored and when filtered on, so the two agree.
 */
#include "nsi/ref_sync_nsi.h"

#include "db/db_schema.h"
#include "nsi/ref_nsi_books.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

TpdSysNsiList *TpdSysNsiList::CreateByTableName(TFWObject *owner, const QString &tableName)
{
    return TPDList::CreateByFilterValues<TpdSysNsiList>(owner, {UpperCp1251(tableName)}, QStringLiteral("TableName"),
                                                        &TpdSysNsi::Class());
}

TpdSysNsi *TpdSysNsiList::FindByIdZaf(TObjectID idZaf)
{
    // Only the outside identifier is compared, not the table name, so the list should hold the
    // links of a single book, as CreateByTableName loads it.
    for (int i = 0; i < GetCount(); ++i) {
        if (Item(i)->IdZaf() == idZaf)
            return Item(i);
    }
    return nullptr;
}

TpdSysNsi *TpdSysNsiList::AddLink(const QString &tableName, TObjectID idZaf, TObjectID idLocal)
{
    // The link found is returned even when its local identifier differs from idLocal.
    if (TpdSysNsi *known = FindByIdZaf(idZaf))
        return known;
    auto *link = static_cast<TpdSysNsi *>(Append());
    link->SetTableName(UpperCp1251(tableName));
    link->SetIdZaf(idZaf);
    link->SetIdLocal(idLocal);
    link->Save();
    return link;
}

TDmSyncNsi::TDmSyncNsi(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("sync_nsi"), QStringLiteral("sync_nsi_id"), &TpdSysNsi::staticMetaObject)
{
    const QMetaObject *pd = &TpdSysNsi::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 50, QString(), QStringLiteral("table_name"));
    CreateSyncedParam(pd, QStringLiteral("IdLocal"), 0, 0, QString(), QStringLiteral("id_local"));
    CreateSyncedParam(pd, QStringLiteral("IdZaf"), 0, 0, QString(), QStringLiteral("id_zaf"));
}

void RegisterSyncNsi()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdSysNsi::Class(), TpdSysNsi::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdSysNsi::Class(), TDmSyncNsi::Class());
    // The index covers the table name followed by the outside identifier, the pair that identifies
    // a link.
    RegisterSchemaScript(QStringLiteral("reference.sync"), 330,
                         NsiTableScript(QStringLiteral("sync_nsi"), QStringLiteral("sync_nsi_id"), QStringLiteral(R"sql(
  table_name VARCHAR(50),
  id_local NUMERIC(18,0),
  id_zaf NUMERIC(18,0))sql")) +
                             QStringLiteral("CREATE INDEX sync_nsi_table ON sync_nsi (table_name, id_zaf);\n"));
}

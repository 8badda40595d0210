/*
 * Reads the analytics dictionary for accounting entries and maps its rows to database columns. The
 * public list creators turn loosely typed arguments into query variables and pass them, with the
 * name of a stored query, to one shared helper that builds the list. Selection rules therefore
 * live in the named queries, and this code decides just which variables they get and when a
 * variable is left empty. The registration function must run before the class can be used through
 * the factory.
 */
#include "accounts/fin_wire_nsi.h"

#include "sql/sql_file_list.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

// Text is trimmed before conversion, so " 12 " gives the identifier 12, while a string of blanks
// counts as no identifier and never reaches StrToID.
QVariant OptionalIDValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const QString text = Variant::ToString(value).trimmed();
    if (text.isEmpty())
        return QVariant();
    return IDValue(StrToID(text));
}

namespace {

TpdWireNsiList *WireList(TFWObject *owner, const QString &queryName, const QVariantMap &vars = {})
{
    return ListBySQLFile<TpdWireNsiList>(owner, TpdWireNsi::Class(), queryName, vars, true);
}

// Unlike OptionalIDValue this neither trims nor drops blank text: an empty string stays a text
// value, and just an invalid or null variant becomes an empty variable.
QVariant OptionalText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? QVariant(Variant::ToString(value)) : QVariant();
}

} // namespace

TpdWireNsiList *TpdWireNsiList::CreateParentList(TFWObject *owner)
{
    return WireList(owner, QStringLiteral("CreateParentList"));
}

TpdWireNsiList *TpdWireNsiList::CreateByParentIdActive(TFWObject *owner, const QVariant &parentId,
                                                       const QVariant &parentTableName)
{
    return WireList(owner, QStringLiteral("CreateByParentIdActive"),
                    {{QStringLiteral("ParentID"), OptionalIDValue(parentId)},
                     {QStringLiteral("ParentTableName"), OptionalText(parentTableName)}});
}

TpdWireNsiList *TpdWireNsiList::CreateParentListByBalanceArticle(TFWObject *owner, const QVariant &articleId)
{
    return WireList(owner, QStringLiteral("CreateParentListByBalanceArticle"),
                    {{QStringLiteral("ArticleId"), OptionalIDValue(articleId)}});
}

TpdWireNsiList *TpdWireNsiList::CreateByParentId(TFWObject *owner, const QVariant &parentId)
{
    return WireList(owner, QStringLiteral("CreateByParentId"),
                    {{QStringLiteral("ParentID"), OptionalIDValue(parentId)}});
}

// The typed text is upper-cased here by the code page 1251 rules, so the query has to compare it
// with upper-cased columns.
TpdWireNsiList *TpdWireNsiList::CreateLikeNameKod(TFWObject *owner, const QString &name, const QVariant &parentId,
                                                  const QVariant &parentTableName)
{
    return WireList(owner, QStringLiteral("CreateLikeName&Kod"),
                    {{QStringLiteral("aName"), UpperCp1251(name)},
                     {QStringLiteral("ParentID"), OptionalIDValue(parentId)},
                     {QStringLiteral("ParentTableName"), OptionalText(parentTableName)}});
}

TdmWireNsi::TdmWireNsi(TDMSession *session) : TSQLObject3(session)
{
    // The first name in each call is looked up as a property, so renaming a property means
    // changing it here too. Parent and IsLinked are computed from other fields and have no column.
    const QMetaObject *pd = &TpdWireNsi::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("WIRE_NSI"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 250, QString(), QStringLiteral("table_name"));
    CreateSyncedParam(pd, QStringLiteral("IdIn"), 0, 0, QString(), QStringLiteral("id_in"));
    CreateSyncedParam(pd, QStringLiteral("LinkID"), 0, 0, QString(), QStringLiteral("link_id"));
    CreateSyncedParam(pd, QStringLiteral("NotActive"), 0, 9, QString(), QStringLiteral("not_active"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void RegisterWireNsi()
{
    RegisterPDClass(TpdWireNsi::Class(), TpdWireNsi::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdWireNsi::Class(), TdmWireNsi::Class());
}

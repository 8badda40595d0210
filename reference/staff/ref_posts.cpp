/*
 * Loads posts by name, which is their key, and maps them to the table post. LoadByKeyValue has the
 * mapper open the select and then fetches its row, in that order.
 */
#include "staff/ref_posts.h"

#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

bool TpdPost::LoadByKeyValue(const QVariant &value)
{
    // The key is turned into text whatever type the variant has; a name that matches no row leaves
    // the fetch with nothing to read.
    MapperInterface<IDMPost>(this)->SelectByName(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

bool TpdPost::GetPropertyCaption(const QString &name, QString &caption) const
{
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
        caption = QStringLiteral("Название");
        return true;
    }
    return inherited::GetPropertyCaption(name, caption);
}

TSQLpdPost::TSQLpdPost(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("post"), QStringLiteral("post_id"), &TpdPost::staticMetaObject)
{
    const QMetaObject *pd = &TpdPost::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("full_name"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, QString(), QStringLiteral("Rem"));
}

void TSQLpdPost::SelectByName(const QString &name)
{
    // The column and the parameter are both upper-cased, so "Кассир" and "КАССИР" find the same
    // post.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

void RegisterPosts()
{
    RegisterPDClass(TpdPost::Class(), TpdPost::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPost::Class(), TSQLpdPost::Class());
}

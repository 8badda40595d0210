/*
 * Links the small reference books to their tables and carries out their key look-ups. Each
 * mapper's constructor ties object properties to columns, and its Select methods open a query on
 * the mapper. An object's LoadByKeyValue asks its mapper to open such a query and then fetches
 * itself from the result. This works only after RegisterFlowBooks has paired the object classes
 * with their mappers.
 */
#include "model/flow_books.h"

#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

// --- key look-ups ---

bool TpdFlowAddress::LoadByKeyValue(const QVariant &value)
{
    // The select must come first: FetchObject fills this object from the query the mapper has just
    // opened, and its result tells the caller whether the load succeeded.
    MapperInterface<IDMFlowAddress>(this)->SelectByAdres(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

bool TpdFlowType::LoadByKeyValue(const QVariant &value)
{
    MapperInterface<IDMFlowType>(this)->SelectByKod(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

// The lambda picks the query, and CreateListFromMapper builds the list from it.
TpdTaskList *TpdTaskList::CreateByContact(TFWObject *session, TObjectID contactID)
{
    return CreateListFromMapper<IDMTask, TpdTaskList>(session, &TpdTask::Class(),
                                                      [&](IDMTask *dm) { dm->SelectByContact(contactID); });
}

TpdTaskList *TpdTaskList::CreateByContactGrouped(TFWObject *session, TObjectID contactID)
{
    return CreateListFromMapper<IDMTask, TpdTaskList>(session, &TpdTask::Class(),
                                                      [&](IDMTask *dm) { dm->SelectByContactGrouped(contactID); });
}

// --- mappers ---

TdmFlowAddress::TdmFlowAddress(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("flow_address"), QStringLiteral("flow_address_id"),
                 &TpdFlowAddress::staticMetaObject)
{
    // Owner and ChangeTime are not declared by TpdFlowAddress itself, so these names rely on its
    // base classes. The lengths repeat the column widths of the schema script, such as 250 for
    // Adres.
    const QMetaObject *pd = &TpdFlowAddress::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Adres"), 0, 250, QString(), QStringLiteral("Adres"));
    CreateSyncedParam(pd, QStringLiteral("Fio"), 0, 250, QString(), QStringLiteral("Fio"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
}

// Both sides are put in upper case, the column by the database and the value by UpperCp1251, so
// the look-up ignores case.
void TdmFlowAddress::SelectByAdres(const QString &adres)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(adres) = :adres"),
               {{QStringLiteral("adres"), UpperCp1251(adres)}});
}

TdmFlowProgram::TdmFlowProgram(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("flow_program"), QStringLiteral("flow_program_id"),
                 &TpdFlowProgram::staticMetaObject)
{
    const QMetaObject *pd = &TpdFlowProgram::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Ver"), 0, 250, QString(), QStringLiteral("Ver"));
}

TdmTask::TdmTask(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("task"), QStringLiteral("task_id"), &TpdTask::staticMetaObject)
{
    const QMetaObject *pd = &TpdTask::staticMetaObject;
    // The program lives in the sibling product's table, which this schema
    // does not have: the column is declared without its foreign key.
    CreateSyncedParam(pd, QStringLiteral("FlowProgramId"), 0, 0, QString(), QStringLiteral("pelmar_program_id"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 250, QString(), QStringLiteral("short_name"));
}

namespace {

// Limits the full task select to ids found in the employee table. The tail goes inside the
// brackets after the contact condition, so it must start with a space, and both callers must
// supply a value for :contact.
QString ContactTasksSQL(TSQLObjectBase *mapper, const QString &tail)
{
    const QString key = mapper->GetIDFieldName();
    return mapper->GetSelectAllSQL() + QStringLiteral(" where ") + key + QStringLiteral(" in ( select ") + key +
           QStringLiteral(" from pelmar_employes_korvel a where a.pelmar_employes_fio_contact_id = :contact") + tail +
           QStringLiteral(")");
}

} // namespace

void TdmTask::SelectByContact(TObjectID contactID)
{
    // The same text and values serve the trial run and the real select, so the emptiness test
    // matches what is then opened. A contact with tasks therefore costs two queries.
    const QVariantMap values{{QStringLiteral("contact"), IDValue(contactID)}};
    const QString sql = ContactTasksSQL(this, QString());
    // A contact without tasks of its own is offered every task.
    if (SelectApart(this, sql, values)->IsEmpty())
        OpenSelect(this, GetSelectAllSQL(), {});
    else
        OpenSelect(this, sql, values);
}

// Unlike SelectByContact, it has no fallback: a contact without tasks gets an empty result.
void TdmTask::SelectByContactGrouped(TObjectID contactID)
{
    OpenSelect(this, ContactTasksSQL(this, QStringLiteral(" group by a.") + GetIDFieldName()),
               {{QStringLiteral("contact"), IDValue(contactID)}});
}

TdmFlowType::TdmFlowType(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowType::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    // The 6 and 18 match the NUMERIC(18,6) column.
    CreateSyncedParam(pd, QStringLiteral("Kod"), 6, 18, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("Short_name"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TdmFlowType::SelectByKod(const QString &kod)
{
    // The code is a number column: it is compared as a number, so "3" finds
    // the type stored as 3.000000.
    bool ok = false;
    // Text that is not a number, such as "abc" or "2,5" with a comma, is sent as a null of type
    // double. In SQL a comparison with null is never true, so no row is found and no error is
    // raised.
    const double value = kod.trimmed().toDouble(&ok);
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where kod = :kod"),
               {{QStringLiteral("kod"), ok ? QVariant(value) : QVariant(QMetaType::fromType<double>())}});
}

// The first three classes are also registered with a caption. TpdFlowType gets only its mapper,
// which its loading needs.
void RegisterFlowBooks()
{
    RegisterPDClass(TpdFlowAddress::Class(), TpdFlowAddress::GetClassCaption());
    RegisterPDClass(TpdFlowProgram::Class(), TpdFlowProgram::GetClassCaption());
    RegisterPDClass(TpdTask::Class(), TpdTask::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFlowAddress::Class(), TdmFlowAddress::Class());
    factory->RegisterClasses(TpdFlowProgram::Class(), TdmFlowProgram::Class());
    factory->RegisterClasses(TpdTask::Class(), TdmTask::Class());
    factory->RegisterClasses(TpdFlowType::Class(), TdmFlowType::Class());
}

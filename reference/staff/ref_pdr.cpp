/*
 * Finds departments by number, name or key, checks that a number is free, and ties the object's
 * properties to the columns of the table pdr. A TpdPdr method asks its mapper, through IDMPdr, to
 * open a select and then fetches the row into the object, so the select has to come first. Numbers
 * that arrive as text pass through one strict conversion before they reach the database.
 * RegisterPdr pairs the object class with its mapper, and the lookups depend on that pairing.
 */
#include "staff/ref_pdr.h"

#include "fw_ptr.h"
#include "nsi/ref_queries.h"

#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QPair>

#include <algorithm>
#include <optional>

namespace {

// A number given as text, or nothing when it is not a whole number.
std::optional<int> NumberOf(const QString &text)
{
    // Spaces around the number are allowed: " 12 " gives 12, while "12a", an empty text and a
    // value too large for an int give nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

TpdPdr *TpdPdr::CreateByName(TDMSession *session, const QString &name)
{
    return CreateFetched<TpdPdr, IDMPdr>(session, [&](IDMPdr *dm) { dm->SelectByName(name); });
}

bool TpdPdr::LoadByNum(const QString &num)
{
    // FetchObject reads the row of the select just opened, so nothing may open another select on
    // this mapper between the two calls.
    MapperInterface<IDMPdr>(this)->SelectByNum(num);
    return GetDMInterface()->FetchObject(this);
}

void TpdPdr::CheckNumUnique()
{
    // The department's own identifier is passed along so that its stored row does not count as a
    // duplicate of itself.
    if (MapperInterface<IDMPdr>(this)->NumExists(m_num, GetID()))
        throw Exception(QStringLiteral("Запись не уникальна."));
}

bool TpdPdr::LoadByKeyValue(const QVariant &value)
{
    // A key that is no number names no department (the database would refuse
    // to compare it with the number column).
    const std::optional<int> number = NumberOf(Variant::ToString(value));
    // The number is dereferenced only when the conversion succeeded, as && stops at an empty
    // optional.
    return number && LoadByFilterValues(QStringLiteral("num"), {*number});
}

bool TpdPdr::GetPropertyCaption(const QString &name, QString &caption) const
{
    static const QList<QPair<QLatin1String, QString>> captions = {{QLatin1String("Name"), QStringLiteral("Название")},
                                                                  {QLatin1String("Num"), QStringLiteral("Номер")},
                                                                  {QLatin1String("Address"), QStringLiteral("Адрес")}};
    // Property names match in any case, so "num" also gives "Номер"; a name that is not in the
    // table goes on to the base class.
    for (const auto &[property, text] : captions)
        if (name.compare(property, Qt::CaseInsensitive) == 0) {
            caption = text;
            return true;
        }
    return inherited::GetPropertyCaption(name, caption);
}

TSQLpdPdr::TSQLpdPdr(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("pdr"), QStringLiteral("pdr_id"), &TpdPdr::staticMetaObject)
{
    const QMetaObject *pd = &TpdPdr::staticMetaObject;
    // The property stands first and its column last, and the two may differ: NameFull is kept in
    // full_name.
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 9, QString(), QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("Address"), 0, 250, QString(), QStringLiteral("address"));
    CreateSyncedParam(pd, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("full_name"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, QString(), QStringLiteral("rem"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("IsFiscal"), 0, 9, QString(), QStringLiteral("is_fiscal"));
}

void TSQLpdPdr::SelectByNum(const QString &num)
{
    // Text that is no number matches no department.
    const std::optional<int> number = NumberOf(num);
    // The false condition still opens a select, so the fetch that follows has an empty result to
    // read. The parameter is passed only when the text contains :num.
    OpenSelect(this,
               GetSelectAllSQL() + (number ? QStringLiteral(" where num = :num") : QStringLiteral(" where 1 = 0")),
               number ? QVariantMap{{QStringLiteral("num"), *number}} : QVariantMap());
}

void TSQLpdPdr::SelectByName(const QString &name)
{
    // The database upper-cases the column and UpperCp1251 the parameter; both sides have to be
    // folded for the comparison to ignore case.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name.trimmed())}});
}

bool TSQLpdPdr::NumExists(int num, TObjectID id)
{
    // An empty result means that the number is free, hence the negation.
    return !SelectApart(this, GetSelectAllSQL() + QStringLiteral(" where num = :num and pdr_id <> :id"),
                        {{QStringLiteral("num"), num}, {QStringLiteral("id"), IDValue(id)}})
                ->IsEmpty();
}

QList<QPair<TObjectID, QString>> DepartmentsByName(TDMSession *session)
{
    TFWPtr<TpdPdrList> list(TPDList::CreateAll<TpdPdrList>(session, &TpdPdr::Class()));
    QList<QPair<TObjectID, QString>> departments;
    // Identifiers and names are copied out, so the result does not depend on the list of objects
    // after the return.
    for (int i = 0; i < list->GetCount(); ++i)
        departments << qMakePair(list->GetItem(i)->GetID(), list->GetItem(i)->Name());
    // Names that differ only in case compare as equal, and the stable sort leaves them in the
    // order they were loaded.
    std::stable_sort(departments.begin(), departments.end(),
                     [](const auto &a, const auto &b) { return a.second.compare(b.second, Qt::CaseInsensitive) < 0; });
    return departments;
}

TObjectID FindDepartmentByName(TDMSession *session, const QString &name)
{
    // The result is used without a null test, so CreateByName has to give an object even when no
    // row matches.
    TFWPtr<TpdPdr> department(TpdPdr::CreateByName(session, name));
    return department->GetID();
}

void RegisterPdr()
{
    RegisterPDClass(TpdPdr::Class(), TpdPdr::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPdr::Class(), TSQLpdPdr::Class());
}

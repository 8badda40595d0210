/*
 * Builds a person's short and full names from the three name parts, refuses to delete a person
 * whom employees refer to, and maps the person to the table people. A changed part goes through
 * SetNamePart, which hands over to DeriveNames. Deletion first asks the mapper, through IDMPeople,
 * for a referring employee and only then goes to the base class.
 */
#include "staff/ref_people.h"

#include "sql/sql_session.h"

QString FirstCharacter(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // A character beyond the basic plane takes two QChar units, so both are taken; a lone high
    // surrogate at the end gives one.
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}

QString TpdPeople::SexName() const
{
    switch (m_sex) {
    case 0: return QStringLiteral("Муж.");
    case 1: return QStringLiteral("Жен.");
    // A code other than 0 and 1 has no name and shows as empty text.
    default: return QString();
    }
}

void TpdPeople::SetNamePart(QString &field, const QString &value)
{
    // The names are derived again only when the part really changed and the object is idle;
    // otherwise Name and NameTo keep what they hold.
    if (SetStringValue(field, value) && IsIdle())
        DeriveNames();
}

void TpdPeople::DeriveNames()
{
    // "Иванов", "Иван", "Петрович" give "Иванов И.П."; without the second name the result is
    // "Иванов И.", as the last dot needs a second name.
    QString name = m_surname + QLatin1Char(' ') + FirstCharacter(m_firstName);
    if (!m_firstName.trimmed().isEmpty())
        name += QLatin1Char('.') + FirstCharacter(m_secondName);
    if (!m_secondName.trimmed().isEmpty())
        name += QLatin1Char('.');
    // Stored as values of this person: a person held as a reference must not
    // take its own derived name for a key and load somebody else.
    SetStringValue(m_name, name);
    // This overwrites NameTo, so a text typed there by hand lasts only until a name part next
    // changes.
    SetNameTo(m_surname + QLatin1Char(' ') + m_firstName + QLatin1Char(' ') + m_secondName);
}

void TpdPeople::Delete()
{
    // A person without an identifier has no row to refer to, so the query is skipped. The
    // exception comes before the base class deletes anything.
    if (HasID() && MapperInterface<IDMPeople>(this)->HasEmployees(GetID()))
        throw Exception(QStringLiteral("Нельзя удалить, имеются ссылки"));
    inherited::Delete();
}

bool TdmPeople::HasEmployees(TObjectID id)
{
    // One row is enough to answer, so the select stops at the first.
    return SelectValue(this, QStringLiteral("select first 1 id from employes where people_id = :id"),
                       {{QStringLiteral("id"), IDValue(id)}})
        .isValid();
}

TdmPeople::TdmPeople(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("people"), QStringLiteral("id"), &TpdPeople::staticMetaObject)
{
    const QMetaObject *pd = &TpdPeople::staticMetaObject;
    // Org and SexName have no parameter here because they are worked out from OrgID and Sex.
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Address"), 0, 250, QString(), QStringLiteral("Address"));
    CreateSyncedParam(pd, QStringLiteral("Telephone"), 0, 100, QString(), QStringLiteral("telephone"));
    CreateSyncedParam(pd, QStringLiteral("Passport"), 0, 250, QString(), QStringLiteral("Passport"));
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("Surname"), 0, 250, QString(), QStringLiteral("Surname"));
    CreateSyncedParam(pd, QStringLiteral("FirstName"), 0, 250, QString(), QStringLiteral("FirstName"));
    CreateSyncedParam(pd, QStringLiteral("SecondName"), 0, 250, QString(), QStringLiteral("SecondName"));
    CreateSyncedParam(pd, QStringLiteral("Sex"), 0, 9, QString(), QStringLiteral("Sex"));
    CreateSyncedParam(pd, QStringLiteral("DocType"), 0, 250, QString(), QStringLiteral("DocType"));
    CreateSyncedParam(pd, QStringLiteral("DocIssue"), 0, 250, QString(), QStringLiteral("DocIssue"));
    CreateSyncedParam(pd, QStringLiteral("DocDat"), 0, 0, QString(), QStringLiteral("DocDat"));
    CreateSyncedParam(pd, QStringLiteral("NameTo"), 0, 250, QString(), QStringLiteral("NameTo"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 500, QString(), QStringLiteral("Rem"));
    CreateSyncedParam(pd, QStringLiteral("Email"), 0, 50, QString(), QStringLiteral("email"));
}

void RegisterPeople()
{
    RegisterPDClass(TpdPeople::Class(), TpdPeople::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPeople::Class(), TdmPeople::Class());
}

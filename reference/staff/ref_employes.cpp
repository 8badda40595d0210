/*
 * Keeps employees, the same rows read as MOLs, and periods of non-working days, and ties their
 * properties to table columns. A data object asks its mapper for a selection through the mapper
 * interface, the mapper composes the SQL with named parameters and opens it, and the rows then
 * fill that object or a list. The working period of the user narrows a search by personnel number
 * when the caller asks for it. RegisterEmployes has to run before these classes are looked up
 * through the registries, since it pairs each data class with its mapper.
 */
#include "staff/ref_employes.h"

#include "fw_ptr.h"
#include "nsi/ref_queries.h"

#include "shell_session.h"
#include "shell_users.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

namespace {

// A bound of the working period as the user keeps it: the unset date (and
// the empty one) count as absent.
bool IsPeriodBound(TDateTime date)
{
    // SelectByTabNum puts both the SQL text and the parameter values through this one test, so a
    // placeholder and its value appear or vanish together.
    return date.value() > EmptyDateValue && date.value() != 0;
}

} // namespace

// The position in this list is what is_mol stores through IsMol.ValueIndex: 0 is "Нет", 2 is
// "Касса". Reordering or inserting names would change the meaning of rows already saved; a new
// kind belongs at the end.
const QStringList &MolKindNames()
{
    static const QStringList names = {QStringLiteral("Нет"), QStringLiteral("Полный"), QStringLiteral("Касса"),
                                      QStringLiteral("ТМЦ")};
    return names;
}

// Joins up to four alternatives with "or", because in SQL a comparison with null is not true and
// an open date needs its own "is null" line. With a period of days 10 to 20, an employee with
// dat_in 5 and no dat_out passes by the third line, one employed from 12 to 15 by the fourth, and
// one with dat_in 21 by none.
QString WorkingPeriodCondition(bool hasBegin, bool hasEnd)
{
    const QString outFrom = QStringLiteral("dat_out >= :period_begin");
    const QString inTill = QStringLiteral("dat_in <= :period_end");
    // The fourth line without its comparisons holds for every row.
    QStringList last;
    if (hasEnd)
        last << inTill;
    if (hasBegin)
        last << outFrom;
    // Without either bound there is nothing to compare, and the empty string tells the caller to
    // append no "and".
    if (last.isEmpty())
        return QString();
    QStringList second{QStringLiteral("dat_in is null")};
    if (hasBegin)
        second << outFrom;
    QStringList third{QStringLiteral("dat_out is null")};
    if (hasEnd)
        third << inTill;
    const QStringList lines{QStringLiteral("dat_in is null and dat_out is null"), second.join(QStringLiteral(" and ")),
                            third.join(QStringLiteral(" and ")), last.join(QStringLiteral(" and "))};
    // The outer brackets keep the alternatives together when the caller puts "and" before them;
    // without them a row could match by its dates alone, whatever its personnel number.
    return QStringLiteral("((") + lines.join(QStringLiteral(") or (")) + QStringLiteral("))");
}

// --- TpdEmployes ---

void TpdEmployes::SetTabNum(const QString &value)
{
    if (m_tabNum == value)
        return;
    // When AssignKeyValue has dealt with the value, this object's own number must not be
    // overwritten as well.
    if (AssignKeyValue(value))
        return;
    SetStringValue(m_tabNum, value);
    StoreKod(value);
}

TPickObject *TpdEmployes::IsMol()
{
    // Created on first use with this employee as owner, then reused, so later calls return the
    // same object.
    if (!m_isMol)
        m_isMol = TPickObject::CreateWithNames(this, MolKindNames());
    return m_isMol;
}

bool TpdEmployes::LoadByTabNum(const QString &tabNum, bool onlyWorking)
{
    // The selection has to be opened first, as FetchObject reads from it into this object.
    MapperInterface<IDMEmployes>(this)->SelectByTabNum(tabNum, onlyWorking);
    return GetDMInterface()->FetchObject(this);
}

bool TpdEmployes::TabNumExists()
{
    // The object's own identifier goes along so that its saved row is not taken for a duplicate.
    return MapperInterface<IDMEmployes>(this)->TabNumExists(m_tabNum, GetID());
}

QString TpdEmployes::GetDisplayText() const
{
    // Name() may load the referenced person and is therefore not const, hence the cast.
    return const_cast<TpdEmployes *>(this)->Name() + QStringLiteral(" таб. номер ") + m_tabNum;
}

// --- TSQLpdEmployes ---

TSQLpdEmployes::TSQLpdEmployes(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("employes"), QStringLiteral("id"), &TpdEmployes::staticMetaObject)
{
    // Each call ties a property path to a column; "IsMol.ValueIndex" reaches through the pick
    // object to its index. LinkID and OnlyB get no column here.
    const QMetaObject *pd = &TpdEmployes::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("PeopleID"), 0, 0, QStringLiteral("PEOPLE"), QStringLiteral("people_id"));
    CreateSyncedParam(pd, QStringLiteral("TabNum"), 0, 20, QString(), QStringLiteral("tabnum"));
    CreateSyncedParam(pd, QStringLiteral("PdrID"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    CreateSyncedParam(pd, QStringLiteral("PostID"), 0, 0, QStringLiteral("POST"), QStringLiteral("post_id"));
    CreateSyncedParam(pd, QStringLiteral("DatIn"), 0, 0, QString(), QStringLiteral("dat_in"));
    CreateSyncedParam(pd, QStringLiteral("DatOut"), 0, 0, QString(), QStringLiteral("dat_out"));
    CreateSyncedParam(pd, QStringLiteral("IsMol.ValueIndex"), 0, 1, QString(), QStringLiteral("is_mol"));
    CreateSyncedParam(pd, QStringLiteral("ImageFile"), 0, 250, QString(), QStringLiteral("image_file"));
}

void TSQLpdEmployes::SelectAll()
{
    OpenSelect(this, GetSelectAllSQL(), {});
}

void TSQLpdEmployes::SelectMol()
{
    // Every employee the program saved has is_mol set, kind "Нет" included:
    // the MOL lists have always shown them all.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where is_mol is not null"), {});
}

void TSQLpdEmployes::SelectMolByPdr(TObjectID pdrId)
{
    // A null department means no restriction, so the selection falls back to all MOLs.
    if (pdrId.isNull()) {
        SelectMol();
        return;
    }
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where is_mol is not null and pdr_id = :pdr_id"),
               {{QStringLiteral("pdr_id"), IDValue(pdrId)}});
}

// Unlike in SelectMolByPdr, a null identifier does not widen the selection: both comparisons stay
// in the query.
void TSQLpdEmployes::SelectMolByPdrPost(TObjectID pdrId, TObjectID postId)
{
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where is_mol is not null and pdr_id = :pdr_id and post_id = :post_id"),
               {{QStringLiteral("pdr_id"), IDValue(pdrId)}, {QStringLiteral("post_id"), IDValue(postId)}});
}

void TSQLpdEmployes::SelectByTabNum(const QString &tabNum, bool onlyWorking)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where tabnum = :tabnum");
    QVariantMap values{{QStringLiteral("tabnum"), tabNum}};
    if (onlyWorking) {
        const TDateTime begin = GetDateWPeriodBegin();
        const TDateTime end = GetDateWPeriodEnd();
        // With only the begin set, the text mentions :period_begin alone, and the inserts below
        // bind just that one.
        const QString condition = WorkingPeriodCondition(IsPeriodBound(begin), IsPeriodBound(end));
        if (!condition.isEmpty())
            sql += QStringLiteral(" and ") + condition;
        if (IsPeriodBound(begin))
            values.insert(QStringLiteral("period_begin"), QVariant::fromValue(begin));
        if (IsPeriodBound(end))
            values.insert(QStringLiteral("period_end"), QVariant::fromValue(end));
    }
    OpenSelect(this, sql, values);
}

// The subquery yields an employee once even if several salary records name the organisation, which
// a join would repeat.
void TSQLpdEmployes::SelectBySalaryOrg(TObjectID orgId)
{
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where id in (select employes_id from employes_salary where org_id = :org_id)"),
               {{QStringLiteral("org_id"), IDValue(orgId)}});
}

bool TSQLpdEmployes::TabNumExists(const QString &tabNum, TObjectID id)
{
    // Counts any other row with the number, working period or not, so former employees keep theirs
    // taken.
    return !SelectApart(this, GetSelectAllSQL() + QStringLiteral(" where tabnum = :tabnum and id <> :id"),
                        {{QStringLiteral("tabnum"), tabNum}, {QStringLiteral("id"), IDValue(id)}})
                ->IsEmpty();
}

// --- TpdEmployesSalaryFrez ---

TpdEmployesSalaryFrezList *TpdEmployesSalaryFrezList::CreateByEmployeePeriod(TFWObject *owner, TObjectID employeeId,
                                                                             TDateTime first, TDateTime last)
{
    return CreateListFromMapper<IDMEmployesSalaryFrez, TpdEmployesSalaryFrezList>(
        owner, &TpdEmployesSalaryFrez::Class(),
        [&](IDMEmployesSalaryFrez *dm) { dm->SelectByEmployeePeriod(employeeId, first, last); });
}

TdmEmployesSalaryFrez::TdmEmployesSalaryFrez(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdEmployesSalaryFrez::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("EmployesId"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
}

// Rows with employes_id 0 or null apply to everybody and come along with the employee's own. For
// days 10 to 20, a period 5 to 12 is taken, since 5 <= 20 and 12 >= 10, while 21 to 25 is not.
void TdmEmployesSalaryFrez::SelectByEmployeePeriod(TObjectID employeeId, TDateTime first, TDateTime last)
{
    // Every period that shares a day with first..last: also one that begins
    // before and ends after them, which a test of its two ends alone would
    // miss (the salary would pay such a month as worked). One empty end of a
    // period counts as open; a period without both ends is none.
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where (employes_id = :employes_id or employes_id = 0 or employes_id is null)"
                                  " and (dat_beg is null or dat_beg <= :last_day)"
                                  " and (dat_end is null or dat_end >= :first_day)"
                                  " and (dat_beg is not null or dat_end is not null)"),
               {{QStringLiteral("employes_id"), IDValue(employeeId)},
                {QStringLiteral("first_day"), QVariant::fromValue(first)},
                {QStringLiteral("last_day"), QVariant::fromValue(last)}});
}

void StoreUserMol(TDMSession *session)
{
    // Without a user or a MolID the constant "MOL" stays as it was; it is not cleared.
    if (!SessionUser() || SessionUser()->MolID().isNull())
        return;
    TFWPtr<TpdMol> mol(TFWObject::Create<TpdMol>(session));
    mol->Load(SessionUser()->MolID());
    // A MolID may point to no existing row; the object then has no identifier and is not stored.
    if (mol->HasID())
        SetMol(session, mol.get());
}

void RegisterEmployes()
{
    RegisterPDClass(TpdEmployes::Class(), TpdEmployes::GetClassCaption());
    RegisterPDClass(TpdMol::Class(), TpdMol::GetClassCaption());
    RegisterPDClass(TpdEmployesSalaryFrez::Class(), TpdEmployesSalaryFrez::GetClassCaption());
    // TpdMol needs its own pair although TSQLpdMol adds no selection of its own.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdEmployes::Class(), TSQLpdEmployes::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdMol::Class(), TSQLpdMol::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdEmployesSalaryFrez::Class(), TdmEmployesSalaryFrez::Class());
}

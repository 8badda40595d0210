/*
 * Computes and stores discount grants and binds their properties to database columns. The one real
 * calculation is CheckDiscount: it takes a period from the user's constants, sums the
 * organisation's invoices through an SQL file, looks up the discount type that sum reaches, then
 * writes state, turnover and period back to the record. The mapper constructors carry those same
 * fields to their tables. RegisterDiscountClasses pairs each object class with its mapper.
 */
#include "discounts/inv_discounts.h"

#include "dataset/fw_dataset.h"
#include "fw_ptr.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"
#include "works/inv_works.h"

#include <QDate>

// --- discount references of a work ---

TObjectID TpdFinEntDiscountRef::FinEntRabotyId() const
{
    return ObjectIDDef(m_raboty, m_rabotyId);
}

void TpdFinEntDiscountRef::SetFinEntRabotyId(TObjectID value)
{
    // Id and object describe the same reference, so both go to the helpers. Writing m_rabotyId
    // alone would leave an already loaded m_raboty pointing at the previous work.
    SetRefIDValue(SyncRefID(m_rabotyId, m_raboty), m_raboty, value);
}

TpdFinEntRaboty *TpdFinEntDiscountRef::FinEntRaboty()
{
    return GetRefObject(m_raboty, m_rabotyId);
}

TpdFinEntDiscountRefList *TpdFinEntDiscountRefList::CreateByRaboty(TFWObject *owner, TObjectID rabotyId)
{
    return TPDList::CreateByFilterValues<TpdFinEntDiscountRefList>(
        owner, QVariantList{IDValue(rabotyId)}, QStringLiteral("FinEntRabotyId"), &TpdFinEntDiscountRef::Class());
}

TdmFinEntDiscountRef::TdmFinEntDiscountRef(TDMSession *session) : TSQLObject3(session)
{
    // Each call ties a property, found by its name, to a column. The names are plain strings, so
    // renaming a Q_PROPERTY in the header needs the same change here; the compiler notices no
    // mismatch.
    const QMetaObject *pd = &TpdFinEntDiscountRef::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinDiscountTypeId"), 0, 0, QStringLiteral("FIN_DISCOUNT_TYPE"),
                      QStringLiteral("fin_discount_type_id"));
    CreateSyncedParam(pd, QStringLiteral("FinEntRabotyId"), 0, 0, QStringLiteral("FIN_ENT_RABOTY"),
                      QStringLiteral("fin_ent_raboty_id"));
    CreateSyncedParam(pd, QStringLiteral("Kol"), 0, 0, none, QStringLiteral("Kol"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
}

// --- discounts of organisations ---

const QStringList &TpdFinEntOrgDiscount::IsActiveNames()
{
    // The position of a name is the value stored in is_active, and CheckDiscount sets 1, 2 or 3 by
    // number. Reordering the names or inserting one in the middle would change the meaning of
    // stored rows.
    static const QStringList names{QStringLiteral("Откл."), QStringLiteral("Вкл."), QStringLiteral("Больше"),
                                   QStringLiteral("Меньше")};
    return names;
}

TPickObject *TpdFinEntOrgDiscount::IsActive()
{
    // Created on first use and then kept, so the index set by CheckDiscount sits in the same
    // object the mapper reads.
    if (!m_isActive)
        m_isActive = TPickObject::CreateWithNames(this, IsActiveNames());
    return m_isActive;
}

namespace {

// A date of the user's own constant; an unreadable one is the empty date.
TDateTime UserConstDate(const char *code)
{
    return ConstTextToDate(GetUserConstStr(QString::fromLatin1(code)), TDateTime(EmptyDateValue));
}

// The sum with VAT of the organisation's work invoices of the period.
double PeriodTurnover(TDMSession *session, TObjectID orgId, TDateTime from, TDateTime to)
{
    // The empty date lies before any date the database holds: the period
    // then starts at the first one.
    const TDateTime first = TDateTime::fromDate(QDate(1, 1, 1));
    TSQLParams params;
    params.SetValue(QStringLiteral("DatBeg"), QVariant::fromValue(from < first ? first : from));
    params.SetValue(QStringLiteral("DatEnd"), QVariant::fromValue(to));
    params.SetValue(QStringLiteral("OrgID"), IDValue(orgId));
    // The SQL text depends on the session's dialect, so a change to this query has to be made for
    // each dialect it exists in.
    const QString file = ResolveSQLFile(
        ClassSQLFileBase(QStringLiteral("fin_ent_accounts_doc"), QStringLiteral("CreateSummByPeriodOrg")),
        SQLDialectSuffix(IsInterBaseSession(session)));
    TDataSet *rows = OpenSQLFileByPath(session, &TpdFinEntOrgDiscount::Class(), nullptr, nullptr, QVariantList(),
                                       QVariantList(), file, &params);
    // No result or no row counts as a turnover of 0, which CheckDiscount then records like any
    // other sum.
    if (!rows || rows->IsEmpty())
        return 0;
    rows->First();
    return rows->FieldByName(QStringLiteral("psum_s_nds"))->AsFloat();
}

} // namespace

void TpdFinEntOrgDiscount::CheckDiscount()
{
    // Returns before any query or save, so the turnover and period recorded earlier stay as they
    // were.
    if (OrgId().isNull() || IsActive()->ValueIndex() == 0)
        return;
    const TDateTime from = UserConstDate("BAR_FILTER_FROM");
    const TDateTime to = UserConstDate("BAR_FILTER_TO");
    const double turnover = PeriodTurnover(GetSession(), OrgId(), from, to);
    // Only the first row is read below, so the order in which CreateBySumType returns its rows
    // decides which level counts as reached.
    TFWPtr<TpdFinDiscountTypeList> reached(ListBySQLFile<TpdFinDiscountTypeList>(
        GetSession(), TpdFinDiscountType::Class(), QStringLiteral("CreateBySumType"),
        {{QStringLiteral("PSumm"), turnover}, {QStringLiteral("lType"), 1}}, true));
    // When the turnover reaches no level the state stays as it was, while the turnover and period
    // below are still recorded.
    if (reached->GetCount() > 0) {
        const double level = reached->Item(0)->PSum();
        const double own = FinDiscountTypeId().isNull() ? 0 : FinDiscountType()->PSum();
        // The thresholds of the two types are compared, not their percentages. With a reached
        // level of 50000, a granted type of 50000 gives 1, one of 100000 gives 2, and one of 10000
        // or no type at all (0) gives 3.
        IsActive()->SetValueIndex(own == level ? 1 : own > level ? 2 : 3);
    }
    SetPsumMonth(turnover);
    // The empty date cannot be stored: such a bound is kept as no date.
    SetDatBeg(from.value() <= EmptyDateValue ? TDateTime() : from);
    SetDatEnd(to.value() <= EmptyDateValue ? TDateTime() : to);
    SaveKeepingModified();
}

TpdFinEntOrgDiscountList *TpdFinEntOrgDiscountList::CreateByOrg(TFWObject *owner, const QString &queryName,
                                                                TObjectID orgId)
{
    // Whichever query is named receives the organisation under the same parameter, aOrgID, so a
    // new query for this list must use that name too.
    return ListBySQLFile<TpdFinEntOrgDiscountList>(owner, TpdFinEntOrgDiscount::Class(), queryName,
                                                   {{QStringLiteral("aOrgID"), IDValue(orgId)}}, true);
}

TdmFinEntOrgDiscount::TdmFinEntOrgDiscount(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFinEntOrgDiscount::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("Percent"), 0, 0, none, QStringLiteral("Percent"));
    CreateSyncedParam(pd, QStringLiteral("PsumMonth"), 0, 0, none, QStringLiteral("psum_month"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Coefficient"), 0, 0, none, QStringLiteral("Coefficient"));
    CreateSyncedParam(pd, QStringLiteral("FinDiscountTypeId"), 0, 0, QStringLiteral("FIN_DISCOUNT_TYPE"),
                      QStringLiteral("fin_discount_type_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgTreeId"), 0, 0, QStringLiteral("ORG_TREE"), QStringLiteral("org_tree_id"));
    // The dotted name goes through the pick object to its index, so the number is stored and not
    // the caption.
    CreateSyncedParam(pd, QStringLiteral("IsActive.ValueIndex"), 0, 9, none, QStringLiteral("is_active"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, none, QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
}

void RegisterDiscountClasses()
{
    static bool registered = false;
    // A repeated call returns here, so several modules may ask for the registration without doing
    // it twice.
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinEntDiscountRef::Class(), TpdFinEntDiscountRef::GetClassCaption());
    RegisterPDClass(TpdFinEntOrgDiscount::Class(), TpdFinEntOrgDiscount::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinEntDiscountRef::Class(), TdmFinEntDiscountRef::Class());
    factory->RegisterClasses(TpdFinEntOrgDiscount::Class(), TdmFinEntOrgDiscount::Class());
}

/*
 * Binds work types and works to their tables and makes both known to the framework. Each mapper
 * constructor pairs the property names of its object class with the columns of its table, and
 * RegisterWorkClasses joins object class and mapper in the factory. Beside its plain fields a work
 * keeps a cached list of discount references, which DiscountRefs fills and Load drops.
 */
#include "works/inv_works.h"

#include "discounts/inv_discounts.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"

// --- work types ---

TdmFinEntTypeRaboty::TdmFinEntTypeRaboty(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_ent_type_raboty"), QStringLiteral("fin_ent_type_raboty_id"),
                 &TpdFinEntTypeRaboty::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinEntTypeRaboty::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, none, QStringLiteral("Kod"));
    // The width 500 equals name VARCHAR(500) in WorksTablesSQL; change the two together.
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 500, none, QStringLiteral("name"));
    // A reference passes width 0 and the name of the referenced book, where a plain column passes
    // an empty name.
    CreateSyncedParam(pd, QStringLiteral("FinDiscountTypeId"), 0, 0, QStringLiteral("FIN_DISCOUNT_TYPE"),
                      QStringLiteral("fin_discount_type_id"));
    CreateSyncedParam(pd, QStringLiteral("Discount1"), 0, 1, none, QStringLiteral("discount_1"));
    CreateSyncedParam(pd, QStringLiteral("Discount2"), 0, 1, none, QStringLiteral("discount_2"));
    CreateSyncedParam(pd, QStringLiteral("Extra"), 0, 1, none, QStringLiteral("Extra"));
}

// --- works ---

TpdFinEntDiscountRefList *TpdFinEntRaboty::DiscountRefs()
{
    // Null means not loaded yet. The list gets the work as its owner and is selected by the id
    // held at this moment.
    if (!m_discountRefs)
        m_discountRefs = TpdFinEntDiscountRefList::CreateByRaboty(this, GetID());
    return m_discountRefs;
}

void TpdFinEntRaboty::Load(TObjectID id)
{
    // The list belongs to the id loaded before, so it goes before the new id comes in. A pointer
    // taken earlier from DiscountRefs is dead from here on.
    delete m_discountRefs;
    // DiscountRefs tests this pointer; without the null it would hand out the deleted list.
    m_discountRefs = nullptr;
    TpdBaseNsi::Load(id);
}

TpdFinEntRabotyList *TpdFinEntRabotyList::CreateLikeShortName(TFWObject *owner, const QString &shortName,
                                                              const QString &condition)
{
    // The condition is the list's own where clause, built by the program;
    // the typed text is bound.
    TSQLParams params;
    params.SetValue(QStringLiteral("aShortName"), shortName);
    // The two lists run in parallel: shortName goes with aShortName and condition with aFilter, so
    // a new parameter must take the same position in both.
    return TPDList::CreateBySQLFile<TpdFinEntRabotyList>(
        owner, &TpdFinEntRaboty::Class(), QVariantList{shortName, condition},
        QVariantList{QStringLiteral("aShortName"), QStringLiteral("aFilter")}, QStringLiteral("CreateLikeShortName"),
        &params);
}

TdmFinEntRaboty::TdmFinEntRaboty(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_ent_raboty"), QStringLiteral("fin_ent_raboty_id"),
                 &TpdFinEntRaboty::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinEntRaboty::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, none, QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("EdizId"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 500, none, QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("IsReg"), 0, 1, none, QStringLiteral("is_reg"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 250, none, QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("FinEntTypeRabotyId"), 0, 0, QStringLiteral("FIN_ENT_TYPE_RABOTY"),
                      QStringLiteral("fin_ent_type_raboty_id"));
}

void RegisterWorkClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinEntTypeRaboty::Class(), TpdFinEntTypeRaboty::GetClassCaption());
    RegisterPDClass(TpdFinEntRaboty::Class(), TpdFinEntRaboty::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinEntTypeRaboty::Class(), TdmFinEntTypeRaboty::Class());
    factory->RegisterClasses(TpdFinEntRaboty::Class(), TdmFinEntRaboty::Class());
}

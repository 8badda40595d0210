/*
 * Stores units of measure and their ratios, and converts a price from one unit to another. A unit
 * keeps its ratios in a list read on first use and dropped when the unit is loaded again. The
 * object classes reach the database through mapper interfaces: a mapper method opens a selection,
 * and objects are then fetched from it. The SQL classes also map properties to columns, and
 * RegisterUnits pairs them with the object classes.
 */
#include "units/ref_units.h"

#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

// --- TpdEDIZ ---

TpdEDIZRecalcList *TpdEDIZ::RecalcList()
{
    if (!m_recalcList)
        m_recalcList = TpdEDIZRecalcList::CreateByUnit(this, GetID());
    return m_recalcList;
}

// The mapper call only opens the selection; FetchObject then fills this unit from it and gives the
// result.
bool TpdEDIZ::LoadByKeyValue(const QVariant &value)
{
    MapperInterface<IDMEDIZ>(this)->SelectByNameShort(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

// The ratios are looked up by this unit's identifier, so a unit without one skips them. Both
// deletions share one scope, and Done is reached only when neither has thrown.
void TpdEDIZ::Delete()
{
    TSaveScope scope(GetSession());
    if (HasID()) {
        TpdEDIZRecalcList *ratios = RecalcList();
        ratios->DeleteAll();
        ratios->SaveAll();
    }
    inherited::Delete();
    scope.Done();
}

void TpdEDIZ::Load(TObjectID id)
{
    // The cached list was selected by the identifier held before, so it is dropped here;
    // RecalcList then builds a new one.
    if (m_recalcList) {
        m_recalcList->Free();
        m_recalcList = nullptr;
    }
    inherited::Load(id);
}

TSQLEDIZ::TSQLEDIZ(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("ediz"), QStringLiteral("ediz_id"), &TpdEDIZ::staticMetaObject)
{
    const QMetaObject *pd = &TpdEDIZ::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("RoundTo"), 0, 9, QString(), QStringLiteral("round_to"));
    CreateSyncedParam(pd, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("name_full"));
    CreateSyncedParam(pd, QStringLiteral("NameShort"), 0, 50, QString(), QStringLiteral("name_short"));
    CreateSyncedParam(pd, QStringLiteral("FlagDel"), 0, 1, QString(), QStringLiteral("flag_del"));
    CreateSyncedParam(pd, QStringLiteral("Inword1"), 0, 20, QString(), QStringLiteral("inword1"));
    CreateSyncedParam(pd, QStringLiteral("Inword3"), 0, 20, QString(), QStringLiteral("inword3"));
    CreateSyncedParam(pd, QStringLiteral("Inword5"), 0, 20, QString(), QStringLiteral("inword5"));
    CreateSyncedParam(pd, QStringLiteral("InwordSum"), 0, 20, QString(), QStringLiteral("inwordsum"));
    CreateSyncedParam(pd, QStringLiteral("EDIZBaseID"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ed_iz_base_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
}

// Both sides are compared in upper case, so a key typed as "кг" also finds a unit stored as "Кг".
void TSQLEDIZ::SelectByNameShort(const QString &nameShort)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name_short) = :name"),
               {{QStringLiteral("name"), UpperCp1251(nameShort)}});
}

// --- ratios ---

TpdEDIZRecalcList *TpdEDIZRecalcList::CreateByUnit(TFWObject *owner, TObjectID unitId)
{
    return CreateListFromMapper<IDMEDIZRecalc, TpdEDIZRecalcList>(
        owner, &TpdEDIZRecalc::Class(), [&](IDMEDIZRecalc *dm) { dm->SelectByUnit(unitId); });
}

TpdEDIZRecalcList *TpdEDIZRecalcList::CreateByUnits(TFWObject *owner, TObjectID nominatorId, TObjectID denominatorId)
{
    return CreateListFromMapper<IDMEDIZRecalc, TpdEDIZRecalcList>(
        owner, &TpdEDIZRecalc::Class(),
        [&](IDMEDIZRecalc *dm) { dm->SelectByUnits(nominatorId, denominatorId); });
}

// Only the first ratio of the pair counts, and the reverse pair is not tried. With 1 t making 1000
// kg (Nom 1, DeNom 1000), a price of 5000 per ton becomes 5000 * 1 / 1000 = 5 per kilogram.
double TpdEDIZRecalcList::ConvertPrice(TFWObject *owner, TObjectID nominatorId, TObjectID denominatorId, double price)
{
    TpdEDIZRecalcList *ratios = CreateByUnits(owner, nominatorId, denominatorId);
    double result = price;
    if (ratios->GetCount() > 0) {
        const TpdEDIZRecalc *ratio = ratios->Item(0);
        if (ratio->DeNom() != 0)
            result = price * ratio->Nom() / ratio->DeNom();
    }
    // The list was made for this lookup alone, and its ratio is not used after this point.
    ratios->Free();
    return result;
}

TSQLEDIZRecalc::TSQLEDIZRecalc(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("ediz_recalc"), QStringLiteral("ed_iz_recalc_id"),
                 &TpdEDIZRecalc::staticMetaObject)
{
    const QMetaObject *pd = &TpdEDIZRecalc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("NominatorID"), 0, 0, QStringLiteral("ediz"), QStringLiteral("nominator_id"));
    CreateSyncedParam(pd, QStringLiteral("DeNominatorID"), 0, 0, QStringLiteral("ediz"),
                      QStringLiteral("denominator_id"));
    CreateSyncedParam(pd, QStringLiteral("Nom"), 6, 18, QString(), QStringLiteral("Numerator"));
    CreateSyncedParam(pd, QStringLiteral("DeNom"), 6, 18, QString(), QStringLiteral("Denominator"));
}

// One bound value serves both places of :id, so a ratio is found whichever side the unit stands
// on; deleting a unit relies on this.
void TSQLEDIZRecalc::SelectByUnit(TObjectID unitId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where nominator_id = :id or denominator_id = :id"),
               {{QStringLiteral("id"), IDValue(unitId)}});
}

void TSQLEDIZRecalc::SelectByUnits(TObjectID nominatorId, TObjectID denominatorId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where nominator_id = :nom and denominator_id = :denom"),
               {{QStringLiteral("nom"), IDValue(nominatorId)}, {QStringLiteral("denom"), IDValue(denominatorId)}});
}

void RegisterUnits()
{
    RegisterPDClass(TpdEDIZ::Class(), TpdEDIZ::GetClassCaption());
    RegisterPDClass(TpdEDIZRecalc::Class(), TpdEDIZRecalc::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdEDIZ::Class(), TSQLEDIZ::Class());
    factory->RegisterClasses(TpdEDIZRecalc::Class(), TSQLEDIZRecalc::Class());
}

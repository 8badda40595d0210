/*
 * Keeps accounting operations and their entry settings together in memory and maps both to their
 * tables. An operation reads its settings list on first use and owns it; a setting in such a list
 * takes its operation reference from the list's parent. Copying and importing run inside a save
 * scope and save the operation before its settings, because the settings refer to the operation's
 * identifier. The mappers bind properties to columns, and registration ties each class to its
 * mapper.
 */
#include "operations/wire_type_calc.h"

#include "entries_classes.h"
#include "fw_ptr.h"
#include "sql/sql_file_list.h"
#include "sql/sql_session.h"

// --- entry settings ---

TpdFinTypeCalcNew *TpdBalanceSettingNew::OwningOperation() const
{
    // Two steps up: the setting's parent must be a settings list and that list's parent an
    // operation. A setting held anywhere else gives null.
    auto *list = dynamic_cast<TpdBalanceSettingNewList *>(Parent());
    return list ? dynamic_cast<TpdFinTypeCalcNew *>(list->Parent()) : nullptr;
}

// This getter can write: inside an operation's list it first brings the stored reference in line
// with the owner, so a setting added before the operation had its identifier reports the right one
// later.
TObjectID TpdBalanceSettingNew::TypeCalcNewID()
{
    if (TpdFinTypeCalcNew *owner = OwningOperation())
        SetIDValue(m_typeCalcId, owner->GetID());
    return m_typeCalcId;
}

TpdBalanceSettingNewList *TpdBalanceSettingNewList::CreateByTypeCalc(TFWObject *owner, TObjectID typeCalcId)
{
    return CreateListFromMapper<IDMBalanceSettingNew, TpdBalanceSettingNewList>(
        owner, &TpdBalanceSettingNew::Class(), [&](IDMBalanceSettingNew *dm) { dm->SelectByTypeCalc(typeCalcId); });
}

// Keeps the reference of a setting equal to the operation whose list it enters. While the
// operation is loading, or when the list has no operation as parent, the reference is left alone.
void TpdBalanceSettingNewList::ChildAdded(TFWObject *child)
{
    TPDList::ChildAdded(child);
    auto *setting = dynamic_cast<TpdBalanceSettingNew *>(child);
    auto *owner = dynamic_cast<TpdFinTypeCalcNew *>(Parent());
    if (!setting || !owner || owner->Loading())
        return;
    // A setting moved in from another operation is saved with this one.
    if (setting->HasID() && setting->IsIdle())
        setting->SetTypeCalcNewID(owner->GetID());
    else
        setting->m_typeCalcId = owner->GetID();
}

// --- operations ---

TpdBalanceSettingNewList *TpdFinTypeCalcNew::BalanceSettingNewList()
{
    // An operation without an identifier has no stored rows to select, so it starts with an empty
    // list. The list is kept in m_settings until Load drops it.
    if (!m_settings) {
        m_settings =
            HasID() ? TpdBalanceSettingNewList::CreateByTypeCalc(this, GetID())
                    : TPDList::CreateFromDM<TpdBalanceSettingNewList>(this, nullptr, &TpdBalanceSettingNew::Class());
    }
    return m_settings;
}

void TpdFinTypeCalcNew::Load(TObjectID id)
{
    // The cached list belongs to the identifier held so far and is dropped before another one is
    // loaded. Loading the same non-null identifier again keeps the list, with the changes made in
    // it.
    if (m_settings && (id != GetID() || id.isNull())) {
        m_settings->Free();
        m_settings = nullptr;
    }
    inherited::Load(id);
}

void TpdFinTypeCalcNew::CopyWithSettings(TpdFinTypeCalcNew *source)
{
    // Done is called as the last step, so an exception in the middle leaves the scope without it.
    TSaveScope scope(GetSession());
    // Remembered because the assignment below takes over the source's properties; SetID then puts
    // this operation's identifier back.
    const TObjectID own = GetID();
    AssignProperties(source, &staticMetaObject);
    SetID(own);
    // The old settings go before the new ones are created in the same list; afterwards they could
    // not be told apart.
    BalanceSettingNewList()->DeleteAllAndSave();
    Save();
    TpdBalanceSettingNewList *from = source->BalanceSettingNewList();
    TpdBalanceSettingNewList *to = BalanceSettingNewList();
    for (int i = 0; i < from->GetCount(); ++i) {
        auto *setting = TFWObject::Create<TpdBalanceSettingNew>(to);
        setting->AssignProperties(from->Item(i), &TpdBalanceSettingNew::staticMetaObject);
        // The assignment brought the source's operation reference with it, so it is replaced
        // before the setting is saved.
        setting->SetTypeCalcNewID(GetID());
        setting->Save();
    }
    scope.Done();
}

void TpdFinTypeCalcNew::InternalCopyFrom(TPDObject *source, const QMetaObject *typeInfo, bool import, bool skipLists,
                                         bool assignNew)
{
    // Only an import from another operation gets the special treatment; a plain copy follows the
    // inherited way and keeps its process.
    auto *from = dynamic_cast<TpdFinTypeCalcNew *>(source);
    if (!import || !from) {
        inherited::InternalCopyFrom(source, typeInfo, import, skipLists, assignNew);
        return;
    }
    // The source's process stays out of the copy (an import would bring the
    // process along): the source does without it while it is copied.
    struct TProcessAside
    {
        TpdFinTypeCalcNew *op;
        TObjectID id;
        TpdFinProcessIn *ref;
        // Runs on an exception too, so the source gets its process back however the copy ends. A
        // process object that was fetched for the source in the meantime is freed first, as the
        // saved pointer replaces it.
        ~TProcessAside()
        {
            if (op->m_process && op->m_process != ref)
                op->m_process->Free();
            op->m_processId = id;
            op->m_process = ref;
        }
    } aside{from, from->m_processId, from->m_process};
    // Both the identifier and the loaded object are cleared, since either of them would let the
    // copy reach the process.
    from->m_processId = TObjectID();
    from->m_process = nullptr;
    TSaveScope scope(GetSession());
    inherited::InternalCopyFrom(source, typeInfo, import, skipLists, assignNew);
    SetFinProcessInId(TObjectID());
    SaveKeepingModified();
    TpdBalanceSettingNewList *settings = BalanceSettingNewList();
    // The identifier is read after the operation was saved, so the settings refer to the stored
    // row.
    for (int i = 0; i < settings->GetCount(); ++i)
        settings->Item(i)->SetTypeCalcNewID(GetID());
    settings->SaveAll();
    scope.Done();
}

TpdFinTypeCalcNewList *TpdFinTypeCalcNewList::CreateByProcess(TFWObject *owner, TObjectID processId)
{
    return TPDList::CreateByFilterValues<TpdFinTypeCalcNewList>(
        owner, {QVariant::fromValue(processId)}, QStringLiteral("FinProcessInId"), &TpdFinTypeCalcNew::Class());
}

TpdFinTypeCalcNewList *TpdFinTypeCalcNewList::CreateByProcessQuery(TFWObject *owner, const QString &queryName,
                                                                   TObjectID processId)
{
    return ListBySQLFile<TpdFinTypeCalcNewList>(owner, TpdFinTypeCalcNew::Class(), queryName,
                                                {{QStringLiteral("ProcessId"), processId.toDouble()}}, true);
}

// --- mappers ---

TdmFinTypeCalcNew::TdmFinTypeCalcNew(TDMSession *session) : TSQLObject3(session)
{
    // The shared columns as the finance operation types declare them.
    const QMetaObject *pd = &TpdFinTypeCalcNew::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 6, 18, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("FinProcessInId"), 0, 0, QStringLiteral("flow_process_in"),
                      QStringLiteral("flow_process_in_id"));
}

TSQLBalanceSettingNew::TSQLBalanceSettingNew(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdBalanceSettingNew::staticMetaObject;
    // Shorthand for a text column without a minimum size argument; 250 is the default, while
    // one-character flags and the long filter pass their own size.
    const auto text = [&](const char *property, const char *column, int size = 250) {
        CreateSyncedParam(pd, QLatin1String(property), 0, size, QString(), QLatin1String(column));
    };
    text("Dat", "dat");
    text("dt", "dt");
    text("kt", "kt");
    text("Currency", "currency");
    text("Kurs", "Kurs");
    text("PsummCurr", "psum_Curr");
    text("PSumNde", "psum_nde");
    text("Znak", "znak", 1);
    text("Info", "info");
    // Gives ten columns, ad1 to ad5 and ak1 to ak5, each named exactly like its property.
    for (const char *side : {"ad", "ak"}) {
        for (int i = 1; i <= 5; ++i) {
            const QString name = QLatin1String(side) + QString::number(i);
            CreateSyncedParam(pd, name, 0, 250, QString(), name);
        }
    }
    text("ConditionColumns", "condition_columns");
    text("ConditionSymbol", "condition_symbol");
    text("ConditionValues", "condition_values");
    text("LinesDoc", "line", 1);
    text("FilterSql", "filter_sql", 2000);
    CreateSyncedParam(pd, QStringLiteral("TypeCalcNewID"), 0, 0, QStringLiteral("fin_type_calc"),
                      QStringLiteral("type_calc_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void TSQLBalanceSettingNew::SelectByTypeCalc(TObjectID typeCalcId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where type_calc_id=") + IDToStr(typeCalcId), {});
}

void RegisterWireOperations()
{
    RegisterEntryClass(TpdFinTypeCalcNew::Class(), TdmFinTypeCalcNew::Class(), TpdFinTypeCalcNew::GetClassCaption());
    RegisterEntryClass(TpdBalanceSettingNew::Class(), TSQLBalanceSettingNew::Class(),
                       TpdBalanceSettingNew::GetClassCaption());
}

// Taken back in the reverse order of registration, settings before operations.
void UnregisterWireOperations()
{
    UnregisterPDClass(TpdBalanceSettingNew::Class());
    UnregisterPDClass(TpdFinTypeCalcNew::Class());
}

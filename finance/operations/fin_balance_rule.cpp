/*
 * Turns a rule's two references into names and carries rule rows between objects and the
 * fin_balance_rule table. A request for the rules of one process goes from CreateByProcessIn
 * through the mapper interface to SelectByProcessIn, and ReadFields fills the objects from the
 * rows. RegisterBalanceRules ties the class to its mapper, so it has to run before rules are read
 * or saved.
 */
#include "operations/fin_balance_rule.h"

#include "sql/sql_session.h"

QString TpdBalanceRule::ProcessInName()
{
    // The identifier is tested before the object is asked for, so a rule without a process causes
    // no lookup; HasID below then sorts out a reference that did not load.
    if (ProcessInID().isNull())
        return QString();
    TpdProcessIn *process = ProcessIn();
    return process && process->HasID() ? process->Name() : QString();
}

QString TpdBalanceRule::BalanceSettingShortName()
{
    if (BalanceSettingID().isNull())
        return QString();
    TpdBalanceSetting *setting = BalanceSetting();
    return setting && setting->HasID() ? setting->ShortName() : QString();
}

TpdBalanceRuleList *TpdBalanceRuleList::CreateByProcessIn(TFWObject *owner, TObjectID processId)
{
    return CreateListFromMapper<IDMBalanceRule, TpdBalanceRuleList>(
        owner, &TpdBalanceRule::Class(), [&](IDMBalanceRule *dm) { dm->SelectByProcessIn(processId); });
}

void TSQLBalanceRule::ReadFields(TPDObject *object)
{
    // The cast is unchecked: it holds because RegisterBalanceRules pairs this mapper with
    // TpdBalanceRule.
    auto *row = static_cast<TpdBalanceRule *>(object);
    row->SetProcessInID(ReadID(QStringLiteral("flow_process_in_id")));
    row->SetBalanceSettingID(ReadID(QStringLiteral("balance_setting_id")));
    row->SetOwner(ReadString(QStringLiteral("owner")));
    row->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
}

void TSQLBalanceRule::WriteFields(TPDObject *object)
{
    auto *row = static_cast<TpdBalanceRule *>(object);
    WriteID(QStringLiteral("flow_process_in_id"), row->ProcessInID());
    WriteID(QStringLiteral("balance_setting_id"), row->BalanceSettingID());
    WriteString(QStringLiteral("owner"), row->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), row->GetChangeTime());
}

void TSQLBalanceRule::SelectByProcessIn(TObjectID processId)
{
    // The condition is appended to the select-all text, which therefore must not end in a where or
    // order clause of its own.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where flow_process_in_id=") + IDToStr(processId), {});
}

void RegisterBalanceRules()
{
    RegisterPDClass(TpdBalanceRule::Class(), TpdBalanceRule::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBalanceRule::Class(), TSQLBalanceRule::Class());
}

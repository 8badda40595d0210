#pragma once

// An embedded database with the schema a new database gets from the shell,
// the reference books and the flow engine; the logged-in user ANNA (901)
// belongs to the group BUH (902) and not to KASSA (903).

#include "org_fixture.h"

#include "flow_module.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "fw_ptr.h"
#include "session/shell_state.h"
#include "shell_users.h"

class FlowTest : public OrgTest
{
protected:
    void RegisterModules() override
    {
        OrgTest::RegisterModules();
        RegisterFlowModule();
    }

    void SetUp() override
    {
        OrgTest::SetUp();
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (901, 'ANNA', '0')"));
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (902, 'BUH', '8')"));
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (903, 'KASSA', '8')"));
        Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (1, 902, 901)"));
        user = TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(901));
        SetSessionUser(user);
    }

    void TearDown() override
    {
        // The user, the constants and the rest of the log-in end with the
        // test's session, so that no later test finds them on a freed one.
        ClearSessionState();
        OrgTest::TearDown();
    }

    TpdProcessIn *NewProcess(const QString &kod, int treeNum, const QString &pdClass, const QString &form,
                             TDMSession *in = nullptr)
    {
        auto *process = New<TpdProcessIn>(in);
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(pdClass);
        process->SetForm(form);
        process->SetLoading(true);
        process->SetTreeNum(treeNum);
        process->SetLoading(false);
        process->Save();
        return process;
    }

    TpdProcessOut *AddEntry(TpdProcessIn *process, int kind, const QString &proc, int group = 0, int disable = 0)
    {
        TpdProcessOut *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        entry->TypeObject()->SetValueIndex(kind);
        entry->SetProcExport(proc);
        entry->SetName(proc);
        entry->SetDisable(disable);
        if (group)
            entry->SetUserGroupID(TObjectID::fromInt(group));
        return entry;
    }

    static QStringList Procs(TpdProcessOutList *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->ProcExport();
        result.sort();
        return result;
    }

    static QStringList Kods(TpdProcessInList *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->Kod();
        result.sort();
        return result;
    }

    TpdUserGroup *user = nullptr;
};

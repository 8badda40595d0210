// Business processes, their entries and the flow reference books on an
// embedded database with the schema a new database gets.

#include "flow_fixture.h"

#include <gtest/gtest.h>

// An empty proposal list means the table agrees with the class. Joining the proposals into the
// compared string makes a failure print the missing changes themselves, followed by the class
// name.
TEST_F(FlowTest, NewDatabaseHasTheTablesAndTheStatusRows)
{
    for (const TPDClass *pdClass : {&TpdProcessIn::Class(), &TpdProcessOut::Class(), &TpdFlowAddress::Class(),
                                    &TpdFlowProgram::Class(), &TpdTask::Class(), &TpdFlowType::Class()})
        EXPECT_EQ(StructureProposals(*pdClass).join(QLatin1Char(';')).toStdString(), std::string())
            << pdClass->MetaObject()->className();
    // Both ends of the status list, ids 1 and 6, are read by name. The row count of 6 then leaves
    // no room for extra or missing statuses.
    EXPECT_EQ(Scalar(QStringLiteral("select name from process_status where id = 1")).toString(),
              QStringLiteral("В работе"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from process_status where id = 6")).toString(),
              QStringLiteral("Проведен"));
    EXPECT_EQ(Rows(QStringLiteral("process_status")), 6);
}

TEST_F(FlowTest, EntriesAreListedByKindAndUserGroup)
{
    // Seven entries are added through objects and an eighth by SQL, so each list below can be
    // checked against a known total.
    TpdProcessIn *process = NewProcess(QStringLiteral("PL1"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormPay"));
    AddEntry(process, fekExport, QStringLiteral("Exp"));
    AddEntry(process, fekOpen, QStringLiteral("Open"));
    // The last argument disables the entry. It still appears in the close list, but not in a list
    // asked for enabled entries only.
    AddEntry(process, fekClose, QStringLiteral("Close"), 0, 1);
    AddEntry(process, fekPrint, QStringLiteral("Print"));
    AddEntry(process, fekCheck, QStringLiteral("CheckBuh"), 902);
    // Differs from the entry above by its user group, 903 instead of 902. The test user belongs to
    // 902 only, so this one stays out of the check list.
    AddEntry(process, fekCheck, QStringLiteral("CheckKassa"), 903);
    AddEntry(process, fekUpdateDoc, QStringLiteral("Change"));
    process->Save();
    session->Commit();
    // An entry stored with no kind is an outgoing one.
    Direct(QStringLiteral("insert into flow_process_out (id, process_in_id, proc_export) values (-5, %1, 'NoKind')")
               .arg(IDToStr(process->GetID())));

    // The process is read again by id, so its lists come from the stored rows, including the one
    // inserted behind the object's back.
    auto loaded = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process->GetID()));
    EXPECT_EQ(Procs(loaded->ProcessOutList()), (QStringList{"Exp", "NoKind"}));
    EXPECT_EQ(Procs(loaded->ProcessOpenList()), QStringList{"Open"});
    EXPECT_EQ(Procs(loaded->ProcessCloseList()), QStringList{"Close"});
    EXPECT_EQ(Procs(loaded->ProcessPrintList()), QStringList{"Print"});
    // The entry of a group the user is not in is absent from every list.
    EXPECT_EQ(Procs(loaded->ProcessCheckList()), QStringList{"CheckBuh"});
    EXPECT_EQ(Procs(loaded->ProcessUpdateList()), QStringList{"Change"});
    // Eight entries are stored and CheckKassa is hidden by its group, which leaves 7. The disabled
    // Close still counts here.
    EXPECT_EQ(loaded->ProcessList()->GetCount(), 7);
    EXPECT_EQ(loaded->ProcessOutList()->Item(0)->Disable(), 0);

    // Kind -1 selects entries of every kind and the final true drops the disabled ones: 7 visible
    // entries less Close give 6.
    auto enabled = MakeOwned(TpdProcessOutList::CreateByKind(session, -1, process->GetID(), true));
    EXPECT_FALSE(Procs(enabled.get()).contains(QStringLiteral("Close")));
    EXPECT_EQ(enabled->GetCount(), 6);
    // With false as the last argument the same finder returns the disabled entry too.
    auto closes = MakeOwned(TpdProcessOutList::CreateByKind(session, fekClose, process->GetID(), false));
    EXPECT_EQ(Procs(closes.get()), QStringList{"Close"});
}

TEST_F(FlowTest, FindersSelectTheirProcesses)
{
    // The apostrophes in this code and in the class TpdBill'X check that finders quote their
    // values; pasted in raw, they would end the SQL literal early.
    NewProcess(QStringLiteral("A'1"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormPay"));
    NewProcess(QStringLiteral("B2"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormOther"));
    NewProcess(QStringLiteral("C3"), 0, QStringLiteral("TpdBill'X"), QStringLiteral("TFormBill"));
    session->Commit();
    // Set by SQL because SetTreeNum refuses a node it cannot find. The doubled apostrophe is the
    // SQL spelling of A'1.
    Direct(QStringLiteral("update flow_process_in set tree_num = 77 where kod in ('A''1', 'C3')"));

    // This finder ignores letter case: "tpdpay" finds both processes stored with "TpdPay".
    auto byClass = MakeOwned(TpdProcessInList::CreateByPDClass(session, QStringLiteral("tpdpay")));
    EXPECT_EQ(Kods(byClass.get()), (QStringList{"A'1", "B2"}));
    auto quoted = MakeOwned(TpdProcessInList::CreateByPDClass(session, QStringLiteral("TpdBill'X")));
    EXPECT_EQ(Kods(quoted.get()), QStringList{"C3"});
    // Both conditions must hold. A'1 has the same class but another form, so only B2 is left.
    auto byForm = MakeOwned(
        TpdProcessInList::CreateByClassAndForm(session, QStringLiteral("TPDPAY"), QStringLiteral("tformother")));
    EXPECT_EQ(Kods(byForm.get()), QStringList{"B2"});
    auto byNode = MakeOwned(TpdProcessInList::CreateByTreeNum(session, 77));
    EXPECT_EQ(Kods(byNode.get()), (QStringList{"A'1", "C3"}));
    // Node 0 sets no condition on the tree: A'1 and C3 sit on node 77 and are still among the 3
    // found.
    auto classes = MakeOwned(
        TpdProcessInList::CreateByClassesAndTree(session, {QStringLiteral("TpdPay"), QStringLiteral("TpdBill'X")}, 0));
    EXPECT_EQ(classes->GetCount(), 3);
    auto classesOnNode = MakeOwned(TpdProcessInList::CreateByClassesAndTree(session, {QStringLiteral("TpdPay")}, 77));
    EXPECT_EQ(Kods(classesOnNode.get()), QStringList{"A'1"});
    // Class and form compare with letter case here; blanks add no condition.
    auto exact = MakeOwned(TpdProcessInList::CreateByTreeClassForm(session, 77, QStringLiteral("TpdPay"),
                                                                   QStringLiteral("TFormPay"), QStringLiteral("  ")));
    EXPECT_EQ(Kods(exact.get()), QStringList{"A'1"});
    // The same search as above with the class in lower case finds nothing, unlike CreateByPDClass.
    auto wrongCase = MakeOwned(
        TpdProcessInList::CreateByTreeClassForm(session, 77, QStringLiteral("tpdpay"), QStringLiteral("TFormPay")));
    EXPECT_EQ(wrongCase->GetCount(), 0);

    auto byKod = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("a'1")));
    EXPECT_TRUE(byKod->HasID());
    // The count leaves the process itself out: A'1 is stored once, so no other process shares its
    // code. The unsaved object below counts the stored B2, again without regard to case.
    EXPECT_EQ(byKod->CountSameKod(), 0);
    auto fresh = MakeOwned(New<TpdProcessIn>());
    fresh->SetKod(QStringLiteral("b2"));
    EXPECT_EQ(fresh->CountSameKod(), 1);
    // A code that is not found still gives an object, one without an id, so callers test HasID and
    // not the pointer.
    auto none = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("ZZ")));
    EXPECT_FALSE(none->HasID());
}

TEST_F(FlowTest, ProcessesOfATaskAndTheTaskBooks)
{
    auto task = MakeOwned(New<TpdTask>());
    // The code is stored as text, while CreateByTaskKod below takes it as the number 12.
    task->SetKod(QStringLiteral("12"));
    task->SetName(QStringLiteral("Касса"));
    task->Save();
    TpdProcessIn *process = NewProcess(QStringLiteral("T1"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    process->SetTaskID(task->GetID());
    process->Save();
    // This process has no task and must stay out of the selection by task.
    NewProcess(QStringLiteral("T2"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    auto ofTask = MakeOwned(TpdProcessInList::CreateByTaskKod(session, 12));
    EXPECT_EQ(Kods(ofTask.get()), QStringList{"T1"});
    EXPECT_EQ(process->TaskName(), QStringLiteral("Касса"));

    // The contact link table belongs to another product: without it the
    // selection fails like any failing statement.
    EXPECT_ANY_THROW(MakeOwned(TpdTaskList::CreateByContact(session, TObjectID::fromInt(1))));
}

TEST_F(FlowTest, AddressAndTypeAreFoundByTheirKeys)
{
    auto address = MakeOwned(New<TpdFlowAddress>());
    address->SetAdres(QStringLiteral("Банк'Клиент"));
    address->Save();
    auto type = MakeOwned(New<TpdFlowType>());
    type->SetKod(3);
    type->SetName(QStringLiteral("Платёжный"));
    type->Save();

    auto found = MakeOwned(New<TpdFlowAddress>());
    // The address key is compared without regard to case, and the apostrophe in it must survive
    // the lookup.
    EXPECT_TRUE(found->LoadByKeyValue(QStringLiteral("банк'клиент")));
    EXPECT_EQ(found->GetID(), address->GetID());
    auto foundType = MakeOwned(New<TpdFlowType>());
    // The key of a flow type is its number, so the value one object gives can load another.
    EXPECT_EQ(type->GetKeyValue().toString(), QStringLiteral("3"));
    EXPECT_TRUE(foundType->LoadByKeyValue(type->GetKeyValue()));
    EXPECT_EQ(foundType->Name(), QStringLiteral("Платёжный"));

    TpdProcessIn *process = NewProcess(QStringLiteral("AD"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    TpdProcessOut *entry = AddEntry(process, fekExport, QStringLiteral("Exp"));
    // Setting the address by its text looks it up in the address book and stores the id found,
    // whatever the letter case.
    entry->SetAddress(QStringLiteral("БАНК'КЛИЕНТ"));
    EXPECT_EQ(entry->PDAddressID(), address->GetID());
    // An unknown address raises EAbort before anything changes: the entry keeps the id set
    // earlier.
    EXPECT_THROW(entry->SetAddress(QStringLiteral("нет")), EAbort);
    EXPECT_EQ(entry->PDAddressID(), address->GetID());
    // Empty text is no lookup at all, it clears the reference.
    entry->SetAddress(QString());
    EXPECT_TRUE(entry->PDAddressID().isNull());
}

TEST_F(FlowTest, ALongNextProcessCodeIsKept)
{
    // The code set below is 20 characters long. A shorter column would cut or refuse it.
    TpdProcessIn *process = NewProcess(QStringLiteral("NX"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    AddEntry(process, fekExport, QStringLiteral("Exp"))->SetKodNextProcess(QStringLiteral("PAY_TO_BANK_ORDER_20"));
    process->Save();
    // The value is compared on a freshly loaded object, since the one in memory would hold the
    // full code even if the column had cut it.
    auto loaded = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process->GetID()));
    EXPECT_EQ(loaded->ProcessOutList()->Item(0)->KodNextProcess(), QStringLiteral("PAY_TO_BANK_ORDER_20"));
}

TEST_F(FlowTest, DeletingAProcessDeletesItsEntries)
{
    TpdProcessIn *process = NewProcess(QStringLiteral("DL"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    AddEntry(process, fekOpen, QStringLiteral("Open"));
    TpdProcessOut *check = AddEntry(process, fekCheck, QStringLiteral("Check"));
    TpdProcessOut *out = AddEntry(process, fekExport, QStringLiteral("Exp"));
    process->Save();
    // An outgoing entry that names a check entry of the same process.
    out->SetCheckProcID(check->GetID());
    // The second save stores a link from one entry to another in the same table. Deleting the
    // process has to cope with that reference whatever order the rows go in.
    process->Save();
    // Taken before the delete, so the last query does not depend on what the object holds
    // afterwards.
    const QString id = IDToStr(process->GetID());
    process->Delete();
    EXPECT_EQ(Rows(QStringLiteral("flow_process_out")), 0);
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"), QStringLiteral("id = ") + id), 0);
}

TEST_F(FlowTest, UnknownTreeNodeIsRefused)
{
    auto process = MakeOwned(New<TpdProcessIn>());
    try {
        process->SetTreeNum(987654);
        // FAIL returns from the test and throws nothing, so the handler below sees only what
        // SetTreeNum raised.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Узел дерева 987654не найден"));
    }
    // The node is checked before it is stored, so a refused number leaves the old value of 0.
    EXPECT_EQ(process->TreeNum(), 0);
}

// Business processes, their entries and the flow reference books on an
// embedded database with the schema a new database gets.

#include "flow_fixture.h"

#include <gtest/gtest.h>

// Exercises business processes, the entries that hang on them and the reference books they use,
// against a freshly made schema. Most tests store objects through the fixture's session, read them
// back through a finder or by ID, and compare codes, procedure names or counts. Plain SQL through
// Direct sets up states the objects would not write themselves, such as an entry without a kind,
// and tables the new schema lacks. Where a check reads from outside the session, the session is
// committed first, since pending changes do not show there.
TEST_F(FlowTest, NewDatabaseHasTheTablesAndTheStatusRows)
{
    // The proposals are joined into one text, so a failure prints what the table lacks; an empty
    // text means table and mapper agree.
    for (const TPDClass *pdClass : {&TpdProcessIn::Class(), &TpdProcessOut::Class(), &TpdFlowAddress::Class(),
                                    &TpdFlowProgram::Class(), &TpdTask::Class(), &TpdFlowType::Class()})
        EXPECT_EQ(StructureProposals(*pdClass).join(QLatin1Char(';')).toStdString(), std::string())
            << pdClass->MetaObject()->className();
    EXPECT_EQ(Scalar(QStringLiteral("select name from process_status where id = 1")).toString(),
              QStringLiteral("В работе"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from process_status where id = 6")).toString(),
              QStringLiteral("Проведен"));
    // Together with the two names above, the exact count catches a row added to or lost from the
    // seeded statuses.
    EXPECT_EQ(Rows(QStringLiteral("process_status")), 6);
}

TEST_F(FlowTest, EntriesAreListedByKindAndUserGroup)
{
    // The entries cover each kind once, with two checks for different user groups. The fourth
    // argument of AddEntry is the group, 0 for none, and the fifth is the disabled mark, set just
    // for Close.
    TpdProcessIn *process = NewProcess(QStringLiteral("PL1"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormPay"));
    AddEntry(process, fekExport, QStringLiteral("Exp"));
    AddEntry(process, fekOpen, QStringLiteral("Open"));
    AddEntry(process, fekClose, QStringLiteral("Close"), 0, 1);
    AddEntry(process, fekPrint, QStringLiteral("Print"));
    AddEntry(process, fekCheck, QStringLiteral("CheckBuh"), 902);
    AddEntry(process, fekCheck, QStringLiteral("CheckKassa"), 903);
    AddEntry(process, fekUpdateDoc, QStringLiteral("Change"));
    process->Save();
    // Committed before the plain insert below, because that row refers to the process by its ID.
    session->Commit();
    // An entry stored with no kind is an outgoing one.
    Direct(QStringLiteral("insert into flow_process_out (id, process_in_id, proc_export) values (-5, %1, 'NoKind')")
               .arg(IDToStr(process->GetID())));

    // Loaded as a new object, since the entry inserted by SQL is unknown to the one that was
    // saved.
    auto loaded = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process->GetID()));
    EXPECT_EQ(Procs(loaded->ProcessOutList()), (QStringList{"Exp", "NoKind"}));
    EXPECT_EQ(Procs(loaded->ProcessOpenList()), QStringList{"Open"});
    EXPECT_EQ(Procs(loaded->ProcessCloseList()), QStringList{"Close"});
    EXPECT_EQ(Procs(loaded->ProcessPrintList()), QStringList{"Print"});
    // The entry of a group the user is not in is absent from every list.
    EXPECT_EQ(Procs(loaded->ProcessCheckList()), QStringList{"CheckBuh"});
    EXPECT_EQ(Procs(loaded->ProcessUpdateList()), QStringList{"Change"});
    // Seven entries were added and one inserted, which makes 8; CheckKassa belongs to group 903
    // and drops out, leaving 7. The disabled Close still counts.
    EXPECT_EQ(loaded->ProcessList()->GetCount(), 7);
    EXPECT_EQ(loaded->ProcessOutList()->Item(0)->Disable(), 0);

    // Kind -1 stands for every kind, and the last argument leaves out disabled entries: 7 without
    // Close is 6.
    auto enabled = MakeOwned(TpdProcessOutList::CreateByKind(session, -1, process->GetID(), true));
    EXPECT_FALSE(Procs(enabled.get()).contains(QStringLiteral("Close")));
    EXPECT_EQ(enabled->GetCount(), 6);
    // With the last argument false the disabled entry is returned, as it is in the process's own
    // list.
    auto closes = MakeOwned(TpdProcessOutList::CreateByKind(session, fekClose, process->GetID(), false));
    EXPECT_EQ(Procs(closes.get()), QStringList{"Close"});
    // An entry in a process's list answers that process; a loose one loads it.
    EXPECT_EQ(loaded->ProcessOpenList()->Item(0)->GetProcessIn(), loaded.get());
    // This list was read without a process object, so the entry has to fetch its process. The next
    // check wants the same pointer twice, meaning the fetched object is kept and not loaded again
    // for each call.
    EXPECT_EQ(closes->Item(0)->GetProcessIn()->Kod(), QStringLiteral("PL1"));
    EXPECT_EQ(closes->Item(0)->GetProcessIn(), closes->Item(0)->GetProcessIn());
}

TEST_F(FlowTest, FindersSelectTheirProcesses)
{
    // The apostrophes in a code and in a class name would break a statement that puts the text in
    // unquoted, so these finders must escape their arguments.
    NewProcess(QStringLiteral("A'1"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormPay"));
    NewProcess(QStringLiteral("B2"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormOther"));
    NewProcess(QStringLiteral("C3"), 0, QStringLiteral("TpdBill'X"), QStringLiteral("TFormBill"));
    session->Commit();
    // Written by SQL because SetTreeNum checks the node. The doubled apostrophe is the SQL
    // spelling of A'1.
    Direct(QStringLiteral("update flow_process_in set tree_num = 77 where kod in ('A''1', 'C3')"));

    // The class is asked for in lower case and still finds both TpdPay processes, in the order of
    // their codes.
    auto byClass = MakeOwned(TpdProcessInList::CreateByPDClass(session, QStringLiteral("tpdpay")));
    EXPECT_EQ(Kods(byClass.get()), (QStringList{"A'1", "B2"}));
    auto quoted = MakeOwned(TpdProcessInList::CreateByPDClass(session, QStringLiteral("TpdBill'X")));
    EXPECT_EQ(Kods(quoted.get()), QStringList{"C3"});
    // A'1 has the same class but the form TFormPay, so the form condition alone separates it from
    // B2.
    auto byForm = MakeOwned(
        TpdProcessInList::CreateByClassAndForm(session, QStringLiteral("TPDPAY"), QStringLiteral("tformother")));
    EXPECT_EQ(Kods(byForm.get()), QStringList{"B2"});
    auto byNode = MakeOwned(TpdProcessInList::CreateByTreeNum(session, 77));
    EXPECT_EQ(Kods(byNode.get()), (QStringList{"A'1", "C3"}));
    // Tree number 0 sets no condition: A'1 and C3 sit on node 77 and are still among the 3 found.
    auto classes = MakeOwned(
        TpdProcessInList::CreateByClassesAndTree(session, {QStringLiteral("TpdPay"), QStringLiteral("TpdBill'X")}, 0));
    EXPECT_EQ(classes->GetCount(), 3);
    // With a real node both conditions hold at once: B2 has the class but not the node, C3 has the
    // node but not the class.
    auto classesOnNode = MakeOwned(TpdProcessInList::CreateByClassesAndTree(session, {QStringLiteral("TpdPay")}, 77));
    EXPECT_EQ(Kods(classesOnNode.get()), QStringList{"A'1"});
    // Class and form compare with letter case here; blanks add no condition.
    auto exact = MakeOwned(TpdProcessInList::CreateByTreeClassForm(session, 77, QStringLiteral("TpdPay"),
                                                                   QStringLiteral("TFormPay"), QStringLiteral("  ")));
    EXPECT_EQ(Kods(exact.get()), QStringList{"A'1"});
    // The same node and form as before, with only the class in lower case, find nothing. The other
    // finders by class ignore case, so they cannot stand in for this one.
    auto wrongCase = MakeOwned(
        TpdProcessInList::CreateByTreeClassForm(session, 77, QStringLiteral("tpdpay"), QStringLiteral("TFormPay")));
    EXPECT_EQ(wrongCase->GetCount(), 0);

    // The code is found in the other letter case. CountSameKod then gives 0, because a stored
    // process does not count itself as a duplicate.
    auto byKod = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("a'1")));
    EXPECT_TRUE(byKod->HasID());
    EXPECT_EQ(byKod->CountSameKod(), 0);
    // Never saved, so there is no own row to leave out: "b2" meets the stored B2 and the count is
    // 1.
    auto fresh = MakeOwned(New<TpdProcessIn>());
    fresh->SetKod(QStringLiteral("b2"));
    EXPECT_EQ(fresh->CountSameKod(), 1);
    // An unknown code gives an object without an ID, not a null pointer, so callers have to test
    // HasID.
    auto none = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("ZZ")));
    EXPECT_FALSE(none->HasID());
}

// A close exports to the next process of each entry: the entries' read finds
// it by code as CreateByKod does, whatever the letter case, and finds none
// for a code no process has. An entry with no code matches a process whose
// code is empty, as a look-up by the empty code does.
TEST_F(FlowTest, EntriesComeWithTheNextProcessOfTheirCode)
{
    // A Cyrillic code makes the case-blind comparison cover more than Latin letters: "след-1" has
    // to find "След-1".
    TpdProcessIn *target = NewProcess(QStringLiteral("След-1"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    TpdProcessIn *process = NewProcess(QStringLiteral("SRC"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    // One entry for each way a code can meet the processes. The procedure name identifies the
    // entry again when the list is read back.
    const struct
    {
        const char *proc;
        QString kod;
        bool found;
    } cases[] = {
        {"Same", QStringLiteral("След-1"), true},
        {"Lower", QStringLiteral("след-1"), true},
        {"Unknown", QStringLiteral("НЕТ"), false},
        {"Empty", QString(), false},
    };
    for (const auto &item : cases)
        AddEntry(process, fekExport, QString::fromLatin1(item.proc))->SetKodNextProcess(item.kod);
    // Only an export goes to a next process: a close entry's code finds none.
    AddEntry(process, fekClose, QStringLiteral("Closing"))->SetKodNextProcess(QStringLiteral("След-1"));
    process->Save();
    session->Commit();

    auto entries = MakeOwned(TpdProcessOutList::CreateByKind(session, fekExport, process->GetID(), false));
    // An ASSERT, since with a wrong count the loop could pass without having looked at all four
    // entries.
    ASSERT_EQ(entries->GetCount(), 4);
    for (int i = 0; i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        // The plain look-up by code serves as the yardstick. Where it finds nothing its object has
        // no ID, and the entry's ID must be null too, so the comparison covers the misses as well.
        auto byKod = MakeOwned(TpdProcessIn::CreateByKod(session, entry->KodNextProcess()));
        EXPECT_EQ(entry->FoundNextProcessID(), byKod->GetID()) << entry->ProcExport().toStdString();
        const bool found =
            entry->ProcExport() == QLatin1String("Same") || entry->ProcExport() == QLatin1String("Lower");
        // The second check names the expected process outright; without it, two look-ups that were
        // wrong in the same way would still agree.
        EXPECT_EQ(entry->FoundNextProcessID(), found ? target->GetID() : TObjectID())
            << entry->ProcExport().toStdString();
    }
    auto closing = MakeOwned(TpdProcessOutList::CreateByKind(session, fekClose, process->GetID(), false));
    // Item(0) below needs exactly this one entry, so the test stops here if it is absent.
    ASSERT_EQ(closing->GetCount(), 1);
    EXPECT_TRUE(closing->Item(0)->FoundNextProcessID().isNull());

    // A process of empty code is the next one of the entry without a code.
    Direct(QStringLiteral("update flow_process_in set kod = '' where id = %1").arg(IDToStr(target->GetID())));
    // Read again because the next process comes with the entries. The target has now lost its
    // code, so Same and Lower find nothing, and Empty, which found nothing before, gets the
    // target's ID.
    entries.reset(TpdProcessOutList::CreateByKind(session, fekExport, process->GetID(), false));
    for (int i = 0; i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        auto byKod = MakeOwned(TpdProcessIn::CreateByKod(session, entry->KodNextProcess()));
        EXPECT_EQ(entry->FoundNextProcessID(), byKod->GetID()) << entry->ProcExport().toStdString();
        const bool found = entry->ProcExport() == QLatin1String("Empty");
        EXPECT_EQ(entry->FoundNextProcessID(), found ? target->GetID() : TObjectID())
            << entry->ProcExport().toStdString();
    }
}

TEST_F(FlowTest, ProcessesOfATaskAndTheTaskBooks)
{
    auto task = MakeOwned(New<TpdTask>());
    // The code is kept as text, while CreateByTaskKod below is called with the number 12.
    task->SetKod(QStringLiteral("12"));
    task->SetName(QStringLiteral("Касса"));
    task->Save();
    TpdProcessIn *process = NewProcess(QStringLiteral("T1"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    process->SetTaskID(task->GetID());
    process->Save();
    // A second process without a task; if the finder ignored the task, T2 would appear next to T1.
    NewProcess(QStringLiteral("T2"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    auto ofTask = MakeOwned(TpdProcessInList::CreateByTaskKod(session, 12));
    EXPECT_EQ(Kods(ofTask.get()), QStringList{"T1"});
    // The process stores just the task's ID, so the name has to come from the task itself.
    EXPECT_EQ(process->TaskName(), QStringLiteral("Касса"));

    // The contact link table belongs to another product: without it the
    // selection fails like any failing statement.
    EXPECT_ANY_THROW(MakeOwned(TpdTaskList::CreateByContact(session, TObjectID::fromInt(1))));
}

TEST_F(FlowTest, AddressAndTypeAreFoundByTheirKeys)
{
    // The apostrophe tests quoting, and the look-ups below use other letter cases of the same
    // Cyrillic name.
    auto address = MakeOwned(New<TpdFlowAddress>());
    address->SetAdres(QStringLiteral("Банк'Клиент"));
    address->Save();
    auto type = MakeOwned(New<TpdFlowType>());
    type->SetKod(3);
    type->SetName(QStringLiteral("Платёжный"));
    type->Save();

    auto found = MakeOwned(New<TpdFlowAddress>());
    // LoadByKeyValue fills the object it is called on and tells by its result whether a row was
    // found; the ID comparison shows it is the right one.
    EXPECT_TRUE(found->LoadByKeyValue(QStringLiteral("банк'клиент")));
    EXPECT_EQ(found->GetID(), address->GetID());
    auto foundType = MakeOwned(New<TpdFlowType>());
    // The number 3 is handed out as the text "3", and that same value must be accepted back as a
    // key by the next look-up.
    EXPECT_EQ(type->GetKeyValue().toString(), QStringLiteral("3"));
    EXPECT_TRUE(foundType->LoadByKeyValue(type->GetKeyValue()));
    EXPECT_EQ(foundType->Name(), QStringLiteral("Платёжный"));

    TpdProcessIn *process = NewProcess(QStringLiteral("AD"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    TpdProcessOut *entry = AddEntry(process, fekExport, QStringLiteral("Exp"));
    // The entry keeps the address's ID and not the text, so an assignment by name is a look-up.
    entry->SetAddress(QStringLiteral("БАНК'КЛИЕНТ"));
    EXPECT_EQ(entry->PDAddressID(), address->GetID());
    // A name without an address raises EAbort, and the next line shows that the earlier choice
    // survives the failed assignment.
    EXPECT_THROW(entry->SetAddress(QStringLiteral("нет")), EAbort);
    EXPECT_EQ(entry->PDAddressID(), address->GetID());
    // An empty name is not looked up as an unknown one: it clears the address without an
    // exception.
    entry->SetAddress(QString());
    EXPECT_TRUE(entry->PDAddressID().isNull());
}

TEST_F(FlowTest, ALongNextProcessCodeIsKept)
{
    TpdProcessIn *process = NewProcess(QStringLiteral("NX"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    // This code has 20 characters. A shorter column or a cut in the mapper would show in the
    // comparison after loading.
    AddEntry(process, fekExport, QStringLiteral("Exp"))->SetKodNextProcess(QStringLiteral("PAY_TO_BANK_ORDER_20"));
    process->Save();
    auto loaded = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process->GetID()));
    EXPECT_EQ(loaded->ProcessOutList()->Item(0)->KodNextProcess(), QStringLiteral("PAY_TO_BANK_ORDER_20"));
}

TEST_F(FlowTest, DeletingAProcessDeletesItsEntries)
{
    TpdProcessIn *process = NewProcess(QStringLiteral("DL"), 0, QStringLiteral("TpdPay"), QStringLiteral("F"));
    AddEntry(process, fekOpen, QStringLiteral("Open"));
    TpdProcessOut *check = AddEntry(process, fekCheck, QStringLiteral("Check"));
    TpdProcessOut *out = AddEntry(process, fekExport, QStringLiteral("Exp"));
    // The first save gives the check entry the ID that the outgoing entry then refers to, hence
    // the two saves.
    process->Save();
    // An outgoing entry that names a check entry of the same process.
    out->SetCheckProcID(check->GetID());
    process->Save();
    // Taken before the deletion, so the check below does not depend on what the object still holds
    // afterwards.
    const QString id = IDToStr(process->GetID());
    // One entry now refers to another of the same process, so the deletion has to cope with that
    // reference as well as with the entries' link to their process.
    process->Delete();
    EXPECT_EQ(Rows(QStringLiteral("flow_process_out")), 0);
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"), QStringLiteral("id = ") + id), 0);
}

TEST_F(FlowTest, UnknownTreeNodeIsRefused)
{
    auto process = MakeOwned(New<TpdProcessIn>());
    try {
        // FAIL is reached just when no exception comes, and it ends the test at once. The handler
        // then compares the whole text, including the number asked for.
        process->SetTreeNum(987654);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Узел дерева 987654не найден"));
    }
    // The refused number must not stay behind: the process keeps the 0 it had before.
    EXPECT_EQ(process->TreeNum(), 0);
}

TEST_F(FlowTest, ChoosingANodeTakesTheDataFormsFacts)
{
    // Ties the form to its data class. Node 7011 supplies the form, and this registration supplies
    // the class that the process takes over.
    RegisterDataForm(QStringLiteral("TFormEDIZ"), QStringLiteral("TpdEDIZ"));
    auto process = MakeOwned(New<TpdProcessIn>());
    // Setting the number also sets TreeID, which is the number negated, and fills class and name.
    // The code stays empty on this path.
    process->SetTreeNum(7011);
    EXPECT_EQ(process->TreeID(), TObjectID::fromInt(-7011));
    EXPECT_EQ(process->PDSClass(), QStringLiteral("TpdEDIZ"));
    EXPECT_EQ(process->Name(), QStringLiteral("Единицы измерения"));
    EXPECT_TRUE(process->Kod().isEmpty());

    // A node chosen for an empty process also gives it its number as code.
    auto fresh = MakeOwned(New<TpdProcessIn>());
    // The other way in, by ID: -7011 gives the number 7011. Unlike SetTreeNum, this call also
    // fills the empty code, with "7011".
    fresh->SetTreeID(TObjectID::fromInt(-7011));
    EXPECT_EQ(fresh->TreeNum(), 7011);
    EXPECT_EQ(fresh->Kod(), QStringLiteral("7011"));
    EXPECT_EQ(fresh->PDSClass(), QStringLiteral("TpdEDIZ"));

    // A node whose form is no data form.
    try {
        // The node exists, but its form TFormCurrency is not registered as a data form, so the
        // choice is refused and the process stays on 7011.
        process->SetTreeNum(6009);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Форма TFormCurrencyне найдена"));
    }
    EXPECT_EQ(process->TreeNum(), 7011);
    // Zero means no node: it is accepted and makes the TreeID null, where an unknown number such
    // as 987654 raises.
    process->SetTreeNum(0);
    EXPECT_TRUE(process->TreeID().isNull());
}

TEST_F(FlowTest, ServiceRulesSelectProcesses)
{
    // The service tables are not part of the new database's schema, so the test creates them with
    // the columns the selection needs.
    Direct(QStringLiteral("create table scs_service (id numeric(18,0), flow_process_in_id numeric(18,0),"
                          " bso_form_id numeric(18,0), scs_type_operation_id numeric(18,0), is_not_found numeric(1,0),"
                          " is_for_sabre numeric(1,0), is_for_amadeus numeric(1,0), is_for_sirena numeric(1,0),"
                          " is_for_galileo numeric(1,0), is_for_gabriel numeric(1,0))"));
    Direct(QStringLiteral("create table scs_type_operation_rule (scs_type_operation_in_id numeric(18,0),"
                          " scs_type_operation_out_id numeric(18,0))"));
    // Maps the short codes to the stored IDs, which the service rows below refer to.
    QMap<QString, TObjectID> ids;
    for (const char *kod : {"S1", "S2", "S3", "S4", "S5"})
        ids[QLatin1String(kod)] =
            MakeOwned(NewProcess(QLatin1String(kod), 0, QStringLiteral("TpdPay"), QStringLiteral("F")))->GetID();
    session->Commit();
    // Adds one service row for a process. The blank form comes as text so that "null" can be
    // passed as well as a number, and the static counter numbers the rows from 1. Of the last four
    // columns one is 0 and three are null, so both spellings of "not for this system" occur.
    auto service = [&](const char *kod, const QString &bso, int op, int notFound, int sabre) {
        static int row = 0;
        Direct(QStringLiteral("insert into scs_service values (%1, %2, %3, %4, %5, %6, null, 0, null, null)")
                   .arg(++row)
                   .arg(IDToStr(ids[QLatin1String(kod)]), bso)
                   .arg(op)
                   .arg(notFound)
                   .arg(sabre));
    };
    // S1 is the plain case and each other row differs from it in one column: S2 has no blank form,
    // S3 is marked not found, S4 is for Sabre and S5 has operation type 2.
    service("S1", QStringLiteral("10"), 1, 0, 0);
    service("S2", QStringLiteral("null"), 1, 0, 0);
    service("S3", QStringLiteral("10"), 1, 1, 0);
    service("S4", QStringLiteral("10"), 1, 0, 1);
    service("S5", QStringLiteral("10"), 2, 0, 0);
    // Lets the incoming operation type 2 lead to the outgoing type 7, which the selection of S5
    // relies on.
    Direct(QStringLiteral("insert into scs_type_operation_rule values (2, 7)"));

    // The arguments are the mode, the blank form, the outgoing type and the operation type. The
    // list is owned by a temporary that lasts until Kods has copied the codes out.
    auto kods = [&](int mode, int bso, int out, int op) {
        return Kods(MakeOwned(TpdProcessInList::CreateForService(session, mode, TObjectID::fromInt(bso),
                                                                 TObjectID::fromInt(out), TObjectID::fromInt(op)))
                        .get());
    };
    // Reservation-system processes are left out.
    EXPECT_EQ(kods(0, 10, 0, 1), (QStringList{"S1", "S3"}));
    // No blank form selects the rows without one, not all rows.
    EXPECT_EQ(kods(0, 0, 0, 1), QStringList{"S2"});
    // Mode 1 narrows the result to rows marked not found: of S1 and S3, which mode 0 gives for the
    // same arguments, S3 remains.
    EXPECT_EQ(kods(1, 10, 0, 1), QStringList{"S3"});
    // An outgoing type brings in the rule table: the row (2, 7) joins operation type 2 to 7, and
    // S5 is the process with type 2.
    EXPECT_EQ(kods(0, 10, 7, 2), QStringList{"S5"});
    // The same form and operation type as in modes 0 and 1, yet mode 2 selects none of these rows.
    EXPECT_EQ(kods(2, 10, 0, 1), QStringList());
}

TEST_F(FlowTest, TasksOfAContact)
{
    // This link table is missing from the new schema; without it CreateByContact fails, as the
    // test of the task books expects.
    Direct(QStringLiteral("create table pelmar_employes_korvel (id numeric(18,0), task_id numeric(18,0),"
                          " pelmar_employes_fio_contact_id numeric(18,0))"));
    QList<TObjectID> tasks;
    for (const char *kod : {"1", "2", "3"}) {
        auto task = MakeOwned(New<TpdTask>());
        task->SetKod(QLatin1String(kod));
        task->Save();
        tasks << task->GetID();
    }
    session->Commit();
    // Both rows link contact 50 to the second task, so a join that kept duplicates would count 2.
    for (int row : {1, 2})
        Direct(QStringLiteral("insert into pelmar_employes_korvel values (%1, %2, 50)")
                   .arg(row)
                   .arg(IDToStr(tasks.at(1))));

    // The finders return a list the caller must free, so the count is taken first and the list
    // released before returning.
    auto count = [](TpdTaskList *list) {
        const int result = list->GetCount();
        list->Free();
        return result;
    };
    // A contact linked twice to one task gets it once.
    EXPECT_EQ(count(TpdTaskList::CreateByContact(session, TObjectID::fromInt(50))), 1);
    // The grouped finder folds the doubled link too, and so agrees with the plain one when the
    // contact has tasks.
    EXPECT_EQ(count(TpdTaskList::CreateByContactGrouped(session, TObjectID::fromInt(50))), 1);
    // Without tasks of its own a contact is offered every task, but not in the grouped list.
    EXPECT_EQ(count(TpdTaskList::CreateByContact(session, TObjectID::fromInt(51))), 3);
    // Contact 51 has no link. Code that needs to tell "no tasks" from "all tasks" has to use this
    // finder, since the plain one gives all 3.
    EXPECT_EQ(count(TpdTaskList::CreateByContactGrouped(session, TObjectID::fromInt(51))), 0);
}

TEST_F(FlowTest, FinancesInProcessesConstant)
{
    // Empties the cached value first, so the answer comes from the constants table and not from
    // something read earlier.
    SetSessionValue(QStringLiteral("IS_FIN_PROCESS_IN"), QString());
    EXPECT_FALSE(IsFinProcessIn(session));
    // Written in the session's transaction: the outside read below still sees no value, and "1"
    // appears there after the commit.
    SetIsFinProcessIn(session, true);
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from constants where kod = 'IS_FIN_PROCESS_IN'")).toString(),
              QString());
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from constants where kod = 'IS_FIN_PROCESS_IN'")).toString(),
              QStringLiteral("1"));
    EXPECT_TRUE(IsFinProcessIn(session));
    // Any other text than "1" is off, read afresh once the cache is empty.
    Direct(QStringLiteral("update constants set fvalue = 'yes' where kod = 'IS_FIN_PROCESS_IN'"));
    // The update went past the session, so the cached "1" has to be dropped before the new text
    // can be noticed.
    SetSessionValue(QStringLiteral("IS_FIN_PROCESS_IN"), QString());
    EXPECT_FALSE(IsFinProcessIn(session));
    // Leaves no cached value behind after the test.
    SetSessionValue(QStringLiteral("IS_FIN_PROCESS_IN"), QString());
}

// A process stored together with its first entries: the entries name it.
TEST_F(FlowTest, NewProcessSavedWithEntriesKeepsThem)
{
    // Built by hand and not with NewProcess, because the entries have to be added while the
    // process still has no ID.
    auto *process = New<TpdProcessIn>();
    process->SetKod(QStringLiteral("PNEW"));
    process->SetName(QStringLiteral("Процесс PNEW"));
    process->SetPDSClass(QStringLiteral("TpdPay"));
    process->SetForm(QStringLiteral("TFormPay"));
    AddEntry(process, fekExport, QStringLiteral("Exp"));
    AddEntry(process, fekClose, QStringLiteral("Close"));
    // The precondition of the whole test: with an ID already present, the entries could name the
    // process without any help from the save.
    ASSERT_FALSE(process->HasID());
    // One save stores both levels, so the process must get its ID before the entries are written
    // with it.
    process->Save();
    session->Commit();

    // An entry stored without its process would belong to no list and go unnoticed by the checks
    // below, hence the direct count.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from flow_process_out where process_in_id is null")).toInt(), 0);
    auto loaded = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process->GetID()));
    EXPECT_EQ(Procs(loaded->ProcessOutList()), QStringList{"Exp"});
    EXPECT_EQ(Procs(loaded->ProcessCloseList()), QStringList{"Close"});
}

// The purchases book, powers of attorney and business trips in a new
// database, offscreen: their nodes, processes and print entries, the printed
// forms with their functions and variables, the cards' rules and the book
// journal's file commands.

#include "purchases_forms_fixture.h"

#include <QDeadlineTimer>
#include <QLabel>

// Form classes are checked through the node tree and FindTreeFormClass, while the processes and
// print entries are read straight from their tables. A class name changed on one side only, in the
// code or in the rows, fails here.
TEST_F(PurchasesForms, ANewDatabaseGivesTheNodesTheirFormsAndTheProcessesTheirPrintEntries)
{
    using Node = std::pair<int, const char *>;
    for (const auto &[num, form] : {Node{12065, "TFormFinEntBookPurchases"}, Node{12053, "TFormFinDoverDoc"},
                                    Node{12056, "TFormFinKomandirovkaDoc"}, Node{12067, "TFormRepFinDover"},
                                    Node{12072, "TFormRepFinKomandirovka"}}) {
        // Both lookups are asserted, not just expected, because their pointers are dereferenced
        // right after. The first node that fails therefore ends the whole test, and the streamed
        // number tells which one it was.
        TFormTreeNode *node = tree.FindByNum(num);
        ASSERT_NE(node, nullptr) << num;
        const TFormClass *found = FindTreeFormClass(node);
        ASSERT_NE(found, nullptr) << num;
        EXPECT_EQ(found->ClassName(), QString::fromLatin1(form)) << num;
    }
    // Gives the first field of the row the query stands on, as trimmed text. Each statement passed
    // in must therefore boil down to one value: a count, a single name, or two columns joined by a
    // colon.
    const auto value = [this](const QString &sql) {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        return query->RawValue(0).toString().trimmed();
    };
    // The inner join drops a process whose sequence is missing, and the filter drops one whose
    // tree_id is not negative. With one row for each kod, 3 means that all three processes meet
    // both conditions.
    EXPECT_EQ(value(QStringLiteral("select count(*) from flow_process_in p join sequences s on s.id = p.sequences_id "
                                   "where p.kod in ('BOOKPURCH', 'FIN_DOVER', 'FIN_KOMANDIROVKA') and p.tree_id < 0")),
              QStringLiteral("3"));
    // Export class and template file are joined into one string, so a wrong value in either column
    // fails the same comparison.
    EXPECT_EQ(value(QStringLiteral("select o.proc_export || ':' || o.file_path from flow_process_out o join "
                                   "flow_process_in p on p.id = o.process_in_id where p.kod = 'FIN_DOVER'")),
              QStringLiteral("TFormRepFinDover:TFormRepFinDover.frf"));
    // Only the export class is compared for trips; the file path is left out of this check, unlike
    // for the other two kinds.
    EXPECT_EQ(value(QStringLiteral("select o.proc_export from flow_process_out o join flow_process_in p on p.id = "
                                   "o.process_in_id where p.kod = 'FIN_KOMANDIROVKA'")),
              QStringLiteral("TFormRepFinKomandirovka"));
    EXPECT_EQ(value(QStringLiteral("select o.proc_export || ':' || o.file_path from flow_process_out o join "
                                   "flow_process_in p on p.id = o.process_in_id where p.kod = 'BOOKPURCH'")),
              QStringLiteral("TFormRepFinBookPurchases:TFormRepFinBookPurchases.frf"));
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinEntBookPurchasesDlg"), true), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinDoverDocDlg"), true), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinKomandirovkaDocDlg"), true), nullptr);
    // A dollar sign would mean that the delimiters of a version control keyword were left in the
    // revision text.
    EXPECT_EQ(TFormFinDoverDoc::GetRevision().contains(QLatin1Char('$')), false);
}

// The form is questioned in two ways: its template variables and SUMPROPIS are called directly
// while it is open, then the text of the printed page is searched for the same kind of data.
TEST_F(PurchasesForms, APowerOfAttorneyPrintsItsGoodsTheAmountInWordsAndTheOrganisations)
{
    // The two organisations get different numbers so that the payer's variable and the supplier's
    // cannot be mixed up unnoticed: 190000001 must come back for one and 190000777 for the other.
    OrgParam(own, QStringLiteral("UNN"), QStringLiteral("190000001"));
    OrgParam(counterparty, QStringLiteral("UNN"), QStringLiteral("190000777"));
    TFWPtr<TpdFinDoverDoc> dover = MakeOwned(New<TpdFinDoverDoc>());
    dover->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
    dover->SetProcessStatusID(TObjectID::fromInt(1));
    dover->SetDat(Day(2026, 3, 1));
    dover->SetDatEnd(Day(2026, 3, 11));
    dover->SetNum(12);
    dover->SetOrgPotrebId(own);
    dover->SetOrgPlatId(own);
    dover->SetOrgKontrId(counterparty);
    dover->SetNameDoc(QStringLiteral("договору 5 от 01.02.2026"));
    // The cast is not checked at run time. It relies on the list of a power of attorney making
    // TpdFinDoverLine objects, so it must change together with the document class.
    auto *line = static_cast<TpdFinDoverLine *>(dover->GetLines()->Append());
    line->SetNameTmc(QStringLiteral("Бумага офисная"));
    line->SetKol(25);
    dover->Save();
    session->Commit();
    QVariant payer, supplier, words;
    // The variables and the function are asked for inside the callback, while the form is there to
    // answer. Their results go to locals captured by reference and are compared after the print
    // has ended.
    const QString page = PrintedPage<TFormRepFinDover>(dover.get(), [&](TFormRepFinDover *form) {
        // The two names are spelled differently on purpose of coverage: lower case with an
        // underscore here, upper case with a space in the next call. Both spellings have to find
        // their value.
        form->GetTemplateVariable(QStringLiteral("orgplat_UNN"), payer);
        form->GetTemplateVariable(QStringLiteral("ORGKONT UNN"), supplier);
        words = CallFunction(form, QStringLiteral("SUMPROPIS"), {1234.56});
        EXPECT_EQ(form->GetVisiblePages(), 4);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(payer.toString(), QStringLiteral("190000001"));
    EXPECT_EQ(supplier.toString(), QStringLiteral("190000777"));
    // The amount passed was 1234.56, yet the expected words are those of 1234: the fraction does
    // not appear in the text SUMPROPIS returns.
    EXPECT_EQ(words.toString(), IntegerToWords(false, TObjectID::fromInt(1234)).trimmed());
    // The comparison above uses IntegerToWords on its expected side, so it would also pass if both
    // sides were equally empty. Looking for the word for thousand rules that out.
    EXPECT_TRUE(words.toString().contains(QStringLiteral("тысяча"))) << words.toString().toStdString();
    // The quantity 25 is looked for in words, not digits, since that is how the form prints the
    // amount of goods.
    for (const QString &expected :
         {QStringLiteral("ДОВЕРЕННОСТЬ № 12"), QStringLiteral("Бумага офисная"), QStringLiteral("190000777"),
          IntegerToWords(false, TObjectID::fromInt(25)).trimmed(), QStringLiteral("договору 5")})
        EXPECT_TRUE(page.contains(expected)) << expected << "\n" << page;
}

// The printed length is the end minus the beginning: 1 to 5 March gives 5 - 1 = 4. The trip card
// counts both end days and would show 5 for the same dates, so the two calculations must not be
// merged.
TEST_F(PurchasesForms, ATripPrintsItsLengthWithoutTheFirstDay)
{
    TFWPtr<TpdFinKomandirovkaDoc> trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
    trip->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    trip->SetProcessStatusID(TObjectID::fromInt(1));
    trip->SetDat(Day(2026, 3, 1));
    trip->SetNum(4);
    trip->SetDatBeg(Day(2026, 3, 1));
    trip->SetDatEnd(Day(2026, 3, 5));
    trip->SetInfoKom(QStringLiteral("Монтаж оборудования"));
    trip->Save();
    session->Commit();
    QVariant days;
    const QString page = PrintedPage<TFormRepFinKomandirovka>(trip.get(), [&](TFormRepFinKomandirovka *form) {
        // GETSROK gets the same dates as the document, so its result of 4 can be held against the
        // length found in the page text below.
        days = CallFunction(form, QStringLiteral("GETSROK"),
                            {QVariant::fromValue(Day(2026, 3, 1)), QVariant::fromValue(Day(2026, 3, 5))});
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(days.toInt(), 4);
    for (const QString &expected : {QStringLiteral("КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ № 4"),
                                    QStringLiteral("Срок командировки 4 дн."), QStringLiteral("Монтаж оборудования")})
        EXPECT_TRUE(page.contains(expected)) << expected << "\n" << page;
}

// Two purchases are printed and the page is searched for heading, rows and totals. The expected
// totals are 120 + 55 = 175, 20 + 0 = 20, 0 + 5 = 5 and 0 + 2.5 = 2.5.
TEST_F(PurchasesForms, ABookPrintsItsPurchasesAndTheirTotals)
{
    // The month, the year and the kind of book are not set in this test. The page texts about
    // March 2026 and a separate book depend on what NewBook gives, so changing that helper can
    // break them.
    TFWPtr<TpdFinEntBookPurchasesDoc> book = NewBook();
    book->SetNum(3);
    book->SetNumAll(5);
    book->SetInfo(QStringLiteral("Основная книга"));
    struct Row
    {
        int kod;
        const char *doc;
        const char *saler;
        double all, nds20, nds10, retail;
    };
    // The amounts are chosen so that each of the four columns has a different total. Two columns
    // swapped in the template or in the sums would then show up in the totals line.
    for (const Row &row : {Row{1, "ТТН 7", "ООО Альфа", 120, 20, 0, 0}, Row{0, "ТН 9", "ЧУП Бета", 55, 0, 5, 2.5}}) {
        auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
        // The operation code is set by its position in the list of values, not by its text. Index
        // 1 of the first row is what the last check of this test looks for on the page.
        line->KodOper()->SetValueIndex(row.kod);
        line->SetDocNum(QString::fromUtf8(row.doc));
        line->SetDocDat(Day(2026, 3, 2));
        line->SetSalerName(QString::fromUtf8(row.saler));
        line->SetPsumAll(row.all);
        line->SetPsumNds20(row.nds20);
        line->SetPsumNds10(row.nds10);
        line->SetPsumNdsRetail(row.retail);
    }
    book->Save();
    session->Commit();
    const QString page = PrintedPage<TFormRepFinBookPurchases>(book.get());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &expected :
         {QStringLiteral("КНИГА ПОКУПОК № 3 из 5"), QStringLiteral("Покупки за 3 месяц 2026 года"),
          QStringLiteral("Основная книга"), QStringLiteral("ТТН 7"), QStringLiteral("ООО Альфа"),
          QStringLiteral("ЧУП Бета"), QStringLiteral("Тип книги покупок: Отдельная"),
          QStringLiteral("Итого\n175\n20\n5\n2.5")})
        EXPECT_TRUE(page.contains(expected)) << expected << "\n" << page;
    // The code has to stand on a line of its own, with one empty line before the document number.
    // Searching for a bare 1 would prove nothing, as the digit also occurs in 120 and in the
    // dates.
    EXPECT_TRUE(page.contains(QStringLiteral("\n1\n\nТТН 7"))) << "the first purchase's code\n" << page;
}

// The end date is the working date plus the constant's number of days: 1 March + 10 gives 11
// March. A constant that is not a number, such as x, gives 10 March, which is nine days.
TEST_F(PurchasesForms, ANewPowerOfAttorneyRunsFromTheWorkingDateForTheConstantsDays)
{
    struct Case
    {
        const char *constant;
        TDateTime end;
    };
    // The working date and the current organisation are set before any card opens, because the
    // card takes the document's date, its payer and its consumer from them.
    SetDateWork(Day(2026, 3, 1));
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    for (const Case &c : {Case{"10", Day(2026, 3, 11)}, Case{"", Day(2026, 3, 10)}, Case{"x", Day(2026, 3, 10)}}) {
        // The constant is written before the card opens, and each case gets a new document, so no
        // end date is carried over from the case before.
        SetConstValue(QStringLiteral("FIN_DOVER_INC_DATEND"), QString::fromLatin1(c.constant));
        TFWPtr<TpdFinDoverDoc> dover = MakeOwned(New<TpdFinDoverDoc>());
        dover->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
        RunCard<TFormFinDoverDocDlg>(dover.get(), emAdd, [&](TFormFinDoverDocDlg *card) {
            TpdFinDoverDoc *edited = card->Dover();
            // Inside a lambda an ASSERT leaves only the lambda, not the test. It protects the
            // lines below from a null document, while the loop still goes on to the next constant.
            ASSERT_NE(edited, nullptr);
            // The check runs before anything is confirmed in the card, so an ID at this point
            // shows that opening the card for a new document already saved it.
            EXPECT_TRUE(edited->HasID()) << "saved at once";
            EXPECT_EQ(edited->Dat().value(), Day(2026, 3, 1).value());
            EXPECT_EQ(edited->DatEnd().value(), c.end.value()) << c.constant;
            EXPECT_EQ(edited->OrgPlatId(), own);
            EXPECT_EQ(edited->OrgPotrebId(), own);
            EXPECT_EQ(card->BankAccFilter(), QStringLiteral("a.org_id = ") + IDToStr(own));
        });
    }
}

// The card counts both end days: end = beginning + days - 1, and days = end - beginning + 1.
// DaysChanged and EndChanged are called directly, each standing for an edit made in its own field.
TEST_F(PurchasesForms, TheTripCardKeepsDaysAndEndTogether)
{
    SetDateWork(Day(2026, 3, 2));
    TFWPtr<TpdFinKomandirovkaDoc> trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
    trip->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    RunCard<TFormFinKomandirovkaDocDlg>(trip.get(), emAdd, [&](TFormFinKomandirovkaDocDlg *card) {
        TpdFinKomandirovkaDoc *edited = card->Trip();
        ASSERT_NE(edited, nullptr);
        EXPECT_TRUE(edited->HasID());
        EXPECT_EQ(edited->Dat().value(), Day(2026, 3, 2).value());
        EXPECT_GT(edited->Num(), 0);
        // No length is shown while the new trip has no period yet; the dates are entered only
        // afterwards.
        EXPECT_TRUE(card->DaysEdit()->text().isEmpty());
        edited->SetDatBeg(Day(2026, 3, 1));
        // From 1 March, five days end on 5 March (1 + 5 - 1), since the first day is counted too.
        card->DaysChanged(QStringLiteral("5"));
        EXPECT_EQ(edited->DatEnd().value(), Day(2026, 3, 5).value());
        // A trip lasts at least one day: 0 is raised to 1 in the edit itself, and the end falls
        // back to the beginning, 1 March.
        card->DaysChanged(QStringLiteral("0"));
        EXPECT_EQ(card->DaysEdit()->text(), QStringLiteral("1"));
        EXPECT_EQ(edited->DatEnd().value(), Day(2026, 3, 1).value());
        // Text that is not a number leaves the end where the previous step put it, so the expected
        // date is still 1 March.
        card->DaysChanged(QStringLiteral("x"));
        EXPECT_EQ(edited->DatEnd().value(), Day(2026, 3, 1).value());
        // The other direction: the end is changed in the document, and EndChanged works out the
        // days from it, 10 - 1 + 1 = 10.
        edited->SetDatEnd(Day(2026, 3, 10));
        card->EndChanged();
        EXPECT_EQ(card->DaysEdit()->text(), QStringLiteral("10"));
    });
}

// The same file is written from one book and then read back, which must add a book to the journal.
// The user constants must remember the folder for each direction separately.
TEST_F(PurchasesForms, TheBookJournalWritesTheCurrentBookAndReadsAFileKeepingTheFolders)
{
    OrgParam(own, QStringLiteral("UNN"), QStringLiteral("190000001"));
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    TFWPtr<TpdFinEntBookPurchasesDoc> book = MakeOwned(New<TpdFinEntBookPurchasesDoc>());
    book->SetFlowProcessInID(TObjectID::fromInt(-1206501));
    book->SetProcessStatusID(TObjectID::fromInt(1));
    book->SetDat(Day(2026, 3, 1));
    book->SetNum(2);
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
    line->KodOper()->SetValueIndex(1);
    line->SetPsumNds20(20);
    book->Save();
    session->Commit();
    // The folder is deleted when this object goes out of scope, so it has to outlive both the save
    // and the load.
    QTemporaryDir folder;
    QStringList asked;
    // The chooser replaces the real file dialog, which nobody could answer here. It gives the same
    // path for both kinds, so the load reads exactly the file the save has written.
    TFormFinEntBookPurchases::SetFileDialog(
        [&](QWidget *, TFormFinEntBookPurchases::TFileKind kind, const QString &start) {
            asked << start;
            return kind == TFormFinEntBookPurchases::TFileKind::Save ? folder.filePath(QStringLiteral("out.xml"))
                                                                     : folder.filePath(QStringLiteral("out.xml"));
        });
    auto *journal = Journal<TFormFinEntBookPurchases>();
    // SaveToXml takes the journal's current book, so the list has to stand on it first. If the
    // book cannot be found, the rest would work on another row or none, hence the assert.
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(book->GetID())));
    journal->SaveToXml();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("out.xml"))));
    // The constant keeps the folder only, without the file name.
    EXPECT_EQ(GetUserConstStr(QString::fromLatin1(BookPurchasesOutPathConst)), folder.path());
    const int before = journal->ListController().Dataset()->RecordCount();
    journal->LoadFromXml();
    EXPECT_EQ(GetUserConstStr(QString::fromLatin1(BookPurchasesInPathConst)), folder.path());
    EXPECT_EQ(hints.last(), QStringLiteral("Korvel3: Книга покупок успешно загружена"));
    // Loading always adds here: the file describes a book that is already in the journal, and the
    // count still grows by one instead of that book being overwritten.
    EXPECT_EQ(journal->ListController().Dataset()->RecordCount(), before + 1);
    // A cancelled dialog does nothing.
    TFormFinEntBookPurchases::SetFileDialog(
        [](QWidget *, TFormFinEntBookPurchases::TFileKind, const QString &) { return QString(); });
    // An empty path stands for a cancelled dialog. The count stays at before + 1, the one extra
    // book being that of the first load.
    journal->LoadFromXml();
    EXPECT_EQ(journal->ListController().Dataset()->RecordCount(), before + 1);
    // The chooser is held by the class, not by the journal, and would stay in force for later
    // tests, so it is taken out again at the end.
    TFormFinEntBookPurchases::SetFileDialog(nullptr);
}

// Each kind is created in its seeded process, closed and re-opened there.
TEST_F(PurchasesForms, EachKindClosesAndReopensInItsSeededProcess)
{
    // The documents are held through their common numbered base class, so one loop can take three
    // different kinds through the same steps.
    std::vector<TFWPtr<TpdFlowDocDatNum>> docs;
    docs.emplace_back(New<TpdFinDoverDoc>());
    docs.back()->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
    docs.emplace_back(New<TpdFinKomandirovkaDoc>());
    docs.back()->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    docs.emplace_back(New<TpdFinEntBookPurchasesDoc>());
    docs.back()->SetFlowProcessInID(TObjectID::fromInt(-1206501));
    for (auto &doc : docs) {
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 3));
        // The process has to be set before this call, because the next number is drawn from that
        // process's sequence.
        doc->SetNum(doc->GetNextNumber());
        EXPECT_GT(doc->Num(), 0) << doc->ClassName().toStdString();
        doc->Save();
        // Close and Open each need a Save of their own after them. The assert stops the test if
        // closing is refused, since re-opening a document that never closed would prove nothing.
        ASSERT_TRUE(doc->Close()) << doc->ClassName().toStdString();
        doc->Save();
        doc->Open();
        doc->Save();
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork) << doc->ClassName().toStdString();
    }
    session->Commit();
}

TEST_F(PurchasesForms, ATripCardPresetsTheOnlyStaffAndTakesTheEmployeesPost)
{
    auto query = session->CreateQuery();
    // All calls share the one query, so a count must be taken out of it before the next one runs;
    // returning a plain int does that.
    const auto count = [&](const char *table) {
        session->ExecuteSQL(query.get(), QStringLiteral("select count(*) from ") + QString::fromLatin1(table), nullptr,
                            nullptr);
        return query->RawValue(0).toInt();
    };
    // The department, post and person are saved before the staff member, whose record takes their
    // IDs.
    TFWPtr<TpdPdr> pdr = MakeOwned(New<TpdPdr>());
    pdr->SetName(QStringLiteral("Отдел снабжения"));
    pdr->Save();
    TFWPtr<TpdPost> post = MakeOwned(New<TpdPost>());
    post->SetName(QStringLiteral("Экспедитор"));
    post->Save();
    TFWPtr<TpdPeople> person = MakeOwned(New<TpdPeople>());
    person->SetName(QStringLiteral("Сидоров Сидор"));
    person->SetDocType(QStringLiteral("Паспорт"));
    person->SetPassport(QStringLiteral("МР7777777"));
    person->Save();
    TFWPtr<TpdMol> mol = MakeOwned(New<TpdMol>());
    mol->SetTabNum(QStringLiteral("71"));
    mol->SetPeopleID(person->GetID());
    mol->SetPdrID(pdr->GetID());
    mol->SetPostID(post->GetID());
    mol->Save();
    session->Commit();
    // The card presets the department and the post only when there is exactly one of each to
    // choose from. The rows are counted before the card opens, and if others exist the preset
    // checks below are skipped rather than failed.
    const bool single = count("pdr") == 1 && count("post") == 1;
    SetDateWork(Day(2026, 3, 2));
    TFWPtr<TpdFinKomandirovkaDoc> trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
    trip->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    RunCard<TFormFinKomandirovkaDocDlg>(trip.get(), emAdd, [&](TFormFinKomandirovkaDocDlg *card) {
        TpdFinKomandirovkaDoc *edited = card->Trip();
        ASSERT_NE(edited, nullptr);
        if (single) {
            EXPECT_EQ(edited->PdrId(), pdr->GetID());
            EXPECT_EQ(edited->PostId(), post->GetID());
        }
        // The post is emptied first, so that finding it again after EmployeeLeft shows that it
        // came from the employee and was not left over from the preset.
        edited->SetPostId(TObjectID());
        edited->SetMolId(mol->GetID());
        card->EmployeeLeft();
        EXPECT_EQ(edited->PostId(), post->GetID());
        EXPECT_EQ(edited->PdrId(), pdr->GetID());
        // Only the beginning is compared, up to the word for the issuer, because no issuing
        // details were entered for this person.
        EXPECT_TRUE(edited->InfoDoc().startsWith(QStringLiteral("Паспорт №МР7777777, выдан ")));
        // With an employee the post stays: Delete clears it only without one.
        card->ClearPost();
        EXPECT_EQ(edited->PostId(), post->GetID());
        // With the employee gone, the same ClearPost call that changed nothing a moment ago now
        // empties the post.
        edited->SetMolId(TObjectID());
        card->ClearPost();
        EXPECT_TRUE(edited->PostId().isNull());
    });
    // A copy has no employee, a new number and the working date.
    trip->SetMolId(mol->GetID());
    trip->SetNum(3);
    // The employee was put back just before, so the empty field in the copy shows that copying
    // removes it, along with the text about the identity document. The date becomes 2 March, the
    // working date set above.
    RunCard<TFormFinKomandirovkaDocDlg>(trip.get(), emCopy, [&](TFormFinKomandirovkaDocDlg *card) {
        TpdFinKomandirovkaDoc *edited = card->Trip();
        ASSERT_NE(edited, nullptr);
        EXPECT_TRUE(edited->MolId().isNull());
        EXPECT_TRUE(edited->InfoDoc().isEmpty());
        EXPECT_EQ(edited->Dat().value(), Day(2026, 3, 2).value());
    });
}

TEST_F(PurchasesForms, TheBookDialogFillsOnlyWithAUserAndLocksThePeriodOnceItHasLines)
{
    TFWPtr<TpdFinEntBookPurchasesDoc> book = NewBook();
    // The book is saved before the card opens because it is opened for editing, and because the
    // line added later refers to the book by its ID.
    book->Save();
    session->Commit();
    RunCard<TFormFinEntBookPurchasesDlg>(book.get(), emEdit, [&](TFormFinEntBookPurchasesDlg *card) {
        QStringList period;
        // The labels come in the order they were added to the shared parent, and the whole list is
        // compared. Another label placed beside the month and year would fail this check.
        for (QLabel *label : card->YearEdit()->parentWidget()->findChildren<QLabel *>())
            period << label->text();
        EXPECT_EQ(period, (QStringList{QStringLiteral("месяц"), QStringLiteral("года")}));
        EXPECT_EQ(card->MonthEdit()->parentWidget(), card->YearEdit()->parentWidget());
        // Reading the lock as a Qt property keeps the test free of the widget's type. A property
        // that does not exist would also read as false, but the checks for true further down would
        // then fail.
        EXPECT_FALSE(card->MonthEdit()->property("readOnly").toBool());
        try {
            // Fill has to throw before it gets any further; the failure on the next line is
            // reached only when it returns normally.
            card->Fill();
            ADD_FAILURE() << "filled without a user";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Укажите пользователя!"));
        }
        auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(card->Book()->GetLines()->Append());
        // The line is saved by itself, not through the book, so its link to the book is set by
        // hand.
        line->SetDocId(card->Book()->GetID());
        line->Save();
        // The line was added behind the card's back, through the document, so the card has to be
        // told to work out the lock again.
        card->UpdatePeriodLock();
        EXPECT_TRUE(card->MonthEdit()->property("readOnly").toBool());
        EXPECT_TRUE(card->YearEdit()->property("readOnly").toBool());
    });
}

TEST_F(PurchasesForms, TheBookDialogEditsItsLinesInThePurchaseDialogAndDeletesAfterAsking)
{
    TFWPtr<TpdFinEntBookPurchasesDoc> book = NewBook();
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
    // The schema name is expected back in the caption of the purchase dialog, and the operation
    // index 2 in its drop-down.
    line->SetSchemaName(QStringLiteral("BRANCH1"));
    line->KodOper()->SetValueIndex(2);
    line->SetDocNum(QStringLiteral("ТН-1"));
    book->Save();
    session->Commit();
    // Counts the rows in the database, not in the card's list, so a deletion is seen only once it
    // has reached the table.
    const auto lines = [this, &book] {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select count(*) from fin_book_purch_line where doc_id = ") +
                                IDToStr(book->GetID()),
                            nullptr, nullptr);
        return query->RawValue(0).toInt();
    };
    RunCard<TFormFinEntBookPurchasesDlg>(book.get(), emEdit, [&](TFormFinEntBookPurchasesDlg *card) {
        QString caption;
        int code = -1;
        // The second function opens the dialog and blocks until it is closed; the first one runs
        // meanwhile with the open dialog. It must end with done, or the outer call would never
        // return.
        RunWithModal<TFormFinEntBookPurchasesLineDlg, bool>(
            [&](TFormFinEntBookPurchasesLineDlg *dialog) {
                caption = dialog->windowTitle();
                code = dialog->KodOperBox()->currentIndex();
                dialog->done(erCancelled);
            },
            [&] {
                card->RunLineOperation(TFormFinEntBookPurchasesDlg::TLineOperation::View);
                return true;
            });
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Покупка BRANCH1"))) << caption.toStdString();
        EXPECT_EQ(code, 2);
        // The answer has to be in place before DeleteLine asks its question. The same call is then
        // repeated with Yes, so the answer alone makes the difference.
        dialogs.answers = {mrNo};
        card->DeleteLine();
        EXPECT_EQ(lines(), 1) << "No keeps the line";
        dialogs.answers = {mrYes};
        card->DeleteLine();
        EXPECT_EQ(lines(), 0);
        // Deleting through the card releases the period by itself; UpdatePeriodLock is not called
        // here, unlike in the test that adds a line directly.
        EXPECT_FALSE(card->MonthEdit()->property("readOnly").toBool()) << "no lines: the period is open again";
    });
}

TEST_F(PurchasesForms, ThePayerOffersOnlyItsAccountsWithTheirCurrencies)
{
    // Each organisation gets exactly one account, so a list that shows the wrong number, or both,
    // betrays a filter that does not follow the payer.
    for (const auto &[org, number] : {std::pair{own, "3012000000001"}, std::pair{counterparty, "3012000000777"}}) {
        TFWPtr<TpdOrgBankAcc> account = MakeOwned(New<TpdOrgBankAcc>());
        account->SetOrgId(org);
        account->SetBankAcc(QString::fromLatin1(number));
        account->SetCurrencyId(BYN);
        account->Save();
    }
    session->Commit();
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    // Blank entries are skipped and the rest trimmed, so an empty choice in the box does not
    // disturb the comparison with a list of one account.
    const auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).trimmed().isEmpty())
                texts << box->itemText(i).trimmed();
        return texts;
    };
    TFWPtr<TpdFinDoverDoc> dover = MakeOwned(New<TpdFinDoverDoc>());
    dover->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
    RunCard<TFormFinDoverDocDlg>(dover.get(), emAdd, [&](TFormFinDoverDocDlg *card) {
        EXPECT_EQ(items(card->BankAccEdit()), QStringList{QStringLiteral("3012000000001 BYN")});
        // First the payer is changed in the document and the card is told by hand; the later part
        // makes the same change through the drop-down itself.
        card->Dover()->SetOrgPlatId(counterparty);
        card->PayerChanged();
        EXPECT_EQ(card->BankAccFilter(), QStringLiteral("a.org_id = ") + IDToStr(counterparty));
        EXPECT_EQ(items(card->BankAccEdit()), QStringList{QStringLiteral("3012000000777 BYN")});
        // The payer is chosen in the organisations' drop-down.
        card->Dover()->SetOrgPlatId(own);
        // The payer goes back to the first organisation, so that choosing the other one below is a
        // real change and the accounts shown must be replaced.
        card->PayerChanged();
        TqrbDBLookupEdit *payer = card->PayerEdit();
        EXPECT_EQ(payer->SelectPDClass, QStringLiteral("TpdOrg"));
        // The drop-down is opened and closed once, as by a user, before its list source and its
        // rows are read.
        payer->showPopup();
        payer->hidePopup();
        TDataSet *orgs = payer->ListSource();
        ASSERT_NE(orgs, nullptr);
        // Rows are matched by ID, not by the text shown. A row of -1 after the loop means the
        // organisation was not offered, and the assert stops before a meaningless row is sent.
        int row = -1;
        for (int i = 0; i < payer->count(); ++i)
            if (IDFromValue(orgs->ValueAt(i, orgs->FieldByName(QStringLiteral("ID")))) == counterparty)
                row = i;
        ASSERT_GE(row, 0) << "the organisations are offered";
        // Qt sends this signal only when a user picks an entry, not when the index is changed from
        // code, so the test sends it itself.
        emit payer->activated(row);
        // The accounts may be refilled only once events are processed. The loop runs them in
        // slices of up to 50 ms and gives up after five seconds; the checks below then report the
        // failure instead of the test hanging.
        QDeadlineTimer deadline(5000);
        while (items(card->BankAccEdit()) != QStringList{QStringLiteral("3012000000777 BYN")} && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(card->Dover()->OrgPlatId(), counterparty);
        EXPECT_EQ(items(card->BankAccEdit()), QStringList{QStringLiteral("3012000000777 BYN")});
    });
}

TEST_F(PurchasesForms, ATripNumberMustBeUniqueInItsSequence)
{
    TFWPtr<TpdFinKomandirovkaDoc> first = MakeOwned(New<TpdFinKomandirovkaDoc>());
    first->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    first->SetProcessStatusID(FlowStatus::InWork);
    first->SetDat(Day(2026, 3, 1));
    first->SetNum(9);
    first->Save();
    // Number 9 is committed before the second card opens, so the check for duplicates has a stored
    // trip to find.
    session->Commit();
    TFWPtr<TpdFinKomandirovkaDoc> second = MakeOwned(New<TpdFinKomandirovkaDoc>());
    second->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    RunCard<TFormFinKomandirovkaDocDlg>(second.get(), emAdd, [&](TFormFinKomandirovkaDocDlg *card) {
        // This replaces whatever number the card gave the new trip when it opened, and so forces
        // the clash.
        card->Trip()->SetNum(9);
        try {
            // The changes are applied directly rather than through the OK button, so that the
            // exception reaches the catch block here and its text can be compared.
            card->ApplyChanges();
            ADD_FAILURE() << "a second number 9 was saved";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Номер документа должен быть уникален"));
        }
    });
}

// The one saved line supplies the first description. Typing a new one must both add it to the
// choices and write it into that line.
TEST_F(PurchasesForms, TheGoodsOfALineComeFromEarlierDescriptionsOrANewOneTyped)
{
    TFWPtr<TpdFinDoverDoc> dover = MakeOwned(New<TpdFinDoverDoc>());
    dover->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
    dover->SetProcessStatusID(FlowStatus::InWork);
    dover->SetDat(Day(2026, 3, 1));
    auto *line = static_cast<TpdFinDoverLine *>(dover->GetLines()->Append());
    line->SetNameTmc(QStringLiteral("Бумага"));
    line->SetKol(1);
    dover->Save();
    session->Commit();
    RunCard<TFormFinDoverDocDlg>(dover.get(), emEdit, [&](TFormFinDoverDocDlg *card) {
        EXPECT_EQ(card->Descriptions(), QStringList{QStringLiteral("Бумага")});
        // A cancelled prompt changes nothing.
        RunWithModal<TFormBaseParameter, bool>([](TFormBaseParameter *prompt) { prompt->done(erCancelled); },
                                               [&] {
                                                   card->NewDescription();
                                                   return true;
                                               });
        EXPECT_EQ(card->Descriptions().size(), 1);
        RunWithModal<TFormBaseParameter, bool>(
            [](TFormBaseParameter *prompt) {
                // The spaces around the word are there to be removed: the check at the end
                // compares the stored name exactly, without them.
                prompt->edParam->setText(QStringLiteral("  Картридж "));
                prompt->btnOkClick();
            },
            [&] {
                card->NewDescription();
                return true;
            });
        EXPECT_TRUE(card->Descriptions().contains(QStringLiteral("Картридж")));
    });
    // The table is read after the card has closed, which shows that the typed description replaced
    // the old name in the stored line and was not just added to the choices.
    auto query = session->CreateQuery();
    session->ExecuteSQL(query.get(), QStringLiteral("select name_tmc from fin_dover_line"), nullptr, nullptr);
    EXPECT_EQ(query->RawValue(0).toString(), QStringLiteral("Картридж"));
}

TEST_F(PurchasesForms, TheJournalsListTheirDocumentsAndTheTripJournalItsBands)
{
    TFWPtr<TpdFinKomandirovkaDoc> trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
    trip->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    trip->SetProcessStatusID(FlowStatus::InWork);
    trip->SetDat(Day(2026, 3, 4));
    trip->SetNum(2);
    trip->Save();
    TFWPtr<TpdFinDoverDoc> dover = MakeOwned(New<TpdFinDoverDoc>());
    dover->SetFlowProcessInID(TObjectID::fromInt(DoverProcess));
    dover->SetProcessStatusID(FlowStatus::InWork);
    dover->SetDat(Day(2026, 3, 4));
    dover->SetNum(3);
    dover->Save();
    // Both documents are committed before the journals open, so that each can be located in its
    // list by ID.
    session->Commit();
    auto *trips = Journal<TFormFinKomandirovkaDoc>();
    EXPECT_EQ(trips->windowTitle(), QStringLiteral("Командировочные удостоверения"));
    EXPECT_TRUE(trips->ListController().LocateID(IDToStr(trip->GetID())));
    QStringList bands;
    for (const TGridBand &band : trips->Grid()->Bands())
        bands << band.Caption;
    EXPECT_EQ(bands, (QStringList{"Командировочное удостоверение", "Командируется", "Приказ", "Прочее"}));
    // The column is looked up by its field name and must exist yet be hidden. The index is
    // asserted first because a negative one cannot be used to fetch the column.
    const int post = trips->Grid()->FindColumn(QStringLiteral("Post.Name"));
    ASSERT_GE(post, 0);
    EXPECT_FALSE(trips->Grid()->Column(post).Visible);
    // Numbered list 1 holds the journal's certificates; no other one is built.
    const auto numbered = [trips](int number) {
        // The list number is set only for the time of the call and returns to 0 even if building
        // the list throws, because the exception is caught in between. A result of -1 means no
        // list at all, which differs from 0 for an empty one.
        trips->ListController().ListNumber = number;
        TFWPtr<TPDList> list;
        try {
            list.reset(trips->ListController().Behaviour().CreateNumberedList());
        } catch (const Exception &) {}
        trips->ListController().ListNumber = 0;
        return list ? list->GetCount() : -1;
    };
    // The single trip is counted, and the power of attorney saved beside it is not.
    EXPECT_EQ(numbered(1), 1);
    EXPECT_EQ(numbered(2), -1);
    QAction *copy = trips->ListAction(TFormBaseCxGrid::TListAction::Copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isVisible());
    auto *powers = Journal<TFormFinDoverDoc>();
    EXPECT_TRUE(powers->ListController().LocateID(IDToStr(dover->GetID())));
}

TEST_F(PurchasesForms, PrintingFromTheTripCardSavesFirstAndPrintsTheCertificate)
{
    SetDateWork(Day(2026, 3, 2));
    TFWPtr<TpdFinKomandirovkaDoc> trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
    trip->SetFlowProcessInID(TObjectID::fromInt(TripProcess));
    RunCard<TFormFinKomandirovkaDocDlg>(trip.get(), emAdd, [&](TFormFinKomandirovkaDocDlg *card) {
        // The text is set only in the open document and never saved by the test. Finding it on the
        // page shows that the print took the card's unsaved changes along.
        card->Trip()->SetInfoKom(QStringLiteral("Переговоры"));
        QString page;
        RunWithModal<TFormRepFinKomandirovka, bool>(
            [&](TFormRepFinKomandirovka *form) {
                // A report without pages leaves the text empty, so the check below fails cleanly
                // instead of a page being read that does not exist.
                if (form->Preview()->Report().PageCount() > 0)
                    page = form->Preview()->Report().PageText(0);
                form->close();
            },
            [&] {
                card->PrintTrip();
                return true;
            });
        EXPECT_TRUE(page.contains(QStringLiteral("Переговоры"))) << page;
        // Saving for the print must not make the card believe there is nothing left to confirm, so
        // the mark has to survive PrintTrip.
        EXPECT_TRUE(card->Trip()->GetModified()) << "the card's modified mark is kept";
    });
}

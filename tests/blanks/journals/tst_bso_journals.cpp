// The blank journals on a new database: the documents of the working period,
// the read-only rule without automatic commit, the conversion of
// first-generation documents and the two repairs, for administrators only.

#include "gen2/bso_gen2_fixture.h"

#include "../../forms/list_fakes.h"

#include "form_registry.h"
#include "journals/bso_convert.h"
#include "journals/bso_journals.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QAction>

// Runs the journal forms and the repair functions against documents stored through one session.
// The fixture swaps in fake list rights and collects tray hints; the tests open a journal, trigger
// its actions with prepared picker answers and compare grid columns or reloaded documents. Test
// data is committed before a form or repair reads it, and several tests roll the session back
// afterwards, so that what they then read must have been committed by the code under test. The
// working period is global state shared with the journals: changing it shows in an open journal
// after RefreshExecute.
class BsoJournals : public BsoGen2Test
{
protected:
    void SetUp() override
    {
        // The base comes first because the tests build on its session, organisations and blank
        // type; the rights and the period are then laid over it before a journal opens.
        BsoGen2Test::SetUp();
        // Kept so that TearDown can put back the services that were active before the fake.
        previous = &ListServices();
        rights = std::make_unique<FakeListServices>();
        // Administrator by default, since the conversion and repair tests need the guarded
        // actions; the rights test turns this off before it opens its journals.
        rights->admin = true;
        SetListServices(rights.get());
        // Day counts in March 2024 unless a month is given, so the starting period is 1 to 31
        // March and a document of April, May or June falls outside it.
        SetDateWPeriod(Day(1), Day(31));
        // Title and text are joined without a separator, which is why the expected hints below run
        // the two together.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + text; });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is.
        SetTrayHintHandler(nullptr);
        // A message box that a test did not expect fails that test here, even when its own checks
        // passed.
        EXPECT_EQ(dialogs.messages, QStringList());
        BsoGen2Test::TearDown();
        // Put back after the base teardown, so the fake rights still answer while the base cleans
        // up; the object itself lives until the fixture is destroyed.
        SetListServices(previous);
    }

    // A first-generation receipt from the supplier to the own organisation
    // with a pack per range (ten blanks each, 50 a pack).
    TpdBSODocIn *Receipt(TDateTime date, const QList<double> &starts)
    {
        auto *doc = NewDoc<TpdBSODocInOrg>(date);
        doc->SetOrgID(supplier->GetID());
        doc->SetOrgDopID(ownOrg->GetID());
        doc->SetPdrTgtID(store);
        doc->SetMolTgtID(keeper);
        // The end number is inclusive: 5551000100 gives 5551000100 to 5551000109, ten blanks for
        // 50, or 5 a blank.
        for (double start : starts)
            AddPack(doc, start, start + 9, 50);
        // The packs are applied before the document is saved, and the commit then makes both
        // outlast a later rollback.
        EXPECT_TRUE(doc->ApplyToPacks(ownOrg->GetID()));
        doc->Save();
        session->Commit();
        return doc;
    }

    std::vector<TFWPtr<TpdBSODocNew>> Converted()
    {
        // The filter 1=1 takes the stored second-generation documents whatever their date, so the
        // result does not depend on the working period.
        auto list = MakeOwned(
            TPDList::CreateByFilter<TpdBSODocNewList>(session, QStringLiteral("1=1"), &TpdBSODocNew::Class()));
        std::vector<TFWPtr<TpdBSODocNew>> docs;
        for (int i = 0; i < list->GetCount(); ++i) {
            // Each document is loaded anew by its ID into an object of its own, because the list
            // is released on return while the caller goes on reading the documents.
            auto doc = MakeOwned(New<TpdBSODocNew>());
            doc->Load(list->Item(i)->GetID());
            docs.push_back(std::move(doc));
        }
        return docs;
    }

    IListServices *previous = nullptr;
    std::unique_ptr<FakeListServices> rights;
    QStringList hints;
};

TEST_F(BsoJournals, ReceiptJournalListsTheWorkingPeriodAndFollowsItOnReload)
{
    // One receipt on 3 March and one on 3 April: the March period must show a single row, whose
    // count is the ten blanks of its pack.
    Receipt(Day(3), {5551000100});
    Receipt(Day(3, 4), {5551000200});
    auto *journal = OpenList<TFormBsoDocIn>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Поступление БСО"));
    EXPECT_EQ(journal->ListController().ListNumber, 11);
    EXPECT_EQ(Column(journal, QStringLiteral("DatReg")).size(), 1);
    EXPECT_EQ(Column(journal, QStringLiteral("PCount")), QStringList({QStringLiteral("10")}));

    SetDateWPeriod(Day(1), Day(30, 4));
    // The same open journal must take up the new period; changing the global dates is not enough
    // without the reload.
    journal->RefreshExecute(true);
    EXPECT_EQ(Column(journal, QStringLiteral("DatReg")).size(), 2);
    EXPECT_EQ(TFormBsoDocIn::GetRevision(), QStringLiteral("1"));
    const QStringList shown = VisibleCaptions(journal->Grid());
    for (const char *caption : {"Входящий номер", "Поставщик", "Получатель", "Кол-во БСО", "Сумма в НДЕ"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(caption))) << caption;
    // These columns must not be among the visible captions when the journal opens with its default
    // layout.
    for (const char *caption : {"Сумма НДС в валюте", "Тип документа", "Пользователь", "Время изменения"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(caption))) << caption;
}

TEST_F(BsoJournals, IssueJournalListsTheDisposalsOfThePeriod)
{
    Receipt(Day(3), {5551000100});
    auto *inPeriod = NewDoc<TpdBSODocOutWOffOrg>(Day(10));
    inPeriod->SetOrgID(ownOrg->GetID());
    inPeriod->Save();
    // This disposal of 10 May lies outside March. It gets no Save of its own here, yet the widened
    // period below expects it as the second row.
    NewDoc<TpdBSODocOutWOffOrg>(Day(10, 5));
    session->Commit();
    auto *journal = OpenList<TFormBsoDocOut>();
    // Comparing the ID, not just the row count, proves that the March disposal is the one shown.
    EXPECT_EQ(Column(journal, QStringLiteral("ID")), QStringList({Variant::ToString(IDToStr(inPeriod->GetID()))}));
    SetDateWPeriod(Day(1), Day(31, 5));
    journal->RefreshExecute(true);
    EXPECT_EQ(Column(journal, QStringLiteral("ID")).size(), 2);
}

TEST_F(BsoJournals, FirstGenerationJournalsOnlyShowWithoutAutomaticCommit)
{
    for (bool autoCommit : {true, false}) {
        auto params = std::make_unique<TParamsCxGrid>();
        params->AutoCommit = autoCommit;
        // Ends the pending transaction, so both forms of this round start from a clean session
        // state.
        session->Commit();
        for (const TFormClass *formClass : {&TFormBsoDocIn::Class(), &TFormBsoDocOut::Class()}) {
            auto *form = static_cast<TFormBaseCxGrid *>(
                TFormBaseDB::CreateWithParams(*formClass, params.get(), QStringLiteral("DEF"), session));
            // The unique_ptr below owns the form. With delete on close left on, close() would have
            // the form deleted a second time.
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            std::unique_ptr<QWidget> owner(form);
            form->show();
            // The read-only state follows from the parameters alone: the fixture's user is an
            // administrator in both rounds.
            EXPECT_EQ(form->IsReadOnly(), !autoCommit) << formClass->ClassName().toStdString();
            form->close();
        }
    }
}

TEST_F(BsoJournals, MovementJournalListsTheSecondGenerationOfThePeriod)
{
    // Documents of 2 March and 2 June; the end of June has to be inside the period before the
    // second one appears.
    Receive(1, 10, Day(2));
    Receive(11, 20, Day(2, 6));
    auto *journal = OpenList<TFormBsoDocNew>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Движение БСО"));
    EXPECT_EQ(Column(journal, QStringLiteral("DatReg")).size(), 1);
    SetDateWPeriod(Day(1), Day(30, 6));
    journal->RefreshExecute(true);
    EXPECT_EQ(Column(journal, QStringLiteral("DatReg")).size(), 2);
    const QStringList bands = [&] {
        QStringList names;
        for (const TGridBand &band : journal->Grid()->Bands())
            names << band.Caption;
        return names;
    }();
    // The order of the bands is part of the check, as the lists are compared element by element.
    EXPECT_EQ(bands, QStringList({QStringLiteral("Документ"), QStringLiteral("Описание документа"),
                                  QStringLiteral("Поставщик"), QStringLiteral("Получатель")}));
}

TEST_F(BsoJournals, ReceiptWithThreePacksBecomesOneSecondGenerationDocument)
{
    auto *old = Receipt(Day(3), {5551000100, 5551000200, 5551000300});
    // The process names the class to create; the conversion stores this process in the new
    // document, which is checked below.
    TpdProcessIn *process =
        Process(QStringLiteral("BSO_CONV"), QStringLiteral("TpdBSODocNew"), QStringLiteral("CreateBsoObj"));
    // Committed so that the process is still there after the rollback further down.
    session->Commit();
    auto *journal = OpenList<TFormBsoDocIn>();
    ASSERT_TRUE(journal->ConvertItem()->isVisible());

    // An empty QVariant stands for a pick the user cancelled.
    pickers->answers = {QVariant()};
    journal->ConvertItem()->trigger();
    EXPECT_TRUE(Converted().empty()) << "a cancelled pick converts nothing";

    pickers->answers = {IDToStr(process->GetID())};
    journal->ConvertItem()->trigger();
    EXPECT_TRUE(pickers->asked.last().startsWith(QStringLiteral("list 19"))) << pickers->asked.last().toStdString();
    // Drops anything the conversion left uncommitted, so the document found next proves that the
    // conversion committed by itself.
    session->Rollback();
    const auto docs = Converted();
    ASSERT_EQ(docs.size(), 1) << "committed once at the end";
    // The pointer borrows from docs, which has to stay alive for the rest of the checks.
    TpdBSODocNew *doc = docs.front().get();
    EXPECT_EQ(doc->ProcessStatusID(), TObjectID::fromInt(5));
    EXPECT_EQ(doc->FlowProcessInID(), process->GetID());
    EXPECT_EQ(doc->NumReg(), old->NumReg());
    EXPECT_EQ(doc->DatReg(), Day(3));
    EXPECT_EQ(doc->OrgSrcID(), supplier->GetID());
    EXPECT_EQ(doc->OrgTgtID(), ownOrg->GetID());
    EXPECT_EQ(doc->MolTgtID(), keeper);
    // Three packs of ten blanks make 30 for the document, while each line keeps its own 10.
    EXPECT_DOUBLE_EQ(doc->PCount(), 30);
    ASSERT_EQ(doc->GetLines()->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        auto *line = LineOf(doc, i);
        EXPECT_EQ(line->Series(), QStringLiteral("555"));
        // The line holds the price of one blank, not of the pack: 50 for ten blanks gives 5.
        EXPECT_DOUBLE_EQ(line->Cost(), 5);
        EXPECT_DOUBLE_EQ(line->PCount(), 10);
        EXPECT_EQ(line->DocTypeID(), type->GetID());
    }
    // Exactly one hint is expected, so the cancelled pick must not have reported anything either.
    EXPECT_EQ(hints, QStringList({QStringLiteral("Создание БСО приходДок-т №%1 от 03.03.2024").arg(old->NumReg())}));
}

TEST_F(BsoJournals, DisposalTakesItsOrganisationOnBothSides)
{
    auto *old = NewDoc<TpdBSODocOutWOffOrg>(Day(10));
    old->SetOrgID(ownOrg->GetID());
    // The second organisation is set to the supplier on purpose: it must not turn up on either
    // side of the converted document.
    old->SetOrgDopID(supplier->GetID());
    old->Save();
    TpdProcessIn *process =
        Process(QStringLiteral("BSO_CONV_OUT"), QStringLiteral("TpdBSODocOutNew"), QStringLiteral("CreateBsoObjOut"));
    session->Commit();
    auto *journal = OpenList<TFormBsoDocOut>();
    pickers->answers = {IDToStr(process->GetID())};
    journal->ConvertOutItem()->trigger();
    const auto docs = Converted();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.front()->OrgSrcID(), ownOrg->GetID());
    EXPECT_EQ(docs.front()->OrgTgtID(), ownOrg->GetID());
    // The first 13 characters are the hint's title with its trailing space. value(0) yields an
    // empty string when no hint came, so the check fails instead of reading past the end.
    EXPECT_EQ(hints.value(0).left(13), QStringLiteral("Создание БСО "));
}

TEST_F(BsoJournals, OnlyAdministratorsConvertAndRepair)
{
    Receipt(Day(3), {5551000100});
    // Set before the journals open, so they are built with the lesser rights.
    rights->admin = false;
    auto *in = OpenList<TFormBsoDocIn>();
    auto *out = OpenList<TFormBsoDocOut>();
    auto *moves = OpenList<TFormBsoDocNew>();
    for (QAction *item :
         {in->ConvertItem(), out->ConvertMoveItem(), out->ConvertOutItem(), out->PackDatesItem(), moves->RepairItem()})
        EXPECT_FALSE(item->isVisible()) << item->text().toStdString();
    // Hiding the menu items is not the whole rule: the functions behind them must refuse as well
    // when called directly.
    EXPECT_THROW(BsoJournal::ConvertSelected(in, QStringLiteral("TpdBSODocNew"), true), Exception);
    EXPECT_THROW(out->RepairPackDates(), Exception);
    EXPECT_THROW(moves->RepairPeriod(), Exception);
    // The refusal has to come before the user is asked to pick a process.
    EXPECT_TRUE(pickers->asked.isEmpty());

    // The administrator flag stays off, so the node right alone must be enough for the repair
    // item. A fresh journal is opened to see the changed right.
    rights->nodeAdmin = true;
    auto *nodeAdmins = OpenList<TFormBsoDocNew>();
    EXPECT_TRUE(nodeAdmins->RepairItem()->isVisible());
}

TEST_F(BsoJournals, PeriodRepairMarksAndAppliesTheDocumentsFromThePeriodStart)
{
    TpdProcessIn *in =
        Process(QStringLiteral("BSO_R_IN"), QStringLiteral("TpdBSODocNew"), QStringLiteral("CreateBsoObj"));
    TpdProcessIn *out =
        Process(QStringLiteral("BSO_R_OUT"), QStringLiteral("TpdBSODocOutNew"), QStringLiteral("CreateBsoObjOut"));
    // Dated 2 February, before the start passed to the repair, while the receipt of 2 March and
    // the issue of 5 March lie after it; hence the count of 2.
    TpdBSODocNew *early = Receive(1, 10, Day(2, 2));
    TpdBSODocNew *receipt = Receive(21, 40, Day(2));
    // Takes the first five blanks of the receipt 21-40.
    auto *issue = Issue(21, 25, Day(5));
    // The cast gives the list one element type; without it the mixed pointer types would not
    // compile.
    for (TpdBSODocNew *doc : {early, receipt, static_cast<TpdBSODocNew *>(issue)}) {
        // The process has to match the document's class, because the repair depends on the class
        // that the process names.
        doc->SetFlowProcessInID(doc == issue ? out->GetID() : in->GetID());
        doc->Save();
    }
    session->Commit();
    // Taken before the repair, to show that applying the documents again leaves consistent packs
    // unchanged.
    const QStringList packs = Packs();
    EXPECT_EQ(RepairBsoNewDocs(session, Day(1)), 2);
    // The marks read below must come from the repair's own commit.
    session->Rollback();
    auto reloaded = MakeOwned(New<TpdBSODocOutNew>());
    reloaded->Load(issue->GetID());
    EXPECT_EQ(reloaded->IsChecked(), 1);
    auto before = MakeOwned(New<TpdBSODocNew>());
    before->Load(early->GetID());
    EXPECT_EQ(before->IsChecked(), 0) << "before the period";
    EXPECT_EQ(Packs(), packs) << "consistent packs stay as they are";
    // Marked documents are passed over, so a second run over the same period finds nothing left to
    // do.
    EXPECT_EQ(RepairBsoNewDocs(session, Day(1)), 0) << "a finished repair is not repeated";

    // A document whose process names no class of this generation stops the repair.
    auto *stray = Receive(41, 50, Day(6));
    TpdProcessIn *wrong = Process(QStringLiteral("BSO_R_BAD"), QStringLiteral("TpdNoSuchClass"), QString());
    stray->SetFlowProcessInID(wrong->GetID());
    stray->Save();
    session->Commit();
    EXPECT_THROW(RepairBsoNewDocs(session, Day(1)), Exception);
}

TEST_F(BsoJournals, PackDateRepairMovesTheParentsDatesBack)
{
    EXPECT_EQ(RepairBsoPackDates(session), 0) << "nothing to repair: only a commit";
    Receipt(Day(3), {5551000100});
    // The pack that the receipt stored serves as the parent; the ASSERT guards the calls made on
    // it below.
    TFWPtr<TpdBSOObj> parent = Stored(5551000100, 5551000109);
    ASSERT_TRUE(parent);
    auto child = MakeOwned(New<TpdBSOObj>());
    child->SetBSOTypeID(type->GetID());
    child->SetStartNum(5551000100);
    child->SetEndNum(5551000104);
    child->SetParentID(parent->GetID());
    // The child, the first half of the range, is created on 5 March while the parent is given 9
    // March as its out date. This conflict is what the repair looks for.
    child->SetDatCreate(Day(5));
    child->Save();
    parent->SetDatOut(Day(9));
    parent->Save();
    session->Commit();
    EXPECT_EQ(RepairBsoPackDates(session), 1);
    // As the repair must commit, its dates have to survive this rollback.
    session->Rollback();
    TFWPtr<TpdBSOObj> repaired = Stored(5551000100, 5551000109);
    // Both dates of the parent end on the child's creation day, 5 March.
    EXPECT_EQ(repaired->DatOut(), Day(5));
    EXPECT_EQ(repaired->DatCreate(), Day(5));
}

TEST_F(BsoJournals, JournalsComeWithTheModuleAndHaveTheirNodes)
{
    EXPECT_EQ(TFormBsoDocNew::GetPackageName(), QStringLiteral("bso_new_.bpl"));
    EXPECT_TRUE(TFormBsoDocNew::GetRevision().endsWith(QStringLiteral("$Revision:1.0$")));
    UnregisterBsoJournals();
    // The result is kept and checked only after the classes are registered again, so a failure
    // here cannot leave the registry empty for later tests.
    const bool gone = !FindFormClass(QStringLiteral("TFormBsoDocIn")) &&
                      !FindFormClass(QStringLiteral("TFormBsoDocOut")) &&
                      !FindFormClass(QStringLiteral("TFormBsoDocNew"));
    RegisterBsoJournals();
    EXPECT_TRUE(gone);
    // The form names are stored as text in the tree, so renaming a form class without changing its
    // node would break the link.
    const QStringList nodes = {
        Scalar("select form from tree where num = 6033").toString(),
        Scalar("select form from tree where num = 10002").toString(),
        Scalar("select form from tree where num = 6018").toString(),
    };
    EXPECT_EQ(nodes, (QStringList{"TFormBsoDocIn", "TFormBsoDocOut", "TFormBsoDocNew"}));
    for (const char *name : {"TFormBsoDocIn", "TFormBsoDocOut", "TFormBsoDocNew"})
        EXPECT_NE(FindFormClass(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(BsoJournals, FirstGenerationJournalsOfferTheirKindsWithDialogsAndPrint)
{
    for (int node : {6033, 10002}) {
        SCOPED_TRACE(node);
        auto processes = MakeOwned(TPDList::CreateByFilter<TpdProcessInList>(
            session, QStringLiteral("tree_num = %1").arg(node), &TpdProcessIn::Class()));
        // The lower bound keeps the loop below from passing on an empty list.
        ASSERT_GE(processes->GetCount(), 6);
        for (int i = 0; i < processes->GetCount(); ++i) {
            TpdProcessIn *process = processes->Item(i);
            // The form and class names are plain text in the database; each must resolve to
            // something registered, or the kind could not be opened.
            EXPECT_NE(FindDocDialogForm(process->Form(), true), nullptr) << process->Form().toStdString();
            EXPECT_NE(FindPDClass(process->PDSClass()), nullptr) << process->PDSClass().toStdString();
            // Exactly one print entry for each process: a missing one and a duplicate both fail.
            EXPECT_EQ(Scalar("select count(*) from flow_process_out where type_object = 8 and proc_export = "
                             "'TFormRepInvoice' and process_in_id = " +
                             IDToStr(process->GetID()))
                          .toInt(),
                      1);
            // The sequence row shares the ID of its process, so the two have to be created
            // together.
            EXPECT_EQ(Scalar("select count(*) from sequences where id = " + IDToStr(process->GetID())).toInt(), 1);
        }
    }
}

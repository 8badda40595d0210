// The second-generation document dialogs on a new database: the head and
// holder checks of each class, the line picks (blank type, source pack by
// MOL and by organisation, revaluation), the overlap and line checks, the
// save order, "Удалить все" and what accountants and administrators see.

#include "bso_dialog_run.h"
#include "gen2/bso_gen2_fixture.h"

#include "../../forms/list_fakes.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "form_head_db_grid.h"
#include "form_registry.h"
#include "gen2_forms/bso_new_forms.h"
#include "list/list_controller.h"
#include "modal_run.h"
#include "shell_session.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

// A test stores a document, opens its dialog through Run and drives the dialog from a callback
// while it is shown. Answers for pickers and message boxes are queued beforehand, and refusals are
// read as text through Thrown. What must survive saving is checked after Run returns.
class BsoNewForms : public BsoGen2Test
{
protected:
    void SetUp() override
    {
        // The base goes first because the currency, the organisation and the commit below depend
        // on the session and records it prepares.
        BsoGen2Test::SetUp();
        nde = NewCurrency(QStringLiteral("BYN"));
        SetCurrencyId(nde);
        SetOrg(session, ownOrg.get());
        // A new document takes this working date, while Stored uses the 10th. The two differ so
        // that a test can tell where a date came from.
        SetDateWork(Day(15));
        previous = &ListServices();
        rights = std::make_unique<FakeListServices>();
        // The replaced list services are global. The fake lets a test switch the administrator
        // right through its admin flag.
        SetListServices(rights.get());
        session->Commit();
    }
    void TearDown() override
    {
        BsoGen2Test::TearDown();
        // The old services are put back while the fake still exists. The fake is freed later, with
        // the fixture's members, so the global does not point to a destroyed object.
        SetListServices(previous);
    }

    // The dialog of class D on doc in the mode; act runs while it is shown,
    // then a dialog still open is cancelled without saving.
    template<class D>
    void Run(TpdBSODocNew *doc, int mode, const std::function<void(D *)> &act)
    {
        // The test's pending work is committed before the dialog begins its own work on the same
        // session.
        session->Commit();
        RunBsoDialog<D>(dialogs, session, doc, mode, act);
    }

    // A document of class C with its head holders, stored.
    template<class C>
    C *Stored(TObjectID pdrSrc = {}, TObjectID molSrc = {})
    {
        // The document is in work, so its dialog can edit it. Holders left out stay empty, which
        // the tests of missing units and holders need.
        auto *doc = NewGen2<C>(Day(10), FlowStatus::InWork);
        doc->SetPdrSrcID(pdrSrc);
        doc->SetMolSrcID(molSrc);
        doc->Save();
        return doc;
    }

    static void PostLine(TFormBsoDocDlg *dialog)
    {
        TPDListDataset *lines = dialog->ListController().Dataset();
        // Post needs a dataset in an editing state. After an inserted line or a refused post it
        // may already be in one, so Edit is called only when it is not.
        if (!lines->IsEditing())
            lines->Edit();
        lines->Post();
    }

    // The message of the exception becomes the return value, so a test can compare a refusal as
    // text and go on using the dialog. An empty result means that nothing was thrown.
    static QString Thrown(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const Exception &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("unknown");
        }
        return QString();
    }

    TObjectID nde;
    // The services in force before the test, borrowed and not owned.
    IListServices *previous = nullptr;
    std::unique_ptr<FakeListServices> rights;
};

// A dialog must be found by its class name and carry the expected caption, and the journal node
// must offer it.
TEST_F(BsoNewForms, EveryDialogIsRegisteredWithItsCaption)
{
    const QList<QPair<const char *, const char *>> forms = {
        {"TFormBsoDocDlg", "Приход БСО"},
        {"TFormBsoDocOrgDlg", "Приход БСО на организацию"},
        {"TFormBsoDocOutDlg", "Выбытие БСО"},
        {"TFormBsoDocMoveDlg", "Перемещение"},
        {"TFormBsoDocMoveOrgDlg", "Перемещение на организацию"},
        {"TFormBsoDocMoveOrgMolDlg", "Перемещение от организации"},
        {"TFormBsoDocOutOrgDlg", "Списание с организации"},
        {"TFormBsoDocMoveOrgOrgDlg", "Перемещение между организациями"},
        {"TFormBsoDocOutToOrgDlg", "Выбытие на структурное подразделение"},
        {"TFormBsoDocOutWithoutNumDlg", "Списание по номерам"},
        {"TFormBsoDocOvervalueDlg", "Переоценка"},
    };
    for (const auto &[name, caption] : forms) {
        EXPECT_NE(FindDocDialogForm(QString::fromLatin1(name), true), nullptr) << name;
        EXPECT_EQ(DocDialogFormRegistry().Caption(QString::fromLatin1(name)), QString::fromUtf8(caption)) << name;
    }
    EXPECT_EQ(TFormBsoDocDlg::GetRevision(), QStringLiteral("$Revision:1.2$"));
    // The movement journal's node offers a process per dialog.
    EXPECT_EQ(Scalar("select count(*) from flow_process_in where tree_num = 6018 and form = 'TFormBsoDocDlg'").toInt(),
              1);
    // The total is compared with the length of the list above, so a new dialog needs both an entry
    // there and a process on this node.
    EXPECT_EQ(Scalar("select count(*) from flow_process_in where tree_num = 6018").toInt(), forms.size());
}

TEST_F(BsoNewForms, NewReceiptTakesItsNumberDateAndCurrencyAndChecksItsHolder)
{
    // The document has not been stored, and the add mode has to fill its number, date and currency
    // when the dialog opens.
    auto doc = MakeOwned(New<TpdBSODocNew>());
    Run<TFormBsoDocDlg>(doc.get(), emAdd, [&](TFormBsoDocDlg *dialog) {
        TpdBSODocNew *edited = dialog->BsoDocument();
        EXPECT_GT(edited->Num(), 0);
        EXPECT_EQ(edited->NumReg(), int(edited->Num()));
        EXPECT_EQ(edited->DatReg(), Day(15)) << "the working date";
        EXPECT_EQ(edited->CurrencyId(), nde);
        EXPECT_FALSE(dialog->OrgSrcEdit()->ReadOnly()) << "no lines: the supplier is editable";
        // Refusals come one at a time: the unit is asked for before the MOL. Setting the unit
        // alone therefore changes the message instead of letting the line in.
        EXPECT_EQ(Thrown([&] { dialog->InsertLineExecute(); }), QStringLiteral("Не заполнено подразделение"));
        edited->SetPdrTgtID(store);
        EXPECT_EQ(Thrown([&] { dialog->InsertLineExecute(); }), QStringLiteral("Не заполнен МОЛ"));
        EXPECT_EQ(edited->GetLines()->GetCount(), 0) << "nothing added";
        // The holder is checked before the picker opens, so after two refusals no list may have
        // been asked for.
        EXPECT_TRUE(pickers->asked.isEmpty());

        edited->SetMolTgtID(keeper);
        edited->SetOrgSrcID(supplier->GetID());
        // The pick is answered with the ID of the blank type as text. From it the new line must
        // get its type and its series "555".
        pickers->answers = {IDToStr(type->GetID())};
        EXPECT_EQ(Thrown([&] { dialog->InsertLineExecute(); }).toStdString(), "");
        ASSERT_EQ(pickers->asked.size(), 1);
        EXPECT_TRUE(pickers->asked.first().startsWith(QStringLiteral("list 11")))
            << pickers->asked.first().toStdString();
        TpdBSODocLine *line = dialog->CurrentLine();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->DocTypeID(), type->GetID());
        EXPECT_EQ(line->Series(), QStringLiteral("555"));
        EXPECT_TRUE(dialog->OrgSrcEdit()->ReadOnly()) << "a line locks the supplier";
        EXPECT_TRUE(dialog->DatRegEdit()->ReadOnly());
        EXPECT_TRUE(dialog->PdrTgtEdit()->ReadOnly());
        EXPECT_TRUE(dialog->MolTgtEdit()->ReadOnly());
    });
}

TEST_F(BsoNewForms, HolderChecksFollowTheClass)
{
    // One stored document serves all the dialog classes. An empty message means that the class
    // accepts a head without holders.
    struct Case
    {
        const TFormClass *form;
        const char *message;
    };
    const Case cases[] = {
        {&TFormBsoDocOrgDlg::Class(), "Не заполнен получатель"},
        {&TFormBsoDocMoveOrgDlg::Class(), "Не заполнен получатель"},
        {&TFormBsoDocMoveOrgMolDlg::Class(), "Не заполнен получатель"},
        {&TFormBsoDocOutDlg::Class(), ""},
        {&TFormBsoDocMoveDlg::Class(), ""},
        {&TFormBsoDocOutOrgDlg::Class(), ""},
        {&TFormBsoDocOvervalueDlg::Class(), ""},
    };
    auto *doc = Stored<TpdBSODocMoveNew>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form->ClassName().toStdString());
        session->Commit();
        // The class is known only at run time here, so the modal helper is called directly instead
        // of the Run template, and each dialog is handled through TFormBsoDocDlg.
        RunWithModal<TFormBsoDocDlg, int>(
            [&](TFormBsoDocDlg *dialog) {
                EXPECT_EQ(Thrown([&] { dialog->CheckHeadHolder(); }), QString::fromUtf8(c.message));
                // The dialog is modal, so it has to be closed here or ShowGridDialog would not
                // return.
                dialog->CancelButton()->click();
            },
            [&] { return ShowGridDialog(*c.form, doc, emEdit, session); });
    }
}

TEST_F(BsoNewForms, OverlappingReceiptRangeListsTheStoredRanges)
{
    Receive(100, 109, Day(1));
    Receive(120, 129, Day(1));
    auto *doc = Stored<TpdBSODocNew>();
    // Both target holders are set because inserting a line is refused without them, and the test
    // is about the range.
    doc->SetPdrTgtID(store);
    doc->SetMolTgtID(keeper);
    doc->Save();
    Run<TFormBsoDocDlg>(doc, emEdit, [&](TFormBsoDocDlg *dialog) {
        pickers->answers = {IDToStr(type->GetID())};
        dialog->InsertLineExecute();
        TpdBSODocLine *line = dialog->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The range 105-125 meets both stored packs, in 105-109 and in 120-125. The message must
        // list the stored ranges in full, not just the shared numbers.
        line->SetStartNum(105);
        line->SetEndNum(125);
        EXPECT_EQ(Thrown([&] { PostLine(dialog); }),
                  QStringLiteral("Номера в пачке пересекаются с существующими в базе \r100-109\r120-129\r."));
        // The new range is free, so the refusal that follows can come only from the empty series.
        // The same line is corrected after each refusal; it is not thrown away.
        line->SetStartNum(200);
        line->SetEndNum(209);
        line->SetSeries(QString());
        EXPECT_EQ(Thrown([&] { PostLine(dialog); }), QStringLiteral("Не все поля заполнены "));
        line->SetSeries(QStringLiteral("555"));
        EXPECT_EQ(Thrown([&] { PostLine(dialog); }), QString());
        // Both ends count: 209-200+1 is 10.
        EXPECT_DOUBLE_EQ(line->PCount(), 10);
    });
}

TEST_F(BsoNewForms, DisposalPicksItsSourcePackByMol)
{
    Receive(100, 149, Day(1));
    // A second pack with another holder shows that the free list is narrowed by MOL.
    Receive(300, 309, Day(1), other);
    // The source unit is set and the MOL left empty, so the first insert fails on the MOL.
    auto *doc = Stored<TpdBSODocOutNew>(store, TObjectID());
    Run<TFormBsoDocOutDlg>(doc, emEdit, [&](TFormBsoDocOutDlg *dialog) {
        // isVisibleTo asks whether the widget would be seen once the dialog is shown, so the check
        // depends on the layout chosen by the class.
        EXPECT_FALSE(dialog->OrgSrcEdit()->isVisibleTo(dialog));
        EXPECT_TRUE(dialog->ReasonGroup()->isVisibleTo(dialog));
        EXPECT_EQ(Thrown([&] { dialog->InsertLineExecute(); }), QStringLiteral("Не заполнен МОЛ"));
        dialog->BsoDocument()->SetMolSrcID(keeper);
        // The test builds the free list itself, with the document's day, unit and holder, to learn
        // the ID that the picker should return.
        auto free = MakeOwned(TpdBSOObjNewList::CreateFreeByMolPdr(session, Day(10), store, keeper));
        ASSERT_EQ(free->GetCount(), 1) << "only the keeper's pack";
        pickers->answers = {IDToStr(free->Item(0)->GetID())};
        dialog->InsertLineExecute();
        ASSERT_EQ(pickers->asked.size(), 1);
        // The space after the number matters, as without it a list 20 would match too.
        EXPECT_TRUE(pickers->asked.first().startsWith(QStringLiteral("list 2 ")));
        EXPECT_TRUE(pickers->asked.first().endsWith(QStringLiteral("Картотека БСОы")));
        TpdBSODocLine *line = dialog->CurrentLine();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->BSOObjID(), free->Item(0)->GetID());
        // The line takes over the whole range of the chosen pack as its starting value.
        EXPECT_DOUBLE_EQ(line->StartNum(), 100);
        EXPECT_DOUBLE_EQ(line->EndNum(), 149);
    });
}

TEST_F(BsoNewForms, OrganisationDisposalsPickByOrganisation)
{
    auto *doc = Stored<TpdBSODocOutNew>();
    Run<TFormBsoDocOutOrgDlg>(doc, emEdit, [&](TFormBsoDocOutOrgDlg *dialog) {
        EXPECT_TRUE(dialog->OrgSrcEdit()->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->SrcGroup()->isVisibleTo(dialog));
        EXPECT_EQ(Thrown([&] { dialog->InsertLineExecute(); }), QStringLiteral("Не заполнена организация"));
        dialog->BsoDocument()->SetOrgSrcID(ownOrg->GetID());
        // The pick returns no value, because the test needs to know only which list was asked for.
        pickers->answers = {QVariant()};
        dialog->InsertLineExecute();
        ASSERT_EQ(pickers->asked.size(), 1);
        EXPECT_TRUE(pickers->asked.first().startsWith(QStringLiteral("list 3 ")));
    });
}

TEST_F(BsoNewForms, RevaluationTakesTheTargetAndTheOldPriceFromThePick)
{
    // The receipt is built by hand because the pack needs a known price, 7.5, which must come back
    // as the old price.
    auto *receipt = NewGen2<TpdBSODocNew>(Day(1));
    receipt->SetPdrTgtID(store);
    receipt->SetMolTgtID(keeper);
    AddLine(receipt, 100, 109, 7.5);
    receipt->Save();
    ApplyAll(receipt);
    auto *doc = Stored<TpdBSODocMoveNew>(store, keeper);
    Run<TFormBsoDocOvervalueDlg>(doc, emEdit, [&](TFormBsoDocOvervalueDlg *dialog) {
        auto free = MakeOwned(TpdBSOObjNewList::CreateFreeByMolPdr(session, Day(10), store, keeper));
        ASSERT_EQ(free->GetCount(), 1);
        pickers->answers = {IDToStr(free->Item(0)->GetID())};
        dialog->InsertLineExecute();
        TpdBSODocLine *line = dialog->CurrentLine();
        ASSERT_NE(line, nullptr);
        EXPECT_DOUBLE_EQ(line->CostOld(), 7.5);
        // The head had no target when it was stored. The pick has to fill it with the source unit
        // and holder, which the user cannot do because the target group is hidden.
        EXPECT_EQ(dialog->BsoDocument()->PdrTgtID(), store);
        EXPECT_EQ(dialog->BsoDocument()->MolTgtID(), keeper);
        const int newPrice = dialog->Grid()->FindColumn(QStringLiteral("Cost"));
        EXPECT_EQ(dialog->Grid()->Column(newPrice).Caption, QStringLiteral("Цена новая"));
        EXPECT_FALSE(dialog->TgtGroup()->isVisibleTo(dialog));
    });
}

TEST_F(BsoNewForms, SavingChecksTheInternalNumberDateAndHolderFirst)
{
    auto *doc = Stored<TpdBSODocNew>();
    // Zero counts as an empty internal number.
    doc->SetNumReg(0);
    doc->Save();
    Run<TFormBsoDocDlg>(doc, emEdit, [&](TFormBsoDocDlg *dialog) {
        TpdBSODocNew *edited = dialog->BsoDocument();
        // The checks run in a fixed order: number, date, then holder. Each step repairs one field
        // and expects the next message, so a change in that order breaks the test.
        EXPECT_EQ(Thrown([&] { dialog->ApplyChanges(); }), QStringLiteral("Не заполнен внутр. №"));
        edited->SetNumReg(5);
        edited->SetDatReg(TDateTime());
        EXPECT_EQ(Thrown([&] { dialog->ApplyChanges(); }), QStringLiteral("Не заполнен внутр. дата"));
        edited->SetDatReg(Day(10));
        EXPECT_EQ(Thrown([&] { dialog->ApplyChanges(); }), QStringLiteral("Не заполнено подразделение"));
        edited->SetPdrTgtID(store);
        // The holders are now complete, but nothing is saved; the dialog is still open and Run
        // cancels it.
        edited->SetMolTgtID(keeper);
        EXPECT_TRUE(dialog->isVisible()) << "each refusal leaves the dialog open";
    });
}

TEST_F(BsoNewForms, SavedReceiptTotalsItsLines)
{
    auto *doc = Stored<TpdBSODocNew>();
    doc->SetPdrTgtID(store);
    doc->SetMolTgtID(keeper);
    doc->Save();
    Run<TFormBsoDocDlg>(doc, emEdit, [&](TFormBsoDocDlg *dialog) {
        pickers->answers = {IDToStr(type->GetID())};
        dialog->InsertLineExecute();
        TpdBSODocLine *line = dialog->CurrentLine();
        // 500-519 is 20 blanks, and at a price of 2 the document's sum is 40.
        line->SetStartNum(500);
        line->SetEndNum(519);
        line->SetCost(2);
        // The line is posted before OK, so its range and price are checked and in place when the
        // document is saved.
        PostLine(dialog);
        dialog->OkButton()->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    // No message was recorded, so the save raised no complaint before the stored values are read.
    EXPECT_EQ(dialogs.messages, QStringList());
    session->Commit();
    // A second object is loaded from the database, so the totals checked are those stored and not
    // values left in the edited document.
    auto stored = MakeOwned(New<TpdBSODocNew>());
    stored->Load(doc->GetID());
    EXPECT_DOUBLE_EQ(stored->PCount(), 20);
    EXPECT_DOUBLE_EQ(stored->PSum(), 40);
    EXPECT_EQ(stored->GetLines()->GetCount(), 1);
}

TEST_F(BsoNewForms, DeleteAllAsksFirst)
{
    auto *doc = Stored<TpdBSODocNew>();
    doc->SetPdrTgtID(store);
    doc->SetMolTgtID(keeper);
    AddLine(doc, 1, 10);
    AddLine(doc, 11, 20);
    doc->Save();
    Run<TFormBsoDocDlg>(doc, emEdit, [&](TFormBsoDocDlg *dialog) {
        // The first answer refuses and both lines must stay. The answer is then replaced to let
        // the same menu item go through.
        dialogs.answers = {mrNo};
        dialog->DeleteAllItem()->trigger();
        EXPECT_EQ(dialog->BsoDocument()->GetLines()->GetCount(), 2);
        dialogs.answers = {mrYes};
        dialog->DeleteAllItem()->trigger();
        EXPECT_EQ(dialog->BsoDocument()->GetLines()->GetCount(), 0);
        EXPECT_FALSE(dialog->OrgSrcEdit()->ReadOnly()) << "no lines: unlocked";
        EXPECT_EQ(dialog->Pages()->tabText(1), QStringLiteral("Пачки"));
        // OK saves the emptied document, and the count below is read from the table to show that
        // the lines are gone there too.
        dialog->OkButton()->click();
    });
    EXPECT_EQ(dialogs.messages, QStringList());
    session->Commit();
    EXPECT_EQ(Scalar("select count(*) from bso_doc_line where doc_id = " + IDToStr(doc->GetID())).toInt(), 0);
}

TEST_F(BsoNewForms, AccountsAreForAccountantsAndStayEditableOnAClosedDocument)
{
    auto *doc = Stored<TpdBSODocNew>();
    Run<TFormBsoDocDlg>(doc, emEdit, [&](TFormBsoDocDlg *dialog) {
        // The group is compared with the actual right, so the check holds whether or not the test
        // user is an accountant.
        EXPECT_EQ(dialog->EntriesGroup()->isVisibleTo(dialog), IsAccountant());
        const int docOut = dialog->PackFrame()->Grid()->FindColumn(QStringLiteral("DocOutID"));
        EXPECT_FALSE(dialog->PackFrame()->Grid()->Column(docOut).Visible) << "not an administrator";
        EXPECT_FALSE(dialog->KeepControlEditable(QStringLiteral("edBalanceArticleDt"))) << "in work: no exception";
    });
    // The right is changed between two runs because each run opens a new dialog, which then shows
    // the administrator's column.
    rights->admin = true;
    // The status is set directly instead of closing through the process, since the test depends on
    // the status alone and needs no packs.
    doc->SetProcessStatusID(FlowStatus::Closed);
    doc->Save();
    Run<TFormBsoDocDlg>(doc, emView, [&](TFormBsoDocDlg *dialog) {
        const int docOut = dialog->PackFrame()->Grid()->FindColumn(QStringLiteral("DocOutID"));
        EXPECT_TRUE(dialog->PackFrame()->Grid()->Column(docOut).Visible);
        EXPECT_TRUE(dialog->KeepControlEditable(QStringLiteral("edBalanceArticleDt")));
        EXPECT_TRUE(dialog->KeepControlEditable(QStringLiteral("edFinAnalytics")));
        // The exception covers the accounting fields and not the whole head: the internal number
        // stays locked.
        EXPECT_FALSE(dialog->KeepControlEditable(QStringLiteral("edNumReg")));
    });
}

TEST_F(BsoNewForms, ClosedReceiptShowsItsPacks)
{
    // The seeded receipt process of the movement journal's node.
    auto *doc = NewGen2<TpdBSODocNew>(Day(10), FlowStatus::InWork);
    // The document is tied to a process before it is closed; the check on Form below confirms that
    // it is the one of the receipt dialog.
    doc->SetFlowProcessInID(TObjectID::fromInt(-1301801));
    doc->SetPdrTgtID(store);
    doc->SetMolTgtID(keeper);
    AddLine(doc, 700, 709);
    doc->Save();
    session->Commit();
    EXPECT_EQ(doc->FlowProcessIn()->Form(), QStringLiteral("TFormBsoDocDlg"));
    // Asserted because the pack list checked below depends on the closing having gone through.
    ASSERT_TRUE(doc->Close());
    session->Commit();
    Run<TFormBsoDocDlg>(doc, emView, [&](TFormBsoDocDlg *dialog) {
        TDataSet *packs = dialog->PackFrame()->DataSet();
        ASSERT_NE(packs, nullptr);
        ASSERT_TRUE(packs->Active());
        // One line of ten blanks gives one pack, not ten records.
        EXPECT_EQ(packs->RecordCount(), 1);
        EXPECT_EQ(packs->FieldByName(QStringLiteral("StartNumStr"))->AsString(), QStringLiteral("700"));
        EXPECT_TRUE(dialog->PackFrame()->IsReadOnly());
    });
}

TEST_F(BsoNewForms, TypedNamesResolveThroughTheBooks)
{
    auto *doc = Stored<TpdBSODocNew>();
    Run<TFormBsoDocDlg>(doc, emEdit, [&](TFormBsoDocDlg *dialog) {
        dialog->OrgSrcEdit()->setText(supplier->Name());
        // Setting the text alone only fills the field; this call turns the name into the
        // supplier's ID in the document.
        dialog->ResolveTypedName(dialog->OrgSrcEdit());
        EXPECT_EQ(dialog->BsoDocument()->OrgSrcID(), supplier->GetID());
        // The document must also count as changed, since a resolved name is an edit like any
        // other.
        EXPECT_TRUE(dialog->BsoDocument()->Modified());
    });
}

// The disposal dialogs of first-generation blanks and their pack chooser,
// offscreen on an embedded database with packs in stock.

#include "bso_dialog_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "doc_forms/bso_invoice_form.h"
#include "doc_forms/bso_out_forms.h"
#include "doc_forms/bso_range_form.h"
#include "editors/qrb_reference_edits.h"
#include "grid/grid_view.h"
#include "model/flow_process.h"
#include "settings/ref_sequences.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>

namespace {

// Runs the disposal dialogs as a keeper with packs in stock. Receive puts packs into the database,
// a dialog opens the chooser through InsertExecute, and the choice made there splits a pack into
// parts that appear in the dialog's grid. RowOf and Choose act inside the chooser, while Rows
// reads either grid.
class BsoOutForms : public BsoDialogTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the session and the keeper used below are set up by it.
        BsoDialogTest::SetUp();
        auto user = MakeOwned(New<TpdMol>());
        user->Load(keeper);
        // The dialogs take the current user's MOL for one side of a new document, so it has to be
        // set before a dialog opens.
        SetMol(session, user.get());
        reason = MakeOwned(New<TpdReasonWOff>());
        reason->SetName(QStringLiteral("Порча"));
        reason->Save();
        session->Commit();
    }
    void TearDown() override
    {
        // The reason was created after the base set-up, so it is released before the base is torn
        // down.
        reason.reset();
        BsoDialogTest::TearDown();
    }

    // The chooser opened by start(), acted on by act (which closes it).
    static void InChooser(const std::function<void()> &start, const std::function<void(TFormBsoRange *)> &act)
    {
        // start is expected to block while the chooser is open, so act has to close it or the call
        // would not return. The returned 0 only fills the template's result type.
        RunWithModal<TFormBsoRange, int>(act, [&] {
            start();
            return 0;
        });
    }

    // The chooser's current row moved to the pack starting at start.
    static TDataSet *RowOf(TFormBsoRange *chooser, double start)
    {
        TDataSet *rows = chooser->ListController().GridDataSet();
        // The search leaves the dataset on the row it found, and that position is what Choose and
        // the edits rely on. Comparing doubles for equality works because whole numbers of this
        // size are held exactly.
        for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName(QStringLiteral("StartNum"))->AsFloat() == start)
                return rows;
        // A missing pack marks the test as failed but still returns the dataset, so the chooser
        // can be closed normally.
        ADD_FAILURE() << "no pack from " << start;
        return rows;
    }

    // Types into an entry column of the current chooser row.
    static void Choose(TDataSet *rows, const QString &field, const QVariant &value)
    {
        if (!rows->IsEditing())
            rows->Edit();
        // A choice that breaks the rules throws from this assignment, before Post is reached.
        rows->FieldByName(field)->SetAsVariant(value);
        rows->Post();
    }

    // "start-end" of the rows a grid shows, in their order.
    static QStringList Rows(TDataSet *rows)
    {
        QStringList shown;
        // The walk ends past the last row, so a caller that needs a current row has to position
        // the dataset again afterwards.
        for (rows->First(); !rows->Eof(); rows->Next())
            shown << BsoNumberText(rows->FieldByName(QStringLiteral("StartNum"))->AsFloat()) + QLatin1Char('-') +
                         BsoNumberText(rows->FieldByName(QStringLiteral("EndNum"))->AsFloat());
        return shown;
    }

    // The target of an internal movement picked as the user does.
    void PickTarget(TFormOutDetails *dialog)
    {
        // The department comes before the MOL, as in the receipt dialogs. The MOL chosen is not
        // the keeper, because giver and receiver may not be the same.
        pickers->answers = {QVariantList{QStringLiteral("Склад"), IDToStr(store)}};
        dialog->edpPdrTgtName->Pick();
        pickers->answers = {QVariantList{IDToStr(other), QString()}};
        dialog->edpMolTgtName->Pick();
    }

    TFWPtr<TpdReasonWOff> reason;
};

TEST_F(BsoOutForms, EachKindOpensWithItsHeadAndTheUsersMolOnTheRightSide)
{
    EXPECT_EQ(TFormOutDetailsPdr::GetRevision(),
              TFormBaseGridDetails::GetRevision() + QStringLiteral("$Revision:1.2$$Revision:1.0$"));
    int next = 0;
    {
        // The probe consumes a number, so the dialog is expected to open with the one after it.
        auto probe = MakeOwned(New<TpdBSODocOutPdr>());
        next = probe->TakeNextNumReg() + 1;
    }
    auto movement = MakeOwned(New<TpdBSODocOutPdr>());
    Run<TFormOutDetailsPdr>(movement.get(), emAdd, [&](TFormOutDetailsPdr *dialog) {
        EXPECT_TRUE(dialog->windowTitle().contains(QStringLiteral("Внутреннее перемещение БСО")));
        auto *doc = dialog->GetDocument();
        EXPECT_EQ(doc->NumReg(), next);
        EXPECT_EQ(dialog->edDatReg->text(), QStringLiteral("15.03.2024"));
        // The giver's department and MOL come from the user set in SetUp; the receiving side
        // starts empty.
        EXPECT_EQ(doc->PdrSrcID(), store) << "the user's MOL gives";
        EXPECT_EQ(doc->MolSrcID(), keeper);
        EXPECT_TRUE(doc->MolTgtID().isNull());
        EXPECT_EQ(dialog->edpMolSrcName->text(), doc->MolSrcName());
        EXPECT_TRUE(dialog->gbTgt->isVisibleTo(dialog));
        EXPECT_TRUE(dialog->gbSrc->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->edpReason->isVisibleTo(dialog));
        EXPECT_TRUE(dialog->btPrint->isVisibleTo(dialog));
        // Only the receiving side is missing, and that alone makes the head invalid.
        EXPECT_FALSE(dialog->ValidateInput());
        // The head incomplete, no chooser opens.
        dialogs.messages.clear();
        dialog->InsertExecute();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена шапка документа!")});
        // The same MOL on both sides is refused and the pick dropped.
        pickers->answers = {QVariantList{QStringLiteral("Склад"), IDToStr(store)}};
        dialog->edpPdrTgtName->Pick();
        // The keeper already stands on the giving side, so picking him as the receiver sets off
        // the refusal.
        pickers->answers = {QVariantList{IDToStr(keeper), QString()}};
        dialogs.messages.clear();
        dialog->edpMolTgtName->Pick();
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Ошибка: Мол сдатчик и Мол получатель\n\rсовпадать не могут!")});
        EXPECT_TRUE(doc->MolTgtID().isNull());
        PickTarget(dialog);
        EXPECT_TRUE(dialog->ValidateInput());
    });

    // Here the user's MOL lands on the receiving side, and the giver is an organisation instead of
    // a department and a MOL.
    auto fromOrg = MakeOwned(New<TpdBSODocOutPdrOrg>());
    Run<TFormOutDetailsPdrOrg>(fromOrg.get(), emAdd, [&](TFormOutDetailsPdrOrg *dialog) {
        auto *doc = dialog->GetDocument();
        EXPECT_EQ(doc->PdrTgtID(), store) << "kind -8 receives with the user's MOL";
        EXPECT_EQ(doc->MolTgtID(), keeper);
        EXPECT_TRUE(doc->MolSrcID().isNull());
        EXPECT_EQ(dialog->lbOrgSrc->text(), QStringLiteral("Сдатчик Организация"));
        EXPECT_FALSE(dialog->gbSrc->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->ValidateInput()) << "the source organisation is wanted";
        pickers->answers = {QVariantList{supplier->Name(), IDToStr(supplier->GetID())}};
        dialog->edpOrgSrc->Pick();
        // The picked organisation is read from the dialog because the document's own field stays
        // empty at this stage; code that needs the source before the save has to use OrgSrcID.
        EXPECT_EQ(dialog->OrgSrcID(), supplier->GetID());
        EXPECT_TRUE(doc->OrgID().isNull()) << "kept in the dialog until the save";
        EXPECT_TRUE(dialog->ValidateInput());
        // Packs are filtered by the source organisation instead of by department and MOL, and the
        // filter must already use the identifier held in the dialog.
        EXPECT_TRUE(dialog->PackCondition().startsWith(QStringLiteral("org_id = ") + IDToStr(supplier->GetID()) +
                                                       QStringLiteral(" and ((doc_create_id <> ")));
    });

    auto writeOff = MakeOwned(New<TpdBSODocOutWOffOrg>());
    Run<TFormOutDetailsWOffOrg>(writeOff.get(), emAdd, [&](TFormOutDetailsWOffOrg *dialog) {
        EXPECT_EQ(dialog->lbOrgSrc->text(), QStringLiteral("Организация"));
        EXPECT_TRUE(dialog->edpReason->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->btPrint->isVisibleTo(dialog));
        // Without the books in the task tree the pickers say which is missing.
        pickers->missing = {6001, 6043};
        pickers->asked.clear();
        dialogs.messages.clear();
        dialog->edpOrgSrc->Pick();
        dialog->edpReason->Pick();
        EXPECT_EQ(dialogs.messages,
                  (QStringList{QStringLiteral("Ошибка: Не могу найти справочник организаций - 6001"),
                               QStringLiteral("Ошибка: Не могу найти справочник причин списания БСО  - 6043")}));
        // Nothing was asked, so each pick ended at its message.
        EXPECT_TRUE(pickers->asked.isEmpty());
        pickers->missing.clear();
        pickers->answers = {QVariantList{reason->Name(), IDToStr(reason->GetID())}};
        dialog->edpReason->Pick();
        // Unlike the source organisation above, the reason is written to the document at once.
        EXPECT_EQ(dialog->GetDocument()->ReasonWOffID(), reason->GetID());
        EXPECT_EQ(dialog->edpReason->text(), QStringLiteral("Порча"));
    });
}

TEST_F(BsoOutForms, AMovementTakesACountAndARangeRemovesAPartAndStoresTheRest)
{
    Receive(1000, 1019, 20, Day(1), store, keeper);
    Receive(2000, 2019, 40, Day(2), store, keeper);
    // Not listed: received after the registration date, through a document
    // still in work, or held by another MOL.
    Receive(3000, 3009, 10, Day(20), store, keeper);
    // This pack matches the department, the MOL and the date, so only the status of its receipt
    // can keep it out.
    Receive(4000, 4009, 10, Day(3), store, keeper, FlowStatus::InWork);
    // Everything but the MOL matches here.
    Receive(5000, 5009, 10, Day(3), store, other);
    session->Commit();

    auto doc = MakeOwned(New<TpdBSODocOutPdr>());
    const int result = Run<TFormOutDetailsPdr>(doc.get(), emAdd, [&](TFormOutDetailsPdr *dialog) {
        PickTarget(dialog);
        auto *edited = dialog->GetDocument();
        // The chooser is gone when the checks run, so its condition and rows are copied out while
        // it is open.
        QString condition;
        QStringList listed;
        InChooser([&] { dialog->InsertExecute(); },
                  [&](TFormBsoRange *chooser) {
                      EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Выбор пачек"));
                      EXPECT_EQ(TFormBsoRange::Document(), edited);
                      condition = chooser->ListController().Params()->Condition;
                      listed = Rows(chooser->ListController().GridDataSet());
                      // A count takes blanks from the start of the pack: 5 of 1000-1019 gives
                      // 1000-1004.
                      Choose(RowOf(chooser, 1000), QStringLiteral("ChouseCount"), 5);
                      // A range text may mix spans and single numbers, and each piece becomes a
                      // part: 2005-2009 and 2015-2015.
                      Choose(RowOf(chooser, 2000), QStringLiteral("Range"), QStringLiteral("2005-2009,2015"));
                      // The row is found and read again after the post, which shows that the text
                      // was kept as typed.
                      EXPECT_EQ(RowOf(chooser, 2000)->FieldByName(QStringLiteral("Range"))->AsString(),
                                QStringLiteral("2005-2009,2015"));
                      chooser->OkButton()->click();
                  });
        // Parts refer to their document by identifier, so the choice forces a save of the document
        // before the user presses OK.
        ASSERT_FALSE(edited->GetID().isNull()) << "the new document is stored for its parts";
        const QString id = IDToStr(edited->GetID());
        // A pack is listed if it belongs to the giver and is either untouched by a split or the
        // parent of a part of this document. The remaining terms drop receipts still in work, here
        // 4000, and packs received after the 15th, here 3000.
        EXPECT_EQ(condition, QStringLiteral("pdr_id = ") + IDToStr(store) + QStringLiteral(" and mol_id = ") +
                                 IDToStr(keeper) + QStringLiteral(" and ((doc_create_id <> ") + id +
                                 QStringLiteral(" and (range is null or range = '')) or ( obj_id in (select "
                                                "parent_id from bso_obj where doc_create_id = ") +
                                 id +
                                 QStringLiteral("))) and  doc_create_id in (select doc_id from bso_doc where "
                                                "status <> 1) and dat_in <= '") +
                                 session->DateToStrSession(Day(15)) + QLatin1Char('\''));
        // The order of the rows is not under test, so both sides are compared sorted.
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"1000-1019", "2000-2019"}));

        TPDListDataset *rows = dialog->ListController().Dataset();
        QStringList parts = Rows(rows);
        parts.sort();
        // The grid shows only the parts taken by this document; the leftovers, such as 1005-1019,
        // stay out of it.
        EXPECT_EQ(parts, (QStringList{"1000-1004", "2005-2009", "2015-2015"}));
        EXPECT_TRUE(dialog->HeadReadOnly()) << "the head is locked while parts exist";
        EXPECT_TRUE(dialog->windowTitle().startsWith(QLatin1Char('*')));

        // A pack split by this document is listed again, so its choice can change.
        InChooser([&] { dialog->InsertExecute(); },
                  [&](TFormBsoRange *chooser) {
                      QStringList again = Rows(chooser->ListController().GridDataSet());
                      again.sort();
                      EXPECT_EQ(again, (QStringList{"1000-1019", "2000-2019"}));
                      // Cancelling leaves the parts chosen earlier as they were.
                      chooser->CancelButton()->click();
                  });

        // Removing one part splits its parent again with the others.
        for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName(QStringLiteral("StartNum"))->AsFloat() == 2005)
                break;
        // Deletion asks first, and the prepared answer decides the outcome; with No the three
        // parts remain.
        dialogs.answers = {mrNo};
        dialog->DeleteExecute();
        EXPECT_EQ(Rows(rows).size(), 3) << "No keeps the part";
        // Rows has just moved the dataset to its end, so the part has to be found again before the
        // second deletion.
        for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName(QStringLiteral("StartNum"))->AsFloat() == 2005)
                break;
        dialogs.questions.clear();
        dialogs.answers = {mrYes};
        dialog->DeleteExecute();
        EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Подтверждение: Удалить строку?")});
        parts = Rows(rows);
        parts.sort();
        // Only 2005-2009 goes; the sibling 2015 comes back when its parent is split again with the
        // remaining range.
        EXPECT_EQ(parts, (QStringList{"1000-1004", "2015-2015"}));

        dialogs.messages.clear();
        dialog->OkButton()->click();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    });
    EXPECT_EQ(result, int(erSaved));
    session->Commit();
    // A split pack keeps its full range as the parent, and its parts cover it without gaps: 5
    // issued blanks and the 15 left over.
    EXPECT_EQ(Parts(Stored(1000, 1019).get()), (QStringList{"1000-1004", "1005-1019"}));
    // The removed numbers 2005-2009 have merged back into the leftover, which now runs from 2000
    // to 2014. The parent's range text shrinks to 2015 to match.
    EXPECT_EQ(Parts(Stored(2000, 2019).get()), (QStringList{"2000-2014", "2015-2015", "2016-2019"}));
    EXPECT_EQ(Stored(2000, 2019)->Range(), QStringLiteral("2015"));
    // Passing the parent's identifier looks for the range among that pack's parts instead of among
    // whole packs.
    auto issued = Stored(1000, 1004, Stored(1000, 1019)->GetID());
    ASSERT_TRUE(issued);
    // The issued part belongs to the receiving MOL, and the movement counts as the document it
    // came in by.
    EXPECT_EQ(issued->MolID(), other);
    EXPECT_EQ(issued->OrgID(), ownOrg->GetID()) << "an internal movement keeps the own organisation";
    EXPECT_EQ(issued->DocInId(), doc->GetID());
}

TEST_F(BsoOutForms, ACompleteNewDisposalOpensTheChooserAtOnceWhichRefusesBadChoices)
{
    Receive(1000, 1019, 20, Day(1), store, keeper);
    session->Commit();
    auto doc = MakeOwned(New<TpdBSODocOutWOffPdr>());
    // The source is the user's MOL: the head is complete, and the focus
    // coming into the empty grid opens the chooser.
    Run<TFormOutDetailsWOffPdr>(doc.get(), emAdd, [&](TFormOutDetailsWOffPdr *dialog) {
        // The grid must not have the focus yet, or the chooser would open before the user reached
        // the grid.
        EXPECT_FALSE(dialog->Grid()->Table()->hasFocus()) << "the dialog opens on its head";
        InChooser(
            [&] {
                // The focus event is sent directly, so the test does not depend on real window
                // focus, which an offscreen run may not give.
                QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
                QApplication::sendEvent(dialog->Grid()->Table(), &entered);
            },
            [&](TFormBsoRange *chooser) {
                // For the pack 1000-1019 the entries run past the end, start before the beginning,
                // overlap each other at 1003-1005, are not numeric, and ask for 50 blanks out of
                // 20.
                const struct
                {
                    const char *field;
                    QVariant value;
                } refusals[] = {
                    {"Range", QStringLiteral("1015-1030")},
                    {"Range", QStringLiteral("990-1002")},
                    {"Range", QStringLiteral("1001-1005,1003-1008")},
                    {"Range", QStringLiteral("10x5")},
                    {"ChouseCount", 50},
                };
                for (const auto &refusal : refusals) {
                    const std::string typed = refusal.value.toString().toStdString();
                    // The row is located for every entry, so each one starts from the same pack
                    // whatever happened to the cursor before.
                    TDataSet *rows = RowOf(chooser, 1000);
                    rows->Edit();
                    QString message;
                    // The error is caught here because only its text is of interest and the loop
                    // has to go on.
                    try {
                        rows->FieldByName(QString::fromLatin1(refusal.field))->SetAsVariant(refusal.value);
                    } catch (const Exception &e) {
                        message = e.message();
                    }
                    EXPECT_FALSE(message.isEmpty()) << typed;
                    // The exact wording is checked for the count alone; the range entries need
                    // only give some message.
                    if (QLatin1String(refusal.field) == QLatin1String("ChouseCount")) {
                        EXPECT_EQ(message, QStringLiteral("Запрошенное количесто бланков отсутствует"));
                    }
                    // Cancelling drops the refused value, so the next entry does not start from an
                    // unfinished edit.
                    rows->Cancel();
                    // The pack is read afresh each time: a refused choice must leave neither a
                    // range text nor parts in the database.
                    auto pack = Stored(1000, 1019);
                    EXPECT_TRUE(pack->Range().isEmpty()) << typed;
                    EXPECT_TRUE(Parts(pack.get()).isEmpty()) << typed;
                }
                chooser->CancelButton()->click();
            });
        EXPECT_TRUE(dialog->ListController().Dataset()->IsEmpty());
        // With no part taken, the head has to stay open to changes.
        EXPECT_FALSE(dialog->HeadReadOnly());
    });
}

TEST_F(BsoOutForms, AChooserRowWhosePartsMovedOnRefusesEditing)
{
    Receive(1000, 1019, 20, Day(1), store, keeper);
    auto pack = Stored(1000, 1019);
    auto *first = NewDoc<TpdBSODocOutPdr>(Day(2));
    first->SetPdrTgtID(store);
    first->SetMolTgtID(other);
    first->Save();
    // The first document takes 1000-1009. Below, a later write-off takes two blanks out of that
    // part, so the part has been split in its turn, and choosing anew from the parent would
    // disturb a movement already made.
    pack->SplitByCount(first, 10, ownOrg->GetID());
    auto *later = NewDoc<TpdBSODocOutWOffPdr>(Day(3));
    Stored(1000, 1009, pack->GetID())->SplitByCount(later, 2, ownOrg->GetID());
    session->Commit();

    auto doc = MakeOwned(New<TpdBSODocOutWOffPdr>());
    doc->SetDatReg(Day(15));
    // The document is stored first because the chooser is opened on it directly, without a dialog
    // to save it.
    doc->Save();
    session->Commit();
    // The condition names the pack itself, which gets round the dialogs' filter; that filter would
    // drop a pack already split by other documents.
    const QString condition = QStringLiteral("obj_id = ") + IDToStr(pack->GetID());
    InChooser(
        [&] { TFormBsoRange::SelectPacks("ID", QVariant(), doc.get(), condition, QVariant(), 0, false, session); },
        [&](TFormBsoRange *chooser) {
            EXPECT_EQ(Rows(chooser->ListController().GridDataSet()), QStringList{"1000-1019"});
            // The chooser keeps its document in shared state, so a second call made while one is
            // open is turned down with false instead of nesting.
            EXPECT_FALSE(
                TFormBsoRange::SelectPacks("ID", QVariant(), doc.get(), condition, QVariant(), 0, false, session))
                << "one chooser at a time";
            QString message;
            try {
                // The refusal comes on entering the edit, before any value can be typed, and the
                // dataset never reaches the editing state.
                chooser->ListController().Behaviour().EditRecord();
            } catch (const Exception &e) {
                message = e.message();
            }
            EXPECT_EQ(message, QStringLiteral("По линии существует движение."));
            EXPECT_FALSE(chooser->ListController().GridDataSet()->IsEditing());
            chooser->CancelButton()->click();
        });
    // The shared document pointer has to be empty again once the chooser closes, or it would go on
    // pointing at a document that its owner may release.
    EXPECT_EQ(TFormBsoRange::Document(), nullptr);
}

// Here the user types code, start and end straight into the grid, and posting the row looks for
// one free pack that holds the whole range and splits it.
TEST_F(BsoOutForms, AWriteOffByNumbersFindsThePackOfEachTypedRange)
{
    Receive(1230000000, 1230000019, 20, Day(1), store, keeper);
    session->Commit();
    auto doc = MakeOwned(New<TpdBSODocOutWOffByNum>());
    const int result = Run<TFormOutWoffByNumDetails>(doc.get(), emAdd, [&](TFormOutWoffByNumDetails *dialog) {
        TPDListDataset *rows = dialog->ListController().Dataset();
        EXPECT_EQ(dialog->edDatReg->text(), QStringLiteral("15.03.2024"));
        dialogs.messages.clear();
        // The reason is part of this kind's head, so no row can be added until it is picked.
        dialog->InsertExecute();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена шапка документа!")});
        EXPECT_TRUE(rows->IsEmpty());
        pickers->answers = {QVariantList{reason->Name(), IDToStr(reason->GetID())}};
        dialog->edpReason->Pick();

        // Enters one row and tries to post it. An empty start or end leaves that field untouched,
        // which makes an incomplete row possible, and the messages are cleared just before the
        // post so that only its own remain.
        const auto type = [&](const QString &kod, const QString &start, const QString &end) {
            dialog->InsertExecute();
            EXPECT_EQ(rows->State(), TDataSetState::Insert);
            rows->FieldByName(QStringLiteral("KodAvia"))->SetAsString(kod);
            if (!start.isEmpty())
                rows->FieldByName(QStringLiteral("StartNum"))->SetAsString(start);
            if (!end.isEmpty())
                rows->FieldByName(QStringLiteral("EndNum"))->SetAsString(end);
            dialogs.messages.clear();
            // The post runs through Guarded because a refusal is expected to end as a recorded
            // message and not to leave the test as an exception.
            Guarded([&] { rows->Post(); });
        };

        // The end is missing, so the line is incomplete even though the start 123 was already
        // padded to 1230000000.
        type(QStringLiteral("555"), QStringLiteral("123"), QString());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена линия документа!")});
        EXPECT_EQ(rows->State(), TDataSetState::Insert) << "the post is cancelled, the row stays";
        EXPECT_EQ(rows->FieldByName(QStringLiteral("StartNum"))->AsFloat(), 1230000000.0) << "padded at its end";
        // A refused row stays in the insert state, so it has to be cancelled before the next one
        // is entered.
        rows->Cancel();

        type(QStringLiteral("555"), QStringLiteral("1230000005"), QStringLiteral("1230000007"));
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        // The range lies inside the stored pack, so the row is accepted and becomes a part of this
        // document.
        EXPECT_EQ(Rows(rows), QStringList{"1230000005-1230000007"});
        // A second range of the same pack keeps the first.
        type(QStringLiteral("555"), QStringLiteral("1230000010"), QStringLiteral("1230000010"));
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        // The pack is split again with both ranges, so the first part must survive the second
        // entry.
        EXPECT_EQ(Rows(rows), (QStringList{"1230000005-1230000007", "1230000010-1230000010"}));
        EXPECT_EQ(rows->GetListPosition(), rows->RecordCount() - 1) << "on the last row";
        // Numbers already taken: no free pack holds them; the overlapping
        // free packs are shown for information.
        QStringList overlapping;
        // 1230000006 and 1230000007 already belong to the first part, while 1230000008 and
        // 1230000009 are in the gap between the parts. No single pack holds all four, so the post
        // opens the chooser as an information list.
        InChooser([&] { type(QStringLiteral("555"), QStringLiteral("1230000006"), QStringLiteral("1230000009")); },
                  [&](TFormBsoRange *chooser) {
                      // The chooser runs here on its other list and is read-only, since it
                      // explains the refusal and offers no choice.
                      EXPECT_EQ(chooser->ListController().ListNumber, 1);
                      EXPECT_TRUE(chooser->IsReadOnly());
                      overlapping = Rows(chooser->ListController().GridDataSet());
                      chooser->CancelButton()->click();
                  });
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Ошибка: Не найдена пачка для данной линии документа!")});
        overlapping.sort();
        // The parts of this document count as free packs too.
        EXPECT_EQ(overlapping, (QStringList{"1230000005-1230000007", "1230000008-1230000009"}));
        rows->Cancel();
        // Of a code without packs nothing overlaps: the chooser closes at once.
        type(QStringLiteral("777"), QStringLiteral("1230000001"), QStringLiteral("1230000001"));
        // No chooser is handled here: with nothing to show, the call has to come back by itself
        // and leave just the message.
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Ошибка: Не найдена пачка для данной линии документа!")});
        rows->Cancel();

        dialogs.messages.clear();
        dialog->OkButton()->click();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    });
    EXPECT_EQ(result, int(erSaved));
    session->Commit();
    auto pack = Stored(1230000000, 1230000019);
    ASSERT_TRUE(pack);
    // The parent records both typed ranges in one text, in the order they were entered.
    EXPECT_EQ(pack->Range(), QStringLiteral("1230000005-1230000007,1230000010"));
    // Two ranges cut the pack into five parts of 5, 3, 2, 1 and 9 blanks, which again make up all
    // 20.
    EXPECT_EQ(Parts(pack.get()), (QStringList{"1230000000-1230000004", "1230000005-1230000007", "1230000008-1230000009",
                                              "1230000010-1230000010", "1230000011-1230000019"}));
    auto written = Stored(1230000010, 1230000010, pack->GetID());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->OrgID(), ownOrg->GetID()) << "the save gives the written-off parts the own organisation";
    // Written-off blanks are no longer held by a MOL, although they keep an organisation.
    EXPECT_TRUE(written->MolID().isNull());
}

TEST_F(BsoOutForms, CombiningWrittenOffRanges)
{
    // An empty text takes the addition alone, and other additions are joined after a comma and a
    // blank. A piece already present is not repeated, and neighbours such as 10 and 11-12 are not
    // merged.
    const struct
    {
        const char *kept;
        const char *added;
        const char *combined;
    } cases[] = {
        {"", "15", "15"},
        {"5-7", "10", "5-7, 10"},
        {"5-7,10", "10", "5-7,10"},
        {"5-7,10", "11-12", "5-7,10, 11-12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFormOutWoffByNumDetails::CombinedRange(QString::fromLatin1(c.kept), QString::fromLatin1(c.added)),
                  QString::fromLatin1(c.combined))
            << c.kept << " + " << c.added;
}

TEST_F(BsoOutForms, SavingRefusesInOrder)
{
    // Numbers are unique within the sequence of the documents' process.
    auto *sequence = New<TpdSequences>();
    sequence->SetName(QStringLiteral("Списания"));
    sequence->Save();
    auto *process = New<TpdProcessIn>();
    process->SetKod(QStringLiteral("WOFF"));
    process->SetName(QStringLiteral("Списания"));
    // The process is what links a document to a sequence, so both documents must carry it for
    // their numbers to be compared.
    process->SetSequenceID(sequence->GetID());
    process->Save();
    auto *earlier = NewDoc<TpdBSODocOutWOffPdr>(Day(3));
    // The number 77 is taken on purpose, to be entered again in the dialog below.
    earlier->SetNumReg(77);
    earlier->SetFlowProcessInID(process->GetID());
    earlier->Save();
    session->Commit();
    auto doc = MakeOwned(New<TpdBSODocOutWOffPdr>());
    Run<TFormOutDetailsWOffPdr>(doc.get(), emAdd, [&](TFormOutDetailsWOffPdr *dialog) {
        // Tries to save and returns the text after the "Ошибка: " prefix. If there is not exactly
        // one message, all are joined with a bar, so a surplus or missing message fails the
        // comparison and shows in its output.
        const auto refusal = [&] {
            dialogs.messages.clear();
            EXPECT_FALSE(dialog->ApplyChanges());
            return dialogs.messages.size() == 1 ? dialogs.messages.first().section(QStringLiteral(": "), 1)
                                                : dialogs.messages.join('|');
        };
        dialog->GetDocument()->SetFlowProcessInID(process->GetID());
        // The dialog's own number is kept so that it can be restored once the clash has been
        // shown.
        const int own = dialog->GetDocument()->NumReg();
        dialog->edNumReg->setText(QStringLiteral("77"));
        // The validation of the edit accepts 77, because it is a proper number; the clash is found
        // only on saving.
        EXPECT_TRUE(dialog->edNumRegValidate());
        EXPECT_EQ(refusal(), QStringLiteral("Документ с таким номером уже существует!"));
        dialog->edNumReg->setText(QString::number(own));
        EXPECT_TRUE(dialog->edNumRegValidate());
        // The head emptied by the user.
        dialog->edpPdrSrcName->setFocus();
        // The Delete key is how a user empties a picker, so the event goes to the edit instead of
        // the field being cleared in code.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(dialog->edpPdrSrcName, &del);
        EXPECT_EQ(refusal(), QStringLiteral("Не заполнена шапка документа!"));
        pickers->answers = {QVariantList{QStringLiteral("Склад"), IDToStr(store)}};
        dialog->edpPdrSrcName->Pick();
        // The MOL is picked again along with the department, since picking a department empties
        // it.
        pickers->answers = {QVariantList{IDToStr(keeper), QString()}};
        dialog->edpMolSrcName->Pick();
        // The 20th is later than the registration date of the 15th, so the period counts as
        // closed. Moving the date back to the 1st removes the last obstacle.
        SetDateClose(Day(20));
        EXPECT_EQ(refusal(), QStringLiteral("Дата регистрации в документе меньше даты закрытия операций в базе!"));
        SetDateClose(Day(1));
        EXPECT_TRUE(dialog->ApplyChanges());
    });
}

TEST_F(BsoOutForms, AMovementBetweenOrganisationsGivesThePartsToTheReceiver)
{
    // The pack is received without naming a department or a MOL, as this movement chooses packs by
    // organisation alone.
    Receive(1000, 1019, 20, Day(1));
    session->Commit();
    auto doc = MakeOwned(New<TpdBSODocOut>());
    const int result = Run<TFormOutDetailsDop>(doc.get(), emAdd, [&](TFormOutDetailsDop *dialog) {
        EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Перемещение БСО между организациями")));
        // The head is bound to the document: the pickers write its identifiers.
        pickers->answers = {IDToStr(ownOrg->GetID())};
        // These pickers take a bare identifier as the answer, not a list of name and identifier as
        // in the other dialogs.
        dialog->edpOrg->ButtonClick();
        pickers->answers = {IDToStr(supplier->GetID())};
        dialog->edpOrgDop->ButtonClick();
        TDataSet *head = dialog->DatasetHead();
        // The picks above may already have put the head into editing, so Edit is called only if
        // they have not.
        if (!head->IsEditing())
            head->Edit();
        head->FieldByName(QStringLiteral("DatReg"))->SetAsDateTime(Day(15));
        EXPECT_EQ(dialog->GetDocument()->OrgID(), ownOrg->GetID()) << pickers->asked.join('|').toStdString();
        EXPECT_EQ(dialog->GetDocument()->OrgDopID(), supplier->GetID());
        EXPECT_TRUE(dialog->btPrint->isVisibleTo(dialog));
        InChooser([&] { dialog->InsertExecute(); },
                  [&](TFormBsoRange *chooser) {
                      // The filter begins with the giving organisation and has no department or
                      // MOL in front of it.
                      EXPECT_TRUE(chooser->ListController().Params()->Condition.startsWith(
                          QStringLiteral("org_id = ") + IDToStr(ownOrg->GetID()) + QStringLiteral(" and ((")));
                      Choose(RowOf(chooser, 1000), QStringLiteral("ChouseCount"), 5);
                      chooser->OkButton()->click();
                  });
        EXPECT_EQ(Rows(dialog->ListController().Dataset()), QStringList{"1000-1004"});
        dialog->OkButton()->click();
    });
    EXPECT_EQ(result, int(erSaved));
    session->Commit();
    auto pack = Stored(1000, 1019);
    // The part is looked up under its parent, because it exists only as a piece of the pack
    // 1000-1019.
    auto moved = Stored(1000, 1004, pack->GetID());
    ASSERT_TRUE(moved);
    // The save hands the part to the receiver, unlike an internal movement, where it stays with
    // the own organisation.
    EXPECT_EQ(moved->OrgID(), supplier->GetID());
    auto stored = MakeOwned(New<TpdBSODocOut>());
    // A fresh object is loaded so that the type checked is the stored one.
    stored->Load(doc->GetID());
    EXPECT_EQ(stored->DocTypeID(), -8);
}

TEST_F(BsoOutForms, ASavedDisposalShowsItsHeadLocksItInViewModeAndPrintsItsInvoice)
{
    Receive(1000, 1019, 20, Day(1), store, keeper);
    auto *writeOff = NewDoc<TpdBSODocOutWOffOrg>(Day(4));
    writeOff->SetOrgID(ownOrg->GetID());
    writeOff->SetReasonWOffID(reason->GetID());
    writeOff->Save();
    auto *movement = NewDoc<TpdBSODocOutPdr>(Day(5));
    movement->SetPdrSrcID(store);
    movement->SetMolSrcID(keeper);
    movement->SetPdrTgtID(store);
    movement->SetMolTgtID(other);
    movement->Save();
    // Four blanks of 1000-1019 give the part 1000-1003, which the view below must show.
    Stored(1000, 1019)->SplitByCount(movement, 4, ownOrg->GetID());
    session->Commit();

    Run<TFormOutDetailsWOffOrg>(writeOff, emEdit, [&](TFormOutDetailsWOffOrg *dialog) {
        // For a saved document the dialog's source organisation is filled from the document, so
        // saving again without a new pick does not lose it.
        EXPECT_EQ(dialog->OrgSrcID(), ownOrg->GetID()) << "kept from the document";
        EXPECT_EQ(dialog->edpOrgSrc->text(), ownOrg->Name());
        EXPECT_EQ(dialog->edpReason->text(), QStringLiteral("Порча"));
        EXPECT_EQ(dialog->edNumReg->text(), QString::number(writeOff->NumReg()));
        EXPECT_FALSE(dialog->HeadReadOnly()) << "no parts yet";
    });

    // View mode and existing parts would each restrict the dialog. The edit must be read-only and
    // also look so, through the information colour.
    Run<TFormOutDetailsPdr>(movement, emView, [&](TFormOutDetailsPdr *dialog) {
        EXPECT_TRUE(dialog->edNumReg->isReadOnly());
        EXPECT_TRUE(HasInfoColour(dialog->edNumReg));
        EXPECT_TRUE(dialog->HeadReadOnly()) << "parts lock the head";
        EXPECT_EQ(Rows(dialog->ListController().Dataset()), QStringList{"1000-1003"});
        EXPECT_EQ(dialog->edpMolTgtName->text(), movement->MolTgtName());
        // Viewing chooses nothing and removes nothing.
        dialogs.questions.clear();
        // If a chooser opened here, nothing would be there to close it, so the test going on
        // already shows that insertion does nothing in view mode.
        dialog->InsertExecute();
        dialog->DeleteExecute();
        // Deletion stops before its confirmation, as no question was recorded.
        EXPECT_TRUE(dialogs.questions.isEmpty());
        EXPECT_EQ(Rows(dialog->ListController().Dataset()), QStringList{"1000-1003"});
        RunWithModal<TFormRepInvoice, bool>(
            [&](TFormRepInvoice *form) {
                ASSERT_NE(form->DocOut(), nullptr);
                // The invoice is built for the document open in the dialog, and its list holds
                // that document's one part, not the remaining 16 blanks.
                EXPECT_EQ(form->DocOut()->GetID(), movement->GetID());
                EXPECT_EQ(form->ReportList->GetCount(), 1);
                form->close();
            },
            [&] {
                // The click opens the invoice modally and returns only after the function above
                // has closed it.
                dialog->btPrint->click();
                return true;
            });
    });
}

} // namespace

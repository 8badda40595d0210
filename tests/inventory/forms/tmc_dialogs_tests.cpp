// The inventory document dialogs offscreen on a new database: a receipt, a
// move and a write-off made by their journal's processes, filled in their
// dialogs (items picked, lots picked from the card file), closed into the
// stock lots, re-opened and printed through their print entries.

#include "tmc_dialogs_fixture.h"

// Checks the dialog registrations and process settings in two tables, then works the dialogs
// themselves. Run opens a dialog on a document and hands it to a lambda, which fills the head
// through card->TmcDoc() and adds lines while the pickers answer from a prepared queue. The
// results are read outside the dialog, from Stock or from a document read again by its ID. Where
// lots are picked, Receipt has to run first, since it puts the nails into the keeper's stock. The
// errors list is shared, so the dialog tests clear it after a refusal they provoke and require it
// empty at the end.
TEST_F(TmcDialogs, TheKindsAreDocumentDialogsWithTheirCaptions)
{
    const struct
    {
        const char *name;
        const char *caption;
        // The registry's caption is a text apart from the window title: the move dialog is titled
        // "Перемещение ТМЦ" but registered as "Тмс - премещение". Both are compared letter for
        // letter, so the spelling here has to follow the registration.
        const char *registry;
    } cards[] = {
        {"TFormTmcDocInOrgDlg", "Поступление ТМЦ от организации", "Тмс - поступление от организации"},
        {"TFormTmcDocMoveDlg", "Перемещение ТМЦ", "Тмс - премещение"},
        {"TFormTmcDocWOffDlg", "Списание ТМЦ", "Тмс - списание"},
        {"TFormTmcDocInDlgRedirect", "Внешний приход", "Внешний приход"},
        {"TFormTmcDocInDlgRedirectByr", "Поступление ТМС обратный расчет РБ", "Внешний приход для РБ"},
        {"TFormTmcDocInMoveDlg", "Поступление ТМЦ", "Тмс - приход от премещения"},
        {"TFormTmcDocMoveWearDlg", "Подотчет", "Тмс - в подотчет"},
        {"TFormTmcDocOutOrgDlg", "Выбытие на организацию", "Тмс - выбытие на организацию"},
        {"TFormTmcDocRecalcDlg", "Переоценка ТМЦ", "Тмс - переоценка"},
    };
    for (const auto &card : cards) {
        SCOPED_TRACE(card.name);
        const TFormClass *formClass = FindDocDialogForm(QString::fromLatin1(card.name), true);
        // A failed ASSERT leaves the whole test, not just this row, because the lines below
        // dereference formClass.
        ASSERT_NE(formClass, nullptr);
        // EachKindAddsItsOwnLines runs its kinds through Run<TFormTmcDocInDlg>, which relies on
        // this descent.
        EXPECT_TRUE(formClass->InheritsFrom(TFormTmcDocInDlg::Class()));
        EXPECT_TRUE(formClass->InheritsFrom(TFormFlowDocCurDlg::Class()));
        std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(card.caption));
        EXPECT_EQ(DocDialogFormRegistry().Caption(QString::fromLatin1(card.name)), QString::fromUtf8(card.registry));
    }
}

TEST_F(TmcDialogs, TheJournalsProcessesNameTheirDialogsTypesAndPrintedForms)
{
    const struct
    {
        const char *kod;
        const char *form;
        // The kod of the process's flow type. A move and a write-off share one printed form, so
        // the type and the dialog are what tell them apart.
        int type;
        const char *print;
    } processes[] = {
        {TmcInOrgProcessKod, "TFormTmcDocInOrgDlg", 11, "TFormRepTmcDocIn"},
        {TmcMoveProcessKod, "TFormTmcDocMoveDlg", 13, "TFormRepTmcDocOut"},
        {TmcWOffProcessKod, "TFormTmcDocWOffDlg", 12, "TFormRepTmcDocOut"},
    };
    for (const auto &p : processes) {
        SCOPED_TRACE(p.kod);
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(p.kod)));
        ASSERT_TRUE(process->HasID());
        EXPECT_EQ(process->Form(), QString::fromLatin1(p.form));
        EXPECT_EQ(process->TreeNum(), 13010);
        EXPECT_FALSE(process->SequenceID().isNull());
        // Asserted rather than expected, since the next line goes through FlowType().
        ASSERT_FALSE(process->FlowTypeId().isNull());
        EXPECT_EQ(int(process->FlowType()->Kod()), p.type);
        TpdProcessOutList *prints = process->ProcessPrintList();
        // Exactly one print entry is required before Item(0) is read. Its form name must also
        // resolve to a report class, otherwise the entry would name something that cannot be
        // printed.
        ASSERT_EQ(prints->GetCount(), 1);
        EXPECT_EQ(prints->Item(0)->ProcExport(), QString::fromLatin1(p.print));
        EXPECT_NE(FindReportForm(prints->Item(0)->ProcExport()), nullptr);
    }
}

TEST_F(TmcDialogs, AReceiptIsFilledClosedReopenedAndPrinted)
{
    // Without a currency the head is incomplete: no line is added.
    TFWPtr<TpdTmcDoc> empty = Made(TmcInOrgProcessKod);
    Run<TFormTmcDocInDlg>(empty.get(), emAdd, [&](TFormTmcDocInDlg *card) {
        card->TmcDoc()->SetCurrencyId(TObjectID());
        // The answer is queued although it should not be used: one answer still left after the
        // refusal proves that the head is checked before the item picker opens.
        pickers->answers = {IDValue(nail)};
        EXPECT_EQ(RefusalOf([&] { card->ListController().Behaviour().InsertRecord(false); }),
                  QStringLiteral("Не заполнена шапка документа !"));
        EXPECT_EQ(card->TmcDoc()->GetLines()->GetCount(), 0);
        EXPECT_EQ(pickers->answers.size(), 1) << "no item asked for";
        // The head is made complete again before the lambda ends, so the dialog is not left in the
        // state that was just refused.
        card->TmcDoc()->SetCurrencyId(GetCurrencyId());
    });
    // Drops whatever the provoked refusal left behind, so that the check at the end covers just
    // the steps that follow.
    errors.clear();

    const TObjectID id = Receipt();
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 10) << "closing posts the lines into the store's lot";
    TFWPtr<TpdTmcDoc> doc(TPDObject::CreateById<TpdTmcDoc>(session, id));
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);

    ShipDocReports();
    const QString printed = Printed<TFormRepTmcDocIn>(doc.get());
    EXPECT_TRUE(printed.contains(QStringLiteral("Товар Гвоздь"))) << printed.toStdString();

    // Open reverses the close: the status goes from Closed back to InWork and the nails in stock
    // from 10 to 0.
    doc->Open();
    session->Commit();
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 0) << "re-opening takes the posting back";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogs, AMovePicksLotsAndItsCloseReceivesThemAtTheTarget)
{
    // A move issues from an existing lot. The receipt's 10 nails are the base of the numbers
    // below: 10 - 4 = 6 stay with the keeper and 4 reach the worker.
    Receipt();
    const TObjectID lot = LotOf(keeper, nail);
    ASSERT_FALSE(lot.isNull());
    TFWPtr<TpdTmcDocOut> move = Made<TpdTmcDocOut>(TmcMoveProcessKod);
    Run<TFormTmcDocMoveDlg>(move.get(), emAdd, [&](TFormTmcDocMoveDlg *card) {
        TpdTmcDoc *copy = card->TmcDoc();
        // Source and target are set before InsertRecord, because a line is refused while the head
        // is incomplete.
        copy->SetMolSrcId(keeper);
        copy->SetPdrSrcId(store);
        copy->SetMolTgtId(worker);
        copy->SetPdrTgtId(shop);
        EXPECT_TRUE(card->Group(QStringLiteral("gbOrg"))->isHidden());
        auto *xmov = card->findChild<QCheckBox *>(QStringLiteral("cbXmov"));
        ASSERT_NE(xmov, nullptr);
        // Both marks belong to the hidden part of the dialog, so the state is checked before and
        // after ToggleMarkedExecute.
        EXPECT_FALSE(xmov->isVisible());
        card->ToggleMarkedExecute();
        EXPECT_TRUE(xmov->isVisible() && card->XBox()->isVisible()) << "a move shows both marks";
        // One picked row, in the order of the fields the picker is asked for: the lot, its item,
        // the quantity 4 and the price 5. The outer braces are the queue of answers, the
        // QVariantList is the set of rows chosen in one picking.
        pickers->answers = {QVariantList{Chosen(lot, nail, 4, 5)}};
        card->ListController().Behaviour().InsertRecord(false);
        // Guards the call of last() below, which must not be made on an empty list.
        ASSERT_FALSE(pickers->asked.isEmpty());
        EXPECT_TRUE(pickers->asked.last().startsWith(QStringLiteral("ID;TmcID;SelKol;PCostNDE;PWear list 12")))
            << pickers->asked.last().toStdString();
        TpdTmcDocDetail *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->OborotId(), lot);
        EXPECT_EQ(line->TmcId(), nail);
        // The picked quantity is turned round: 4 chosen becomes -4 on the line, while the sum
        // taken out stays positive, 4 * 5 = 20.
        EXPECT_DOUBLE_EQ(line->Kol(), -4) << "an issue line";
        auto *out = dynamic_cast<TpdTmcDocOutDetail *>(line);
        ASSERT_NE(out, nullptr) << "a move's lines are issue lines";
        EXPECT_DOUBLE_EQ(out->PSumMinus(), 20) << "4 at the lot's price";
        EXPECT_DOUBLE_EQ(line->PWear(), 0);
        card->MarkModified();
    });
    // Checked before Close: the keeper's side is already down to 10 - 4 = 6 while the document is
    // still in work.
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 6) << "the move posts after each line";
    TFWPtr<TpdTmcDocOut> saved(TPDObject::CreateById<TpdTmcDocOut>(session, move->GetID()));
    ASSERT_TRUE(saved->Close()) << errors.join('\n').toStdString();
    session->Commit();
    // Still 6 and not 2: closing adds the worker's side without issuing the same line a second
    // time.
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 6);
    EXPECT_DOUBLE_EQ(Stock(worker, nail), 4) << "the receiving half of the move";

    ShipDocReports();
    const QString printed = Printed<TFormRepTmcDocOut>(saved.get());
    EXPECT_TRUE(printed.contains(QStringLiteral("Товар Гвоздь"))) << printed.toStdString();

    saved->Open();
    session->Commit();
    EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_DOUBLE_EQ(Stock(worker, nail), 0) << "the receiving half is taken back";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogs, AWriteOffPicksLotsClosesReopensAndPrintsTheAct)
{
    Receipt();
    const TObjectID lot = LotOf(keeper, nail);
    ASSERT_FALSE(lot.isNull());
    TFWPtr<TpdTmcDocOut> woff = Made<TpdTmcDocOut>(TmcWOffProcessKod);
    Run<TFormTmcDocWOffDlg>(woff.get(), emAdd, [&](TFormTmcDocWOffDlg *card) {
        TpdTmcDoc *copy = card->TmcDoc();
        copy->SetMolSrcId(keeper);
        copy->SetPdrSrcId(store);
        // A write-off has a source but no target, so the target group is hidden here, where the
        // move hides gbOrg instead.
        EXPECT_TRUE(card->Group(QStringLiteral("gbTgt"))->isHidden());
        EXPECT_FALSE(card->RoundingBox()->isVisible()) << "accountants only";
        EXPECT_EQ(copy->DatReg(), copy->Dat()) << "a write-off is registered on its date";
        EXPECT_EQ(copy->CurrencyId(), GetCurrencyId());
        EXPECT_FALSE(card->Group(QStringLiteral("gbAccounting"))->isVisible()) << "accountants only";
        EXPECT_FALSE(card->XBox()->isVisible());
        // Triggers the action itself instead of sending the keys, so the test does not depend on
        // keyboard focus.
        card->findChild<QAction *>(QStringLiteral("aX"))->trigger();
        EXPECT_TRUE(card->XBox()->isVisible()) << "Ctrl+Alt+P shows the hidden mark";
        pickers->answers = {QVariantList{Chosen(lot, nail, 3, 5)}};
        card->ListController().Behaviour().InsertRecord(false);
        TpdTmcDocDetail *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        EXPECT_DOUBLE_EQ(line->Kol(), -3);
        card->MarkModified();
    });
    // 10 received less 3 written off leaves 7, before the document is closed. The same 7 after
    // Close shows that the line is not posted twice.
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 7) << "the write-off posts after each line";
    TFWPtr<TpdTmcDocOut> saved(TPDObject::CreateById<TpdTmcDocOut>(session, woff->GetID()));
    // Compared on the document read again by its ID, so it is the stored registration number that
    // is checked.
    EXPECT_EQ(saved->NumReg(), QString::number(saved->Num())) << "the registration number is the number";
    ASSERT_TRUE(saved->Close()) << errors.join('\n').toStdString();
    session->Commit();
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 7);

    ShipDocReports();
    const QString printed = Printed<TFormRepTmcDocOut>(saved.get());
    // The move prints through the same report class, so the heading is what shows that the
    // write-off act came out.
    EXPECT_TRUE(printed.contains(QStringLiteral("АКТ СПИСАНИЯ"))) << printed.toStdString();

    saved->Open();
    session->Commit();
    EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogs, AReceiptWhoseLotMovedOnKeepsItsHeadAndLine)
{
    const TObjectID receipt = Receipt();
    const TObjectID lot = LotOf(keeper, nail);
    TFWPtr<TpdTmcDocOut> move = Made<TpdTmcDocOut>(TmcMoveProcessKod);
    // The move is never closed in this test. Its line posts as soon as it is entered, and that is
    // enough to count as turnover on the receipt's lot.
    Run<TFormTmcDocMoveDlg>(move.get(), emAdd, [&](TFormTmcDocMoveDlg *card) {
        TpdTmcDoc *copy = card->TmcDoc();
        copy->SetMolSrcId(keeper);
        copy->SetPdrSrcId(store);
        copy->SetMolTgtId(worker);
        copy->SetPdrTgtId(shop);
        pickers->answers = {QVariantList{Chosen(lot, nail, 2, 5)}};
        card->ListController().Behaviour().InsertRecord(false);
        card->MarkModified();
    });
    TFWPtr<TpdTmcDoc> doc(TPDObject::CreateById<TpdTmcDoc>(session, receipt));
    doc->Open();
    session->Commit();
    // The caches are emptied and the document is read anew, so the dialog starts from the stored
    // state and not from objects left over by Open.
    session->ClearCaches();
    doc.reset(TPDObject::CreateById<TpdTmcDoc>(session, receipt));

    Run<TFormTmcDocInDlg>(doc.get(), emEdit, [&](TFormTmcDocInDlg *card) {
        for (QWidget *control :
             {static_cast<QWidget *>(card->MolTgtEdit()), static_cast<QWidget *>(card->PdrTgtEdit())})
            EXPECT_TRUE(control->property("ReadOnly").toBool()) << control->objectName().toStdString();
        ASSERT_NE(card->CurrentLine(), nullptr);
        // The refusal names the item in the middle, so just the fixed beginning and end are
        // compared. The line count after it shows that nothing was removed.
        const QString refusal = RefusalOf([&] { card->ListController().Behaviour().DeleteRecords(); });
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("По линии ")) &&
                    refusal.endsWith(QStringLiteral(" существуют обороты !")))
            << refusal.toStdString();
        EXPECT_EQ(card->TmcDoc()->GetLines()->GetCount(), 1) << "the used line stays";
        ASSERT_EQ(card->CurrentLine()->IsFixed(), 1);
        QStringList shown;
        SetShowMsgHandler([&shown](const QString &text) { shown << text; });
        // Declared after shown and so destroyed before it: the handler, which holds shown by
        // reference, is gone before the list is, however the lambda is left.
        const auto restore = qScopeGuard([] { SetShowMsgHandler(nullptr); });
        // Editing a fixed line is answered with a message, unlike deletion, which throws. The
        // dataset must stay out of edit mode.
        card->ListController().Behaviour().EditRecord();
        EXPECT_EQ(shown, QStringList{QStringLiteral("По линии ") + card->CurrentLine()->TmcFullName() +
                                     QStringLiteral(" было движение")});
        EXPECT_FALSE(card->ListController().Dataset()->IsEditing());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogs, EachKindAddsItsOwnLines)
{
    Receipt();
    const TObjectID lot = LotOf(keeper, nail);
    const struct
    {
        const char *form;
        // Tells which picker the kind opens: the card file's lots when true, the items when false.
        // It also decides the shape of the scripted answer and what the new line must hold.
        bool picksLots;
        int redirect;
    } kinds[] = {
        {"TFormTmcDocInOrgDlg", false, trDirect},          {"TFormTmcDocInDlgRedirect", false, trFromTotal},
        {"TFormTmcDocInDlgRedirectByr", false, trFromSum}, {"TFormTmcDocOutOrgDlg", true, trDirect},
        {"TFormTmcDocRecalcDlg", true, trDirect},          {"TFormTmcDocMoveWearDlg", true, trDirect},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.form);
        TFWPtr<TpdTmcDoc> doc = Made(TmcInOrgProcessKod);
        // The documents all come from the receipt's process and just the form name is swapped, so
        // a difference between the lines comes from the dialog and not from the process.
        doc->FlowProcessIn()->SetForm(QString::fromLatin1(kind.form));
        doc->SetDat(GetDateWork());
        doc->SetMolSrcId(keeper);
        doc->SetPdrSrcId(store);
        doc->SetMolTgtId(worker);
        doc->SetPdrTgtId(shop);
        // Requests pile up from one kind to the next, so the list is emptied for the count of
        // exactly one below to hold.
        pickers->asked.clear();
        pickers->answers = {kind.picksLots ? QVariant(QVariantList{Chosen(lot, nail, 1, 5)}) : IDValue(screw)};
        Run<TFormTmcDocInDlg>(doc.get(), emEdit, [&](TFormTmcDocInDlg *card) {
            card->ListController().Behaviour().InsertRecord(false);
            TpdTmcDocDetail *line = card->CurrentLine();
            ASSERT_NE(line, nullptr);
            ASSERT_EQ(pickers->asked.size(), 1);
            // Comparing with the flag checks both directions: a kind that picks items must not ask
            // for lot fields.
            EXPECT_EQ(pickers->asked.first().startsWith(QStringLiteral("ID;TmcID;SelKol")), kind.picksLots)
                << pickers->asked.first().toStdString();
            EXPECT_EQ(line->TmcId(), kind.picksLots ? nail : screw);
            EXPECT_EQ(line->OborotId(), kind.picksLots ? lot : TObjectID());
            EXPECT_EQ(line->Redirect(), kind.redirect);
            // A picked lot brings its quantity with it, here 1, but a picked item is just an ID.
            // Its quantity is therefore entered by hand and the row posted.
            if (line->TmcId() == screw) {
                line->SetKol(1);
                card->ListController().Dataset()->Post();
            }
            card->MarkModified();
        });
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogs, TheNumberIsUniqueForTheRegistrationDate)
{
    const TObjectID first = Receipt();
    TFWPtr<TpdTmcDoc> saved(TPDObject::CreateById<TpdTmcDoc>(session, first));
    TFWPtr<TpdTmcDoc> doc = Made(TmcInOrgProcessKod);
    Run<TFormTmcDocInDlg>(doc.get(), emAdd, [&](TFormTmcDocInDlg *card) {
        TpdTmcDoc *copy = card->TmcDoc();
        // The number has to be unique within a registration date, so without equal dates the
        // copied number would not clash and the test would prove nothing.
        ASSERT_EQ(copy->DatReg(), saved->DatReg());
        const double own = copy->Num();
        copy->SetNum(saved->Num());
        card->MarkModified();
        // Cleared right before the click, so the message found afterwards can come from this
        // attempt to close.
        errors.clear();
        card->OkButton()->click();
        EXPECT_TRUE(card->isVisible());
        EXPECT_TRUE(errors.join('\n').contains(QStringLiteral("Номер документа должен быть уникален")))
            << errors.join('\n').toStdString();
        errors.clear();
        // The document's own number is put back, so that leaving the dialog does not run into the
        // same refusal and fail the final check.
        copy->SetNum(own);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

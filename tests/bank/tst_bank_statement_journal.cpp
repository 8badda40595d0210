// The statement journal on the offscreen platform: its registration, columns
// and pages, the details following the current row, a Priorbank file
// imported from its command, the unloading of statements through stand-in
// export and entry procedures, the balances recalculated, and the session
// with the exchange service refused without its settings and run against a
// SOAP service of the test.

#include "statement_fixture.h"

// Two statements stay in the journal's own process and a third is moved to another process before
// the journal opens. The test checks the list and its columns first, then puts the cursor on each
// row in turn and compares every detail page with that row's data.
TEST_F(StatementJournal, RegisteredWithItsColumnsPagesAndTheCurrentStatementsDetails)
{
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormBankMoneyDoc")), QStringLiteral("Выписка банка"));
    EXPECT_EQ(TFormBankMoneyDoc::GetPackageName(), QStringLiteral("bank_.bpl"));
    // Only the end of the text is compared, so whatever stands before the revision mark may change
    // freely.
    EXPECT_TRUE(TFormBankMoneyDoc::GetRevision().endsWith(QStringLiteral("$Revision:1.11$")));
    const TObjectID first =
        Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("V-1"), 100, QStringLiteral("Не найден счет BY99"));
    const TObjectID second = Statement(Day(2026, 3, 11), accOwnByn, QStringLiteral("V-2"), 200);
    // A statement of a process of another node is not the journal's.
    Direct(QStringLiteral("insert into flow_process_in (id, kod, name, pd_class, tree_id, tree_num) values "
                          "(-777001, 'OTHER', 'Другой', 'TpdBankMoneyDoc', -12085, 12085)"));
    const TObjectID foreign = Statement(Day(2026, 3, 12), accOwnByn, QStringLiteral("V-3"), 300);
    // The row is moved after it is created but before the journal opens, so the very first reading
    // of the list must already leave V-3 out.
    Direct(QStringLiteral("update fin_money_bank_doc set flow_process_in_id = -777001 where fin_money_bank_doc_id = ") +
           IDToStr(foreign));

    TFormBankMoneyDoc *journal = Journal();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Выписка банка"));
    QStringList numbers = Values(journal, QStringLiteral("NumStr"));
    // The order of rows is not under test here, so the numbers are sorted before they are compared
    // with V-1 and V-2.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("V-1"), QStringLiteral("V-2")}));

    QStringList fields;
    for (int c = 0; c < journal->Grid()->ColumnCount(); ++c) {
        const TGridColumn &column = journal->Grid()->Column(c);
        fields << column.FieldName;
        // The prefix picks up each sum column the grid has, including one added later, so a new
        // Psum column must carry the same format or this check fails with its field name.
        if (column.FieldName.startsWith(QLatin1String("Psum")))
            EXPECT_EQ(column.Format, QStringLiteral(",0.##")) << column.FieldName.toStdString();
    }
    // Only presence is checked. New columns or a different order pass, while a dropped or renamed
    // field is reported by name.
    for (const char *field : {"NumStr", "BankAcc.Name", "BankAcc.BankAcc", "BankAcc.Bank.Name", "BalArt.Kod",
                              "PsumOstIn", "PsumOstOutNde", "IsExported", "ImpLog", "FlowProcessInID"})
        EXPECT_TRUE(fields.contains(QString::fromLatin1(field))) << field;

    QTabWidget *pages = journal->DetailTabs();
    // A hard stop, because the checks below address the pages by index and so fix their order too.
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Линии выписки"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Лог импорта"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Проводки"));
    // The page is hidden rather than removed: QTabWidget counts hidden tabs as well, so the count
    // stays 3 for any user. Comparing with IsAccountant() lets the check hold whichever role the
    // test session has.
    EXPECT_EQ(pages->isTabVisible(2), IsAccountant()) << "entries for accountants only";
    EXPECT_TRUE(journal->LinesFrame()->IsReadOnly());
    EXPECT_TRUE(journal->ImportLog()->isReadOnly());

    // Nothing is refreshed between the two rows; moving the cursor alone must reload the details.
    // For V-1 the lines frame has to show exactly V-1-1, and after the move exactly V-2-1, with
    // nothing left over from the row before.
    for (const TObjectID id : {first, second}) {
        ASSERT_TRUE(journal->ListController().LocateID(IDToStr(id)));
        const QString num = Column(QStringLiteral("num"), id).toString();
        EXPECT_EQ(FrameValues(journal->LinesFrame(), QStringLiteral("NUM")), QStringList{num + QStringLiteral("-1")})
            << num.toStdString();
        // The expected text is read from the same row of the table, so a statement with no log
        // must give an empty page and not the log of the previous row.
        EXPECT_EQ(journal->ImportLog()->toPlainText(), Column(QStringLiteral("implog"), id).toString());
        // The entries frame is checked through its document ID, which works even when its page is
        // hidden.
        EXPECT_EQ(journal->WiresFrame()->DocInId, id);
    }
}

// The same command runs three times: with the dialog cancelled, with a broken file and with a good
// one. The error list is not cleared in between, so it must grow to one at the broken file and
// still hold one after the good one.
TEST_F(StatementJournal, APriorbankFileIsImportedFromItsCommandAndAFailedOneLeavesEverything)
{
    // This statement is the fixed point for the cursor: the failed import must leave the cursor on
    // it and the successful one must move it away.
    const TObjectID current = Statement(Day(2026, 3, 1), accPrior, QStringLiteral("T-1"), 10);
    Constant(QStringLiteral("BANK_IMP_PRIOR_DEL_FILE"), QStringLiteral("True"), SessionUser()->GetID());
    const QString path = dir.filePath(QStringLiteral("prior.txt"));
    {
        // The inner block closes the file and flushes its bytes before the import has to read it
        // and then delete it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp866(QStringLiteral("***** ^Type=3^\r\n^Date=12.03.2026^\r\n^Header4=BY 3012 0000 5550 1^\r\n"
                                          "^Header7=BYN^\r\n^CrIn=5000.00^\r\n^DebIn=3865.50^\r\n"
                                          "^DocDate=12.03.2026^\r\n^Num=17^\r\n^Db=1234.50^\r\n^Credit=^\r\n"
                                          "^Acc=BY86 PJCB 3012 0000 0001^\r\n^Nazn=Оплата по счёту^\r\n")));
    }
    // Confirms that the constant is seen for the current user. Otherwise the later check that the
    // file is gone would fail for a reason unrelated to the import.
    ASSERT_TRUE(GetUserConstBool(QStringLiteral("BANK_IMP_PRIOR_DEL_FILE")));
    TFormBankMoneyDoc *journal = Journal();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(current)));

    // A cancelled dialog does nothing.
    QStringList asked;
    // The hook stands in for the file dialog, and an empty path means the user cancelled.
    // Recording the caption proves that the dialog was asked for once and under the right title,
    // so the unchanged row count is not simply due to a command that did nothing.
    TFormBankMoneyDoc::SetOpenFileHook([&](const QString &caption, const QString &) {
        asked << caption;
        return QString();
    });
    QAction *prior = journal->findChild<QAction *>(QStringLiteral("pmPrior"));
    ASSERT_NE(prior, nullptr);
    prior->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Приорбанк/Белинвест/МТБанк (txt)")});
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 1);

    // A broken file: the reader's refusal, the file and the list as they were.
    const QString broken = dir.filePath(QStringLiteral("broken.txt"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a statement");
    }
    TFormBankMoneyDoc::SetOpenFileHook([&](const QString &, const QString &) { return broken; });
    prior->trigger();
    // Exactly one message is expected, and the later count relies on it, so the test stops here if
    // it differs.
    ASSERT_EQ(errors.size(), 1);
    // The setting to delete the file is on during this run too, so this shows that deletion
    // depends on a successful import.
    EXPECT_TRUE(QFile::exists(broken));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 1);
    EXPECT_EQ(IDFromValue(journal->ListController().CurrentID()), current);

    TFormBankMoneyDoc::SetOpenFileHook([&](const QString &, const QString &) { return path; });
    prior->trigger();
    // Still the single error of the broken file, so the good file added none.
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(path)) << "deleted after the import";
    ASSERT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 2);
    // The new statement's ID is taken from the cursor, and the line check below uses it. If the
    // cursor had not moved, both checks would point to the old statement.
    const TObjectID imported = IDFromValue(journal->ListController().CurrentID());
    EXPECT_NE(imported, current) << "the cursor on the imported statement";
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"),
                   QStringLiteral("fin_money_bank_doc_id = %1 and num = '17'").arg(IDToStr(imported))),
              1);
}

TEST_F(StatementJournal, UnloadRunsTheInThenTheOutEntriesAndTheEntryProceduresOnceAllIsExported)
{
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, TObjectID::fromInt(StatementProcess)));
    // The Out entry is added before the In entries on purpose: running them in the order they were
    // added would give Out first and fail the comparison below.
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2Out"))->SetInfo(QStringLiteral("all"));
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2In"))->SetInfo(QStringLiteral("a"));
    // This entry differs from its neighbours in the trailing arguments, and no In:disabled call is
    // expected, so the unloading has to skip it while still running the entry added after it.
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2In"), 0, 1)
        ->SetInfo(QStringLiteral("disabled"));
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2In"))->SetInfo(QStringLiteral("b"));
    AddEntry(process.get(), fekClose, QStringLiteral("CloseToWire"));
    process->Save();
    session->Commit();
    const TObjectID statement = Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("U-1"), 100);

    TFormBankMoneyDoc *journal = Journal();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(statement)));
    QAction *unload = journal->findChild<QAction *>(QStringLiteral("pmUnload"));
    ASSERT_NE(unload, nullptr);
    unload->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const QString id = IDToStr(statement);
    // Each record is the kind of call, the entry's info if it has one, and the statement's ID.
    // Both In entries come first in the order they were added, then Out, then the closing entry
    // once.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("In:a:") + id, QStringLiteral("In:b:") + id,
                                    QStringLiteral("Out:all:") + id, QStringLiteral("Wire:") + id}));
    EXPECT_EQ(Column(QStringLiteral("is_exported"), statement).toInt(), 1) << "committed";

    // A statement not wholly exported makes no entries.
    Direct(QStringLiteral("update flow_process_out set info = 'some' where info = 'all'"));
    // The list of calls outlives a single run. Without clearing it, the Wire record of the first
    // statement would make the last check fail.
    Calls().clear();
    const TObjectID partial = Statement(Day(2026, 3, 11), accOwnByn, QStringLiteral("U-2"), 50);
    // The second statement was created after the journal had read its list, so the list has to be
    // read again before the row can be located.
    journal->RefreshExecute(true);
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(partial)));
    unload->trigger();
    // This gives the next check its meaning: the export did run, so a missing Wire record means
    // the entries were held back and not that the command did nothing.
    EXPECT_FALSE(Calls().isEmpty());
    EXPECT_FALSE(Calls().join(QLatin1Char('|')).contains(QStringLiteral("Wire:")));
}

// R-1 and R-2 share an account on consecutive days, so R-2 takes its opening balance from R-1. R-3
// has no account and therefore no previous statement to take one from.
TEST_F(StatementJournal, RecalculationOfTheCurrentStatement)
{
    const TObjectID first = Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("R-1"), 100);
    const TObjectID second = Statement(Day(2026, 3, 11), accOwnByn, QStringLiteral("R-2"), 40);
    const TObjectID loose = Statement(Day(2026, 3, 12), TObjectID(), QStringLiteral("R-3"), 5);
    // A deliberately wrong opening balance goes into both rows, so a recalculated row and an
    // untouched one can be told apart.
    Direct(QStringLiteral("update fin_money_bank_doc set psum_ost_in = 999 where fin_money_bank_doc_id in (%1, %2)")
               .arg(IDToStr(second), IDToStr(loose)));
    // The closing balance of R-1 becomes 20 + 100 - 30 = 90, which is what R-2 must open with
    // after the recalculation.
    Direct(QStringLiteral("update fin_money_bank_doc set psum_ost_in = 20, psum_ob_dt = 100, psum_ob_kt = 30 "
                          "where fin_money_bank_doc_id = ") +
           IDToStr(first));
    TFormBankMoneyDoc *journal = Journal();
    QAction *recalc = journal->findChild<QAction *>(QStringLiteral("pmReclc"));
    ASSERT_NE(recalc, nullptr);

    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(second)));
    recalc->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ost_in"), second).toDouble(), 90) << "the previous closing one";
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ob_dt"), second).toDouble(), 40) << "the turnovers from the lines";
    // The hint names the statement by number and date, and the exact list shows that one command
    // gives one hint.
    EXPECT_EQ(hints, QStringList{QStringLiteral("Пересчет сальдо: Док-т №R-2 от 11.03.2026")});

    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(loose)));
    recalc->trigger();
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ost_in"), loose).toDouble(), 999) << "no account: left alone";
    // The count is unchanged, so the statement without an account is passed over without a hint as
    // well as without a new balance.
    EXPECT_EQ(hints.size(), 1);
}

// The settings are supplied one at a time to show the order in which they are checked; once the
// last is present the session really runs against a local SOAP service.
TEST_F(StatementJournal, TheSessionNeedsItsSettingsAndSendsThroughTheWaitWindow)
{
    const TObjectID statement = Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("S-1"), 100);
    TFormBankMoneyDoc *journal = Journal();
    QAction *send = journal->findChild<QAction *>(QStringLiteral("qrbServerSession"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Сеанс связи"));

    const QString archive = dir.filePath(QStringLiteral("arhiv"));
    // The first run finds no archive constant, the second finds the constant but no directory, and
    // the third finds the directory but no service address. Each run stops at its first obstacle,
    // so the three messages come in exactly this order.
    send->trigger();
    Constant(QStringLiteral("XML_ARHIV"), archive);
    send->trigger();
    QDir().mkpath(archive);
    send->trigger();
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Не установлена константа \"Архив XML\""),
                                   QStringLiteral("Директория ") + archive + QStringLiteral(" не существует"),
                                   QStringLiteral("Не установлена константа \"BANK_WEBSERVICE_URL\"")}));
    // All three refusals come before the wait window is opened.
    EXPECT_EQ(flowUI.shown, 0);

    SoapFake fake;
    // The client settings are shared by the whole program. The guard puts them back on any way out
    // of the test, including a failed ASSERT, so later tests do not inherit the fake's namespace.
    const TServiceClientSettings saved = ServiceClientSettings();
    SetServiceClientSettings(TServiceClientSettings{SoapFake::NameSpace, 3});
    const auto restore = qScopeGuard([saved] { SetServiceClientSettings(saved); });
    // The replies have to be scripted before the command runs, since the session makes its
    // requests while the trigger is being handled.
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
    fake.Script(QStringLiteral("SetData"), QStringLiteral("ExpBankMoney"),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("true")));
    TSDSession *jobs = OpenSession(QStringLiteral("ANNA"));
    InstallServiceSession(jobs);
    // Guards run in reverse order of declaration: the service session is removed first, then the
    // client settings are restored, and the fake declared above them is destroyed last.
    const auto uninstall = qScopeGuard([] { InstallServiceSession(nullptr); });
    SessionUser()->SetServerLogin(QStringLiteral("bank-web"));
    Constant(QStringLiteral("BANK_WEBSERVICE_URL"), fake.Url());
    Constant(QStringLiteral("SN1"), QStringLiteral("key"));
    // Both constants name the same condition, and the statement is put into that condition just
    // below.
    Constant(QStringLiteral("BANK_MONEY_DOC_ERROR"), QStringLiteral("-1205701"));
    Constant(QStringLiteral("BANK_MONEY_DOC_SEND"), QStringLiteral("-1205701"));
    Direct(QStringLiteral("update fin_money_bank_doc set condition_id = -1205701 where fin_money_bank_doc_id = ") +
           IDToStr(statement));
    // The sending works through a second session, which can see the constants and the changed
    // statement only once they are committed.
    session->Commit();
    // Drops the three refusals so that the next check sees only errors of the real run.
    errors.clear();
    send->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fake.Requests(QStringLiteral("SetData")).size(), 1);
    EXPECT_EQ(flowUI.shown, 1);
    // Shown once and hidden once: the wait window must not stay open after the session ends.
    EXPECT_EQ(flowUI.hidden, 1);
    EXPECT_EQ(Column(QStringLiteral("status"), statement).toInt(), 6);
}

TEST_F(StatementJournal, TheStatementsPrintEntryPrintsItsHeadLinesAndBalances)
{
    // The printing as the program installs it.
    InstallFlowPrintServices();
    // Clears the installed services even if the test stops early, so that other tests run without
    // them.
    const auto uninstall = qScopeGuard([] { SetFlowPrintServices({}); });
    // The containers the build writes beside the program, read as it does.
    for (const char *container : {"korvel.bin", "Reports.bin"})
        KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/") +
                                 QLatin1String(container));
    for (const char *kod : {"BANK_STATEMENT", "BANK_STATEMENT_IMP"}) {
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(kod)));
        ASSERT_TRUE(process->HasID()) << kod;
        // A hard stop, because Item(0) below needs the entry to exist. Exactly one is required for
        // both the manual and the imported kind of statement.
        ASSERT_EQ(process->ProcessPrintList()->GetCount(), 1) << kod;
        TpdProcessOut *entry = process->ProcessPrintList()->Item(0);
        EXPECT_EQ(entry->ProcExport(), QStringLiteral("TFormBankMoneyDocPrint"));
        EXPECT_EQ(entry->Name(), QStringLiteral("Выписка банка"));
        // The template path stored in the database must resolve to the same file that the form's
        // class names, so moving the template means changing both.
        EXPECT_EQ(FinPrintTemplateFile(entry->FilePath()), TFormBankMoneyDocPrint::TemplatePath());
    }

    const TObjectID statement = Statement(Day(2026, 3, 12), accOwnByn, QStringLiteral("P-7"), 1234.5);
    Direct(QStringLiteral("update fin_money_bank_line set org_id = %1, bank_acc_org_id = %2, rem = 'Оплата по "
                          "счету 5' where fin_money_bank_doc_id = %3")
               .arg(IDToStr(orgBy), IDToStr(accBy), IDToStr(statement)));
    // The printed closing balance follows from these figures: 5000 + 1234.5 - 0 = 6234.5, which is
    // the last text looked for below.
    Direct(QStringLiteral("update fin_money_bank_doc set psum_ost_in = 5000, psum_ob_dt = 1234.5, psum_ob_kt = 0 "
                          "where fin_money_bank_doc_id = ") +
           IDToStr(statement));
    TFormBankMoneyDoc *journal = Journal();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(statement)));

    QString text;
    QTimer watch;
    // If the preview is modal, PrintDocuments does not return until it closes. The timer still
    // fires inside that event loop, so it reads the pages and closes the form, which lets the call
    // return.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TFormBankMoneyDocPrint *>(QApplication::activeModalWidget());
        // Ticks before the form appears do nothing, and once text has been collected further ticks
        // are ignored, so the pages are not added twice.
        if (!form || !text.isEmpty())
            return;
        const TPreparedReport &report = form->Preview()->Report();
        for (int page = 0; page < report.PageCount(); ++page)
            text += report.PageText(page);
        form->close();
    });
    watch.start(10);
    journal->PrintDocuments(false, 0, false);
    watch.stop();
    // If the preview is not modal, it is still open when the call returns and is read and closed
    // here. A form already closed by the timer is no longer visible and is skipped.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TFormBankMoneyDocPrint *>(widget); form && form->isVisible()) {
            const TPreparedReport &report = form->Preview()->Report();
            for (int page = 0; page < report.PageCount(); ++page)
                text += report.PageText(page);
            form->close();
        }
    // Carries out the deletions that closing may have put off with deleteLater, so that no preview
    // outlives the test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The amount is formatted by the same Russian locale rules as the printout, which saves
    // spelling out the group separator and the decimal comma by hand.
    const QString amount = QLocale(QLocale::Russian).toString(1234.5, 'f', 2);
    // Only the presence of each text is checked, not its place, so the layout may change. A
    // failure prints the whole text.
    for (const QString &part :
         {QStringLiteral("Выписка банка № P-7 от 12.03.2026"), QStringLiteral("Счет: BY20 BPSB 3012 0000 1234/933"),
          QStringLiteral("Банк: ОАО «БПС-Сбербанк», код 153001369"), QStringLiteral("P-7-1"),
          QStringLiteral("BY86 PJCB 3012 0000 0001"), QStringLiteral("Оплата по счету 5"), amount,
          QStringLiteral("Входящий остаток: ") + QLocale(QLocale::Russian).toString(5000.0, 'f', 2),
          QStringLiteral("Исходящий остаток: ") + QLocale(QLocale::Russian).toString(6234.5, 'f', 2)})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n--- printed:\n" << text.toStdString();
}

// Three cards are opened in turn: a new statement that is recalculated and saved, a second one for
// the same account and date that is refused, and the card of an imported statement, which is only
// looked at.
TEST_F(StatementJournal, TheCardRecalculatesAndSavesANewStatementAndRefusesASecondOfTheDate)
{
    for (const char *card : {"TFormBankMoneyDocDlg", "TFormBankMoneyDocAutoDlg"})
        EXPECT_NE(FindDocDialogForm(QString::fromLatin1(card), true), nullptr) << card;
    const TObjectID previous = Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("C-1"), 0);
    // The previous statement closes at 300 + 50 - 0 = 350, the opening balance expected of the new
    // one.
    Direct(QStringLiteral("update fin_money_bank_doc set psum_ost_in = 300, psum_ob_dt = 50, psum_ob_kt = 0 where "
                          "fin_money_bank_doc_id = ") +
           IDToStr(previous));
    session->Commit();

    auto statement = MakeOwned(New<TpdBankMoneyDoc>());
    statement->SetFlowProcessInID(TObjectID::fromInt(StatementProcess));
    // The body runs while the card is open. An ASSERT in it leaves only this lambda and not the
    // test, so the checks after RunCard still run.
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emAdd, [&](TFormBankMoneyDocDlg *card) {
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Выписка банка"))) << card->windowTitle().toStdString();
        TpdBankMoneyDoc *edited = card->Statement();
        ASSERT_NE(edited, nullptr);
        EXPECT_TRUE(edited->BankAccId().isNull()) << "the own organisation has several accounts";
        EXPECT_TRUE(card->RecalcButton()->isEnabled());
        // The date and account are set before the recalculation because they decide which
        // statement is the previous one: here C-1, a day earlier on the same account.
        edited->SetDat(Day(2026, 3, 11));
        edited->SetBankAccId(accOwnByn);
        edited->SetNumStr(QStringLiteral("C-2"));
        auto *line = static_cast<TpdBankMoneyLine *>(edited->BankLines()->Append());
        line->SetNum(QStringLiteral("9"));
        line->SetPsumObKt(70);
        card->RecalcButton()->click();
        EXPECT_DOUBLE_EQ(edited->PsumOstIn(), 350) << "the previous statement's closing balance";
        EXPECT_DOUBLE_EQ(edited->PsumObKt(), 70);
        // The values were set on the statement directly and not through the card's editors, so the
        // card is told that there is something to save before OK is pressed.
        card->MarkModified();
        card->OkButton()->click();
        EXPECT_FALSE(card->isVisible());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    session->Commit();
    // Looked up by number in the table, which shows that the row was really written and gives the
    // ID for the checks of its balances and its single line.
    const QVariant saved =
        Scalar(QStringLiteral("select fin_money_bank_doc_id from fin_money_bank_doc where num = 'C-2'"));
    ASSERT_TRUE(saved.isValid() && !saved.isNull());
    const TObjectID id = IDFromValue(saved);
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ost_in"), id).toDouble(), 350);
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ob_kt"), id).toDouble(), 70);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_doc_id = ") + IDToStr(id)), 1);

    // A second statement of the account and date is refused with its reason.
    auto same = MakeOwned(New<TpdBankMoneyDoc>());
    same->SetFlowProcessInID(TObjectID::fromInt(StatementProcess));
    RunCard<TFormBankMoneyDocDlg>(same.get(), emAdd, [&](TFormBankMoneyDocDlg *card) {
        card->Statement()->SetDat(Day(2026, 3, 11));
        card->Statement()->SetBankAccId(accOwnByn);
        card->MarkModified();
        // OK must leave the card open here, so the user can correct the date instead of losing
        // what was entered.
        card->OkButton()->click();
        EXPECT_TRUE(card->isVisible()) << "not saved";
    });
    EXPECT_TRUE(errors.join(QLatin1Char('|')).contains(TpdBankMoneyDoc::DateNotUniqueMessage()))
        << errors.join(QLatin1Char('|')).toStdString();
    // Only C-2 has this date, so the refused statement left no row behind.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc"), QStringLiteral("dat = '2026-03-11'")), 1);

    // The imported statement's card: its date closes the period.
    auto imported = MakeOwned(New<TpdBankMoneyDocAuto>());
    imported->SetFlowProcessInID(TObjectID::fromInt(StatementProcess));
    RunCard<TFormBankMoneyDocAutoDlg>(imported.get(), emAdd, [&](TFormBankMoneyDocAutoDlg *card) {
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Выписка банка импортированная")));
        EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("edDatFrom")), nullptr);
        EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("edPsumRestOut")), nullptr);
        QStringList labels;
        for (QLabel *label : card->findChildren<QLabel *>())
            labels << label->text();
        // QStringList::contains compares whole strings, so each of these short words must be a
        // label of its own and not part of a longer one.
        EXPECT_TRUE(labels.contains(QStringLiteral("По"))) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(labels.contains(QStringLiteral("С"))) << labels.join(QLatin1Char('|')).toStdString();
    });
}

// Closing a statement from its journal recalculates its opening balance from
// the previous statement (the seeded close procedures); re-opening puts it
// back in work.
TEST_F(StatementJournal, AStatementIsClosedAndReopenedFromItsJournal)
{
    const TObjectID previous = Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("Z-1"), 0);
    // Z-1 closes at 40 + 60 - 0 = 100, which closing Z-2 must bring in as its opening balance.
    Direct(QStringLiteral("update fin_money_bank_doc set psum_ost_in = 40, psum_ob_dt = 60, psum_ob_kt = 0 where "
                          "fin_money_bank_doc_id = ") +
           IDToStr(previous));
    const TObjectID statement = Statement(Day(2026, 3, 11), accOwnByn, QStringLiteral("Z-2"), 25);
    TFormBankMoneyDoc *journal = Journal();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(statement)));
    // The answer to the confirmation is prepared before the command, and given anew before the
    // re-opening below.
    dialogs.answers = {mrYes};
    journal->FinishWorkExecute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Column(QStringLiteral("status"), statement).toInt(), 2);
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ost_in"), statement).toDouble(), 100);
    EXPECT_DOUBLE_EQ(Column(QStringLiteral("psum_ob_dt"), statement).toDouble(), 25);

    // The list is read again so that its row reflects the closed state before the re-opening, and
    // the cursor is then set by ID once more.
    journal->RefreshExecute(true);
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(statement)));
    dialogs.answers = {mrYes};
    journal->ResumeWorkExecute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Column(QStringLiteral("status"), statement).toInt(), 1);
}

// The lines frame makes the money documents of the shown statement's lines
// and takes them back: a line without an export code only counts as
// exported.
TEST_F(StatementJournal, TheLinesFrameExportsLinesAndTakesThemBack)
{
    // The target process is created first because the export entry refers to it by its code,
    // RAZN_OUT.
    TFWPtr<TpdProcessIn> target(
        NewProcess(QStringLiteral("RAZN_OUT"), 12085, QStringLiteral("TpdFinMoneyDoc2Bank"), QString()));
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, TObjectID::fromInt(StatementProcess)));
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2Out"))
        ->SetKodNextProcess(QStringLiteral("RAZN_OUT"));
    process->Save();
    SetMol(session, TFWPtr<TPDObject>(TPDObject::CreateById<TpdEmployes>(session, mol)).get());
    const TObjectID statement = Statement(Day(2026, 3, 12), accOwnByn, QStringLiteral("E-1"), 0);
    {
        TFWPtr<TpdBankMoneyDoc> doc(TPDObject::CreateById<TpdBankMoneyDoc>(session, statement));
        // The line that came with the statement, E-1-1, gets an export code and an account; E-2
        // gets neither. The two lines thus cover both outcomes of the export.
        TpdBankMoneyLine *first = doc->BankLines()->Item(0);
        first->SetPsumObKt(120);
        first->SetKodExp(QStringLiteral("6010;"));
        first->SetBankAccOrgId(accBy);
        auto *plain = static_cast<TpdBankMoneyLine *>(doc->BankLines()->Append());
        plain->SetNum(QStringLiteral("E-2"));
        plain->SetPsumObKt(30);
        doc->Save();
        session->Commit();
    }
    TFormBankMoneyDoc *journal = Journal();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(statement)));
    TFrameBankMoneyLine *frame = journal->LinesFrame();
    // The menu actions are only checked for existence; the commands themselves are called directly
    // below.
    for (const char *name : {"miExport", "miExportAll", "miUndoExport", "miUndoAll"})
        EXPECT_NE(frame->findChild<QAction *>(QString::fromLatin1(name)), nullptr) << name;
    // Reads the flag from the table by line number, so it shows what was stored and not what the
    // grid displays.
    const auto exported = [this](const QString &num) {
        return Scalar(QStringLiteral("select is_exported from fin_money_bank_line where num = '%1'").arg(num)).toInt();
    };

    // With true the command takes every line of the statement: one money document appears, yet
    // both lines and the statement itself end up marked as exported.
    frame->ExportExecute(true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc"), QStringLiteral("status = 5")), 1) << "one line has a code";
    EXPECT_EQ(exported(QStringLiteral("E-1-1")), 1);
    EXPECT_EQ(exported(QStringLiteral("E-2")), 1) << "no code: counted as exported";
    EXPECT_EQ(Column(QStringLiteral("is_exported"), statement).toInt(), 1);

    // Undoing deletes the one document and clears both flags, including that of E-2, which had no
    // document to delete.
    frame->UndoExportExecute(true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);
    EXPECT_EQ(exported(QStringLiteral("E-1-1")), 0);
    EXPECT_EQ(exported(QStringLiteral("E-2")), 0);

    // The current line alone.
    ASSERT_TRUE(frame->LocateRowID(QVariant(IDToStr(IDFromValue(
        Scalar(QStringLiteral("select fin_money_bank_line_id from fin_money_bank_line where num = 'E-1-1'")))))));
    // With false only the located line is taken, so E-2 keeps its cleared flag although the full
    // export would have marked it.
    frame->ExportExecute(false);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 1);
    EXPECT_EQ(exported(QStringLiteral("E-1-1")), 1);
    EXPECT_EQ(exported(QStringLiteral("E-2")), 0);
}

// List 1 of the statement lines holds the free lines that fit a statement:
// its currency, date and account, its balance article when it has one.
TEST_F(StatementJournal, TheLinesListOffersTheFreeLinesThatFitAStatement)
{
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormBankMoneyLine")),
              QStringLiteral("Линии банковской выписки"));
    EXPECT_NE(FormServices()->FindTreeNodeByNum(6148), nullptr) << "the seeded node";
    // Makes a line that belongs to no statement, so it has to carry the account, currency and date
    // itself.
    const auto freeLine = [this](const QString &num, TObjectID account, TObjectID currency, TDateTime dat) {
        auto line = MakeOwned(New<TpdBankMoneyLine>());
        line->SetNum(num);
        line->SetBankAccId(account);
        line->SetCurrencyID(currency);
        line->SetDocDat(dat);
        line->SetPsumObKt(10);
        line->Save();
    };
    // Each of the next three lines differs from this one in a single property: a date after the
    // statement's, another account, or another currency. If one of them shows up in the list, its
    // number names the condition that failed.
    freeLine(QStringLiteral("fits"), accOwnByn, BYN, Day(2026, 3, 9));
    freeLine(QStringLiteral("later"), accOwnByn, BYN, Day(2026, 3, 20));
    freeLine(QStringLiteral("other account"), accPrior, BYN, Day(2026, 3, 9));
    freeLine(QStringLiteral("other currency"), accOwnByn, USD, Day(2026, 3, 9));
    // This line agrees in account but already belongs to a statement, so it is not free and must
    // be left out.
    Statement(Day(2026, 3, 10), accOwnByn, QStringLiteral("taken"), 5);
    session->Commit();

    auto params = std::make_unique<TParamsCxGrid>();
    params->ListNumber = 1;
    // The values go by position: currency, date, balance article, account. The 0 means that the
    // statement has no article, so lines are not narrowed by one.
    params->FilterValue = QVariantList{IDToStr(BYN), Day(2026, 3, 10).toQDateTime(), 0, IDToStr(accOwnByn)};
    auto *list = static_cast<TFormBankMoneyLine *>(
        TFormBaseDB::CreateWithParams(TFormBankMoneyLine::Class(), params.get(), QStringLiteral("DEF"), session));
    // The unique_ptr below owns the form. If closing also deleted it, it would be destroyed twice.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFormBankMoneyLine> owned(list);
    list->ListController().ListNumber = 1;
    list->show();
    EXPECT_EQ(Values(list, QStringLiteral("Num")), QStringList{QStringLiteral("fits")});
    owned.reset();
}

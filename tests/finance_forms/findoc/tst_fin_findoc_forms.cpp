// The register of financial documents on the finance forms' database: the
// journal of node 12026 with its columns, its close that sends the export
// queue off (under the wait window, also when the queue fails) and the
// re-opening refused while the queue holds entries; the card's month
// arithmetic, defaults, read-only view and validation; the printed register
// from the journal and from an unsaved card.

#include "print/fin_print_fixture.h"

#include "document/flow_pd_export.h"
#include "findoc/fin_findoc.h"
#include "findoc/fin_findoc_dm.h"
#include "findoc/fin_findoc_forms.h"
#include "model/flow_ui.h"
#include "moneydoc/fin_money_doc.h"

#include <QComboBox>
#include <QSpinBox>

namespace {

// Counts the wait windows; every other question is cancelled.
class WaitSpy : public IFlowUI
{
public:
    // False with the id list untouched stands for a cancelled choice.
    bool PickManualExports(TpdFlowDoc *, TObjectID, QList<TObjectID> &) override { return false; }
    void ShowCheckMessage(const QString &) override {}
    void ShowWaitWindow() override { ++shown; }
    void HideWaitWindow() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
};

// Fixes the working date and the register's process for the tests, and can put a counting spy in
// the place of the flow interface.
class FinDocReestrForms : public FinPrintTest
{
protected:
    void SetUp() override
    {
        FinPrintTest::SetUp();
        // A new card takes its date from the working date, so a fixed day makes its defaults
        // predictable.
        SetDateWork(Day(2026, 3, 20));
        process = Process(QString::fromLatin1(FinDocReestrProcessKod));
        session->Commit();
    }

    void TearDown() override
    {
        // The spy is a member of the fixture, so it has to be unhooked before the fixture is
        // destroyed.
        SetFlowUI(previousUI);
        FinPrintTest::TearDown();
    }

    // Call it once in a test: a second call would remember the spy itself as the interface to
    // restore.
    void SpyOnWaitWindows()
    {
        previousUI = FlowUI();
        SetFlowUI(&spy);
    }

    // A saved register of February 2026 in the status, committed.
    TObjectID Register(TObjectID status = FlowStatus::InWork, double num = 3)
    {
        // The document is dated 5 March while its period is February, so a test can tell which of
        // the two a month was taken from.
        auto doc = MakeOwned(New<TpdFinDocReestr>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(status);
        doc->SetNum(num);
        doc->SetDat(Day(2026, 3, 5));
        doc->SetPeriod(2026, 2);
        doc->SetInfo(QStringLiteral("Банк"));
        doc->Save();
        session->Commit();
        return doc->GetID();
    }

    // Reads the status from the table, not from an object in memory, so it shows what was really
    // stored.
    QString Status(TObjectID id)
    {
        return Scalar(QStringLiteral("select status from fin_doc_reestr where doc_reestr_id = ") + IDToStr(id))
            .toString();
    }

    // An export waiting in the queue whose script folder does not exist.
    void QueueBrokenExport()
    {
        auto *other = New<TpdProcessIn>();
        other->SetKod(QStringLiteral("Q"));
        other->SetName(QStringLiteral("Процесс Q"));
        other->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
        // The entry is created inside the process's list, so it is reached through the process
        // afterwards and is not freed separately.
        auto *entry = TFWObject::Create<TpdProcessOut>(other->ProcessList());
        entry->TypeObject()->SetValueIndex(fekExport);
        entry->SetProcExport(QStringLiteral("ExportBank"));
        entry->SetName(QStringLiteral("Выгрузка"));
        entry->SetFilePath(QStringLiteral("/korvel-missing-folder/export.xml"));
        // The process is saved before the queue entry, which refers to its output by id.
        other->Save();
        TFWPtr<TpdExport> queued(TFWObject::Create<TpdExport>(session));
        queued->SetProcessOutID(other->ProcessList()->Item(0)->GetID());
        queued->SetDocID(TObjectID::fromInt(777));
        queued->Save();
        other->Free();
        session->Commit();
    }

    // Runs the card on a stored register, or on a new unsaved one when the id is null. A new one
    // gets its process and status here, as the card's number comes from the process's sequence.
    void RunCard(TObjectID id, int mode, const std::function<void(TFormFinDocReestrDlg *)> &act)
    {
        auto doc =
            MakeOwned(id.isNull() ? New<TpdFinDocReestr>() : TPDObject::CreateById<TpdFinDocReestr>(session, id));
        if (id.isNull()) {
            doc->SetFlowProcessInID(process);
            doc->SetProcessStatusID(FlowStatus::InWork);
        }
        // Used only when the action leaves the card open: the question on closing is answered No,
        // so edits not yet saved are dropped.
        RunDocCard<TFormFinDocReestrDlg>(doc.get(), mode, act, [this](TFormFinDocReestrDlg *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    TObjectID process;
    WaitSpy spy;
    // Stays null until the spy is installed.
    IFlowUI *previousUI = nullptr;
};

} // namespace

TEST_F(FinDocReestrForms, TheJournalShowsRegistersWithTheirMonth)
{
    Register();
    auto *journal = Journal<TFormFinDocReestr>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Экспорт финансовых документов"));
    const QStringList captions = VisibleCaptions(journal->Grid());
    for (const char *caption : {"Изменен", "Владелец", "Номер", "Дата", "Примечание", "Месяц", "Год"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    // February comes from the register's period; its document date is in March.
    EXPECT_EQ(Column(journal, QStringLiteral("Month")), QStringList{QStringLiteral("Февраль")});
    EXPECT_EQ(Column(journal, QStringLiteral("Year")), QStringList{QStringLiteral("2026")});
    EXPECT_EQ(Column(journal, QStringLiteral("Info")), QStringList{QStringLiteral("Банк")});

    const QString revision = TFormFinDocReestr::GetRevision();
    // Only the bare revision may remain, without the dollar signs and the keyword around it.
    EXPECT_TRUE(revision.endsWith(QStringLiteral("1.3"))) << revision.toStdString();
    EXPECT_FALSE(revision.contains(QLatin1Char('$')));
    EXPECT_FALSE(revision.contains(QStringLiteral("revision"), Qt::CaseInsensitive));
}

// Closing from the journal runs the export queue once the register left
// work; re-opening is refused while the queue holds an entry; a queue that
// fails leaves the register closed, and the wait window goes away.
TEST_F(FinDocReestrForms, ClosingRunsTheQueueWhichBlocksReopening)
{
    // The spy goes in before the first close, so that its wait window is counted.
    SpyOnWaitWindows();
    const TObjectID first = Register();
    auto *journal = Journal<TFormFinDocReestr>();
    // The journal's actions work on the current row, so the register has to be located first.
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(first)));
    dialogs.answers = {mrYes};
    journal->FinishWorkExecute();
    EXPECT_EQ(Status(first), QStringLiteral("2"));
    // The number of windows is left open; what matters is that at least one appeared and that each
    // one shown was hidden again.
    EXPECT_GE(spy.shown, 1);
    EXPECT_EQ(spy.shown, spy.hidden);

    // The entry is queued only now, after the first close has passed with nothing to fail on.
    QueueBrokenExport();
    journal->RefreshExecute(true);
    // The refresh reads the rows anew, so the register is located again before the action.
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(first)));
    dialogs.answers = {mrYes};
    // Refusal returns the text of the exception, or an empty string if the step passes, so this
    // also fails when the re-opening is allowed.
    EXPECT_EQ(Refusal([&] { journal->ResumeWorkExecute(); }),
              QStringLiteral("Очередь на экспорт не пуста. Возобновление работы невозможно."));
    EXPECT_EQ(Status(first), QStringLiteral("2"));

    const TObjectID second = Register(FlowStatus::InWork, 4);
    journal->RefreshExecute(true);
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(second)));
    dialogs.answers = {mrYes};
    // The counts start from zero again, so they belong to the second close alone.
    spy.shown = spy.hidden = 0;
    EXPECT_EQ(Refusal([&] { journal->FinishWorkExecute(); }),
              QStringLiteral("Директория /korvel-missing-folder/export.xml не существует"));
    // The status is stored before the queue runs, so the error from the export does not take it
    // back.
    EXPECT_EQ(Status(second), QStringLiteral("2")) << "the register stays closed";
    EXPECT_GE(spy.shown, 1);
    EXPECT_EQ(spy.shown, spy.hidden) << "the wait window goes also after the error";
}

TEST_F(FinDocReestrForms, TheCardGivesANewRegisterTheWorkingDateAndAppliesTheWholeMonth)
{
    // The condition belongs to the register's tree node, which is why the card offers it. The id
    // -55 and the icon index 4 are looked for in the item's data below.
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, code, type_condition, "
                          "type_object, icon_index) values (-55, 12026, 'Проверен', 'OK', 0, 0, 4)"));
    RunCard(TObjectID(), emAdd, [&](TFormFinDocReestrDlg *card) {
        TpdFinDocReestr *reg = card->Register();
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->Dat().date(), QDate(2026, 3, 20));
        // Until a month is applied the period starts on the working date itself, not on the first
        // of the month.
        EXPECT_EQ(reg->DatBegin().date(), QDate(2026, 3, 20));
        EXPECT_EQ(reg->Num(), 1) << "the first number of the process's sequence";
        EXPECT_EQ(card->MonthEdit()->count(), 12);
        EXPECT_EQ(card->MonthEdit()->currentText(), QStringLiteral("Март"));
        EXPECT_EQ(card->YearEdit()->value(), 2026);
        // The checks below read item 0, so the test stops here if the list is empty.
        ASSERT_EQ(card->ConditionEdit()->count(), 1);
        EXPECT_EQ(card->ConditionEdit()->itemText(0), QStringLiteral("Проверен"));
        EXPECT_EQ(card->ConditionEdit()->itemData(0).toInt(), -55);
        EXPECT_EQ(card->ConditionEdit()->itemData(0, Qt::UserRole + 1).toInt(), 4);
        EXPECT_TRUE(card->MonthEdit()->isEnabled());

        // The index counts from zero, so 1 is February.
        card->MonthEdit()->setCurrentIndex(1);
        card->YearEdit()->setValue(2028);
        // Changing the editors marks the register as modified at once, before the changes are
        // applied.
        EXPECT_TRUE(reg->Modified());
        ASSERT_TRUE(card->ApplyChanges());
        // Applying turns the month and year into whole-month bounds: February 2028 gives 1 to 29
        // February, in place of the single day 20 March 2026.
        EXPECT_EQ(reg->DatBegin().date(), QDate(2028, 2, 1));
        EXPECT_EQ(reg->DatEnd().date(), QDate(2028, 2, 29)) << "a leap February";
        // The day is read back from the table, which shows that applying also saved the register.
        EXPECT_EQ(CountOf(QStringLiteral("select extract(day from dat_end) from fin_doc_reestr where "
                                         "doc_reestr_id = ") +
                          IDToStr(reg->GetID())),
                  29);
    });
}

TEST_F(FinDocReestrForms, ViewingLocksMonthYearAndStateAndADateIsRequired)
{
    const TObjectID id = Register();
    RunCard(id, emView, [&](TFormFinDocReestrDlg *card) {
        EXPECT_EQ(card->MonthEdit()->currentText(), QStringLiteral("Февраль"));
        EXPECT_EQ(card->YearEdit()->value(), 2026);
        // The casts give the three editors one common type, which the braced list needs.
        for (QWidget *editor : {static_cast<QWidget *>(card->MonthEdit()), static_cast<QWidget *>(card->YearEdit()),
                                static_cast<QWidget *>(card->ConditionEdit())})
            EXPECT_FALSE(editor->isEnabled()) << editor->objectName().toStdString();
    });
    RunCard(id, emEdit, [&](TFormFinDocReestrDlg *card) {
        EXPECT_TRUE(card->MonthEdit()->isEnabled());
        // An empty date is the one thing wrong with this register, so exactly one message is
        // expected.
        card->Register()->SetDat(TDateTime());
        EXPECT_FALSE(card->ValidateInput());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена дата документа.")});
        dialogs.messages.clear();
    });
}

TEST_F(FinDocReestrForms, TheRegistersProcessPrintsTheMonthsMoneyDocuments)
{
    // This process comes with the new database, and its print list must already hold the
    // register's report.
    TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinDocReestrProcessKod)));
    ASSERT_EQ(seeded->ProcessPrintList()->GetCount(), 1);
    EXPECT_EQ(seeded->ProcessPrintList()->Item(0)->ProcExport(), QStringLiteral("TFormFinDocReestrPrint"));

    // The two documents stand on either side of the month's end: 41 on the last day of February,
    // 42 on the first of March.
    for (const auto &[num, date] : {std::make_pair(41, QDate(2026, 2, 28)), std::make_pair(42, QDate(2026, 3, 1))}) {
        auto money = MakeOwned(New<TpdFinMoneyDoc2>());
        money->SetFlowProcessInID(Process(QStringLiteral("FIN_MD_ORG_IN")));
        money->SetDat(TDateTime::fromDate(date));
        money->SetNum(num);
        money->SetCurrencyId(TObjectID::fromInt(-933));
        money->SetPsum(150);
        money->Save();
    }
    const TObjectID id = Register();
    auto *journal = Journal<TFormFinDocReestr>();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(id)));
    const QString text = PrintFrom(journal, "TFormFinDocReestrPrint");
    EXPECT_PRINTED(text, QStringLiteral("Экспорт финансовых документов № 3 от 05.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("За период: Февраль 2026 (по 28.02.2026)"));
    EXPECT_PRINTED(text, QStringLiteral("Примечание: Банк"));
    // The line breaks around the number make it match a whole printed line, so 41 inside a longer
    // number would not count.
    EXPECT_PRINTED(text, QStringLiteral("\n41\n28.02.2026\n"));
    EXPECT_FALSE(text.contains(QStringLiteral("\n42\n"))) << "a document of the next month stays out";
    CloseReports();

    // An unsaved register that fails validation prints after Yes, unsaved.
    RunCard(id, emEdit, [&](TFormFinDocReestrDlg *card) {
        // The date is cleared only in the open card; the stored row keeps 05.03.2026.
        card->Register()->SetDat(TDateTime());
        // Yes answers the question whether to print although the document cannot be saved.
        dialogs.answers = {mrYes};
        const QString printed = Printed([card] { card->PrintDocumentExecute(); }, "TFormFinDocReestrPrint");
        // The heading still carries the stored date, although the card's register has none at this
        // point.
        EXPECT_PRINTED(printed, QStringLiteral("Экспорт финансовых документов № 3 от 05.03.2026"));
        EXPECT_EQ(dialogs.questions,
                  QStringList{QStringLiteral("Подтверждение: Документ не может быть сохранен. Печатать?")});
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена дата документа.")});
        dialogs.messages.clear();
        CloseReports();
        // The row still gives day 5, from 05.03.2026, so the cleared date never reached the table.
        EXPECT_EQ(CountOf(QStringLiteral("select extract(day from dat) from fin_doc_reestr where doc_reestr_id = ") +
                          IDToStr(id)),
                  5)
            << "the register was not saved";
    });
}

// The cash book's windows on an embedded database with the nodes of a new
// database: the journal of cashier reports, and the printed cash book run
// through the shipped script and template.

#include "kassir_forms_fixture.h"

#include "kassir/fin_kassir_doc.h"
#include "kassir/fin_kassir_forms.h"
#include "form_registry.h"
#include "modal_run.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "source_folder.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

// Checks the cash book's tree nodes, its journal window and two printed reports.
// ReportWithDocuments seeds a finished period, the period after it and two money documents, and
// the journal and print tests start from it. The print tests copy shipped files into a temporary
// folder, point the report reader there and then compare the text of the first page. The expected
// figures all follow from an opening balance of 100, 50 received and 20 paid out.
class KassirForms : public KassirFormsTest
{
protected:
    // A report of the cashier in BYN, 11.03-20.03.2026, number 5, with its
    // previous report ending at 100 and two money documents of its period.
    void ReportWithDocuments()
    {
        const QString mol = IDToStr(cashier);
        Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                            "currency_id, mol_id, owner) values (1, 2, '2026-03-01', '2026-03-10', 4, 0, -933, %1, "
                            "'ADMINISTRATOR')")
                 .arg(mol));
        // The closing 100 of this line becomes the opening balance of report 2, which the print
        // tests look for. Its parent report is inserted first.
        Exec(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, currency_id, "
                            "psum_curr_in, psum_curr_out, num) values (11, 1, -933, 100, 100, 4)"));
        // Starts on 11 March, the day after report 1 ends, for the same cashier, currency and
        // kind, which makes report 1 its predecessor.
        Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                            "currency_id, mol_id, owner) values (2, 1, '2026-03-11', '2026-03-20', 5, 0, -933, %1, "
                            "'ADMINISTRATOR')")
                 .arg(mol));
        // The id is also the number, as a figure and as text, and the note fills both foundation
        // and rem. For -20 the row holds psum 20 and psum_doc -20. The last arg call takes two
        // strings, filling %5 and %6 in one pass.
        for (const auto &[id, dat, sum, note] :
             {std::tuple{101, "2026-03-12", 50.0, "взнос"}, std::tuple{102, "2026-03-14", -20.0, "возврат"}})
            Exec(QStringLiteral(
                     "insert into fin_money_doc (money_doc_id, dat, num, psum, psum_doc, status, x, "
                     "type_opl, mol_tgt_id, currency_id, foundation, numstr, rem) values (%1, '%2', %1, %3, %4, 2, "
                     "0, 0, %5, -933, '%6', '%1', '%6')")
                     .arg(id)
                     .arg(QString::fromLatin1(dat))
                     .arg(std::abs(sum))
                     .arg(sum)
                     .arg(mol, QString::fromUtf8(note)));
        // The lines are built after the inserts, so that both documents are there to be counted,
        // and the commit comes last to cover the rows and the lines together.
        TFWPtr<TpdFinKassirDoc> report = MakeOwned(TFWObject::Create<TpdFinKassirDoc>(session));
        report->Load(TObjectID::fromInt(2));
        report->FillLines();
        session->Commit();
    }
};

TEST_F(KassirForms, ANewDatabaseHasTheCashBookNodes)
{
    TFormTreeNode *journal = FormServices()->FindTreeNodeByNum(12055);
    // A missing node ends the test here, before the pointer is used.
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->Form(), QStringLiteral("TFormFinKassirDoc"));
    TFormTreeNode *book = FormServices()->FindTreeNodeByNum(12069);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Form(), QStringLiteral("TFormFinRepKassirDoc"));
}

TEST_F(KassirForms, TheJournalShowsTheReportsWithTheirTotals)
{
    ReportWithDocuments();
    auto *form = Open<TFormFinKassirDoc>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Книга учета денежных операций"));
    TGridView *grid = form->Grid();
    for (const char *band : {"Прочее", "Отчет", "Итоги"})
        EXPECT_GE(grid->FindBand(QString::fromUtf8(band)), 0) << band;
    // The column holds only the index of its band, so the band's caption is looked up through
    // grid->Band below.
    const TGridColumn rest = grid->Column(grid->FindColumn(QStringLiteral("PsumCurrOut")));
    EXPECT_EQ(rest.Caption, QStringLiteral("Ост.кон"));
    EXPECT_EQ(rest.Format, QStringLiteral(",0.00####"));
    EXPECT_EQ(grid->Band(rest.Band).Caption, QStringLiteral("Итоги"));
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("Mol.Name"))).Caption, QStringLiteral("Сотрудник"));
    // An action that is not checkable cannot be checked, so this is asserted before its state is
    // read.
    ASSERT_TRUE(form->RefreshOnActivateItem()->isCheckable());
    EXPECT_TRUE(form->RefreshOnActivateItem()->isChecked()) << "ticked at first";
    EXPECT_EQ(Column(form, QStringLiteral("PsumCurrOut")).size(), 2);
    // The numbers are sorted before comparing, so the test does not depend on the order of the
    // journal's rows.
    QStringList numbers = Column(form, QStringLiteral("Num"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
}

TEST_F(KassirForms, ThePrintedCashBookHoldsTheReportsFigures)
{
    ReportWithDocuments();
    auto form = std::make_unique<TFormFinRepKassirDoc>();
    form->SetSessions(session);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Кассовая книга"));
    // With no report picked the check must fail, and its warning is recorded among the questions,
    // not the messages.
    EXPECT_FALSE(form->CheckSettings());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Внимание: Не выбран отчет!")});

    // The hook stands in for the picker window: it hands back the key of report 2 and returns
    // true, as if the user had chosen it.
    TFormFinRepKassirDoc::SetPickHook([](QVariant &key) {
        key = QStringLiteral("2");
        return true;
    });
    // The hook is static and would outlive this form, so the guard removes it even when a failed
    // ASSERT leaves the test early.
    const auto unhook = qScopeGuard([] { TFormFinRepKassirDoc::SetPickHook(nullptr); });
    form->PickReport();
    // The same text is expected in three places: the label, the DatBeg variable and the printed
    // page.
    const QString text = QStringLiteral("Отчет Петрова № 5 за 11.03.2026-20.03.2026");
    EXPECT_EQ(form->ReportLabel()->text(), text);
    EXPECT_TRUE(form->CheckSettings());
    // Reads a template variable by name. An unknown name is reported with that name, and the test
    // goes on with an empty result.
    const auto value = [&](const char *name) {
        QVariant result;
        EXPECT_TRUE(form->GetTemplateVariable(QString::fromLatin1(name), result)) << name;
        return result.toString();
    };
    EXPECT_EQ(value("Currency"), QStringLiteral("BYN"));
    EXPECT_EQ(value("PSumCurrIn"), QStringLiteral("100"));
    EXPECT_EQ(value("DatEnd"), QStringLiteral("20.03.2026"));
    EXPECT_EQ(value("DatBeg"), text);
    EXPECT_EQ(value("MolName"), QStringLiteral("Петрова"));

    // The shipped script and template, read from disk.
    QTemporaryDir reports;
    // QFile::copy does not create folders, so the subfolder must exist before the files are copied
    // into it.
    QDir().mkpath(reports.filePath(QStringLiteral("TFormFinRepKassirDoc")));
    for (const char *file : {"TFormFinRepKassirDoc.sqlib", "TFormFinRepKassirDoc.frf"})
        ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormFinRepKassirDoc/") +
                                    QString::fromLatin1(file),
                                reports.filePath(QStringLiteral("TFormFinRepKassirDoc/") + QString::fromLatin1(file))));
    // Must come before the preview page is opened, so that the report is built from the copied
    // files. TearDown restores the former settings.
    ReadReportsFrom(reports.path());
    form->show();
    ASSERT_TRUE(form->SetActivePage(1));
    const TPreparedReport &report = form->Preview()->Report();
    // Page 0 is read next, so an empty report has to stop the test here.
    ASSERT_GE(report.PageCount(), 1);
    const QString page = report.PageText(0);
    // The payment of 20 is expected here without a sign, and receipts and payments have separate
    // totals, 50 and 20.
    for (const QString &expected :
         {text, QStringLiteral("Кассир: Петрова"), QStringLiteral("Валюта: BYN"),
          QStringLiteral("Остаток на начало: 100"), QStringLiteral("взнос"), QStringLiteral("возврат"),
          QStringLiteral("12.03.2026"), QStringLiteral("50,00"), QStringLiteral("20,00"),
          QStringLiteral("Приход за период: 50"), QStringLiteral("Расход за период: 20")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}

TEST_F(KassirForms, TheOlderCashOrderPrintsTheReportWithItsDocuments)
{
    ReportWithDocuments();
    QTemporaryDir reports;
    // This template lies directly in the reports folder, so no subfolder is made, and no script is
    // copied with it.
    ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormFinRepKassirDocOld.frf"),
                            reports.filePath(QStringLiteral("TFormFinRepKassirDocOld.frf"))));
    ReadReportsFrom(reports.path());
    ASSERT_NE(FindReportForm(QStringLiteral("TFormFinRepKassirDocOld")), nullptr);
    QString page;
    RunWithModal<TFormFinRepKassirDocOld, bool>(
        [&](TFormFinRepKassirDocOld *form) {
            // The text is copied out before the form closes. If the report has no pages, the
            // string stays empty and the checks below fail, showing what was expected.
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            form->close();
        },
        [&] {
            ShowReportForDocument(TFormFinRepKassirDocOld::Class(), session, 1, 2, nullptr);
            return true;
        });
    // Unlike the cash book, this form shows the payment with its sign, -20,00, and one net
    // turnover: 50 - 20 = 30.
    for (const QString &expected :
         {QStringLiteral("Отчет кассира за 11.03.2026 - 20.03.2026"), QStringLiteral("Кассир: Петрова"),
          QStringLiteral("Валюта: BYN"), QStringLiteral("Остаток на начало: 100"), QStringLiteral("взнос"),
          QStringLiteral("возврат"), QStringLiteral("50,00"), QStringLiteral("-20,00"),
          QStringLiteral("Оборот за период: 30")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}

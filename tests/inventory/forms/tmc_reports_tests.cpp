// The inventory reports offscreen on an embedded database: the turnover
// sheet's settings and checks, the values it hands its script and template,
// and the shipped script and template rendered.

#include "tmc_forms_fixture.h"

#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "reports/tmc_doc_reports.h"
#include "reports/tmc_reports.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "source_folder.h"
#include "staff/ref_people.h"
#include "modal_run.h"
#include "form_services.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Lots and documents on both sides of March 2026, so that a sheet for March has an opening rest, a
// turnover and a later line to leave out. A test sets the dates on the opened form and reads the
// variables it hands on, or renders it and reads rows and text. The reports folder settings are
// global, so the fixture keeps their old values and puts them back.
class TmcTurnover : public TmcFormsTest
{
protected:
    void SetUp() override
    {
        TmcFormsTest::SetUp();
        NewGoodsAndHolders();
        session->Commit();
        // A lot holds what its lines add up to: 5 - 2 + 1 = 4 nails for 50 - 20 + 10 = 40, and 4
        // screws for 8. Keep the two in step when changing a line.
        Lot(11, nail, store, keeper, 4, 40, "2026-02-10");
        Lot(12, screw, shop, worker, 4, 8, "2026-03-10");
        Doc(200, "2026-02-10");
        Doc(201, "2026-03-10");
        Doc(202, "2026-04-05");
        // For March the February line is the opening rest, the two lines of document 201 are the
        // turnover, and the April line must not count.
        Line(301, 200, nail, 11, 5, 50);
        Line(302, 201, nail, 11, -2, -20);
        Line(303, 201, screw, 12, 4, 8);
        Line(304, 202, nail, 11, 1, 10);
        // A line not posted names no lot and is no turnover.
        Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, kol, psum_nde) "
                              "values (305, 201, %1, 100, 1000)")
                   .arg(IDToStr(nail)));
    }

    void TearDown() override
    {
        // The form goes first, while the session it was given and the reports folder it reads from
        // are still in place.
        form.reset();
        PackedMode = m_packed;
        ReportsFolder = m_reportsFolder;
        TmcFormsTest::TearDown();
    }

    // The identifier serves as the number too, and one date fills both date columns.
    void Doc(int id, const char *datReg)
    {
        Direct(QStringLiteral("insert into tmc_doc (tmc_doc_id, num, dat, dat_reg) values (%1, %1, '%2', '%2')")
                   .arg(id)
                   .arg(QString::fromLatin1(datReg)));
    }

    // A negative quantity and sum make an issue. The sum goes into psum and psum_nde alike, since
    // the repeated marker is replaced in both places.
    void Line(int id, int doc, TObjectID tmc, int lot, double kol, double sum)
    {
        Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, tmc_oborot_id, kol, "
                              "psum, psum_nde) values (%1, %2, %3, %4, %5, %6, %6)")
                   .arg(id)
                   .arg(doc)
                   .arg(IDToStr(tmc))
                   .arg(lot)
                   .arg(kol)
                   .arg(sum));
    }

    // The shipped script and template, read from disk until the test ends.
    void ShipReport()
    {
        // The files lie in a subfolder named after the form, as they do in the source tree.
        const QString folder = m_reports.filePath(QStringLiteral("TFormRepOborot"));
        QDir().mkpath(folder);
        for (const char *file : {"TFormRepOborot.sqlib", "TFormRepOborot.frf"})
            ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormRepOborot/") +
                                        QString::fromLatin1(file),
                                    folder + QStringLiteral("/") + QString::fromLatin1(file)));
        UseReportsDir();
    }

    // Gives derived fixtures the path, the directory itself being private.
    QString ReportsDir() const { return m_reports.path(); }
    void UseReportsDir()
    {
        // Both settings are global and outlive the test unless TearDown restores them.
        PackedMode = false;
        ReportsFolder = m_reports.path();
    }

    // Builds the form through its class as the registry would, and shows and activates it, because
    // the focus checks need an active window. Calling it again replaces the earlier form.
    TFormRepOborot *Open()
    {
        session->Commit();
        form.reset(static_cast<TFormRepOborot *>(
            TFormRepOborot::Class().CreateKeyed(nullptr, QStringLiteral("DEF"), session)));
        form->SetSessions(session);
        // The unique_ptr owns the form; if closing deleted it as well, it would be destroyed
        // twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form.get();
    }

    static void SetDate(TqrbDBDateEdit *edit, int month, int day)
    {
        edit->SetDate(TDateTime::fromDate(QDate(2026, month, day)));
    }

    // A new script is filled on each call, so the answer follows the form's present settings and
    // not those of an earlier call.
    QVariant Variable(const QString &name)
    {
        TScript script;
        form->AddScriptVariables(script);
        return script.GetVariable(name);
    }

    // Entering page 1 builds the report from the settings. To render with other settings, go back
    // to page 0 first, as the shipped sheet's test does.
    QString Rendered()
    {
        EXPECT_TRUE(form->SetActivePage(1));
        QString text;
        for (int i = 0; i < form->Preview()->Report().PageCount(); ++i)
            text += form->Preview()->Report().PageText(i) + QLatin1Char('\n');
        return text;
    }

    std::unique_ptr<TFormRepOborot> form;

private:
    QTemporaryDir m_reports;
    // Read when the fixture is constructed, before a test can change the setting; the folder below
    // likewise.
    const bool m_packed = PackedMode;
    const QString m_reportsFolder = ReportsFolder;
};

} // namespace

TEST_F(TmcTurnover, RegisteredWithItsNodeAndSettings)
{
    TFormTreeNode *node = tree.FindByNum(13050);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormRepOborot::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormRepOborot")),
              QStringLiteral("Оборотная ведомость по ТМЦ"));
    EXPECT_EQ(TFormRepOborot::GetPackageName(), QStringLiteral("tmc_.bpl"));
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Оборотная ведомость по ТМЦ"));
    // The person cannot be typed, just picked from the book or cleared with Delete, so the name
    // shown and the identifier behind it stay together.
    EXPECT_TRUE(form->EdMol()->Edit()->isReadOnly());
}

TEST_F(TmcTurnover, RefusesWithoutEitherDateFocusingIt)
{
    Open();
    // Focus starts on a third field, so finding it on a date proves that the check moved it.
    form->EdMol()->Edit()->setFocus();
    EXPECT_FALSE(form->CheckSettings());
    // Both dates are missing, yet there is one message: the check stops at the first gap, the
    // beginning of the period.
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Дата начала периода не введена")});
    EXPECT_EQ(QApplication::focusWidget(), form->EdDatBeg());
    SetDate(form->EdDatBeg(), 3, 1);
    EXPECT_FALSE(form->CheckSettings());
    EXPECT_EQ(dialogs.messages.value(1), QStringLiteral("Ошибка: Дата конца периода не введена"));
    EXPECT_EQ(QApplication::focusWidget(), form->EdDatEnd());
    SetDate(form->EdDatEnd(), 3, 31);
    EXPECT_TRUE(form->CheckSettings());
    // The successful check adds no message to the two refusals.
    EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST_F(TmcTurnover, ScriptVariablesAndTemplateValues)
{
    Open();
    SetDate(form->EdDatBeg(), 3, 1);
    SetDate(form->EdDatEnd(), 3, 31);
    EXPECT_EQ(Variable(QStringLiteral("DatBeg")).toString(), QStringLiteral("01.03.2026"));
    EXPECT_EQ(Variable(QStringLiteral("DatEnd")).toString(), QStringLiteral("31.03.2026"));
    // With nothing picked the script gets a zero, not an empty text.
    EXPECT_EQ(Variable(QStringLiteral("MolId")).toString(), QStringLiteral("0"));
    EXPECT_EQ(Variable(QStringLiteral("ArticleId")).toString(), QStringLiteral("0"));

    // The person's book answers the name and the identifier.
    pickers->answers << QVariant(QVariantList{QStringLiteral("Петров"), IDToStr(worker)});
    // The click consumes the answer queued above: its first value becomes the text, its second the
    // identifier.
    form->EdMol()->Button()->click();
    EXPECT_EQ(form->EdMol()->Edit()->text(), QStringLiteral("Петров"));
    EXPECT_EQ(Variable(QStringLiteral("MolId")).toString(), IDToStr(worker));
    EXPECT_TRUE(pickers->books.contains(6003));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key is sent to the edit itself. Text and identifier must both go: an identifier left
    // behind would filter the sheet by a person no longer shown.
    QApplication::sendEvent(form->EdMol()->Edit(), &del);
    EXPECT_TRUE(form->EdMol()->Edit()->text().isEmpty());
    EXPECT_EQ(Variable(QStringLiteral("MolId")).toString(), QStringLiteral("0")) << "Delete clears the person";

    QVariant value;
    // The template asks for the same dates under other names than the script: DatFrom and DatTo
    // for DatBeg and DatEnd.
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("DatFrom"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("01.03.2026"));
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("DatTo"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("31.03.2026"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcTurnover, TheShippedSheetTurnsOverThePeriodByPerson)
{
    ShipReport();
    Open();
    SetDate(form->EdDatBeg(), 3, 1);
    SetDate(form->EdDatEnd(), 3, 31);
    TDataSet *rows = nullptr;
    QString text = Rendered();
    // The rows are fetched after rendering, which is what runs the script.
    rows = form->ReportData();
    ASSERT_NE(rows, nullptr);
    QStringList lines;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QStringList values;
        for (const char *field :
             {"TMC_NAME", "KOL_BEG", "SUM_BEG", "KOL_IN", "KOL_OUT", "SUM_OUT", "KOL_END", "SUM_END"})
            values << QString::number(rows->FieldByName(QString::fromLatin1(field))->AsFloat());
        // The loop reads all the fields as numbers; the first is the item's name, so its slot is
        // overwritten with the text.
        values[0] = rows->FieldByName(QStringLiteral("TMC_NAME"))->AsString();
        lines << values.join(QLatin1Char(' '));
    }
    // Nails open with February's 5 for 50, lose 2 for 20 and close with 3 for 30. Screws start
    // from nothing, gain 4 and close with 4 for 8. The unposted 100 nails would show as received,
    // and April's single nail in the closing rest, if either were counted.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Товар Гвоздь 5 50 0 2 20 3 30"),
                                  QStringLiteral("Товар Шуруп 0 0 4 0 0 4 8")}));
    // The last part, 38,00, is the closing total: 30 for the nails and 8 for the screws.
    for (const QString &part :
         {QStringLiteral("Оборотная ведомость по ТМЦ"), QStringLiteral("за период с 01.03.2026 по 31.03.2026"),
          QStringLiteral("Товар Гвоздь"), QStringLiteral("Товар Шуруп"), QStringLiteral("38,00")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();

    ASSERT_TRUE(form->SetActivePage(0));
    // The identifier does the filtering; the text is just what the field shows. The worker holds
    // lot 12 alone, which leaves the screws.
    form->EdMol()->Set(worker, QStringLiteral("Цех"));
    Rendered();
    // Fetched again, as the pointer taken before belongs to the first run.
    rows = form->ReportData();
    rows->First();
    EXPECT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("TMC_NAME"))->AsString(), QStringLiteral("Товар Шуруп"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// --- the printed receipt and write-off act ---

namespace {

// Prints document 201 of the turnover data, whose lines are 302, 303 and the unposted 305. Its
// sums are set apart from the turnover's, so that the printed totals can be told from them.
class TmcDocPrint : public TmcTurnover
{
protected:
    void SetUp() override
    {
        TmcTurnover::SetUp();
        // Document 201 of the store's keeper: an issue of 2 for 12,50, a
        // receipt of 4 for 30,00 and an unposted line of 100 without a sum.
        Direct(QStringLiteral("update tmc_doc set num_reg = 'А-7', currency_id = -933, mol_src_id = %1, pdr_src_id = "
                              "%2 where tmc_doc_id = 201")
                   .arg(IDToStr(keeper), IDToStr(store)));
        // Just psum changes here and in the next statement; psum_nde keeps -20 and 8, so a total
        // of 42,50 can come from psum alone.
        Direct(QStringLiteral("update tmc_doc_detail set psum = 12.5 where tmc_doc_detail_id = 302"));
        Direct(QStringLiteral("update tmc_doc_detail set psum = 30 where tmc_doc_detail_id = 303"));
        // The holder's printed name comes from the person linked to it. The person is saved first,
        // because the holder stores its identifier.
        auto people = MakeOwned(TFWObject::Create<TpdPeople>(session));
        people->SetName(QStringLiteral("Петров"));
        people->Save();
        auto mol = MakeOwned(TPDObject::CreateById<TpdMol>(session, keeper));
        mol->SetPeopleID(people->GetID());
        mol->Save();
        session->Commit();
    }

    // The report of the class for document 201, as a print entry shows it.
    template<class F>
    QString Printed()
    {
        ShipDocReports();
        QString text;
        // The second function opens the report and waits in it; the first works on the open form
        // meanwhile. Text and line count are taken before close(), which ends the wait and without
        // which the test would hang.
        RunWithModal<F, bool>(
            [&](F *form) {
                for (int i = 0; i < form->Preview()->Report().PageCount(); ++i)
                    text += form->Preview()->Report().PageText(i) + QLatin1Char('\n');
                lines = form->Lines()->GetCount();
                form->close();
            },
            [&] {
                ShowReportForDocument(F::Class(), session, 1, QStringLiteral("201"), nullptr);
                return true;
            });
        return text;
    }

    void ShipDocReports()
    {
        // A test may print twice, and QFile::copy fails when the target exists, so a file already
        // there counts as success.
        for (const char *file : {"TFormRepTmcDocIn.frf", "TFormRepTmcDocOut.frf"})
            ASSERT_TRUE(QFile::exists(ReportsDir() + QStringLiteral("/") + QString::fromLatin1(file)) ||
                        QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/") + QString::fromLatin1(file),
                                    ReportsDir() + QStringLiteral("/") + QString::fromLatin1(file)));
        UseReportsDir();
    }

    // The line count of the latest Printed call; check it before printing again.
    int lines = 0;
};

} // namespace

TEST_F(TmcDocPrint, TheActReadsItsLinesWithTheMonthAndTotalsInWords)
{
    // The lines are asked for as the act's own class, which adds the month, the names and the
    // totals in words.
    auto lines =
        MakeOwned(TpdTmcDocDetailList::CreateByDoc(session, TObjectID::fromInt(201), true, TpdTmcActWOff::Class()));
    ASSERT_EQ(lines->GetCount(), 3);
    // The totals cover the whole document and can be read from any line, here the first.
    auto *line = dynamic_cast<TpdTmcActWOff *>(lines->GetItem(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->MonthPropis(), QStringLiteral("марта"));
    EXPECT_EQ(line->NumRep(), QStringLiteral("А-7"));
    EXPECT_EQ(line->Pdr(), QStringLiteral("Склад"));
    EXPECT_EQ(line->Mol(), QStringLiteral("Петров"));
    // 12,50 + 30,00 + 0; -2 + 4 + 100 pieces.
    EXPECT_EQ(line->TotalSumPropis(), QStringLiteral("Сорок два рубля пятьдесят копеек"));
    EXPECT_TRUE(line->KolPropis().trimmed().startsWith(QStringLiteral("сто два"), Qt::CaseInsensitive))
        << line->KolPropis().toStdString();
    const QStringList months{"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                             "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    // Months count from 1 and the list from 0. The form is the genitive, as it stands after a day:
    // "марта", not "март".
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(TpdTmcActWOff::GenitiveMonth(month), months.at(month - 1));
}

TEST_F(TmcDocPrint, TheWriteOffActPrintsEveryLineAndTheReceiptItsPositiveOnes)
{
    ASSERT_NE(FindReportForm(QStringLiteral("TFormRepTmcDocOut")), nullptr);
    ASSERT_NE(FindReportForm(QStringLiteral("TFormRepTmcDocIn")), nullptr);
    const QString act = Printed<TFormRepTmcDocOut>();
    EXPECT_EQ(lines, 3) << "every line, the unposted one too";
    for (const QString &part :
         {QStringLiteral("АКТ СПИСАНИЯ № А-7"), QStringLiteral("Товар Гвоздь"), QStringLiteral("Товар Шуруп"),
          QStringLiteral("марта"), QStringLiteral("Петров"), QStringLiteral("Склад")})
        EXPECT_TRUE(act.contains(part)) << part.toStdString() << "\n" << act.toStdString();
    EXPECT_TRUE(act.contains(QStringLiteral("сорок два"), Qt::CaseInsensitive)) << act.toStdString();
    // The template's own total of the three lines: 12,50 + 30,00 + 0.
    EXPECT_TRUE(act.contains(QStringLiteral("Итого\n42,50"))) << act.toStdString();

    const QString receipt = Printed<TFormRepTmcDocIn>();
    EXPECT_EQ(lines, 2) << "the positive lines";
    EXPECT_FALSE(receipt.contains(QStringLiteral("12,50"))) << "the issued line is left out";
    EXPECT_TRUE(receipt.contains(QStringLiteral("тридцать"), Qt::CaseInsensitive)) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("сто четыре"), Qt::CaseInsensitive)) << receipt.toStdString();
}

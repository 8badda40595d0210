// The printed payment order: the sum laid out for the bank form as a table
// of cases, the template's organisation parameters and sum in words, and the
// shipped template printing a saved order.

#include "bank_fixture.h"

#include "modal_run.h"
#include "payment_forms/bank_rep_pp.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"

#include "script/shared_data.h"

#include <QApplication>
#include <QDirIterator>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>

// Checks the payment order from the single sum text up to the printed page. The plain test covers
// the text layout; the fixture's tests save an order, pass its ID to the report form as text and
// ask the form for the template's variables. The last test lets the shipped template print such an
// order and searches the text of the first page. Expected sums there use the decimal point of the
// running locale, while the table below passes its separator itself.
TEST(BankFormSum, GroupsOfThreeAndTheDecimalsApart)
{
    struct Case
    {
        double sum;
        int decimals;
        const char *expected;
    };
    // A space follows the whole part, and one also precedes it when its digits fill complete
    // groups of three: 123 gives " 123 " and 999999 gives " 999 999 ", but 12 gives "12 " and
    // 1234567 gives "1 234 567 ". With 0 decimals the separator is dropped together with the
    // digits; with 2 they are padded, so 1000.1 ends in ",10".
    const Case cases[] = {
        {1234567.89, 2, "1 234 567 ,89"},
        {123.45, 2, " 123 ,45"},
        {1234567, 0, "1 234 567 "},
        {5.5, 2, "5 ,50"},
        {100, 2, " 100 ,00"},
        {0, 2, "0 ,00"},
        {12, 2, "12 ,00"},
        {1000.1, 2, "1 000 ,10"},
        {999999.99, 2, " 999 999 ,99"},
        {42, 0, "42 "},
        {123, 0, " 123 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BankFormSumText(c.sum, c.decimals, QLatin1Char(',')), QString::fromUtf8(c.expected))
            << c.sum << " with " << c.decimals;
    EXPECT_EQ(BankFormSumText(5.5, 2, QLatin1Char('.')), QStringLiteral("5 .50")) << "the separator given";
}

namespace {

class BankRepPP : public BankTest
{
protected:
    // Commits the order, so that the form can find it by the ID returned.
    TObjectID SavedOrder(double summa, TObjectID currency)
    {
        auto order = NationalOrder();
        order->SetSumma(summa);
        order->SetCurrencyId(currency);
        order->Save();
        session->Commit();
        return order->GetID();
    }

    // The sessions are set before the settings are checked, and the order's ID has to be in
    // ReportParam before the report list is built from it.
    std::unique_ptr<TFormBankRepPP> Built(TObjectID order)
    {
        auto form = std::make_unique<TFormBankRepPP>();
        form->SetSessions(session);
        EXPECT_TRUE(form->CheckSettings());
        form->ReportParam = IDToStr(order);
        form->BuildReportList();
        return form;
    }

    // Answers "-" for a name the form does not know, which keeps that apart from a known name with
    // an empty value.
    QString Variable(TFormBankRepPP *form, const char *name)
    {
        QVariant value;
        if (!form->GetTemplateVariable(QString::fromLatin1(name), value))
            return QStringLiteral("-");
        return value.toString();
    }
};

} // namespace

TEST_F(BankRepPP, TheFormAnswersTheSumAndTheOrganisationsParameters)
{
    auto form = Built(SavedOrder(1234567.89, BYN));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Платежное поручение"));
    EXPECT_EQ(TFormBankRepPP::GetTreeID(), 46006);
    EXPECT_EQ(form->GetVisiblePages(), TFormBaseReport::PageTemplateBit);
    ASSERT_EQ(form->ReportList->GetCount(), 1);
    const QString separator = QLocale().decimalPoint();
    EXPECT_EQ(Variable(form.get(), "SummaCur"), QStringLiteral("1 234 567 ") + separator + QStringLiteral("89"));
    // The recipient (ORGSRC) and the payer, the own organisation (ORGTGT).
    EXPECT_EQ(Variable(form.get(), "ORGSRCUNN"), QStringLiteral("191234567"));
    // The prefix in small letters is answered too.
    EXPECT_EQ(Variable(form.get(), "orgtgtUNN"), QStringLiteral("190000001"));
    EXPECT_EQ(Variable(form.get(), "ORGSRCNAMEENGLISH"), QStringLiteral("Supplier PE"));
    // An unknown parameter behind a known prefix is answered with an empty text, whereas "Other"
    // is not answered at all.
    EXPECT_EQ(Variable(form.get(), "ORGSRCNOSUCH"), QString()) << "no such parameter";
    EXPECT_EQ(Variable(form.get(), "Other"), QStringLiteral("-"));
    // Paths of the order's properties with "_" for the dots.
    EXPECT_EQ(Variable(form.get(), "BankTgt_Bank_Kod"), QStringLiteral("153001749"));
    EXPECT_EQ(Variable(form.get(), "BankSrc_Bank_City_Name"), QStringLiteral("Минск"));

    // A currency without decimals: neither separator nor digits follow the whole part.
    auto yen = Built(SavedOrder(1234567, jpy));
    EXPECT_EQ(Variable(yen.get(), "SummaCur"), QStringLiteral("1 234 567 "));
}

TEST_F(BankRepPP, TheShippedTemplatePrintsTheOrder)
{
    const TObjectID order = SavedOrder(1234.5, BYN);
    const bool packed = PackedMode;
    const QString folder = ReportsFolder;
    // Both settings are shared by the whole program. The guard puts them back on every way out,
    // also when an ASSERT below leaves the test early.
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = folder;
    });
    // From disk: the shipped template and the query of the rows.
    QTemporaryDir reports;
    const QDir sql(SourceFolder() + QStringLiteral("/data/korvel/SQL"));
    QDirIterator files(sql.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // The path below the SQL folder is kept, so queries in subfolders land in the same
        // subfolders of the copy.
        const QString target = reports.filePath(QStringLiteral("SQL/") + sql.relativeFilePath(files.next()));
        // QFile::copy does not create folders, so the target's folder has to exist first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(files.filePath(), target);
    }
    ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormBankRepPP.frf"),
                            reports.filePath(QStringLiteral("TFormBankRepPP.frf"))));
    PackedMode = false;
    ReportsFolder = reports.path();
    QString text;
    // The first function works on the opened form, the second opens it. The page text is copied
    // out before the form is closed, since the checks run afterwards.
    RunWithModal<TFormBankRepPP, bool>(
        [&](TFormBankRepPP *form) {
            // A report without pages leaves the text empty, so the checks below fail instead of
            // page 0 being read.
            if (form->Preview()->Report().PageCount() > 0)
                text = form->Preview()->Report().PageText(0);
            form->close();
        },
        [&] {
            ShowReportForDocument(TFormBankRepPP::Class(), session, 1, IDToStr(order), nullptr);
            return true;
        });
    TFWPtr<TpdCurrency> byn(TPDObject::CreateById<TpdCurrency>(session, BYN));
    EXPECT_TRUE(text.contains(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 17"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 234 ") + QLocale().decimalPoint() + QStringLiteral("50")))
        << text.toStdString();
    // The expected words come from the currency object itself, so this checks that they reach the
    // page, not how they are worded.
    EXPECT_TRUE(text.contains(byn->SumInWords(1234.5, false, false, QString(), true))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("УНП 191234567"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BY86 PJCB 3012 0000 0001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ОАО «Приорбанк»"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Оплата по счёту № 5"))) << text.toStdString();
}

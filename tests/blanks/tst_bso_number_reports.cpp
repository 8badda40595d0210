// The history of one numbered blank: its header check, the receipts that
// held the number, the conversion of the number text and the printed form.

#include "bso_report_fixture.h"

#include "form_registry.h"
#include "report_forms/bso_number_reports.h"

#include <QLineEdit>

namespace {

// Adds nothing to the shared report fixture; it gives these tests a suite name of their own.
class BsoNumberReports : public BsoReportForms
{};

TEST_F(BsoNumberReports, HistoryOfABlank)
{
    MakeHistory();
    // The form is reached through its number in the task tree, so the node must exist and name the
    // right class.
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(6044);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Form(), QStringLiteral("TFormRepNum"));

    auto form = Open<TFormRepNum>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Движение бланка"));
    // Either field left empty is enough for a refusal, so each is tried with the other one filled.
    for (const auto &[code, number] : {std::pair{"", "150"}, std::pair{"555", ""}}) {
        SCOPED_TRACE(std::string(code) + "/" + number);
        dialogs.questions.clear();
        form->edKodAvia->setText(QString::fromLatin1(code));
        form->edNum->setText(QString::fromLatin1(number));
        EXPECT_FALSE(form->CheckSettings());
        EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Ошибка: Не заполнена шапка!")});
    }
    form->edKodAvia->setText(QStringLiteral("555"));
    // The flag is cleared by hand so that the next line shows the edit alone setting it again.
    form->DataStale = false;
    form->edNum->setText(QStringLiteral("150"));
    EXPECT_TRUE(form->DataStale);
    ASSERT_TRUE(form->CheckSettings());
    EXPECT_EQ(form->ReportKind, BsoKindNumberHistory);
    form->RefreshData();
    // The report lists the receipt whose range holds the number: 150 falls within 100-199.
    EXPECT_EQ(Ranges(form->ReportList.get()), QStringList{"100-199"});
    form->edKodAvia->setText(QStringLiteral("777"));
    ASSERT_TRUE(form->CheckSettings());
    form->RefreshData();
    // The number is unchanged, so the code must take part in the search too.
    EXPECT_TRUE(Ranges(form->ReportList.get()).isEmpty()) << "another airline's blank";

    QVariant value;
    // The variables follow the current head, hence 777 and not the earlier 555.
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("KodAvia"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("777"));
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("Num"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("150"));
}

TEST_F(BsoNumberReports, ANumberTextThatIsNoNumberFails)
{
    // Leading zeros do not change the value.
    EXPECT_DOUBLE_EQ(BsoNumberOfText(QStringLiteral("0000000150")), 150);
    try {
        BsoNumberOfText(QStringLiteral("12a"));
        // Reached only if nothing was thrown.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12a' не является числом"));
    }
}

TEST_F(BsoNumberReports, TemplatePrintsTheHistory)
{
    MakeHistory();
    ShippedReports();
    auto form = Open<TFormRepNum>();
    form->edKodAvia->setText(QStringLiteral("555"));
    form->edNum->setText(QStringLiteral("150"));
    const QString page = Printed(form.get());
    // The heading, the parameters and a person from the history must all reach the page.
    for (const char *text : {"Движение бланка", "Код А/к 555, № БСО 150", "Иванов"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << ReportText(page);
}

} // namespace

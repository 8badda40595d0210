// The checks journal on the offscreen platform: its registration, the
// loading of the incoming receipt files from its button, and a check put
// into an open cash report from the tree administrators' menu.

#include "cd_check_process.h"
#include "fin_forms_fixture.h"

#include "form_registry.h"
#include "receipts/cd_check_journal.h"
#include "cashdesk_module.h"
#include "receipts/fin_check.h"
#include "shell_session.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class CheckJournalTest : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        NewCheckProcess(session);
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (9990, "
                              "'FIN_CHECK_XML_PATH', 0, '%1/', 0)")
                   .arg(folder.path()));
        session->Commit();
        LoadSessionConstants(session);
        SetShowMsgHandler([this](const QString &text) { shown << text; });
    }

    void TearDown() override
    {
        TFormFinCheck::SetReportPickHook(nullptr);
        SetShowMsgHandler(nullptr);
        FinFormsTest::TearDown();
    }

    QTemporaryDir folder;
    QStringList shown;
};

} // namespace

// Registered as "Список чеков"; "Загрузить" loads the folder's receipt
// files and "Включить в отчет" puts the current check into the picked
// open report.
TEST_F(CheckJournalTest, LoadsReceiptFilesAndIncludesACheckInAReport)
{
    EXPECT_EQ(FormClassRegistry().Caption(TFormFinCheck::Class().ClassName()), QStringLiteral("Список чеков"));
    auto *journal = Open<TFormFinCheck>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Чеки"));
    QAction *load = journal->findChild<QAction *>(QStringLiteral("btLoad"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->toolTip(), QStringLiteral("Загрузка квитанции в формате XML"));

    QFile file(folder.filePath(QStringLiteral("2026_01_01_10_00_00.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><export><root><document type=\"check\">"
               "<type_oper>CH</type_oper><num_check>5</num_check><currency>USD</currency><pays>"
               "<pay doc_num=\"1\" doc_name=\"Билет\">20</pay></pays></document></root></export>");
    file.close();
    load->trigger();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("2026_01_01_10_00_00.loaded"))));
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("num = 5")), 1);

    auto report = MakeOwned(New<TpdFinCheckReport>());
    report->SetFrNum(QStringLiteral("ФР-1"));
    report->Save();
    session->Commit();
    TFormFinCheck::SetReportPickHook([&](TDMSession *, TObjectID &id) {
        id = report->GetID();
        return true;
    });
    journal->RefreshExecute(true);
    QAction *include = journal->findChild<QAction *>(QStringLiteral("btIncludeInReport"));
    ASSERT_NE(include, nullptr);
    include->trigger();
    EXPECT_EQ(Rows(QStringLiteral("fin_check"),
                   QStringLiteral("num = 5 and fin_check_report_id = %1").arg(IDToStr(report->GetID()))),
              1);
}

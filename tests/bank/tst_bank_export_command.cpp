// The journal's export of chosen payment orders to a bank-client file:
// the refusal of orders in work or matched, the save dialog and its cancel,
// the order and positions of the records, the progress, the statuses
// committed and the tray notice.

#include "bank_fixture.h"

#include "fw_errors.h"
#include "payment_forms/bank_export_command.h"
#include "script/shared_data.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Runs ExportOrdersToBankFile on stored orders and watches what it shows the user through three
// channels turned into string lists: the tray hint, the session's progress event and the save
// dialog. A test first answers the dialog with AnswerFile or a hook of its own, then builds orders
// with Orders, runs the export and compares the lists, the files in the temporary folder and the
// statuses in the table. The hooks lie outside the fixture and the progress event on the session,
// so SetUp installs them and TearDown takes them away again.
class BankExportCommand : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        // Title and text are joined by a bar, so one string comparison checks both.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + "|" + text; });
        session->OnProgress = [this](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
            // One entry reads caption, position, percent: the second of three orders ends in "3 1
            // 33", where the 3 belongs to the caption.
            progress << QStringLiteral("%1 %2 %3").arg(caption).arg(position).arg(percent);
        };
    }

    void TearDown() override
    {
        // The installed lambdas hold this, so they must go before the fixture does; the progress
        // event is cleared while the base fixture has not yet torn down.
        SetBankExportFileHook(nullptr);
        SetTrayHintHandler(nullptr);
        session->OnProgress = nullptr;
        BankTest::TearDown();
    }

    // The save dialog answers the file of the temporary folder, or cancels.
    void AnswerFile(const QString &name)
    {
        // The request is recorded before the answer is chosen, so asked counts a cancelled dialog
        // too. An empty name gives the empty path that means cancel.
        SetBankExportFileHook([this, name](const QString &filter, const QString &folder, const QString &file) {
            asked << filter + "|" + folder + "|" + file;
            return name.isEmpty() ? QString() : dir.filePath(name);
        });
    }

    // Makes one national order per status, numbered from 17 in the order given, so {Closed,
    // Closed} gives 17 and 18. Each is saved and committed before the export sees it, which lets a
    // later rollback undo only the export's own work.
    std::vector<TFWPtr<TpdFlowDoc>> Orders(std::initializer_list<TObjectID> statuses)
    {
        std::vector<TFWPtr<TpdFlowDoc>> docs;
        int num = 17;
        for (TObjectID status : statuses) {
            auto order = NationalOrder();
            order->SetProcessStatusID(status);
            order->SetNum(QString::number(num++));
            order->Save();
            session->Commit();
            // The order is built as the currency class but handed over reloaded as the plain
            // TpdBankPdDoc, so the export works from the stored row.
            docs.emplace_back(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
            ids << order->GetID();
        }
        return docs;
    }

    // Counts by stored status, so an order that already had status 4 before the export is counted
    // as well.
    int Written() { return Rows(QStringLiteral("bank_pd_doc"), QStringLiteral("status = 4")); }

    QByteArray FileBytes(const QString &name)
    {
        QFile file(dir.filePath(name));
        // A file that cannot be opened reads as empty bytes, so a missing file fails the caller's
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removed with its contents when the fixture is destroyed, so no file passes from one test to
    // the next.
    QTemporaryDir dir;
    QStringList hints;
    QStringList progress;
    QStringList asked;
    QList<TObjectID> ids;
};

} // namespace

TEST_F(BankExportCommand, OneOrderIsWrittenAsTheWriterWritesIt)
{
    session->UserName = QStringLiteral("IVANOV");
    // This constant is the folder the dialog is expected to start in, checked below as the third
    // part of the request.
    SetUserConstStr(QStringLiteral("BANK_EXP_BPS_DIR"), dir.path());
    AnswerFile(QStringLiteral("out.txt"));
    auto docs = Orders({FlowStatus::Closed});
    bool refreshed = false;
    QList<bool> frozen;
    TBankExportRun run;
    run.freeze = [&](bool on) { frozen << on; };
    run.refresh = [&] { refreshed = true; };
    EXPECT_EQ(ExportOrdersToBankFile(session, docs, run), dir.filePath(QStringLiteral("out.txt")));
    ExpectReference(QStringLiteral("bps_national_no_passports.txt"), FileBytes(QStringLiteral("out.txt")));
    ASSERT_EQ(asked.size(), 1);
    // The filter contains a bar of its own, so the request splits into four parts: two of the
    // filter, then the folder and the proposed name.
    const QStringList parts = asked[0].split(QLatin1Char('|'));
    EXPECT_EQ(parts[0] + "|" + parts[1], QStringLiteral("*.txt|*.txt"));
    EXPECT_EQ(parts[2], dir.path());
    EXPECT_TRUE(parts[3].startsWith(QStringLiteral("BPS_IVANOV_"))) << parts[3].toStdString();
    // The stamp's digits are not compared, only the length: 11 characters of prefix and 19 of date
    // and time make 30.
    EXPECT_EQ(parts[3].size(), QStringLiteral("BPS_IVANOV_2026_03_12_10_11_12").size());
    EXPECT_EQ(Written(), 1) << "committed";
    EXPECT_EQ(hints, QStringList{QStringLiteral("Korvel3|Сохранено в ") + dir.filePath(QStringLiteral("out.txt"))});
    // The freeze callback must be paired: on once, then off once.
    EXPECT_EQ(frozen, (QList<bool>{true, false}));
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(session->OnProgress) << "the progress event given back";
}

TEST_F(BankExportCommand, ThreeOrdersAreWrittenInTheOrderChosenWithTheirPositions)
{
    AnswerFile(QStringLiteral("three.txt"));
    // The third order has been written to a file before, which does not bar it from being exported
    // again.
    auto docs = Orders({FlowStatus::Closed, FlowStatus::Closed, BankDocStatus::WrittenToFile});
    // Swapping the ends turns 17, 18, 19 into 19, 18, 17, so an export that sorted by number or ID
    // would fail here.
    std::swap(docs[0], docs[2]);
    ExportOrdersToBankFile(session, docs, TBankExportRun());
    const QByteArray bytes = FileBytes(QStringLiteral("three.txt"));
    // The number after # is the place in the chosen list, not the order's own number. A missing
    // mark gives -1, which the assertion below catches.
    const int first = bytes.indexOf("#1|PayDocBy");
    const int second = bytes.indexOf("#2|PayDocBy");
    const int third = bytes.indexOf("#3|PayDocBy");
    ASSERT_TRUE(first >= 0 && second > first && third > second) << bytes.constData();
    // The numbers 19, 18, 17 in the order chosen.
    EXPECT_LT(bytes.indexOf("\r\n19\r\n"), bytes.indexOf("\r\n18\r\n"));
    EXPECT_LT(bytes.indexOf("\r\n18\r\n"), bytes.indexOf("\r\n17\r\n"));
    const QString caption = QStringLiteral("Экспорт платежных поручений (БПС банк) 3");
    // Progress is reported with the count of orders already done: 0, 1 and 2 of 3, that is 0, 33
    // and 67 percent after rounding. No report of 100 follows.
    EXPECT_EQ(progress, (QStringList{caption + " 0 0", caption + " 1 33", caption + " 2 67"}));
    EXPECT_EQ(Written(), 3);
}

TEST_F(BankExportCommand, AnOrderInWorkOrMatchedRefusesTheWholeExport)
{
    for (TObjectID status : {FlowStatus::InWork, BankDocStatus::Matched}) {
        AnswerFile(QStringLiteral("refused.txt"));
        // The acceptable order stands first, so an export that checked orders one by one while
        // writing would already have changed it.
        auto docs = Orders({FlowStatus::Closed, status});
        try {
            ExportOrdersToBankFile(session, docs, TBankExportRun());
            FAIL() << "refused";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), BankExportRefusalMessage());
        }
        EXPECT_TRUE(asked.isEmpty()) << "no dialog";
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("refused.txt"))));
        EXPECT_EQ(Written(), 0);
    }
}

TEST_F(BankExportCommand, ACancelledDialogWritesNothing)
{
    AnswerFile(QString());
    auto docs = Orders({FlowStatus::Closed});
    EXPECT_TRUE(ExportOrdersToBankFile(session, docs, TBankExportRun()).isEmpty());
    EXPECT_EQ(asked.size(), 1);
    // A cancel must not leave even an empty file behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Written(), 0);
    EXPECT_TRUE(hints.isEmpty());
}

TEST_F(BankExportCommand, APriorbankFileNamesItsBankInTheNotice)
{
    session->UserName = QStringLiteral("PETROV");
    AnswerFile(QStringLiteral("prior.txt"));
    auto docs = Orders({FlowStatus::Closed});
    TBankExportRun run;
    run.client = TBankClient::Prior;
    // Type 9 is Priorbank's national record, which suits the national orders made here.
    run.forcedType = 9;
    ExportOrdersToBankFile(session, docs, run);
    EXPECT_FALSE(FileBytes(QStringLiteral("prior.txt")).isEmpty());
    // Taking everything from the fourth part on skips the two filter parts and the folder.
    EXPECT_TRUE(asked.value(0).section(QLatin1Char('|'), 3).startsWith(QStringLiteral("Prior_PETROV_")));
    EXPECT_EQ(hints, QStringList{QStringLiteral("Korvel3|Экспорт платежных поручений (Приорбанк) \r\nСохранено в ") +
                                 dir.filePath(QStringLiteral("prior.txt"))});
    EXPECT_EQ(progress, QStringList{QStringLiteral("Экспорт платежных поручений (Приорбанк) 1 0 0")});
    EXPECT_EQ(Written(), 1);
}

TEST_F(BankExportCommand, AFileThatCannotBeMadeIsReportedAndChangesNothing)
{
    SetBankExportFileHook([this](const QString &, const QString &, const QString &) {
        // Opening a file for writing does not create its parent folders, so the export fails after
        // the dialog but before the first record.
        return dir.filePath(QStringLiteral("no/such/folder/out.txt"));
    });
    auto docs = Orders({FlowStatus::Closed});
    EXPECT_THROW(ExportOrdersToBankFile(session, docs, TBankExportRun()), Exception);
    EXPECT_EQ(Written(), 0);
    EXPECT_TRUE(hints.isEmpty());
    // The session's own progress handler must be back in place on the failing path too.
    EXPECT_TRUE(session->OnProgress);
}

TEST_F(BankExportCommand, AWritingErrorKeepsWhatWasWrittenAndIsThenReported)
{
    AnswerFile(QStringLiteral("partial.txt"));
    auto docs = Orders({FlowStatus::Closed, FlowStatus::Closed});
    auto *second = static_cast<TpdBankPdDoc *>(docs[1].get());
    // The Chinese character does not exist in code page 866, used for BPS files, so the second
    // order fails after the first has been written.
    second->SetDescription(QStringLiteral("Оплата 中"));
    second->Save();
    session->Commit();
    bool refreshed = false;
    TBankExportRun run;
    run.refresh = [&] { refreshed = true; };
    EXPECT_THROW(ExportOrdersToBankFile(session, docs, run), Exception);
    // Drops whatever the failed order left uncommitted; the count that follows then shows only
    // what the export itself committed.
    session->Rollback();
    EXPECT_EQ(Written(), 1) << "the first order's status was committed";
    EXPECT_TRUE(FileBytes(QStringLiteral("partial.txt")).startsWith("#1|PayDocBy"));
    // The notice and the refresh still happen although the call ends in an exception, because the
    // file holds one finished record.
    EXPECT_EQ(hints.size(), 1);
    EXPECT_TRUE(refreshed);
}

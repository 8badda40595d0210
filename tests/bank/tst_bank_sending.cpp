// Sending bank statements to a SOAP service of the test on 127.0.0.1: the
// archive the service receives opened with the standard unzip tool and the
// key, its document read back, the answers "true", error, neither, a SOAP
// fault, a broken answer and silence, and the runs that cannot start.

#include "bank_fixture.h"

#include "fw_services.h"
#include "login/shell_login.h"
#include "net/fw_service_client.h"
#include "processes/fin_process.h"
#include "script/script_value.h"
#include "script/shared_data.h"
#include "sending/bank_web_sending.h"
#include "soap_fake.h"
#include "statements/bank_statement.h"
#include "xml/fw_xml.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// ASCII: the archive carries the key as Windows-1251 bytes, and the unzip
// tool takes its argument as it is given.
const QString ZipKey = QStringLiteral("Key-Vypiska-17");
const QString Login = QStringLiteral("bank-web");
// Cyrillic on purpose: the test compares it with what arrives in the request, so a wrong encoding
// on the way would show.
const QString Password = QStringLiteral("пароль-сервиса-9");
// The fixture puts 5001 into the constant for sending and 5002 into the one for refused
// statements; 5003 is in neither, so such a statement has to be left alone.
constexpr int ToSend = 5001;
constexpr int Refused = 5002;
constexpr int Draft = 5003;

// One tray hint as the handler got it, kept so that a test can check its title, text and icon.
struct Hint
{
    QString title, text;
    int icon = 0;
};

// Runs the sending against a fake SOAP service inside the test and keeps all that comes out of it:
// the requests in the fake, tray hints and progress captions in lists, messages in the database,
// and files below outDir. A test stores statements in chosen conditions, scripts the service's
// answer, calls Send and then compares these traces with the statement's row. SetUp provides the
// constants, conditions and log-in a run needs, and a test takes single ones away to see the run
// refuse.
class BankSending : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        // A separate session under another user, installed as the service session for the length
        // of the test.
        jobs = OpenSession(QStringLiteral("ANNA"));
        InstallServiceSession(jobs);
        // The handler writes into this fixture, so TearDown has to remove it before the object
        // goes.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << Hint{title, text, icon};
        });
        // These settings outlive the test; they are kept here so that TearDown can put them back.
        savedSettings = ServiceClientSettings();
        SetServiceClientSettings(TServiceClientSettings{SoapFake::NameSpace, 3});
        user->SetServerLogin(Login);
        user->SetServerPass(Password);
        outDir = dir.filePath(QStringLiteral("xml"));
        // The run does not create its output folder: a missing one is reported as an error, which
        // a later test relies on.
        QDir().mkpath(outDir);
        Constant(QStringLiteral("SN1"), ZipKey);
        Constant(QStringLiteral("SYS_DB_NUM"), QStringLiteral("07"));
        Constant(QStringLiteral("BANK_MONEY_DOC_SEND"), QString::number(ToSend));
        Constant(QStringLiteral("BANK_MONEY_DOC_ERROR"), QString::number(Refused));
        // A GET of the service address gets a plain page with code 200, apart from the scripted
        // SOAP answers.
        fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
        for (const auto &[id, name] :
             {std::pair{ToSend, "К отправке"}, std::pair{Refused, "Отклонена"}, std::pair{Draft, "Черновик"}})
            Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, code) "
                                  "values (%1, 12057, '%2', 'C%1')")
                       .arg(id)
                       .arg(QString::fromUtf8(name)));
        TFWPtr<TpdProcessIn> logged(
            NewProcess(QStringLiteral("BANKSEND"), 12057, QStringLiteral("TpdBankMoneyDoc"), QString()));
        // Marks the process as logged; the test of accepted statements later looks for its record
        // in flow_doc_log.
        logged->SetIsLoged(1);
        logged->Save();
        // Every statement made by the fixture is put into this process.
        process = logged->GetID();
        session->Commit();
    }
    // The shared settings, the hint handler and the service session are put back before the base
    // class takes down what it set up.
    void TearDown() override
    {
        SetServiceClientSettings(savedSettings);
        SetTrayHintHandler(nullptr);
        InstallServiceSession(nullptr);
        BankTest::TearDown();
    }

    // Replaces a constant in the database and loads the constants again. An empty value only
    // deletes the row, which is how the tests make a constant count as not set.
    void Constant(const QString &code, const QString &value)
    {
        Direct(QStringLiteral("delete from constants where kod = '") + code + QLatin1Char('\''));
        // The counter is raised before use, so IDs begin at 801 and a replaced constant gets a new
        // one. Code and value go in with one arg call, so a "%" followed by a digit inside the
        // code would not be taken for a place to fill.
        if (!value.isEmpty())
            Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', "
                                  "0, '%3', 0)")
                       .arg(++constantID)
                       .arg(code, value));
        // The row was written past the session's objects, so the session has to read its constants
        // again to see it.
        LoadSessionConstants(session);
    }

    // A stored statement of the own BYN account in a condition, with a
    // debit line to the supplier and a credit line from the Russian partner.
    TObjectID Statement(const QString &num, int condition, bool withLines = true)
    {
        // The statement is closed and in the given condition at once. A test varies only the
        // condition, and the status is later compared to see whether a run changed it.
        auto statement = MakeOwned(static_cast<TpdBankMoneyDoc *>(TpdBankMoneyDoc::Class().Create(session)));
        statement->SetDat(Day(2026, 3, 12));
        statement->SetBankAccId(accOwnByn);
        statement->SetNumStr(num);
        statement->SetCourse(1.5);
        statement->SetFlowProcessInID(process);
        statement->SetProcessStatusID(FlowStatus::Closed);
        statement->SetConditionID(TObjectID::fromInt(condition));
        if (withLines) {
            // The debit sum goes into PsumObDt and the credit sum into PsumObKt. The document
            // shows the side as DOC_TYPE, "true" for this line and "false" for the credit one,
            // with the sum in PSUM for both.
            auto *debit = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
            debit->SetNum(QStringLiteral("17"));
            debit->SetOrgId(orgBy);
            debit->SetBankAccOrgId(accBy);
            debit->SetPsumObDt(1234.5);
            // The angle brackets and the ampersand have a meaning in XML, so this text comes back
            // whole only if it was escaped on writing.
            debit->SetRem(QStringLiteral("Оплата <по> счёту & НДС"));
            auto *credit = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
            credit->SetNum(QStringLiteral("18"));
            credit->SetOrgId(orgRu);
            credit->SetBankAccOrgId(accRu);
            credit->SetPsumObKt(250.25);
        }
        statement->Save();
        session->Commit();
        // Collected after the save, in the order of the lines, and stored under the statement's
        // number so that the document's line IDs can be checked by position. A statement without
        // lines gets an empty list.
        lines[num] = {};
        for (int i = 0; i < statement->BankLines()->GetCount(); ++i)
            lines[num] << statement->BankLines()->Item(i)->GetID();
        return statement->GetID();
    }

    // Sends to the fake service unless an address is given. The progress callback keeps the
    // captions and leaves its cancel flag untouched, so no run here is stopped by the user.
    void Send(const QString &url = QString())
    {
        bool cancel = false;
        SendBankStatementsToWeb(
            session, url.isEmpty() ? fake.Url() : url, outDir, cancel,
            [this](TDMSession *, const QString &caption, int, quint16, bool &) { progress << caption; });
    }

    // Lists files only and does not go into subfolders, so outDir counts as empty even while its
    // Archive and Error folders hold copies.
    QStringList Files(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QString Sub(const char *name) const { return QDir(outDir).filePath(QString::fromLatin1(name)); }

    // The document of the archive one request carried, unpacked by the
    // standard unzip tool with the key.
    TXmlNode Received(const SoapFake::Request &request)
    {
        // The counter gives each call a zip and a folder of its own, so the tool does not meet a
        // file unpacked earlier and ask whether to replace it.
        const QString zip = dir.filePath(QStringLiteral("received%1.zip").arg(++unpacked));
        QFile file(zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(request.Element(QStringLiteral("data")).toLatin1()));
        // Closing writes out what is still buffered; the tool, a separate process, would otherwise
        // read an incomplete archive.
        file.close();
        const QString target = dir.filePath(QStringLiteral("unzip%1").arg(unpacked));
        QProcess unzip;
        // The test needs the unzip program on the machine. "-P" passes the key, so an archive made
        // with another key ends in a non-zero exit code.
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-q"), QStringLiteral("-P"), ZipKey, zip, QStringLiteral("-d"), target});
        EXPECT_TRUE(unzip.waitForFinished(30000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
        const QStringList items = QDir(target).entryList(QDir::Files);
        EXPECT_EQ(items.size(), 1);
        // value(0) gives an empty text for an empty list, so an archive without files fails the
        // checks instead of reading past the end.
        EXPECT_TRUE(items.value(0).startsWith(QStringLiteral("tran_")) && items.value(0).endsWith(".xml"))
            << items.value(0).toStdString();
        QFile xml(QDir(target).filePath(items.value(0)));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly));
        return XmlLoadFromData(xml.readAll());
    }

    // Gives the names of the child elements in document order, so comparing the list checks the
    // order as well as the presence.
    static QStringList Names(const TXmlNode &node)
    {
        QStringList names;
        for (const TXmlNode &child : XmlChildElements(node))
            names << child.name();
        return names;
    }

    // Reads one field of the statement's row straight from the database, past any object a test
    // may still hold.
    QVariant Column(const QString &column, TObjectID id)
    {
        return Scalar(QStringLiteral("select %1 from fin_money_bank_doc where fin_money_bank_doc_id = %2")
                          .arg(column, IDToStr(id)));
    }

    // Joins all messages into one text, each as "info: content" with "|" between them. A test can
    // compare the whole text when it expects a single message.
    QString MessagesText()
    {
        return Scalar(QStringLiteral("select list(info || ': ' || content, '|') from korvel_message")).toString();
    }

    void ClearMessages()
    {
        // The recipient rows go first, so that none is left pointing at a deleted message.
        Direct(QStringLiteral("delete from korvel_message_recipient"));
        Direct(QStringLiteral("delete from korvel_message"));
    }

    TSDSession *jobs = nullptr;
    SoapFake fake;
    QTemporaryDir dir;
    QString outDir;
    TServiceClientSettings savedSettings;
    QList<Hint> hints;
    QStringList progress;
    // The IDs of the stored lines under the number of their statement, in line order.
    QHash<QString, QList<TObjectID>> lines;
    TObjectID process;
    int constantID = 800;
    int unpacked = 0;
};

} // namespace

// The setting is split at commas and each part trimmed; whole numbers go into the condition list,
// the others into the rejected list. In the fourth case the parts are "5001", "1') or (1=1" and
// "abc", so only 5001 reaches the SQL text. With no number left, as for "" and " x ", the filter
// is "0 = 0", which restricts nothing.
TEST(BankSendFilterText, OnlyWholeNumbersGoIntoTheFilter)
{
    const struct
    {
        const char *ids, *filter, *rejected;
    } cases[] = {
        {"", "0 = 0", ""},
        {"5001", "0 = 0 and flow_condition_id in ( '5001')", ""},
        {"5001, 5002 ,5003", "0 = 0 and flow_condition_id in ( '5001','5002','5003')", ""},
        {"5001,1') or (1=1,abc", "0 = 0 and flow_condition_id in ( '5001')", "1') or (1=1|abc"},
        {" x ", "0 = 0", "x"},
    };
    for (const auto &c : cases) {
        const TBankSendFilter filter = BankSendFilter(QString::fromUtf8(c.ids));
        EXPECT_EQ(filter.filter, QString::fromUtf8(c.filter)) << c.ids;
        EXPECT_EQ(filter.rejected.join(QLatin1Char('|')), QString::fromUtf8(c.rejected)) << c.ids;
    }
}

TEST(BankArchiveNames, ACopyNeverOverwritesAnother)
{
    QTemporaryDir dir;
    // Only proposes a name and creates no file: the first round of the loop therefore gets the
    // same name again.
    const QString first = FreeArchiveName(dir.path(), QStringLiteral("SendBank_x"), QStringLiteral(".zip"));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("SendBank_x.zip"));
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        const QString name = FreeArchiveName(dir.path(), QStringLiteral("SendBank_x"), QStringLiteral(".zip"));
        QFile file(name);
        // Opening for writing creates the file, which makes the next call move on: SendBank_x.zip,
        // then _1, then _2.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        made << QFileInfo(name).fileName();
    }
    EXPECT_EQ(made, (QStringList{QStringLiteral("SendBank_x.zip"), QStringLiteral("SendBank_x_1.zip"),
                                 QStringLiteral("SendBank_x_2.zip")}));
}

// One run meets both outcomes, so that the answer for one statement cannot show up in the row, the
// files or the log of the other.
TEST_F(BankSending, AcceptedAndRefusedStatementsEachKeepTheirOwnOutcome)
{
    const TObjectID accepted = Statement(QStringLiteral("B-1"), ToSend);
    const TObjectID refused = Statement(QStringLiteral("B-2"), ToSend, false);
    const TObjectID draft = Statement(QStringLiteral("B-3"), Draft);
    // The answers are given out in the order of the requests: the first accepts B-1, the second
    // refuses B-2. The checks therefore rely on B-1 being sent first.
    fake.ScriptSequence(
        QStringLiteral("SetData"), QStringLiteral("ExpBankMoney"),
        {SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("true")),
         SoapFake::Answer(QStringLiteral("SetData"),
                          QStringLiteral("<error><message code=\"4\" text=\"Счет не найден, true\"/></error>"))});
    // With a comma set here, the "1.5" and "1234.5" expected in the document show that its numbers
    // are written with a point whatever the setting.
    ScriptFormatSettings().DecimalSeparator = QLatin1Char(',');
    // Later tests expect the point, so it comes back also when an ASSERT ends this test early.
    const auto restore = qScopeGuard([] { ScriptFormatSettings().DecimalSeparator = QLatin1Char('.'); });

    Send();

    EXPECT_EQ(ScriptFormatSettings().DecimalSeparator, QLatin1Char(',')) << "restored";
    const QList<SoapFake::Request> sent = fake.Requests(QStringLiteral("SetData"));
    ASSERT_EQ(sent.size(), 2) << "the draft is not sent";
    for (const SoapFake::Request &request : sent) {
        EXPECT_EQ(request.dataType, QStringLiteral("ExpBankMoney"));
        EXPECT_EQ(request.Element(QStringLiteral("login")), Login);
        EXPECT_EQ(request.Element(QStringLiteral("password")), Password);
        EXPECT_EQ(request.Element(QStringLiteral("recipient")), QString());
    }

    // The document of the first statement, laid out in its order.
    const TXmlNode document = Received(sent[0]);
    ASSERT_FALSE(document.isNull());
    const TXmlNode head = XmlSelectNode(document, QStringLiteral("FIN_TRANSACTIONS/FIN_TRANSACTION"));
    ASSERT_FALSE(head.isNull());
    // The document's ID is the statement's ID followed by the constant SYS_DB_NUM: with ID 12 it
    // would be "1207". The lines' IDs are built the same way.
    EXPECT_EQ(XmlGetAttribute(head, QStringLiteral("ID")), IDToStr(accepted) + QStringLiteral("07"));
    EXPECT_EQ(XmlGetAttribute(head, QStringLiteral("BANK_ACC")), QStringLiteral("BY20 BPSB 3012 0000 1234/933"));
    // The whole list is compared, so a missing, additional or moved element fails.
    EXPECT_EQ(Names(head),
              (QStringList{"ORG_NAME", "ORG_KOD", "ORG_GUID", "ORGPARAMS", "BANK_NAME", "BANK_KOD", "BANK_SWIFT",
                           "BANK_COUNTRY", "BANK_CITY", "BANK_ADDRESS", "DAT", "CURRENCY", "COURSE", "TRANSACTIONS"}));
    // Organisation names are stored in capitals.
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("ORG_NAME")), QStringLiteral("СВОЯ"));
    const TXmlNode english = XmlSelectNode(head, QStringLiteral("ORGPARAMS/NAMEENGLISH"));
    ASSERT_FALSE(english.isNull());
    EXPECT_EQ(english.text(), QStringLiteral("Own Firm LLC"));
    EXPECT_EQ(XmlGetAttribute(english, QStringLiteral("NAME")), QStringLiteral("Наименование (англ.)"));
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("BANK_NAME")), QStringLiteral("ОАО «БПС-Сбербанк»"));
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("BANK_KOD")), QStringLiteral("153001369"));
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("BANK_COUNTRY")), QStringLiteral("Беларусь"));
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("BANK_CITY")), QStringLiteral("Минск"));
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("DAT")), QStringLiteral("12.03.2026"));
    EXPECT_EQ(XmlGetElementText(head, QStringLiteral("COURSE")), QStringLiteral("1.5"));
    const QList<TXmlNode> items = XmlChildElements(XmlSelectNode(head, QStringLiteral("TRANSACTIONS")));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(Names(items[0]), (QStringList{"BANK_ACC", "BANK_ACC_NAME", "BANK", "ORG_NAME", "ORG_KOD", "ORG_GUID",
                                            "ORGPARAMS", "DOC_NUM", "DOC_TYPE", "PSUM", "INFO"}));
    EXPECT_EQ(Names(XmlSelectNode(items[0], QStringLiteral("BANK"))),
              (QStringList{"BANK_KOD", "BANK_NAME", "BANK_SWIFT", "BANK_COUNTRY", "BANK_CITY", "BANK_ADDRESS"}));
    // The lines in stored order, debit first. The names stand here in mixed case and are turned
    // into capitals for the comparison.
    const struct
    {
        const char *acc, *bank, *org, *num, *type, *sum;
    } expected[] = {
        {"BY86 PJCB 3012 0000 0001", "153001749", "Поставщик", "17", "true", "1234.5"},
        {"40702810938000012345", "044525225", "Партнёр", "18", "false", "250.25"},
    };
    for (int i = 0; i < 2; ++i) {
        const auto &e = expected[i];
        EXPECT_EQ(XmlGetAttribute(items[i], QStringLiteral("ID")),
                  IDToStr(lines[QStringLiteral("B-1")].value(i)) + QStringLiteral("07"));
        EXPECT_EQ(XmlGetElementText(items[i], QStringLiteral("BANK_ACC")), QString::fromUtf8(e.acc));
        EXPECT_EQ(XmlGetElementText(items[i], QStringLiteral("BANK/BANK_KOD")), QString::fromUtf8(e.bank));
        EXPECT_EQ(XmlGetElementText(items[i], QStringLiteral("ORG_NAME")), QString::fromUtf8(e.org).toUpper());
        EXPECT_EQ(XmlGetElementText(items[i], QStringLiteral("DOC_NUM")), QString::fromUtf8(e.num));
        EXPECT_EQ(XmlGetElementText(items[i], QStringLiteral("DOC_TYPE")), QString::fromUtf8(e.type));
        EXPECT_EQ(XmlGetElementText(items[i], QStringLiteral("PSUM")), QString::fromUtf8(e.sum));
    }
    // The parsed text equals the original, so the special characters were escaped once and not
    // twice.
    EXPECT_EQ(XmlGetElementText(items[0], QStringLiteral("INFO")), QStringLiteral("Оплата <по> счёту & НДС"));
    EXPECT_TRUE(XmlChildElements(
                    XmlSelectNode(Received(sent[1]), QStringLiteral("FIN_TRANSACTIONS/FIN_TRANSACTION/TRANSACTIONS")))
                    .isEmpty())
        << "a statement without lines";

    // The accepted one: the answer's condition made in the node, status 6,
    // no info, a log record; the refused one: the error condition and the
    // address with the reason, though its error text holds "true".
    const QVariant made = Scalar(QStringLiteral("select flow_condition_id from flow_condition "
                                                "where tree_num = 12057 and code = 'true' and name = 'true'"));
    // The run created this condition from the answer itself, with "true" as both code and name;
    // SetUp made no such row.
    ASSERT_TRUE(made.isValid() && !made.isNull());
    EXPECT_EQ(Column(QStringLiteral("condition_id"), accepted).toLongLong(), made.toLongLong());
    EXPECT_EQ(Column(QStringLiteral("status"), accepted).toInt(), 6);
    EXPECT_EQ(Column(QStringLiteral("info"), accepted).toString(), QString());
    // Exactly one record, and it holds the flow status Closed, not the 6 from the statement's own
    // status field.
    EXPECT_EQ(Rows(QStringLiteral("flow_doc_log"),
                   QStringLiteral("doc_id = %1 and info = 'Док-т № B-1 успешно отправлен' and condition = 'true' "
                                  "and status = %2")
                       .arg(IDToStr(accepted))
                       .arg(FlowStatus::Closed.toInt())),
              1);
    EXPECT_EQ(Column(QStringLiteral("condition_id"), refused).toInt(), Refused);
    EXPECT_EQ(Column(QStringLiteral("status"), refused).toLongLong(), FlowStatus::Closed.toInt());
    EXPECT_EQ(Column(QStringLiteral("info"), refused).toString(),
              fake.Url() + QStringLiteral("\r\nСчет не найден, true"));
    EXPECT_EQ(Column(QStringLiteral("condition_id"), draft).toInt(), Draft);

    EXPECT_EQ(Files(outDir), QStringList()) << "no document and no xml.zip left";
    // The copies part by outcome: the accepted statement's archive lies in Archive and the refused
    // one's in Error, one file each.
    const QStringList archived = Files(Sub("Archive"));
    ASSERT_EQ(archived.size(), 1);
    EXPECT_TRUE(archived[0].startsWith(QStringLiteral("SendBank_")) && archived[0].endsWith(QStringLiteral(".zip")));
    EXPECT_EQ(Files(Sub("Error")).size(), 1);

    const QString messages = MessagesText();
    // Each text is looked for on its own, so the order of the messages does not matter.
    for (const char *text : {"Изменение состояний выписки банка: Добавлено новое состояние \"true\"",
                             "Изменение состояний выписки банка: Док-т № B-1. Состояние изменено на \"true\"",
                             "Отправка выписки банка: Док-т №B-1 успешно отправлена\r\n. Состояние изменено на true",
                             "Отправка выписки: Ошибка Счет не найден, true"})
        EXPECT_TRUE(messages.contains(QString::fromUtf8(text))) << text << "\n" << messages.toStdString();
    // Other users may read these messages, so neither the key nor the password may appear in them.
    EXPECT_FALSE(messages.contains(ZipKey));
    EXPECT_FALSE(messages.contains(Password));
    EXPECT_TRUE(progress.contains(QStringLiteral("Проверка выписки банка B-1")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Формирование выпискиB-1")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Отправка выписки банка B-1")));

    // A second run sends nothing again: the accepted one left the sending
    // conditions, the refused one is in the error condition.
    Send();
    // The fake counts over the whole test, so 2 means that the second run added no request.
    EXPECT_EQ(fake.Requests(QStringLiteral("SetData")).size(), 2);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.last().title, QStringLiteral("Отправка выписки банка"));
    EXPECT_EQ(hints.last().text, QStringLiteral("Нет документов к отправке!"));
    EXPECT_EQ(hints.last().icon, 1);
}

// Only "true" or an error element settles a statement. After any other answer its condition,
// status and info have to stay, so that the next run picks it up again.
TEST_F(BankSending, AnswersThatDecideNothingLeaveTheStatementAsItWas)
{
    const TObjectID statement = Statement(QStringLiteral("C-1"), ToSend);
    // The first answer is well formed but says neither yes nor no: it leaves a copy in Archive and
    // no message. The other three leave no copy and have to be reported.
    const struct
    {
        const char *what;
        SoapFake::Reply reply;
        bool archived;
        const char *message;
    } cases[] = {
        {"neither", SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("принято позже")), true, nullptr},
        {"fault", SoapFake::Fault(QStringLiteral("Сервис остановлен")), false, "Сервис остановлен"},
        {"not xml", SoapFake::Reply{200, "это не XML", false, {}}, false, "Ошибка"},
        {"silence", SoapFake::Reply{200, {}, true, {}}, false, "Ошибка"},
    };
    // Copies pile up over the cases, so the expected number is carried along: 1 after the first
    // case and still 1 after the last.
    int archives = 0;
    for (const auto &c : cases) {
        // Messages of the case before would otherwise fail the checks for an empty text and for
        // the beginning of the text.
        ClearMessages();
        fake.Script(QStringLiteral("SetData"), QStringLiteral("ExpBankMoney"), c.reply);
        Send();
        EXPECT_EQ(Column(QStringLiteral("condition_id"), statement).toInt(), ToSend) << c.what;
        EXPECT_EQ(Column(QStringLiteral("status"), statement).toLongLong(), FlowStatus::Closed.toInt()) << c.what;
        EXPECT_TRUE(Column(QStringLiteral("info"), statement).toString().isEmpty()) << c.what;
        if (c.archived)
            ++archives;
        EXPECT_EQ(Files(Sub("Archive")).size(), archives) << c.what;
        EXPECT_TRUE(Files(Sub("Error")).isEmpty()) << c.what;
        const QString messages = MessagesText();
        if (c.message)
            EXPECT_TRUE(messages.startsWith(QStringLiteral("Отправка выписки банка: Ошибка ")) &&
                        messages.contains(QString::fromUtf8(c.message)))
                << c.what << ": " << messages.toStdString();
        else
            EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.toStdString();
        EXPECT_FALSE(messages.contains(ZipKey)) << c.what;
    }
    // One request for each of the 4 cases, since the statement kept its sending condition
    // throughout.
    EXPECT_EQ(fake.Requests(QStringLiteral("SetData")).size(), 4) << "sent again by every run";
}

TEST_F(BankSending, RunsThatCannotStartOrStopEarly)
{
    Statement(QStringLiteral("D-1"), ToSend);
    const TObjectID unchecked = Statement(QStringLiteral("D-2"), ToSend);
    // Takes the account away by SQL after the statement was stored, which makes it fail the check
    // before sending.
    Direct(QStringLiteral("update fin_money_bank_doc set bank_acc_id = null where fin_money_bank_doc_id = ") +
           IDToStr(unchecked));
    fake.Script(QStringLiteral("SetData"), QStringLiteral("ExpBankMoney"),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("true")));

    // An address that does not answer: the balloon, nothing sent.
    QTcpServer closed;
    // Listening first yields a port number that was free; once closed, nothing answers there.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/service").arg(closed.serverPort());
    closed.close();
    Send(address);
    // The run stops at the address, before any statement is handled, and shows this single hint.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].title, QStringLiteral("Отправка выписки банка"));
    EXPECT_EQ(hints[0].text, QStringLiteral("Ошибка отправки выписки банка.\r\nWeb-сервис ") + address +
                                 QStringLiteral(" в настоящий момент не доступен.\r\nПовторите попытку позже."));

    // Each case takes away one thing the run needs. The folder case has no fixed message because
    // its text contains the path.
    const struct
    {
        const char *what;
        std::function<void()> prepare;
        const char *message;
    } cases[] = {
        {"no key", [this] { Constant(QStringLiteral("SN1"), QString()); },
         "Отправка выписки банка: Ошибка Не установлена константа \"Ключ1\""},
        {"no error condition", [this] { Constant(QStringLiteral("BANK_MONEY_DOC_ERROR"), QString()); },
         "Отправка выписки банка: Ошибка Не установлена константа \"Состояние для отклоненных выписок\" "
         "(BANK_MONEY_DOC_ERROR)"},
        {"no folder", [this] { outDir = dir.filePath(QStringLiteral("missing")); }, nullptr},
    };
    for (const auto &c : cases) {
        const QString savedDir = outDir;
        c.prepare();
        ClearMessages();
        Send();
        // Built after prepare(), which has changed outDir to the missing folder by then.
        const QString expected = c.message ? QString::fromUtf8(c.message)
                                           : QStringLiteral("Отправка выписки банка: Ошибка Директория ") + outDir +
                                                 QStringLiteral(" не существует");
        EXPECT_EQ(MessagesText(), expected) << c.what;
        // All three things are put back after each case, whichever was taken away, so that every
        // case starts from a complete setup.
        outDir = savedDir;
        Constant(QStringLiteral("SN1"), ZipKey);
        Constant(QStringLiteral("BANK_MONEY_DOC_ERROR"), QString::number(Refused));
    }
    // Covers the unreachable address and the three cases together: none of them got as far as a
    // request.
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());

    // Without the user's log-in nothing happens at all.
    user->SetServerLogin(QString());
    hints.clear();
    Send();
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());
    user->SetServerLogin(Login);

    // An empty sending setting is told and every statement with a condition
    // is looked at; the one failing its check is told and skipped.
    Constant(QStringLiteral("BANK_MONEY_DOC_SEND"), QString());
    ClearMessages();
    Send();
    // Only D-1 is sent; D-2 fails its check for the missing account and does not stop the run.
    EXPECT_EQ(fake.Requests(QStringLiteral("SetData")).size(), 1);
    const QString messages = MessagesText();
    EXPECT_TRUE(messages.contains(QStringLiteral("Отправка выписки банка: Не заполнена константа BANK_MONEY_DOC_SEND")))
        << messages.toStdString();
    EXPECT_TRUE(
        messages.contains(QStringLiteral("Ошибка отправки: Документ №D-2 от 12.03.2026\r\nНе указан счет выписки")))
        << messages.toStdString();
    // A statement skipped by the check keeps its condition and is not marked as refused.
    EXPECT_EQ(Column(QStringLiteral("condition_id"), unchecked).toInt(), ToSend);
}

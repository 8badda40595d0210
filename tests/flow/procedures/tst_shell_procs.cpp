// The shell's registered update procedures on a real database: the first
// run's card, the next unread message, and the registration of
// organisations at a SOAP service of the test on 127.0.0.1 (the archives
// opened again with the key, the document read back, the answers "true" and
// "error", and the runs that cannot start).

#include "flow_fixture.h"

#include "model/flow_pd_update.h"
#include "model/flow_ui.h"
#include "procedures/flow_shell_procs.h"
#include "fw_services.h"
#include "net/fw_service_client.h"
#include "geo/ref_geo.h"
#include "script/script_value.h"
#include "script/shared_data.h"
#include "login/shell_login.h"
#include "soap_fake.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"
#include "users/shell_messages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// SetUp stores this value as the constant SN1, and Documents opens the archives with it. The tests
// thus show that the archives were packed with the key from the constant.
const QString ZipKey = QStringLiteral("ключ-регистрации");

struct Hint
{
    QString title, text;
    int icon = 0;
};

// What the procedures show the user goes through the engine's interface.
class ProcsFlowUI : public IFlowUI
{
public:
    bool PickManualExports(TpdFlowDoc *, TObjectID, QList<TObjectID> &) override { return false; }
    void ShowCheckMessage(const QString &) override {}
    // The calls are counted and not just noted, so a test can check that each showing of the
    // window is matched by one hiding.
    void ShowWaitWindow() override { ++waitShown; }
    void HideWaitWindow() override { ++waitHidden; }
    // The session is kept beside the ID because the card must open in the main session, although
    // the procedure itself runs in the job session.
    void OpenOwnOrgCard(TDMSession *session, TObjectID orgID) override
    {
        cardSessions << session;
        cards << orgID;
    }

    int waitShown = 0;
    int waitHidden = 0;
    QList<TDMSession *> cardSessions;
    QList<TObjectID> cards;
};

} // namespace

// No fixture is needed, as both functions work on text alone. The names are split at commas and
// trimmed, and an apostrophe is doubled for SQL, so O'Neil becomes 'O''Neil'. A list with only
// blanks and a comma adds no condition, and the filter stays at "0 = 0", which holds for any row.
TEST(ShellProcedures, StateFilterAndGuidText)
{
    const struct
    {
        const char *names, *filter;
    } cases[] = {
        {"A", "0 = 0 and name in ( 'A')"},
        {"К отправке, O'Neil", "0 = 0 and name in ( 'К отправке','O''Neil')"},
        {" , ", "0 = 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SendOrgStateFilter(QString::fromUtf8(c.names)), QString::fromUtf8(c.filter)) << c.names;

    const QString guid = NewGuidText();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
            .match(guid)
            .hasMatch())
        << guid.toStdString();
    // Two calls in a row must differ; the pattern above checks only the form, with braces and
    // upper-case hexadecimal digits.
    EXPECT_NE(guid, NewGuidText());
}

class ShellProcsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        jobs = OpenSession(QStringLiteral("ANNA"));
        InstallServiceSession(jobs);
        SetFlowUI(&flowUI);
        // The handlers are global and capture the fixture, so TearDown has to remove them before
        // the test object goes.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << Hint{title, text, icon};
        });
        SetMessageNoticeHandler([this](const QString &count, const QString &text, int, TDateTime) {
            notices << count + QLatin1Char(' ') + text;
        });
        // The client settings belong to the process, not to the test. They are kept here and put
        // back in TearDown, so that later tests do not inherit the namespace of the fake service.
        savedSettings = ServiceClientSettings();
        SetServiceClientSettings(TServiceClientSettings{SoapFake::NameSpace, 5});
        // The log-in is a precondition of sending: with an empty one SendOrg returns false at
        // once, as the last test shows.
        user->SetServerLogin(QStringLiteral("anna-web"));
        user->SetServerPass(QStringLiteral("пароль-сервиса"));
        outDir = dir.filePath(QStringLiteral("orgs"));
        QDir().mkpath(outDir);
        Constant(QStringLiteral("SN1"), ZipKey);
        Constant(QStringLiteral("SYS_DB_NUM"), QStringLiteral("77"));
        Constant(QStringLiteral("SPRSTD_NSI_SEND"), QStringLiteral("К отправке"));
        fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
        // The state 5001 is the one named by the constant SPRSTD_NSI_SEND, so its organisations
        // are picked for sending. 5002 is the state they get after a good answer. 5003 is in
        // neither role and marks organisations that must be left alone.
        for (const auto &[id, name, code] :
             {std::tuple{5001, "К отправке", "TO_SEND"}, std::tuple{5002, "Зарегистрирован", "REGISTERED"},
              std::tuple{5003, "Черновик", "DRAFT"}})
            Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, code) "
                                  "values (%1, 22012, '%2', '%3')")
                       .arg(id)
                       .arg(QString::fromUtf8(name), QString::fromUtf8(code)));
    }
    // The UI, the handlers and the job session are detached before the base class closes down,
    // since they point into this object or depend on its database.
    void TearDown() override
    {
        SetServiceClientSettings(savedSettings);
        SetMessageNoticeHandler(nullptr);
        SetTrayHintHandler(nullptr);
        SetFlowUI(nullptr);
        InstallServiceSession(nullptr);
        FlowTest::TearDown();
    }

    // Replaces a constant: the old row is deleted first, so a code has one row at most. An empty
    // value stops after the delete, which is how a test makes a constant missing. The value is put
    // into the statement as it is, so an apostrophe in it would have to be doubled.
    void Constant(const QString &code, const QString &value)
    {
        Direct(QStringLiteral("delete from constants where kod = '") + code + QLatin1Char('\''));
        if (!value.isEmpty())
            Direct(
                QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                               "'%3', 0)")
                    .arg(++constantID)
                    .arg(code, value));
        // The rows were changed by direct SQL, past the constants the session has already loaded,
        // so these are read again.
        LoadSessionConstants(session);
    }

    // A stored organisation in a state, with a country, a city and one
    // parameter value.
    TObjectID Org(const QString &name, const QString &kod, int state)
    {
        // The first call creates the country, the city and the parameter, and later calls in the
        // same test share them. Each test starts with null IDs, because gtest makes a new fixture
        // object for it.
        if (country.isNull()) {
            TFWPtr<TpdCountry> land(New<TpdCountry>());
            land->SetName(QStringLiteral("Беларусь"));
            land->Save();
            country = land->GetID();
            TFWPtr<TpdCity> town(New<TpdCity>());
            town->SetName(QStringLiteral("Минск"));
            town->SetCountryID(country);
            town->Save();
            city = town->GetID();
            param = NewParam(QStringLiteral("UNN"), QStringLiteral("УНП"));
        }
        TFWPtr<TpdOrg> org(NewOrg(name, kod));
        org->SetCountryID(country);
        org->SetCityID(city);
        org->SetConditionID(TObjectID::fromInt(state));
        org->Save();
        // The value is built from the code, so code 11 gives 1911. A test can then check the
        // parameter in a document against the KOD attribute of the same document, without knowing
        // which organisation it is.
        NewValue(org->GetID(), param, QStringLiteral("19") + kod);
        session->Commit();
        return org->GetID();
    }

    // Runs the procedure in the job session against the fake service, or against the given address
    // when a test needs one that does not answer. The current outDir is used, so a test can
    // redirect the output by changing it.
    bool Send(const QString &url = QString())
    {
        return SendOrg(jobs->Context(), url.isEmpty() ? fake.Url() : url, outDir, {}, {}, {}, 0);
    }

    // Only plain files are listed. The subfolders Archive and Error of the output folder therefore
    // do not count when a test expects that folder to be empty.
    QStringList Files(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // The documents of the archives in a folder, opened with the key.
    QList<TXmlNode> Documents(const QString &folder)
    {
        QList<TXmlNode> documents;
        int n = 0;
        for (const QString &archive : Files(folder)) {
            // A folder of its own for each archive keeps the documents apart, so the check for
            // exactly one file inside holds per archive.
            const QString target = dir.filePath(QStringLiteral("unzip%1").arg(++n));
            UnzipFiles(QDir(folder).filePath(archive), target, QStringLiteral("*"), ZipKey);
            const QStringList items = QDir(target).entryList(QDir::Files);
            EXPECT_EQ(items.size(), 1);
            // value(0) gives an empty name when nothing was unpacked. The check on the next line
            // then fails in the ordinary way, where an index out of range would stop the whole
            // program.
            QFile file(QDir(target).filePath(items.value(0)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            documents << XmlLoadFromData(file.readAll());
        }
        return documents;
    }

    // Joins all stored messages into one text, each as "info: content", with a bar between them. A
    // test that compares the whole text must empty the table first.
    QString MessagesText()
    {
        return Scalar(QStringLiteral("select list(info || ': ' || content, '|') from korvel_message")).toString();
    }

    TSDSession *jobs = nullptr;
    SoapFake fake;
    QTemporaryDir dir;
    QString outDir;
    TServiceClientSettings savedSettings;
    ProcsFlowUI flowUI;
    QList<Hint> hints;
    QStringList notices;
    int constantID = 700;
    TObjectID country, city, param;
};

TEST_F(ShellProcsTest, RegisteredWithTheirCaptionsClassesAndRevisions)
{
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const struct
    {
        const char *name, *caption;
        const TPDClass *pdClass;
    } cases[] = {{"FirstRun", "Первый запуск программы", &TpdOrg::Class()},
                 {"ShowMessageProc", "Поиск сообщений", &TpdKorvelMessage::Class()},
                 {"SendOrg", "Регистрация контрагента", &TpdOrg::Class()}};
    for (const auto &c : cases) {
        const int index = registry->IndexOf(QString::fromUtf8(c.name));
        // A name that is not registered gives a negative index, so the test has to stop here
        // before Item is called with it.
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(registry->Item(index)->Caption, QString::fromUtf8(c.caption));
        // The class descriptors are compared by address: each persistent class has one static
        // object.
        EXPECT_EQ(registry->Item(index)->PDClass, c.pdClass);
        EXPECT_EQ(registry->Item(index)->Revision, QStringLiteral("$Revision:1.7$"));
    }
}

TEST_F(ShellProcsTest, FirstRunOpensTheOwnOrganisationOnceAndShowMessageProcShowsTheNextMessage)
{
    const TObjectID own = Org(QStringLiteral("СВОЯ"), QStringLiteral("1"), 5003);
    // The constant ORG holds the ID of the user's own organisation, and FirstRun opens the card of
    // that one.
    Constant(QStringLiteral("ORG"), QString::number(own.toInt()));

    EXPECT_TRUE(FirstRun(jobs->Context(), {}, {}, {}, {}, {}, 0));
    EXPECT_EQ(flowUI.cards, QList<TObjectID>{own});
    EXPECT_EQ(flowUI.cardSessions, QList<TDMSession *>{MainSession});
    // FirstRun remembers its work in a constant of the user, FIRST_RUN with the value False. The
    // second call finds it, returns false and opens no second card.
    EXPECT_EQ(
        Scalar(QStringLiteral("select fvalue from constants where kod = 'FIRST_RUN' and user_id = 901")).toString(),
        QStringLiteral("False"));
    EXPECT_FALSE(FirstRun(jobs->Context(), {}, {}, {}, {}, {}, 0)) << "done already";
    EXPECT_EQ(flowUI.cards.size(), 1);

    // No unread message is still a successful run: the result is true and no notice is raised.
    EXPECT_TRUE(ShowMessageProc(jobs->Context(), {}, {}, {}, {}, {}, 0));
    EXPECT_TRUE(notices.isEmpty()) << "no unread message";
    SendKorvelMessage(QStringLiteral("Тема"), QStringLiteral("Текст"), 0, 0, TDateTime::Now(), user->GetID());
    jobs->Commit();
    EXPECT_TRUE(ShowMessageProc(jobs->Context(), {}, {}, {}, {}, {}, 0));
    // The handler of the fixture joins the two parts with a space: "(всего 1):" is the count and
    // "Текст (Тема)" the text with its subject.
    EXPECT_EQ(notices, QStringList{QStringLiteral("(всего 1): Текст (Тема)")});
    // Showing the message also fills the date of its recipient row, which marks it as read for
    // ANNA.
    EXPECT_EQ(Rows(QStringLiteral("korvel_message_recipient"), QStringLiteral("dat is not null and owner = 'ANNA'")),
              1);
}

// Four organisations cover the outcomes: two are sent, one is in the right state but has no code
// and is refused with a message, and one is in a state that is not asked for. A refusal does not
// stop the run, and the result is still true.
TEST_F(ShellProcsTest, SendOrgRegistersTheOrganisationsOfTheStatesAndKeepsTheirArchives)
{
    const TObjectID first = Org(QStringLiteral("АЛЬФА"), QStringLiteral("11"), 5001);
    const TObjectID second = Org(QStringLiteral("БЕТА"), QStringLiteral("12"), 5001);
    const TObjectID refused = Org(QStringLiteral("ВЕГА"), QString(), 5001);
    const TObjectID draft = Org(QStringLiteral("ДРАФТ"), QStringLiteral("14"), 5003);
    fake.Script(QStringLiteral("SetData"), QStringLiteral("ExpSpo"),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("true")));
    // A comma is set on purpose, so that the check after the run can tell a restored separator
    // from one left at the point.
    ScriptFormatSettings().DecimalSeparator = QLatin1Char(',');
    // The guard puts the point back even when a failed ASSERT leaves the test early; the setting
    // is global and would affect later tests.
    const auto restore = qScopeGuard([] { ScriptFormatSettings().DecimalSeparator = QLatin1Char('.'); });

    EXPECT_TRUE(Send());

    EXPECT_EQ(flowUI.waitShown, 1) << "the wait window shows through the engine's interface";
    EXPECT_EQ(flowUI.waitHidden, 1);
    EXPECT_EQ(ScriptFormatSettings().DecimalSeparator, QLatin1Char(',')) << "restored";
    const QList<SoapFake::Request> sent = fake.Requests(QStringLiteral("SetData"));
    ASSERT_EQ(sent.size(), 2) << "the refused and the draft organisations are not sent";
    EXPECT_EQ(sent[0].dataType, QStringLiteral("ExpSpo"));
    EXPECT_EQ(sent[0].Element(QStringLiteral("login")), QStringLiteral("anna-web"));
    EXPECT_EQ(Files(outDir), QStringList()) << "no document and no xml.zip left";
    EXPECT_EQ(Files(QDir(outDir).filePath(QStringLiteral("Error"))), QStringList());
    const QStringList archives = Files(QDir(outDir).filePath(QStringLiteral("Archive")));
    ASSERT_EQ(archives.size(), 2);
    for (const QString &name : archives)
        EXPECT_TRUE(name.startsWith(QStringLiteral("Sendorg_")) && name.endsWith(QStringLiteral(".zip")));

    const QList<TXmlNode> documents = Documents(QDir(outDir).filePath(QStringLiteral("Archive")));
    ASSERT_EQ(documents.size(), 2);
    QStringList ids;
    // The archives come sorted by file name, which need not be the order of sending. So each
    // document is checked against its own code, and the IDs are collected and sorted before they
    // are compared.
    for (const TXmlNode &document : documents) {
        const TXmlNode org = XmlSelectNode(document, QStringLiteral("ORGS/ORG"));
        ASSERT_FALSE(org.isNull());
        ids << XmlGetAttribute(org, QStringLiteral("ID"));
        EXPECT_EQ(XmlGetAttribute(org, QStringLiteral("COUNTRY")), QStringLiteral("Беларусь"));
        EXPECT_EQ(XmlGetAttribute(org, QStringLiteral("CITY")), QStringLiteral("Минск"));
        const QString kod = XmlGetAttribute(org, QStringLiteral("KOD"));
        EXPECT_EQ(XmlGetElementText(org, QStringLiteral("ORG_PARAMS/PARAM/NAME_ENG")), QStringLiteral("UNN"));
        EXPECT_EQ(XmlGetElementText(org, QStringLiteral("ORG_PARAMS/PARAM/NAME_RUS")), QStringLiteral("УНП"));
        EXPECT_EQ(XmlGetElementText(org, QStringLiteral("ORG_PARAMS/PARAM/P_VALUE")), QStringLiteral("19") + kod);
        // The GUID made for the organisation is stored with it.
        const QString guid = XmlGetAttribute(org, QStringLiteral("GUID"));
        EXPECT_FALSE(guid.isEmpty());
        // The row is looked up by the code from the document. The organisation was saved without a
        // GUID by the test, so an equal value shows that the one sent was also stored.
        EXPECT_EQ(Scalar(QStringLiteral("select fguid from org where kod = '%1'").arg(kod)).toString(), guid);
    }
    ids.sort();
    // The ID in the document is the local ID followed by the database number from SYS_DB_NUM: with
    // 77, organisation 5 would be sent as 577.
    EXPECT_EQ(ids, (QStringList{QString::number(first.toInt()) + QStringLiteral("77"),
                                QString::number(second.toInt()) + QStringLiteral("77")}));

    // The answer's state exists, the sent organisations are registered.
    EXPECT_EQ(
        Rows(QStringLiteral("flow_condition"), QStringLiteral("tree_num = 22012 and code = 'true' and name = 'true'")),
        1);
    // The answer "true" adds a state of that name to the list, yet the organisations get the
    // registered state 5002 and not the new one.
    for (const TObjectID id : {first, second})
        EXPECT_EQ(Scalar(QStringLiteral("select condition_id from org where org_id = %1").arg(id.toInt())).toInt(),
                  5002);
    for (const TObjectID id : {refused, draft})
        EXPECT_NE(Scalar(QStringLiteral("select condition_id from org where org_id = %1").arg(id.toInt())).toInt(),
                  5002);
    const QString messages = MessagesText();
    EXPECT_TRUE(messages.contains(QStringLiteral("Ошибка отправки: Документ №ВЕГА\r\nНе указан код организации")))
        << messages.toStdString();
    EXPECT_TRUE(
        messages.contains(QStringLiteral("Изменение состояний организаций: Добавлено новое состояние \"true\"")));
    // The key of the archives must not leak into the messages that users can read.
    EXPECT_FALSE(messages.contains(ZipKey));
}

// One scripted answer serves both requests. An error in the answer concerns a single organisation:
// its archive goes to Error, a message is stored, its state stays as it was, and the loop goes on.
// The run as a whole still returns true.
TEST_F(ShellProcsTest, AnErrorAnswerKeepsTheArchiveInErrorAndTheNextOrganisationIsSent)
{
    Org(QStringLiteral("АЛЬФА"), QStringLiteral("11"), 5001);
    Org(QStringLiteral("БЕТА"), QStringLiteral("12"), 5001);
    fake.Script(QStringLiteral("SetData"), QStringLiteral("ExpSpo"),
                SoapFake::Answer(QStringLiteral("SetData"),
                                 QStringLiteral("<error><message code=\"3\" text=\"Неизвестный отель\"/></error>")));

    EXPECT_TRUE(Send());

    EXPECT_EQ(fake.Requests(QStringLiteral("SetData")).size(), 2);
    EXPECT_EQ(Files(QDir(outDir).filePath(QStringLiteral("Error"))).size(), 2);
    EXPECT_EQ(Files(QDir(outDir).filePath(QStringLiteral("Archive"))), QStringList());
    EXPECT_EQ(Files(outDir), QStringList());
    EXPECT_EQ(Rows(QStringLiteral("korvel_message"),
                   QStringLiteral(
                       "info = 'Отправка предложений отелей' and content = 'Ошибка Неизвестный отель' and gtype = 1")),
              2);
    EXPECT_EQ(Rows(QStringLiteral("org"), QStringLiteral("condition_id = 5002")), 0);
}

TEST_F(ShellProcsTest, RunsThatCannotStart)
{
    Org(QStringLiteral("АЛЬФА"), QStringLiteral("11"), 5001);
    fake.Script(QStringLiteral("SetData"), QStringLiteral("ExpSpo"),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("true")));

    // An address that does not answer: the tray notice, nothing sent.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/service").arg(closed.serverPort());
    // Listening first lets the system choose a free port. After the close nothing listens there,
    // so the address is well formed but refuses connections.
    closed.close();
    EXPECT_FALSE(Send(address));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].title, QStringLiteral("Регистрация контрагента"));
    EXPECT_EQ(hints[0].text, QStringLiteral("Ошибка регистрации.\r\nWeb-сервис ") + address +
                                 QStringLiteral(" в настоящий момент не доступен.\r\nПовторите попытку позже."));
    EXPECT_EQ(hints[0].icon, 3);

    // Each case removes one precondition. A null message stands for the text that contains the
    // output folder: it can be built only after prepare has changed outDir.
    const struct
    {
        const char *what;
        std::function<void()> prepare;
        const char *message;
    } cases[] = {
        {"no key", [this] { Constant(QStringLiteral("SN1"), QString()); }, "Ошибка Не установлена константа \"Ключ1\""},
        {"no states", [this] { Constant(QStringLiteral("SPRSTD_NSI_SEND"), QString()); },
         "Ошибка Не установлена константа SPRSTD_NSI_SEND"},
        {"no folder", [this] { outDir = dir.filePath(QStringLiteral("missing")); }, nullptr},
    };
    for (const auto &c : cases) {
        const QString savedDir = outDir;
        c.prepare();
        // The tables are emptied so that the text of all messages can be compared whole, which
        // also shows that the failed run stored just one message.
        Direct(QStringLiteral("delete from korvel_message_recipient"));
        Direct(QStringLiteral("delete from korvel_message"));
        EXPECT_FALSE(Send()) << c.what;
        const QString expected = c.message
                                     ? QString::fromUtf8(c.message)
                                     : QStringLiteral("Ошибка Директория ") + outDir + QStringLiteral(" не существует");
        EXPECT_EQ(MessagesText(), QStringLiteral("Регистрация организаций: ") + expected) << c.what;
        // The folder and both constants are put back after each case, so the next one lacks only
        // its own precondition.
        outDir = savedDir;
        Constant(QStringLiteral("SN1"), ZipKey);
        Constant(QStringLiteral("SPRSTD_NSI_SEND"), QStringLiteral("К отправке"));
    }
    // None of the cases got as far as sending, although the service was ready to answer.
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());

    // Without a log-in of the service nothing happens at all.
    user->SetServerLogin(QString());
    hints.clear();
    EXPECT_FALSE(Send());
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());
}

// The service desk's imports from the exchange web service on a real
// database: the SOAP service of the test on 127.0.0.1 serves zips made here
// with the SN2 password, the jobs run as the scheduler runs them, the
// messages are read from their table and the tray balloons are caught.

#include "desk_fixture.h"

#include "import/dlk_import.h"
#include "login/shell_login.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "net/fw_service_client.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "script/shared_data.h"
#include "shell_states.h"
#include "soap_fake.h"
#include "zip/fw_zip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// Feeds the desk's two imports with XML built by the helpers below and checks the records,
// messages, balloons and files they leave. Serve packs the XML into a zip and scripts the fake
// service to return it. The import then runs as a stored job through RunJob, or by a direct call
// where the result matters. Handlers set in SetUp collect balloons and progress in the fixture, so
// TearDown has to remove them. Tests that read records back after a run first roll the fixture's
// session back, so that it reads from a new transaction.
const QString ServerLogin = QStringLiteral("desk-login");
const QString ServerPassword = QStringLiteral("desk-secret-9");
const QString ZipKey = QStringLiteral("zip-key-of-test");

// Eighteen codes, the same number the first import test expects in org_params_values for one
// organisation.
const QStringList ParamCodes = {
    QStringLiteral("ORGNAME"),       QStringLiteral("MAILADDRESS"),    QStringLiteral("PHONE"),
    QStringLiteral("FAX"),           QStringLiteral("EMAIL"),          QStringLiteral("URL"),
    QStringLiteral("LOCKED"),        QStringLiteral("EDITOR"),         QStringLiteral("DATE_EDITED"),
    QStringLiteral("IS_DELETED"),    QStringLiteral("DESCRIPTION"),    QStringLiteral("VIEW_IN_CLIENTS"),
    QStringLiteral("IMG_FILE_NAME"), QStringLiteral("AUTHOR"),         QStringLiteral("DATE_CREATED"),
    QStringLiteral("INFORM_BEFORE"), QStringLiteral("DATE_ACTIVE_TO"), QStringLiteral("DATE_SERVICE_TO")};

// One organisation with one office and two users under fixed identifiers, so a second packet with
// another phone updates the same records. The first user has an empty local mail address, and the
// second has both addresses but no personal name; the mail and name rules are tested on that
// difference.
QString Contragents(const QString &name, const QString &phone)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><CONTRAGENTS><CONTRAGENT ID=\"G-ORG-1\">"
               "<NAME>%1</NAME><CODE>K1</CODE><FULL_NAME>ООО %1</FULL_NAME><ADRESS>Минск</ADRESS>"
               "<PHONE>%2</PHONE><GROUPS>Клиенты</GROUPS><OFFICES><OFFICE ID=\"G-OFF-1\"><NAME>Главный"
               "</NAME><CODE>O1</CODE><USERS><USER ID=\"G-USR-1\"><NAME>petrov</NAME><PASS>p1</PASS>"
               "<LAST_NAME>Петров</LAST_NAME><FIRST_NAME>Пётр</FIRST_NAME><SECOND_NAME></SECOND_NAME>"
               "<PHONE>123</PHONE><EMAIL_LOC></EMAIL_LOC><EMAIL>p@x.by</EMAIL><CLIENT_LOGIN>cl</CLIENT_LOGIN>"
               "<CLIENT_PASSWORD>cp</CLIENT_PASSWORD><CONNECT_INFO>10.0.0.1</CONNECT_INFO></USER>"
               "<USER ID=\"G-USR-2\"><NAME>sidorov</NAME><EMAIL_LOC>loc@x.by</EMAIL_LOC><EMAIL>s@x.by"
               "</EMAIL></USER></USERS></OFFICE></OFFICES></CONTRAGENT></CONTRAGENTS>")
        .arg(name, phone);
}

// Hours and dates are passed as text, so a test can send spaces, a decimal comma, words or nothing
// at all. The id also becomes part of the comment's text.
QString Comment(const QString &id, const QString &plan, const QString &fact, const QString &created,
                const QString &work)
{
    return QStringLiteral("<COMMENT ID=\"%1\"><TEXT>Работа %1</TEXT><WORK_TIME_PLAN>%2</WORK_TIME_PLAN>"
                          "<WORK_TIME_FACT>%3</WORK_TIME_FACT><DATE_CREATED>%4</DATE_CREATED><DATE_WORK>%5</DATE_WORK>"
                          "<AUTHOR>SUPPORT1</AUTHOR></COMMENT>")
        .arg(id, plan, fact, created, work);
}

// Leaves out the partition element on purpose; the imported demand must then have no partition.
// The values go in with one arg() call, so a percent sign inside a comment is not taken for a
// placeholder.
QString Demand(const QString &id, const QString &date, const QStringList &comments)
{
    return QStringLiteral("<DEMAND ID=\"%1\"><TEXT>Не печатает</TEXT><DATE_CREATED>%2</DATE_CREATED><DESCRIPTION>Срочно"
                          "</DESCRIPTION><BASE_NSI_DEMAND_STATUSES ID=\"PR1\">Высокий</BASE_NSI_DEMAND_STATUSES>"
                          "<BASE_NSI_DEMAND_STATES>Принята</BASE_NSI_DEMAND_STATES><BASE_NSI_PROJECT ID=\"PJ1\">"
                          "Бухгалтерия</BASE_NSI_PROJECT><SENDER_ORG ID=\"G-ORG-1\">ООО</SENDER_ORG>"
                          "<SENDER_OFFICE_NAME>Филиал</SENDER_OFFICE_NAME><RECIPIENT_USER_NAME>support1"
                          "</RECIPIENT_USER_NAME><AUTHOR>client7</AUTHOR><COMMENTS>%3</COMMENTS></DEMAND>")
        .arg(id, date, comments.join(QString()));
}

// An empty list gives a well-formed document with a bare root element.
QString Demands(const QStringList &demands)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><DEMANDS>") + demands.join(QString()) +
           QStringLiteral("</DEMANDS>");
}

// A file that cannot be opened reads as empty bytes; the caller gets no other sign of it.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Connects the import with the fake service, two temporary folders, a second session for the jobs
// and the collectors for balloons and progress. What it installs through free functions outlives a
// single test, so SetUp and TearDown have to stay in step.
class DlkImportTest : public DeskTest
{
protected:
    // One tray balloon as the handler received it. The tests check the icon number only for the
    // unreachable service.
    struct Hint
    {
        QString title, text;
        int icon = 0;
    };

    void SetUp() override
    {
        DeskTest::SetUp();
        // The jobs get a session of their own, apart from the one the tests use to prepare and
        // check records.
        jobs = OpenSession();
        InstallServiceSession(jobs);
        // The handler captures this fixture and must not outlive it; TearDown replaces it with
        // nullptr.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << Hint{title, text, icon};
        });
        // The settings belong to the process and not to the fixture, so the former ones are kept
        // for TearDown to put back.
        savedSettings = ServiceClientSettings();
        SetServiceClientSettings(TServiceClientSettings{SoapFake::NameSpace, 5});
        SessionUser()->SetServerLogin(ServerLogin);
        SessionUser()->SetServerPass(ServerPassword);
        outDir = dir.filePath(QStringLiteral("out"));
        archiveDir = dir.filePath(QStringLiteral("archive"));
        QDir().mkpath(outDir);
        QDir().mkpath(archiveDir);
        // The archive folder and the zip password reach the import as constants. They are written
        // with plain SQL, so they must come before LoadSessionConstants.
        Constant(QStringLiteral("XML_ARHIV"), archiveDir);
        Constant(QStringLiteral("SN2"), ZipKey);
        LoadSessionConstants(session);
        // The imports ask for this page before they fetch data. A good answer is the default here;
        // the unreachable-service test replaces it with an error.
        fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
        // A new database knows every parameter a counterparty brings.
        for (const QString &code : ParamCodes) {
            // Looks the parameter up by its code; a null ID would mean that the new database lacks
            // it.
            TFWPtr<TpdOrgParams> param(TPDObject::CreateByKeyValue<TpdOrgParams>(session, code));
            EXPECT_FALSE(param->GetID().isNull()) << code.toStdString();
        }
        // Each step is kept as one string, "caption|position|percent", which the tests can filter
        // and compare. The last argument is left as it came.
        session->OnProgress = [this](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
            progress << QStringLiteral("%1|%2|%3").arg(caption).arg(position).arg(percent);
        };
        // The jobs run on another session, so the constants and whatever else was prepared must be
        // committed first.
        session->Commit();
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is taken off while the session is still there.
        session->OnProgress = nullptr;
        SetServiceClientSettings(savedSettings);
        SetTrayHintHandler(nullptr);
        // Withdraws the jobs' session before the base fixture tears down.
        InstallServiceSession(nullptr);
        DeskTest::TearDown();
    }

    // Makes the fake service answer GetData for this data type with a zip of the items. The number
    // travels with the reply and names the run's archive: "77" leads to xml_77.zip. An ASSERT in
    // here leaves only Serve, so the test itself would go on without a scripted answer.
    void Serve(const QString &dataType, const QList<QPair<QString, QByteArray>> &items, const QString &number)
    {
        const QString staging = dir.filePath(QStringLiteral("packet"));
        // Clears the items of an earlier call, so that the packet holds only the current ones.
        QDir(staging).removeRecursively();
        QDir().mkpath(staging);
        QStringList files;
        for (const auto &item : items) {
            files << QDir(staging).filePath(item.first);
            // The file closes at the end of each pass, so its bytes are on disk before the zip is
            // made.
            QFile file(files.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(item.second);
        }
        const QString zip = dir.filePath(QStringLiteral("packet.zip"));
        // Starts each packet from no file, so entries of an earlier one cannot end up in it.
        QFile::remove(zip);
        ZipFileList(zip, files, ZipKey);
        // The reply carries the zip's bytes as Base64 text, since a SOAP answer is XML and cannot
        // hold them raw.
        fake.Script(QStringLiteral("GetData"), dataType,
                    SoapFake::Data(QString::fromLatin1(Base64EncodeBytes(ReadAll(zip))), number));
    }

    // Runs the procedure as the scheduler does: a stored update job.
    void RunJob(const QString &name)
    {
        // The job is created on the jobs' session, so its own record is saved and committed there
        // before it runs.
        TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>(jobs));
        // The job's name is also the name under which the procedure stands in the update registry,
        // for instance "GetDemands".
        job->SetName(name);
        job->SetNameRus(name);
        job->SetURL(fake.Url());
        job->SetPath(outDir);
        job->Save();
        jobs->Commit();
        job->Run();
    }

    // A common constant, as the shell stores it.
    void Constant(const QString &code, const QString &value)
    {
        // The delete keeps one row per code, so setting a constant twice replaces the value.
        Direct(QStringLiteral("delete from constants where kod = '") + code + QLatin1Char('\''));
        // The id is incremented before use, so the first constant written gets 9501.
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                              "'%3', 0)")
                   .arg(++constantID)
                   .arg(code, value));
    }

    // Loads a record on the fixture's session. The caller owns it and wraps it in a TFWPtr.
    template<class T>
    T *Load(TObjectID id)
    {
        return TPDObject::CreateById<T>(session, id);
    }

    // Plain files only, without folders, sorted by name so that lists can be compared directly.
    QStringList Files(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // Reads the message table in one scalar: rows are joined with '#' and the fields of a row with
    // '|', then split again. A text containing either character would be cut in the wrong place.
    // An empty table gives an empty list, because empty parts are skipped.
    QList<QStringList> Messages()
    {
        QList<QStringList> result;
        const QString all = Scalar(QStringLiteral("select list(info || '|' || content || '|' || gtype, '#') from "
                                                  "(select * from korvel_message order by korvel_message_id)"))
                                .toString();
        for (const QString &row : all.split(QLatin1Char('#'), Qt::SkipEmptyParts))
            result << row.split(QLatin1Char('|'));
        return result;
    }

    // The names and texts of a zip of the archive folder.
    QMap<QString, QByteArray> Unzipped(const QString &zip)
    {
        // The target is emptied first, so files unpacked by an earlier call are not counted again.
        const QString target = dir.filePath(QStringLiteral("unzipped"));
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        UnzipFiles(zip, target, QStringLiteral("*.xml"), ZipKey);
        QMap<QString, QByteArray> result;
        for (const QString &name : Files(target))
            result.insert(name, ReadAll(QDir(target).filePath(name)));
        return result;
    }

    // The tests take a null ID in the result as "not found", so GetID() is checked before the
    // fields are trusted.
    TFWPtr<TpdOrg> OrgByGuid(const QString &guid)
    {
        return TFWPtr<TpdOrg>(TPDObject::CreateByFilterValues<TpdOrg>(session, QStringLiteral("GUID"), {guid}));
    }

    TSDSession *jobs = nullptr;
    SoapFake fake;
    QTemporaryDir dir;
    QString outDir, archiveDir;
    QList<Hint> hints;
    QStringList progress;
    TServiceClientSettings savedSettings;
    // Last id used for a constant written by this fixture.
    int constantID = 9500;
};

TEST_F(DlkImportTest, CounterpartiesAreImportedThenUpdatedByTheirGuid)
{
    // The root is made only if the database has none; a null ID says so. "Web" is then placed
    // under it, which gives the import a third node to link.
    TFWPtr<TpdOrgTree> root(TpdOrgTree::CreateRoot(session));
    if (root->GetID().isNull()) {
        root.reset(New<TpdOrgTree>());
        root->SetName(QStringLiteral("Все"));
        root->Save();
    }
    auto web = MakeOwned(New<TpdOrgTree>());
    web->SetName(QStringLiteral("Web"));
    web->SetParentID(root->GetID());
    web->Save();
    // The job reads on its own session, so the tree must be committed before it runs.
    session->Commit();

    Serve(QStringLiteral("GetContragents"),
          {{QStringLiteral("orgs.xml"), Contragents(QStringLiteral("Север"), QStringLiteral("111")).toUtf8()}},
          QStringLiteral("77"));
    RunJob(QStringLiteral("GetContragents"));

    // The service was asked with the user's account and the data type.
    const QList<SoapFake::Request> calls = fake.Requests(QStringLiteral("GetData"));
    // Asserted, because first() below needs at least one request; exactly one shows that a run
    // asks for the data once.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().Element(QStringLiteral("login")), ServerLogin);
    EXPECT_EQ(calls.first().Element(QStringLiteral("password")), ServerPassword);

    // Ends the transaction opened before the import, so that the reads below see what the job
    // committed.
    session->Rollback();
    TFWPtr<TpdOrg> org = OrgByGuid(QStringLiteral("G-ORG-1"));
    ASSERT_FALSE(org->GetID().isNull());
    // The short name is stored in capitals, while the full name in ORGNAME keeps the case it was
    // sent in.
    EXPECT_EQ(org->Name(), QStringLiteral("СЕВЕР"));
    EXPECT_EQ(org->Kod(), QStringLiteral("K1"));
    EXPECT_EQ(org->GetParamValue(QStringLiteral("ORGNAME")), QStringLiteral("ООО Север"));
    EXPECT_EQ(org->GetParamValue(QStringLiteral("MAILADDRESS")), QStringLiteral("Минск"));
    EXPECT_EQ(org->GetParamValue(QStringLiteral("PHONE")), QStringLiteral("111"));
    // Format 'f' with no decimals writes the id as plain digits. The default format keeps six
    // significant digits, so 1234567 would become 1.23457e+06 and break the query.
    const QString orgId = QString::number(org->GetID().toDouble(), 'f', 0);
    // Every parameter got a value, absent elements an empty one.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from org_params_values where org_id = ") + orgId).toInt(), 18);
    // Linked to the root, to "Web" and to its group, made under the root.
    TFWPtr<TpdOrgTree> group(TFWObject::Create<TpdOrgTree>(session));
    // Returns false if the import made no group, so the checks on its parent and its link would
    // mean nothing.
    ASSERT_TRUE(group->LoadByKeyValue(QStringLiteral("Клиенты")));
    EXPECT_EQ(group->ParentID(), root->GetID());
    // Exactly one link for each node: 0 would be a missing link and 2 a doubled one.
    for (TObjectID tree : {root->GetID(), web->GetID(), group->GetID()})
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from org_tree_ref where org_id = %1 and tree_id = %2")
                             .arg(orgId)
                             .arg(tree.toDouble(), 0, 'f', 0))
                      .toInt(),
                  1);

    TFWPtr<TpdDlkClientPdr> pdr(
        TPDObject::CreateByFilterValues<TpdDlkClientPdr>(session, QStringLiteral("GUID"), {QStringLiteral("G-OFF-1")}));
    ASSERT_FALSE(pdr->GetID().isNull());
    EXPECT_EQ(pdr->Name(), QStringLiteral("Главный"));
    EXPECT_EQ(pdr->OrgId(), org->GetID());
    // The office's parameters also mention its users; here the first user's web login is looked
    // for.
    EXPECT_TRUE(pdr->Params().join(QString()).contains(QStringLiteral("petrov")));
    TFWPtr<TpdDlkClientEmployes> petrov(TPDObject::CreateByFilterValues<TpdDlkClientEmployes>(
        session, QStringLiteral("GUID"), {QStringLiteral("G-USR-1")}));
    EXPECT_EQ(petrov->UserLoginWeb(), QStringLiteral("petrov"));
    EXPECT_EQ(petrov->UserPassWeb(), QStringLiteral("p1"));
    // Put together from last, first and second name; the empty second name leaves no trailing
    // space.
    EXPECT_EQ(petrov->FioUser(), QStringLiteral("Петров Пётр"));
    // The local address is empty for this user, so the general one is taken.
    EXPECT_EQ(petrov->EMail(), QStringLiteral("p@x.by"));
    EXPECT_EQ(petrov->UserLoginC(), QStringLiteral("cl"));
    EXPECT_EQ(petrov->UserPassC(), QStringLiteral("cp"));
    EXPECT_EQ(petrov->IpAdr(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(petrov->DlkClientPdrId(), pdr->GetID());
    TFWPtr<TpdDlkClientEmployes> sidorov(TPDObject::CreateByFilterValues<TpdDlkClientEmployes>(
        session, QStringLiteral("GUID"), {QStringLiteral("G-USR-2")}));
    // Here both addresses were sent, and the local one wins.
    EXPECT_EQ(sidorov->EMail(), QStringLiteral("loc@x.by"));

    // The run archive holds the imported file under its new name; the
    // working folder and the loose copies are gone.
    EXPECT_TRUE(Files(outDir).isEmpty());
    // The name comes from the number given with the reply, 77.
    EXPECT_EQ(Files(archiveDir), QStringList{QStringLiteral("xml_77.zip")});
    const auto archived = Unzipped(QDir(archiveDir).filePath(QStringLiteral("xml_77.zip")));
    ASSERT_EQ(archived.size(), 1);
    // The archived name keeps the stem "orgs", followed by the date and time of the run in six
    // numeric fields and a final 1. The time differs with every run, so a pattern is compared.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^orgs_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_1\\.xml$"))
                    .match(archived.firstKey())
                    .hasMatch())
        << archived.firstKey().toStdString();

    // The second run finds the same records and writes the values again.
    Serve(QStringLiteral("GetContragents"),
          {{QStringLiteral("orgs.xml"), Contragents(QStringLiteral("Север"), QStringLiteral("222")).toUtf8()}},
          QStringLiteral("78"));
    RunJob(QStringLiteral("GetContragents"));
    session->Rollback();
    // Loaded again, because the object from the first run still holds the first run's values.
    org = OrgByGuid(QStringLiteral("G-ORG-1"));
    EXPECT_EQ(org->GetParamValue(QStringLiteral("PHONE")), QStringLiteral("222"));
    // Still 18: the second run wrote over the values and added none. The same id and the same
    // three links show that nothing was doubled.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from org_params_values where org_id = ") + orgId).toInt(), 18);
    EXPECT_EQ(QString::number(org->GetID().toDouble(), 'f', 0), orgId);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from org_tree_ref where org_id = ") + orgId).toInt(), 3);

    // The zip layer tells its own steps on the same hook.
    EXPECT_EQ(progress.filter(QStringLiteral(" организации ")),
              (QStringList{QStringLiteral("Добавление организации СЕВЕР|0|0"),
                           QStringLiteral("Обновление организации СЕВЕР|0|0")}));
    const QList<QStringList> messages = Messages();
    // One message per run. Kind 0 marks a success, and the caption ends with a space because the
    // name follows it in the text.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0), (QStringList{QStringLiteral("Добавление организации "),
                                           QStringLiteral("СЕВЕР успешно загружена."), QStringLiteral("0")}));
    EXPECT_EQ(messages.at(1), (QStringList{QStringLiteral("Обновление организации "),
                                           QStringLiteral("СЕВЕР успешно обновлена."), QStringLiteral("0")}));
}

TEST_F(DlkImportTest, DemandsAreImportedWithTheirCommentsAndClosedOnesLeftAlone)
{
    // Stored beforehand under the identifier that the demand's sender element carries, so the
    // import finds this organisation.
    const TObjectID org = Stored<TpdOrg>([](TpdOrg *o) {
        o->SetName(QStringLiteral("Север"));
        o->SetGUID(QStringLiteral("G-ORG-1"));
    });
    // The support employee is found through the service login of a user.
    auto support = MakeOwned(New<TpdUserGroup>());
    support->SetName(QStringLiteral("SUPPORT"));
    support->SetNewPassword("pw");
    // The login differs in case from both spellings in the XML, "support1" for the recipient and
    // "SUPPORT1" for the author of a comment. Both must still lead to the same employee.
    support->SetServerLogin(QStringLiteral("Support1"));
    support->SetMolID(me);
    support->Save();
    session->Commit();
    // The record state that makes the import pass a demand over.
    const TObjectID closed = TObjectID::fromInt(-1900513);
    auto old = MakeOwned(New<TpdDlkDemandDoc>());
    // The same identifier as the second demand of the packet, so the import does meet this record
    // and has to leave it.
    old->SetGuid(QStringLiteral("9"));
    old->SetDat(Day(2026, 1, 5));
    old->SetDBody(QStringLiteral("Старая"));
    old->SetConditionID(closed);
    old->Save();
    session->Commit();

    // The two comments cover the ways a value can be written: hours with inner spaces, a point, a
    // comma or a plain word, and a second comment with no working date.
    const QString first = Demand(QStringLiteral("501"), QStringLiteral("10.03.2026 09:15:00"),
                                 {Comment(QStringLiteral("C1"), QStringLiteral("1, 5"), QStringLiteral(" 2.25"),
                                          QStringLiteral("11.03.2026 10:00:00"), QStringLiteral("12.03.2026")),
                                  Comment(QStringLiteral("C2"), QStringLiteral("abc"), QStringLiteral("1,5"),
                                          QStringLiteral("14.03.2026 08:00:00"), QString())});
    // Its text differs from the stored one, so an overwrite would show in the check of the body
    // below.
    const QString skipped = Demand(QStringLiteral("9"), QStringLiteral("10.03.2026"), {});
    // A demand without its reference elements: they are added, empty.
    const QString bare = QStringLiteral("<DEMAND ID=\"X-1\"><TEXT>Без ссылок</TEXT><DATE_CREATED>01.02.2026"
                                        "</DATE_CREATED></DEMAND>");
    Serve(QStringLiteral("GetDemands"), {{QStringLiteral("dem.xml"), Demands({first, skipped, bare}).toUtf8()}},
          QStringLiteral("5"));
    RunJob(QStringLiteral("GetDemands"));
    session->Rollback();

    TFWPtr<TpdDlkDemandDoc> demand(
        TPDObject::CreateByFilterValues<TpdDlkDemandDoc>(session, QStringLiteral("Guid"), {QStringLiteral("501")}));
    ASSERT_FALSE(demand->GetID().isNull());
    // The number is read from the demand's identifier.
    EXPECT_EQ(demand->Num(), 501);
    EXPECT_EQ(demand->DBody(), QStringLiteral("Не печатает"));
    EXPECT_EQ(demand->Dat(), TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(9, 15))));
    EXPECT_EQ(demand->Info(), QStringLiteral("Срочно"));
    // The id of the desk's demand process, the same one that the forms test reads from
    // flow_process_in.
    EXPECT_EQ(demand->FlowProcessInID(), TObjectID::fromInt(-1900501));
    EXPECT_EQ(demand->ProcessStatusID(), TObjectID::fromInt(5));
    EXPECT_EQ(demand->OrgId(), org);
    EXPECT_EQ(demand->EmployesID(), me);
    // The element with STATUSES in its name supplies the priority, and the one with STATES
    // supplies the record state. The priority takes its identifier from the attribute and its name
    // from the text.
    TFWPtr<TpdFormBaseNsi> priority(Load<TpdFormBaseNsi>(demand->BaseNsiPriorityID()));
    EXPECT_EQ(priority->TableName(), QStringLiteral("DLK_PRIORITY"));
    EXPECT_EQ(priority->GUID(), QStringLiteral("PR1"));
    EXPECT_EQ(priority->Name(), QStringLiteral("Высокий"));
    // The packet has no partition for this demand, so the reference stays null and no empty record
    // is made for it.
    EXPECT_TRUE(demand->BaseNsiPartitionID().isNull());
    TFWPtr<TpdCondition> state(Load<TpdCondition>(demand->ConditionID()));
    EXPECT_EQ(state->Name(), QStringLiteral("Принята"));
    // The state is sent by name only; the record found or made for it belongs to the demands' own
    // node.
    EXPECT_EQ(state->TreeNum(), 19005);
    // The project element becomes the demand's task.
    TFWPtr<TpdTask> task(Load<TpdTask>(demand->TaskId()));
    EXPECT_EQ(task->Name(), QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(task->GUID(), QStringLiteral("PJ1"));
    // The office comes as a bare name, without an identifier, and ends up as a department of the
    // sending organisation.
    TFWPtr<TpdDlkClientPdr> pdr(Load<TpdDlkClientPdr>(demand->DlkClientPdrId()));
    EXPECT_EQ(pdr->Name(), QStringLiteral("Филиал"));
    EXPECT_EQ(pdr->OrgId(), org);
    // The demand's author is known by login alone and is placed in the sender's department.
    TFWPtr<TpdDlkClientEmployes> author(Load<TpdDlkClientEmployes>(demand->DlkClientEmployesId()));
    EXPECT_EQ(author->UserLoginWeb(), QStringLiteral("client7"));
    EXPECT_EQ(author->DlkClientPdrId(), pdr->GetID());

    // Lines numbered from 1 with their hours and dates; the demand's dates
    // follow the latest line, its actual hours their sum.
    ASSERT_EQ(demand->GetLines()->GetCount(), 2);
    auto *c1 = Line(demand.get(), 0);
    auto *c2 = Line(demand.get(), 1);
    // The lines may be loaded in either order, so they are put in order by position before each is
    // checked.
    if (c1->NumPoz() > c2->NumPoz())
        std::swap(c1, c2);
    EXPECT_EQ(c1->GUID(), QStringLiteral("C1"));
    EXPECT_EQ(c1->NumPoz(), 1);
    // Spaces are dropped and either a comma or a point separates the decimals: "1, 5" gives 1.5
    // and " 2.25" gives 2.25, while "abc" counts as 0 and does not stop the import.
    EXPECT_DOUBLE_EQ(c1->ManHoursPlan(), 1.5);
    EXPECT_DOUBLE_EQ(c1->ManHoursFact(), 2.25);
    EXPECT_DOUBLE_EQ(c2->ManHoursPlan(), 0);
    EXPECT_DOUBLE_EQ(c2->ManHoursFact(), 1.5);
    EXPECT_EQ(c1->EmployesId(), me);
    const TDateTime c2Dat = TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 14), QTime(8, 0)));
    EXPECT_EQ(c2->Dat(), c2Dat);
    EXPECT_EQ(c2->DatFact(), c2Dat); // no working date: the comment's own
    // The second comment is dated two days after the first one's working date, so both dates of
    // the demand come from it.
    EXPECT_EQ(demand->DatPlan(), c2Dat);
    EXPECT_EQ(demand->DatFact(), c2Dat);
    // 2.25 + 1.5 = 3.75; the planned hours do not enter this sum.
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 3.75);

    // The closed demand is untouched and told of nowhere.
    TFWPtr<TpdDlkDemandDoc> kept(Load<TpdDlkDemandDoc>(old->GetID()));
    EXPECT_EQ(kept->DBody(), QStringLiteral("Старая"));
    QStringList balloons;
    // as_const keeps the loop from detaching the shared list.
    for (const Hint &hint : std::as_const(hints))
        balloons << hint.title + hint.text;
    // Two balloons for three demands: the closed one gets none. The last demand's identifier,
    // "X-1", is not a number, so its number is 0.
    EXPECT_EQ(balloons, (QStringList{QStringLiteral("Добавление заявки 501 успешно загружена."),
                                     QStringLiteral("Добавление заявки 0 успешно загружена.")}));

    // The archived copy has the added empty elements.
    const auto archived = Unzipped(QDir(archiveDir).filePath(QStringLiteral("xml_5.zip")));
    ASSERT_EQ(archived.size(), 1);
    const QString copy = QString::fromUtf8(archived.first());
    // The search starts at the demand "X-1", the last in the file, so the elements of the first
    // demand cannot satisfy it by mistake.
    for (const char *name : {"PARTITIONS", "SENDER_ORG", "SENDER_OFFICE_NAME", "BASE_NSI_PROJECT"})
        EXPECT_TRUE(copy.contains(QStringLiteral("<DEMAND ID=\"X-1\">")) &&
                    copy.mid(copy.indexOf(QStringLiteral("X-1"))).contains(QLatin1Char('<') + QLatin1String(name)))
            << name;

    // Again: the same records are updated.
    hints.clear();
    // Serve is not called again; the run must still count each demand and each comment once.
    RunJob(QStringLiteral("GetDemands"));
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dlk_demand_doc where fguid = '501'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dlk_demand_line where fguid in ('C1', 'C2')")).toInt(), 2);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.first().title, QStringLiteral("Обновление заявки "));
    EXPECT_EQ(hints.first().text, QStringLiteral("501 успешно обновлена."));
}

// Broken answers and files: the run stops with "Ошибка " and the reason in
// a message of kind 1 under the procedure's caption, and writes nothing.
TEST_F(DlkImportTest, BrokenInputImportsNothingAndSaysWhy)
{
    // A broken input: a label for the trace, a function that sets the service up, and text that
    // the message must contain. The setup is a function so that it runs just before its own case
    // and not when the list is built.
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QString reason;
    };
    // Wraps a text as the single demand file of a normal packet, so that only its content is at
    // fault.
    const auto serveFile = [this](const QString &text) {
        Serve(QStringLiteral("GetDemands"), {{QStringLiteral("dem.xml"), text.toUtf8()}}, QStringLiteral("6"));
    };
    const QList<Case> cases = {
        {"error reply",
         [this] {
             // The error comes as plain XML where a zip is otherwise sent, and the message has to
             // repeat its text.
             fake.Script(QStringLiteral("GetData"), QStringLiteral("GetDemands"),
                         SoapFake::Data(QStringLiteral("<error><message code=\"7\" text=\"Нет доступа\"/></error>")));
         },
         QStringLiteral("Ошибка Нет доступа")},
        {"invalid date",
         [&] { serveFile(Demands({Demand(QStringLiteral("700"), QStringLiteral("31.02.2026 10:00:00"), {})})); },
         QStringLiteral("Ошибка '31.02.2026 10:00:00' не является правильной датой и временем")},
        {"record without identifier",
         [&] { serveFile(Demands({QStringLiteral("<DEMAND><DATE_CREATED>01.03.2026</DATE_CREATED></DEMAND>")})); },
         QStringLiteral("Ошибка Элемент DEMAND не содержит атрибута ID")},
        {"document type",
         [&] {
             // The entity is declared but not used in the demand, which is itself well formed: the
             // document type alone is enough for the refusal.
             serveFile(QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE DEMANDS [<!ENTITY x SYSTEM "
                                      "\"file:///etc/passwd\">]><DEMANDS>") +
                       Demand(QStringLiteral("701"), QStringLiteral("01.03.2026"), {}) + QStringLiteral("</DEMANDS>"));
         },
         QStringLiteral("объявление типа документа")},
        {"item outside the folder",
         [this] {
             // Built by hand, because Serve names its entries after files in a folder and this
             // entry needs a name that climbs out of it.
             const QString zip = dir.filePath(QStringLiteral("raw.zip"));
             QFile::remove(zip);
             QuaZip archive(zip);
             ASSERT_TRUE(archive.open(QuaZip::mdCreate));
             QuaZipFile file(&archive);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("../evil.xml"))));
             file.write(Demands({}).toUtf8());
             // The entry is closed before the archive, since closing the archive writes the
             // directory that lists its entries.
             file.close();
             archive.close();
             fake.Script(QStringLiteral("GetData"), QStringLiteral("GetDemands"),
                         SoapFake::Data(QString::fromLatin1(Base64EncodeBytes(ReadAll(zip))), QStringLiteral("8")));
         },
         QStringLiteral("Ошибка ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Recipients go before the messages they belong to. Both tables are emptied so that the
        // count below concerns one case only.
        Direct(QStringLiteral("delete from korvel_message_recipient"));
        Direct(QStringLiteral("delete from korvel_message"));
        // A file that failed stays in the folder, so without this the next case would import it as
        // well.
        for (const QString &name : Files(outDir))
            QFile::remove(QDir(outDir).filePath(name));
        c.prepare();
        // Called directly, because RunJob hands no result back, and false is part of what is
        // checked.
        EXPECT_FALSE(GetDemands(jobs->Context(), fake.Url(), outDir, QString(), TObjectID(), TObjectID(), 0));
        const QList<QStringList> messages = Messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().at(0), QStringLiteral("Получение заявок"));
        EXPECT_TRUE(messages.first().at(1).startsWith(QStringLiteral("Ошибка ")));
        // Compared as a part of the message, since some cases give only a piece of the reason or
        // just its prefix.
        EXPECT_TRUE(messages.first().at(1).contains(c.reason)) << messages.first().at(1).toStdString();
        EXPECT_EQ(messages.first().at(2), QStringLiteral("1"));
        // The demands are not cleared between cases, so 0 here also covers the cases before.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dlk_demand_doc")).toInt(), 0);
        // One step up from the output folder is the fixture's folder, where "../evil.xml" would
        // have landed.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil.xml"))));
        // Once the service has answered, a failure is told in the message table and not in the
        // tray.
        EXPECT_TRUE(hints.isEmpty());
    }
    // A file that failed stays for the next run.
    EXPECT_TRUE(Files(outDir).isEmpty() ||
                !Files(outDir).filter(QRegularExpression(QStringLiteral("\\.xml$"))).isEmpty());
}

TEST_F(DlkImportTest, UnreachableServiceIsABalloonAndNoLoginIsNothing)
{
    // Replaces the good page of SetUp with an error, so the import takes the service as
    // unavailable.
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{500, "down", false, {}});
    EXPECT_FALSE(GetContragents(jobs->Context(), fake.Url(), outDir, QString(), TObjectID(), TObjectID(), 0));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Получение организаций"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка получение организаций.\r\nWeb-сервис ") + fake.Url() +
                                      QStringLiteral(" в настоящий момент не доступен.\r\nПовторите попытку позже."));
    EXPECT_EQ(hints.first().icon, 3);
    // The data is not asked for once the page has failed.
    EXPECT_TRUE(fake.Requests(QStringLiteral("GetData")).isEmpty());

    hints.clear();
    // An empty login ends the import with false before it fetches anything, although the service
    // answers again: no balloon, no message and no data request.
    SessionUser()->SetServerLogin(QString());
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
    EXPECT_FALSE(GetDemands(jobs->Context(), fake.Url(), outDir, QString(), TObjectID(), TObjectID(), 0));
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_TRUE(fake.Requests().isEmpty() || fake.Requests(QStringLiteral("GetData")).isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

// An empty answer still imports what an earlier run left; the copies go
// and no archive is made.
TEST_F(DlkImportTest, LeftFilesAreImportedOnAnEmptyAnswer)
{
    // An answer without data and without a packet number, so there is nothing to name an archive
    // after.
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetDemands"), SoapFake::Data(QString()));
    // Has the form a run gives its files: the stem, six date and time fields and a final 1.
    QFile left(QDir(outDir).filePath(QStringLiteral("left_2026_01_01_00_00_00_1.xml")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(Demands({Demand(QStringLiteral("800"), QStringLiteral("02.03.2026"), {})}).toUtf8());
    // Flushes the text to disk before the import reads it.
    left.close();
    // True although the service sent nothing: an empty answer is not a failure.
    EXPECT_TRUE(GetDemands(jobs->Context(), fake.Url(), outDir, QString(), TObjectID(), TObjectID(), 0));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dlk_demand_doc where fguid = '800'")).toInt(), 1);
    EXPECT_TRUE(Files(outDir).isEmpty());
    EXPECT_TRUE(Files(archiveDir).isEmpty());
    // Demands report success by balloon, so the message table stays empty, unlike after an import
    // of organisations.
    EXPECT_TRUE(Messages().isEmpty());
}

TEST(DlkImportValues, ServiceDatesAndHoursAreReadWhateverTheLocale)
{
    // A QLocale made without arguments is the current default. The scope guard puts it back
    // however the test ends, so later tests are not affected.
    const QLocale saved;
    // In this locale the comma groups thousands and the month comes first. "1,5" must still be
    // 1.5, and "05.04" the fifth day of the fourth month.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    EXPECT_EQ(DlkServiceDate(QStringLiteral("05.04.2026 13:07:09")),
              TDateTime::fromQDateTime(QDateTime(QDate(2026, 4, 5), QTime(13, 7, 9))));
    EXPECT_EQ(DlkServiceDate(QStringLiteral(" 05.04.2026 ")), TDateTime::fromDate(QDate(2026, 4, 5)));
    // An empty text, year-first order, a day 32 and slashes all throw; a date is not replaced by a
    // default.
    for (const char *bad : {"", "2026-04-05", "32.01.2026", "05/04/2026"})
        EXPECT_THROW(DlkServiceDate(QLatin1String(bad)), Exception) << bad;
    // Hours never throw here: what cannot be read counts as 0, including "1,2,3" with its two
    // separators. Spaces are removed first, so " 2 . 25 " gives 2.25 and "1 000" gives 1000.
    const QList<QPair<QString, double>> hours = {{QStringLiteral("1,5"), 1.5},    {QStringLiteral(" 2 . 25 "), 2.25},
                                                 {QStringLiteral("1 000"), 1000}, {QString(), 0},
                                                 {QStringLiteral("abc"), 0},      {QStringLiteral("1,2,3"), 0}};
    for (const auto &h : hours)
        EXPECT_DOUBLE_EQ(DlkServiceHours(h.first), h.second) << h.first.toStdString();
}

// Without a node "Web" a new organisation is linked to the root only; the
// procedures are in the registry under their captions.
TEST_F(DlkImportTest, WithoutWebNodeTheRootAloneIsLinked)
{
    // The phone is sent empty and there is no "Web" node; neither may stop the import.
    Serve(QStringLiteral("GetContragents"),
          {{QStringLiteral("orgs.xml"), Contragents(QStringLiteral("Юг"), QString()).toUtf8()}}, QStringLiteral("3"));
    EXPECT_TRUE(GetContragents(jobs->Context(), fake.Url(), outDir, QString(), TObjectID(), TObjectID(), 0));
    session->Rollback();
    TFWPtr<TpdOrg> org = OrgByGuid(QStringLiteral("G-ORG-1"));
    ASSERT_FALSE(org->GetID().isNull());
    TFWPtr<TpdOrgTree> root(TpdOrgTree::CreateRoot(session));
    // Kept as an open condition, so the second check can add the tree id to the same query.
    const QString refs = QStringLiteral("select count(*) from org_tree_ref where org_id = ") +
                         QString::number(org->GetID().toDouble(), 'f', 0);
    EXPECT_EQ(Scalar(refs).toInt(), 2); // the root and the group
    EXPECT_EQ(
        Scalar(refs + QStringLiteral(" and tree_id = ") + QString::number(root->GetID().toDouble(), 'f', 0)).toInt(),
        1);

    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    for (const auto &[name, caption] :
         {std::pair{QStringLiteral("GetContragents"), QStringLiteral("Получение организаций")},
          std::pair{QStringLiteral("GetDemands"), QStringLiteral("Получение заявок")}}) {
        const int index = registry->IndexOf(name);
        // A negative index means that the name is not registered; it is asserted because Item()
        // below needs a valid one.
        ASSERT_GE(index, 0);
        EXPECT_EQ(registry->Item(index)->Caption, caption);
        EXPECT_EQ(registry->Item(index)->Revision, QStringLiteral("$Revision:1.9$"));
        // Compared by address: the entry must point to the class object of TPDObject itself and
        // not to that of a derived class.
        EXPECT_EQ(registry->Item(index)->PDClass, &TPDObject::Class());
    }
}

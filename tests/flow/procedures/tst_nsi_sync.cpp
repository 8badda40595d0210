// Reference books brought up to date from outside on a real database: a
// standard book from the exchange service's "Dict" answer (SOAP service of
// the test), and the tour operator's countries and currencies from lists the
// test serves on 127.0.0.1, each with its checks and failures.

#include "update_procs_fixture.h"

#include "procedures/flow_nsi_sync.h"
#include "fw_errors.h"
#include "geo/ref_geo.h"
#include "nsi/ref_sync_nsi.h"

// Checks two ways of refreshing reference books against database tables: GetSprStdNsi, fed by a
// scripted SOAP answer, and SyncNsiZafTour, fed by XML lists fetched over HTTP. A test first
// inserts its starting rows and scripts the fake service, because the answers must be in place
// when RunNsi or RunZaf asks for them. It then counts rows to see what was updated, added, linked
// or rolled back. Notices gather in hints across the whole test, so a test with a second run
// clears the list in between.
class NsiSyncTest : public UpdateProcsFixture
{
protected:
    void SetUp() override
    {
        UpdateProcsFixture::SetUp();
        // The tests tell how a record was touched by these two keys. A "Dict" run leaves 71 on a
        // country it updates and 72 on one it adds, while a ZAF-TOUR run puts 71 on the records it
        // adds.
        Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, type_condition) "
                              "values (71, 0, 'Импортирован', 4)"));
        Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, type_condition) "
                              "values (72, 0, 'Добавлен', 2)"));
    }

    void Dict(const QString &answer)
    {
        fake.Script(QStringLiteral("SetData"), QStringLiteral("Dict"),
                    SoapFake::Answer(QStringLiteral("SetData"), answer));
    }
    // The params text travels as the request's "data" element and also names the book to update. A
    // false result and an EAbort are different outcomes here, so callers check for one or the
    // other.
    bool RunNsi(const QString &params = QStringLiteral("TpdCountry"))
    {
        return GetSprStdNsi(jobs->Context(), fake.Url(), QString(), params, TObjectID(), TObjectID(), 0);
    }
    // Takes no address: the lists to fetch come from the base_nsi rows that Source inserts, so
    // those must exist before the call.
    bool RunZaf()
    {
        return SyncNsiZafTour(jobs->Context(), QString(), QString(), QString(), TObjectID(), TObjectID(), 0);
    }

    // The id serves as key, code and name, so 701 gives 'Z701'. Address and kind are filled in by
    // one arg call, which keeps a percent sequence inside the address from being taken for a place
    // marker.
    void Source(int id, const QString &address, const QString &kind)
    {
        Direct(QStringLiteral("insert into base_nsi (base_nsi_id, kod, name, info, table_name, nsi_filter_1) values "
                              "(%1, 'Z%1', 'Z%1', '%2', 'TOUR_ZAFTOUR_NSI', '%3')")
                   .arg(id)
                   .arg(address, kind));
    }
    // Identifiers and names go in as they are, without XML escaping, so callers must pass text
    // free of markup characters.
    static QString List(const QList<QPair<QString, QString>> &items)
    {
        QString text = QStringLiteral("<?xml version=\"1.0\"?><reference>");
        for (const auto &item : items)
            text += QStringLiteral("<item><id>%1</id><name>%2</name></item>").arg(item.first, item.second);
        return text + QStringLiteral("</reference>");
    }
    QVariant Value(const QString &sql) { return Scalar(sql); }
};

// Of the four rows, code 112 matches record 501 and renames it in place, the row without a code is
// skipped, and 643 and 250 are added: 1 + 2 = 3 countries.
TEST_F(NsiSyncTest, DictUpdatesByCodeAddsNewRecordsAndSharesGenericReferences)
{
    Direct(QStringLiteral("insert into country (country_id, kod, name) values (501, '112', 'Белоруссия')"));
    Dict(QStringLiteral(
        "<NewDataSet>"
        "<Table><Kod>112</Kod><Name>Беларусь</Name><NameLat>Belarus</NameLat></Table>"
        "<Table><Name>Без кода</Name></Table>"
        "<Table><Kod>643</Kod><Name>Россия</Name><BaseNsiPartOfWorld>Европа</BaseNsiPartOfWorld>"
        "<BaseNsiLocation></BaseNsiLocation></Table>"
        "<Table><Kod>250</Kod><Name>Франция</Name><BaseNsiPartOfWorld>Европа</BaseNsiPartOfWorld></Table>"
        "</NewDataSet>"));
    QStringList progress;
    session->OnProgress = [&](TDMSession *, const QString &caption, int, quint16, bool &) { progress << caption; };
    const bool done = RunNsi();
    // The handler refers to the local progress list, and ASSERT_TRUE leaves the test on failure,
    // so the handler is dropped before the result is checked.
    session->OnProgress = nullptr;
    ASSERT_TRUE(done);

    const QList<SoapFake::Request> asked = fake.Requests(QStringLiteral("SetData"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().Element(QStringLiteral("data")), QStringLiteral("TpdCountry"));
    EXPECT_EQ(asked.first().Element(QStringLiteral("login")), ServerLogin);

    EXPECT_EQ(
        Rows(QStringLiteral("country"),
             QStringLiteral("country_id = 501 and name = 'Беларусь' and name_lat = 'Belarus' and condition_id = 71")),
        1);
    EXPECT_EQ(Rows(QStringLiteral("country")), 3);
    EXPECT_EQ(Rows(QStringLiteral("country"), QStringLiteral("name = 'Без кода'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("country"), QStringLiteral("kod in ('643', '250') and condition_id = 72")), 2);
    // Two rows name the same part of the world, yet one generic record must result: the second row
    // reuses what the first one created.
    EXPECT_EQ(Rows(QStringLiteral("BASE_NSI"), QStringLiteral("kod = 'Европа' and name = 'Европа' and "
                                                              "table_name = 'SPRSTD_PART_OF_WORLD'")),
              1);
    // Location is an empty element for 643 and absent for 250; both must end as null.
    EXPECT_EQ(Rows(QStringLiteral("country"),
                   QStringLiteral("kod in ('643', '250') and base_nsi_part_world_id = (select base_nsi_id from "
                                  "BASE_NSI where kod = 'Европа') and base_nsi_location_id is null")),
              2);
    EXPECT_TRUE(progress.contains(QStringLiteral("Обновление справочника Страны")));
}

TEST_F(NsiSyncTest, DictChecksAndFailuresChangeNothing)
{
    // No server log-in.
    user->SetServerLogin(QString());
    EXPECT_FALSE(RunNsi());
    EXPECT_TRUE(fake.Requests().isEmpty());
    user->SetServerLogin(ServerLogin);

    // The service does not answer its address: the notice, nothing asked.
    EXPECT_FALSE(GetSprStdNsi(jobs->Context(), fake.Url(QStringLiteral("/down")), QString(),
                              QStringLiteral("TpdCountry"), TObjectID(), TObjectID(), 0));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Обновление справочников"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка обновления.") + fake.Url(QStringLiteral("/down")) +
                                      QStringLiteral("\r\nWeb-сервис в настоящий момент не доступен.\r\nПовторите "
                                                     "попытку позже."));
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());

    // An error answer, a bad class and a row that fails all roll back whole
    // and end silently.
    const QString good = QStringLiteral("<Table><Kod>1</Kod><Name>Первая</Name></Table>");
    struct Case
    {
        const char *what;
        QString params, answer;
    };
    // Where a good row precedes the failing part, as in "bad property", country 1 could already be
    // written when row 2 fails. A count of zero therefore shows a rollback.
    const QList<Case> cases{
        {"error answer", QStringLiteral("TpdCountry"), QStringLiteral("<error><message text=\"нет\"/></error>")},
        {"bad class", QStringLiteral("TpdNoSuchBook"),
         QStringLiteral("<NewDataSet>") + good + QStringLiteral("</NewDataSet>")},
        {"bad property", QStringLiteral("TpdCountry"),
         QStringLiteral("<NewDataSet>") + good +
             QStringLiteral("<Table><Kod>2</Kod><NoSuch>x</NoSuch></Table></NewDataSet>")},
        {"not XML", QStringLiteral("TpdCountry"), QStringLiteral("<NewDataSet><Table>")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dict(c.answer);
        // These failures come after the request and surface as EAbort, unlike the missing log-in
        // and the unreachable service, which return false.
        EXPECT_THROW(RunNsi(c.params), EAbort);
        EXPECT_EQ(Rows(QStringLiteral("country")), 0);
    }
}

// Item 9 is already linked, so its new name is ignored. Item 5 matches name_lat of 501 regardless
// of case and only gains a link. Item 7 matches nothing, so both a country and a link are added:
// three links, two countries.
TEST_F(NsiSyncTest, ZafTourLinksByNameAddsTheRestAndSkipsLinkedItems)
{
    Direct(QStringLiteral(
        "insert into country (country_id, kod, name, name_lat) values (501, '112', 'Беларусь', 'Belarus')"));
    Direct(QStringLiteral(
        "insert into sync_nsi (sync_nsi_id, table_name, id_local, id_zaf) values (601, 'COUNTRY', 501, 9)"));
    Source(701, fake.Url(QStringLiteral("/zaf/countries")), QStringLiteral("COUNTRY"));
    Source(702, fake.Url(QStringLiteral("/zaf/currencies")), QStringLiteral("CURRENCY"));
    // This list is valid and reachable, so the total of five links further down shows that the
    // HOTEL kind is passed over.
    Source(703, fake.Url(QStringLiteral("/zaf/hotels")), QStringLiteral("HOTEL"));
    fake.ScriptGet(QStringLiteral("/zaf/countries"),
                   Xml(List({{"9", "Renamed Belarus"}, {"5", "BELARUS"}, {"7", "Spain"}})));
    fake.ScriptGet(QStringLiteral("/zaf/currencies"), Xml(List({{"3", "доллар сша"}, {"4", "Лари"}})));
    fake.ScriptGet(QStringLiteral("/zaf/hotels"), Xml(List({{"1", "Hotel"}})));

    EXPECT_TRUE(RunZaf());
    // Item 9 has its link already (identifier 9 as the program keeps it).
    EXPECT_EQ(Rows(QStringLiteral("sync_nsi"), QStringLiteral("table_name = 'COUNTRY'")), 3);
    EXPECT_EQ(
        Rows(QStringLiteral("sync_nsi"), QStringLiteral("table_name = 'COUNTRY' and id_zaf = 5 and id_local = 501")),
        1);
    EXPECT_EQ(
        Rows(QStringLiteral("country"), QStringLiteral("name = 'Spain' and name_lat = 'Spain' and condition_id = 71")),
        1);
    // The test inserts no currency itself: record -840 is there beforehand and is found by its
    // name in lower case.
    EXPECT_EQ(
        Rows(QStringLiteral("sync_nsi"), QStringLiteral("table_name = 'CURRENCY' and id_zaf = 3 and id_local = -840")),
        1);
    EXPECT_EQ(Rows(QStringLiteral("currency"), QStringLiteral("name = 'Лари' and condition_id = 71")), 1);
    EXPECT_EQ(Rows(QStringLiteral("country")), 2);
    QStringList texts;
    for (const Hint &hint : std::as_const(hints))
        texts << hint.title + QLatin1Char('|') + hint.text;
    // Only added records are counted, so items 5 and 3, linked to existing ones, do not raise the
    // numbers.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Синхронизация ZAF-TOUR|Добавлено 1 стран"),
                                  QStringLiteral("Синхронизация ZAF-TOUR|Добавлено 1 валют")}));

    // A second run finds everything linked.
    hints.clear();
    EXPECT_TRUE(RunZaf());
    // Three country links and two currency links, unchanged from the first run.
    EXPECT_EQ(Rows(QStringLiteral("sync_nsi")), 5);
    EXPECT_TRUE(hints.isEmpty());
}

// The country list is good in each case and only the currency source fails, so a missing Spain
// shows that one bad source undoes the other's work too.
TEST_F(NsiSyncTest, ZafTourFailuresRollBackTheWholeRun)
{
    fake.ScriptGet(QStringLiteral("/zaf/countries"), Xml(List({{"7", "Spain"}})));
    Source(701, fake.Url(QStringLiteral("/zaf/countries")), QStringLiteral("COUNTRY"));
    struct Case
    {
        const char *what;
        QString address;
        SoapFake::Reply reply;
    };
    const QList<Case> cases{
        {"no address", QString(), Xml(QString())},
        {"unreachable", fake.Url(QStringLiteral("/zaf/down")), Xml(QString(), 404)},
        {"not XML", fake.Url(QStringLiteral("/zaf/broken")), Xml(QStringLiteral("<reference><item>"))}};
    int id = 710;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's source but keeps 701; the cases use 711, 712 and 713.
        Direct(QStringLiteral("delete from base_nsi where base_nsi_id >= 710"));
        Source(++id, c.address, QStringLiteral("CURRENCY"));
        // The fake is scripted by path, so the address is cut from "/zaf" onwards. An empty
        // address has no path to script.
        if (!c.address.isEmpty())
            fake.ScriptGet(c.address.mid(c.address.indexOf(QStringLiteral("/zaf"))), c.reply);
        EXPECT_FALSE(RunZaf());
        EXPECT_EQ(Rows(QStringLiteral("country"), QStringLiteral("name = 'Spain'")), 0);
        EXPECT_EQ(Rows(QStringLiteral("sync_nsi")), 0);
    }
    // Not even the good country list may announce an addition, since it was rolled back.
    EXPECT_TRUE(hints.isEmpty());

    // No sources: nothing to do, True.
    Direct(QStringLiteral("delete from base_nsi"));
    EXPECT_TRUE(RunZaf());
}

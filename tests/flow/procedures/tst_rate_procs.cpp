// The exchange-rate procedures on a real database against a rate service of
// the test on 127.0.0.1: daily rates day by day from the stored date, the
// monthly rates month by month, the currency list, their checks, and the
// failures that are told only to a configured group.

#include "update_procs_fixture.h"

#include "procedures/flow_rate_procs.h"
#include "fw_errors.h"
#include "session/shell_constants.h"

#include <QLocale>

namespace {

// The one date form shared by the request address, the answer's Date attribute and the expected
// messages. 5 March 2026 becomes 03/05/2026.
QString Us(const QDate &date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

// All the values are text and go into the XML as written, so a test can send a decimal comma or a
// scale that is not a number. A rate given by code and value only has scale 1.
struct Rate
{
    QString kod;
    QString rate;
    QString scale = QStringLiteral("1");
};

// Builds an answer of the service under the given root element, as daily and monthly answers
// differ in its name. Values are not escaped, so they must hold no markup characters. An empty
// list gives a well-formed document with no currency in it, which the failure test uses.
QString Answer(const QString &root, const QDate &date, const QList<Rate> &rates)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><%1 Date=\"%2\">").arg(root, Us(date));
    for (const Rate &rate : rates)
        text += QStringLiteral("<Currency><NumCode>1</NumCode><CharCode>%1</CharCode><Scale>%2</Scale>"
                               "<Name>x</Name><Rate>%3</Rate></Currency>")
                    .arg(rate.kod, rate.scale, rate.rate);
    return text + QStringLiteral("</%1>").arg(root);
}

} // namespace

class RateProcsTest : public UpdateProcsFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first, because the lines below already use its fake service and its
        // session.
        UpdateProcsFixture::SetUp();
        // The date is read once, so all the dates that a test computes agree with each other.
        today = QDate::currentDate();
        url = fake.Url(QStringLiteral("/rates"));
        session->OnProgress = [this](TDMSession *, const QString &caption, int, quint16, bool &) {
            progress << caption;
        };
    }
    void TearDown() override
    {
        // The callback holds a pointer to this test object, so it is removed before the base class
        // takes the session down. Progress reported later would otherwise reach an object that is
        // going away.
        session->OnProgress = nullptr;
        UpdateProcsFixture::TearDown();
    }

    // Scripts the answer for one exact address. A day without such a call gets no usable answer,
    // which is how a test makes the service fail for that day.
    void Daily(const QDate &date, const QList<Rate> &rates)
    {
        fake.ScriptGet(QStringLiteral("/rates?ondate=") + Us(date),
                       Xml(Answer(QStringLiteral("DailyExRates"), date, rates)));
    }
    // The group is empty by default, which means that a failure is told to nobody.
    bool RunDaily(TObjectID group = TObjectID())
    {
        return RunCurrencyRatesImportDailySystemDat(jobs->Context(), url, QString(), QString(), group, TObjectID(), 0);
    }
    // Counts the rates of one currency on one day. The default condition 0=0 is true for each row
    // and only keeps the SQL valid after the last "and". All three values are put in by one arg
    // call, so a percent sign inside one of them is not taken for a placeholder.
    int RatesOf(const QString &currencyID, const QDate &date, const QString &more = QStringLiteral("0=0"))
    {
        return Rows(
            QStringLiteral("currency_kurs"),
            QStringLiteral("currency_id = %1 and dat = '%2' and %3").arg(currencyID, date.toString(Qt::ISODate), more));
    }
    // Reads the constant from its table and not from the values the session has loaded. The two
    // can differ, so some tests look at both.
    QString Stored(const QString &code)
    {
        return Scalar(QStringLiteral("select fvalue from constants where kod = '") + code + QLatin1Char('\''))
            .toString();
    }

    QDate today;
    QString url;
    QStringList progress;
};

TEST_F(RateProcsTest, DailyImportRequestsEveryDayFromTheStoredDateAndAddsOnlyNewRates)
{
    // The import starts on the stored date itself, not on the day after it. With a date two days
    // back this makes three requests, today included.
    Constant(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), today.addDays(-2).toString(QStringLiteral("dd.MM.yyyy")));
    // This setting has to appear in the new rows as kurs_type_kod = 2, which the field checks
    // below look for.
    Constant(QStringLiteral("KursKod"), QStringLiteral("2"));
    // The rate the book already has for the first day stays as it is.
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod, kurs_type_id) "
                          "values (9001, '%1', -840, 1.5, 1, 2, 1)")
               .arg(today.addDays(-2).toString(Qt::ISODate)));
    // Neither rate of this day may add a row: USD already has one, with 1.5 against 2.95 here, and
    // XXX is a code the import does not turn into a rate.
    Daily(today.addDays(-2), {{"USD", "2.95"}, {"XXX", "1.0"}});
    // The decimal comma is deliberate: "3,45" has to be stored as 3.45, next to a rate written
    // with a point.
    Daily(today.addDays(-1), {{"USD", "2.96"}, {"EUR", "3,45"}});
    // The scale is stored beside the rate and the rate is not divided by it. EUR goes in as kurs
    // 34.6 with koef 10, not as 3.46.
    Daily(today, {{"USD", "2.97"}, {"EUR", "34.6", "10"}});
    // Rates with a point and with a comma are read in this run, and the default locale must be the
    // same after it as before.
    const QString locale = QLocale().name();

    EXPECT_TRUE(RunDaily());

    EXPECT_EQ(Gets(), QStringList({QStringLiteral("/rates?ondate=") + Us(today.addDays(-2)),
                                   QStringLiteral("/rates?ondate=") + Us(today.addDays(-1)),
                                   QStringLiteral("/rates?ondate=") + Us(today)}));
    EXPECT_EQ(RatesOf("-840", today.addDays(-2)), 1);
    EXPECT_EQ(RatesOf("-840", today.addDays(-2), "kurs = 1.5"), 1);
    const QString fields = QStringLiteral("kurs_type_kod = 2 and kurs_type_id = 1 and koef = %1 and kurs = %2");
    EXPECT_EQ(RatesOf("-840", today.addDays(-1), fields.arg(1).arg("2.96")), 1);
    EXPECT_EQ(RatesOf("-840", today, fields.arg(1).arg("2.97")), 1);
    EXPECT_EQ(RatesOf("-978", today.addDays(-1), fields.arg(1).arg("3.45")), 1);
    EXPECT_EQ(RatesOf("-978", today, fields.arg(10).arg("34.6")), 1);
    // One rate was there before, and USD and EUR were added on each of the last two days: 1 + 2 *
    // 2 = 5.
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 5);

    const QString stored = today.toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(Stored(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), stored);
    // The new date has to be in the table and also in the loaded constants, because the next run
    // in this session takes its start from there.
    EXPECT_EQ(GetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), stored);
    // Progress names a rate only when it is added: 2.96 is reported, while the skipped 2.95 of the
    // first day is not.
    EXPECT_TRUE(progress.contains(QStringLiteral("Импорт курсов валют на ") + Us(today.addDays(-1)) +
                                  QStringLiteral(". USD Курс 2.96")));
    EXPECT_FALSE(progress.contains(QStringLiteral("Импорт курсов валют на ") + Us(today.addDays(-2)) +
                                   QStringLiteral(". USD Курс 2.95")));
    // A run over several days shows one hint, dated with the last day.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().text, QStringLiteral("Курсы на дату ") + Us(today) + QStringLiteral(" успешно загружены."));
    EXPECT_EQ(QLocale().name(), locale);

    // The next run asks only for today and adds nothing.
    hints.clear();
    EXPECT_TRUE(RunDaily());
    // The total grows from 3 requests to 4, so the second run started at today, the date stored by
    // the first. It still succeeds, but without new rates it shows no hint.
    EXPECT_EQ(Gets().size(), 4);
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 5);
    EXPECT_TRUE(hints.isEmpty());
}

TEST_F(RateProcsTest, DailyImportChecksComeBeforeAnyRequest)
{
    // An empty address and a start date in the future both end with false, without an exception.
    // Bad settings further down do throw.
    EXPECT_FALSE(RunCurrencyRatesImportDailySystemDat(jobs->Context(), QString(), QString(), QString(), TObjectID(),
                                                      TObjectID(), 0));
    Constant(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), today.addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_FALSE(RunDaily());
    // The future date is cleared so that the run gets past that check and reaches the rate type.
    // "1.5" must be refused because it is not a whole number.
    Constant(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QString());
    Constant(QStringLiteral("KursType"), QStringLiteral("1.5"));
    EXPECT_THROW(RunDaily(), Exception);
    // The first bad setting is taken back, so the exception from the monthly import can only be
    // caused by KursKod.
    Constant(QStringLiteral("KursType"), QString());
    Constant(QStringLiteral("KursKod"), QStringLiteral("abc"));
    EXPECT_THROW(RunCurrencyRatesImportMonthly(jobs->Context(), url, QString(), QString(), TObjectID(), TObjectID(), 0),
                 Exception);
    // Checked once at the end for all the calls above: none of them may have reached the service.
    EXPECT_TRUE(Gets().isEmpty());
}

TEST_F(RateProcsTest, DailyImportFailuresRollBackAndTellOnlyAGroup)
{
    const TObjectID group = TObjectID::fromInt(902);
    Constant(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
    // Yesterday is answered properly and today is not, so the run fails after it has already
    // handled one good day. Finding no rates afterwards shows that the rollback covers the whole
    // run and not just the failed day.
    Daily(today.addDays(-1), {{"USD", "2.96"}});

    // No answer for today: False, nothing kept, nobody told.
    EXPECT_FALSE(RunDaily(group));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 0);
    // A group is given here, and still no message is written: a service that does not answer is a
    // silent failure.
    EXPECT_EQ(Messages(QStringLiteral("0=0")), 0);

    struct Case
    {
        const char *what;
        QString answer;
        QString message;
    };
    // Each message is only the beginning of the expected text, since the details of a parsing
    // error follow it. A document with a type declaration ends in the same error as broken markup.
    // A readable answer without rates has a text of its own that names the date.
    const QList<Case> cases{
        {"broken", QStringLiteral("<DailyExRates Date=\"1\"><Currency>"),
         QStringLiteral("Ошибка импорта курсов валют. Ошибка")},
        {"doctype",
         QStringLiteral(
             "<!DOCTYPE DailyExRates [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><DailyExRates>&x;</DailyExRates>"),
         QStringLiteral("Ошибка импорта курсов валют. Ошибка")},
        {"empty", Answer(QStringLiteral("DailyExRates"), today, {}),
         QStringLiteral("Ошибка импорта курсов валют. Курсы на дату ") + Us(today) + QStringLiteral(" не найдены")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied for each case, so the single message counted below belongs to
        // this case and not to an earlier one.
        Direct(QStringLiteral("delete from korvel_message_recipient"));
        Direct(QStringLiteral("delete from korvel_message"));
        fake.ScriptGet(QStringLiteral("/rates?ondate=") + Us(today), Xml(c.answer));
        EXPECT_FALSE(RunDaily(group));
        EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 0);
        EXPECT_EQ(Messages(QStringLiteral("info = 'Импорт ежедневных курсов валют' and gtype = 1 and user_get_id = 902 "
                                          "and content starting with '") +
                           c.message + QLatin1Char('\'')),
                  1);
        // The date does not move after a failure, so the next run begins with yesterday again and
        // no day is lost.
        EXPECT_EQ(Stored(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")),
                  today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
    }
    // Without a group nothing is told.
    EXPECT_FALSE(RunDaily());
    EXPECT_TRUE(hints.isEmpty());
}

TEST_F(RateProcsTest, MonthlyImportGoesMonthByMonthAndStoresTheLastMonth)
{
    // The first of the month is taken before a month is subtracted. Going back from the 31st would
    // give a shortened date, while the first exists in each month.
    const QDate current(today.year(), today.month(), 1);
    const QDate previous = current.addMonths(-1);
    // The stored date is the fifth day of the previous month, but the request must ask for its
    // first. If today were 15 March 2026, the stored 05.02.2026 would lead to requests for
    // 02/01/2026 and 03/01/2026.
    Constant(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT"),
             previous.addDays(4).toString(QStringLiteral("dd.MM.yyyy")));
    for (const QDate &month : {previous, current})
        fake.ScriptGet(
            QStringLiteral("/rates?ondate=") + Us(month) + QStringLiteral("&period=1"),
            Xml(Answer(QStringLiteral("MonthlyExRates"), month, {{"USD", month == current ? "3.1" : "3.0"}})));

    EXPECT_TRUE(RunCurrencyRatesImportMonthly(jobs->Context(), url, QString(), QString(), TObjectID::fromInt(902),
                                              TObjectID(), 0));
    EXPECT_EQ(Gets(), QStringList({QStringLiteral("/rates?ondate=") + Us(previous) + QStringLiteral("&period=1"),
                                   QStringLiteral("/rates?ondate=") + Us(current) + QStringLiteral("&period=1")}));
    EXPECT_EQ(RatesOf("-840", previous, "kurs = 3.0"), 1);
    EXPECT_EQ(RatesOf("-840", current, "kurs = 3.1"), 1);
    // What is stored is the first day of the current month, not today's date.
    EXPECT_EQ(Stored(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT")),
              current.toString(QStringLiteral("dd.MM.yyyy")));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Импорт ежемесячных курсов валют"));
    EXPECT_EQ(hints.first().text,
              QStringLiteral("Курсы на дату ") + Us(current) + QStringLiteral(" успешно загружены."));

    // All rates there: nothing stored, nothing shown.
    hints.clear();
    // Moves the start back a month in the table so that both months are gone through again, this
    // time with their rates already present.
    Direct(QStringLiteral("update constants set fvalue = '") + previous.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral("' where kod = 'SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT'"));
    // The update went past the session, so the constants are loaded again. Otherwise the import
    // would still start from the old value.
    LoadSessionConstants(session);
    EXPECT_TRUE(RunCurrencyRatesImportMonthly(jobs->Context(), url, QString(), QString(), TObjectID::fromInt(902),
                                              TObjectID(), 0));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 2);
    // The date moves only when something was added. This run returned true but found all its rates
    // in place, so the previous month stays stored.
    EXPECT_EQ(Stored(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT")),
              previous.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(hints.isEmpty());

    // A start month after the current one asks nothing.
    const int asked = Gets().size();
    Direct(QStringLiteral("update constants set fvalue = '") +
           current.addMonths(1).toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral("' where kod = 'SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT'"));
    LoadSessionConstants(session);
    // With next month as the start there is no month to go through. The result is false and the
    // number of requests stays as it was.
    EXPECT_FALSE(
        RunCurrencyRatesImportMonthly(jobs->Context(), url, QString(), QString(), TObjectID(), TObjectID(), 0));
    EXPECT_EQ(Gets().size(), asked);
}

TEST_F(RateProcsTest, CurrencyListFillsNewAndUnfinishedCurrenciesOnly)
{
    // A name equal to the code marks a currency as unfinished, so EUR may be completed from the
    // list. USD has a real name and must keep it, although the answer carries a different one.
    Direct(QStringLiteral("update currency set name = 'EUR' where currency_id = -978"));
    fake.ScriptGet(
        QStringLiteral("/list"),
        Xml(QStringLiteral(
            "<DailyExRates Date=\"01/01/2026\">"
            "<Currency><NumCode>840</NumCode><CharCode>USD</CharCode><Scale>1</Scale><Name>Другое имя</Name></Currency>"
            "<Currency><NumCode>978</NumCode><CharCode>EUR</CharCode><Scale>1</Scale><Name>Евро</Name></Currency>"
            "<Currency><NumCode>985</NumCode><CharCode>PLN</CharCode><Scale>10</Scale><Name>Злотый</Name></Currency>"
            "</DailyExRates>")));
    EXPECT_TRUE(RunCurrencyImport(jobs->Context(), fake.Url(QStringLiteral("/list")), QString(), QString(), TObjectID(),
                                  TObjectID(), 0));
    EXPECT_EQ(Rows(QStringLiteral("currency"), QStringLiteral("currency_id = -840 and name = 'Доллар США'")), 1);
    EXPECT_EQ(
        Rows(QStringLiteral("currency"), QStringLiteral("currency_id = -978 and name = 'Евро' and kod_digital = 978")),
        1);
    // PLN is not in the book, so it is added with all its fields: NumCode 985 goes to kod_digital
    // and Scale 10 to koef.
    EXPECT_EQ(Rows(QStringLiteral("currency"),
                   QStringLiteral("kod = 'PLN' and name = 'Злотый' and kod_digital = 985 and koef = 10")),
              1);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().text, QStringLiteral("Справочник валют успешно загружен."));

    // An empty list is an error told to the group; an unreachable address is not.
    fake.ScriptGet(QStringLiteral("/list"), Xml(QStringLiteral("<DailyExRates/>")));
    EXPECT_FALSE(RunCurrencyImport(jobs->Context(), fake.Url(QStringLiteral("/list")), QString(), QString(),
                                   TObjectID::fromInt(902), TObjectID(), 0));
    EXPECT_EQ(Messages(QStringLiteral("info = 'Загрузка справочника валют' and gtype = 1 and content = "
                                      "'Ошибка загрузки справочника валют. Коды валют не найдены'")),
              1);
    // No answer is scripted for this address. The message count stays at 1, which is the message
    // of the empty list above.
    EXPECT_FALSE(RunCurrencyImport(jobs->Context(), fake.Url(QStringLiteral("/none")), QString(), QString(),
                                   TObjectID::fromInt(902), TObjectID(), 0));
    EXPECT_EQ(Messages(QStringLiteral("0=0")), 1);
}

TEST_F(RateProcsTest, CurrencyListThatFailsMidwayKeepsOnlyItsNotice)
{
    // The first currency is saved before the second one's scale fails.
    fake.ScriptGet(
        QStringLiteral("/list"),
        Xml(QStringLiteral(
            "<DailyExRates Date=\"01/01/2026\">"
            "<Currency><NumCode>985</NumCode><CharCode>PLN</CharCode><Scale>10</Scale><Name>Злотый</Name></Currency>"
            "<Currency><NumCode>986</NumCode><CharCode>BRL</CharCode><Scale>x</Scale><Name>Реал</Name></Currency>"
            "</DailyExRates>")));
    // The book already has currencies before the run, so the total is compared with a count taken
    // here and not with zero.
    const int before = Rows(QStringLiteral("currency"));
    EXPECT_FALSE(RunCurrencyImport(jobs->Context(), fake.Url(QStringLiteral("/list")), QString(), QString(),
                                   TObjectID::fromInt(902), TObjectID(), 0));
    // The good first currency has to disappear along with the bad second one: the list is taken as
    // a whole or not at all. The message to the group must survive that rollback.
    EXPECT_EQ(Rows(QStringLiteral("currency")), before);
    EXPECT_EQ(Rows(QStringLiteral("currency"), QStringLiteral("kod = 'PLN'")), 0);
    EXPECT_EQ(Messages(QStringLiteral("info = 'Загрузка справочника валют' and gtype = 1 and content starting with "
                                      "'Ошибка загрузки справочника валют. '")),
              1);
    EXPECT_TRUE(hints.isEmpty());
    // Nothing of the failed list waits in the job session for another job's commit.
    jobs->Commit();
    // PLN is looked for again after a commit on the job session. An import that merely left its
    // changes uncommitted would pass the earlier check and fail this one.
    EXPECT_EQ(Rows(QStringLiteral("currency"), QStringLiteral("kod = 'PLN'")), 0);
}

TEST(RateDates, FormatAndReadByTheSettings)
{
    // Day and month are different and both below 10, so swapped fields and missing zeros would
    // each show in the result.
    const TDateTime date = TDateTime::fromDate(QDate(2026, 3, 5));
    EXPECT_EQ(FormatRateDate(date, QStringLiteral("mm/dd/yyyy"), QLatin1Char('/')), QStringLiteral("03/05/2026"));
    // A slash in the format stands for the separator that is passed in, so dd/mm/yyyy with a point
    // gives 05.03.2026.
    EXPECT_EQ(FormatRateDate(date, QStringLiteral("dd/mm/yyyy"), QLatin1Char('.')), QStringLiteral("05.03.2026"));
    // Other characters are copied as they are: the hyphens stay even though the separator is a
    // slash. Single letters give numbers without a leading zero.
    EXPECT_EQ(FormatRateDate(date, QStringLiteral("yyyy-m-d"), QLatin1Char('/')), QStringLiteral("2026-3-5"));
    // For reading, the format gives the order of the parts, not their width: the single y accepts
    // 2026 here and 26 in the next check, and both mean 2026.
    EXPECT_EQ(ParseRateDate(QStringLiteral("3/5/2026"), QStringLiteral("m/d/y"), QLatin1Char('/')).date(),
              QDate(2026, 3, 5));
    EXPECT_EQ(ParseRateDate(QStringLiteral("05.03.26"), QStringLiteral("d/m/y"), QLatin1Char('.')).date(),
              QDate(2026, 3, 5));
    // Text that is no date gives an empty value instead of an exception, be it month 13 with day
    // 45 or, as below, too few parts. The caller has to test for empty.
    EXPECT_TRUE(ParseRateDate(QStringLiteral("13/45/2026"), QStringLiteral("m/d/y"), QLatin1Char('/')).isEmpty());
    EXPECT_TRUE(ParseRateDate(QStringLiteral("2026"), QStringLiteral("m/d/y"), QLatin1Char('/')).isEmpty());
}

/*
 * Checks the framework's basic values and helpers: identifiers held as scaled 64-bit integers,
 * date-times counted in days, text lookup and choice, and the guard that turns exceptions into
 * messages. Conversions are mostly tested in both directions, so that reading back what was
 * written gives the same value. Two tests change process-wide state, the TZ variable and the
 * exception handler, and reset it before they end.
 */
#include "fw_errors.h"
#include "fw_types.h"

#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>

TEST(ObjectID, TextForms)
{
    // The raw value is the number times 10000, so 12.5 is 125000 and raw 1 is 0.0001. The largest
    // raw value has 19 digits, more than a double can hold, so neither direction may go through
    // floating point.
    struct Case
    {
        qint64 raw;
        const char *text;
    } cases[] = {{0, "0"},
                 {12340000, "1234"},
                 {-30000, "-3"},
                 {125000, "12.5"},
                 {-5000, "-0.5"},
                 {1, "0.0001"},
                 {std::numeric_limits<qint64>::max(), "922337203685477.5807"}};
    for (const auto &c : cases) {
        EXPECT_EQ(IDToStr(TObjectID::fromRaw(c.raw)), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(StrToID(QString::fromLatin1(c.text)).raw(), c.raw) << c.text;
    }
}

TEST(ObjectID, StrToIDReadsNumbersAndRejectsTheRest)
{
    EXPECT_EQ(StrToID(QStringLiteral(" 42 ")), TObjectID::fromInt(42));
    // A comma is read as the decimal separator too.
    EXPECT_EQ(StrToID(QStringLiteral("12,5")).raw(), 125000);
    EXPECT_EQ(StrToID(QStringLiteral("1e3")), TObjectID::fromInt(1000));
    EXPECT_EQ(StrToID(QStringLiteral("900000000000123")), TObjectID::fromInt(900000000000123LL))
        << "large identifiers keep every digit";
    // Unreadable text gives the default identifier and no exception. The last entry is a
    // well-formed number, but it lies beyond the largest identifier, 922337203685477.5807.
    for (const char *bad : {"", "abc", "12a", "1.2.3", "99999999999999999999"})
        EXPECT_EQ(StrToID(QString::fromLatin1(bad)), TObjectID()) << bad;
}

TEST(ObjectID, ObjectIDDefFallsBackForNull)
{
    // ObjectIDDef needs nothing but a GetID method, so a plain local struct will do.
    struct Holder
    {
        TObjectID GetID() const { return TObjectID::fromInt(5); }
    } holder;
    EXPECT_EQ(ObjectIDDef(&holder, TObjectID::fromInt(1)), TObjectID::fromInt(5));
    // A bare nullptr carries no type to deduce, hence the explicit template argument.
    EXPECT_EQ(ObjectIDDef<Holder>(nullptr, TObjectID::fromInt(1)), TObjectID::fromInt(1));
}

TEST(DateTime, DaysSinceTheBaseDate)
{
    EXPECT_EQ(TDateTime::fromDate(QDate(1899, 12, 30)).value(), 0.0);
    EXPECT_EQ(TDateTime::fromDate(QDate(2026, 12, 14)).value(), 46370.0);
    // 1 January 1900 is day 2 and 18:00 is three quarters of a day, which gives 2.75.
    const TDateTime noon = TDateTime::fromQDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(noon.value(), 2.75);
    EXPECT_EQ(noon.toQDateTime(), QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    // Before the base date the fraction still means the time of day.
    const TDateTime before(-1.25);
    // The whole part, -1, gives 29 December, and the fraction .25 counts forward to 06:00. Plain
    // subtraction from the base date would give 28 December 18:00.
    EXPECT_EQ(before.date(), QDate(1899, 12, 29));
    EXPECT_EQ(before.time(), QTime(6, 0));
    EXPECT_EQ(TDateTime::fromQDateTime(before.toQDateTime()), before);

    // The default date-time prints as empty text, not as the base date.
    EXPECT_EQ(DateToStr(TDateTime()), QString());
    EXPECT_EQ(DateToStr(noon), QStringLiteral("01.01.1900"));
    EXPECT_EQ(DateTimeToStr(noon), QStringLiteral("01.01.1900 18:00:00"));
}

TEST(DateTime, NowIsTheLocalTimeOfTheZoneInForce)
{
    // Kept apart from the value so that a TZ that was unset is unset again and not left empty.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray savedZone = qgetenv("TZ");
    // POSIX zone strings count hours west of Greenwich, so NPT-5:45 is ahead of UTC and XST+3:30
    // behind it. Offsets that are not whole hours also check the minutes.
    for (const char *zone : {"UTC0", "NPT-5:45", "XST+3:30"}) {
        qputenv("TZ", zone);
        // Makes the C library read the changed variable.
        tzset();
        // The zone's offset is read afresh with each new second.
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        while (QDateTime::currentMSecsSinceEpoch() / 1000 == second)
            QThread::yieldCurrentThread();
        // Now() is taken between two Qt readings of the clock, so the check needs no tolerance.
        const TDateTime before = TDateTime::fromQDateTime(QDateTime::currentDateTime());
        const TDateTime now = TDateTime::Now();
        const TDateTime after = TDateTime::fromQDateTime(QDateTime::currentDateTime());
        EXPECT_LE(before, now) << zone;
        EXPECT_LE(now, after) << zone;
    }
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(FreeRoutines, TextAndChoice)
{
    const QStringList list{QStringLiteral("Рубль"), QStringLiteral("Euro")};
    EXPECT_EQ(IndexOfText(QStringLiteral("РУБЛЬ"), list), 0);
    EXPECT_EQ(IndexOfText(QStringLiteral("euro"), list), 1);
    EXPECT_EQ(IndexOfText(QStringLiteral("usd"), list), -1);
    EXPECT_EQ(IfThenStr(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(IfThenStr(false, QStringLiteral("a")), QString());
    EXPECT_EQ(IfThenFloat(false, 1.5, 2.5), 2.5);

    EXPECT_EQ(GetRevisionNumber(QStringLiteral("$Revision:1.11$")), QStringLiteral("1.11"));
    EXPECT_EQ(GetRevisionNumber(QStringLiteral("$REVISION:1.2$")), QStringLiteral("1.2"));
}

TEST(SilentAbort, GuardSwallowsAbortAndReportsOtherErrors)
{
    QStringList shown;
    SetExceptionHandler([&shown](const QString &message) { shown << message; });
    // The result is true only when the callable finishes normally; an abort gives false like an
    // error but shows nothing.
    EXPECT_FALSE(Guarded([] { Abort(); }));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(Guarded([] { throw Exception(QStringLiteral("Ошибка при сохранении")); }));
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("boom"); }));
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_EQ(shown, QStringList({QStringLiteral("Ошибка при сохранении"), QStringLiteral("boom")}));
    // The handler captures a local by reference, so it must go before the test returns.
    SetExceptionHandler(nullptr);
}

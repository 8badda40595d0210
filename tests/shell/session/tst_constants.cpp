/*
 * Tests the constants of a session against a database table: values common to all users, values of
 * one user, and the typed readers and setters built on them. A typical test puts rows in with
 * Stored, logs a user in so that the list is loaded, calls readers or setters, and then looks at
 * the rows. Setters change the loaded list at once, so a test that wants to see what was really
 * stored commits and logs in again. Some values are also cached for the session, apart from the
 * list, and change events and tray hints go through global hooks that the tear-down resets.
 */
#include "constants_fixture.h"

#include "fw_services.h"
#include "script/shared_data.h"
#include "session/shell_constants.h"
#include "shell_users.h"

namespace {

class Constants : public ConstantsDBTest
{
protected:
    Constants() : ConstantsDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.constants")}) {}

    void SetUp() override
    {
        ConstantsDBTest::SetUp();
        ivan = AddUser("IVAN");
        petr = AddUser("PETR");
        // A hint is recorded as one string, title|text|kind, so a test can compare it whole.
        SetTrayHintHandler([this](const QString &title, const QString &text, int kind) {
            trays << title + "|" + text + "|" + QString::number(kind);
        });
    }

    void TearDown() override
    {
        // The handler captures this fixture and the two change events capture local variables of a
        // test, so none of them may stay set once the test is over.
        SetTrayHintHandler(nullptr);
        OnDateWorkChange = nullptr;
        OnWorkPeriodChange = nullptr;
        ConstantsDBTest::TearDown();
    }

    // Log-in of a user and the start-up's load of the constants: a new
    // session's values are read afresh.
    void LogIn(qint64 user)
    {
        // The order matters: cached objects go first so that rows are read anew, and the user is
        // set before the load, which picks that user's rows. Zero logs in without a user.
        ObjectCacheClear();
        SetSessionUser(user ? TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(user)) : nullptr);
        LoadSessionConstants(session);
    }


    qint64 ivan = 0;
    qint64 petr = 0;
    QStringList trays;
};

} // namespace

TEST_F(Constants, OwnValueWinsOverTheCommonOneAndOtherUsersRowsAreNotLoaded)
{
    // Without a user argument the row is a common one; with it the row belongs to that user.
    Stored("DATE_WORK", "01.02.2026");
    Stored("DATE_WORK", "05.02.2026", ivan);
    Stored("DATE_WORK", "09.02.2026", petr);
    Stored("ORG", "17");
    LogIn(ivan);
    // The three are the common DATE_WORK, ivan's own DATE_WORK and the common ORG; petr's row is
    // left out.
    EXPECT_EQ(SessionConstants()->GetCount(), 3);
    EXPECT_EQ(GetConstStr("DATE_WORK"), "05.02.2026");
    EXPECT_EQ(GetUserConstStr("DATE_WORK"), "05.02.2026");
    // This reader falls back to the common value, while GetUserConstStr stops at the user's own
    // and gives an empty string.
    EXPECT_EQ(GetUserOrConstStr("ORG"), "17");
    EXPECT_EQ(GetUserConstStr("ORG"), "");
    EXPECT_EQ(GetConstStr("date_work"), "") << "codes compare exactly";
    EXPECT_EQ(GetConstStr("NO_SUCH"), "");
    EXPECT_EQ(GetUserConstValue("DATE_WORK", TObjectID::fromInt(petr)), "") << "never loaded";
    EXPECT_EQ(GetConstId("ORG"), TObjectID::fromInt(17));

    // Clearing the own value removes what hid the common one, so the next log-in shows 01.02.2026.
    SetUserConstValue("DATE_WORK", QString());
    session->Commit();
    LogIn(ivan);
    EXPECT_EQ(GetConstStr("DATE_WORK"), "01.02.2026");
    LogIn(0);
    EXPECT_EQ(GetConstStr("DATE_WORK"), "01.02.2026") << "without a user: the common value";
    // With no list at all the reader still answers, with an empty string.
    SetSessionConstants(nullptr);
    EXPECT_EQ(GetConstStr("DATE_WORK"), "");
    EXPECT_FALSE(AlterLogWritten()) << "the mapper agrees with the table of a new database";
}

TEST_F(Constants, EncodedValuesAreStoredScrambledAndReadPlain)
{
    LogIn(ivan);
    // Zero addresses the common value and the last argument asks for encoding. The quote in the
    // text checks that it survives the way into the table and back.
    SessionConstants()->SetValue("MAIL_PASS", "Секрет'1", 0, true);
    session->Commit();
    EXPECT_EQ(StoredValue("MAIL_PASS").toString(), EncodeConstValue("Секрет'1"));
    EXPECT_EQ(Scalar("select is_encoded from constants where kod = 'MAIL_PASS'").toInt(), 1);
    // A fresh load, so the plain text below is decoded from the row and not left over in memory.
    LogIn(ivan);
    EXPECT_EQ(GetConstStr("MAIL_PASS"), "Секрет'1");
    EXPECT_EQ(SessionConstants()->GetValue("MAIL_PASS", 0), "Секрет'1");
    EXPECT_EQ(SessionConstants()->GetCurrent()->Kod(), "MAIL_PASS") << "GetValue positions on the item";
}

TEST_F(Constants, EmptyOrEmptyDateValueDeletesTheRowAndInsertsNothing)
{
    Stored("REPORTS_FOLDER", "/data/reports");
    LogIn(ivan);
    // The text 00.00.0000 counts as empty. There is no OTHER row to delete, and none may be
    // created.
    for (const QString &clearing : {QString(), QStringLiteral("00.00.0000")}) {
        SetConstValue("OTHER", clearing);
        EXPECT_EQ(Rows("OTHER"), 0);
    }
    SetConstValue("REPORTS_FOLDER", "00.00.0000");
    session->Commit();
    EXPECT_EQ(Rows("REPORTS_FOLDER"), 0);
    SetReportsFolder("/srv/r");
    SetConstValue("A'B", "x'y") ; // a code with a quote is a value like any other
    session->Commit();
    EXPECT_EQ(StoredValue("REPORTS_FOLDER").toString(), "/srv/r");
    EXPECT_EQ(Scalar("select fvalue from constants where kod = 'A''B'").toString(), "x'y");
    // The setter keeps the path among the session values too, not just in the table.
    EXPECT_EQ(SessionValue("REPORTS_FOLDER"), "/srv/r");
    // This lookup ignores case, unlike the loaded list: the row is stored as A'B. The object keeps
    // the spelling it was asked for.
    TpdConstants *byKod = TpdConstants::CreateByKod(session, "a'b");
    EXPECT_EQ(byKod->Value(), "x'y");
    EXPECT_EQ(byKod->Kod(), "a'b");
    // The quotes must reach the query as part of the code. No row has such a code, so the result
    // is an object without an id and with an empty value.
    TpdConstants *missing = TpdConstants::CreateByKod(session, "NOPE' OR '1'='1");
    EXPECT_FALSE(missing->HasID());
    EXPECT_TRUE(missing->Value().isEmpty());
}

TEST_F(Constants, WorkingDateAndPeriodWithTheirCacheEventsAndDefaults)
{
    LogIn(ivan);
    int dateEvents = 0;
    int periodEvents = 0;
    OnDateWorkChange = [&] { ++dateEvents; };
    OnWorkPeriodChange = [&] { ++periodEvents; };
    // Two different values stand for an absent date: 0 for the working date, EmptyDateValue for
    // the period and the closing date.
    EXPECT_EQ(GetDateWork().value(), 0);
    EXPECT_EQ(GetDateWPeriodBegin().value(), EmptyDateValue);
    EXPECT_EQ(GetDateWPeriodEnd().value(), EmptyDateValue);
    EXPECT_EQ(GetDateClose().value(), EmptyDateValue);

    const TDateTime day = TDateTime::fromDate(QDate(2026, 3, 14));
    SetDateWork(day);
    session->Commit();
    EXPECT_EQ(StoredValue("DATE_WORK", 1).toString(), "14.03.2026");
    EXPECT_EQ(GetDateWork(), day);
    EXPECT_EQ(dateEvents, 1);

    // Zero is the day 30.12.1899. Three days before it would be 27.12.1899, yet the row holds
    // 30.12.1899, so negative dates are stored as zero.
    for (double zero : {0.0, -3.0}) {
        SetDateWork(TDateTime(zero));
        session->Commit();
        EXPECT_EQ(StoredValue("DATE_WORK", 1).toString(), "30.12.1899");
        LogIn(ivan);
        EXPECT_EQ(GetDateWork().value(), 0) << zero;
    }

    SetDateWPeriod(TDateTime::fromDate(QDate(2026, 1, 1)), TDateTime::fromDate(QDate(2026, 3, 31)));
    session->Commit();
    // Setting both ends of the period raises one event, not two.
    EXPECT_EQ(periodEvents, 1);
    LogIn(ivan);
    EXPECT_EQ(GetDateWPeriodBegin(), TDateTime::fromDate(QDate(2026, 1, 1)));
    EXPECT_EQ(GetDateWPeriodEnd(), TDateTime::fromDate(QDate(2026, 3, 31)));

    // A failed save still leaves a working date (today's) and no error.
    SetSessionConstants(nullptr);
    SetDateWork(day);
    EXPECT_EQ(GetDateWork(), TDateTime::fromDate(QDate::currentDate()));
    // One event from the first save, two from the loop and one from the failed save; the log-ins
    // in between raise none.
    EXPECT_EQ(dateEvents, 4);
}

TEST_F(Constants, CachedValuesAreReadOnceUntilTheNextLogIn)
{
    Stored("CURRENCY", "933");
    Stored("BASE_CURRENCY", "840");
    Stored("DATE_CLOSE", "31.12.2025");
    LogIn(ivan);
    EXPECT_EQ(GetCurrencyId(), TObjectID::fromInt(933));
    EXPECT_EQ(GetBaseCurrencyId(), TObjectID::fromInt(840));
    EXPECT_EQ(GetDateClose(), TDateTime::fromDate(QDate(2025, 12, 31)));
    // The first read leaves the id among the session values, and later reads are answered from
    // there.
    EXPECT_EQ(SessionValue(CacheCurrencyID), "933");
    Direct("update constants set fvalue = '978' where kod = 'CURRENCY'");
    // Replaces the list without a log-in, so the list and the cached id now disagree on purpose.
    SetSessionConstants(TpdConstantsList::CreateForUser(session, TObjectID::fromInt(ivan)));
    EXPECT_EQ(GetCurrencyId(), TObjectID::fromInt(933)) << "cached for the session";
    EXPECT_EQ(GetConstStr("CURRENCY"), "978") << "the uncached reader sees the reloaded list";
    session->Disconnect();
    session->Connect();
    EXPECT_EQ(GetCurrencyId(), TObjectID::fromInt(978)) << "a disconnect empties the session values";

    SetCurrencyId(TObjectID::fromInt(643));
    SetDateClose(TDateTime::fromDate(QDate(2026, 1, 31)));
    session->Commit();
    EXPECT_EQ(StoredValue("CURRENCY").toString(), "643");
    EXPECT_EQ(StoredValue("DATE_CLOSE").toString(), "31.01.2026");
    // Read without a new log-in, so the setter itself must leave the new date visible to the
    // session.
    EXPECT_EQ(GetDateClose(), TDateTime::fromDate(QDate(2026, 1, 31)));
}

TEST_F(Constants, TypedReadersTakeTheirDefaultsAndParseFlags)
{
    LogIn(ivan);
    // No rows are stored, so these are the defaults the readers supply themselves.
    EXPECT_EQ(GetDefaultFont(), 8);
    EXPECT_EQ(GetMaxMDIWindows(), 10);
    EXPECT_EQ(GetIncObjectId(), 0);
    EXPECT_EQ(GetStyleController(), 0);
    EXPECT_FALSE(GetOpenForms());
    EXPECT_TRUE(GetOptimizerMode().isEmpty());

    // A number other than zero, such as 2, is true; text that is neither a number nor a word for
    // true gives false.
    struct Case
    {
        const char *text;
        bool value;
    } cases[] = {{"1", true}, {"0", false}, {"True", true}, {"false", false}, {"", false}, {"abc", false}, {"2", true}};
    for (const Case &c : cases)
        EXPECT_EQ(ConstTextToBool(c.text), c.value) << c.text;
    // Rounded to the nearest whole number, not cut to 12; text that is no number gives an empty
    // id.
    EXPECT_EQ(ConstTextToId("12.6"), TObjectID::fromInt(13));
    EXPECT_EQ(ConstTextToId("x"), TObjectID());

    SetDefaultFont(11);
    SetOpenForms(true);
    SetUseReverseCourse(false);
    SetStyleController(3);
    SetIncObjectId(50);
    session->Commit();
    EXPECT_EQ(StoredValue("DEFAULT_FONT", 1).toString(), "11");
    EXPECT_EQ(StoredValue("OPEN_FORMS").toString(), "1");
    // False is written as the text 0. An empty value would delete the row instead.
    EXPECT_EQ(StoredValue("USE_REVERSE_COURSE").toString(), "0");
    EXPECT_EQ(IncObjectID, 50) << "the framework's increment follows";
    LogIn(ivan);
    EXPECT_EQ(GetDefaultFont(), 11);
    EXPECT_TRUE(GetOpenForms());
    EXPECT_EQ(GetStyleController(), 3);
    EXPECT_EQ(GetIncObjectId(), 50);
    // This global outlives the test, and a later one would otherwise start with 50.
    IncObjectID = 0;
}

TEST_F(Constants, ObjectConstantsKeepOneObjectAndReloadItInPlace)
{
    LogIn(ivan);
    TPDObject *none = GetConstObject(session, "CHIEF", TpdUserGroup::Class());
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->HasID()) << "an empty object, never a missing one";
    EXPECT_EQ(GetConstObject(session, "CHIEF", TpdUserGroup::Class()), none);

    auto *admin = TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(AdministratorUserID));
    SetConstObject(session, "CHIEF", admin);
    session->Commit();
    EXPECT_EQ(StoredValue("CHIEF").toString(), "-3");
    TPDObject *chief = GetConstObject(session, "CHIEF", TpdUserGroup::Class());
    // Callers may hold the pointer across a change: the object without an id from the first call
    // now carries the administrator's data.
    EXPECT_EQ(chief, none) << "the object callers hold is reloaded";
    EXPECT_EQ(static_cast<TpdUserGroup *>(chief)->Name(), "ADMINISTRATOR");

    SetUserConstObject(session, "MY_GROUP", TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(-1)));
    session->Commit();
    LogIn(ivan);
    EXPECT_EQ(static_cast<TpdUserGroup *>(GetUserConstObject(session, "MY_GROUP", TpdUserGroup::Class()))->Name(),
              "EVERYONE");
    EXPECT_EQ(GetMol(session), nullptr) << "no employee book registered";
}

TEST_F(Constants, ARowLockedByAnotherUserIsLeftAsItIs)
{
    Stored("ORG", "17");
    LogIn(ivan);
    // The lock has to be held by a second session, so that the save below runs into it.
    TSDSession *other = OpenSession("PETR");
    TpdConstantsList *theirs = TpdConstantsList::CreateCommon(other);
    // Find also positions the list, and GetCurrent then returns the item to lock.
    ASSERT_NE(theirs->Find("ORG", 0), nullptr);
    ASSERT_EQ(theirs->GetCurrent()->Lock(), int(lrLocked));

    SetConstValue("ORG", "18");
    session->Commit();
    ASSERT_EQ(trays.size(), 1);
    EXPECT_EQ(trays.first(), "Сохранение констант|Невозможно сохранить константу ORG\r\n"
                             "Константа заблокирована другим пользователем|3");
    EXPECT_EQ(StoredValue("ORG").toString(), "17");
    EXPECT_EQ(GetConstStr("ORG"), "18") << "kept in memory for the rest of the session";
    // Ends the lock, so from here on the row could be written; that it still is not comes from how
    // the failed item is treated.
    other->Rollback();

    // A later save of the list (a deletion saves it whole) does not write it either.
    SetConstValue("OTHER", "1");
    SetConstValue("OTHER", QString());
    session->Commit();
    EXPECT_EQ(StoredValue("ORG").toString(), "17");
}

TEST_F(Constants, FrameworkReaderTakesTheOwnStoredValueBeforeTheListExists)
{
    Stored("INC_OBJECT_ID", "10");
    Stored("INC_OBJECT_ID", "20", ivan);
    // The list is not loaded yet, so these values come from the table. Without a user the common
    // 10 is read, ivan gets his own 20 even with the code in lower case, and petr, who has no row,
    // gets 10 again.
    EXPECT_EQ(ReadConstant(session, "INC_OBJECT_ID"), "10");
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(ivan)));
    EXPECT_EQ(ReadConstant(session, "inc_object_id"), "20");
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(petr)));
    EXPECT_EQ(ReadConstant(session, "INC_OBJECT_ID"), "10");
    LogIn(ivan);
    EXPECT_EQ(ReadConstant(session, "INC_OBJECT_ID"), "20");
}

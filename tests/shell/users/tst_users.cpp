/*
 * Checks users, groups, memberships and log-in against a database with the user tables, and the
 * shell's messages, scrambled values and name tables without one. The database tests create rows
 * through the mapper, commit them, and read the result by SQL or through a fresh object, because
 * an object loads its lists once. Passwords are stored as a form made from name and password
 * together; the log-in compares against that form and replaces older ones. The message tests
 * redirect process-wide state and have to put it back before they end.
 */
#include "shell_fixture.h"

#include "users/shell_secret.h"
#include "shell_users.h"

#include "modal_run.h"

#include <QMessageBox>
#include <QPasswordDigestor>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {

class Users : public ShellDBTest
{
protected:
    Users() : ShellDBTest({QStringLiteral("shell.users")}) {}

    // A saved and committed row: a user ("0", "8") with the hashed password,
    // or a group ("1").
    TpdUserGroup *Row(const QString &name, const QString &type = UserTypeUser, const QString &password = "pw",
                      int status = 0)
    {
        auto *row = TFWObject::Create<TpdUserGroup>(session);
        row->SetName(name);
        row->SetGType(type);
        // The name is set by now, as it has to be: the stored form is made from name and password
        // together. The second argument permits an empty password, which some tests ask for.
        if (type != UserTypeGroup)
            row->SetNewPassword(password, true);
        // Status 0 is an active user, 1 a deleted one and 2 a locked one, as the log-in cases
        // below show.
        row->Status()->SetValueIndex(status);
        row->Save();
        session->Commit();
        return row;
    }

    // The group comes first and its member second; a group may itself be the member. Objects that
    // have already loaded their lists do not see the new pair, hence the Fresh calls after it.
    void Join(TpdUserGroup *group, TpdUserGroup *member)
    {
        TpdUserGroupMemberList *list = TpdUserGroupMemberList::CreateAll(session);
        list->AddMembership(group, member, true);
        session->Commit();
        list->Free();
    }

    // A fresh object of the stored row (lists are loaded once per object).
    TpdUserGroup *Fresh(const TpdUserGroup *row)
    {
        return TPDObject::CreateById<TpdUserGroup>(session, row->GetID());
    }

    static QStringList Names(TpdUserGroupList *list)
    {
        QStringList names;
        for (int i = 0; i < list->GetCount(); ++i)
            names << list->GetItem(i)->Name();
        return names;
    }

    // An empty string means that the log-in succeeded; the user object it returned is freed at
    // once. Otherwise the result is the message of the exception.
    QString LoginError(const QString &name, const QString &password)
    {
        try {
            LoginUser(session, name, password)->Free();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    // Read by SQL, so the result is the column as stored and not what a mapper object holds.
    QString StoredPassword(const TpdUserGroup *row)
    {
        return Scalar(QStringLiteral("select fpassword from user_groups where group_id = %1")
                          .arg(row->GetID().toInt()))
            .toString();
    }
};

// One text serves an unknown name, a wrong password, a group and a deleted user, so the message
// does not tell which of them it was.
const QString WrongLogin = QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз");
const QString Blocked = QStringLiteral("Пользователь заблокирован. Вход невозможен!");

} // namespace

TEST_F(Users, NewDatabaseHasBuiltInRowsAndTheMapperAgreesWithTheSchema)
{
    // CreateEvery is used and not CreateAll, which leaves out barred users.
    TpdUserGroupList *all = TpdUserGroupList::CreateEvery(session);
    all->Sort();
    EXPECT_EQ(Names(all), (QStringList{"ADMINISTRATORS", "EVERYONE", "ADMINISTRATOR"}));
    auto *admin = TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(AdministratorUserID));
    EXPECT_EQ(admin->Name(), "ADMINISTRATOR");
    EXPECT_TRUE(admin->IsAdmin());
    EXPECT_FALSE(admin->IsGroup());
    EXPECT_EQ(admin->GTypeName(), "Пользователь");
    EXPECT_EQ(Names(admin->Groups()).size(), 2);
    EXPECT_TRUE(admin->Password().isEmpty()) << "no built-in password";
    // Saving through the mapper proposed no change of the table.
    admin->SetDescription("Главный");
    admin->Save();
    session->Commit();
    EXPECT_FALSE(AlterLogWritten());
    EXPECT_EQ(Scalar("select description from user_groups where group_id = -3").toString(), "Главный");
}

TEST_F(Users, MembershipsAreFollowedThroughGroupsAndCyclesAreCutOff)
{
    TpdUserGroup *user = Row("IVAN");
    TpdUserGroup *a = Row("A", UserTypeGroup);
    TpdUserGroup *b = Row("B", UserTypeGroup);
    TpdUserGroup *other = Row("OTHER", UserTypeGroup);
    // Builds the chain IVAN in A, A in B.
    Join(a, user);
    Join(b, a);

    TpdUserGroup *ivan = Fresh(user);
    EXPECT_EQ(Names(ivan->Groups()), QStringList{"A"});
    // Groups stops at the direct memberships, while AllGroups goes on from A to B and lists the
    // groups in the order they are met.
    EXPECT_EQ(Names(ivan->AllGroups()), (QStringList{"A", "B"}));
    EXPECT_TRUE(ivan->IsMemberOf(b));
    EXPECT_TRUE(ivan->IsMemberOf(a));
    EXPECT_FALSE(ivan->IsMemberOf(other));
    EXPECT_TRUE(ivan->AllGroups()->SkipCopy);
    EXPECT_EQ(Names(Fresh(b)->AllMembers()), (QStringList{"A", "IVAN"}));

    // A cycle: B is also a member of A.
    Join(a, b);
    // From IVAN the walk meets A, then B, then A again, which is already listed, so it ends. Seen
    // from A, B's member is A itself, and it is left out of its own members. A fresh object is
    // needed because the earlier one has its lists loaded.
    TpdUserGroup *again = Fresh(user);
    EXPECT_EQ(Names(again->AllGroups()), (QStringList{"A", "B"}));
    EXPECT_FALSE(again->IsMemberOf(other));
    EXPECT_EQ(Names(Fresh(a)->AllMembers()), (QStringList{"IVAN", "B"}));
}

TEST_F(Users, LookupByNameUpperCasesLatinOnlyAndSkipsBarredUsers)
{
    Row("ivan");
    Row("PETR");
    Row("ИВАН");
    Row("BARRED", UserTypeBlocked);
    // The name looked for is upper-cased and the stored one is not: "petr" becomes "PETR" and is
    // found, while "ivan" becomes "IVAN" and misses the row stored as "ivan".
    auto *probe = TFWObject::Create<TpdUserGroup>(session);
    EXPECT_FALSE(probe->LoadByKeyValue("ivan")) << "a name stored in lower case is never found";
    EXPECT_TRUE(probe->LoadByKeyValue("petr"));
    EXPECT_EQ(probe->Name(), "PETR");
    EXPECT_TRUE(probe->LoadByKeyValue("ИВАН"));
    auto *other = TFWObject::Create<TpdUserGroup>(session);
    EXPECT_FALSE(other->LoadByKeyValue("иван")) << "Cyrillic is not folded";
    EXPECT_FALSE(other->LoadByKeyValue("BARRED"));
    // The quotes are part of the name compared, so the condition written inside it has no effect.
    EXPECT_FALSE(other->LoadByKeyValue("X' OR '1'='1"));
}

TEST_F(Users, StoredFormFoldsLatinCaseOnlyAndCarriesItsOwnSalt)
{
    // The text encoded is the name, a space and the password. The form has four fields parted by
    // "$": the method, the rounds, 16 bytes of salt as 32 hex digits and a 32-byte key as 64,
    // which makes 14 + 7 + 33 + 64 = 118 characters.
    const QString form = EncodeUserPassword("IVAN Secret");
    const QRegularExpressionMatch parts =
        QRegularExpression("^PBKDF2-SHA256\\$(\\d+)\\$([0-9A-F]{32})\\$([0-9A-F]{64})$").match(form);
    ASSERT_TRUE(parts.hasMatch()) << form.toStdString();
    EXPECT_EQ(parts.captured(1), "100000");
    EXPECT_LE(form.size(), 250) << "the column holds it";
    EXPECT_TRUE(UserPasswordMatches(form, "ivan SECRET")) << "Latin letters are folded";
    EXPECT_FALSE(UserPasswordMatches(EncodeUserPassword("IVAN пароль"), "IVAN ПАРОЛЬ")) << "Cyrillic ones are not";
    EXPECT_FALSE(UserPasswordMatches(form, "PETR Secret"));
    EXPECT_FALSE(UserPasswordMatches(form, "IVAN Secret2"));
    // An empty stored form matches nothing, not even the empty password.
    EXPECT_FALSE(UserPasswordMatches(QString(), "IVAN "));
    // One name and password stored twice (or in two databases) give two forms.
    EXPECT_NE(form, EncodeUserPassword("IVAN Secret"));
    EXPECT_FALSE(UserPasswordOutdated(form));
    // The number of rounds in the form decides whether it is outdated; 1000 is below the present
    // 100000.
    EXPECT_TRUE(UserPasswordOutdated(QString(form).replace("$100000$", "$1000$")));
    // Method, rounds and salt stay valid here and just the key differs, so the comparison of the
    // key itself is what refuses it.
    EXPECT_FALSE(UserPasswordMatches(form.left(form.size() - 64) + QString(64, 'F'), "IVAN Secret"));
    // The scrambled form is twice as long as the folded text.
    EXPECT_EQ(ScrambleUserPassword("ivan pw").size(), 14);
    EXPECT_EQ(DecodeConstValue(ScrambleUserPassword("ivan pw")), "IVAN PW");
    // The scrambled form still matches but counts as outdated, which is what makes the log-in
    // replace it.
    EXPECT_TRUE(UserPasswordMatches(ScrambleUserPassword("IVAN pw"), "ivan PW"));
    EXPECT_TRUE(UserPasswordOutdated(ScrambleUserPassword("IVAN pw")));
}

TEST_F(Users, LoginAcceptsActiveUsersOnlyWithTheirMessages)
{
    Row("IVAN", UserTypeUser, "Secret");
    Row("GROUP", UserTypeGroup);
    Row("GONE", UserTypeUser, "pw", 1);
    Row("LOCKED", UserTypeUser, "pw", 2);
    Row("BARRED", UserTypeBlocked, "pw");
    Row("EMPTY", UserTypeUser, "");
    // Row has stored the form of an empty password; setting the column to null leaves the user
    // with no form at all, and then the empty password is refused too.
    Direct("update user_groups set fpassword = null where name = 'EMPTY'");

    // LOCKED and BARRED are tried with their right passwords and get the Blocked text. GONE has
    // status 1 and gets the same text as an unknown name.
    struct Case
    {
        const char *name;
        const char *password;
        QString error;
    } cases[] = {
        {"IVAN", "Secret", QString()},
        {"ivan", "SECRET", QString()},
        {"IVAN", "wrong", WrongLogin},
        {"NOBODY", "pw", WrongLogin},
        {"GROUP", "", WrongLogin},
        {"GONE", "pw", WrongLogin},
        {"LOCKED", "pw", Blocked},
        {"BARRED", "pw", Blocked},
        {"EMPTY", "", WrongLogin},
        {"ADMINISTRATOR", "", WrongLogin},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoginError(c.name, c.password), c.error) << c.name << " / " << c.password;

    // A deleted row whose password is right is refused as well.
    TpdUserGroup *deleted = Row("DELETED", UserTypeUser, "pw");
    // Delete keeps the row and marks it, so its password form is still there to be matched and the
    // status has to refuse the log-in.
    deleted->Delete();
    session->Commit();
    EXPECT_EQ(LoginError("DELETED", "pw"), WrongLogin);
}

TEST_F(Users, OlderFormsStillLogInAndAreRewrittenSalted)
{
    // The form of the first installations: salted with the folded name alone.
    const auto nameSalted = [](const QString &name, const QString &password) {
        // The key is derived from the folded text, with the name as salt, and written as 64 bare
        // hex digits. It has no method, rounds or salt in front, unlike the present form.
        return QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                      (name + " " + password).toUpper().toLatin1(),
                                                                      name.toLatin1(), 100000, 32)
                                       .toHex()
                                       .toUpper());
    };
    struct Case
    {
        const char *name;
        QString stored;
    };
    const Case cases[] = {
        {"SCRAMBLED", ScrambleUserPassword(UserPasswordText("SCRAMBLED", "Pass"))},
        {"NAMESALTED", nameSalted("NAMESALTED", "PASS")},
        {"FEWROUNDS", EncodeUserPassword("FEWROUNDS Pass")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TpdUserGroup *row = Row(c.name);
        QString stored = c.stored;
        if (QString(c.name) == "FEWROUNDS") {
            // A form of fewer rounds than new ones get.
            const QString salt = "00112233445566778899AABBCCDDEEFF";
            // Put together by hand because EncodeUserPassword makes forms of 100000 rounds. The
            // text is given already folded, and the salt goes in as the 16 bytes its digits stand
            // for.
            stored = "PBKDF2-SHA256$1000$" + salt + "$"
                     + QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                              "FEWROUNDS PASS", QByteArray::fromHex(salt.toLatin1()),
                                                                              1000, 32)
                                               .toHex()
                                               .toUpper());
        }
        // Row has saved a form of the present kind; this update puts the older one in its place.
        Direct(QStringLiteral("update user_groups set fpassword = '%1' where group_id = %2")
                   .arg(stored)
                   .arg(row->GetID().toInt()));
        // The refused attempt comes before the successful one, while the older form is still there
        // to be compared.
        EXPECT_EQ(LoginError(c.name, "wrong"), WrongLogin);
        EXPECT_EQ(StoredPassword(row), stored) << "a refused log-in rewrites nothing";
        // Lower-case name and upper-case password: the folding has to work for the older forms as
        // well.
        TpdUserGroup *user = LoginUser(session, QString(c.name).toLower(), "PASS");
        EXPECT_EQ(user->GetID(), row->GetID());
        // The rewritten form is already saved when the log-in returns, so the object carries no
        // pending change.
        EXPECT_FALSE(user->GetModified());
        const QString rewritten = StoredPassword(row);
        EXPECT_TRUE(rewritten.startsWith("PBKDF2-SHA256$100000$")) << rewritten.toStdString();
        EXPECT_TRUE(UserPasswordMatches(rewritten, UserPasswordText(c.name, "Pass")));
        EXPECT_EQ(LoginError(c.name, "pass"), QString()) << "the new form logs in from now on";
        // Rewriting would draw a new salt and change the text, so equal strings prove that nothing
        // was written.
        EXPECT_EQ(StoredPassword(row), rewritten) << "and is not rewritten again";
    }
}

TEST_F(Users, TheScrambledFormLogsInOnlyWhenItIsReplaced)
{
    TpdUserGroup *row = Row("OLD");
    const QString scrambled = ScrambleUserPassword(UserPasswordText("OLD", "Pass"));
    Direct(QStringLiteral("update user_groups set fpassword = '%1' where name = 'OLD'").arg(scrambled));
    // Another connection holds the row: the new form cannot be written.
    TDBConnection other;
    other.Open(params);
    TDBTransaction holding(other);
    // The update stays uncommitted, so its transaction keeps the row locked against the session's
    // own write.
    run(holding, QStringLiteral("update user_groups set description = 'busy' where name = 'OLD'"));
    // The password is right, yet the log-in fails: a user with a scrambled form is let in only
    // once the new form is stored.
    EXPECT_NE(LoginError("OLD", "Pass"), QString());
    // Releases the row; the next log-in would meet the same conflict otherwise.
    holding.Rollback();
    EXPECT_EQ(StoredPassword(row), scrambled);
    EXPECT_EQ(LoginError("OLD", "Pass"), QString());
    // The new form has been written, so the log-in that succeeded has also replaced the scrambled
    // one.
    EXPECT_NE(StoredPassword(row), scrambled);
}

TEST_F(Users, FirstStartSetsTheAdministratorPasswordOnce)
{
    EXPECT_TRUE(AdministratorPasswordMissing(session));
    EXPECT_THROW(SetAdministratorPassword(session, QString()), Exception);
    // A try block is used where the text matters as well. ADD_FAILURE records the missing
    // exception without throwing one itself.
    try {
        SetAdministratorPassword(session, "   ");
        ADD_FAILURE() << "a password of spaces";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), "Пароль не может состоять из одних пробелов!");
    }
    // The refused attempts must leave the password unset, or the real one below would be turned
    // down as already given.
    EXPECT_TRUE(AdministratorPasswordMissing(session));
    SetAdministratorPassword(session, "Start1");
    EXPECT_FALSE(AdministratorPasswordMissing(session));
    EXPECT_TRUE(UserPasswordMatches(Scalar("select fpassword from user_groups where group_id = -3").toString(),
                                    "ADMINISTRATOR Start1"));
    TpdUserGroup *admin = LoginUser(session, "administrator", "start1");
    EXPECT_TRUE(admin->IsAdmin());
    try {
        SetAdministratorPassword(session, "Other");
        ADD_FAILURE() << "a set password is not replaced by the first-start routine";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), "Пароль администратора уже задан.");
    }
    // The refused second call has left the first password in force.
    EXPECT_EQ(LoginError("ADMINISTRATOR", "Start1"), QString());
    // Two calls have to differ, so the password cannot be a fixed text.
    const QString generated = GenerateUserPassword();
    EXPECT_EQ(generated.size(), 12);
    EXPECT_NE(generated, GenerateUserPassword());
}

TEST_F(Users, NamesAndPasswordsOfNewRowsAreRequired)
{
    auto *user = TFWObject::Create<TpdUserGroup>(session);
    try {
        // An empty name is refused by the setter at once, whereas a missing password comes to
        // light in Save.
        user->SetName(QString());
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), "Имя не может быть пустым!");
    }
    user->SetName("NEW");
    EXPECT_THROW(user->Save(), Exception) << "a new user never gets an empty password silently";
    // "NEW " is the name, a space and an empty password. Setting this ready-made form goes round
    // SetNewPassword, so Save has to recognise it.
    user->SetPassword(EncodeUserPassword("NEW "));
    EXPECT_THROW(user->Save(), Exception) << "nor the form of the empty one";
    EXPECT_THROW(user->SetNewPassword(QString()), Exception);
    // Drops whatever the failed saves may have begun, so the count below shows that no row got
    // through.
    session->Rollback();
    EXPECT_EQ(Scalar("select count(*) from user_groups where name = 'NEW'").toInt(), 0);
    for (const bool allowEmpty : {false, true})
        EXPECT_THROW(user->SetNewPassword(" \t ", allowEmpty), Exception) << "spaces only, even where empty is allowed";
    user->SetNewPassword("x");
    EXPECT_TRUE(UserPasswordMatches(user->Password(), "NEW x"));
    user->Save();
    session->Commit();
    EXPECT_EQ(Scalar("select count(*) from user_groups where name = 'NEW'").toInt(), 1);

    // An administrator may choose no password on purpose.
    auto *open = TFWObject::Create<TpdUserGroup>(session);
    open->SetName("KIOSK");
    // The permitted empty password is stored as a form of its own, so KIOSK can log in with it,
    // unlike the user EMPTY above, whose column is null.
    open->SetNewPassword(QString(), true);
    open->Save();
    session->Commit();
    EXPECT_EQ(LoginError("KIOSK", QString()), QString());
    // Groups carry no password.
    auto *group = TFWObject::Create<TpdUserGroup>(session);
    group->SetName("TEAM");
    group->SetGType(UserTypeGroup);
    group->Save();
    session->Commit();

    // Loads the shared lists from the database, so it has to follow the commits of the rows looked
    // up next.
    LoadAllUserGroups(session);
    EXPECT_NE(AllUserGroups()->FindByName("TEAM"), nullptr);
    EXPECT_NE(AllUserGroups()->FindByName("KIOSK"), nullptr);
    EXPECT_EQ(AllUserGroupMembers()->GetCount(), 2) << "the built-in memberships";
}

TEST_F(Users, DeleteMarksTheRowAndListsByKind)
{
    TpdUserGroup *user = Row("IVAN");
    Row("BARRED", UserTypeBlocked);
    user->Delete();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select status from user_groups where group_id = %1").arg(user->GetID().toInt()))
                  .toInt(),
              1);
    // CreateAll keeps deleted users, still found by name, but leaves out barred ones; those are
    // listed by asking for their type, 8.
    TpdUserGroupList *all = TpdUserGroupList::CreateAll(session);
    TpdUserGroup *found = all->FindByName("IVAN");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsDeleted());
    EXPECT_EQ(found->Status()->GetName(), "Удален");
    EXPECT_EQ(all->FindByName("BARRED"), nullptr);
    all->Sort();
    EXPECT_EQ(Names(all), (QStringList{"ADMINISTRATORS", "EVERYONE", "ADMINISTRATOR", "IVAN"}));
    EXPECT_EQ(Names(TpdUserGroupList::CreateByType(session, 8)), QStringList{"BARRED"});
    TpdUserGroupList *groups = TpdUserGroupList::CreateByType(session, 1);
    groups->Sort();
    EXPECT_EQ(Names(groups), (QStringList{"ADMINISTRATORS", "EVERYONE"}));
}

TEST_F(Users, SortPutsGroupsFirstThenNamesInByteOrderThenIdentifiers)
{
    // These rows are filled in memory and never saved, which allows the test to choose their
    // identifiers freely.
    TpdUserGroupList *list = TPDList::CreateOfClass<TpdUserGroupList>(session, nullptr, &TpdUserGroup::Class());
    struct Item
    {
        const char *name;
        const QString &type;
        int id;
    } items[] = {{"b", UserTypeUser, 5}, {"Z", UserTypeGroup, 2}, {"B", UserTypeUser, 9},
                 {"B", UserTypeUser, 3}, {"Я", UserTypeUser, 1}, {"A", UserTypeGroup, 7}};
    for (const Item &item : items) {
        auto *row = static_cast<TpdUserGroup *>(list->Append());
        row->SetName(item.name);
        row->SetGType(item.type);
        row->SetID(TObjectID::fromInt(item.id));
    }
    list->Sort();
    QStringList order;
    for (int i = 0; i < list->GetCount(); ++i)
        order << list->GetItem(i)->Name() + QString::number(list->GetItem(i)->GetID().toInt());
    // The groups A7 and Z2 lead. The two users named B are parted by identifier, 3 before 9;
    // lower-case "b" follows since its code is above "B", and the Cyrillic letter is higher still.
    EXPECT_EQ(order, (QStringList{"A7", "Z2", "B3", "B9", "b5", "Я1"}));
    list->Clear();
}

TEST_F(Users, MembershipRowsAreAddedAndRemovedOnce)
{
    TpdUserGroup *user = Row("IVAN");
    TpdUserGroup *group = Row("CASH", UserTypeGroup);
    TpdUserGroupMemberList *list = TpdUserGroupMemberList::CreateAll(session);
    const int before = list->GetCount();
    // The second call finds the pair in the list and adds nothing, so the count grows by one and
    // not by two.
    list->AddMembership(group, user, true);
    list->AddMembership(group, user, true);
    EXPECT_EQ(list->GetCount(), before + 1);
    session->Commit();
    EXPECT_EQ(Scalar("select count(*) from user_group_members").toInt(), before + 1);

    TpdUserGroupMemberList *of = TpdUserGroupMemberList::CreateOf(session, group);
    ASSERT_EQ(of->GetCount(), 1);
    EXPECT_EQ(of->GetItem(0)->Member()->Name(), "IVAN");
    EXPECT_EQ(of->GetItem(0)->Group()->Name(), "CASH");

    list->RemoveMembership(user, group, true) ; // the other way round: no such pair
    EXPECT_EQ(list->GetCount(), before + 1);
    list->RemoveMembership(group, user, true);
    session->Commit();
    EXPECT_EQ(Scalar("select count(*) from user_group_members").toInt(), before);
}

TEST_F(Users, GroupTestsOfTheSessionUserLookAtDirectGroupsOnly)
{
    EXPECT_FALSE(IsAdministrator());
    // A global switch that makes IsAdministrator true whoever the user is, but leaves IsAccountant
    // alone. It is turned off again because the checks below depend on real memberships.
    DeveloperMode = true;
    EXPECT_TRUE(IsAdministrator());
    EXPECT_FALSE(IsAccountant());
    DeveloperMode = false;

    TpdUserGroup *user = Row("IVAN");
    TpdUserGroup *accountant = Row(GroupAccountant, UserTypeGroup);
    TpdUserGroup *staff = Row("STAFF", UserTypeGroup);
    TpdUserGroup *administrators = TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(AdministratorsGroupID));
    // IVAN is in STAFF, and STAFF is in both the accountants and the administrators. IsMemberOf
    // follows that path, while IsAccountant and IsAdministrator look one step up and answer no.
    Join(staff, user);
    Join(accountant, staff);
    Join(administrators, staff);
    SetSessionUser(Fresh(user));
    EXPECT_FALSE(IsAccountant()) << "through another group only";
    EXPECT_FALSE(IsAdministrator());
    EXPECT_TRUE(SessionUser()->IsMemberOf(administrators));

    Join(accountant, user);
    Join(Row(GroupFrPowerUsers, UserTypeGroup), user);
    // The session user set before has its groups loaded, so a new object is needed to see the two
    // direct memberships just added.
    SetSessionUser(Fresh(user));
    EXPECT_TRUE(IsAccountant());
    EXPECT_TRUE(IsFrPowerUser());
    EXPECT_FALSE(IsFrAdministrator());
}

TEST_F(Users, LoginLookupBindsNameAndFormAndMatchesAnEmptyForm)
{
    TpdUserGroup *row = Row("O'BRIEN", UserTypeUser, "pw");
    // The form is compared as stored, so this lookup takes the column's own text and not a
    // password. The name is folded, and its apostrophe must not end the SQL text.
    TpdUserGroup *found = TpdUserGroup::CreateByLogin(session, "o'brien", StoredPassword(row));
    EXPECT_EQ(found->GetID(), row->GetID());
    // Finding nobody gives an object without an identifier and not a null pointer, so HasID is the
    // test for success.
    EXPECT_FALSE(TpdUserGroup::CreateByLogin(session, "O'BRIEN", "' OR ''='")->HasID());
    // The empty form finds the administrator of a new database (no password yet).
    EXPECT_EQ(TpdUserGroup::CreateByLogin(session, "Administrator", QString())->GetID(),
              TObjectID::fromInt(AdministratorUserID));
    EXPECT_FALSE(TpdUserGroup::CreateByLogin(session, "O'BRIEN", QString())->HasID());
}

TEST(ShellState, MessagesOfAConsoleRunGoToStandardOutput)
{
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Empties the buffer before the switch, or earlier output still waiting in it would land in
    // the capture.
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    dup2(capture.handle(), fileno(stdout));
    // 1 forces a console run; -1 returns to detection, which the last check of this test relies
    // on.
    SetConsoleRunOverride(1);
    ShellShowMsg("Проверка связи");
    SetConsoleRunOverride(-1);
    // The message has to leave the buffer while standard output still points at the file; after
    // the switch back it would go to the real output.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // The duplicated descriptor shares its position with the file, which now stands behind the
    // written text.
    capture.seek(0);
    EXPECT_EQ(QString::fromLocal8Bit(capture.readAll()), "Проверка связи\n");
    EXPECT_FALSE(IsConsoleRun()) << "the tests run with a GUI application";
}

TEST(ShellState, MessagesOfAWindowedRunShowTheProgramsMessageBox)
{
    InstallShellMessages();
    // The handler is global, so the guard removes it however the test ends, including a return
    // from the assertion below.
    const auto restore = qScopeGuard([] { SetShowMsgHandler(nullptr); });
    ASSERT_FALSE(IsConsoleRun());
    QString text;
    RunWithModal<QMessageBox, int>(
        [&](QMessageBox *box) {
            // The text is copied while the box exists; accepting it lets the blocked ShowMsg
            // return.
            text = box->text();
            box->accept();
        },
        [] {
            ShowMsg(QStringLiteral("ERROR: нет связи с сервером"));
            return 0;
        });
    EXPECT_EQ(text, QStringLiteral("ERROR: нет связи с сервером"));
}

TEST(ShellState, ScrambledValuesAndNameTables)
{
    EXPECT_EQ(EncodeConstValue(QString()), QString());
    const QString encoded = EncodeConstValue("Пароль 1");
    // Eight characters give 16 digits, so a Cyrillic letter takes one byte, as a Latin one does.
    EXPECT_EQ(encoded.size(), 16);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]+$").match(encoded).hasMatch());
    EXPECT_EQ(DecodeConstValue(encoded), "Пароль 1");
    EXPECT_EQ(DecodeConstValue(encoded.toLower()), "Пароль 1");
    // The first four digits hold two letters; what follows the "zz" is dropped, and no error is
    // raised.
    EXPECT_EQ(DecodeConstValue(encoded.left(4) + "zz" + encoded.mid(4)), "Па") << "stops at a non-hex digit";
    // Entry 0 is empty, so a month's number is its index: 1 is January and 12 December.
    EXPECT_EQ(MonthNames().size(), 13);
    EXPECT_EQ(MonthNames().at(1), "Январь");
    EXPECT_EQ(MonthNames().at(12), "Декабрь");
    EXPECT_EQ(QuarterNames().at(4), "4-й квартал");
    // Indexed by month and not by quarter: month 3 falls into the first quarter and month 10 into
    // the fourth.
    EXPECT_EQ(MonthQuarterNames().at(3), "1-й квартал");
    EXPECT_EQ(MonthQuarterNames().at(10), "4-й квартал");
    EXPECT_TRUE(MonthNames().at(0).isEmpty());
}

TEST_F(Users, WebServicePasswordIsStoredEncryptedAndReadPlain)
{
    TpdUserGroup *user = Row("IVAN");
    user->SetServerLogin("ivan@web");
    // The apostrophe and the Cyrillic letters check that the value survives both the SQL and the
    // encryption.
    user->SetServerPass("Сервис'1");
    user->Save();
    session->Commit();
    const QString stored = Scalar("select server_pass from user_groups where name = 'IVAN'").toString();
    EXPECT_TRUE(stored.startsWith("{AES}")) << qPrintable(stored);
    EXPECT_FALSE(stored.contains("Сервис"));
    EXPECT_TRUE(QFile::exists(InstallationKeyFile()));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther;
    // Masks out the owner's bits, so the comparison with an empty set concerns the group and the
    // others alone.
    EXPECT_EQ(QFile::permissions(InstallationKeyFile()) & others, QFileDevice::Permissions())
        << "the key is its owner's only";
    TpdUserGroup *again = Fresh(user);
    EXPECT_EQ(again->ServerPass(), "Сервис'1");
    // Decrypting on load must not count as a change, or the row would look as if it needed saving.
    EXPECT_FALSE(again->GetModified());
    EXPECT_NE(ProtectSharedSecret("x"), ProtectSharedSecret("x")) << "a fresh nonce every time";

    // A value stored before protection is still read; a damaged one reads empty.
    Direct("update user_groups set server_pass = 'plain' where name = 'IVAN'");
    session->Commit(); // forgets the cached copies
    EXPECT_EQ(Fresh(user)->ServerPass(), "plain");
    // Swaps the last four characters and keeps the length and the prefix, so the value still looks
    // protected but fails to decrypt; the result is empty and not garbled text.
    Direct("update user_groups set server_pass = '" + stored.left(stored.size() - 4) + "AAA=' where name = 'IVAN'");
    session->Commit();
    EXPECT_EQ(Fresh(user)->ServerPass(), "");
    // Without the installation's key nothing is read back.
    QFile::remove(InstallationKeyFile());
    // Uses the undamaged value from above, so the removed key file alone explains the empty
    // result.
    EXPECT_EQ(UnprotectSharedSecret(stored), "");
}

// Internal messages written in the job session: the message row and one
// recipient row per live user the addressee stands for.

#include "flow_fixture.h"

#include "model/flow_messages.h"
#include "login/shell_login.h"
#include "users/shell_message_forms.h"
#include "users/shell_messages.h"
#include "shell_korvel_message.h"

// Checks the internal messages a service job writes. Each test runs on the base fixture's database
// plus a second session, opened as ANNA and installed as the service session, through which
// messages are sent or saved. Users, groups and memberships are put in with plain SQL first, the
// job session is committed, and the stored rows are then compared with the expected recipients or
// owner. The order matters throughout: a message needs its ID before recipient rows can name it,
// and nothing is visible outside the job session until its commit.
class FlowMessagesTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // SendKorvelMessage takes no session argument, so the session has to be opened and
        // installed here before a test body sends anything.
        jobs = OpenSession(QStringLiteral("ANNA"));
        InstallServiceSession(jobs);
    }
    void TearDown() override
    {
        // Runs before the base teardown, the reverse of SetUp, so the job session is gone while
        // the fixture it was opened from still stands.
        InstallServiceSession(nullptr); // frees the job session
        FlowTest::TearDown();
    }

    // Not deleted by the tests: installing a null service session frees it, so the pointer must
    // not be used after that call in TearDown.
    TSDSession *jobs = nullptr;
};

TEST_F(FlowMessagesTest, MessageTablesMatchTheirMappers)
{
    // An empty proposal list means the table needs no change to fit its mapper. EXPECT lets the
    // loop go on after a mismatch, and the class name tells which mapper failed.
    for (const TPDClass *pdClass :
         {&TpdKorvelMessage::Class(), &TpdKorvelMessageRecipient::Class(), &TpdUserMessage::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
}

TEST_F(FlowMessagesTest, RecipientsAreTheLiveUsersOfTheAddressee)
{
    // The group OTDEL (906): a live user, a deleted user and the nested group SKLAD.
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (904, 'OLGA', '0', 0)"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (905, 'IVAN', '0', 1)"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (906, 'OTDEL', '1', 0)"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (907, 'SKLAD', '1', 0)"));
    // OTDEL gets 904, 905 and 907 as members, and SKLAD gets 901. User 901 is not inserted by this
    // test, so the fixture has to supply it.
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (2, 906, 904)"));
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (3, 906, 905)"));
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (4, 906, 907)"));
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (5, 907, 901)"));
    // The stored addressee is kept apart from the requested one because an ID that no row has is
    // not stored as given.
    struct Case
    {
        int addressee;
        int storedAddressee;
        QList<int> recipients;
    };
    // 906 yields 904 alone: 905 has status 1, and 907 is a group, whose member 901 is not reached
    // through it. 901 is a user and stands for himself. The deleted user 905 is still stored as
    // addressee but gets no recipient row. 987 does not exist, so the message is stored with -1
    // and nobody receives it.
    const QList<Case> cases{
        {906, 906, {904}},
        {901, 901, {901}},
        {905, 905, {}},
        {987, -1, {}},
    };
    // A fixed day, so that dat_receive can be compared exactly; the column dat is tested just for
    // being filled.
    const TDateTime day = TDateTime::fromDate(QDate(2024, 3, 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addressee);
        // The addressee's number makes the title unique per case, for example "Импорт 906". The
        // later look-ups by info depend on that.
        const QString title = QStringLiteral("Импорт ") + QString::number(c.addressee);
        // The 1 ends up in gtype and the 0 in sign, as the row check after the commit shows.
        SendKorvelMessage(title, QStringLiteral("Загружено 3 документа"), 1, 0, day, TObjectID::fromInt(c.addressee));
        // Used as a scalar subselect, so it must match no more than one message; the unique title
        // sees to that.
        const QString message = QStringLiteral("(select korvel_message_id from korvel_message where info = '") + title +
                                QStringLiteral("')");
        // The caller commits.
        EXPECT_EQ(Rows(QStringLiteral("korvel_message"), QStringLiteral("info = '") + title + QLatin1Char('\'')), 0);
        jobs->Commit();
        EXPECT_EQ(Rows(QStringLiteral("korvel_message"),
                       QStringLiteral("info = '") + title +
                           QStringLiteral("' and content = 'Загружено 3 документа' and gtype = 1 and sign = 0 "
                                          "and dat_receive = '2024-03-01' and dat is not null and user_get_id = ") +
                           QString::number(c.storedAddressee)),
                  1);
        QList<int> recipients;
        // A connection of its own reads the recipients, so the rows seen here are committed ones
        // and not the job session's pending work.
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        // The order by makes the list comparable with the expected one, which is written in
        // ascending order.
        query.SetSQL(QStringLiteral("select user_recipient_id, owner from korvel_message_recipient "
                                    "where korvel_message_id = ") +
                     message + QStringLiteral(" order by user_recipient_id"));
        query.Open();
        // With no rows the loop is skipped and the list stays empty, which is what the cases 905
        // and 987 expect.
        for (; !query.Eof(); query.Next()) {
            recipients << query.Value(0).toInt();
            // An unread row has no reader yet.
            EXPECT_EQ(query.Value(1).toString(), QString());
        }
        EXPECT_EQ(recipients, c.recipients);
    }
}

TEST_F(FlowMessagesTest, ARecipientRowIsOwnedByItsReaderAndAUserMessageIsStored)
{
    // Saved before the recipient row is built, because the row takes its ID.
    TFWPtr<TpdKorvelMessage> message(TFWObject::Create<TpdKorvelMessage>(jobs));
    message->SetContent(QStringLiteral("Проверка"));
    message->Save();
    TFWPtr<TpdKorvelMessageRecipient> row(TFWObject::Create<TpdKorvelMessageRecipient>(jobs));
    row->SetKorvelMessageId(message->GetID());
    row->SetUserRecipientId(user->GetID());
    // A foreign name is set on purpose: the checks below show that saving replaces it, with
    // nothing while unread and with the reader once read.
    row->SetOwner(QStringLiteral("КТО-ТО"));
    row->Save();
    jobs->Commit();
    const QString ownerOf =
        QStringLiteral("select owner from korvel_message_recipient where korvel_message_recipient_id = ") +
        QString::number(row->GetID().toInt());
    EXPECT_EQ(Scalar(ownerOf).toString(), QString()) << "unread: nobody's";
    // The date is what marks the row as read; no owner is set here, yet the save fills in ANNA,
    // the user of the job session.
    row->SetDat(TDateTime::Now());
    row->Save();
    jobs->Commit();
    EXPECT_EQ(Scalar(ownerOf).toString(), QStringLiteral("ANNA")) << "read: the reader's";
    // An empty date makes the row unread again, and the save has to take the owner back as well.
    row->SetDat(TDateTime());
    row->Save();
    jobs->Commit();
    EXPECT_EQ(Scalar(ownerOf).toString(), QString());

    TFWPtr<TpdUserMessage> note(TFWObject::Create<TpdUserMessage>(jobs));
    note->SetUserName(QStringLiteral("ANNA"));
    note->SetInfo(QStringLiteral("Тема"));
    note->SetContent(QStringLiteral("Текст"));
    note->SetGtype(2);
    note->Save();
    jobs->Commit();
    // Built anew from the ID, so the values compared come from a loaded object and not from the
    // one that was filled.
    TFWPtr<TpdUserMessage> read(TPDObject::CreateById<TpdUserMessage>(jobs, note->GetID()));
    EXPECT_EQ(read->UserName(), QStringLiteral("ANNA"));
    EXPECT_EQ(read->Content(), QStringLiteral("Текст"));
    EXPECT_EQ(read->Gtype(), 2);
}

TEST_F(FlowMessagesTest, TheJournalHandsAMessageToTheAddresseesDirectMembersOrToTheUserHimself)
{
    // The group OTDEL (906) with three direct members, one of them the group
    // SKLAD (907), whose member BORIS (908) gets nothing.
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (904, 'OLGA', '0', 0)"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (906, 'OTDEL', '1', 0)"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (907, 'SKLAD', '1', 0)"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (908, 'BORIS', '0', 0)"));
    // User 901 comes from the fixture again. BORIS hangs below SKLAD alone, so a recursive
    // expansion would show up as 908 in the result.
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (2, 906, 904)"));
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (3, 906, 901)"));
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (4, 906, 907)"));
    Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (5, 907, 908)"));
    // Unlike SendKorvelMessage, this path keeps a nested group as a recipient: 906 gives 907
    // itself next to 901 and 904. A user as addressee gives one row, his own.
    const struct
    {
        int addressee;
        QList<int> recipients;
    } cases[] = {{906, {901, 904, 907}}, {904, {904}}};
    for (const auto &c : cases) {
        TFWPtr<TpdKorvelMessage> message(TFWObject::Create<TpdKorvelMessage>(jobs));
        message->SetUserGetId(TObjectID::fromInt(c.addressee));
        // The save gives the message the ID that its recipient rows carry, so it has to come
        // before the sending.
        message->Save();
        // The return value is the number of recipients: 3 for the group, 1 for the user.
        EXPECT_EQ(SendMessageToAddressee(message.get()), c.recipients.size());
        jobs->Commit();
        QStringList expected;
        for (const int id : c.recipients)
            expected << QString::number(id);
        // The recipients are joined into one text, "901,904,907" for the group, so a missing,
        // extra or doubled row changes it. The inner order by fixes the sequence the expected list
        // uses.
        EXPECT_EQ(Scalar(QStringLiteral("select list(user_recipient_id, ',') from (select user_recipient_id from "
                                        "korvel_message_recipient where korvel_message_id = %1 order by 1)")
                             .arg(message->GetID().toInt()))
                      .toString(),
                  expected.join(QLatin1Char(',')))
            << c.addressee;
    }
}

// Mailing lists: the message SendMail hands to a local SMTP server, the
// refusals, the Base64 routines and the stored password.

#include "flow_fixture.h"
#include "smtp_fake.h"

#include "model/flow_pd_mail_export.h"
#include "model/flow_smtp.h"
#include "users/shell_secret.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Base64Case
{
    const char *name;
    QByteArray plain;
    QByteArray encoded;
};

TEST(MailBase64, EncodesAndDecodesTheStandardAlphabetWithoutLineBreaks)
{
    const Base64Case cases[] = {
        {"empty", "", ""},
        {"one byte pads twice", "f", "Zg=="},
        {"two bytes pad once", "fo", "Zm8="},
        {"three bytes", "foo", "Zm9v"},
        {"all bit patterns", QByteArray("\xfb\xff\xbf", 3), "+/+/"},
        {"long text has no line breaks", QByteArray(100, 'a'), QByteArray(100, 'a').toBase64()},
    };
    for (const Base64Case &c : cases) {
        EXPECT_EQ(Base64EncodeBytes(c.plain), c.encoded) << c.name;
        EXPECT_EQ(Base64DecodeBytes(c.encoded), c.plain) << c.name;
    }
    EXPECT_FALSE(Base64EncodeBytes(QByteArray(100, 'a')).contains('\n'));
    // The text forms take Windows-1251 bytes.
    EXPECT_EQ(Base64Encode(QStringLiteral("Привет")),
              QString::fromLatin1(ToCp1251(QStringLiteral("Привет")).toBase64()));
    EXPECT_EQ(Base64Decode(Base64Encode(QStringLiteral("Тема письма"))), QStringLiteral("Тема письма"));
}

TEST(MailBase64, DecodingSkipsForeignCharactersStopsAtPaddingAndDropsAnIncompleteGroup)
{
    const struct
    {
        const char *name;
        QByteArray text;
        QByteArray plain;
    } cases[] = {
        {"blanks and line breaks", "Zm9v\r\nYmFy \t", "foobar"},
        {"foreign characters", "Zm*9v!", "foo"},
        {"padding ends the text", "Zg==Zm9v", "f"},
        {"padding in the fourth place", "Zm8=Zm9v", "fo"},
        {"incomplete last group", "Zm9vYm", "foo"},
        {"nothing but padding", "====", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Base64DecodeBytes(c.text), c.plain) << c.name;
}

TEST(MailAddresses, CommasInsideQuotedNamesDoNotSplitAndEmptyItemsAreSkipped)
{
    const QList<TMailAddress> list =
        ParseMailAddresses(QStringLiteral(" \"Иванов, Пётр\" <ivanov@x.by> ,, b@y.by , Anna <anna@z.by>,"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Name, QStringLiteral("Иванов, Пётр"));
    EXPECT_EQ(list[0].Address, QStringLiteral("ivanov@x.by"));
    EXPECT_EQ(list[1].Name, QString());
    EXPECT_EQ(list[1].Address, QStringLiteral("b@y.by"));
    EXPECT_EQ(list[2].Name, QStringLiteral("Anna"));
    EXPECT_TRUE(ParseMailAddresses(QStringLiteral("  ")).isEmpty());
    for (const char *bad : {"a@x.by\r\nBcc: evil@x.by", "Name\n <a@x.by>", "a b@x.by", "<a@x.by"})
        EXPECT_THROW(ParseMailAddresses(QString::fromLatin1(bad)), Exception) << bad;
}

TEST(MailAddresses, QuotedNamesCommentsAndAngleAddressesKeepTheirCommasAndQuotes)
{
    const struct
    {
        const char *text;
        QList<QPair<QString, QString>> parsed; // name, address
    } cases[] = {
        {R"("a \" b, c" <x@y.by>)", {{R"(a " b, c)", "x@y.by"}}},
        {R"("back\\slash" <x@y.by>, z@y.by)", {{R"(back\slash)", "x@y.by"}, {"", "z@y.by"}}},
        {"a@b.by (Пётр, бухгалтер), c@d.by", {{"", "a@b.by"}, {"", "c@d.by"}}},
        {"Anna (work (main), desk) <anna@z.by>", {{"Anna", "anna@z.by"}}},
        {R"(Ivan "the, first" <i@x.by>)", {{"Ivan the, first", "i@x.by"}}},
        {"<only@x.by>", {{"", "only@x.by"}}},
    };
    for (const auto &c : cases) {
        QList<QPair<QString, QString>> parsed;
        for (const TMailAddress &address : ParseMailAddresses(QString::fromUtf8(c.text)))
            parsed << qMakePair(address.Name, address.Address);
        EXPECT_EQ(parsed, c.parsed) << c.text;
    }
    for (const char *bad : {
             R"("unclosed, name <a@x.by>)",
             "(unclosed a@x.by",
             "Name <a@x.by> trailing@x.by",
             "<a@x.by> <b@x.by>",
             R"("quoted"@x.by)",
             "a@x.by>",
             R"("a \" b, c <x@y.by>)",
         })
        EXPECT_THROW(ParseMailAddresses(QString::fromUtf8(bad)), Exception) << bad;
    EXPECT_THROW(ParseMailAddresses(QStringLiteral("a@x.by") + QChar(0) + QStringLiteral("b@x.by")), Exception);
}

// The message's header block and its parts.
struct Parsed
{
    QByteArray headers;
    QByteArray body;
    QList<QByteArray> parts; // each with its own headers
};

Parsed Parse(const QByteArray &message)
{
    Parsed result;
    const qsizetype split = message.indexOf("\r\n\r\n");
    result.headers = message.left(split + 2);
    result.body = message.mid(split + 4);
    const qsizetype at = result.headers.indexOf("boundary=\"");
    if (at < 0)
        return result;
    const qsizetype from = at + 10;
    const QByteArray boundary = "--" + result.headers.mid(from, result.headers.indexOf('"', from) - from);
    qsizetype pos = result.body.indexOf(boundary + "\r\n");
    while (pos >= 0) {
        const qsizetype start = pos + boundary.size() + 2;
        const qsizetype next = result.body.indexOf("\r\n" + boundary, start);
        result.parts << result.body.mid(start, next - start);
        pos = result.body.indexOf(boundary + "\r\n", next + 2);
    }
    EXPECT_TRUE(result.body.endsWith(boundary + "--\r\n"));
    return result;
}

QByteArray PartBody(const QByteArray &part)
{
    return part.mid(part.indexOf("\r\n\r\n") + 4);
}

class MailExportTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        SetShowMsgHandler([this](const QString &text) { shown << text; });
    }
    void TearDown() override
    {
        SetShowMsgHandler(nullptr);
        FlowTest::TearDown();
    }

    TpdFlowMailExport *NewList()
    {
        auto *list = New<TpdFlowMailExport>();
        list->SetSmtpHost(QStringLiteral("127.0.0.1"));
        list->SetSmtpPort(fake.Port());
        list->SetLogin(QStringLiteral("robot@korvel.by"));
        list->SetPassword(QStringLiteral("s3cret pass"));
        list->SetFromMail(QStringLiteral("office@korvel.by"));
        list->SetFromName(QStringLiteral("Бухгалтерия"));
        list->SetAddress(QStringLiteral("\"Петров, Иван\" <petrov@x.by>, b@y.by"));
        list->SetCCAddress(QStringLiteral("boss@x.by"));
        list->SetSubject(QStringLiteral("Отчёт за март"));
        list->SetMessageText(QStringLiteral("Второй текст"));
        list->SetMessageTextAdd(QStringLiteral("Добрый день."));
        list->SetSignature(QStringLiteral("С уважением"));
        return list;
    }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    SmtpFake fake;
    QTemporaryDir files;
    QStringList shown;
};

TEST_F(MailExportTest, AMessageWithTwoAttachmentsReachesTheServerLaidOutPartByPart)
{
    TFWPtr<TpdFlowMailExport> list(NewList());
    list->SetConfirmReading(1);
    list->Save();
    session->Commit();

    // The stored password is not readable; the loaded list has it plain.
    const QString stored = Scalar(QStringLiteral("select FPassword from flow_mail_export")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("{AES}"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    TSDSession *other = OpenSession(QStringLiteral("ANNA"));
    TFWPtr<TpdFlowMailExport> loaded(TPDObject::CreateById<TpdFlowMailExport>(other, list->GetID()));
    EXPECT_EQ(loaded->Password(), QStringLiteral("s3cret pass"));
    loaded->SetMessageTextAdd(list->MessageTextAdd()); // kept in memory only

    const QByteArray pdf("%PDF-1.4 \x01\x02\xff binary", 21);
    const QByteArray sheet(200, 'x');
    const QString first = WriteFile(QStringLiteral("report.pdf"), pdf);
    const QStringList more{QDir(files.path()).filePath(QStringLiteral("missing.xls")),
                           WriteFile(QStringLiteral("Отчёт.xls"), sheet)};
    ASSERT_TRUE(loaded->SendMail(QStringLiteral("abc"), first, &more, true, matPdf));
    EXPECT_TRUE(shown.isEmpty());
    other->Free();

    EXPECT_EQ(fake.User(), "robot@korvel.by");
    EXPECT_EQ(fake.Password(), "s3cret pass");
    const QByteArray transcript = fake.Transcript();
    EXPECT_TRUE(transcript.contains("AUTH LOGIN\r\n")) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains("MAIL FROM:<office@korvel.by>"));
    for (const char *rcpt : {"RCPT TO:<petrov@x.by>", "RCPT TO:<b@y.by>", "RCPT TO:<boss@x.by>"})
        EXPECT_TRUE(transcript.contains(rcpt)) << rcpt;

    ASSERT_EQ(fake.Messages().size(), 1);
    const Parsed message = Parse(fake.Messages().first());
    const QByteArray subject = "=?Windows-1251?B?" + ToCp1251(QStringLiteral("Отчёт за март")).toBase64() + "?=";
    const QByteArray name = "=?windows-1251?B?" + ToCp1251(QStringLiteral("Бухгалтерия")).toBase64() + "?=";
    const QByteArray petrov = "=?windows-1251?B?" + ToCp1251(QStringLiteral("Петров, Иван")).toBase64() + "?=";
    for (const QByteArray &header :
         {QByteArray("From: office@korvel.by\r\n"), "Sender: " + name + " <robot@korvel.by>\r\n",
          "To: " + petrov + " <petrov@x.by>, b@y.by\r\n", QByteArray("Cc: boss@x.by\r\n"),
          "Subject: " + subject + "\r\n", QByteArray("Disposition-Notification-To: office@korvel.by\r\n"),
          QByteArray("MIME-Version: 1.0\r\n"),
          QByteArray("Content-Type: multipart/mixed; charset=windows-1251; boundary=\"")})
        EXPECT_TRUE(message.headers.contains(header)) << header.toStdString() << "\n" << message.headers.toStdString();

    ASSERT_EQ(message.parts.size(), 4) << "two texts, the PDF and the sheet; the missing file is left out";
    const QByteArray textHeaders(
        "Content-Type: text/plain; charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
    EXPECT_EQ(message.parts[0], textHeaders + ToCp1251(QStringLiteral("Добрый день.\r\nabc\r\nС уважением")));
    EXPECT_EQ(message.parts[1], textHeaders + ToCp1251(QStringLiteral("Второй текст")));
    EXPECT_TRUE(message.parts[2].startsWith("Content-Type: application/pdf; name=\"report.pdf\"\r\n"
                                            "Content-Transfer-Encoding: base64\r\n"
                                            "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\n"))
        << message.parts[2].toStdString();
    EXPECT_EQ(QByteArray::fromBase64(PartBody(message.parts[2])), pdf);
    EXPECT_TRUE(message.parts[3].startsWith("Content-Type: application/pdf; name=\"=?windows-1251?B?"))
        << message.parts[3].left(200).toStdString();
    EXPECT_EQ(QByteArray::fromBase64(PartBody(message.parts[3])), sheet);
    for (const QByteArray &line : PartBody(message.parts[3]).split('\n'))
        EXPECT_LE(line.size(), 77);
}

TEST_F(MailExportTest, ThePartsFollowTheTextRulesAndTheContentTypeFollowsTheFilesGiven)
{
    TFWPtr<TpdFlowMailExport> list(NewList());
    list->SetMessageTextAdd(QString());
    list->SetSignature(QString());
    list->SetSubject(QString());
    list->SetCCAddress(QString());

    // No file: one plain body, the second text after the first.
    ASSERT_TRUE(list->SendMail(QStringLiteral("abc"), QString(), nullptr, false, matPdf));
    Parsed plain = Parse(fake.Messages().at(0));
    EXPECT_TRUE(plain.headers.contains("Subject: =?Windows-1251?B??=\r\n"));
    EXPECT_TRUE(plain.headers.contains(
        "Content-Type: text/plain; charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n"));
    EXPECT_FALSE(plain.headers.contains("Cc:"));
    EXPECT_FALSE(plain.headers.contains("Disposition-Notification-To"));
    EXPECT_EQ(plain.body, "\r\nabc\r\n" + ToCp1251(QStringLiteral("Второй текст")) + "\r\n");

    // A file list of missing files still makes the message multipart.
    const QStringList missing{QDir(files.path()).filePath(QStringLiteral("none.pdf"))};
    ASSERT_TRUE(list->SendMail(QString(), QString(), &missing, false, matPdf));
    Parsed multi = Parse(fake.Messages().at(1));
    EXPECT_TRUE(multi.headers.contains("Content-Type: multipart/mixed; charset=windows-1251;"));
    ASSERT_EQ(multi.parts.size(), 2);
    EXPECT_EQ(PartBody(multi.parts[0]), QByteArray());

    // Kinds outside 0..3 leave the default type of any file.
    const QString file = WriteFile(QStringLiteral("a.bin"), "12345");
    const struct
    {
        int kind;
        QByteArray type;
    } kinds[] = {{matExcel, "application/vnd.ms-excel"},
                 {matWord, "application/msword"},
                 {matJpeg, "image/jpeg"},
                 {4, "application/octet-stream"}};
    for (const auto &k : kinds) {
        ASSERT_TRUE(list->SendMail(QString(), file, nullptr, false, k.kind));
        const Parsed sent = Parse(fake.Messages().last());
        ASSERT_EQ(sent.parts.size(), 3);
        EXPECT_TRUE(sent.parts[2].startsWith("Content-Type: " + k.type + "; name=\"a.bin\"")) << k.kind;
    }
}

TEST_F(MailExportTest, RefusalsGiveFalseAndShowTheErrorOnlyWhenAsked)
{
    const int closedPort = [] {
        SmtpFake gone;
        return gone.Port();
    }();
    const struct
    {
        const char *name;
        std::function<void(TpdFlowMailExport *)> setup;
    } cases[] = {
        {"refused log-in", [this](TpdFlowMailExport *) { fake.RefuseLogin = true; }},
        {"refused recipient", [this](TpdFlowMailExport *) { fake.SetRefuseRecipient("b@y.by"); }},
        {"unreachable server", [closedPort](TpdFlowMailExport *list) { list->SetSmtpPort(closedPort); }},
        {"line break in an address",
         [](TpdFlowMailExport *list) { list->SetAddress(QStringLiteral("a@x.by\r\nBcc: evil@x.by")); }},
        {"line break in the sender's name",
         [](TpdFlowMailExport *list) { list->SetFromName(QStringLiteral("Office\r\nBcc: evil@x.by")); }},
    };
    for (const auto &c : cases) {
        for (const bool showError : {false, true}) {
            fake.RefuseLogin = false;
            fake.SetRefuseRecipient(QByteArray());
            TFWPtr<TpdFlowMailExport> list(NewList());
            c.setup(list.get());
            shown.clear();
            EXPECT_FALSE(list->SendMail(QStringLiteral("x"), QString(), nullptr, showError, 0)) << c.name;
            if (!showError) {
                EXPECT_TRUE(shown.isEmpty()) << c.name;
            } else {
                ASSERT_EQ(shown.size(), 1) << c.name;
                EXPECT_TRUE(shown.first().startsWith(QStringLiteral("ERROR: "))) << c.name;
                EXPECT_FALSE(shown.first().contains(QStringLiteral("s3cret"))) << c.name;
            }
        }
    }
    EXPECT_TRUE(fake.Messages().isEmpty()) << "nothing was accepted";
    EXPECT_FALSE(fake.Transcript().contains("evil")) << "a broken address never reaches the server";
}

TEST_F(MailExportTest, AnEscapedQuoteInADisplayNameAddsNoRecipient)
{
    TFWPtr<TpdFlowMailExport> list(NewList());
    list->SetAddress(QStringLiteral(R"("a \" b, c" <x@y.by>)"));
    list->SetCCAddress(QString());
    ASSERT_TRUE(list->SendMail(QStringLiteral("x"), QString(), nullptr, false, 0));
    const QByteArray transcript = fake.Transcript();
    EXPECT_EQ(transcript.count("RCPT TO:"), 1) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains("RCPT TO:<x@y.by>"));
    ASSERT_EQ(fake.Messages().size(), 1);
    EXPECT_TRUE(Parse(fake.Messages().first())
                    .headers.contains(R"(To: "a \" b, c" <x@y.by>)"
                                      "\r\n"))
        << Parse(fake.Messages().first()).headers.toStdString();
}

TEST_F(MailExportTest, TheSenderRefusesLineBreaksAndNulsBeforeConnecting)
{
    const QString nul = QString(QChar(0));
    const struct
    {
        const char *name;
        std::function<void(TSmtpEnvelope &)> spoil;
        QString error;
    } cases[] = {
        {"line break in the sender", [](TSmtpEnvelope &e) { e.From += QStringLiteral("\r\nRCPT TO:<evil@x.by>"); },
         QStringLiteral("Недопустимый адрес отправителя: ")},
        {"line feed in a recipient", [](TSmtpEnvelope &e) { e.Recipients << QStringLiteral("b@y.by\nDATA"); },
         QStringLiteral("Недопустимый адрес получателя: ")},
        {"NUL in a recipient", [nul](TSmtpEnvelope &e) { e.Recipients[0] += nul + QStringLiteral("evil@x.by"); },
         QStringLiteral("Недопустимый адрес получателя: ")},
        {"parameter after a recipient", [](TSmtpEnvelope &e) { e.Recipients[0] += QStringLiteral("> NOTIFY=NEVER"); },
         QStringLiteral("Недопустимый адрес получателя: ")},
        {"line break in the log-in", [](TSmtpEnvelope &e) { e.Login += QStringLiteral("\r\nQUIT"); },
         QStringLiteral("Имя пользователя или пароль SMTP содержит недопустимый символ")},
        {"NUL in the password", [nul](TSmtpEnvelope &e) { e.Password += nul; },
         QStringLiteral("Имя пользователя или пароль SMTP содержит недопустимый символ")},
    };
    for (const auto &c : cases) {
        TSmtpEnvelope envelope;
        envelope.Host = QStringLiteral("127.0.0.1");
        envelope.Port = fake.Port();
        envelope.Login = QStringLiteral("robot@korvel.by");
        envelope.Password = QStringLiteral("s3cret pass");
        envelope.From = QStringLiteral("office@korvel.by");
        envelope.Recipients << QStringLiteral("a@x.by");
        c.spoil(envelope);
        QString error;
        EXPECT_FALSE(SmtpSend(envelope, "Subject: x\r\n\r\nbody\r\n", error)) << c.name;
        EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << c.name;
    }
    EXPECT_EQ(fake.Connections(), 0) << "nothing reached the server";

    // The same envelope without the spoiling goes through.
    TSmtpEnvelope envelope;
    envelope.Host = QStringLiteral("127.0.0.1");
    envelope.Port = fake.Port();
    envelope.From = QStringLiteral("office@korvel.by");
    envelope.Recipients << QStringLiteral("a@x.by");
    QString error;
    EXPECT_TRUE(SmtpSend(envelope, "Subject: x\r\n\r\nbody\r\n", error)) << error.toStdString();
    EXPECT_EQ(fake.Connections(), 1);
}

TEST_F(MailExportTest, APasswordOfTheOlderScrambleIsReadAndProtectedOnTheNextSave)
{
    Direct(QStringLiteral("insert into flow_mail_export (flow_mail_exp_id, FPassword) values (5, '%1')")
               .arg(EncodeConstValue(QStringLiteral("old pass"))));
    Direct(QStringLiteral("insert into flow_mail_export (flow_mail_exp_id, FPassword) values (6, '')"));
    TFWPtr<TpdFlowMailExport> old(TPDObject::CreateById<TpdFlowMailExport>(session, TObjectID::fromInt(5)));
    EXPECT_EQ(old->Password(), QStringLiteral("old pass"));
    TFWPtr<TpdFlowMailExport> empty(TPDObject::CreateById<TpdFlowMailExport>(session, TObjectID::fromInt(6)));
    EXPECT_EQ(empty->Password(), QString());

    old->SetSubject(QStringLiteral("changed"));
    old->Save();
    session->Commit();
    const QString stored =
        Scalar(QStringLiteral("select FPassword from flow_mail_export where flow_mail_exp_id = 5")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("{AES}")));
    EXPECT_EQ(UnprotectSharedSecret(stored), QStringLiteral("old pass"));
}

} // namespace

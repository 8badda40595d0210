/*
 * Puts the surroundings of a web service job on top of FlowTest and removes them again. SetUp
 * replaces process-wide state (the service session, the tray hint handler, the client settings),
 * and TearDown puts it back before the base class takes down its own part. A test scripts replies
 * on the fake service, changes constants, drops files into the folders and runs a job. It then
 * reads back files, message rows, hints and mails. Everything joins those texts into one string,
 * so a single search tells whether some value, a password for instance, got out.
 */
#pragma once

// The update procedures of the exchange web service on a real database: the
// job session of the user ANNA, a SOAP service of the test on 127.0.0.1, the
// loopback SMTP server, the tray notices caught, a working, an archive and a
// message folder, and the exchange constants set.

#include "flow_fixture.h"

#include "model/flow_pd_mail_export.h"
#include "fw_services.h"
#include "net/fw_service_client.h"
#include "script/shared_data.h"
#include "login/shell_login.h"
#include "smtp_fake.h"
#include "soap_fake.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class WebServiceFixture : public FlowTest
{
protected:
    static inline const QString ServerLogin = QStringLiteral("офис-логин");
    static inline const QString ServerPassword = QStringLiteral("секрет-пароля-7");
    static inline const QString ZipKey = QStringLiteral("ключ-архива");

    struct Hint
    {
        QString title, text;
        int icon = 0;
    };

    // A file that cannot be opened reads as empty, so an empty result alone does not prove that
    // the file exists.
    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void SetUp() override
    {
        FlowTest::SetUp();
        jobs = OpenSession(QStringLiteral("ANNA"));
        // Handing the session over also hands over its ownership: tests may use jobs, but must not
        // free it.
        InstallServiceSession(jobs);
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << Hint{title, text, icon};
        });
        // Must be read before the next line overwrites the settings, or TearDown would restore the
        // test's own values.
        savedSettings = ServiceClientSettings();
        SetServiceClientSettings(TServiceClientSettings{SoapFake::NameSpace, 2});
        user->SetServerLogin(ServerLogin);
        user->SetServerPass(ServerPassword);
        outDir = dir.filePath(QStringLiteral("out"));
        archiveDir = dir.filePath(QStringLiteral("archive"));
        messageDir = dir.filePath(QStringLiteral("messages"));
        for (const QString &path : {outDir, archiveDir, messageDir})
            QDir().mkpath(path);
        Constant(QStringLiteral("XML_ARHIV"), archiveDir);
        Constant(QStringLiteral("SN1"), ZipKey);
        Constant(QStringLiteral("KORVEL_MESSAGE_USER_GET_ID"), QStringLiteral("902"));
        fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
    }
    void TearDown() override
    {
        SetServiceClientSettings(savedSettings);
        // The handler captures this fixture, so it has to go before the fixture does.
        SetTrayHintHandler(nullptr);
        InstallServiceSession(nullptr); // frees the job session
        FlowTest::TearDown();
    }

    // A common constant; an empty value removes it.
    void Constant(const QString &code, const QString &value)
    {
        // The old row goes first, so setting a constant twice leaves one row. Code and value enter
        // the statement as they are and must not hold an apostrophe.
        Direct(QStringLiteral("delete from constants where kod = '") + code + QLatin1Char('\''));
        if (!value.isEmpty())
            Direct(
                QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                               "'%3', 0)")
                    .arg(++constantID)
                    .arg(code, value));
        // The session works from constants it has loaded, so a change in the table shows only
        // after this reload.
        LoadSessionConstants(session);
    }

    QString WriteXml(const QString &name, const QString &text)
    {
        const QString path = QDir(outDir).filePath(name);
        QFile file(path);
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    QStringList Files(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    int Messages(const QString &condition) { return Rows(QStringLiteral("korvel_message"), condition); }

    TpdFlowMailExport *MailList()
    {
        auto *list = New<TpdFlowMailExport>();
        list->SetSmtpHost(QStringLiteral("127.0.0.1"));
        list->SetSmtpPort(smtp.Port());
        list->SetFromMail(QStringLiteral("office@korvel.by"));
        list->SetAddress(QStringLiteral("boss@korvel.by"));
        list->SetSubject(QStringLiteral("Обмен"));
        list->Save();
        // Committed, so the job session, which has its own transaction, can read the list.
        session->Commit();
        return list;
    }

    // Every text the run showed or stored where people or logs see it.
    QString Everything()
    {
        QString all;
        for (const Hint &hint : std::as_const(hints))
            all += hint.title + hint.text;
        all += Scalar(QStringLiteral("select list(info || content, '|') from korvel_message")).toString();
        all += QString::fromUtf8(ReadAll(QDir(ProgramFolder()).filePath(QStringLiteral("errors.log"))));
        for (const QByteArray &message : smtp.Messages())
            all += QString::fromUtf8(message);
        return all;
    }

    TSDSession *jobs = nullptr;
    SoapFake fake;
    SmtpFake smtp;
    QTemporaryDir dir;
    QString outDir, archiveDir, messageDir;
    QList<Hint> hints;
    TServiceClientSettings savedSettings;
    // Incremented before use, so the first constant inserted gets id 9101.
    int constantID = 9100;
};

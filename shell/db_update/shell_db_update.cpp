/*
 * Brings the database structure up to the running program in two ways. CheckDbStructureUpdate
 * fetches an information file, compares versions, asks the user, checks the signature and digests,
 * and then runs the downloaded scripts through the session. RunDbUpdateScripts unpacks numbered
 * containers from the update folder, or one chosen file, and hands the scripts to a runner, which
 * is the isql tool or the session. Both paths share the stored version and build constants, which
 * they rewrite after the scripts. InstallDbUpdateHooks ties both paths to start-up and adds the
 * menu commands.
 */
#include "db_update/shell_db_update.h"

#include "db/db_dialect.h"
#include "db/db_monitor.h"
#include "db/db_sqltext.h"
#include "form_console.h"
#include "form_services.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "db_update/shell_db_update_form.h"
#include "main_window/shell_main_window.h"
#include "db_update/shell_package_update.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "sql/sd_session.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>

namespace {

// Both update paths take their starting point from the version constant; only the container path
// also reads the build, though both write it.
const QString OldVersionConst = QStringLiteral("OLD_VER_NUM");
const QString OldBuildConst = QStringLiteral("OLD_VER_BUILD");
const QString UpdatesTitle = QStringLiteral("Обновления БД");

// The digits of a version text run together as one number (0 when they do
// not make one).
qint64 DigitsNumber(const QString &text)
{
    bool ok = false;
    // For example, "7.1.2" becomes 712, while "7.1b" does not convert and gives 0. Callers treat 0
    // as "no usable version".
    const qint64 value = QString(text).remove(QLatin1Char('.')).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString ParamLine(const QStringList &params, const QString &prefix)
{
    // The first matching line wins. The prefix carries its own "=", so what follows it is the bare
    // value; no match gives an empty string.
    for (const QString &line : params) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return QString();
}

// A database on a server ("host:path", "host/port:path") rather than a file
// of the embedded engine.
bool IsRemoteDatabase(const QString &database)
{
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    // A single letter before the colon is a drive, not a host.
    return colon > 1 && !database.left(colon).contains(QLatin1Char('/')) &&
           !database.left(colon).contains(QLatin1Char('\\'));
}

bool WriteFileBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // Old content is dropped. The file is closed when the function returns, so another program can
    // then read it by name.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// "log.txt" in "UPDATE"; a start without that folder makes none.
void WriteLog(const QString &text)
{
    // Each call replaces the whole log, so it holds only the latest text written. The result is
    // ignored: a log that cannot be written does not stop an update.
    WriteFileBytes(DbUpdateFolder() + QStringLiteral("log.txt"), text.toUtf8());
}

class TIsqlRunner : public IDbUpdateScriptRunner
{
public:
    TIsqlRunner(QString tool, QString database, QString user, QString password)
        : m_tool(std::move(tool)), m_database(std::move(database)), m_user(std::move(user)),
          m_password(std::move(password))
    {}

    // Works from the file, not the text, because the tool is a separate process. The return value
    // is what the tool printed, which the caller puts into the log.
    QString Run(const QString &scriptFile, const QString &text) override
    {
        Q_UNUSED(text);
        TConsoleCommand command;
        command.Program = m_tool;
        // The script file is Windows-1251, as the containers are.
        command.Arguments = {QStringLiteral("-q"),  QStringLiteral("-i"),      QFileInfo(scriptFile).absoluteFilePath(),
                             QStringLiteral("-ch"), QStringLiteral("WIN1251"), m_database};
        // The Firebird tools read these two variables when no user or password is given as an
        // argument, which keeps the password off the command line.
        command.Environment.insert(QStringLiteral("ISC_USER"), m_user);
        command.Environment.insert(QStringLiteral("ISC_PASSWORD"), m_password);
        QString output;
        RunConsoleCommand(command, output);
        return output;
    }

private:
    QString m_tool;
    QString m_database;
    QString m_user;
    QString m_password;
};

class TSessionRunner : public IDbUpdateScriptRunner
{
public:
    explicit TSessionRunner(TDMSession *session) : m_session(session) {}

    // Works from the text and leaves the file alone. The statements share one transaction, and the
    // returned log lists them in the order they were run.
    QString Run(const QString &scriptFile, const QString &text) override
    {
        Q_UNUSED(scriptFile);
        QString log;
        // A working copy: ExtractNextStatement takes statements off it, and the loop ends once
        // only blanks remain.
        QString script = text;
        std::unique_ptr<TSQLQuery> query = m_session->CreateQuery();
        TFlagGuard silent(m_session->SilentErrors);
        TTransactionGuard transaction(m_session);
        while (!script.trimmed().isEmpty()) {
            QString statement;
            ExtractNextStatement(script, statement);
            statement = statement.trimmed();
            if (statement.isEmpty() || statement == QLatin1String(";"))
                continue;
            // The terminator belongs to the script syntax, not to the statement, so it is cut
            // before execution and put back only in the log line.
            if (statement.endsWith(QLatin1Char(';')))
                statement.chop(1);
            log += QStringLiteral("SQL> ") + statement + QStringLiteral(";\r\n");
            try {
                m_session->ExecuteSQL(query.get(), statement, nullptr, nullptr);
            } catch (const EAbort &) {
                // The session wrote the engine's message into "errors.log"
                // and lost the transaction: nothing of this script stays.
                throw Exception(QStringLiteral("Ошибка выполнения оператора (подробно в errors.log):\r\n") + statement);
            }
        }
        // Reached only when every statement has run; an exception leaves the function before this
        // line.
        transaction.Commit();
        return log;
    }

private:
    // Not owned; the session must outlive the runner.
    TDMSession *m_session;
};

void Monitor(TDMSession *session, const QString &text, const QString &caption = QString())
{
    if (SQLMonitorAssigned())
        SQLMonitorReport(session, text, caption);
}

// The statements of a downloaded script in one transaction of the session.
bool RunDownloadedScript(TDMSession *session, const QString &text)
{
    // The caller sees false here just as it does after a failed statement, and reports the update
    // as failed.
    if (!session || !session->RunsSQL())
        return false;
    std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    TFlagGuard silent(session->SilentErrors);
    TTransactionGuard transaction(session);
    QString script = text;
    try {
        while (!script.trimmed().isEmpty()) {
            QString statement;
            ExtractNextStatement(script, statement);
            statement = statement.trimmed();
            // Here the semicolon is cut first and emptiness is tested afterwards, so a lone ";" or
            // "; ;" leftovers of blanks never reach the engine as an empty statement.
            if (statement.endsWith(QLatin1Char(';')))
                statement.chop(1);
            if (statement.trimmed().isEmpty())
                continue;
            Monitor(session, statement);
            session->ExecuteSQL(query.get(), statement, nullptr, nullptr);
        }
    } catch (const Exception &error) {
        // Unlike the session runner, which throws, this function turns the failure into a result.
        // The message goes to the SQL monitor, if one is assigned, and the caller shows its own
        // general text.
        Monitor(session, error.message(), QStringLiteral("Ошибка"));
        return false;
    }
    transaction.Commit();
    return true;
}

} // namespace

qint64 DbVersionNumber(const QString &text)
{
    return DigitsNumber(text);
}

TUpdateInfoFile::TUpdateInfoFile(const QByteArray &bytes)
{
    // Reads "name=value" lines. Only the first "=" separates, so a value may contain more of them;
    // lines without a name or without "=" are skipped. Trimming also removes the carriage return
    // of Windows line ends.
    const QStringList lines = DecodeSharedText(bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        // The first line with a given name counts and later duplicates are ignored. Names are kept
        // in lower case, which is why Value lowers its argument too.
        if (!m_values.contains(name))
            m_values.insert(name, line.mid(eq + 1).trimmed());
    }
}

QString TUpdateInfoFile::Value(const QString &name) const
{
    return m_values.value(name.toLower());
}

QList<qint64> TUpdateInfoFile::ScriptVersions(qint64 above, qint64 upTo) const
{
    // The names present are walked rather than every number of the range:
    // the range of an old database can be millions of numbers wide.
    QList<qint64> versions;
    const QString prefix = QStringLiteral("#url");
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!it.key().startsWith(prefix) || it.value().isEmpty())
            continue;
        bool ok = false;
        const qint64 version = it.key().mid(prefix.size()).toLongLong(&ok);
        // The lower bound is excluded and the upper one included. Comparing the number with its
        // own text rejects spellings such as "#url0713", so one version cannot be listed twice
        // under different keys.
        if (ok && version > above && version <= upTo && QString::number(version) == it.key().mid(prefix.size()))
            versions << version;
    }
    // The names are not walked in numeric order, and the scripts have to run from the oldest to
    // the newest.
    std::sort(versions.begin(), versions.end());
    return versions;
}

QString UpdatePublicKeyFile()
{
    return ProgramFilePath(QStringLiteral("upgrade.pem"));
}

QByteArray Sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// An empty result means the signature matches; otherwise the result is a message for the user. A
// missing key is reported ahead of a missing signature.
QString CheckUpdateSignature(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKeyPem)
{
    if (publicKeyPem.isEmpty())
        return QStringLiteral("Не задан ключ проверки обновлений (") + QFileInfo(UpdatePublicKeyFile()).fileName() +
               QStringLiteral(").");
    if (signature.isEmpty())
        return QStringLiteral("Сервер обновлений не дал подписи файла обновлений.");
    // The BIO reads straight from the caller's bytes without copying them, so publicKeyPem must
    // stay alive while the key is parsed. The smart pointers free the OpenSSL objects on each
    // early return.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                  BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key)
        return QStringLiteral("Ключ проверки обновлений не читается.");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest is fixed to SHA-256, so the key must be of a kind that takes a separate digest,
    // such as RSA or EC; an Ed25519 key would be turned down here.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return QStringLiteral("Ключ проверки обновлений не читается.");
    const int verified = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
        reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    // Only 1 means a match. OpenSSL returns 0 for a wrong signature and may return a negative
    // number for other errors, so a plain test for non-zero would accept failures.
    if (verified != 1)
        return QStringLiteral("Подпись файла обновлений неверна.");
    return QString();
}

QByteArray UpdateHttpGet(const QString &address, int timeoutMs)
{
    return HttpGetBody(QUrl(address), timeoutMs);
}

// Fills data and signature only when the check passes; otherwise they stay as the result was
// created and error says why. The signature is fetched from the same address with ".sig" added.
TSignedDownload CheckSignedDownload(const QString &address, const QByteArray &data)
{
    TSignedDownload result;
    QFile keyFile(UpdatePublicKeyFile());
    const QByteArray key = keyFile.open(QIODevice::ReadOnly) ? keyFile.readAll() : QByteArray();
    if (key.isEmpty()) {
        // Without a key no signature is requested; the call with empty arguments serves only to
        // get the message about the missing key.
        result.error = CheckUpdateSignature(data, QByteArray(), QByteArray());
        return result;
    }
    const QByteArray signature = UpdateHttpGet(address + QStringLiteral(".sig"));
    result.error = CheckUpdateSignature(data, signature, key);
    if (result.error.isEmpty()) {
        result.data = data;
        result.signature = signature;
    }
    return result;
}

QString UpdateInfoFileName(TDMSession *session)
{
    // An empty name means there is no information file for this kind of session, and
    // CheckDbStructureUpdate then ends as NotRun.
    if (!session)
        return QString();
    const QString kind = session->ClassName().toUpper();
    if (kind == QLatin1String("TSDORASESSION"))
        return QStringLiteral("upgrade_ora.inf");
    if (kind == QLatin1String("TSDIBSESSION"))
        return QStringLiteral("upgrade_ib.inf");
    return QString();
}

TDbUpdateOutcome CheckDbStructureUpdate(TDMSession *session, const QString &base)
{
    if (base.trimmed().isEmpty() || !session)
        return TDbUpdateOutcome::NotRun;
    const QString infoName = UpdateInfoFileName(session);
    if (infoName.isEmpty())
        return TDbUpdateOutcome::NotRun;
    // The names are appended as they are, so base has to end with its own slash.
    const QString infoAddress = base + infoName;
    const QByteArray infoBytes = UpdateHttpGet(infoAddress);
    // An unreachable or empty information file ends the check without a message, since this also
    // runs during start-up.
    if (infoBytes.isEmpty())
        return TDbUpdateOutcome::NotRun;
    const TUpdateInfoFile info(infoBytes);
    const QString available = info.Version();
    if (available.isEmpty())
        return TDbUpdateOutcome::NotRun;
    const QString database = GetConstStr(OldVersionConst);
    const QString program = GetProgramVersion();
    // Two reasons to stop: the server offers nothing newer than the database has, or the database
    // has already reached the program's version. With the database at 7.1.5 and the program at
    // 7.1.5, an offered 7.1.6 is therefore not proposed.
    if (CompareVersions(database, available) >= 0 || CompareVersions(database, program) >= 0)
        return TDbUpdateOutcome::UpToDate;
    // Both "No" and "Cancel" count as declined, and nothing is stored, so the question can come up
    // again at the next check.
    if (AskUser(QStringLiteral("Информация"),
                QStringLiteral("Для версии ") + program +
                    QStringLiteral(" изменилась структура базы данных. Желаете обновить?"),
                TMsgKind::Information, mbYes | mbNo | mbCancel) != mrYes)
        return TDbUpdateOutcome::Declined;

    // Nothing runs before the information file's signature and every
    // script's digest have been checked.
    const QString refused = QStringLiteral("Обновление структуры базы данных не выполнено: ");
    // The signature is checked over the very bytes that info was parsed from, so it also covers
    // the script paths and digests used below. Fetching the file again for the check would break
    // that link.
    const TSignedDownload signedInfo = CheckSignedDownload(infoAddress, infoBytes);
    if (!signedInfo.error.isEmpty()) {
        ShowMsg(refused + signedInfo.error);
        return TDbUpdateOutcome::Refused;
    }
    QStringList scripts;
    // With the database at 7.1.2 (712) and 7.1.5 (715) on offer, the scripts listed for 713, 714
    // and 715 are taken and 712 is left out. Every script is downloaded and checked before the
    // first one runs, so a missing last script leaves the database untouched.
    for (qint64 version : info.ScriptVersions(DbVersionNumber(database), DbVersionNumber(available))) {
        const QString address = base + info.ScriptPath(version);
        const QByteArray bytes = UpdateHttpGet(address);
        if (bytes.isEmpty()) {
            ShowMsg(refused + QStringLiteral("скрипт ") + address + QStringLiteral(" недоступен."));
            return TDbUpdateOutcome::Refused;
        }
        // The digest is taken over the raw bytes, before decoding. toHex gives lower case, hence
        // the lowering of the listed value; a script with no digest listed has an empty one, which
        // never matches.
        if (Sha256Hex(bytes) != info.ScriptDigest(version).toLower().toLatin1()) {
            ShowMsg(refused + QStringLiteral("контрольная сумма скрипта ") + address + QStringLiteral(" неверна."));
            return TDbUpdateOutcome::Refused;
        }
        scripts << DecodeSharedText(bytes);
    }

    bool failed = false;
    for (const QString &text : scripts) {
        ShowTrayHint(QStringLiteral("Внимание!"), QStringLiteral("Идет обновление структуры базы данных. Подождите."),
                     2);
        if (!RunDownloadedScript(session, text)) {
            ShowMsg(QStringLiteral("Внимание! Произошла ошибка при обновлении структуры базы данных."));
            failed = true;
            // Later scripts assume the earlier ones ran.
            break;
        }
    }
    if (failed)
        return TDbUpdateOutcome::Failed;
    {
        // Version and build are written in one transaction, so that the pair stays consistent.
        TTransactionGuard transaction(session);
        SetConstStr(OldVersionConst, program);
        SetConstStr(OldBuildConst, GetProgramBuild());
        transaction.Commit();
    }
    ShowMsg(QStringLiteral("База успешно обновлена до версии ") + program + QStringLiteral(" Сборка ") +
            GetProgramBuild());
    return TDbUpdateOutcome::Updated;
}

// ---------------------------------------------------------------------------
// Script containers

QString FindIsqlTool()
{
    // The program's own folder comes first, under either name. On the system path only "isql-fb"
    // is looked for, because plain "isql" is also the name of the unixODBC tool.
    for (const QString &name : {QStringLiteral("isql-fb"), QStringLiteral("isql")}) {
        const QString local = ProgramFilePath(name);
        if (QFileInfo(local).isFile() && QFileInfo(local).isExecutable())
            return local;
    }
    return QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
}

std::unique_ptr<IDbUpdateScriptRunner> MakeIsqlRunner(const QString &tool, const QString &database, const QString &user,
                                                      const QString &password)
{
    return std::make_unique<TIsqlRunner>(tool, database, user, password);
}

std::unique_ptr<IDbUpdateScriptRunner> MakeSessionRunner(TDMSession *session)
{
    return std::make_unique<TSessionRunner>(session);
}

QString DbUpdateFolder()
{
    return ProgramFilePath(QStringLiteral("UPDATE/"));
}

// With an empty fileName this is the automatic run over the numbered containers; with a name it
// runs that one container regardless of its number. True means that containers were processed, so
// false covers both "nothing to do" and an automatic run that failed.
bool RunDbUpdateScripts(TDMSession *second, TDMSession *main, const QString &fileName, IDbUpdateScriptRunner *runner)
{
    if (!second || second->Dialect().GetKind() != TSQLDialect::InterBase)
        return false;
    const QString database = ParamLine(second->Params, QStringLiteral("REMOTE DATABASE="));
    // Declared at function level because runner points into it until the end; a runner passed in
    // stays the caller's.
    std::unique_ptr<IDbUpdateScriptRunner> ownRunner;
    if (!runner) {
        // A missing database parameter gives an empty string, which counts as local and so uses
        // the session.
        if (IsRemoteDatabase(database)) {
            const QString tool = FindIsqlTool();
            if (tool.isEmpty())
                return false;
            ownRunner = MakeIsqlRunner(tool, database, ParamLine(second->Params, QStringLiteral("USER NAME=")),
                                       ParamLine(second->Params, QStringLiteral("PASSWORD=")));
        } else {
            ownRunner = MakeSessionRunner(second);
        }
        runner = ownRunner.get();
    }

    const QString oldVersion = GetConstStr(OldVersionConst);
    const QString oldBuild = GetConstStr(OldBuildConst);
    const QString newVersion = GetProgramVersion();
    const QString newBuild = GetProgramBuild();
    // An automatic run has nothing to do when version and build are unchanged. A file chosen by
    // the user passes this test and the older-program test below.
    if (newVersion + newBuild == oldVersion + oldBuild && fileName.isEmpty())
        return false;
    // The folder is created only for a chosen file. In an automatic run a missing folder simply
    // holds no containers, and the log is not written.
    if (!fileName.isEmpty())
        QDir().mkpath(DbUpdateFolder());
    // Written ahead of the remaining checks, so the log shows the compared numbers even when the
    // run stops right after.
    WriteLog(QStringLiteral("Версия старая: %1\r\nСборка старая: %2\r\nВерсия новая: %3\r\nСборка новая: %4\r\n")
                 .arg(DigitsNumber(oldVersion))
                 .arg(DigitsNumber(oldBuild))
                 .arg(DigitsNumber(newVersion))
                 .arg(DigitsNumber(newBuild)));
    if (DigitsNumber(oldVersion) == 0 || DigitsNumber(newVersion) == 0)
        return false;
    if (CompareVersions(newVersion, oldVersion) < 0 && fileName.isEmpty())
        return false;

    const QString updateFile = DbUpdateFolder() + QStringLiteral("update.sql");
    // One file is reused for each script. Both the file and the text are passed on, because the
    // isql runner needs the first and the session runner the second.
    const auto runEntry = [&](const QString &text) {
        if (!WriteFileBytes(updateFile, ToCp1251(text)))
            throw Exception(QStringLiteral("Не удалось записать файл ") + updateFile);
        return runner->Run(updateFile, text);
    };
    const auto isScript = [](const QString &name) { return name.contains(QLatin1String(".SQL"), Qt::CaseInsensitive); };
    bool ran = false;

    if (fileName.isEmpty()) {
        // Version and build are joined before conversion: version "7.1.2" with build "10" gives
        // 71210. If the program is "7.1.2" with build "12", 71211.bin and 71212.bin run and
        // 71210.bin does not.
        const qint64 older = DigitsNumber(oldVersion + oldBuild);
        const qint64 newer = DigitsNumber(newVersion + newBuild);
        // Containers run in ascending order of their numbers: each assumes
        // the ones before it ran.
        QList<QPair<qint64, QString>> containers;
        const QFileInfoList files = QDir(DbUpdateFolder()).entryInfoList({QStringLiteral("*.bin")}, QDir::Files);
        for (const QFileInfo &file : files) {
            bool ok = false;
            // The whole name before ".bin" must be a number; other containers in the folder are
            // passed over.
            const qint64 number = file.completeBaseName().toLongLong(&ok);
            if (ok && number != 0 && older != 0 && newer != 0 && older < number && number <= newer)
                containers.append({number, file.absoluteFilePath()});
        }
        std::sort(containers.begin(), containers.end());
        for (const auto &[number, path] : containers) {
            const QString name = QFileInfo(path).fileName();
            try {
                Monitor(second, path, QStringLiteral("Обновление БД"));
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw Exception(QStringLiteral("Не удалось открыть файл ") + path);
                // A container may hold other entries as well; only those with ".sql" in their
                // names, in upper or lower case, are run, in the order Unpack gives them.
                for (const auto &[entry, text] : TKorvelBin::Unpack(file.readAll(), path)) {
                    if (!isScript(entry))
                        continue;
                    WriteLog(runEntry(text));
                }
                ShowTrayHint(UpdatesTitle,
                             QStringLiteral("Скрипты обновлений для версии ") + newVersion +
                                 QStringLiteral(" сборка ") + newBuild + QStringLiteral(" файл ") + name +
                                 QStringLiteral(" успешно запущены"),
                             1);
                // The working copy of the script is removed after success and after failure alike;
                // the log remains.
                QFile::remove(updateFile);
                ran = true;
            } catch (const Exception &error) {
                Monitor(second, error.message(), QStringLiteral("Ошибка"));
                ShowTrayHint(UpdatesTitle,
                             QStringLiteral("Ошибка запуска скриптов обновлений для версии ") + newVersion +
                                 QStringLiteral(" сборка ") + newBuild + QStringLiteral(" файл ") + name +
                                 QStringLiteral(" \r\n") + error.message(),
                             3);
                QFile::remove(updateFile);
                // The versions stay as they were: the next start tries again.
                return false;
            }
        }
    } else {
        if (!QFileInfo(fileName).isFile())
            return false;
        QList<QPair<QString, QString>> entries;
        {
            // The inner block closes the container before its scripts start to run.
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            Monitor(second, fileName, QStringLiteral("Обновление БД"));
            entries = TKorvelBin::Unpack(file.readAll(), fileName);
        }
        for (const auto &[entry, text] : entries) {
            if (!isScript(entry))
                continue;
            try {
                const QString output = runEntry(text);
                WriteLog(output + QStringLiteral("\r\nFile:\r\n") + text + QStringLiteral("SQL:\r\n") + entry);
                ShowTrayHint(UpdatesTitle,
                             QStringLiteral("Скрипты обновлений для версии ") + newVersion +
                                 QStringLiteral(" сборка ") + newBuild + QStringLiteral(" успешно запущены"),
                             1);
            } catch (const Exception &error) {
                Monitor(second, error.message(), QStringLiteral("Ошибка"));
                ShowTrayHint(UpdatesTitle,
                             QStringLiteral("Ошибка запуска скриптов обновлений для версии ") + newVersion +
                                 QStringLiteral(" сборка ") + newBuild + QStringLiteral(" \r\n") + error.message(),
                             3);
            }
            QFile::remove(updateFile);
            if (DeveloperMode) {
                QString saved = entry;
                // Entry names may contain folders. Turning the separators into dashes keeps the
                // copy directly in the update folder: "a\b.sql" is saved as "a-b.sql".
                saved.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
                if (saved != QLatin1String(".") && saved != QLatin1String(".."))
                    WriteFileBytes(DbUpdateFolder() + saved, ToCp1251(text));
            }
        }
        ran = true;
    }

    // An automatic run gets here even when no container matched, so the stored version still moves
    // to the program's and the next start stops at the comparison above, although the result is
    // false.
    SetConstStr(OldVersionConst, newVersion);
    SetConstStr(OldBuildConst, newBuild);
    second->Commit();
    // The two arguments may be the same session, which must not be committed twice.
    if (main && main != second)
        main->Commit();
    return ran;
}

namespace {

void RunCheckGuarded()
{
    // A failure of the check never stops the log-in.
    try {
        CheckDbStructureUpdate(MainSession, ReadUpgradeSettings().dbUrl);
    } catch (const EAbort &) {
    } catch (const Exception &error) {
        ShowMsg(error.message());
    }
}

// "Проверить обновления" > "Базы", and "Администратор" > "Обновления" with
// "Из файла" and "Базы руч.", connected once to the main window.
void InstallDbUpdateCommands()
{
    TMainForm *window = TMainForm::Instance();
    // The property on the window marks the commands as installed, so a repeated call adds no
    // second menu and no double connections.
    if (!window || window->property("dbUpdateCommands").toBool())
        return;
    window->setProperty("dbUpdateCommands", true);
    // Each action is looked up by name and skipped when the window does not have it. Using the
    // window as the context object drops the connection when the window is destroyed.
    if (QAction *check = window->Action(QStringLiteral("dxBarCheckUpdateDB")))
        QObject::connect(check, &QAction::triggered, window, [] { Guarded(RunCheckGuarded); });
    if (QAction *programs = window->Action(QStringLiteral("dxBarCheckUpdatePrg")))
        QObject::connect(programs, &QAction::triggered, window,
                         [] { Guarded([] { CheckProgramUpdate(ReadUpgradeSettings().appUrl); }); });
    if (QAction *reports = window->Action(QStringLiteral("dxBarCheckUpateRep")))
        QObject::connect(reports, &QAction::triggered, window, [] {
            Guarded([] { CheckReportsUpdate(MainSession, ReadUpgradeSettings().repUrl, GetReportsFolder()); });
        });
    QMenu *admin = window->Menu(QStringLiteral("dxBarSubItemAdmin"));
    if (!admin)
        return;
    QMenu *updates = admin->addMenu(QStringLiteral("Обновления"));
    updates->setObjectName(QStringLiteral("dxBarSubItemUpdates"));
    QAction *fromFile = updates->addAction(QStringLiteral("Из файла"));
    fromFile->setObjectName(QStringLiteral("dxbRunUpdate"));
    QObject::connect(fromFile, &QAction::triggered, window, [] {
        Guarded([] {
            const QString file =
                SelectOpenFileName(QStringLiteral("Скрипты обновлений (*.bin)|*.bin"), DbUpdateFolder());
            // A cancelled choice gives no file. The test matters because an empty name would start
            // the automatic run instead.
            if (!file.isEmpty() && QFileInfo(file).isFile())
                RunDbUpdateScripts(ServiceSession(), MainSession, file);
        });
    });
    QAction *manual = updates->addAction(QStringLiteral("Базы руч."));
    manual->setObjectName(QStringLiteral("dxBarButtonUpdateDB"));
    QObject::connect(manual, &QAction::triggered, window, [window] {
        Guarded([window] {
            if (IFormServices *services = FormServices())
                if (TFormTreeNode *node = services->FindTreeNodeByNum(6116))
                    window->OpenTreeNode(node);
        });
    });
}

} // namespace

void RegisterShellDbUpdate()
{
    RegisterShellDbUpdateForm();
}

void InstallDbUpdateHooks(TStartupHooks &hooks)
{
    hooks.CheckDbStructureUpdate = [] {
        // The commands are connected before the check, so they are available whatever the check's
        // outcome.
        InstallDbUpdateCommands();
        RunCheckGuarded();
    };
    // The empty name selects the automatic run, whose result is not used here.
    hooks.RunDbUpdateScripts = [] { RunDbUpdateScripts(ServiceSession(), MainSession, QString()); };
}

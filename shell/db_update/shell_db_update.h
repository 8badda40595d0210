#pragma once

// Bringing the database's structure up to the program's version: the
// download check against the update server (at every log-in and from
// "Проверить обновления" > "Базы") and the packed script containers of the
// folder "UPDATE" beside the program (at start and from "Из файла").
//
// Downloaded scripts are code that runs against the database, so nothing
// runs unchecked: the server's information file is signed by the update
// publisher (a detached signature beside it, checked against the public key
// of the installation, "upgrade.pem" beside "upgrade.ini") and names the
// SHA-256 digest of every script ("#sha256" + version number).

#include "../public/shell_update_key.h"
#include "net/fw_http_client.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class TDMSession;
struct TStartupHooks;

// A version text as one number: every "." removed ("3.2.1.1" is 3211); a
// text that is not a number counts as 0. The update server names its
// scripts by these numbers.
qint64 DbVersionNumber(const QString &text);

// The information file of the update server: one name=value pair a line.
// Names compare without regard to case.
class TUpdateInfoFile
{
public:
    explicit TUpdateInfoFile(const QByteArray &bytes);
    QString Value(const QString &name) const;
    // "#version": the newest version the server offers.
    QString Version() const { return Value(QStringLiteral("#version")); }
    QString ScriptPath(qint64 version) const { return Value(QStringLiteral("#url") + QString::number(version)); }
    QString ScriptDigest(qint64 version) const { return Value(QStringLiteral("#sha256") + QString::number(version)); }
    // The versions above `above` up to `upTo` that name a script, ascending.
    QList<qint64> ScriptVersions(qint64 above, qint64 upTo) const;

private:
    QHash<QString, QString> m_values;
};

// Lower-case hexadecimal SHA-256 of the bytes.
QByteArray Sha256Hex(const QByteArray &bytes);

// A GET of the address through the program's HTTP client; empty on any
// failure (no answer, an error status, the time limit).
inline constexpr int UpdateHttpTimeoutMs = HttpTimeoutMs;
QByteArray UpdateHttpGet(const QString &address, int timeoutMs = UpdateHttpTimeoutMs);

// A file of the update server with its signature (address + ".sig") checked.
// error is empty when the bytes may be used.
struct TSignedDownload
{
    QByteArray data;
    QByteArray signature;
    QString error;
};
// The file itself must already have been fetched (data); the signature is
// fetched here and checked against the installation's key.
TSignedDownload CheckSignedDownload(const QString &address, const QByteArray &data);

// The information file of a session's database kind: "upgrade_ib.inf" for
// the InterBase (Firebird) sessions, "upgrade_ora.inf" for Oracle, empty for
// the others.
QString UpdateInfoFileName(TDMSession *session);

enum class TDbUpdateOutcome
{
    NotRun,   // no address, no kind, no answer or no "#version"
    UpToDate, // the database is not below both the server and the program
    Declined, // the user did not answer "Yes"
    Refused,  // the signature, the key or a digest did not hold: nothing ran
    Failed,   // a script failed and was rolled back
    Updated
};

// The download check on the session with the base address: the scripts of
// the versions above the database's up to the server's, each in its own
// transaction; the versions stored only when none failed.
TDbUpdateOutcome CheckDbStructureUpdate(TDMSession *session, const QString &baseAddress);

// --- the script containers of "UPDATE" ---

// Runs one script of a container against the database; gives back what the
// run wrote (the log). A failure raises with the reason.
class IDbUpdateScriptRunner
{
public:
    virtual ~IDbUpdateScriptRunner() = default;
    // scriptFile: "update.sql" in "UPDATE", already written with text.
    virtual QString Run(const QString &scriptFile, const QString &text) = 0;
};

// The database's command-line tool: the program folder's "isql-fb" (or
// "isql"), else "isql-fb" on the path; empty when there is none. The plain
// name "isql" is not looked up on the path, where it is another program.
QString FindIsqlTool();
// The tool on the database as the session names it (a file or "host:path",
// its case kept); user and password go to the tool through ISC_USER and
// ISC_PASSWORD in its environment, never on its command line.
std::unique_ptr<IDbUpdateScriptRunner> MakeIsqlRunner(const QString &tool, const QString &database, const QString &user,
                                                      const QString &password);
// The program's own statement runner on the session, for a database the
// program holds embedded (the tool cannot open it while this process does):
// each script in one transaction, rolled back on an error.
std::unique_ptr<IDbUpdateScriptRunner> MakeSessionRunner(TDMSession *session);

// The folder "UPDATE" in the program folder (with a trailing "/").
QString DbUpdateFolder();

// The containers of "UPDATE" (no file) or the chosen container on the second
// session: true when scripts were run. runner: none takes the tool for a
// database on a server and the session's own runner for an embedded one.
bool RunDbUpdateScripts(TDMSession *second, TDMSession *main, const QString &fileName,
                        IDbUpdateScriptRunner *runner = nullptr);

// The menu command "Из файла" and the registrations.
void RegisterShellDbUpdate();
// The start-up's steps of the database structure check and update scripts.
void InstallDbUpdateHooks(TStartupHooks &hooks);

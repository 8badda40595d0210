#pragma once

#include "fw_types.h"
#include "net/fw_service_client.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The configuration files beside the program: "Settings.ini", "upgrade.ini",
// "login.ini", "LangResource.ini" and the ini file named after the program
// (auto-log-in). Missing files and keys give their defaults.

// A small ini file: sections and keys matched without regard to case, values
// trimmed, texts UTF-8 (Windows-1251 when the bytes are not valid UTF-8).
// Writing keeps the other lines of the file as they were.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    QString FileName() const { return m_fileName; }
    bool Exists() const;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // Not a number: the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // "1", "-1", "true", "yes" and "on" are true, "0", "false", "no" and "off"
    // false (without regard to case); anything else gives the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    bool SectionExists(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // Writes the file (UTF-8, line breaks kept); raises when it cannot.
    void UpdateFile();

private:
    struct TLine
    {
        QString text;
        QString section; // the section the line belongs to (upper case)
        QString key;     // upper-case key of a "key=value" line, else empty
        QString value;
    };
    int FindKey(const QString &section, const QString &key) const;

    QString m_fileName;
    QList<TLine> m_lines;
};

// The folder of the program file with a trailing separator, followed by name.
QString ProgramFilePath(const QString &name);
// The ini file named after the program is ProgramIniFileName() of the log-in
// frames (login/login_frame.h).

// "Settings.ini", section "Main", and the program's own additions.
struct TShellSettings
{
    int restoreFormNum = 0;
    QString restoreFormUser;
    // "Pdr": a decimal number, kept multiplied by 10000.
    TObjectID pdr;
    int locale = 1049;
    // The database the first start creates and the log-in offers: section
    // "Database", key "Path"; the environment variable KORVEL_DATABASE wins,
    // the default is "korvel.fdb" in the user's data folder.
    QString database;
    // The file was named (by the variable or the setting): the log-in opens it
    // whatever file the log-in window remembers.
    bool databaseNamed = false;
    // Password of the local exchange database's administrator: section
    // "Exchange", key "Password".
    QString exchangePassword = QStringLiteral("quillbent");
    // The exchange web service: section "Exchange", keys "ServiceNamespace"
    // (its namespace URI), "ServiceTimeOut" (seconds one operation may take)
    // and "ServiceMaxAnswerMB" (megabytes of the largest answer taken in).
    TServiceClientSettings service;
};
TShellSettings ReadShellSettings();
QString DefaultDatabaseFile();

// "upgrade.ini": proxy and update addresses of the program and report update
// clients and of the database-structure download.
struct TUpgradeSettings
{
    enum TProxyKind { pkDirect, pkProxy, pkPreconfig };
    bool present = false;
    TProxyKind proxyKind = pkDirect;
    QString proxyServer = QStringLiteral("127.0.0.1");
    int proxyPort = 8080;
    QString proxyBypass = QStringLiteral("127.0.0.1");
    // The information-file address of an update client stays "http://"
    // (nothing to check) when the file does not name one.
    QString appUrl = QStringLiteral("http://");
    bool appAutoCheck = false;
    QString repUrl = QStringLiteral("http://");
    bool repAutoCheck = false;
    QString dbUrl;
};
TUpgradeSettings ReadUpgradeSettings();

// "login.ini": the module packages to start, one a line. Each entry keeps its
// line number; empty lines and lines starting with ";" are left out, but the
// count of lines is kept for the progress.
struct TModuleListEntry
{
    int line = 0;
    QString name;
};
struct TModuleList
{
    bool present = false;
    int lineCount = 0;
    QList<TModuleListEntry> entries;
};
TModuleList ReadModuleList();

// The auto-log-in section of the program's ini file.
struct TAutoLoginSettings
{
    bool enable = false;
    QString type;
    QString user;
    // Already unprotected: a value stored protected is opened for the
    // operating-system user (UnprotectSecret); a plain value is taken
    // unchanged.
    QString password;
};
TAutoLoginSettings ReadAutoLoginSettings();
// Stores the section with the password protected (never in the clear).
void WriteAutoLoginSettings(const TAutoLoginSettings &settings);

// Version texts compared number by number ("3.10" is above "3.9"); missing
// parts count as 0, parts that are not numbers compare as texts.
int CompareVersions(const QString &a, const QString &b);

// The program's version: four numbers joined by "." ("3.0.0.0"), set by the
// program file; empty until set. The build text is the same without the dots.
void SetProgramVersion(const QString &version);
QString GetProgramVersion();
QString GetProgramBuild();

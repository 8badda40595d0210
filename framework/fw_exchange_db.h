#pragma once

#include "db/db_connection.h"

#include <QString>

#include <functional>

class TDMSession;

// The local exchange database: the file "expimp.gdb" in the exchange folder,
// which the export queue fills and ships packed in an archive. It is made
// anew from the template "empty_db.zip" in the program folder, backed up into
// archives and restored from them. The shell sets the session and the folder
// up after log-in.

extern const QString ExchangeDatabaseName; // "expimp.gdb"
extern const QString ExchangeTemplateName; // "empty_db.zip"

void SetExchangeDatabase(TDMSession *session, const QString &folder);
TDMSession *ExchangeSession();
QString ExchangeFolder();
// folder + "expimp.gdb".
QString ExchangeDatabaseFile();
// Where "empty_db.zip" is found: the program's folder unless set.
void SetExchangeProgramFolder(const QString &folder);
QString ExchangeProgramFolder();

// The account the exchange database is opened with: settings, "SYSDBA" and
// "masterkey" unless the installation sets others.
void SetExchangeDatabaseAccount(const QString &userName, const QString &password);
// The exchange file's connection parameters with that account.
TDBConnectParams ExchangeConnectParams();

// The questions the routines ask. question answers Yes (true) or No;
// saveDialog answers the chosen archive name, or empty when cancelled.
// Without handlers the answer is No and cancelled.
using TExchangeQuestion = std::function<bool(const QString &text)>;
using TExchangeSaveDialog = std::function<QString(const QString &folder, const QString &defaultName)>;
void SetExchangeDialogs(TExchangeQuestion question, TExchangeSaveDialog saveDialog);

// The default archive name: the current user's name (characters a file name
// cannot hold become "_") + "_" + the time as "yyyy_MM_dd_hh_mm_ss".
QString DefaultExchangeArchiveName();

// Disconnects the exchange session and packs the database file into an
// archive, then deletes the file. intoFolder: the archive goes into folder,
// named baseName + ".zip" (an existing one is replaced only when the user
// agrees to "Файл ... существует. Перетереть?", otherwise the default name is
// used), or by the default name without a base name; errors raise. Otherwise
// the save dialog chooses the archive and the outcome is shown as a message.
// Answers the archive written (empty when none).
QString BackupExchangeDatabase(const QString &folder, bool intoFolder, const QString &baseName);

// Disconnects the exchange session, replaces the database file with the one of
// "empty_db.zip", connects the session again under the current user's name.
// Raises "Ошибка при восстановлении пустой базы" when the template cannot be
// used (the old file then stays), and "Ошибка при подключении к базе данных в
// каталоге " + folder + a line break + the reason when the connection fails.
void RestoreEmptyExchangeDatabase();

// Replaces the database file with the one packed in archiveName; true when
// done. A missing or damaged archive, one without "expimp.gdb", or one whose
// file is no database leaves the old file as it was and shows "Не могу
// разархивировать " + archive + " в каталог " + folder.
bool RestoreExchangeDatabase(const QString &archiveName);

// Creates an empty database with the exchange account and packs it as the
// template archive archiveName (under the name "expimp.gdb"); withSchema runs
// the registered schema on it first, so that exports find their tables.
void CreateExchangeTemplate(const QString &archiveName, bool withSchema = false);

// Makes a missing "empty_db.zip" when the empty database is next restored;
// an installation without one then still exports. None by default: a
// missing template is an error.
using TExchangeTemplateMaker = std::function<void(const QString &archiveName)>;
void SetExchangeTemplateMaker(TExchangeTemplateMaker maker);

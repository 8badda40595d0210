#pragma once

#include "db/db_connection.h" // IsLocalDatabase

#include <QString>

#include <functional>

class QWidget;
class TDMSession;

// The first start: when the configured database is a local file that does
// not exist yet, the program creates it with the schema every module
// registered and asks for the administrator's password.

// A local database whose file does not exist.
bool DatabaseNeedsCreation(const QString &database);

// The administrator's password for a new database without asking: the
// environment variable KORVEL_ADMIN_PASSWORD, else the first line of the file
// "admin_password" in the program folder (fileUsed names it then, so that the
// caller removes it once the database exists). Empty when neither is there.
QString UnattendedAdminPassword(QString *fileUsed = nullptr);

// Asks for the administrator's password twice in a dialog; empty when the
// user cancelled. Refuses an empty password and two different ones.
QString AskAdminPassword(QWidget *parent = nullptr);

// What writes the administrator's password into the new database (the users
// module installs it; it saves through the session, which the caller commits).
using TAdminPasswordWriter = std::function<void(TDMSession *session, const QString &password)>;
void SetAdminPasswordWriter(TAdminPasswordWriter writer);

// Creates the database file (its folder too), runs every registered schema
// script and writes the administrator's password. On any failure the
// half-made database is dropped and the error raised: "Не удалось создать
// базу данных " + file + a line break + the reason.
void CreateFirstDatabase(const QString &database, const QString &adminPassword);

// The whole first start for the program: nothing when the database exists or
// is on a server; otherwise the password (unattended, else asked) and the
// database. False when the user cancelled the password.
bool RunFirstStart(const QString &database, QWidget *parent = nullptr);

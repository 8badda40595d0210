#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDBConnection;

// The schema a new database receives. Every module registers its scripts
// (tables, sequences, procedures, and the rows of the initial configuration)
// at start-up; the first start runs them all, in order, on the new database.
struct TSchemaScript
{
    QString module;
    int order = 0;
    QString text;
};

// Scripts run by ascending order; scripts of one order run in the order they
// were registered. Registering the same module and order again replaces it.
void RegisterSchemaScript(const QString &module, int order, const QString &script);
void UnregisterSchemaScripts(const QString &module);
QList<TSchemaScript> SchemaScripts();

// Splits a script into statements the way the database's command-line tool
// does: statements end at the terminator (";" until a "SET TERM x ;" line
// changes it) outside quoted literals, quoted names and comments, so stored
// procedures keep the ";" of their bodies. Empty statements are dropped.
QStringList SplitSchemaScript(const QString &script);

// Runs every registered script on an open connection. Each statement commits
// on its own, since Firebird lets a table be filled only after the transaction
// that created it has committed. The first failure raises with the module and
// the statement named; what ran before it stays (the caller drops a database
// that it has just created and could not finish).
void ApplySchema(TDBConnection &connection);

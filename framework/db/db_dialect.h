#pragma once

#include "fw_types.h"

#include <QString>
#include <QStringList>

#include <memory>

// The statement texts in which the database kinds differ: date literals,
// record locks and the reads and writes of the shared `sequences` table.
// Table and column names written into a statement are checked to be plain
// SQL names (CheckSQLName). Sequence names are texts of the sequence book
// (Cyrillic ones too): they are upper-cased and written as string literals
// with their quotes doubled. Values are written with IDToStr.
class TSQLDialect
{
public:
    enum Kind { Generic, InterBase, MSSQL, Oracle };

    virtual ~TSQLDialect() = default;

    // The dialect of one database kind (Generic: the forms shared by all).
    static std::unique_ptr<TSQLDialect> Create(Kind kind);

    virtual Kind GetKind() const { return Generic; }
    // "InterBase", "Microsoft SQL Server", "Oracle".
    virtual QString ServerName() const { return QString(); }
    // Whether this build can attach to such a server; the others raise the
    // error of CheckCanConnect.
    virtual bool CanConnect() const { return true; }
    void CheckCanConnect() const;

    // "dd.MM.yyyy".
    virtual QString DateToStrSession(TDateTime value) const;
    // A date-time literal: "'dd.MM.yyyy hh:mm:ss'".
    virtual QString DateTimeToStrSession(TDateTime value) const;
    // The suffix of the query and script files written for this kind: "ib"
    // for InterBase, "ora" for every other.
    QString QueryFileSuffix() const;
    // Statements to run on the work connection right after it opens.
    virtual QStringList AfterConnectStatements() const { return {}; }

    // --- forms of report statements ---
    // An expression typed as a text of that width, an identifier, an amount
    // of money or an integer, so that the branches of a union agree; the
    // plain form leaves the expression as it is.
    virtual QString CastText(const QString &expression, int width) const;
    virtual QString CastID(const QString &expression) const;
    virtual QString CastMoney(const QString &expression) const;
    virtual QString CastInteger(const QString &expression) const;
    // A date-time constant from a quoted "'dd.MM.yyyy'" literal.
    virtual QString DateConstant(const QString &literal) const;
    // An outer join of table (as alias) to the rows whose leftColumn may
    // refer to its rightColumn: the text written right after the joined-to
    // table, and the condition the WHERE clause carries for it, either
    // followed by " and " (Leading) or preceded by it (Trailing); both
    // conditions are empty where the join is written after the table.
    virtual QString OuterJoinTable(const QString &table, const QString &alias, const QString &leftColumn,
                                   const QString &rightColumn) const;
    virtual QString OuterJoinLeading(const QString &leftColumn, const QString &rightColumn) const;
    virtual QString OuterJoinTrailing(const QString &leftColumn, const QString &rightColumn) const;

    // Reads the row of one record and locks it for the work transaction.
    virtual QString LockRecordSQL(const QString &table, const QString &keyColumn, TObjectID id) const;

    // The read of a sequence row that GetSequenceValue and ReleaseSequenceValue lock.
    virtual QString SequenceReadSQL(const QString &name) const;
    // The WHERE clause of their update, with its leading blank.
    virtual QString SequenceCondition(const QString &name) const;
    QString SequenceUpdateSQL(const QString &name, TObjectID value) const;
    // A reservation in one statement: the row is locked by the update itself
    // and moves by :increment, so a session writes one row version per
    // reservation and never updates a row version it wrote itself.
    QString SequenceAddSQL(const QString &name) const;
    // The row's value as the reserving transaction sees it (its own update);
    // the highest, should a row of the book carry the same name.
    QString SequenceValueSQL(const QString &name) const;
    // The number of reserving rows of the name (no positive id: rows of the
    // sequence book may share it).
    QString SequenceRowCountSQL(const QString &name) const;
    // The first row of a sequence, holding 1; with separateID 0 it gets the id -1.
    QString SequenceInsertSQL(const QString &name, int separateID) const;
    // SetSequenceValue's read and update (the same for every kind).
    QString SequenceSetReadSQL(const QString &name) const;
    QString SequenceSetUpdateSQL(const QString &name, TObjectID value) const;

protected:
    // The sequence name upper-cased, as a quoted literal (quotes doubled).
    static QString SequenceName(const QString &name);
};

// Identifier modes (the system constant "USE_SEPARETE_ID"): one sequence
// OBJECTID handed out in blocks, one sequence per table, or the sequence
// reference book.
enum TIDMode { IDModeShared = 0, IDModePerTable = 1, IDModeSequenceBook = 2 };

// The name of the sequence a new identifier comes from: "OBJECTID",
// "OBJECTID_" + table, or "S_" + the table in upper case (any other mode).
QString IDSequenceName(int mode, const QString &table);

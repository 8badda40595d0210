/*
 * Produces the SQL text that differs between database servers: reading and updating the rows of
 * the sequences table, casts, date constants, outer joins and record locks. TSQLDialect's own
 * methods are the general form, which OracleDialect mostly keeps; InterBaseDialect replaces many
 * of them and MSSQLDialect adjusts those in turn. Create picks the class, and callers work through
 * the base type. The methods only return text and run nothing. Expressions, literals and join
 * columns are inserted as given, so callers must pass them as complete SQL.
 */
#include "db_dialect.h"
#include "db_sqltext.h"

#include "fw_errors.h"

namespace {

class InterBaseDialect : public TSQLDialect
{
public:
    Kind GetKind() const override { return InterBase; }
    QString ServerName() const override { return QStringLiteral("InterBase"); }
    QString SequenceReadSQL(const QString &name) const override
    {
        // Compares the name column directly, without the Upper of the general form, so only rows
        // whose names are stored in upper case are found. The lock clause holds the row from the
        // read until the transaction ends, so no one else can change the value between this read
        // and the update.
        return QStringLiteral("select fvalue from sequences where name=") + SequenceName(name) +
               QStringLiteral(" for update with lock");
    }
    QString SequenceCondition(const QString &name) const override
    {
        // Must select the same row as SequenceReadSQL, since the update statements of the base
        // class are built on it.
        return QStringLiteral(" where name=") + SequenceName(name);
    }
    QString CastText(const QString &expression, int width) const override
    {
        return Cast(expression, QStringLiteral("varchar(") + QString::number(width) + QLatin1Char(')'));
    }
    QString CastID(const QString &expression) const override
    {
        return Cast(expression, QStringLiteral("numeric(18,0)"));
    }
    QString CastMoney(const QString &expression) const override
    {
        return Cast(expression, QStringLiteral("numeric(18,6)"));
    }
    QString CastInteger(const QString &expression) const override
    {
        return Cast(expression, QStringLiteral("Integer"));
    }
    QString DateConstant(const QString &literal) const override { return Cast(literal, QStringLiteral("TimeStamp")); }
    QString OuterJoinTable(const QString &table, const QString &alias, const QString &leftColumn,
                           const QString &rightColumn) const override
    {
        // The whole join condition goes into the FROM clause here, so the two methods below add
        // nothing to WHERE. Callers can thus use all three for any dialect: this one gives "left
        // outer join ORG O on ( D.ORGID = O.ID )", while the general form gives ", ORG O" and
        // later "and D.ORGID = O.ID(+)".
        return QStringLiteral(" left outer join ") + CheckSQLName(table) + QLatin1Char(' ') + CheckSQLName(alias) +
               QStringLiteral(" on ") + QStringLiteral("        ( ") + leftColumn + QStringLiteral(" = ") +
               rightColumn + QStringLiteral(" ) ");
    }
    QString OuterJoinLeading(const QString &, const QString &) const override { return QString(); }
    QString OuterJoinTrailing(const QString &, const QString &) const override { return QString(); }

protected:
    static QString Cast(const QString &expression, const QString &type)
    {
        return QStringLiteral("cast(") + expression + QStringLiteral(" as ") + type + QLatin1Char(')');
    }
};

// Microsoft SQL Server takes the InterBase forms, but reads its sequence
// rows without a lock clause.
class MSSQLDialect : public InterBaseDialect
{
public:
    Kind GetKind() const override { return MSSQL; }
    QString ServerName() const override { return QStringLiteral("Microsoft SQL Server"); }
    // Only CheckCanConnect refuses this server; the text methods work without a connection.
    bool CanConnect() const override { return false; }
    QString SequenceReadSQL(const QString &name) const override
    {
        return QStringLiteral("select fvalue from sequences where name=") + SequenceName(name);
    }
    // Texts keep their Cyrillic as national characters; "timestamp" is a
    // row version there, so dates are converted from the German style
    // (104, dd.mm.yyyy) the literals are written in.
    QString CastText(const QString &expression, int width) const override
    {
        return Cast(expression, QStringLiteral("nvarchar(") + QString::number(width) + QLatin1Char(')'));
    }
    QString CastInteger(const QString &expression) const override { return Cast(expression, QStringLiteral("int")); }
    QString DateConstant(const QString &literal) const override
    {
        return QStringLiteral("convert(datetime, ") + literal + QStringLiteral(", 104)");
    }
};

class OracleDialect : public TSQLDialect
{
public:
    Kind GetKind() const override { return Oracle; }
    QString ServerName() const override { return QStringLiteral("Oracle"); }
    bool CanConnect() const override { return false; }
    QString DateTimeToStrSession(TDateTime value) const override
    {
        // Names its format explicitly because the session format set below has no time part, so a
        // plain quoted string with a time would not convert. In Qt "hh" without an AM/PM mark
        // counts 0 to 23, which matches HH24.
        return QStringLiteral("to_date('") + value.toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
               + QStringLiteral("','DD.MM.YYYY HH24:MI:SS')");
    }
    QStringList AfterConnectStatements() const override
    {
        // Lets the one-argument TO_DATE of DateConstant read dates written as dd.mm.yyyy.
        return {QStringLiteral("alter session set nls_date_format='DD.MM.YYYY'")};
    }
    QString LockRecordSQL(const QString &table, const QString &keyColumn, TObjectID id) const override
    {
        // With nowait a record locked by someone else raises an error at once instead of blocking
        // the caller.
        return QStringLiteral("select * from ") + CheckSQLName(table) + QStringLiteral(" where ")
               + CheckSQLName(keyColumn) + QLatin1Char('=') + IDToStr(id) + QStringLiteral(" for update nowait");
    }
};

} // namespace

std::unique_ptr<TSQLDialect> TSQLDialect::Create(Kind kind)
{
    switch (kind) {
    case InterBase:
        return std::make_unique<InterBaseDialect>();
    case MSSQL:
        return std::make_unique<MSSQLDialect>();
    case Oracle:
        return std::make_unique<OracleDialect>();
    case Generic:
        break;
    }
    // Reached for Generic and for a value outside the enumeration, so the result is never null.
    return std::make_unique<TSQLDialect>();
}

QString TSQLDialect::QueryFileSuffix() const
{
    // Goes by GetKind and not by class: MSSQLDialect derives from InterBaseDialect but reports
    // MSSQL, so it gets "ora".
    return GetKind() == InterBase ? QStringLiteral("ib") : QStringLiteral("ora");
}

void TSQLDialect::CheckCanConnect() const
{
    if (!CanConnect()) {
        throw Exception(QStringLiteral("Соединение с сервером %1 в этой сборке программы недоступно: "
                                       "поддерживается только Firebird (InterBase).")
                            .arg(ServerName()));
    }
}

QString TSQLDialect::DateToStrSession(TDateTime value) const
{
    // Returns the bare date without quotes, unlike DateTimeToStrSession, whose result can be put
    // into a statement as it is.
    return value.date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString TSQLDialect::DateTimeToStrSession(TDateTime value) const
{
    return QLatin1Char('\'') + value.toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char('\'');
}

QString TSQLDialect::LockRecordSQL(const QString &table, const QString &keyColumn, TObjectID id) const
{
    // Here the statement sets no waiting time; in Firebird the lock timeout of the transaction
    // decides whether a conflict waits or fails.
    return QStringLiteral("select * from ") + CheckSQLName(table) + QStringLiteral(" where ") + CheckSQLName(keyColumn)
           + QLatin1Char('=') + IDToStr(id) + QStringLiteral(" for update with lock");
}

QString TSQLDialect::CastText(const QString &expression, int) const
{
    // The general form, which Oracle keeps, adds no cast, so the width has no effect and the text
    // is not cut.
    return expression;
}

QString TSQLDialect::CastID(const QString &expression) const
{
    return expression;
}

QString TSQLDialect::CastMoney(const QString &expression) const
{
    return expression;
}

QString TSQLDialect::CastInteger(const QString &expression) const
{
    return expression;
}

QString TSQLDialect::DateConstant(const QString &literal) const
{
    return QStringLiteral("TO_DATE(") + literal + QLatin1Char(')');
}

QString TSQLDialect::OuterJoinTable(const QString &table, const QString &alias, const QString &, const QString &) const
{
    // The columns are ignored because in this form the condition belongs in WHERE, where
    // OuterJoinLeading or OuterJoinTrailing puts it.
    return QStringLiteral(", ") + CheckSQLName(table) + QLatin1Char(' ') + CheckSQLName(alias);
}

QString TSQLDialect::OuterJoinLeading(const QString &leftColumn, const QString &rightColumn) const
{
    // Ends with "and", so another condition must follow; OuterJoinTrailing starts with "and" and
    // must come after one.
    return leftColumn + QStringLiteral(" = ") + rightColumn + QStringLiteral("(+) and ");
}

QString TSQLDialect::OuterJoinTrailing(const QString &leftColumn, const QString &rightColumn) const
{
    return QStringLiteral(" and ") + leftColumn + QStringLiteral(" = ") + rightColumn + QStringLiteral("(+)");
}

QString TSQLDialect::SequenceName(const QString &name)
{
    // Upper case here, together with Upper(name) in the general conditions, makes the search
    // ignore case.
    return SQLQuoted(name.toUpper());
}

QString TSQLDialect::SequenceReadSQL(const QString &name) const
{
    return QStringLiteral("select fvalue from sequences where Upper(name)=") + SequenceName(name) +
           QStringLiteral(" for update");
}

QString TSQLDialect::SequenceCondition(const QString &name) const
{
    return QStringLiteral(" where Upper(name)=") + SequenceName(name);
}

QString TSQLDialect::SequenceUpdateSQL(const QString &name, TObjectID value) const
{
    // Writes an absolute value, so it is meant to follow SequenceReadSQL in the same transaction;
    // without the row held, another user's increase could be overwritten.
    return QStringLiteral("update sequences set fvalue=") + IDToStr(value) + SequenceCondition(name);
}

QString TSQLDialect::SequenceAddSQL(const QString &name) const
{
    // Adds within one statement, so no earlier read is needed. A null counter counts as 0: with an
    // increment of 10 it becomes 10, where a plain sum would stay null.
    return QStringLiteral("update sequences set fvalue=coalesce(fvalue,0)+:increment") + SequenceCondition(name);
}

QString TSQLDialect::SequenceValueSQL(const QString &name) const
{
    // The aggregate returns exactly one row: null when no sequence has this name, the largest
    // value when several do.
    return QStringLiteral("select max(fvalue) from sequences") + SequenceCondition(name);
}

QString TSQLDialect::SequenceRowCountSQL(const QString &name) const
{
    // A null id counts as 0, so the rows inserted with id -1 are counted and those with a positive
    // id are not.
    return QStringLiteral("select count(*) from sequences") + SequenceCondition(name) +
           QStringLiteral(" and coalesce(id,0)<=0");
}

QString TSQLDialect::SequenceInsertSQL(const QString &name, int separateID) const
{
    // A nonzero separateID leaves the id column out of the insert; 0 writes -1 into it. Both start
    // the counter at 1.
    if (separateID != 0) {
        return QStringLiteral("insert into sequences (name, fvalue) values(") + SequenceName(name) +
               QStringLiteral(",1)");
    }
    return QStringLiteral("insert into sequences (id, name, fvalue) values(-1, ") + SequenceName(name) +
           QStringLiteral(",1)");
}

QString TSQLDialect::SequenceSetReadSQL(const QString &name) const
{
    // Matches the stored name exactly even in the general form, so a name kept in lower case is
    // not found. SequenceSetUpdateSQL uses the same condition and so writes to the row read here.
    return QStringLiteral("select fvalue from sequences where name=") + SequenceName(name) +
           QStringLiteral(" for update");
}

QString TSQLDialect::SequenceSetUpdateSQL(const QString &name, TObjectID value) const
{
    return QStringLiteral("update sequences set fvalue=") + IDToStr(value) + QStringLiteral(" where name=") +
           SequenceName(name);
}

QString IDSequenceName(int mode, const QString &table)
{
    // For the table "Org" the modes give OBJECTID, one counter for all tables, then OBJECTID_Org,
    // and for any other mode S_ORG. The mixed case of the second does no harm, as SequenceName
    // raises it to upper case.
    switch (mode) {
    case IDModeShared:
        return QStringLiteral("OBJECTID");
    case IDModePerTable:
        return QStringLiteral("OBJECTID_") + table;
    default:
        return QStringLiteral("S_") + table.toUpper();
    }
}

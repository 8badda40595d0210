/*
 * Keeps named number sequences with a current value, a start value and a period of a day, month,
 * quarter or year. Changing the begin date or the period kind derives the end date again, and
 * ResetForNewPeriodAt moves the sequences its query returns into the period that holds the given
 * day, restarting their values automatically or after a question. The mapper ties the properties
 * to the columns of the sequences table. The schema script creates that table and a procedure that
 * hands out values directly in the database.
 */
#include "settings/ref_sequences.h"

#include "db/db_schema.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "shell_session.h"
#include "sql/sd_session.h"
#include "sql/sql_params.h"
#include "sql/sql_sequences_book.h"

namespace {

// An empty function means that the work date comes from GetDateWork, so setting an empty source
// restores that default.
std::function<TDateTime()> g_workDate;

TDateTime SequencesWorkDate()
{
    return g_workDate ? g_workDate() : GetDateWork();
}

TDateTime DayOf(const QDate &date)
{
    return TDateTime::fromDate(date);
}

QDate LastDayOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

} // namespace

void SetSequencesWorkDateSource(std::function<TDateTime()> source)
{
    g_workDate = std::move(source);
}

TDateTime EndOfDay(TDateTime day)
{
    // The floor drops the time of day, and the added fraction is one day less a millisecond,
    // 86399999 / 86400000. Any time on 5 March thus gives 5 March 23:59:59.999.
    return TDateTime(std::floor(day.value()) + (86400000.0 - 1.0) / 86400000.0);
}

QStringList TpdSequences::PeriodKindNames()
{
    // The order matters: the mapper stores the index of the picked kind in ftype, so moving a name
    // would change what existing rows mean.
    return {QStringLiteral("нет"), QStringLiteral("день"), QStringLiteral("месяц"), QStringLiteral("квартал"),
            QStringLiteral("год")};
}

TPickObject *TpdSequences::TypeObject()
{
    if (!m_typeObject) {
        // The pick object is made on first use. Its handler is attached only afterwards, so
        // creating it does not touch the dates.
        m_typeObject = TPickObject::CreateWithNames(this, PeriodKindNames());
        m_typeObject->OnSetName = [this](int, int) { PeriodKindChanged(); };
    }
    return m_typeObject;
}

void TpdSequences::SetDatBeg(TDateTime value)
{
    // The end date follows only while the object is idle. An end date set on its own stays until
    // the begin date or the kind changes, since both derive it again.
    if (SetDateTimeValue(m_datBeg, value) && IsIdle())
        DeriveDatEnd();
}

void TpdSequences::DeriveDatEnd()
{
    const QDate begin = m_datBeg.date();
    switch (PeriodKind()) {
    case pkDay:
        SetDatEnd(m_datBeg);
        break;
    case pkMonth:
        // The end is the last day of the month in which the period begins: 10 February 2024 gives
        // 29 February 2024.
        SetDatEnd(DayOf(LastDayOfMonth(begin)));
        break;
    case pkQuarter:
        // From the first day of a quarter, 84 days on always lands in its third month: 1 January
        // 2024 gives 25 March, whose month ends on 31 March.
        SetDatEnd(DayOf(LastDayOfMonth(begin.addDays(84))));
        break;
    case pkYear:
        SetDatEnd(DayOf(QDate(begin.year(), 12, 31)));
        break;
    default:
        break;
    }
}

void TpdSequences::PeriodKindChanged()
{
    if (!IsIdle())
        return;
    if (m_datBeg.value() > 0)
        DeriveDatEnd();
    else
        SetDatBeg(SequencesWorkDate());
}

QString TpdSequences::Period()
{
    const QDate begin = m_datBeg.date();
    // A kind without a period, or an invalid begin date for month, quarter and year, gives an
    // empty text.
    switch (PeriodKind()) {
    case pkDay:
        return DateToStr(m_datBeg);
    case pkMonth:
        return begin.isValid() ? MonthNames().value(begin.month()) : QString();
    case pkQuarter:
        return begin.isValid() ? MonthQuarterNames().value(begin.month()) : QString();
    case pkYear:
        return begin.isValid() ? QString::number(begin.year()) + QStringLiteral(" год") : QString();
    default:
        return QString();
    }
}

bool TpdSequences::LoadByKeyValue(const QVariant &value)
{
    auto *dm = SessionMapper<TdmSequences>(this, TpdSequences::Class());
    dm->OpenByName(value.toString());
    // The row is fetched only if the name was found; otherwise the result is false and the object
    // is not loaded.
    return dm->NotEof() && dm->FetchObject(this);
}

QString TpdSequences::ListCondition()
{
    // Reserving rows such as OBJECTID have negative identifiers and stay out of the book.
    QString condition = QStringLiteral(" id > 0 ");
    if (!DeveloperMode)
        condition += QStringLiteral(" and not name like 'OBJECTID_%'");
    return condition;
}

void TpdSequences::ResetForNewPeriod(TDMSession *session)
{
    ResetForNewPeriodAt(session, TDateTime::fromDate(QDate::currentDate()));
}

void TpdSequences::ResetForNewPeriodAt(TDMSession *session, TDateTime today)
{
    const QDate day = today.date();
    TSQLParams params;
    // Dat is bound as the bare day, without the time that today may carry.
    params.SetValue(QStringLiteral("Dat"), QVariant::fromValue(DayOf(day)));
    auto list = MakeOwned(TPDList::CreateBySQLFile<TpdSequencesList>(session, &TpdSequences::Class(), today.value(),
                                                                     QStringLiteral("Dat"),
                                                                     QStringLiteral("UpdateSequence"), &params));
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdSequences *sequence = list->GetItem(i);
        const int kind = sequence->PeriodKind();
        // A daily sequence restarts without a question, and its period begins and ends on the same
        // day value.
        if (kind == pkDay) {
            sequence->SetVal(sequence->DefVal());
            sequence->SetDatBeg(DayOf(day));
            sequence->SetDatEnd(DayOf(day));
        } else {
            const QString text = QStringLiteral("Начать нумерацию ") + sequence->Name() + QStringLiteral(" (Тип - ")
                                 + sequence->TypeObject()->GetName()
                                 + QStringLiteral(") с 1 / продолжить нумерацию?");
            // The question comes before the transaction below is opened, so no lock is held while
            // the user thinks. No is the default button; it keeps the current value, but the
            // period still moves on.
            if (AskUser(QStringLiteral("Начало нового года"), text, TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes)
                sequence->SetVal(sequence->DefVal());
            // Both dates stay invalid for a kind not handled below, and the period is then left
            // alone.
            QDate first;
            QDate last;
            if (kind == pkMonth) {
                // On 15 February 2024 this gives 1 to 29 February.
                first = QDate(day.year(), day.month(), 1);
                last = LastDayOfMonth(day);
            } else if (kind == pkQuarter) {
                // The quarter that holds today, so that the period and its
                // text ("2-й квартал") agree.
                first = QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
                // Integer division finds the quarter: for August, (8 - 1) / 3 * 3 + 1 = 7, so it
                // runs from 1 July to the last day of September.
                last = LastDayOfMonth(first.addMonths(2));
            } else if (kind == pkYear) {
                first = QDate(day.year(), 1, 1);
                last = QDate(day.year(), 12, 31);
            }
            if (first.isValid()) {
                // The begin date goes first because setting it may derive an end at the start of
                // the last day; the next line replaces that with the last millisecond of the day.
                sequence->SetDatBeg(DayOf(first));
                sequence->SetDatEnd(EndOfDay(DayOf(last)));
            }
        }
        // One sequence at a time: a sequence that cannot be locked or saved
        // leaves nothing behind in the transaction for a later commit, and
        // is skipped without the error dialog.
        TFlagGuard silent(session->SilentErrors);
        try {
            TTransactionGuard transaction(session);
            // The new value and period are so far set only on the loaded object. Without the lock
            // nothing is saved or committed, and the row keeps its old ones.
            if (sequence->Lock() == lrLocked) {
                sequence->Save();
                transaction.Commit();
            }
        } catch (...) {}
    }
}

void TdmSequences::OpenByName(const QString &name)
{
    // Both sides are upper-cased, so the name is found whatever its letter case, and it is bound
    // as a parameter rather than pasted into the SQL.
    OpenBound(GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
              {{QStringLiteral("name"), name.toUpper()}});
}

TdmSequences::TdmSequences(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdSequences::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("TypeObject.ValueIndex"), 0, 2, QString(), QStringLiteral("ftype"));
    CreateSyncedParam(pd, QStringLiteral("Val"), 0, 18, QString(), QStringLiteral("fvalue"));
    CreateSyncedParam(pd, QStringLiteral("DefVal"), 0, 18, QString(), QStringLiteral("defvalue"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
}

namespace {

// Rows with a positive id get NULL as index key, and a unique index in Firebird accepts repeated
// NULLs, so only reserving rows must differ by name. The procedure adds the step and returns the
// new value: from 0 with step 10 it returns 10, the top of the block just taken. An empty fvalue
// counts as 0. Since the update commits on its own, a value taken by a transaction that is later
// rolled back is not given back.
const char *const SequencesTable = R"(
CREATE TABLE sequences (
  id NUMERIC(18,0),
  name VARCHAR(250),
  ftype NUMERIC(2,0),
  fvalue NUMERIC(18,0),
  defvalue NUMERIC(18,0),
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  changetime TIMESTAMP,
  owner VARCHAR(32)
);
-- One reserving row per name (see SequenceNameIndexSQL): two clients that
-- create a missing row at the same moment must not both hand out its first
-- block. A row of the book (a positive id) may carry such a name.
CREATE UNIQUE INDEX sequences_name ON sequences COMPUTED BY (IIF(id > 0, NULL, UPPER(name)));
-- The shared identifier sequence of block mode exists from the start.
INSERT INTO sequences (id, name, fvalue) VALUES (-1, 'OBJECTID', 0);

SET TERM ^ ;
-- The next value of a named row, taken in a transaction of its own so that
-- concurrent inserts do not wait for each other's commit; nothing when the
-- row is missing (identifier mode 2, query "GetNextID").
CREATE PROCEDURE sequence_next (seq_name VARCHAR(250), step NUMERIC(18,0))
RETURNS (next_value NUMERIC(18,0))
AS
BEGIN
  next_value = NULL;
  IN AUTONOMOUS TRANSACTION DO
    UPDATE sequences SET fvalue = COALESCE(fvalue, 0) + :step
      WHERE UPPER(name) = UPPER(:seq_name)
      RETURNING fvalue INTO :next_value;
  IF (next_value IS NOT NULL) THEN
    SUSPEND;
END^
SET TERM ; ^
)";

} // namespace

void RegisterSequences()
{
    RegisterShellClass(TpdSequences::Class(), TdmSequences::Class(), TpdSequences::GetClassCaption());
    SetSequencesBookClass(&TpdSequences::Class());
    RegisterSchemaScript(QStringLiteral("reference.sequences"), 300, QString::fromUtf8(SequencesTable));
}

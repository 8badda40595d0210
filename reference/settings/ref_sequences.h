#pragma once

#include "fw_typed_pdlist.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

#include <QString>
#include <QStringList>

#include <functional>

class TSQLParams;

// A numbering sequence: a named counter of the shared `sequences` table
// with a period kind and its current period. Documents take their numbers
// through the session's sequence operations; this object is the row as the
// administrator sees and edits it, and the restart for a new period.
class TpdSequences : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdSequences, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Val READ Val WRITE SetVal)
    Q_PROPERTY(double DefVal READ DefVal WRITE SetDefVal)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(QString Period READ Period)

public:
    static QString GetClassCaption() { return QStringLiteral("Нумератор"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }

    // Period kinds (TypeObject.ValueIndex).
    enum { pkNone = 0, pkDay = 1, pkMonth = 2, pkQuarter = 3, pkYear = 4 };
    static QStringList PeriodKindNames();

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double Val() const { return m_val; }
    void SetVal(double value) { SetFloatValue(m_val, value); }
    double DefVal() const { return m_defVal; }
    void SetDefVal(double value) { SetFloatValue(m_defVal, value); }
    TPickObject *TypeObject();
    int PeriodKind() { return TypeObject()->ValueIndex(); }
    TDateTime DatBeg() const { return m_datBeg; }
    // Stores the start; a changed start of an idle sequence derives the end.
    void SetDatBeg(TDateTime value);
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    // "15.05.2026", "Май", "2-й квартал", "2026 год" or empty, by kind.
    QString Period();

    QVariant GetKeyValue() const override { return m_name; }
    // Finds the sequence by name without regard to case.
    bool LoadByKeyValue(const QVariant &value) override;

    // The condition of the administrator's list of sequences: the rows of
    // numbering sequences, and outside developer mode not the identifier
    // rows of single tables (pattern 'OBJECTID_%').
    static QString ListCondition();

    // Restarts the sequences whose period no longer holds today's date (the
    // named query "UpdateSequence" of `sequences`, parameter "Dat"). A day
    // sequence restarts silently; the others ask whether to start again
    // from "Начать с". Each sequence is locked, saved and committed on its
    // own; one that cannot be locked or saved is rolled back and skipped.
    // The session's transaction must hold no other work.
    static void ResetForNewPeriod(TDMSession *session);
    // The same for a given day (the clock's date in ResetForNewPeriod).
    static void ResetForNewPeriodAt(TDMSession *session, TDateTime today);

protected:
    TpdSequences() = default;

private:
    void DeriveDatEnd();
    void PeriodKindChanged();

    QString m_name;
    double m_val = 0;
    double m_defVal = 0;
    TPickObject *m_typeObject = nullptr;
    TDateTime m_datBeg;
    TDateTime m_datEnd;
};

class TpdSequencesList : public TTypedPDList<TpdSequences>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdSequencesList, TPDList)

protected:
    TpdSequencesList() = default;
};

class TdmSequences : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmSequences)

public:
    QString GetTableName() override { return QStringLiteral("sequences"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    // Opens the rows whose upper-cased name is the upper-cased given name
    // (bound, never spliced).
    void OpenByName(const QString &name);

protected:
    explicit TdmSequences(TDMSession *session);
};

// Where a sequence takes the working date when its period kind is set on a
// sequence without a start: the user's working date (GetDateWork) unless a
// source is set.
void SetSequencesWorkDateSource(std::function<TDateTime()> source);

// The last moment (23:59:59.999) of a day.
TDateTime EndOfDay(TDateTime day);

// Registers the class, its mapper, the sequence book and the schema scripts.
void RegisterSequences();

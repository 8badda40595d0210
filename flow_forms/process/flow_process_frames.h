#pragma once

// The grid frames of the process dialog: one per kind of procedure entry of
// a business process, and the frame of the process's update-job links.
// Entry rows are written to the database as soon as they are added and again
// whenever a picker fills them; the process head is saved by the dialog.

#include "frames/frame_base_cx_grid.h"
#include "grid/grid_types.h"

#include <QStringList>

#include <functional>

class TpdProcessIn;
class TpdProcessOut;

// The file dialogs of the process editor (the frames' folders and the list's
// export and import files). The default shows Qt's dialogs; tests install
// their own answers.
class IProcessFileDialogs
{
public:
    virtual ~IProcessFileDialogs() = default;
    // The chosen file; empty when cancelled. folder may be empty, filter is
    // a "text|pattern|..." list or empty for none.
    virtual QString OpenFile(QWidget *owner, const QString &folder, const QString &filter) = 0;
    virtual QString SaveFile(QWidget *owner, const QString &folder, const QString &filter) = 0;
};

void SetProcessFileDialogs(IProcessFileDialogs *dialogs);
IProcessFileDialogs &ProcessFileDialogs();

// The reports folder (REPORTS_FOLDER) with a trailing "\"; created when
// missing ("Невозможно создать директорию " + folder when it cannot be).
QString EnsureFolderWithSlash(const QString &folder);

// The entries of one kind: the procedure, its note and the switch.
class TFrameFlowProc : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFlowProc(QWidget *owner = nullptr);

    const TPDClass *GetPDObjectClass() const override;

    // The process whose entries the frame shows (not owned).
    void SetProcessIn(TpdProcessIn *process) { m_process = process; }
    TpdProcessIn *ProcessIn() const { return m_process; }
    // The kind a picked procedure gives its entry; -1 until set.
    void SetKind(int kind) { m_kind = kind; }
    int Kind() const { return m_kind; }
    TpdProcessOut *CurrentEntry() const;

    // The column button of a field, as a click on it.
    virtual void ColumnButton(const QString &field);
    // "Процедура": a registered procedure of the frame's kind and the
    // process's class from book 6102.
    void PickProcedure();

protected:
    struct TColumnDef
    {
        const char *Caption;
        const char *Field;
        int Band;
        TGridColumnKind Kind;
        bool ReadOnly;
        bool Visible;
    };
    // Builds the bands and columns once the subclass named them.
    void BuildColumns(const QStringList &bands, const QList<TColumnDef> &columns, const QStringList &paths);
    // Posts the row, reopens the dataset and stands on the entry again.
    void PostAndRelocate(TpdProcessOut *entry);
    // The current entry in edit state (null without one).
    TpdProcessOut *EditedEntry();
    // A file dialog's chosen full path into the field of the current entry.
    void PickFileInto(const QString &field, const QString &folder, const QString &filter);
    // FileName of check and update entries: "SQL" inside the reports folder.
    void PickSqlFileName();
    // FilePath of export and print entries: "DocReports" inside the reports
    // folder, both created when missing.
    void PickReportFilePath(const QString &filter);

private:
    void NewRow();

    TpdProcessIn *m_process = nullptr;
    int m_kind = -1;
};

// Export entries: direction, address, condition and keys besides the procedure.
class TFrameFlowProcOut : public TFrameFlowProc
{
    Q_OBJECT

public:
    explicit TFrameFlowProcOut(QWidget *owner = nullptr);
    void ColumnButton(const QString &field) override;
    // The file dialog's filter of "SQL файл".
    QString FileFilter = QStringLiteral("*.sql|*.sql;*.sqlib;*.sqlora");
    // Whether the button of "Код подразделения" picks a department; a card
    // may leave the button without effect.
    bool PicksOrgKod = true;
};

// Entries that run a script file with one of the eight operations (check and
// update entries): the file's button and the operation's drop-down.
class TFrameFlowProcScript : public TFrameFlowProc
{
    Q_OBJECT

public:
    using TFrameFlowProc::TFrameFlowProc;
    void ColumnButton(const QString &field) override;
    // Refills the drop-down of "Тип" with the eight operation names.
    void FillCheckTypes();
};

// Check entries: the script file, the operation and the error switches.
class TFrameFlowProcCheck : public TFrameFlowProcScript
{
    Q_OBJECT

public:
    explicit TFrameFlowProcCheck(QWidget *owner = nullptr);
};

// Update entries: the script file and the operation.
class TFrameFlowProcUpdate : public TFrameFlowProcScript
{
    Q_OBJECT

public:
    explicit TFrameFlowProcUpdate(QWidget *owner = nullptr);
};

// Print entries: a report of the report list or a registered print form.
class TFrameFlowReport : public TFrameFlowProc
{
    Q_OBJECT

public:
    explicit TFrameFlowReport(QWidget *owner = nullptr);
    void ColumnButton(const QString &field) override;
    // The left button: a report of book 6114 ("-" + its code, or "-" + its
    // form name without a code).
    void PickReport();
    // The right button: a registered print form of book 6111.
    void PickPrintForm();
    QString FileFilter = QStringLiteral("*.frf|*.frf");

private:
    void StorePrint(TpdProcessOut *entry, const QString &procExport, const QString &name);
};

// The process's links to update jobs.
class TFrameFlowUpdate : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFlowUpdate(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;

    // Set directly by the dialog.
    TpdProcessIn *ProcessIn = nullptr;
    // "Процедура": an update job from book 6112.
    void PickJob();

private:
    void MarkProcessModified();
};

// The names of the drop-down "Тип" of check and update entries.
QStringList CheckTypeNames();

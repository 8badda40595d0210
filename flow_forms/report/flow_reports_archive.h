#pragma once

// The archive of printed forms: every prepared report the report runner
// printed or exported (while REPORTS_FOLDER_SAVE is set), with its record and
// its prepared file. The list shows the records and a prepared report again;
// the record dialog edits a record's texts.

#include "form_base_db.h"
#include "list/form_base_db_grid.h"

#include <QDialog>

class TqrbDBEdit;
class TPrintPreview;
class TpdReports;

class TFormFlowReportsDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFlowReportsDlg, TFormBaseDB)

public:
    explicit TFormFlowReportsDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Confirming always writes the record, even without a change.
    void OpenEditing() override;
    bool KeepsModifiedOnOpen() const override { return true; }

    TqrbDBEdit *Edit(const QString &field) const;
};

// A prepared report shown again, in a window of its own.
class TPreparedReportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TPreparedReportWindow(QWidget *parent = nullptr);
    TPrintPreview *Preview() const { return m_preview; }

private:
    TPrintPreview *m_preview;
};

class TFormFlowReports : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowReports, TFormBaseDBGrid)

public:
    static inline const QString Caption = QStringLiteral("Архив печатных форм");

    explicit TFormFlowReports(QWidget *owner = nullptr);
    static int GetTreeID() { return 1025; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The record of the current row; null on an empty list.
    TpdReports *GetCurrentReport() const;
    // Shows the current row's prepared report; a file that is gone or
    // damaged is reported with its name.
    void DBGridDblClick();
    // Picks a prepared file for the current row (folder and name).
    void DBGridFileNameButtonClick();
    // Splits a chosen path into ReportDir (up to its last backslash) and
    // FileName; a path without one keeps its first character as the folder.
    static void SplitReportPath(const QString &path, QString &reportDir, QString &fileName);

    TPreparedReportWindow *PreviewWindow() const { return m_window; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
    TPreparedReportWindow *m_window = nullptr;
};

// The open dialog of prepared-report files; tests replace it.
using TPreparedFileChooser = std::function<QString(QWidget *owner, const QString &filter)>;
void SetPreparedFileChooser(TPreparedFileChooser chooser);

// Registers both forms and gives a new database the archive's node.
void RegisterReportsArchiveForms();

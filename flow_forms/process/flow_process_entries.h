#pragma once

// The procedure entries of one business process outside the process
// dialog: the entry list "Процедуры" (book 6110), from which journals and
// the print routine pick an entry and administrators switch entries off,
// and the export-entry dialog "Экспорт" (book 6049), the engine's choice of
// the manual exports of a closed document.

#include "form_head_grid.h"
#include "fw_types.h"

#include <QList>

class TpdProcessIn;
class TpdProcessOut;

class TFormFlowProcessOut : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowProcessOut, TFormBaseCxGrid)

public:
    explicit TFormFlowProcessOut(QWidget *owner = nullptr);

    static int GetTreeID() { return 6110; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // Administrator of all, or of the form's node.
    bool UserIsAdministrator() const;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

class TFormFlowProcessInOutDlg : public TFormBaseCxGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowProcessInOutDlg, TFormBaseCxGridDlg)

public:
    explicit TFormFlowProcessInOutDlg(QWidget *owner = nullptr);
    ~TFormFlowProcessInOutDlg() override;

    static int GetTreeID() { return 6049; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    // Only the version numbers of the revision text remain.
    static QString GetRevision();

    void OpenEditing() override;
    // The export entries are saved first, then the process.
    bool ApplyChanges() override;

    // "Экспорт всего": every row selected, then OK.
    void ExportAllClick();
    // The column buttons "Процедура " and "Адрес ".
    void PickProcedure();
    void PickAddress();
    QPushButton *ExportAllButton() const { return m_btnAll; }
    // The process the rows belong to (the edited one, or the filter value's).
    TObjectID ProcessID() const;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    TpdProcessIn *EditedProcess() const;

    QPushButton *m_btnAll = nullptr;
};

// The engine's pick of the manual exports of a closed document: the export
// dialog with list 1 and multiple selection over the process's entries.
bool PickManualExportsWithDialog(TDMSession *session, TObjectID processInID, QList<TObjectID> &picked);

// The entry list (book 6110) as a picker: an entry of one kind of a
// process, keyed by keyField ("ID", or "ProcExport;FilePath;Info" for print
// forms) under a caption; false when the user cancels.
bool PickProcessEntry(TDMSession *session, TObjectID processInID, int kind, const QString &keyField,
                      const QString &caption, QVariant &picked);

// Registers both forms with their captions.
void RegisterProcessEntryForms();
// The task-tree rows of both forms under the folder, for a new database.
QString ProcessEntryNodesSQL(qint64 folderID);

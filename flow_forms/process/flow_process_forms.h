#pragma once

// The administrator's editor of business processes: the list "Бизнес
// процессы" with its export to and import from a text file, and the process
// dialog "Бизнес операция" with one page per kind of procedure entry.

#include "form_base_db.h"
#include "form_ref_grid.h"
#include "fw_ptr.h"

#include <functional>
#include <memory>

class QGroupBox;
class QTabWidget;
class TOperationsDlg;
class TFrameFlowProc;
class TFrameFlowProcCheck;
class TFrameFlowProcOut;
class TFrameFlowProcUpdate;
class TFrameFlowReport;
class TFrameFlowUpdate;
class TpdFlowProcessUpdateList;
class TpdProcessIn;
class TqrbDBButtonEdit;
class TqrbDBCheckEdit;
class TqrbDBEdit;

class TFormProcessIn : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormProcessIn, TFormBaseCxGridNSI)

public:
    explicit TFormProcessIn(QWidget *owner = nullptr);
    ~TFormProcessIn() override;

    static int GetTreeID() { return 1021; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The record dialog of the processes; the finance modules' own lists
    // answer their own dialog.
    virtual const TFormClass &GetDialogClass() const;
    // The runner of add, edit, copy and view, made on first use.
    TOperationsDlg *Operations();
    // What the runner passes into the dialog: the filter value for list 16,
    // else the pair (0, "").
    QVariant OperationsValue() const;

    void ViewExecute();

    // "Удалить все", "Экспортировать в файл", "Импортировать из файла".
    void DeleteAllClick();
    void ExportToFileClick();
    void ImportFromFileClick();
    // The work of the two file commands on a chosen file.
    void ExportToFile(const QString &fileName);
    void ImportFromFile(const QString &fileName);

    QAction *DeleteAllAction() const { return m_delAll; }
    QAction *ExportAction() const { return m_export; }
    QAction *ImportAction() const { return m_import; }

protected:
    // A list of processes of a class derived from the engine's, as the
    // modules that add settings to the processes show them.
    TFormProcessIn(QWidget *owner, const TPDClass *processClass, const TPDListClass *listClass);

    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;

    std::unique_ptr<TOperationsDlg> m_operations;
    QAction *m_delAll = nullptr;
    QAction *m_export = nullptr;
    QAction *m_import = nullptr;
};

class TFormFlowProcessInDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFlowProcessInDlg, TFormBaseDB)

public:
    explicit TFormFlowProcessInDlg(QWidget *owner = nullptr);
    ~TFormFlowProcessInDlg() override;

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    TpdProcessIn *Process() const;

    void OpenEditing() override;
    // Another process with the code (letter case ignored) keeps the dialog open.
    bool ValidateInput() override;

    // The pickers of "PD класс", "Форма", "Создания" and "Импорта".
    void PickPDClass();
    void PickForm();
    void PickProcCreate();
    void PickProcImport();
    // The help address of the current page.
    QString HelpAddress() const;

    QTabWidget *Pages() const { return m_pages; }
    QGroupBox *GroupCommon() const { return m_group; }
    TqrbDBEdit *Editor(const QString &name) const;
    TqrbDBCheckEdit *Check(const QString &name) const;
    TFrameFlowProc *FrameOpen() const { return m_open; }
    TFrameFlowProc *FrameClose() const { return m_close; }
    TFrameFlowProcOut *FrameExport() const { return m_export; }
    TFrameFlowProcCheck *FrameCheck() const { return m_check; }
    TFrameFlowReport *FrameReport() const { return m_report; }
    TFrameFlowUpdate *FrameTimer() const { return m_timer; }
    TFrameFlowProcUpdate *FrameUpdate() const { return m_update; }

protected:
    void FormShow() override;
    // An editor of a head field whose button runs the dialog's own pick.
    TqrbDBEdit *NewOwnPickEdit(QWidget *parent, std::function<void()> pick);
    // Re-reads the head's editors after a pick wrote a field.
    void ReopenHead();

private:
    void PickProcedureInto(int kind, const QString &field);

    QGroupBox *m_group = nullptr;
    QTabWidget *m_pages = nullptr;
    TFrameFlowProc *m_open = nullptr;
    TFrameFlowProc *m_close = nullptr;
    TFrameFlowProcOut *m_export = nullptr;
    TFrameFlowProcCheck *m_check = nullptr;
    TFrameFlowReport *m_report = nullptr;
    TFrameFlowUpdate *m_timer = nullptr;
    TFrameFlowProcUpdate *m_update = nullptr;
    TFWPtr<TpdFlowProcessUpdateList> m_links;
};

// Picks one process of a node with the process list (see ChooseProcessIn),
// with an empty filter value and list number 0.
bool SelectProcessIn(TObjectID &processID, const QString &extraCondition, TDMSession *session, TFormTreeNode *node);

// Registers the process list and dialog, the entry lists, and gives a new
// database their task-tree nodes.
void RegisterProcessForms();

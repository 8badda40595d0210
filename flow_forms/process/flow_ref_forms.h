#pragma once

// The list forms of the document flow's reference books and settings:
// export addresses (node 1005), mailing lists (1033) with their record
// dialog, record states (1030), the finance setting of the business
// processes (1009), document statuses (1034), programs (19002), tasks
// (19003) and process types (1001).

#include "form_base.h"
#include "form_base_db.h"
#include "form_head_db_grid.h"
#include "form_ref_grid.h"
#include "list/form_base_cx_grid.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class TOperationsDlg;
class TpdFlowMailExport;

class TFormFlowAddress : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFlowAddress, TFormBaseCxGridNSI)

public:
    explicit TFormFlowAddress(QWidget *owner = nullptr);
    static int GetTreeID() { return 1005; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision();
};

// The parameters of the mailing-list dialog opened for one letter: OK hands
// the edits to the edited object and stores nothing, so the shared list
// keeps its row.
class TParamsMailLetter : public TParamsEdit
{};

// The record dialog of a mailing list ("Export to e-mail").
class TFlowMailExportDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFlowMailExportDlg, TFormBaseDB)

public:
    explicit TFlowMailExportDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.6$"); }

    // The captions of "Save attachment as", by attachment type.
    static QStringList AttachmentNames();

    // "Build": the signature written from the sender's name, address and
    // organisation.
    void BuildSignature();

    QTabWidget *Pages() const { return m_pages; }
    QComboBox *AttachmentBox() const { return m_attachment; }
    QWidget *CopyRow() const { return m_copy; }

protected:
    // OK always saves: the dialog opens modified.
    bool KeepsModifiedOnOpen() const override { return true; }
    void AfterOpenEditing() override;
    bool ApplyChanges() override;

private:
    TpdFlowMailExport *Mail() const;

    QTabWidget *m_pages = nullptr;
    QComboBox *m_attachment = nullptr;
    QWidget *m_copy = nullptr;
    QWidget *m_copyLabel = nullptr;
};

class TFlowMailExport : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFlowMailExport, TFormBaseCxGrid)

public:
    explicit TFlowMailExport(QWidget *owner = nullptr);
    ~TFlowMailExport() override;
    static int GetTreeID() { return 1033; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The runner of the record commands, made on first use.
    TOperationsDlg *Operations();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    std::unique_ptr<TOperationsDlg> m_operations;
};

class TFormFlowCondition : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowCondition, TFormBaseCxGrid)

public:
    explicit TFormFlowCondition(QWidget *owner = nullptr);
    static int GetTreeID() { return 1030; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    // The button of "Узел": a numbered task-tree node of book 1002 gives
    // its number.
    void PickNode();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

// "Настройка бизнес-процессов": whether the business processes use the
// finance module (the common constant IS_FIN_PROCESS_IN).
class TFormFlowConstants : public TFormBaseFMdi
{
    Q_OBJECT
    FORM_CLASS(TFormFlowConstants, TFormBaseFMdi)

public:
    explicit TFormFlowConstants(QWidget *owner = nullptr);
    static int GetTreeID() { return 1009; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return QStringLiteral("1.0 "); }

    bool Changed() const { return m_changed; }
    // "Сохранить".
    void SaveClick();

    QCheckBox *FinanceBox() const { return m_finance; }
    QPushButton *SaveButton() const { return m_save; }
    QPushButton *ExitButton() const { return m_exit; }

    void done(int result) override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    TDMSession *Session() const;

    QCheckBox *m_finance = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_exit = nullptr;
    bool m_changed = false;
};

class TFormFlowProcessStatus : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowProcessStatus, TFormBaseCxGrid)

public:
    explicit TFormFlowProcessStatus(QWidget *owner = nullptr);
    static int GetTreeID() { return 1034; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    // The captions of the statuses 1 to 6.
    static QStringList StatusNames();
};

class TFormFlowProgram : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFlowProgram, TFormBaseCxGridNSI)

public:
    explicit TFormFlowProgram(QWidget *owner = nullptr);
    static int GetTreeID() { return 19002; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormTask : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormTask, TFormBaseCxGridNSI)

public:
    explicit TFormTask(QWidget *owner = nullptr);
    static int GetTreeID() { return 19003; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The program column's button: a program of book 19002.
    void PickProgram();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

class TFormFlowType : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowType, TFormBaseEQGrid)

public:
    explicit TFormFlowType(QWidget *owner = nullptr);
    static int GetTreeID() { return 1001; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
};

// The forms in their registries and the task-tree nodes of a new database.
void RegisterFlowRefForms();
void UnregisterFlowRefForms();

#pragma once

// The finance module's business processes: the list "Бизнес операции" of
// processes with their operation type and financial article, shown for the
// engine's process node while the module is loaded, and the process card with
// the finance panel.

#include "process/flow_process_forms.h"

class TpdFinProcessIn;

class TFormProcessInFin : public TFormProcessIn
{
    Q_OBJECT
    FORM_CLASS(TFormProcessInFin, TFormProcessIn)

public:
    explicit TFormProcessInFin(QWidget *owner = nullptr);

    static int GetTreeID() { return 6032; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormProcessIn::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    const TFormClass &GetDialogClass() const override;

    // "Проводки": the accounting operation settings of the current process,
    // opened as a picker of their node keyed by "id".
    void EntriesClick();
    QAction *EntriesAction() const { return m_entries; }

protected:
    void FormCreate() override;

private:
    QAction *m_entries = nullptr;
};

class TFormFlowProcessInDlgFin : public TFormFlowProcessInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowProcessInDlgFin, TFormFlowProcessInDlg)

public:
    explicit TFormFlowProcessInDlgFin(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowProcessInDlg::GetRevision() + QStringLiteral("$Revision:1.5$"); }

    TpdFinProcessIn *FinProcess() const;

    // "Настройка колонок": a "*.column" file of the reports folder; a
    // cancelled dialog keeps the file the process has.
    void PickColumnSettings();

    QWidget *FinancePanel() const { return m_panel; }

private:
    // "Тип финансового расчета" from book 12019, "Фин. статья" from 12015.
    void PickBook(int bookNum, const QString &idField);

    QWidget *m_panel = nullptr;
};

// The list and card, and the list in place of the engine's on node 6032.
void RegisterFinanceProcessForms();

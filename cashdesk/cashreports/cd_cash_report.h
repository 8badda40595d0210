#pragma once

// Cash reports: one document per shift of one fiscal register. The journal
// "Кассовые отчеты" lists them; the card "Фискальный отчет" shows the
// shift's checks and drives everything done during the shift: opening it,
// cash deposits, withdrawals and collections, services, operations without
// check, print forms, the cash rests, X and Z reports, the emergency close,
// annulment of a check printed by mistake and the administrator's
// corrections of the rests. TProcOperCheck creates the checks of a report.

#include "journal/flow_card.h"
#include "journal/flow_journal.h"
#include "process/proc_operations.h"

#include <functional>

class QMenu;
class QPushButton;
class QToolBox;
class TFormFinCheckRegister;
class TpdFinCheck;
class TpdFinCheckReport;
class TqrbDBEdit;

class TFormFinCheckReport : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinCheckReport, TFormFlowcxDoc2)

public:
    explicit TFormFinCheckReport(QWidget *owner = nullptr);

    static int GetTreeID() { return 12017; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    // The window became active: the list is read again when the flag is set.
    void WindowActivated();
    bool RefreshOnActivate = true;

protected:
    void changeEvent(QEvent *event) override;
};

// The operations controller of a report's checks: a new check belongs to
// the report of the card that runs it. A check added for a given process
// takes that process without asking.
class TProcOperCheck : public TProcOperationsDoc
{
public:
    explicit TProcOperCheck(TObjectID reportId);

    TpdProcessIn *GetProcessIn(TpdFlowDoc *doc) override;
    TParamsFlowEdit *CreateParamsEdit() override;
    void PrepareParamsEdit(TParamsFlowEdit *params, TFormBaseCxGrid *form, int kind) override;
    TObjectID ReportId() const { return m_reportId; }

private:
    TObjectID m_reportId;
};

class TFormFinCheckReportDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinCheckReportDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinCheckReportDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.25$"); }

    // The side bar's groups.
    enum TOperGroup
    {
        grMoney = 0,
        grServices,
        grNoCheck,
        grPrint,
        grAdmin,
    };

    TpdFinCheckReport *Report() const;
    bool RefreshLinesOnOpen() override { return false; }
    void OpenEditing() override;

    // --- published handlers ---
    void FiscalReportFrint(int kind);
    void btFiscalRestClick();
    void btCheckPrintXClick();
    void btCheckPrintClick();
    void btCloseFrClick();
    void btCloseFrContextPopup();
    void btOpenShiftClick();
    void edOperItemClick(int group, int index);
    void pmCancelClick();
    void pmCancelAnnClick();
    void pmOstClick();
    void pmPrintZReportAdminClick();
    void pmUloadFromReportClick();
    void btExport1SClick();
    void RefreshExecute();
    void EditExecute();
    void DeleteExecute();
    void aFormExecute();
    void TableView1CellDblClick();

    // Creates a cash-operation check of the process for this report: with a
    // currency code, one line of the amount paid in cash. The check's dialog
    // runs; the new check's identifier, null when it was not confirmed.
    TObjectID CreateCashOperationCheck(TObjectID processId, const QString &currencyCode = QString(), double amount = 0);
    // "Корректировка": the administrator's correction of the rests.
    void CorrectRests();

    // The side bar's item captions of a group and the item's data.
    QStringList OperCaptions(int group) const;
    QVariant OperData(int group, int index) const;

    // The identifier of the current check of the grid (null without one).
    TObjectID CurrentCheckId() const;

    QPushButton *RestButton() const { return m_rest; }
    QPushButton *XButton() const { return m_x; }
    QPushButton *ZButton() const { return m_z; }
    QPushButton *CloseFrButton() const { return m_closeFr; }
    QPushButton *OpenShiftButton() const { return m_openShift; }
    QWidget *FiscalGroup() const { return m_fiscalGroup; }
    QAction *CancelAction() const { return m_cancel; }
    QAction *CancelAnnAction() const { return m_cancelAnn; }
    QAction *Export1SAction() const { return m_export1S; }
    QAction *UnloadAction() const { return m_unload; }
    QAction *ZAdminAction() const { return m_zAdmin; }
    QAction *OstAction() const { return m_ost; }
    QToolBox *OperBar() const { return m_oper; }
    bool CloseFrArmed() const { return m_closeFrArmed; }

    // --- what tests replace ---
    // A reason or other text asked of the user; false when cancelled.
    std::function<bool(const QString &caption, QString &value)> AskText;
    // Runs a check controller (its dialog); true when it was confirmed.
    std::function<bool(TProcOperCheck &operation)> RunCheckOperation;
    // Shows a text in the message window.
    std::function<void(const QString &caption, const QString &text)> ShowText;

protected:
    void FormShow() override;
    // The grid's rows are the report's checks.
    class TChecksBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    std::unique_ptr<TFormFinCheckRegister> Register();
    bool Ask(const QString &caption, QString &value);
    bool RunCheck(TProcOperCheck &operation);
    void ShowMessageText(const QString &caption, const QString &text);
    void ApplyLocks();
    void FillOperBar();
    int FillProcessItems(int group, const QString &constPrefix);
    void ShowHeadValues();
    void DisableShiftButtons();
    // The report written keeping its modified mark.
    void SaveReportKeepingMark();
    bool ShiftClosed();
    // The rests report ("Остатки") of the report's own register (admin) or of
    // the workstation's.
    void ShowRests(bool admin);
    // The Z report's steps; admin: the shorter lists, the rests only shown.
    void CloseShift(bool admin);
    TpdFinCheck *LoadCheck(TObjectID id);
    void OpenCheck(TObjectID id, int kind);
    void PositionOn(TObjectID id);

    TqrbDBEdit *m_pdr = nullptr;
    TqrbDBEdit *m_mol = nullptr;
    TqrbDBEdit *m_frNum = nullptr;
    TqrbDBEdit *m_frOpenDat = nullptr;
    TqrbDBEdit *m_frDat = nullptr;
    TqrbDBEdit *m_zNum = nullptr;
    QWidget *m_fiscalGroup = nullptr;
    QPushButton *m_rest = nullptr;
    QPushButton *m_x = nullptr;
    QPushButton *m_z = nullptr;
    QPushButton *m_closeFr = nullptr;
    QPushButton *m_openShift = nullptr;
    QToolBox *m_oper = nullptr;
    QAction *m_cancel = nullptr;
    QAction *m_export1S = nullptr;
    QAction *m_cancelAnn = nullptr;
    QAction *m_ost = nullptr;
    QAction *m_zAdmin = nullptr;
    QAction *m_unload = nullptr;
    bool m_closeFrArmed = false;
    // Per group: the items' captions and data.
    QList<QList<QPair<QString, QVariant>>> m_items;
};

// The register client the cash-report cards talk through: the
// workstation's server unless a factory (tests) is set; an empty factory
// restores that.
using TCashReportRegisterFactory = std::function<std::unique_ptr<TFormFinCheckRegister>(TDMSession *session)>;
void SetCashReportRegisterFactory(TCashReportRegisterFactory factory);

// The journal, the card and the new database's node, process, numbering and
// printed report; safe to call again.
void RegisterCashReports();

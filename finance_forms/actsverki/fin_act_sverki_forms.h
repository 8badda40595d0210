#pragma once

// Reconciliation acts on screen: their journal, the cards of the older act,
// of the act of a group and of the new act, and the two frames the cards
// share (the act's lines of one kind and its turnover rows).

#include "frames/frame_base_cx_grid.h"
#include "journal/flow_card.h"
#include "journal/flow_journal.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;
class TGridView;
class TMemDataset;
class TpdActSverkiDoc;
class TpdActSverkiLine;
class TqrbDBButtonEdit;
class TqrbDBLookupEdit;

// The lines of one kind of an act: payments, corrections or entries.
class TFrameFinActSverkiLine : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinActSverkiLine(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;

    // The act whose lines are shown (not owned).
    TpdActSverkiDoc *Act = nullptr;
    // Opens the document of the current line: on the frame's list definition
    // the row's DOC_ID in its FLOW_PROCESS_IN_ID, else the money document or
    // the accounting certificate of the line.
    void ViewDocument();
    // The rows come from the frame's list definition (its settings loaded
    // and a filter value given), not from a list of the act.
    bool OnListDefinition() const;
    // Column settings from the folder, then the rows of the act anew.
    void ShowActRows(const QString &folder, TObjectID actId);
    // A new row belongs to the act and its counterparty.
    void InitNewLine();

private:
    bool m_layoutLoaded = false;
};

class TFrameFinActSverkiOborot : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinActSverkiOborot(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;

    TpdActSverkiDoc *Act = nullptr;
};

// The organisations of the act's group.
class TFrameFinActSverkiGroup : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinActSverkiGroup(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

class TFormFinActSverki : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinActSverki, TFormFlowcxDoc2)

public:
    explicit TFormFinActSverki(QWidget *owner = nullptr);
    static int GetTreeID() { return 12041; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.2$"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// What the cards of both kinds of act share: the head, the turnover frame
// above the tabs of lines, the contract filter, the save checks.
class TFormActSverkiCard : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormActSverkiCard, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormActSverkiCard(QWidget *owner = nullptr);
    ~TFormActSverkiCard() override;

    TpdActSverkiDoc *Act() const;
    // The act when the card may change it (not in view mode).
    TpdActSverkiDoc *EditableAct() const;
    QString ActiveTab() const;
    bool UseAutoNumber() override { return false; }
    void OpenEditing() override;
    bool ApplyChanges() override;

    // "Очистить вкладку" of the active tab (nothing here).
    virtual void ClearTab() {}
    // A fill button: Tag 0 recalculates the balances, Tag 1 does not (nothing here).
    virtual void LoadLines(int tag) { Q_UNUSED(tag); }
    // The frames show the act's lists again.
    virtual void ReopenLines();
    // Leaving the counterparty edit: the typed name looked up, the
    // contracts filtered, the lines shown again.
    virtual void OrgLeft();
    // A typed counterparty name resolved in the organisation book.
    void TypeOrgName(const QString &text);
    // "DeleteByDoc": the act's lines without a money-document line
    // (contractIsNull) or with one, deleted at once.
    void DeleteByDoc(bool contractIsNull);
    // The contract look-up offers the counterparty's contracts only.
    void FilterContracts();
    // "№ Док-та": a debt of the debts table for the current account line.
    void PickDebt();
    // The filter value of the debt picker.
    virtual QVariantList DebtFilter();
    // Turnovers recalculated after account lines changed.
    void AccountLinesChanged();
    virtual void AfterAccountLinesChanged() {}
    // The debt's account document of the current account line, in view mode.
    void ViewAccountDocument();
    // The account line the grid stands on (an object of the act's list);
    // null when none.
    virtual TpdActSverkiLine *CurrentLine() const;
    // Opens a document of a process in view mode through the operations controller.
    void ViewDocument(TObjectID docId, TObjectID processId);

    // "Подробно": the payments of the current account line's debt, from the
    // act's "CreateDetails" rows.
    TGridView *DetailView() const { return m_detailView; }
    TMemDataset *DetailRows() const { return m_details.get(); }
    void ReloadDetails();
    void ShowDetails();

    QTabWidget *Pages() const { return m_pages; }
    TFrameFinActSverkiLine *PaymentFrame() const { return m_payments; }
    TFrameFinActSverkiLine *ManualFrame() const { return m_manual; }
    TFrameFinActSverkiLine *WireFrame() const { return m_wires; }
    TFrameFinActSverkiOborot *OborotFrame() const { return m_oborot; }
    TFrameFinActSverkiGroup *GroupFrame() const { return m_group; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    TqrbDBButtonEdit *OrgTreeEdit() const { return m_orgTree; }
    TqrbDBLookupEdit *ContractEdit() const { return m_contract; }
    TqrbDBButtonEdit *EmployesEdit() const { return m_employes; }
    QPushButton *ClearButton() const { return m_clear; }
    // The tab of a caption; -1 when none.
    int TabOf(const QString &caption) const;
    static QString ContractFilter(TObjectID orgId);

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    QPushButton *AddButton(const QString &name, const QString &caption, int tag, QWidget *where);
    // Runs a fill or a clear with the grids quiet, then shows the act again.
    void ShowAct();
    // Deletes the stored objects of a list in the database at once.
    static void DeleteStored(TPDList *list);
    bool m_groupCard = false;

private:
    void BuildHead();
    void BuildLineColumns();
    void BuildPages();
    void ReloadGroup();

    QTabWidget *m_pages = nullptr;
    TFrameFinActSverkiLine *m_payments = nullptr;
    TFrameFinActSverkiLine *m_manual = nullptr;
    TFrameFinActSverkiLine *m_wires = nullptr;
    TFrameFinActSverkiOborot *m_oborot = nullptr;
    TFrameFinActSverkiGroup *m_group = nullptr;
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBButtonEdit *m_orgTree = nullptr;
    TqrbDBLookupEdit *m_contract = nullptr;
    TqrbDBButtonEdit *m_employes = nullptr;
    QPushButton *m_clear = nullptr;
    TFWPtr<TPDList> m_groupList;
    TObjectID m_filteredOrg;
    TGridView *m_detailView = nullptr;
    std::unique_ptr<TMemDataset> m_details;
    QList<QVariantList> m_detailSource;
};

class TFormActSverkiDlg : public TFormActSverkiCard
{
    Q_OBJECT
    FORM_CLASS(TFormActSverkiDlg, TFormActSverkiCard)

public:
    explicit TFormActSverkiDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.10$"); }

    void OpenEditing() override;
    void ClearTab() override;
    void LoadLines(int tag) override;
    void AfterAccountLinesChanged() override;

    QPushButton *LoadButton() const { return m_load; }
    QPushButton *LoadTabButton() const { return m_loadTab; }

private:
    void UpdateLoadButton();
    QPushButton *m_load = nullptr;
    QPushButton *m_loadTab = nullptr;
};

// The act of a group: the group is chosen instead of a counterparty.
class TFormActSverkiGroupDlg : public TFormActSverkiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormActSverkiGroupDlg, TFormActSverkiDlg)

public:
    explicit TFormActSverkiGroupDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormActSverkiDlg::GetRevision() + QStringLiteral("$Revision:1.0"); }
};

// The card of the new act: the merge scripts fill it, the turnovers and
// opening balances are recalculated on demand, debts are added several at a
// time, and the act is chained to its previous one.
class TFormActSverkiDlg2 : public TFormActSverkiCard
{
    Q_OBJECT
    FORM_CLASS(TFormActSverkiDlg2, TFormActSverkiCard)

public:
    explicit TFormActSverkiDlg2(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.9$"); }

    void OpenEditing() override;
    void ClearTab() override;
    void LoadLines(int tag) override;
    QVariantList DebtFilter() override;
    void OrgLeft() override;

    // "Обороты": the turnovers and closing balances counted again.
    void RecalcTurnovers();
    // "Начальное сальдо": carried from the parent act, else counted from the database.
    void RecalcOpeningBalances();
    // "Добавить": several debts picked at once become account lines.
    void AddDebts();
    // "Удалить": the current account line, after the question.
    void DeleteLine();
    // The parent edit's button: an earlier act of the counterparty.
    void PickParent();
    // Delete or Backspace in the parent edit.
    void ClearParent();
    // "Просмотр" on "Операции" or "Платежи": the document of the grid's
    // current row by its DOC_ID and FLOW_PROCESS_IN_ID.
    void ViewRowDocument();
    void ReopenLines() override;
    TpdActSverkiLine *CurrentLine() const override;
    // The per-user folder the payment frame keeps its column settings in.
    static QString PaymentSettingsFolder();

    QPushButton *LoadButton() const { return m_load; }
    QPushButton *TurnoverButton() const { return m_turnover; }
    QPushButton *OpeningButton() const { return m_opening; }
    QLineEdit *ParentEdit() const { return m_parent; }

protected:
    class TBehaviour2;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowParent();
    void ShowTurnovers();
    QPushButton *m_load = nullptr;
    QPushButton *m_turnover = nullptr;
    QPushButton *m_opening = nullptr;
    QLineEdit *m_parent = nullptr;
};

// Where the cards' "Просмотр" sends a document and its business process:
// the operations controller opens it in view mode unless a hook (tests) is
// set; an empty hook restores that.
using TActDocumentViewHook = std::function<void(TObjectID docId, TObjectID processId)>;
void SetActDocumentViewHook(TActDocumentViewHook hook);

// The journal, the cards and the frames; safe to call again.
void RegisterActSverkiForms();

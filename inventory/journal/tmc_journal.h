#pragma once

// The inventory journal of a task-tree node: the documents of the node's
// processes in the user's working period; documents marked X stay hidden
// until Ctrl+Alt+P and are drawn apart when shown.

#include "inventory_schema.h"
#include "journal/flow_journal.h"

class TpdTmcDoc;

class TFormTmcDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDoc, TFormFlowcxDoc2)

public:
    explicit TFormTmcDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 13010; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    bool ShowsMarked() const { return m_showMarked; }
    // "aX" (Ctrl+Alt+P): the marked documents shown or hidden again.
    void ToggleMarkedExecute();
    // The journal's own parts of the condition: the node's processes (of the
    // list node a filter node copies) and, unless aX is on, the unmarked ones.
    QString ProcessCondition() const;
    QString MarkedCondition() const;
    bool MarkedRow(int sourceRow) const;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    bool m_showMarked = false;
};

// The hidden action "aX" (Ctrl+Alt+P) of a list form, guarded.
QAction *NewMarkedAction(QWidget *form, std::function<void()> toggle);

// The rows the predicate names drawn on light grey, kept when the list
// form shows another dataset.
void ShowMarkedRowsGrey(TFormBaseCxGrid *form, std::function<bool(int sourceRow)> marked);

// The journal in the form registry and its task-tree node; safe to call again.
void RegisterTmcJournal();

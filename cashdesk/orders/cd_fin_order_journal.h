#pragma once

// The journal of service orders "Заказ": orders marked X stay out of it
// until the X view is switched on (Ctrl+Alt+P); while it is on, Ctrl+Alt+X
// marks the selected orders. "Выдано" records the hand-out on the selected
// orders. Every bulk action writes all its orders in one transaction or
// none. Journals of derived orders (the work orders) build on it: they name
// their own classes and columns and keep the X view and the bulk actions.

#include "journal/flow_journal.h"

class TpdFinOrder;

class TFormFinOrder : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinOrder, TFormFlowcxDoc2)

public:
    explicit TFormFinOrder(QWidget *owner = nullptr);
    static int GetTreeID() { return 12054; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The condition that keeps marked orders out while the X view is off.
    virtual QString MarkedCondition() const;

    bool ShowsMarked() const { return m_showMarked; }
    // "aX" (Ctrl+Alt+P): the X view switched and the list read again.
    void ToggleMarkedExecute();
    // "ToX" (Ctrl+Alt+X): X = 1 on the selected orders (the current one when
    // none is selected), only while the X view is on; one commit.
    void MarkExecute();
    // "Выдано": the working date as the hand-out date of the selected
    // orders; one commit.
    void SettlingExecute();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // Runs the step on every selected order, all committed together.
    void RunOnSelectedOrders(const std::function<void(TpdFinOrder *order)> &step);

private:
    bool m_showMarked = false;
};

// The journal in the form registry; safe to call again.
void RegisterFinOrderJournal();

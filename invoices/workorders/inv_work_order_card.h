#pragma once

// The card of a work order: the service order's card whose lines are works,
// with a tree of the works beside the grid (a click on the chosen work adds
// it), the urgent mark, and the order's text file written on saving while
// the order is in work. "Заказ на месте" is the same card for an order taken
// on the spot: no receiving employee or planned date required.

#include "orders/cd_fin_order_dlg.h"

class QTreeWidget;
class QTreeWidgetItem;
class TpdFinEntOrder;

class TFormFinEntOrderDlg : public TFormFinOrderDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntOrderDlg, TFormFinOrderDlg)

public:
    explicit TFormFinEntOrderDlg(QWidget *owner = nullptr);
    static constexpr int WorksBook = 18001;
    static constexpr int EmployesLineBook = 6039;

    TpdFinEntOrder *WorkOrder() const;
    bool HasOrderLines() override { return true; }
    void ApplyDiscount() override;
    void SetLineDocumentID() override;
    void OpenEditing() override;
    // The file while in work, the lines dated, then the base save.
    bool ApplyChanges() override;

    // The works of the tree ("GetAllTypes"), grouped by their types; only
    // the registered ones for users who do not administer the node.
    void FillWorksTree();
    // A new saved line of the order for the work, the sums read again.
    void AddWork(TObjectID work);
    QTreeWidget *WorksTree() const { return m_tree; }

private:
    void BuildLineColumns();
    void WorkClicked(QTreeWidgetItem *item);

    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_lastClicked = nullptr;
};

class TFormFinEntOrderDlg2 : public TFormFinEntOrderDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntOrderDlg2, TFormFinEntOrderDlg)

public:
    explicit TFormFinEntOrderDlg2(QWidget *owner = nullptr);
};

void RegisterWorkOrderCards();

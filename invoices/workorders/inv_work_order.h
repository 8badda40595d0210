#pragma once

// Work orders: orders whose lines are works of the price list. The lines are
// work-invoice lines pointing back at the order; when the work is done the
// order is settled into the client's open work invoice, which then holds
// its lines, and the order is posted.

#include "orders/fin_order.h"
#include "sql/sql_checked_mapper.h"
#include "workinvoices/inv_work_invoice.h"

class TpdFinEntOrder : public TpdFinOrder
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntOrder, TpdFinOrder)
    Q_PROPERTY(TObjectID AccountsID READ AccountsID WRITE SetAccountsID)
    Q_PROPERTY(int Extra READ Extra WRITE SetExtra)

public:
    // The status of a closed order, ready to be settled, and of a posted one.
    static constexpr int ClosedStatus = 2;
    static constexpr int PostedStatus = 6;

    TObjectID AccountsID() const { return m_accountsId; }
    // A new invoice on a loaded order takes the order's lines and posts it.
    void SetAccountsID(TObjectID value);
    // "Срочно": a change on a loaded order applies the mark-up discount type.
    int Extra() const { return m_extra; }
    void SetExtra(int value);

    // The order's invoice lines, cached until FreeLinesCache.
    TpdFinEntAccountsLineList *GetAccountsLines();
    void FreeLinesCache();
    // PSumPrice := the sum of the lines' Psum.
    void RecalcPSumPrice();
    // The order's text file at Folder (Windows-1251): nothing without a
    // folder; only inside the folder FIN_ORDER_DLG_FILE_DIR when that is
    // set; written through a temporary file that replaces the old one.
    void WriteOrderFile();

    // The order rule, then on a loaded order the discount of the sum that
    // takes discounts.
    void SetDiscount(double value) override;
    // A new date done on a loaded order with a receiving employee dates the
    // lines that have no date and names him as their employee.
    void SetDatFakt(TDateTime value) override;
    // The sums that take discounts from the lines, then the discount type
    // the sum reaches.
    void ApplyDiscountBySum() override;
    // The order's copy with the client, saved, then a line for each work.
    void CopyFrom(TPDObject *source) override;
    const TPDClass *LineClass() override;
    // The lines the cards show are the order's invoice lines.
    TpdFlowLineDatNumList *GetLines() override { return GetAccountsLines(); }

protected:
    TpdFinEntOrder() = default;

private:
    // Σ Kol × CostPrice of the lines a named query of the line table gives.
    bool SumOfQuery(const QString &query, double &sum);

    TObjectID m_accountsId;
    int m_extra = 0;
    TpdFinEntAccountsLineList *m_lines = nullptr;
};

// Checked: an older orders table gets the work orders' columns before the
// first statement on it.
class TdmFinEntOrder : public TSQLCheckedMapper<TdmFinOrder>
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntOrder)

protected:
    explicit TdmFinEntOrder(TDMSession *session) : TSQLCheckedMapper<TdmFinOrder>(session) {}
    void DeclareColumns() override;
};

// The class, its mapper, the lines' side of the orders and "OpenFinOrder".
void RegisterWorkOrderClasses();

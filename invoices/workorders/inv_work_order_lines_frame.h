#pragma once

// The work-invoice lines of the current work order docked under the
// work-order journal: the work, its unit, quantity, price, sum and remark,
// who did it (picked from the employees) and when, with the owner and the
// change time.

#include "frames/frame_adapters.h"
#include "fw_ptr.h"

class TFormBaseCxGrid;
class TpdFinEntOrder;

class TFrameFinEntAccountsLine : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameFinEntAccountsLine(QWidget *owner = nullptr);
    static constexpr int EmployesBook = 6039;

    // "Сделал": an employee of the book for the current line.
    void PickEmployee();
};

// Docks the frame under a journal of work orders; the frame shows the
// lines of the journal's current order, read anew for each row.
class TFormFrameFinEntAccountsLine : public TFormFrameAdapter
{
public:
    explicit TFormFrameFinEntAccountsLine(TFormBaseCxGrid *listForm);
    ~TFormFrameFinEntAccountsLine() override;

    TFrameFinEntAccountsLine *LinesFrame() const;
    TPDList *GetDetailList() override;

private:
    // The current row's order as read for the frame (the frame shows its lines).
    TFWPtr<TpdFinEntOrder> m_shown;
};

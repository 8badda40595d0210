#pragma once

// The lines of the current accrual docked under the accrual journal's grid,
// grouped by article with the accrued sums per group and in all.

#include "frames/frame_adapters.h"
#include "fw_ptr.h"

class TFormBaseCxGrid;
class TpdFinSalary;

class TFrameSalaryLine : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameSalaryLine(QWidget *owner = nullptr);
};

// Docks the frame under the journal; the frame shows the lines of the
// journal's current document, read anew for each row.
class TFormFrameSalaryLine : public TFormFrameAdapter
{
public:
    explicit TFormFrameSalaryLine(TFormBaseCxGrid *listForm);
    ~TFormFrameSalaryLine() override;

    TFrameSalaryLine *LinesFrame() const;
    TPDList *GetDetailList() override;

private:
    // The current row's document as read for the frame (the frame shows its lines).
    TFWPtr<TpdFinSalary> m_shown;
};

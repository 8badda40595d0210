#pragma once

// "Начисление з/п": the printed accrual of one employee and month with its
// lines (the counted money documents and the manual bonuses and
// deductions), the employee, the organisation and the currency.

#include "print/inv_print_forms.h"

class TFormRepFinSalary : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinSalary, TFormInvoicePrintBase)

public:
    explicit TFormRepFinSalary(QWidget *owner = nullptr);

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

void RegisterSalaryPrintForms();

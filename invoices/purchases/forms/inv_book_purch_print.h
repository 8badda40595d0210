#pragma once

// The printed purchases book ("Книга покупок"): its head, one row per
// purchase and the totals of the sums.

#include "print/inv_print_forms.h"

class TFormRepFinBookPurchases : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinBookPurchases, TFormInvoicePrintBase)

public:
    explicit TFormRepFinBookPurchases(QWidget *owner = nullptr);

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "TYPEBOOK": the book's kind; "KODOPER": the current purchase's code;
    // "ITOGO_ALL", "ITOGO_NDS20", "ITOGO_NDS10", "ITOGO_RETAIL": the sums
    // over every purchase of the book.
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

void RegisterBookPurchasesPrint();

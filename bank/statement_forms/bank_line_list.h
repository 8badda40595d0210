#pragma once

// "Линии банковской выписки": the list of statement lines from which a
// statement card picks the free lines of payment documents. List 1 holds
// the free lines fitting a statement: its currency, date, balance article
// and account, the four filter values in that order.

#include "list/form_base_cx_grid.h"

class TFormBankMoneyLine : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBankMoneyLine, TFormBaseCxGrid)

public:
    explicit TFormBankMoneyLine(QWidget *owner = nullptr);
    static int GetTreeID() { return 6148; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString Caption() { return QStringLiteral("Линии банковской выписки"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The list in the form registry; safe to call again.
void RegisterBankLineList();

#pragma once

// "Оплаты": the list of service payments. Payments come from their
// documents, so the list adds, deletes and copies none; a payment is edited
// in its card, loaded afresh, and the list is read again on the payment.

#include "list/form_base_cx_grid.h"

class TFormFinPay : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinPay, TFormBaseCxGrid)

public:
    explicit TFormFinPay(QWidget *owner = nullptr);

    static int GetTreeID() { return 102021; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.2$"); }

    // The current payment in its card; after OK the list shows it again.
    void EditCurrentPay();

    QAction *PayAction() const { return m_payAction; }

private:
    QAction *m_payAction = nullptr;
};

// The list in the form registry and its node in a new database; safe to
// call again.
void RegisterFinPayList();

#pragma once

// The printed order: its client, its dates and its sums, one order per page.
// A new database gets the orders' journal node, the process of orders with
// its numbering and this print entry.

#include "print/fin_doc_print.h"

class TFormFinOrderPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinOrderPrint, TFormFinDocPrint)

public:
    explicit TFormFinOrderPrint(QWidget *owner = nullptr);
};

// The process of orders a new database gets under the journal's node.
inline constexpr char FinOrderProcessKod[] = "FIN_ORDER";
// The template orders are printed from.
inline constexpr char FinOrderPrintTemplate[] = "TFormFinOrderPrint\\Order.frf";

// The rows a new database gets: the journal's node, the process of orders
// naming the card, with its own numbering, and the print entry.
QString FinOrderSeedSQL();

// The journal, the card, the printed form and the new database's rows; safe
// to call again.
void RegisterFinOrderForms();

#pragma once

// The close procedures of money documents: the flow engine runs the ones a
// document's business process names when the document is closed. They write
// the turnovers of first-generation documents, penalty lines for payments of
// overdue debts, the added lines of card payments and card receipts, or
// refuse the close with an error, which the engine rolls back whole.

#include "fw_types.h"

class TpdMoneyControl;

// The computed part of a penalty line for a payment of the amount on the
// date against the debt record.
struct TFinePayment
{
    double fineDay = 0;
    double psumFine = 0;
    double psumFineMax = 0;
};

// Days from the debt's penalty date to the payment (0 before it or without
// one); the penalty at the debt's daily percentage, capped by the debt's
// limit when that is set and smaller.
TFinePayment ComputeFinePayment(double psumOpl, TDateTime paid, TDateTime fineDatEnd, double fine, double fineMax);

// Registers the close procedures with the flow engine.
void RegisterFinanceCloses();

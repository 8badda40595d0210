#pragma once

// Charging penalties on overdue debts: documents for every debt group due
// at the working date, the lines of one document from its debts, and the
// lines computed again from their debts' present state. A line's penalty is
// the debt's open rest times its daily percentage times the days since the
// penalty was last charged on it; the limit is kept on the line
// (PsumFineMax) and not applied here.

#include "fw_types.h"

class TDMSession;
class TpdFinMoneyFineDoc;
class TpdMoneyControl;

// The code of the business process penalty documents are made by.
inline constexpr char FinePenaltyProcessKod[] = "12061-1";

// One document per debt record of the query "PenaltyFeeDocs" at the working
// date, numbered by the process, with its lines; committed. Without the
// process nothing is made.
void CreatePenaltyFeeDocs(TDMSession *session);
// Appends a line for every debt of the query "PenaltyFee" of the document's
// date, contract, currency and counterparty (and the process of control,
// any process without one), moving each debt's penalty date to the
// document's date, then the totals and the document's Info. Nothing is
// committed.
void FillPenaltyFeeLines(TDMSession *session, TpdFinMoneyFineDoc *doc, TpdMoneyControl *control);
// Each line again from its debt record, then the totals; the document is
// saved and its lines dropped.
void RecalcPenaltyFeeLines(TpdFinMoneyFineDoc *doc);
// Days of delay of a line: from its start, or from the invoice without one.
double PenaltyDays(TDateTime docDat, TDateTime datFineBeg, TDateTime datInvoice);
// The penalty on a rest for the days at the daily percentage.
double PenaltyOnRest(double rest, double days, double fine);

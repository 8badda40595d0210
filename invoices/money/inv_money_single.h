#pragma once

// A money document of one line: the line is rebuilt from the head each time
// the document is saved.

#include "fw_types.h"

class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

// A new line of the document with its organisation, currency and payment
// kind, the rate and debt record given (as read, nothing derived from them)
// and the article; its amount filled from the debt record.
TpdFinMoneyLine2Org *AppendHeadLine(TpdFinMoneyDoc2 *doc, double course, TObjectID debt, TObjectID article);

// Replaces the lines by one line made from the head: the organisation,
// currency, rate, payment kind and article of the document, the debt record
// the previous line named, the document's sum on its side. A debt record in
// another currency keeps the sum and rate as its remark; it takes the
// line's payment kind. The totals and the document sum follow.
void RebuildSingleMoneyLine(TpdFinMoneyDoc2 *doc);
// Whether a cash document leaves its cash desk below zero (at five
// decimals) once saved.
bool CashRestBelowZero(TpdFinMoneyDoc2 *doc);

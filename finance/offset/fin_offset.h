#pragma once

// The rules of an offset: a money document without money movement whose
// first line names the debt it settles and whose further lines close other
// debts against it, up to the first line's amount. The offset card and its
// variants (allocation of advances, money moved between own organisations)
// apply them after each debt pick, sum change and save.

#include "fw_types.h"

class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

// The sum of PsumCur over every line but the first.
double OffsetClosingTotal(TpdFinMoneyDoc2 *doc);
// The document's first line (null without lines).
TpdFinMoneyLine2Org *OffsetFirstLine(TpdFinMoneyDoc2 *doc);
bool IsOffsetFirstLine(TpdFinMoneyDoc2 *doc, TpdFinMoneyLine2Org *line);

// The first line's debt becomes what the document settles: the document
// takes its currency, the debt's amount as Psum and PSumOst, and is saved;
// the line takes the debt's rest, saved.
void ApplyOffsetDebt(TpdFinMoneyDoc2 *doc, TpdFinMoneyLine2Org *first);
// A closing line closes its debt with the smaller of what is left to close
// and the debt's amount; saved; PSumOst follows.
void ApplyOffsetClosingDebt(TpdFinMoneyDoc2 *doc, TpdFinMoneyLine2Org *line);
// PSumOst = Psum less the closing total.
void RecalcOffsetRest(TpdFinMoneyDoc2 *doc);
// True when Psum equals the closing total. Otherwise the first line and
// Psum take the closing total, PSumOst follows, and false is returned.
bool BalanceOffset(TpdFinMoneyDoc2 *doc);

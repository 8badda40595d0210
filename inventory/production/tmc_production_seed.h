#pragma once

// The processes of a new database for the postings by technology card and
// the production orders, under the inventory journal's node: each with its
// dialog, number sequence and printed form.

#include <QString>

inline constexpr char TmcPostingProcessKod[] = "TMC_POSTING";
inline constexpr char TmcPostingOrderProcessKod[] = "TMC_POSTING_ORDER";

QString TmcProductionSeedSQL();
void RegisterTmcProductionSeed();

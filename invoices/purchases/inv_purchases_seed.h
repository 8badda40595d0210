#pragma once

// What a new database gives the purchases book, the powers of attorney and
// the business-trip certificates: their task-tree nodes, a business process
// for each with its own numbering and its printed form.

#include <QString>

inline constexpr char DoverProcessKod[] = "FIN_DOVER";
inline constexpr char KomandirovkaProcessKod[] = "FIN_KOMANDIROVKA";

QString PurchasesSeedSQL();

#pragma once

// The purchases book with its tax-authority file, the powers of attorney and
// the business-trip certificates: classes, tables, exports, forms, printed
// forms and the rows of a new database. Safe to call again.
void RegisterPurchasesPowersTrips();

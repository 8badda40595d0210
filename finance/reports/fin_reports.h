#pragma once

// The turnover-balance sheet's and the money-rest report's classes and the
// sheet's statement mapper. Safe to call again.
void RegisterFinanceReports();

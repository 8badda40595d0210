#pragma once

// The account turnover: entry journals, the journal-order reports and the
// account analysis and card reports.
void RegisterWireTurnover();
void UnregisterWireTurnover();

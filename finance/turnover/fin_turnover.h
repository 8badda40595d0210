#pragma once

// Money turnover rows and rest snapshots, and the currency-conversion money
// documents: their classes, mappers and table.
void RegisterMoneyTurnover();

#pragma once

// Exchange rates and rate types: classes, mappers, the monthly-rate table,
// the task-tree nodes and the forms. Safe to call again.
void RegisterRateBooks();

// The monthly-rate table and the task-tree nodes of the rate forms.
void RegisterRatesSchema();

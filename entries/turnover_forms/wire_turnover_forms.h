#pragma once

// The report forms of the account turnover with their task-tree nodes.
void RegisterWireTurnoverForms();
void UnregisterWireTurnoverForms();

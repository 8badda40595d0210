#pragma once

// The balance report forms, and their task-tree nodes in the finance folder
// of a new database. Safe to call again.
void RegisterFinReportForms();

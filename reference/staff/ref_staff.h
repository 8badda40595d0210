#pragma once

// People, departments, employees, MOLs and non-working days: classes,
// mappers, tables, task-tree nodes and forms. Safe to call again.
void RegisterStaffBooks();

// The tables and the task-tree nodes of these books in a new database.
void RegisterStaffSchema();

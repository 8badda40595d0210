#pragma once

// The chart of accounts, the entry dictionary and the goods book: classes,
// mappers, their tables and task-tree nodes. Safe to call again.
void RegisterAccountBooks();

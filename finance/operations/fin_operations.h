#pragma once

// The accounting operation types with their balance settings, the balance
// rules and the connected filters: classes, mappers, their tables and
// task-tree nodes. Safe to call again.
void RegisterOperationBooks();

#pragma once

// What a new database gives the bank statements: their task-tree node, the
// processes of typed and imported statements with their numbering and their
// close and open procedures, and the import's error state.
void RegisterBankStatementSeed();

#pragma once

// Registration of the bank books: banks, correspondent accounts and the
// bank accounts of organisations with their mappers, schema scripts, forms
// and task-tree nodes.
void RegisterBankBooks();
void RegisterBankSchema();

#pragma once

// Registration of the reference books of this library: the base classes,
// currencies, posts, countries, cities and units of measure with their
// mappers, script functions and schema scripts. Safe to call again.
void RegisterReferenceBooks();

// The schema scripts (tables, the rate function, the initial currencies).
void RegisterCurrencySchema();
void RegisterNsiSchema();
// The task-tree nodes of the books' list forms, in the folder "Справочники"
// (written at order 350; nodes of other books go into it later). The folder
// has no node number; folders take identifiers below those of numbered nodes.
void RegisterNsiTreeNodes();
constexpr long long ReferenceBooksFolderID = -1000001;

#include <QString>

// The table of a reference book: the key, the columns every reference book
// carries (owner, changetime, kod, fguid, condition_id, link_id with its
// foreign key to the table itself), then the book's own columns (a
// comma-separated column list).
QString NsiTableScript(const QString &table, const QString &key, const QString &columns, int ownerSize = 250,
                       int kodSize = 250);

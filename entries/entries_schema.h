#pragma once

#include <QtGlobal>

// Library name of the entry nodes: opening one starts the module.
inline constexpr char EntriesLibrary[] = "entries";
// Package name the entry forms report.
inline constexpr char EntriesPackage[] = "wire_.bpl";

// The task tree's folder of the accounting entries.
constexpr qint64 EntriesFolderID = -1001200;

// Schema script orders of the entry tables (1100) and their initial rows and
// task-tree nodes (1150).
constexpr int EntriesOrder = 1100;
constexpr int EntriesDataOrder = 1150;

// The business process of the entry statements of a new database.
constexpr qint64 WireSpravkaProcessID = -1210801;
// The business process that posts the exchange-difference documents of the
// entries in a new database.
constexpr qint64 WireKursRaznProcessID = -1210802;

void RegisterEntriesSchema();

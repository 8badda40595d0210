#pragma once

#include <QtGlobal>

// Library name of the inventory's task-tree nodes: opening one starts the module.
inline constexpr char InventoryLibrary[] = "inventory";
// Package name the inventory forms report.
inline constexpr char InventoryPackage[] = "tmc_.bpl";

// The task tree's folder of the inventory.
constexpr qint64 InventoryFolderID = -1001000;

// Schema script orders of the inventory tables (1200), after the finance,
// entry and invoice tables they refer to, and of their initial rows and task-tree
// nodes (1250).
constexpr int InventoryOrder = 1200;
constexpr int InventoryDataOrder = 1250;

void RegisterInventorySchema();

#pragma once

#include <QtGlobal>

// The task tree's folder of the support jobs, books and monitor.
constexpr qint64 SupportFolderID = -1001400;

// Library name of the support nodes: opening one starts the module.
inline constexpr char SupportLibrary[] = "support";

// Schema script orders of the support tables (1400) and their initial rows
// and task-tree nodes (1450).
constexpr int SupportOrder = 1400;
constexpr int SupportDataOrder = 1450;

// The tables and the folder; the forms add their own nodes.
void RegisterSupportSchema();

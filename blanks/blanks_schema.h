#pragma once

#include <QtGlobal>

// The task tree's folder of the blank books, journals and reports.
constexpr qint64 BlanksFolderID = -1001300;

// Library name of the blank nodes: opening one starts the module.
inline constexpr char BlanksLibrary[] = "blanks";

// Schema script orders of the blank tables (1300) and their initial rows and
// task-tree nodes (1350).
constexpr int BlanksOrder = 1300;
constexpr int BlanksDataOrder = 1350;

void RegisterBlanksSchema();

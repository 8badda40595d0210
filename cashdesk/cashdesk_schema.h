#pragma once

#include <QtGlobal>

// The cash desk's schema scripts: its tables and then its initial rows. Its
// records (fiscal operations and register rests) are the finance module's
// tables; the cash desk brings its task-tree nodes.
constexpr int CashdeskOrder = 900;
constexpr int CashdeskDataOrder = 950;
// The folder of the cash desk's nodes.
constexpr qint64 CashdeskFolderID = -1000900;
inline constexpr char CashdeskLibrary[] = "cashdesk";

void RegisterCashdeskSchema();

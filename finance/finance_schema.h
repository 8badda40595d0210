#pragma once

#include <QtGlobal>

// The task tree's folder of the finance journals and reports; the finance
// reference books go below the common "Справочники".
constexpr qint64 FinanceFolderID = -1000700;

// Library name of the finance nodes: opening one starts the module.
inline constexpr char FinanceLibrary[] = "finance";

// Schema script orders of the finance tables: books and settings at 600 with
// their initial rows at 650, money documents at 700 with theirs at 750.
constexpr int FinanceBooksOrder = 600;
constexpr int FinanceBooksDataOrder = 650;
constexpr int FinanceDocumentsOrder = 700;
constexpr int FinanceDocumentsDataOrder = 750;

void RegisterFinanceSchema();

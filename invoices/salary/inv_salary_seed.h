#pragma once

// What a new database gives salary: the task-tree nodes of the rate
// records and of the accrual journal, and the journal's business process
// "Начисление з/п" (numbering, debt-control task, close and open entries).

#include <QString>

inline constexpr char SalaryProcessKod[] = "FIN_SALARY";
inline constexpr int SalaryJournalNode = 12088;

QString SalarySeedSQL();
void RegisterSalarySeed();

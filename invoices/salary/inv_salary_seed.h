#pragma once

// What a new database gives salary: the task-tree nodes of the rate
// records and of the accrual journal, and the journal's business process
// "Начисление з/п" (numbering, debt-control task, close and open entries).

#include <QString>
#include <QtGlobal>

inline constexpr char SalaryProcessKod[] = "FIN_SALARY";
inline constexpr int SalaryJournalNode = 12088;
// The offset of the invoices module, offered by "Денежные операции".
inline constexpr char MoneyOffsetProcessKod[] = "INV_MD_VZ";
inline constexpr qint64 MoneyOffsetProcessID = -1208591;

// The salary cash documents of "Зарплата": accrued, and paid out.
inline constexpr char SalaryCashInKod[] = "FIN_KASSA_ZP_IN";
inline constexpr char SalaryCashOutKod[] = "FIN_KASSA_ZP_OUT";
inline constexpr int SalaryCashJournalNode = 12023;

QString SalarySeedSQL();
void RegisterSalarySeed();

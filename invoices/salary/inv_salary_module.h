#pragma once

// Salary and the money procedures of the invoices module: tables, classes,
// procedures, forms and the rows of a new database.
void RegisterSalaryAndMoney();

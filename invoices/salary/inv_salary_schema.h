#pragma once

// The tables of salary rates, accrual documents and their lines.
void RegisterSalarySchema();

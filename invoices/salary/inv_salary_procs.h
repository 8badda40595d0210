#pragma once

// "CloseFinSalary" puts a recalculated accrual on the balance; "OpenFinSalary"
// takes it off unless it has been paid.
void RegisterSalaryProcs();

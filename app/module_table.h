#pragma once

struct TStartupHooks;

// The program's module table: every module this program file holds, by the
// package name "login.ini" uses for it, with its registration routine.
// Nothing is loaded from a path the configuration names: an unknown name
// cannot be loaded.
void RegisterProgramModules();
// "Разноска платежей" of the accrual journal opens "Оплата ЗП" of the cash
// desk; the invoices module's start installs it.
void ConnectSalaryPaySheet();
// The modules that start with the program whatever "login.ini" lists: the
// framework's log-in frames and the shell.
void StartResidentModules();
// The start-up's steps the resident modules own (the reference books'
// sequences, departments and responsible person), given to the hooks of the
// shell's start-up object before its first log-in.
void StartModuleHooks(TStartupHooks &hooks);

#pragma once

// The shell's side of the administrators' report settings forms: their
// registration and the task-tree nodes of a new database ("Настройка
// отчетов" 6114, "Настройка колонок" 6115, "Настройка констант" 6121,
// "Настройка колонок вертикального грида" 6123).
void RegisterShellFormReports();

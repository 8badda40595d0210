#pragma once

// The shell's side of the base forms' tools: the export of query scripts to
// DBF tables and the browser windows. Registers the export form and gives a
// new database the task-tree nodes "Выгрузка в DBF" (6118), "Web-браузер"
// (220012), "Браузер" (22006) and "Справка" (220013); the browsers' addresses
// (FilterName) are the installation's own and stay empty.
void RegisterShellFormTools();

#pragma once

// The shell's side of the constants editors: the logged-in user's system
// constants served to the forms, the editors' form classes and their
// task-tree node.

// Installs the constants store of the forms, registers the editors and the
// node "Константы" (6122) of a new database's task tree.
void RegisterShellFormConstants();

#pragma once

// The shell's side of the reference-book list forms: their registration and
// the task-tree nodes of a new database.

// Registers the generic reference-book form and the catalogue editor, and
// the nodes "Части света", "Местоположения" (1000) and "Настройка базовых
// справочников" (6999) of a new database's task tree.
void RegisterShellFormNsi();

#pragma once

// The external tool that merges the duplicates of a reference book's table
// into the records they are linked to.

#include "form_console.h"

class TDMSession;

// The tool in folder ("ic.exe" on an InterBase session, else "oc.exe") with
// the arguments "-database=<database>", "-USERNAME=<user>" and
// "-TABLES=<TABLE>"; the line "PASSWORD=<password>" reaches the tool on its
// standard input, never on the command line. A missing tool raises
// "Файл <path> не найден!".
TConsoleCommand NsiMergeCommand(TDMSession *session, const QString &folder, const QString &table);
// The folder of the tool: the user's or common constant "LinkerPath", else
// the program's folder.
QString NsiMergeToolFolder();

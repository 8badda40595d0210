#pragma once

// The files attached to support jobs: a job keeps a copy of the attached
// file in its issue type's folder, so that every colleague opens the same
// file. A copy never overwrites another job's file.

#include <QString>

// The text after the last slash or backslash of a path.
QString CrmFileNameOf(const QString &path);
// The path of name in folder, joined with the separator the folder's text
// uses.
QString CrmPathInFolder(const QString &folder, const QString &name);
// Where the copy of a file named name goes in folder: the plain name when
// it is free or is the job's own attachment (own), else the first free
// "name (n).ext".
QString CrmCopyTarget(const QString &folder, const QString &name, const QString &own);
// Copies source to target, replacing a file at target only once the copy is
// complete; raises "Не удалось скопировать файл …" with the reason, and
// leaves target as it was, when the copy fails.
void CrmCopyFile(const QString &source, const QString &target);

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Ini files beside the program: "[section]" headers, "name=value" lines,
// ";" comment lines.

// The name=value pairs of one section of an ini text, in file order; names
// trimmed, values as they stand after "=".
QList<QPair<QString, QString>> IniSectionValues(const QString &text, const QString &section,
                                                Qt::CaseSensitivity sectionCase = Qt::CaseInsensitive);

// One value of an ini file (UTF-8, or Windows-1251 when the file is not valid
// UTF-8), trimmed; def when the file, section or name is missing. Section and
// name match without regard to case.
QString ReadIniString(const QString &fileName, const QString &section, const QString &name,
                      const QString &def = QString());
// "1"/"0" (any number) or "true"/"false"; def when absent or unreadable.
bool ReadIniBool(const QString &fileName, const QString &section, const QString &name, bool def);

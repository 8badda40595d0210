#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the code page of files and peers outside the program. Every
// byte has a character (the one unassigned byte maps to U+0098), so a text
// read and written back unchanged gives the same bytes. Characters without a
// byte become "?".
QString FromCp1251(const QByteArray &bytes);
QByteArray ToCp1251(const QString &text);

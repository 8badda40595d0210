#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the code page of files and peers outside the program. Every
// byte has a character (the one unassigned byte maps to U+0098), so a text
// read and written back unchanged gives the same bytes. Characters without a
// byte become "?".
QString FromCp1251(const QByteArray &bytes);
// ok (when given) tells whether every character had a byte.
QByteArray ToCp1251(const QString &text, bool *ok = nullptr);
// Upper case by the rules of code page 1251: Latin and Cyrillic letters
// (Ё, Ђ, Ѓ, Є, Ѕ, І, Ї, Ј, Љ, Њ, Ћ, Ќ, Ў, Џ, Ґ included); anything else as it is.
QString UpperCp1251(const QString &text);

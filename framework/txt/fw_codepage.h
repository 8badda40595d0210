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

// Code page 866, the DOS code page the bank-client programs read and write.
// Every byte has a character, so bytes read and written back unchanged stay
// the same.
QString FromCp866(const QByteArray &bytes);
// Characters the code page lacks are first replaced by the table below (the
// replacement keeps the text readable for the bank: the Belarusian "і"/"І"
// as the Latin "i"/"I", guillemets and typographic quotes as '"', dashes as
// "-", the ellipsis as "...", "ґ"/"Ґ" as "г"/"Г"); anything still without a
// byte becomes "?" and clears ok (when given), so that a caller can refuse
// the text instead of writing it.
QByteArray ToCp866(const QString &text, bool *ok = nullptr);
// The replacement of a character code page 866 lacks; empty when none.
QString Cp866Replacement(QChar c);

/*
 * Converts text between QString and the single-byte code pages 1251 and 866, and raises case by
 * the rules of 1251. Decoding chooses by byte range: ASCII passes through, runs of consecutive
 * Cyrillic letters are computed by offset, and the rest comes from tables. Encoding looks
 * characters up in hashes built from those same tables, so both directions stay in step. A
 * character without a byte becomes "?" and clears the caller's flag, but for 866 a readable
 * replacement is tried first.
 */
#include "fw_codepage.h"

#include <QHash>

namespace {
// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
const char16_t Upper[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Covers only the 64 table bytes; ToCp1251 computes ASCII and U+0410..U+044F itself and must test
// them separately. Built once, on first use.
const QHash<char16_t, char> &ReverseTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 64; ++i)
            t.insert(Upper[i], char(0x80 + i));
        return t;
    }();
    return table;
}
} // namespace

QString FromCp1251(const QByteArray &bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the text is sized once and left uninitialized;
    // every branch of the loop must write one character.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // Plain char may be signed, and a negative value would pass the ASCII test. As unsigned,
        // byte 0xE0 reaches the last branch: 0x0410 + 0x20 = U+0430.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            *out++ = QChar(b);
        else if (b < 0xC0)
            *out++ = QChar(Upper[b - 0x80]);
        else
            *out++ = QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return text;
}

QByteArray ToCp1251(const QString &text, bool *ok)
{
    bool good = true;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // After a pair is skipped, u still holds its high surrogate, which matches no branch and
        // ends as "?". An unpaired surrogate also gives one "?".
        const char16_t u = text.at(i).unicode();
        // A character beyond the basic plane is one character, one "?".
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        if (u < 0x80)
            bytes.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            bytes.append(char(0xC0 + (u - 0x0410)));
        else if (const auto it = ReverseTable().constFind(u); it != ReverseTable().cend())
            bytes.append(it.value());
        else {
            // A "?" already in the text takes the ASCII branch and leaves the flag alone, so only
            // the flag tells a lost character from a real question mark.
            good = false;
            bytes.append('?');
        }
    }
    if (ok)
        *ok = good;
    return bytes;
}

QString UpperCp1251(const QString &text)
{
    // Letters change one for one, so the length stays the same, unlike QString::toUpper, which
    // turns "ß" into "SS".
    QString result = text;
    for (QChar &c : result) {
        // Small letters lie at a fixed distance from their capitals within each range: U+0451 -
        // 0x50 = U+0401. U+045D is excluded because code page 1251 has no byte for it.
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 0x20));
        else if (u >= 0x0430 && u <= 0x044F)
            c = QChar(char16_t(u - 0x20));
        else if (u >= 0x0451 && u <= 0x045F && u != 0x045D)
            c = QChar(char16_t(u - 0x50));
        else if (u == 0x0491)
            c = QChar(char16_t(0x0490));
    }
    return result;
}

namespace {
// Bytes 0xB0..0xDF (box drawing) and 0xF0..0xFF; 0x80..0xAF are U+0410..U+043F
// and 0xE0..0xEF U+0440..U+044F.
const char16_t Cp866Box[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};
const char16_t Cp866Tail[16] = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The small Cyrillic letters are split by the box drawing bytes: 0xAF gives U+043F, and 0xE0
// continues with U+0440. The range tests must stay in ascending order, as each relies on the one
// before for its lower bound.
QChar Cp866Char(unsigned char b)
{
    if (b < 0x80)
        return QChar(b);
    if (b < 0xB0)
        return QChar(char16_t(0x0410 + (b - 0x80)));
    if (b < 0xE0)
        return QChar(Cp866Box[b - 0xB0]);
    if (b < 0xF0)
        return QChar(char16_t(0x0440 + (b - 0xE0)));
    return QChar(Cp866Tail[b - 0xF0]);
}

const QHash<char16_t, char> &Cp866Reverse()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        // Inverts Cp866Char itself, letters included. The counter is an int because an unsigned
        // char could never exceed 0xFF and the loop would not end.
        for (int b = 0x80; b <= 0xFF; ++b)
            t.insert(Cp866Char(static_cast<unsigned char>(b)).unicode(), char(b));
        return t;
    }();
    return table;
}
} // namespace

QString FromCp866(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        text.append(Cp866Char(static_cast<unsigned char>(c)));
    return text;
}

// ToCp866 encodes a replacement by calling itself without a flag. Each replacement must therefore
// have bytes in the code page: a missing one would turn into "?" unreported, and a character
// replaced by itself would recurse without end.
QString Cp866Replacement(QChar c)
{
    switch (c.unicode()) {
    case 0x0456: // і
        return QStringLiteral("i");
    case 0x0406: // І
        return QStringLiteral("I");
    case 0x0491: // ґ
        return QStringLiteral("г");
    case 0x0490: // Ґ
        return QStringLiteral("Г");
    case 0x00AB: // « »
    case 0x00BB:
    case 0x2039: // ‹ ›
    case 0x203A:
    case 0x2018: // ‘ ’ ‚ ‛
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x201C: // “ ” „ ‟
    case 0x201D:
    case 0x201E:
    case 0x201F: return QStringLiteral("\"");
    case 0x2010: // hyphens, figure dash, en and em dashes, bar, minus
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212: return QStringLiteral("-");
    case 0x2026: // …
        return QStringLiteral("...");
    default: return QString();
    }
}

QByteArray ToCp866(const QString &text, bool *ok)
{
    bool good = true;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        if (u < 0x80) {
            bytes.append(char(u));
            continue;
        }
        if (const auto it = Cp866Reverse().constFind(u); it != Cp866Reverse().cend()) {
            bytes.append(it.value());
            continue;
        }
        // Reached only when the character has no byte of its own. A replacement does not clear the
        // flag, and it may be longer than its source: U+2026 gives three bytes, so the result can
        // outgrow the reserved size.
        const QString replacement = Cp866Replacement(QChar(u));
        if (!replacement.isEmpty()) {
            // The replacements are all in the code page.
            bytes.append(ToCp866(replacement));
            continue;
        }
        good = false;
        bytes.append('?');
    }
    if (ok)
        *ok = good;
    return bytes;
}

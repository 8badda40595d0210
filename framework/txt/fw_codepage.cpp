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
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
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
    QString result = text;
    for (QChar &c : result) {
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

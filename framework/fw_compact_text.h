#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <utility>

// A text member of domain objects in the space of one pointer. Lists hold
// 10^5 to 10^6 objects with a dozen texts each; as QString every text costs
// 24 bytes in the object and a UTF-16 block of its own on the heap. Here a
// text of up to 7 UTF-8 bytes lives in the member itself, a longer one in a
// UTF-8 block that copies share, and equal texts assigned one after another
// (a column's repeated words, read row by row) share one block. A null text
// stays apart from an empty one, as in QString; reading gives a QString made
// on the spot, so getters keep returning QString.
class TCompactText
{
public:
    TCompactText() noexcept = default;
    // Implicit, so that a member assigned or compared with QString reads as before.
    TCompactText(const QString &text) { Assign(text); }
    TCompactText(const TCompactText &other) noexcept : m_bits(other.m_bits) { Retain(); }
    TCompactText(TCompactText &&other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    ~TCompactText() { Release(); }

    TCompactText &operator=(const TCompactText &other) noexcept
    {
        TCompactText copy(other);
        std::swap(m_bits, copy.m_bits);
        return *this;
    }
    TCompactText &operator=(TCompactText &&other) noexcept
    {
        TCompactText taken(std::move(other));
        std::swap(m_bits, taken.m_bits);
        return *this;
    }
    TCompactText &operator=(const QString &text)
    {
        Assign(text);
        return *this;
    }

    bool isNull() const { return m_bits == 0; }
    bool isEmpty() const { return Utf8().isEmpty(); }
    QString toString() const;
    operator QString() const { return toString(); }
    // The text as UTF-8 bytes, valid while the member keeps this value.
    QByteArrayView Utf8() const;

    // Equal as QString compares: a null text equals an empty one.
    bool operator==(const QString &text) const { return Equals(text); }
    bool operator==(QStringView text) const { return Equals(text); }
    bool operator==(const TCompactText &other) const;

    // Readers that decode a text from UTF-8 and hand it to a setter keep one
    // of these alive around the call: a compact text assigned or compared
    // with that very string (or a copy sharing its characters) then takes
    // the bytes it was decoded from instead of encoding it again. Bytes that
    // are not valid UTF-8 are left alone, as the decoder replaced them.
    class TUtf8Source
    {
    public:
        TUtf8Source(const QString &text, QByteArrayView utf8);
        ~TUtf8Source();
        TUtf8Source(const TUtf8Source &) = delete;
        TUtf8Source &operator=(const TUtf8Source &) = delete;

    private:
        // A setter may load another object on the way: the outer source
        // comes back when this one ends.
        const QChar *m_previousText;
        qsizetype m_previousLength;
        QByteArrayView m_previousUtf8;
    };

private:
    struct Block;
    void Assign(QStringView text, bool isNull);
    void Assign(const QString &text) { Assign(QStringView(text), text.isNull()); }
    // Sets a null member to the text, inline when its UTF-8 bytes fit.
    void Make(QStringView text);
    void MakeFromUtf8(QByteArrayView utf8);
    bool Equals(QStringView text) const;
    bool IsInline() const { return (m_bits & 1) != 0; }
    Block *Shared() const { return reinterpret_cast<Block *>(m_bits); }
    void Retain() const;
    void Release() noexcept;

    // 0: null. Low bit set: an inline text, its byte count in bits 1..3 and
    // its bytes in the upper seven bytes (little-endian order). Otherwise the
    // address of a shared Block.
    quintptr m_bits = 0;
};

static_assert(sizeof(TCompactText) == 8, "a compact text is one pointer wide");

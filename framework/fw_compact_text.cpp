#include "fw_compact_text.h"

#include "fw_object_pool.h"

#include <QAnyStringView>
#include <QHashFunctions>
#include <QUtf8StringView>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

static_assert(sizeof(quintptr) == 8 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "inline texts take the upper seven bytes of a little-endian 64-bit word");

struct TCompactText::Block
{
    std::atomic<int> ref;
    quint32 size;
    // The text's bytes follow the header.
    char *Data() { return reinterpret_cast<char *>(this + 1); }

    // Blocks come from the pools of the framework's objects: no heap header
    // per text, and a freed list's texts leave no holes in the heap.
    static std::size_t Bytes(qsizetype size) { return sizeof(Block) + std::size_t(size); }
    static Block *Make(const char *bytes, qsizetype size)
    {
        auto *block = static_cast<Block *>(AllocatePooledBytes(Bytes(size)));
        new (&block->ref) std::atomic<int>(1);
        block->size = quint32(size);
        std::memcpy(block->Data(), bytes, std::size_t(size));
        return block;
    }
};

namespace {

constexpr qsizetype InlineBytes = 7;
// Texts up to this length are looked up among the recent ones; longer ones
// are seldom repeated.
constexpr qsizetype RecentTextLength = 64;

// A text made lately, by the address and length of the UTF-16 text it was
// made from: a mapper hands the setters of a column one shared QString for
// equal values, so a column's repeated words become one block. A hit is taken
// only when the texts are equal, so an address reused by another text is
// never mistaken for it.
struct TRecentText
{
    const QChar *source = nullptr;
    qsizetype length = 0;
    TCompactText text;
};

// The UTF-8 bytes of the text a reader is handing to a setter (see
// TCompactText::TUtf8Source): found by the address and length of its
// characters, which stay the same while the reader holds the string.
struct TStagedUtf8
{
    const QChar *text = nullptr;
    qsizetype length = 0;
    QByteArrayView utf8;
    // Checked on first use: a text that goes to a QString member never is.
    bool checked = false;
    bool valid = false;
};

thread_local TStagedUtf8 staged;

// The bytes a text was decoded from, or nullptr when it is not the staged one
// or its bytes would not come back from it.
const QByteArrayView *StagedBytes(QStringView text)
{
    if (staged.text == nullptr || staged.text != text.data() || staged.length != text.size())
        return nullptr;
    if (!staged.checked) {
        // Invalid sequences were replaced by the decoder, and a leading
        // byte-order mark is the one valid sequence a decoder may drop.
        staged.valid = !staged.utf8.startsWith("\xef\xbb\xbf") && staged.utf8.isValidUtf8();
        staged.checked = true;
    }
    return staged.valid ? &staged.utf8 : nullptr;
}

// UTF-8 of a text into out (room for three bytes a character): the byte
// count, or -1 for an unpaired surrogate, which is left to QString's rule.
qsizetype EncodeUtf8(QStringView text, char *out)
{
    char *const start = out;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
                *out++ = char(0xf0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3f));
                *out++ = char(0x80 | ((c >> 6) & 0x3f));
                *out++ = char(0x80 | (c & 0x3f));
                continue;
            }
            return -1;
        }
        *out++ = char(0xe0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    }
    return qsizetype(out - start);
}

} // namespace

void TCompactText::Retain() const
{
    if (m_bits != 0 && !IsInline())
        Shared()->ref.fetch_add(1, std::memory_order_relaxed);
}

void TCompactText::Release() noexcept
{
    // An inline text owns nothing, but is cleared as well: assigning a null
    // text releases the old value and must leave the member null.
    if (m_bits != 0 && !IsInline()) {
        Block *block = Shared();
        if (block->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreePooledBytes(block, Block::Bytes(block->size));
    }
    m_bits = 0;
}

QByteArrayView TCompactText::Utf8() const
{
    if (m_bits == 0)
        return {};
    if (IsInline())
        return QByteArrayView(reinterpret_cast<const char *>(&m_bits) + 1, qsizetype((m_bits >> 1) & 7));
    return QByteArrayView(Shared()->Data(), qsizetype(Shared()->size));
}

QString TCompactText::toString() const
{
    if (m_bits == 0)
        return QString();
    const QByteArrayView bytes = Utf8();
    if (bytes.isEmpty())
        return QString(QLatin1StringView(""));
    return QString::fromUtf8(bytes);
}

TCompactText::TUtf8Source::TUtf8Source(const QString &text, QByteArrayView utf8)
    : m_previousText(staged.text), m_previousLength(staged.length), m_previousUtf8(staged.utf8)
{
    if (text.isNull())
        staged = {};
    else
        staged = {text.constData(), text.size(), utf8};
}

TCompactText::TUtf8Source::~TUtf8Source()
{
    staged = {m_previousText, m_previousLength, m_previousUtf8};
}

bool TCompactText::Equals(QStringView text) const
{
    if (const QByteArrayView *utf8 = StagedBytes(text))
        return Utf8() == *utf8;
    return QAnyStringView::equal(QUtf8StringView(Utf8()), text);
}

bool TCompactText::operator==(const TCompactText &other) const
{
    return m_bits == other.m_bits || Utf8() == other.Utf8();
}

void TCompactText::Assign(QStringView text, bool isNull)
{
    if (isNull) {
        Release();
        return;
    }
    const qsizetype length = text.size();
    if (length <= InlineBytes) {
        // Plain ASCII of up to seven characters goes inline without a
        // conversion.
        quintptr bits = 1 | (quintptr(length) << 1);
        bool ascii = true;
        for (qsizetype i = 0; i < length && ascii; ++i) {
            const char16_t c = text[i].unicode();
            ascii = c < 0x80;
            bits |= quintptr(c) << (8 * (i + 1));
        }
        if (ascii) {
            Release();
            m_bits = bits;
            return;
        }
    }
    TCompactText made;
    if (length > RecentTextLength) {
        made.Make(text);
        *this = std::move(made);
        return;
    }
    static thread_local std::array<TRecentText, 64> recent;
    TRecentText &slot = recent[(qHash(quintptr(text.data())) ^ std::size_t(length)) % recent.size()];
    if (slot.source == text.data() && slot.length == length && slot.text == text) {
        *this = slot.text;
        return;
    }
    made.Make(text);
    if (!made.IsInline())
        slot = {text.data(), length, made};
    *this = std::move(made);
}

void TCompactText::Make(QStringView text)
{
    if (const QByteArrayView *utf8 = StagedBytes(text)) {
        MakeFromUtf8(*utf8);
        return;
    }
    // Short texts (nearly all of a domain object's) are encoded on the stack
    // and copied once into their block; others through a QByteArray.
    char buffer[3 * RecentTextLength];
    QByteArray longer;
    QByteArrayView utf8;
    const qsizetype encoded = text.size() <= RecentTextLength ? EncodeUtf8(text, buffer) : -1;
    if (encoded >= 0) {
        utf8 = QByteArrayView(buffer, encoded);
    } else {
        longer = text.toUtf8();
        utf8 = longer;
    }
    MakeFromUtf8(utf8);
}

void TCompactText::MakeFromUtf8(QByteArrayView utf8)
{
    if (utf8.size() <= InlineBytes) {
        quintptr bits = 1 | (quintptr(utf8.size()) << 1);
        std::memcpy(reinterpret_cast<char *>(&bits) + 1, utf8.data(), std::size_t(utf8.size()));
        m_bits = bits;
    } else {
        m_bits = reinterpret_cast<quintptr>(Block::Make(utf8.data(), utf8.size()));
    }
}

#include "fw_compact_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(CompactText, KeepsEveryTextAsGivenWithNullApartFromEmpty)
{
    const QString cases[] = {QString(),
                             QString(QLatin1StringView("")),
                             QStringLiteral("1"),
                             QStringLiteral("0000123"),  // seven bytes: the most kept inline
                             QStringLiteral("00001234"), // eight: in a block
                             QStringLiteral("шт"),       // four UTF-8 bytes
                             QStringLiteral("штук"),     // eight UTF-8 bytes
                             QStringLiteral("Единица измерения № 12"),
                             QStringLiteral("a\u00e9\U0001F600z"),
                             QString(200, QChar(u'ж')),
                             QStringLiteral("with\0zero")};
    for (const QString &text : cases) {
        const TCompactText compact(text);
        const QString back = compact;
        EXPECT_EQ(back, text) << text.toStdString();
        EXPECT_EQ(back.isNull(), text.isNull()) << text.toStdString();
        EXPECT_EQ(compact.isNull(), text.isNull());
        EXPECT_EQ(compact.isEmpty(), text.isEmpty());
        EXPECT_EQ(compact.Utf8(), QByteArrayView(text.toUtf8()));
        EXPECT_TRUE(compact == text);
    }
    // An unpaired surrogate is kept as QString's own UTF-8 has it.
    const QString broken = QStringLiteral("bad ") + QChar(0xd800) + QStringLiteral(" surrogate");
    EXPECT_EQ(TCompactText(broken).Utf8(), QByteArrayView(broken.toUtf8()));
}

TEST(CompactText, ComparesAsQStringDoes)
{
    // A null text equals an empty one, as QString has it; so a setter given
    // an empty text for a null member reports no change.
    EXPECT_TRUE(TCompactText(QString()) == QString(QLatin1StringView("")));
    EXPECT_TRUE(TCompactText(QString(QLatin1StringView(""))) == QString());
    EXPECT_TRUE(TCompactText(QString()) == TCompactText(QString(QLatin1StringView(""))));
    EXPECT_FALSE(TCompactText(QStringLiteral("штука")) == QStringLiteral("штуки"));
    EXPECT_FALSE(TCompactText(QStringLiteral("abc")) == QStringLiteral("abcd"));
    EXPECT_TRUE(TCompactText(QStringLiteral("Единица")) == TCompactText(QStringLiteral("Единица")));
}

TEST(CompactText, CopiesAndReassignmentsKeepTheirOwnValues)
{
    auto first = std::make_unique<TCompactText>(QStringLiteral("Единица измерения"));
    TCompactText copy = *first;
    TCompactText moved(QStringLiteral("short"));
    moved = std::move(*first);
    first.reset();
    EXPECT_EQ(QString(copy), QStringLiteral("Единица измерения"));
    EXPECT_EQ(QString(moved), QStringLiteral("Единица измерения"));
    copy = QStringLiteral("другая единица измерения");
    EXPECT_EQ(QString(moved), QStringLiteral("Единица измерения"));
    const TCompactText &alias = copy;
    copy = alias;
    EXPECT_EQ(QString(copy), QStringLiteral("другая единица измерения"));
    copy = QString();
    EXPECT_TRUE(copy.isNull());
}

TEST(CompactText, EveryValueReplacesEveryOtherKindOfValue)
{
    // Null, empty, inline (ASCII and not), shared and long texts, each
    // assigned over each: a setter clearing a code or a load of a record
    // without one goes through these replacements.
    const QString kinds[] = {QString(),
                             QString(QLatin1StringView("")),
                             QStringLiteral("01"),
                             QStringLiteral("шт"),
                             QStringLiteral("Единица измерения"),
                             QString(100, QChar(u'ж'))};
    for (const QString &from : kinds) {
        for (const QString &to : kinds) {
            TCompactText text(from);
            const TCompactText kept = text;
            text = to;
            EXPECT_EQ(QString(text), to) << from.toStdString() << " -> " << to.toStdString();
            EXPECT_EQ(text.isNull(), to.isNull()) << from.toStdString() << " -> " << to.toStdString();
            EXPECT_EQ(QString(kept), from) << "a copy taken before keeps its value";
            EXPECT_EQ(kept.isNull(), from.isNull());
        }
    }
}

TEST(CompactText, EqualTextsFromOneSharedStringShareTheirBytes)
{
    // A column's repeated word reaches the setters as one shared QString.
    const QString word = QStringLiteral("штуками");
    std::vector<TCompactText> column;
    for (int i = 0; i < 100; ++i)
        column.emplace_back(QString(word));
    for (const TCompactText &cell : column)
        EXPECT_EQ(cell.Utf8().data(), column.front().Utf8().data());

    // Texts one after another at the same address are never mixed up, nor
    // does a later text change one taken before.
    std::vector<TCompactText> distinct;
    for (int i = 0; i < 100; ++i) {
        const QString text = QStringLiteral("наименование %1").arg(i % 10 == 0 ? 0 : i);
        distinct.emplace_back(text);
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(QString(distinct[std::size_t(i)]), QStringLiteral("наименование %1").arg(i % 10 == 0 ? 0 : i));
}

TEST(CompactText, TakesTheBytesATextWasDecodedFromOnlyWhenTheyGiveThatText)
{
    // What a reader hands over: the decoded text and the column's bytes.
    const QByteArray valid = QByteArrayLiteral("Единица измерения № 7");
    const QByteArray invalid = QByteArrayLiteral("bad \xff\xfe bytes in a name");
    const QByteArray withMark = QByteArrayLiteral("\xef\xbb\xbfmarked text here");
    for (const QByteArray &bytes : {valid, invalid, withMark}) {
        const QString text = QString::fromUtf8(bytes);
        const TCompactText::TUtf8Source source(text, bytes);
        TCompactText member;
        EXPECT_FALSE(member == text);
        member = text;
        EXPECT_EQ(QString(member), text) << bytes.toStdString();
        EXPECT_EQ(member.Utf8(), QByteArrayView(text.toUtf8())) << bytes.toStdString();
        EXPECT_TRUE(member == text);
        // Another text of the same length is encoded from its own characters.
        const QString other(text.size(), QChar(u'ж'));
        member = other;
        EXPECT_EQ(QString(member), other);
        EXPECT_FALSE(member == text);
    }
}

/*
 * Checks how the Variant helpers compare, print and convert values of mixed types. Equality is run
 * from a table of pairs; ordering, text and conversion follow as single cases.
 */
#include "fw_variant.h"

#include <gtest/gtest.h>

TEST(Variant, EqualityRules)
{
    struct Case
    {
        QVariant a, b;
        bool equal;
    };
    // Null equals empty text and zero. Numbers match by value across types and against number
    // text, while text is case sensitive. Lists compare item by item, and a list does not equal
    // its single item.
    const Case cases[] = {
        {QVariant(), QVariant(), true},
        {QVariant(), QString(), true},
        {QVariant(), 0, true},
        {QVariant(), QStringLiteral("x"), false},
        {1, 1.0, true},
        {1, QStringLiteral("1"), true},
        {1, QStringLiteral("x"), false},
        {QStringLiteral("a"), QStringLiteral("A"), false},
        {QVariant::fromValue(TObjectID::fromInt(5)), QStringLiteral("5"), true},
        {QVariant::fromValue(TObjectID::fromInt(5)), 5, true},
        {QVariant::fromValue(TDateTime(45000.5)), 45000.5, true},
        {QVariantList{1, QStringLiteral("a")}, QVariantList{1.0, QStringLiteral("a")}, true},
        {QVariantList{1}, 1, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Variant::Equals(c.a, c.b), c.equal)
            << qPrintable(Variant::ToString(c.a)) << " vs " << qPrintable(Variant::ToString(c.b));
        // The swapped call checks that the order of the arguments does not matter.
        EXPECT_EQ(Variant::Equals(c.b, c.a), c.equal);
    }
}

TEST(Variant, OrderTextAndConversion)
{
    // Null sorts before zero although Equals treats the two as equal, so a zero result of Compare
    // and a true result of Equals are not interchangeable.
    EXPECT_LT(Variant::Compare(QVariant(), 0), 0);
    // As text, 10 would come before 2.
    EXPECT_LT(Variant::Compare(2, 10), 0);
    EXPECT_GT(Variant::Compare(QStringLiteral("10"), 9), 0) << "a number text against a number by value";
    EXPECT_LT(Variant::Compare(QStringLiteral("Альфа"), QStringLiteral("Бета")), 0);

    EXPECT_EQ(Variant::ToString(QVariant::fromValue(TObjectID::fromInt(1234))), QStringLiteral("1234"));
    EXPECT_EQ(Variant::ToString(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(Variant::ToString(3.0), QStringLiteral("3"));
    EXPECT_EQ(Variant::ToString(true), QStringLiteral("True"));
    EXPECT_EQ(Variant::ToString(QVariant()), QString());
    EXPECT_TRUE(Variant::IsNumericZero(0.0));
    EXPECT_FALSE(Variant::IsNumericZero(QStringLiteral("0")));

    EXPECT_EQ(Variant::ToType(QStringLiteral("12"), QMetaType::fromType<int>()).toInt(), 12);
    EXPECT_EQ(Variant::ToType(7, QMetaType::fromType<TObjectID>()).value<TObjectID>(), TObjectID::fromInt(7));
    // A failed conversion gives an invalid QVariant, which a caller can tell from a real 0.
    EXPECT_EQ(Variant::ToType(QStringLiteral("x"), QMetaType::fromType<double>()), QVariant());
}

/*
 * Decides whether a line meets a condition written as text. MatchLineCondition reads the property
 * named in brackets; MatchConditionValue splits its text and the expected list on semicolons,
 * looks for one matching pair and turns the answer round for "!=".
 */
#include "statements/bank_line_condition.h"

#include "fw_pdlist.h"
#include "fw_types.h"

#include <QStringList>

namespace {

QStringList Items(const QString &text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool ItemMatches(const QString &expected, const QString &value)
{
    const int star = expected.indexOf(QLatin1Char('*'));
    if (star < 0)
        return expected == value;
    // Text after the star is not looked at: "ab*" finds "xaby", and a lone "*" matches any item.
    return value.contains(expected.left(star));
}

QString PathOf(const QString &condition)
{
    const int open = condition.indexOf(QLatin1Char('['));
    const int close = condition.indexOf(QLatin1Char(']'));
    if (open < 0 || close <= open)
        return QString();
    return condition.mid(open + 1, close - open - 1).trimmed();
}

QString ValueText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<TObjectID>())
        return IDToStr(value.value<TObjectID>());
    return value.toString();
}

} // namespace

bool MatchConditionValue(const QString &condition, const QString &value)
{
    if (condition.isEmpty())
        return true;
    // Looked for before "=", which "!=" also contains.
    const int notEqual = condition.indexOf(QLatin1String("!="));
    const bool negate = notEqual >= 0;
    QString expected;
    if (negate) {
        expected = condition.mid(notEqual + 2);
    } else {
        const int equal = condition.indexOf(QLatin1Char('='));
        expected = equal < 0 ? QString() : condition.mid(equal + 1);
    }
    const QStringList expectedItems = Items(expected);
    const QStringList valueItems = Items(value);
    bool result = false;
    for (const QString &e : expectedItems) {
        for (const QString &v : valueItems)
            if (ItemMatches(e, v)) {
                result = true;
                break;
            }
        if (result)
            break;
    }
    // Empty items are dropped, so with an empty side the loops compare nothing and the whole texts
    // decide: "[Path]=" holds for an empty value and fails for "a".
    if (!result && (expectedItems.isEmpty() || valueItems.isEmpty()))
        result = expected == value;
    return negate ? !result : result;
}

bool MatchLineCondition(const QString &condition, TFWObject *line)
{
    if (condition.isEmpty())
        return true;
    const QString path = PathOf(condition);
    const QString value = path.isEmpty() || !line ? QString() : ValueText(GetPropValueByPath(line, path));
    return MatchConditionValue(condition, value);
}

#pragma once

// The condition an export entry of a statement's process sets on a line:
// "[Path]=a;b*" holds when some item of the line's value at the property
// path equals an item of the list, or contains the fixed part (before "*")
// of a pattern item; "[Path]!=..." is its negation; an empty text always
// holds.

#include <QString>

class TFWObject;

bool MatchLineCondition(const QString &condition, TFWObject *line);

// The same on a value already read as text.
bool MatchConditionValue(const QString &condition, const QString &value);

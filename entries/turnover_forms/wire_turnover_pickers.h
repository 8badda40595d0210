#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QLineEdit;
class QWidget;

// The books the turnover reports pick their settings from.
constexpr int WireAccountsBook = 12002;
constexpr int WireAnalyticsBook = 1249;
constexpr int WireCurrenciesBook = 6009;
constexpr int WireUsersBook = 6060;

// A line edit with a picker button ("<name>Button") at its end.
QLineEdit *WirePickerEdit(QWidget *parent, const QString &name, const std::function<void()> &pick);

// The first chosen row of a picker's answer.
QVariantList WirePicked(const QVariant &value);

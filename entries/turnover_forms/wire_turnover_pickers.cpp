/*
 * Makes line edits with a picker button and reduces a picker's answer to one row.
 */
#include "turnover_forms/wire_turnover_pickers.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>

QLineEdit *WirePickerEdit(QWidget *parent, const QString &name, const std::function<void()> &pick)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    QAction *button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("..."));
    button->setObjectName(name + QStringLiteral("Button"));
    // The edit is the connection's context, so the callback goes with it.
    QObject::connect(button, &QAction::triggered, edit, pick);
    return edit;
}

QVariantList WirePicked(const QVariant &value)
{
    QVariantList row = value.toList();
    // Both [a, b] and [[a, b], [c, d]] give [a, b].
    if (!row.isEmpty() && row.first().userType() == QMetaType::QVariantList)
        row = row.first().toList();
    return row;
}

/*
 * Builds a tool box whose pages are groups and whose buttons are items. AddGroup comes first,
 * since AddItem puts its button into the page at the index AddGroup returned. The tag links the
 * rest: Item finds a button by it, and a click passes it on through ItemClicked.
 */
#include "monitor/crm_side_bar.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const TagProperty = "sideBarTag";

} // namespace

TCrmSideBar::TCrmSideBar(QWidget *parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("SideBar"));
}

int TCrmSideBar::AddGroup(const QString &caption)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // The stretch takes the spare height and keeps the buttons at the top; AddItem relies on it
    // being last.
    layout->addStretch(1);
    return addItem(page, caption);
}

QToolButton *TCrmSideBar::AddItem(int group, const QString &caption, int tag, const QString &hint)
{
    QWidget *page = widget(group);
    auto *button = new QToolButton(page);
    button->setObjectName(QStringLiteral("SideBarItem%1").arg(tag));
    button->setText(caption);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setProperty(TagProperty, tag);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    // Before the closing stretch.
    layout->insertWidget(layout->count() - 1, button);
    connect(button, &QToolButton::clicked, this, [this, tag] { emit ItemClicked(tag); });
    return button;
}

QToolButton *TCrmSideBar::Item(int tag) const
{
    const QList<QToolButton *> buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        // A button without the property would read as 0 and match tag 0, hence the isValid test.
        if (button->property(TagProperty).isValid() && button->property(TagProperty).toInt() == tag)
            return button;
    }
    return nullptr;
}

QStringList TCrmSideBar::ItemCaptions(int group) const
{
    QStringList captions;
    QWidget *page = widget(group);
    QLayout *layout = page ? page->layout() : nullptr;
    // An unknown group gives no layout and so an empty list; the stretch has no widget and is
    // skipped.
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (auto *button = qobject_cast<QToolButton *>(layout->itemAt(i)->widget()))
            captions << button->text();
    }
    return captions;
}

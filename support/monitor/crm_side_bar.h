#pragma once

// A side bar of named groups of items, one group open at a time; each item
// carries a tag and a hint, and a click on it reports its tag.

#include <QToolBox>

class QToolButton;

class TCrmSideBar : public QToolBox
{
    Q_OBJECT

public:
    explicit TCrmSideBar(QWidget *parent = nullptr);

    // Appends a group (its index).
    int AddGroup(const QString &caption);
    // Appends an item to a group.
    QToolButton *AddItem(int group, const QString &caption, int tag, const QString &hint = QString());
    // The item of a tag; null when there is none.
    QToolButton *Item(int tag) const;
    // The captions of a group's items, in order.
    QStringList ItemCaptions(int group) const;

signals:
    void ItemClicked(int tag);
};

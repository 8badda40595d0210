#pragma once

#include <QStyledItemDelegate>

class TGridView;

// Paints and edits the cells of a grid by their column kind. A cell takes the
// upper part of its row when the grid shows a preview line; group rows are
// left to the table, which paints them across.
class TGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TGridDelegate(TGridView *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The ellipsis button of a button column inside a cell rectangle.
    static QRect ButtonRect(const QRect &cell);

private:
    QRect ContentRect(const QRect &cell) const;
    TGridView *m_grid;
};

#pragma once

#include "grid_model.h"

#include <QPointer>
#include <QTreeWidget>

class QAbstractItemModel;

// The record card: a read-only two-column property grid showing one row of
// a model, its rows grouped under expanded categories. The first category is
// "Описание"; a category row of the settings opens a new one.
class TGridRecordCard : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TGridRecordCard(QWidget *parent = nullptr);

    void SetRows(const QList<TGridCardRow> &rows);
    const QList<TGridCardRow> &Rows() const { return m_rows; }
    // Where the values come from (not owned): the grid's rows, or a query of
    // the card's own.
    void SetSourceModel(QAbstractItemModel *model);
    QAbstractItemModel *SourceModel() const { return m_source; }
    // Shows a row of the source model; -1 empties the values.
    void ShowRow(int sourceRow);
    int ShownRow() const { return m_shownRow; }
    // The value text shown for a field (empty when the card has no such row).
    QString ValueText(const QString &fieldName) const;

private:
    QList<TGridCardRow> m_rows;
    QList<QTreeWidgetItem *> m_valueItems; // one per row of m_rows; null for categories
    QPointer<QAbstractItemModel> m_source;
    int m_shownRow = -1;
};

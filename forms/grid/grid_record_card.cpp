/*
 * Fills a two-column tree with captions and reads their values from one row of a source model.
 * SetRows builds the items and keeps m_valueItems parallel to m_rows; ShowRow writes the second
 * column through that shared index, and ValueText reads the text back from it.
 */
#include "grid_record_card.h"

#include <QHeaderView>

TGridRecordCard::TGridRecordCard(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    header()->setMinimumSectionSize(75);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, 120);
    SetRows({});
}

void TGridRecordCard::SetRows(const QList<TGridCardRow> &rows)
{
    // This deletes the items, so the pointers in m_valueItems are dropped before anything can
    // follow them.
    clear();
    m_rows = rows;
    m_valueItems.clear();
    auto category = [this](const QString &caption) {
        auto *item = new QTreeWidgetItem(this, QStringList{caption});
        item->setFirstColumnSpanned(true);
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setExpanded(true);
        return item;
    };
    QTreeWidgetItem *current = category(QStringLiteral("Описание"));
    current->setTextAlignment(0, Qt::AlignCenter);
    for (const TGridCardRow &row : rows) {
        if (row.Category) {
            current = category(row.Caption);
            // The null keeps both lists in step: a field, a category and a field give item, null,
            // item.
            m_valueItems << nullptr;
            continue;
        }
        m_valueItems << new QTreeWidgetItem(current, QStringList{row.Caption, QString()});
    }
    expandAll();
    // New items have no values yet, so the row asked for last is read again.
    ShowRow(m_shownRow);
}

void TGridRecordCard::SetSourceModel(QAbstractItemModel *model)
{
    m_source = model;
    ShowRow(-1);
}

void TGridRecordCard::ShowRow(int sourceRow)
{
    m_shownRow = sourceRow;
    QAbstractItemModel *source = m_source;
    // A missing model or an index outside it, -1 included, blanks the values; a field without a
    // column does the same for its own row.
    const bool valid = source && sourceRow >= 0 && sourceRow < source->rowCount();
    for (int i = 0; i < m_rows.size(); ++i) {
        QTreeWidgetItem *item = m_valueItems.at(i);
        if (!item)
            continue;
        QString text;
        if (valid) {
            const int column = GridFindSourceColumn(source, m_rows.at(i).FieldName);
            if (column >= 0)
                text = source->data(source->index(sourceRow, column), Qt::DisplayRole).toString();
        }
        item->setText(1, text);
        item->setToolTip(1, text);
    }
}

QString TGridRecordCard::ValueText(const QString &fieldName) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_valueItems.at(i) && m_rows.at(i).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return m_valueItems.at(i)->text(1);
    }
    return QString();
}

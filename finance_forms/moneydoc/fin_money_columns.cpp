/*
 * Turns a table of TMoneyColumn rows into grid bands and columns, and finds a column again by its
 * field name. The columns must be built before DeclareMoneyColumnFields runs, since it collects
 * its paths from the grid.
 */
#include "moneydoc/fin_money_columns.h"

#include "grid/grid_view.h"
#include "list/list_grid_fields.h"

void BuildMoneyColumns(TGridView *grid, const QStringList &bands, const QList<TMoneyColumn> &columns)
{
    QList<TGridBand> gridBands;
    for (const QString &caption : bands) {
        TGridBand band;
        band.Caption = caption;
        gridBands << band;
    }
    grid->SetBands(gridBands);
    grid->SetShowBands(bands.size() > 1);
    for (const TMoneyColumn &def : columns) {
        TGridColumn column;
        // Captions are decoded as UTF-8 but fields and formats as Latin-1, so Cyrillic text works
        // only in a caption.
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Band = def.Band;
        column.Visible = def.Visible;
        column.Format = QString::fromLatin1(def.Format);
        column.ReadOnly = true;
        column.Tag = 1;
        grid->AddColumn(column);
    }
}

void DeclareMoneyColumnFields(TDataSet *dataset, const QMetaObject *pdClass, TGridView *grid)
{
    QStringList paths;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i).FieldName.contains(QLatin1Char('.')))
            paths << grid->Column(i).FieldName;
    // Two columns may read the same path, which is then declared once.
    paths.removeDuplicates();
    DeclareListFields(dataset, pdClass, paths);
}

int MoneyColumnOf(TGridView *grid, const QString &field)
{
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i).FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

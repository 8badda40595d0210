#pragma once

// Bands and columns of the money-document grids, declared as tables.

#include "grid/grid_types.h"

#include <QList>
#include <QStringList>

class TGridView;

struct TMoneyColumn
{
    const char *Caption;
    const char *Field;
    int Band = 0;
    bool Visible = true;
    const char *Format = "";
};

// Appends the table's columns to the grid (read-only, tagged as
// designed); the bands show only when there is more than one.
void BuildMoneyColumns(TGridView *grid, const QStringList &bands, const QList<TMoneyColumn> &columns);
// The grid's column of a field; -1 when there is none.
int MoneyColumnOf(TGridView *grid, const QString &field);

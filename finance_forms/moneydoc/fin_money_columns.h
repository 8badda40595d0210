#pragma once

// Bands and columns of the money-document grids, declared as tables.

#include "grid/grid_types.h"

#include <QList>
#include <QStringList>

class TGridView;

class TDataSet;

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
// The list's fields for rows of pdClass: its properties and the grid's
// columns that read through a referenced record (a path), which a list
// shows only when they are declared.
void DeclareMoneyColumnFields(TDataSet *dataset, const QMetaObject *pdClass, TGridView *grid);
// The grid's column of a field; -1 when there is none.
int MoneyColumnOf(TGridView *grid, const QString &field);

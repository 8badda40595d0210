#pragma once

// What a list form's grid shows, read from the dataset under it.

#include "list/form_base_cx_grid.h"

#include <QStringList>

// The texts of a field over the grid's rows, in row order.
inline QStringList GridFieldTexts(TFormBaseCxGrid *list, const QString &field)
{
    QStringList texts;
    TDataSet *data = list->ListController().GridDataSet();
    const TField *f = data->FieldByName(field);
    for (int row = 0; row < data->RecordCount(); ++row)
        texts << data->ValueAt(row, f).toString();
    return texts;
}

#pragma once

#include "dataset/fw_mem_dataset.h"
#include "grid/grid_types.h"

#include <functional>

// A column on a field, captioned by the field's name.
inline TGridColumn GridCol(const QString &field, TGridColumnKind kind = TGridColumnKind::Text, int band = 0)
{
    TGridColumn c;
    c.Caption = field;
    c.FieldName = field;
    c.Kind = kind;
    c.Band = band;
    return c;
}

// Opens a dataset of ID, Name and Sum with 10^5 rows; name and sum of row i
// come from the callers' functions.
inline void FillHundredThousand(TMemDataset &ds, const std::function<QString(int)> &name,
                                const std::function<double(int)> &sum)
{
    ds.AddFieldDef(QStringLiteral("ID"), TFieldType::Integer);
    ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
    ds.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
    QList<QVariantList> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append({i, name(i), sum(i)});
    ds.SetRows(rows);
    ds.Open();
}

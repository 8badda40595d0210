#pragma once

#include "grid_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TrsStorage;

// What a user arranged in a grid: column order, bands, widths, visibility,
// sorting, grouping, footer summaries, filter values, band headers, footer and
// selection mode. Columns are matched by name when a layout is applied, bands
// by their number; entries that match nothing are skipped.
struct TGridLayoutColumn
{
    QString Name;
    int Band = 0;
    int Position = -1;    // visual position among all columns
    int Width = 0;
    bool Visible = true;
    int SortIndex = -1;   // place among the sort keys, -1 when not sorted
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    int GroupIndex = -1;  // -1 when not grouped
    TGridSummaryKind Footer = TGridSummaryKind::None;
    bool HasFilter = false;
    QString Filter;

    bool operator==(const TGridLayoutColumn &) const = default;
};

struct TGridLayoutBand
{
    QString Caption;
    bool Visible = true;
    TGridFixedKind Fixed = TGridFixedKind::None;

    bool operator==(const TGridLayoutBand &) const = default;
};

struct TGridLayout
{
    bool ShowBands = true;
    bool ShowFooter = false;
    bool MultiSelect = false;
    QList<TGridLayoutColumn> Columns;
    QList<TGridLayoutBand> Bands;

    bool operator==(const TGridLayout &) const = default;

    // Under a section of a per-user storage (the section is replaced).
    void SaveToStorage(TrsStorage &storage, const QString &section) const;
    // False when the section holds no layout; a malformed one raises.
    bool LoadFromStorage(TrsStorage &storage, const QString &section);

    // A small UTF-8 text of "[section]" and "name=value" lines.
    QByteArray ToText() const;
    // Raises a clear error on text that is no grid layout.
    static TGridLayout FromText(const QByteArray &text);
    // Written whole through a temporary file; raises when it cannot be written.
    void SaveToFile(const QString &path) const;
    static TGridLayout LoadFromFile(const QString &path);
};

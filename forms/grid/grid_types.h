#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <Qt>

// The grid's vocabulary: column kinds, summaries, fixed bands and the column,
// band and record-card row descriptions that list forms build from their
// settings files, column by column.

// How a column shows and edits its values.
enum class TGridColumnKind {
    Text,        // plain text edit
    Number,      // a number, shown with the column's Format (FormatFloat pattern)
    Currency,    // a calculator edit; ",0.######" unless a Format is given
    Date,        // a date; Format is a Qt date pattern ("dd.MM.yyyy" by default)
    Time,        // a time edit
    DateTime,
    Check,       // a check box: CheckedValue / UncheckedValue, null unchecked
    Image,       // an image combo: the value is an index into the grid's images
    CurrencyIso, // an image combo of currency codes (BYR, USD, EUR, GBP, RUB)
    Lookup,      // a combo of Items: value shown by its text
    Button,      // a text with an ellipsis button (the grid signals the click)
    Memo,        // a long text, painted as its first line
    RowNumber,   // the "№ пп" column: the row's record index + 1, read only
};

// Kind of a column of the column settings lines: 0 text, 1 "CurrencyColumn",
// 2 "ImageColumn", 3 "CheckColumn", 4 "BlobColumn", 5 "TimeColumn",
// 6 "CurrencyIso"; any other index is text.
TGridColumnKind GridColumnKindOfSetting(int columnType);

// Summary of a footer cell or a group; the numbers are those of the footer menu.
enum class TGridSummaryKind { None = 0, Sum = 1, Min = 2, Max = 3, Count = 4, Average = 5 };

enum class TGridFixedKind { None = 0, Left = 1, Right = 2 };

// One item of a lookup or image combo column.
struct TGridLookupItem
{
    QVariant Value;
    QString Text;
    int ImageIndex = -1;
    QStringList ListTexts = {}; // the item's values under the column's ListCaptions
};

// One column. Only Caption and FieldName are needed; the rest has defaults.
struct TGridColumn
{
    QString Name;      // unique name (layouts match columns by it); FieldName when empty
    QString Caption;
    QString FieldName; // the source column: a dataset field, matched without case
    TGridColumnKind Kind = TGridColumnKind::Text;
    int Width = 0;     // pixels; 0 keeps the default
    int MinWidth = 0;
    bool Visible = true;
    int Band = 0;      // index of the band the column sits in
    int RowIndex = 0;  // row of the band's column rows (one header line: the band's columns stand by row)
    QString Format;    // display format (numbers: FormatFloat pattern; dates: Qt pattern)
    TGridSummaryKind FooterSummary = TGridSummaryKind::None;
    QString FooterFormat; // FormatFloat pattern of the footer value
    bool ReadOnly = false;
    bool ButtonsHidden = false; // a button column shows no ellipsis button
    bool Sortable = true;
    bool Groupable = true;
    bool Movable = true;
    bool Focusable = true;
    Qt::Alignment Alignment; // none: by kind (numbers right, the rest left)
    QList<TGridLookupItem> Items; // Lookup, Image and CurrencyIso columns
    QStringList ListCaptions;     // a Lookup column's drop-down columns, each under its caption
    QVariant CheckedValue = 1;
    QVariant UncheckedValue = 0;
    int Tag = 0;       // free for the owner (designed columns carry a non-zero tag)

    QString EffectiveName() const { return Name.isEmpty() ? FieldName : Name; }
};

// A band: a caption over a run of columns. Fixed bands stay in place while
// the other columns scroll sideways.
struct TGridBand
{
    QString Caption;
    bool Visible = true;
    TGridFixedKind Fixed = TGridFixedKind::None;
};

// One item of the group summaries. Items linked to a field count only for
// groups of the column on that field; unlinked items count for every group.
struct TGridGroupSummary
{
    QString LinkedField;
    QString FieldName; // the field summed; the linked field when empty
    TGridSummaryKind Kind = TGridSummaryKind::Sum;
    QString Format;    // FormatFloat pattern; may hold literal text ("Кол-во: 0")
};

// A row of the record card: a category opens a new group of rows.
struct TGridCardRow
{
    QString Caption;
    QString FieldName;
    bool Category = false;
};

// Roles the grid model answers besides Qt's own.
enum TGridRole {
    GridRowKindRole = Qt::UserRole + 0x4700, // 0 data row, 1 group row
    GridGroupLevelRole,                      // nesting level of a group row (0 outermost)
    GridExpandedRole,                        // group row expanded
    GridSourceRowRole,                       // source row of a data row, -1 for a group row
    GridPreviewRole,                         // text of the preview line of a data row
    GridColumnKindRole,                      // TGridColumnKind of the column, as int
    GridRawValueRole,                        // the source's edit value
};

// A value as the summary formats write it: numbers by a FormatFloat pattern
// (",0.######" when none), dates by a Qt date pattern.
QString GridFormatValue(const QVariant &value, const QString &format);

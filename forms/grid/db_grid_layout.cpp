/*
 * Turns a DB grid's look into layout records and puts such records back, for the saved layout
 * files and the design snapshot alike. Reading goes through DBGridLayoutRecords, which lists the
 * grid, its columns and its bands. Writing goes through TLayoutApplier: grid and band records act
 * at once, while the sorting, grouping, positions and widths from column records are gathered and
 * take effect in Commit, so Commit must follow the last column record. Filter values are set apart
 * from it, after Commit. LoadDBGridLayout lays the snapshot first and the sheet's file over it.
 */
#include "db_grid_layout.h"

#include "db_grid.h"
#include "form_base.h"
#include "fw_errors.h"
#include "list_settings.h"

#include <QFile>

#include <algorithm>
#include <map>

namespace {

// Matches on the same name that FillColumnLayoutRecord writes: the field name, or the column's own
// name when there is no field. Case is ignored and the first match wins. An empty name finds
// nothing, so it cannot hit a column that has neither name.
int FindLayoutColumn(const TqrbDBGrid *grid, const QString &name)
{
    if (name.isEmpty())
        return -1;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const TGridColumn &column = grid->Column(c);
        const QString &own = column.FieldName.isEmpty() ? column.Name : column.FieldName;
        if (own.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Collects what column records change and puts it on the grid at once:
// sorting and grouping arranged once, positions by band, row and index.
class TLayoutApplier
{
public:
    // Starts from the sort keys and groups the model has now, so columns that no record mentions
    // keep theirs. Group columns [4, 2] become m_groups {4: 0, 2: 1}.
    explicit TLayoutApplier(TqrbDBGrid *grid) : m_grid(grid), m_keys(grid->Model()->SortKeys())
    {
        const QList<int> groups = grid->Model()->GroupColumns();
        for (int i = 0; i < groups.size(); ++i)
            m_groups[groups.at(i)] = i;
    }

    void ApplyGrid(const TLayoutRecord &r)
    {
        m_grid->SetShowBands(r.ShowBands);
        m_grid->SetShowGroupPanel(r.ShowGroupPanel);
        m_grid->SetFilterActive(r.FilterActive);
        m_grid->SetShowFooter(r.ShowSummaryFooter);
    }

    void ApplyBand(const TLayoutRecord &r)
    {
        if (r.BandIndex < 0 || r.BandIndex >= m_grid->BandCount())
            return;
        // Bands and columns are changed as copies: the copy is altered and then handed back whole,
        // which keeps the settings that a record does not carry.
        TGridBand band = m_grid->Band(r.BandIndex);
        band.Caption = r.Name;
        band.Visible = r.Visible;
        m_grid->SetBand(r.BandIndex, band);
    }

    void ApplyColumn(const TLayoutRecord &r)
    {
        const int c = FindLayoutColumn(m_grid, r.Name);
        if (c < 0)
            return;
        TGridColumn column = m_grid->Column(c);
        // The row number column keeps its band and gets no entry in m_colIndex, so a record can
        // neither move it to another band nor make it take part in Arrange.
        const bool rowNumber = column.Kind == TGridColumnKind::RowNumber;
        if (!rowNumber && r.BandIndex >= 0 && r.BandIndex < m_grid->BandCount())
            column.Band = r.BandIndex;
        if (r.RowIndex >= 0)
            column.RowIndex = r.RowIndex;
        column.Visible = r.Visible;
        // A number outside the range would make an enum value that does not exist, so the column
        // then keeps the summary it has.
        if (r.SummaryFooterType >= 0 && r.SummaryFooterType <= int(TGridSummaryKind::Average))
            column.FooterSummary = TGridSummaryKind(r.SummaryFooterType);
        m_grid->Model()->UpdateColumn(c, column);
        if (!rowNumber)
            m_colIndex[c] = qMax(0, r.ColIndex);
        // A width of zero or less counts as "not given" and leaves the present width alone.
        if (r.Width > 0)
            m_widths[c] = r.Width;
        // The old group entry goes first, so a record with a negative GroupIndex, or one for a
        // column that cannot be grouped, ends the column's grouping.
        m_groups.erase(c);
        if (r.GroupIndex >= 0 && column.Groupable)
            m_groups[c] = r.GroupIndex;
        // The column's old key is dropped and the new one goes to the end, so the sort priority of
        // the columns follows the order of their records. Sorted is 1 for ascending and 2 for
        // descending; any other value leaves the column unsorted.
        m_keys.removeIf([c](const TGridModel::SortKey &k) { return k.Column == c; });
        if ((r.Sorted == 1 || r.Sorted == 2) && column.Sortable)
            m_keys << TGridModel::SortKey{c, r.Sorted == 1 ? Qt::AscendingOrder : Qt::DescendingOrder};
        m_columnsTouched = true;
    }

    // Puts the gathered column changes on the grid. Without a column record since the last Commit
    // it does nothing, so a lone grid or band record does not rearrange the columns.
    void Commit()
    {
        if (!m_columnsTouched)
            return;
        Arrange();
        std::vector<std::pair<int, int>> groups; // (group index, column)
        for (const auto &[column, index] : m_groups)
            groups.emplace_back(index, column);
        // Sorting the pairs orders by group index, and equal indexes by column number. With
        // m_groups {2: 1, 5: 0} the pairs (1,2) and (0,5) become (0,5), (1,2), and the grid groups
        // by column 5, then 2.
        std::stable_sort(groups.begin(), groups.end());
        QList<int> groupColumns;
        for (const auto &g : groups)
            groupColumns << g.second;
        // Sorting, grouping and filters are set in one call, so the filters the model has now are
        // passed back unchanged.
        m_grid->Model()->SetArrangement(m_keys, groupColumns, m_grid->Model()->ColumnFilters());
        // A column (or its band) shown again takes its place and width.
        m_grid->UpdateColumn(0, m_grid->Column(0));
        // Widths come last, after the columns have been moved and shown, so that the widths from
        // the records are the ones that stay.
        for (const auto &[column, width] : m_widths)
            m_grid->SetColumnWidth(column, width);
        m_columnsTouched = false;
    }

private:
    // Each band's columns by row, then by the index the records gave (the
    // others keep their place among them).
    void Arrange()
    {
        if (m_grid->BandCount() == 0 || m_colIndex.empty())
            return;
        // The visual order is read once, before anything moves; ranks for all bands rest on it
        // while MoveColumn changes the grid.
        const QList<int> visual = m_grid->VisualColumns();
        for (int band = 0; band < m_grid->BandCount(); ++band) {
            QList<int> columns;
            for (int c : visual) {
                if (m_grid->Column(c).Kind != TGridColumnKind::RowNumber && m_grid->BandOfColumn(c) == band)
                    columns << c;
            }
            std::map<int, int> rank; // place within its row as it stands
            std::map<int, int> seen;
            for (int c : std::as_const(columns))
                rank[c] = seen[m_grid->Column(c).RowIndex]++;
            // Orders by row, then by the record's index or, without one, by the present place; the
            // sort is stable, so ties keep the order shown. If A, B, C stand in one row and only A
            // has a record, with index 2, the keys are 2, 1, 2 and the result is B, A, C.
            std::stable_sort(columns.begin(), columns.end(), [&](int a, int b) {
                const int ra = m_grid->Column(a).RowIndex, rb = m_grid->Column(b).RowIndex;
                if (ra != rb)
                    return ra < rb;
                const int ia = m_colIndex.count(a) ? m_colIndex.at(a) : rank.at(a);
                const int ib = m_colIndex.count(b) ? m_colIndex.at(b) : rank.at(b);
                return ia < ib;
            });
            for (int i = 0; i < columns.size(); ++i)
                m_grid->MoveColumn(columns.at(i), band, i);
        }
    }

    TqrbDBGrid *m_grid;
    QList<TGridModel::SortKey> m_keys;
    std::map<int, int> m_groups;   // column -> group index
    std::map<int, int> m_colIndex; // column -> index within its band row
    std::map<int, int> m_widths;
    bool m_columnsTouched = false;
};

// The data set's field type decides when there is such a field; the column kind is only the
// fallback for a grid without a data set or a column without a field in it.
bool IsTextColumn(const TqrbDBGrid *grid, int column)
{
    if (TDataSet *dataSet = grid->DataSet()) {
        if (TField *field = dataSet->FindField(grid->Column(column).FieldName))
            return field->DataType() == TFieldType::String || field->DataType() == TFieldType::Memo;
    }
    const TGridColumnKind kind = grid->Column(column).Kind;
    return kind == TGridColumnKind::Text || kind == TGridColumnKind::Memo;
}

} // namespace

void FillGridLayoutRecord(const TqrbDBGrid *grid, TLayoutRecord &record)
{
    record.ShowBands = grid->ShowBands();
    record.Kind = lrkGrid;
    record.ShowGroupPanel = grid->ShowGroupPanel();
    record.FilterActive = grid->FilterActive();
    record.ShowSummaryFooter = grid->ShowFooter();
}

void FillColumnLayoutRecord(const TqrbDBGrid *grid, int column, TLayoutRecord &record)
{
    ClearLayoutRecord(record);
    const TGridColumn &c = grid->Column(column);
    record.Kind = lrkColumn;
    record.Name = c.FieldName.isEmpty() ? c.Name : c.FieldName;
    record.Visible = c.Visible;
    record.BandIndex = grid->BandOfColumn(column);
    record.RowIndex = c.RowIndex;
    // The place within the band row as the columns show.
    int index = 0;
    // Counts the columns shown before this one in the same band and row, without the row number.
    // If a band row shows columns 7, 3, 5, column 5 gets ColIndex 2. Arrange sorts by this same
    // number when the record is applied.
    for (int other : grid->VisualColumns()) {
        if (other == column)
            break;
        if (grid->Column(other).Kind != TGridColumnKind::RowNumber && grid->BandOfColumn(other) == record.BandIndex &&
            grid->Column(other).RowIndex == c.RowIndex)
            ++index;
    }
    record.ColIndex = c.Kind == TGridColumnKind::RowNumber ? 0 : index;
    record.GroupIndex = grid->Model()->GroupIndex(column);
    const int sortAt = grid->Model()->SortIndex(column);
    if (sortAt >= 0)
        record.Sorted = grid->Model()->SortKeys().at(sortAt).Order == Qt::AscendingOrder ? 1 : 2;
    record.Width = grid->ColumnWidth(column);
    record.SummaryFooterType = int(c.FooterSummary);
    const QVariant filter = grid->Model()->ColumnFilter(column);
    // Kept apart from the text, so that a filter on an empty value can be told from no filter at
    // all.
    record.HasFilterValue = !filter.isNull();
    if (record.HasFilterValue)
        record.FilterValue = filter.toString();
}

QList<TLayoutRecord> DBGridLayoutRecords(const TqrbDBGrid *grid)
{
    QList<TLayoutRecord> records;
    TLayoutRecord gridRecord;
    FillGridLayoutRecord(grid, gridRecord);
    records << gridRecord;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        TLayoutRecord r;
        FillColumnLayoutRecord(grid, c, r);
        records << r;
    }
    for (int b = 0; b < grid->BandCount(); ++b) {
        TLayoutRecord r;
        r.Kind = lrkBand;
        r.BandIndex = b;
        r.Name = grid->Band(b).Caption;
        r.Visible = grid->Band(b).Visible;
        records << r;
    }
    return records;
}

// Commit only has work to do after a column record. A filter value in the record is not applied
// here; that takes ApplyLayoutFilterRecord.
void ApplyLayoutRecord(TqrbDBGrid *grid, const TLayoutRecord &record, int kind)
{
    if (kind != -1 && kind != record.Kind)
        return;
    TLayoutApplier applier(grid);
    switch (record.Kind) {
    case lrkGrid: applier.ApplyGrid(record); break;
    case lrkColumn: applier.ApplyColumn(record); break;
    case lrkBand: applier.ApplyBand(record); break;
    default: break;
    }
    applier.Commit();
}

void ApplyLayoutFilterRecord(TqrbDBGrid *grid, const TLayoutRecord &record)
{
    if (record.Kind != lrkColumn || !record.HasFilterValue)
        return;
    const int c = FindLayoutColumn(grid, record.Name);
    // A filter needs a column bound to a field. On columns that are not text an empty value is no
    // usable filter, so it is skipped.
    if (c < 0 || grid->Column(c).FieldName.isEmpty())
        return;
    if (!IsTextColumn(grid, c) && record.FilterValue.isEmpty())
        return;
    // An empty text is a value of its own, not "no filter".
    grid->SetColumnFilterValue(c, record.FilterValue.isEmpty() ? QVariant(QStringLiteral(""))
                                                               : QVariant(record.FilterValue));
}

void ApplyLayoutRecords(TqrbDBGrid *grid, const QList<TLayoutRecord> &records)
{
    grid->KeepColumnWidths();
    // Cleared first, so a column whose record has no filter value ends up unfiltered instead of
    // keeping its earlier filter.
    grid->Model()->ClearFilters();
    TLayoutApplier applier(grid);
    for (const TLayoutRecord &r : records) {
        if (r.Kind == lrkGrid)
            applier.ApplyGrid(r);
    }
    for (const TLayoutRecord &r : records) {
        if (r.Kind == lrkBand)
            applier.ApplyBand(r);
    }
    for (const TLayoutRecord &r : records) {
        if (r.Kind == lrkColumn)
            applier.ApplyColumn(r);
    }
    applier.Commit();
    // Runs over all records, since ApplyLayoutFilterRecord itself passes over those that are not
    // columns or have no filter value.
    for (const TLayoutRecord &r : records)
        ApplyLayoutFilterRecord(grid, r);
}

void AppendDesignSnapshot(const TqrbDBGrid *grid, TDBGridDesignSnapshot &snapshot)
{
    const QList<TLayoutRecord> records = DBGridLayoutRecords(grid);
    for (const TLayoutRecord &r : records) {
        if (r.Kind != lrkBand)
            snapshot << r;
    }
}

// One pass in list order: when several shows have added records for the same column, the later
// ones win. Filter values in the snapshot are not applied.
void ApplyDesignSnapshot(TqrbDBGrid *grid, const TDBGridDesignSnapshot &snapshot)
{
    TLayoutApplier applier(grid);
    for (const TLayoutRecord &r : snapshot) {
        if (r.Kind == lrkGrid)
            applier.ApplyGrid(r);
        else if (r.Kind == lrkColumn)
            applier.ApplyColumn(r);
    }
    applier.Commit();
}

bool SaveDBGridLayoutFile(const TqrbDBGrid *grid, const QString &path)
{
    if (path.isEmpty())
        return false;
    try {
        WriteLayoutRecordFile(path, DBGridLayoutRecords(grid));
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool LoadDBGridLayoutFile(TqrbDBGrid *grid, const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path)) {
        grid->BestFitWhenFilled();
        return false;
    }
    QList<TLayoutRecord> records;
    try {
        records = ReadLayoutRecordFile(path);
    } catch (const Exception &) {
        // A file that cannot be read would block the form every time.
        QFile::remove(path);
        grid->BestFitWhenFilled();
        return false;
    }
    // Stands outside the try block, so an error while applying reaches the caller and does not
    // delete a file that could be read.
    ApplyLayoutRecords(grid, records);
    return true;
}

bool SaveDBGridLayout(const QString &formClassName, const TqrbDBGrid *grid, const QString &sheetName)
{
    return SaveDBGridLayoutFile(grid, GetGridLayoutFileName(formClassName, sheetName));
}

bool LoadDBGridLayout(const QString &formClassName, TqrbDBGrid *grid, const QString &sheetName,
                      const TDBGridDesignSnapshot &snapshot, bool ignoreSavedLayout)
{
    // With default settings neither the snapshot nor the file is touched; the columns are only
    // fitted.
    if (UseDefaultSettings || ignoreSavedLayout) {
        grid->BestFitWhenFilled();
        return false;
    }
    // The snapshot goes on first, so columns the file does not name keep their design state. It
    // stays on the grid even when there is no file to apply.
    ApplyDesignSnapshot(grid, snapshot);
    return LoadDBGridLayoutFile(grid, GetGridLayoutFileName(formClassName, sheetName));
}

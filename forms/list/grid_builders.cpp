/*
 * Translates column, band and card settings into the columns, bands, summaries and card rows of a
 * grid view. CreateGridColumns does the main work in passes: names are checked for a DB grid,
 * columns are added or matched, designed columns are placed, bands are adjusted, and totals are
 * set last. The later passes look up their target again by field or band name, so they need what
 * the earlier ones made. CreateDBGridColumns runs the same build for a single view after giving it
 * its images, while ApplyColumnCaptions only changes columns that exist already.
 */
#include "grid_builders.h"

#include "fw_errors.h"
#include "grid/grid_record_card.h"
#include "grid/grid_view.h"
#include "settings/fw_report_column.h"

#include <QRandomGenerator>
#include <QSet>

const TCurrencyImage CurrencyIsoImages[5] = {{"BYR", 58}, {"USD", 60}, {"EUR", 61}, {"GBP", 62}, {"RUB", 59}};

namespace {

const QString kSumFormat = QStringLiteral(",0.######");

TGridColumn NewColumnOfKind(int columnType, const TGridView *view, bool dbGrid)
{
    // The DB grid knows no time or currency-code columns: those are plain.
    if (dbGrid && (columnType == ckTime || columnType == ckCurrencyIso))
        columnType = ckText;
    // Width, caption, name and band are left for the caller; only what follows from the kind is
    // filled in here.
    TGridColumn column;
    column.Kind = GridColumnKindOfSetting(columnType);
    switch (columnType) {
    case ckCurrency:
        column.Format = kSumFormat;
        if (dbGrid)
            column.FooterFormat = kSumFormat;
        break;
    case ckImage:
        // One item per image, with the index as both value and picture: three images give items 0,
        // 1 and 2. The view must therefore have its images before its columns are built.
        for (int i = 0; i < view->ImageCount(); ++i)
            column.Items.append({i, QString(), i});
        break;
    case ckCheck:
        column.CheckedValue = QStringLiteral("1");
        column.UncheckedValue = QStringLiteral("0");
        break;
    case ckCurrencyIso:
        for (const TCurrencyImage &c : CurrencyIsoImages)
            column.Items.append({QString::fromLatin1(c.Code), QString::fromLatin1(c.Code), c.Image});
        break;
    default:
        break;
    }
    return column;
}

int LastBand(TGridView *view)
{
    // An empty view gets a blank band here, so the index returned is valid: 0 for a view that had
    // none.
    if (view->BandCount() == 0)
        view->AddBand(TGridBand());
    return view->BandCount() - 1;
}

bool IsColumnName(const QString &name)
{
    // The first character must be a letter or an underscore, so "_A1" passes and "1A" does not.
    // The letter test is Unicode, so Cyrillic names pass too.
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == QLatin1Char('_')))
        return false;
    for (const QChar ch : name) {
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('_'))
            return false;
    }
    return true;
}

// The DB grid names a column by its field: every name must be one, and once,
// before anything is built.
void CheckDBColumnNames(const TGridView *grid, TpdReportColumnList *columns, bool seesAdminColumns)
{
    // Names are compared in upper case, so "Sum" and "SUM" count as the same. The set starts with
    // the columns already in the grid and grows with each settings line, which catches duplicates
    // in both.
    QSet<QString> names;
    for (int c = 1; c < grid->ColumnCount(); ++c)
        names.insert(grid->Column(c).EffectiveName().toUpper());
    for (int i = 0; i < columns->GetCount(); ++i) {
        TpdReportColumn *line = columns->GetReportColumn(i);
        // The same test as in the build loop: a line that will build no column must not stop the
        // build with its name.
        if (!seesAdminColumns && line->OnlyAdmin() == 1)
            continue;
        const QString name = line->FieldName();
        if (!IsColumnName(name))
            throw Exception(QStringLiteral("Недопустимое имя колонки \"") + name + QStringLiteral("\""));
        if (names.contains(name.toUpper()))
            throw Exception(QStringLiteral("Колонка с именем ") + name + QStringLiteral(" уже есть"));
        names.insert(name.toUpper());
    }
}

} // namespace

int FindColumnByField(const TGridView *view, const QString &fieldName)
{
    // Column 0 is not searched, and when several columns share the field the one with the lowest
    // index wins.
    for (int c = 1; c < view->ColumnCount(); ++c) {
        if (view->Column(c).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void CreateGridColumns(const QList<TGridView *> &views, TpdReportColumnList *columns, TpdReportBandList *bands,
                       bool seesAdminColumns, const TGridColumnsBuild &how)
{
    if (views.isEmpty() || !columns)
        return;
    TGridView *main = views.first();
    const bool db = how.DBGrid;
    // This check throws before the first change to the grid, so a bad name leaves the grid as it
    // was.
    if (db)
        CheckDBColumnNames(main, columns, seesAdminColumns);
    QString currentBand;
    if (columns->GetCount() > 0) {
        currentBand = columns->GetReportColumn(0)->Band();
        // The first settings line names band 0. An existing band is copied and gets just a new
        // caption, so its other properties stay; a new one is added when the view has none.
        TGridBand first = main->BandCount() > 0 ? main->Band(0) : TGridBand();
        first.Caption = currentBand;
        if (main->BandCount() == 0)
            main->AddBand(first);
        else
            main->SetBand(0, first);
        main->SetShowBands(!currentBand.isEmpty());
    }
    main->ClearGroupSummaries();

    for (int i = 0; i < columns->GetCount(); ++i) {
        TpdReportColumn *line = columns->GetReportColumn(i);
        // A DB grid has a single view, so the view number of the line is ignored there.
        const int v = db ? 0 : line->ColumnViewTypeIndex();
        if (v >= views.size())
            continue;
        TGridView *view = views.at(v);
        // A new band starts whenever the caption differs from the line before, so captions A, A,
        // B, A give three bands, not two. This stands before the administrator test, so a line
        // that is then skipped still opens its band.
        if (line->Band() != currentBand) {
            currentBand = line->Band();
            TGridBand band;
            band.Caption = currentBand;
            view->AddBand(band);
            if (!currentBand.isEmpty())
                view->SetShowBands(true);
        }
        if (!seesAdminColumns && line->OnlyAdmin() == 1)
            continue;
        const int band = LastBand(view);
        // Outside the DB grid a column already bound to the field is reused. That covers designed
        // columns and also columns added by earlier lines, so a second line for the same field
        // changes the first column instead of adding another.
        const int designed = db ? -1 : FindColumnByField(view, line->FieldName());
        if (designed >= 0) {
            TGridColumn column = view->Column(designed);
            column.Caption = line->Name();
            // A width of 0 in the settings means none was given, and the column keeps its own.
            if (line->Width() != 0)
                column.Width = line->Width();
            view->UpdateColumn(designed, column);
            view->MoveColumn(designed, band);
            continue;
        }
        TGridColumn column = NewColumnOfKind(line->ColumnTypeIndex(), view, db);
        column.Name = line->FieldName();
        // The field was not found above, so the name belongs to a column of another field. A
        // number from 0 to 99 is appended, for example "Sum" becomes "Sum42"; if that is taken
        // too, the build stops with an exception.
        if (!db && view->FindColumn(column.Name) >= 0) {
            column.Name = line->FieldName() + QString::number(QRandomGenerator::global()->bounded(100));
            if (view->FindColumn(column.Name) >= 0)
                throw Exception(QStringLiteral("Колонка с именем ") + column.Name + QStringLiteral(" уже есть"));
        }
        column.Caption = line->Name();
        column.FieldName = line->FieldName();
        column.Band = band;
        column.Width = line->Width();
        if (db) {
            column.MinWidth = line->Width();
        } else {
            column.ReadOnly = line->ReadOnlyColumn() == 1;
        }
        // The summaries, hiding and preview below all need the index the view gave the new column.
        const int added = view->AddColumn(column);
        if (db && line->SumGroup() == 1) {
            if (line->SumColumn().isEmpty()) {
                view->SetFooterSummary(added, TGridSummaryKind::Sum, line->SumFormat());
            } else {
                view->GroupBy(added);
                view->AddGroupSummary({line->FieldName(), line->SumColumn(), TGridSummaryKind::Sum, line->SumFormat()});
            }
        } else if (line->SumGroup() == 1) {
            // Grouping by the column brings two figures per group, a sum and a row count. With
            // field Dept and SumColumn Amount they are the sum of Amount and the count of Dept;
            // without a SumColumn the field itself is summed.
            view->GroupBy(added);
            TGridGroupSummary sum;
            sum.LinkedField = line->FieldName();
            sum.FieldName = line->SumColumn().isEmpty() ? line->FieldName() : line->SumColumn();
            sum.Kind = TGridSummaryKind::Sum;
            sum.Format = line->SumFormat();
            view->AddGroupSummary(sum);
            TGridGroupSummary count;
            count.LinkedField = line->FieldName();
            count.FieldName = line->FieldName();
            count.Kind = TGridSummaryKind::Count;
            count.Format = QStringLiteral("Кол-во: 0");
            view->AddGroupSummary(count);
        }
        if (line->HideColumn() == 1)
            view->SetColumnVisible(added, false);
        if (line->PreviewColumn() == 1)
            view->SetPreviewColumn(added, line->PreviewLines());
    }

    // Columns the form designed itself: hiding and position in their band.
    for (int i = 0; i < columns->GetCount() && !db; ++i) {
        TpdReportColumn *line = columns->GetReportColumn(i);
        for (int c = 1; c < main->ColumnCount(); ++c) {
            const TGridColumn &column = main->Column(c);
            // A zero Tag marks a column built from the settings; those already have their order
            // from the loop above. Designed ones are now moved to position Num within the band
            // they are in.
            if (column.Tag == 0 || column.FieldName.compare(line->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            if (line->HideColumn() == 1)
                main->SetColumnVisible(c, false);
            main->MoveColumn(c, main->BandOfColumn(c), line->Num());
        }
    }

    if (bands) {
        for (int i = 0; i < bands->GetCount(); ++i) {
            TpdReportBand *line = bands->GetReportBand(i);
            // Bands are matched by caption, so this has to follow the column loop that creates
            // them. A name without a band is ignored.
            const int b = main->FindBand(line->Name());
            if (b < 0)
                continue;
            TGridBand band = main->Band(b);
            // The setting can hide a band but does not show one that is already hidden.
            if (line->NotVisible() == 1)
                band.Visible = false;
            if (!db && (line->FixedKindIndex() == 1 || line->FixedKindIndex() == 2))
                band.Fixed = TGridFixedKind(line->FixedKindIndex());
            main->SetBand(b, band);
        }
    }

    for (int i = 0; i < columns->GetCount(); ++i) {
        TpdReportColumn *line = columns->GetReportColumn(i);
        // Totals come last because the column is looked up by field, and by now it exists whether
        // it was designed or built.
        if (line->Group() != 1 || (line->OnlyAdmin() == 1 && !seesAdminColumns))
            continue;
        if (db) {
            // An item for every group, whatever column it groups by.
            main->AddGroupSummary({QString(), line->FieldName(), TGridSummaryKind::Sum, kSumFormat});
            continue;
        }
        const int v = line->ColumnViewTypeIndex();
        if (v >= views.size())
            continue;
        const int c = FindColumnByField(views.at(v), line->FieldName());
        if (c < 0)
            continue;
        views.at(v)->SetFooterSummary(c, TGridSummaryKind::Sum, kSumFormat);
        views.at(v)->SetShowFooter(true);
    }
}

void ApplyColumnCaptions(TGridView *grid, TpdReportColumnList *columns)
{
    if (!grid || !columns)
        return;
    for (int i = 0; i < columns->GetCount(); ++i) {
        TpdReportColumn *line = columns->GetReportColumn(i);
        // No break after a match: each column bound to the field gets the caption, not just the
        // first.
        for (int c = 1; c < grid->ColumnCount(); ++c) {
            if (grid->Column(c).FieldName.compare(line->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            TGridColumn column = grid->Column(c);
            column.Caption = line->Name();
            grid->UpdateColumn(c, column);
            if (line->HideColumn() == 1)
                grid->SetColumnVisible(c, false);
        }
    }
}

QList<TGridCardRow> CreateVGridRows(TpdReportVColumnList *rows)
{
    QList<TGridCardRow> result;
    if (!rows)
        return result;
    // The order of the settings is kept because a category covers the rows after it: Group values
    // 1, 0, 0, 1, 0 give a category of two rows and then one of a single row.
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdReportVColumn *line = rows->GetReportVColumn(i);
        TGridCardRow row;
        row.Caption = line->Name();
        row.FieldName = line->FieldName();
        row.Category = line->Group() == 1;
        result.append(row);
    }
    return result;
}

void CreateDBGridColumns(TGridView *grid, TpdReportColumnList *columns, TpdReportBandList *bands,
                         const QList<QIcon> &images, bool seesAdminColumns)
{
    if (!grid)
        return;
    // Images go in first because image columns take one item per image as they are built. An empty
    // list leaves the images the grid already has.
    if (!images.isEmpty())
        grid->SetImages(images);
    CreateGridColumns({grid}, columns, bands, seesAdminColumns, TGridColumnsBuild{true});
}

void ApplyDBGridColumnCaptions(TGridView *grid, TpdReportColumnList *columns)
{
    ApplyColumnCaptions(grid, columns);
}

void CreateDBVGridRows(TGridView *grid, TpdReportVColumnList *rows)
{
    if (!grid || !rows)
        return;
    grid->SetRecordCardRows(CreateVGridRows(rows));
    // "Описание" opens collapsed here; the categories of the settings expanded.
    if (QTreeWidgetItem *first = grid->RecordCard()->topLevelItem(0))
        first->setExpanded(false);
}

void DropDesignedColumns(TGridView *grid)
{
    // Walks backwards so that removing a column does not shift the ones still to be looked at.
    // Column 0 and columns without a field stay.
    for (int c = grid->ColumnCount() - 1; c >= 1; --c) {
        const TGridColumn &column = grid->Column(c);
        if (!column.FieldName.isEmpty() && column.Tag != KeptDesignedColumnTag)
            grid->RemoveColumn(c);
    }
    // The band is copied before SetBands replaces the whole list. A grid without bands gets a
    // default one.
    TGridBand first = grid->BandCount() > 0 ? grid->Band(0) : TGridBand();
    first.Visible = true;
    grid->SetBands({first});
}

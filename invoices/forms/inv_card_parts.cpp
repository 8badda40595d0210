/*
 * Shared pieces for cards that edit a document's head and its lines: the SQL text that narrows
 * contracts to one organisation, the banded layout of the line grid, a picker bound to a head
 * field, and the reading of the filter value handed to a list. The functions keep no state of
 * their own and work on the grid, dataset or form passed in.
 */
#include "forms/inv_card_parts.h"

#include "editors/qrb_reference_edits.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "list/form_base_cx_grid.h"
#include "list/list_params.h"
#include "grid/grid_view.h"
#include "nsi/ref_nsi.h"

QString MainContractFilter(TObjectID orgId)
{
    if (orgId.isNull())
        return QStringLiteral(" 0<>0 ");
    const QString id = IDToStr(orgId);
    // Both brackets are needed, since "and" binds tighter than "or" in SQL. Organisation 15 gives
    // (parent_id = 0 or parent_id is null) and ( org_id =15 or org_kontr_id =15).
    return QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =") + id +
           QStringLiteral(" or  org_kontr_id =") + id + QStringLiteral(")");
}

void LayCardLineColumns(TGridView *grid, const std::function<int(const QString &, const QString &)> &addColumn,
                        const QStringList &bands, std::initializer_list<TCardLineColumn> columns)
{
    QList<TGridBand> gridBands;
    for (const QString &band : bands)
        gridBands << TGridBand{band};
    grid->SetBands(gridBands);
    for (const TCardLineColumn &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // A column already showing the field is reused, so a second call changes its caption, band
        // and editing instead of adding a duplicate.
        int index = grid->FindColumn(field);
        if (index < 0)
            index = addColumn(QString::fromUtf8(c.caption), field);
        // This is a copy; the changes reach the grid through UpdateColumn below.
        TGridColumn column = grid->Column(index);
        column.Caption = QString::fromUtf8(c.caption);
        column.Band = c.band;
        // A worked-out column is neither typed into nor stopped at.
        column.ReadOnly = c.readOnly;
        column.Focusable = !c.readOnly;
        grid->UpdateColumn(index, column);
    }
}

TqrbDBButtonEdit *CardPickEdit(QWidget *parent, TDataSet *head, const char *name, int book, const QString &idField,
                               const QString &field)
{
    auto *edit = new TqrbcxDBButtonEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SelectTreeNum = book;
    edit->SetSelectFieldID(idField);
    edit->SetSelectFieldRefresh(field);
    edit->SetDataSource(head);
    edit->SetDataField(field);
    return edit;
}

TObjectID PickerFilterID(TFormBaseCxGrid *form)
{
    TParamsCxGrid *params = form->GridParams();
    const QVariant filter = params ? params->FilterValue : QVariant();
    // Text of blanks alone counts as empty too, so it gives a null identifier and not the error
    // below.
    if (!filter.isValid() || filter.isNull() || filter.toString().trimmed().isEmpty())
        return TObjectID();
    try {
        return IDFromValue(filter);
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Неверное значение фильтра: ") + filter.toString());
    }
}

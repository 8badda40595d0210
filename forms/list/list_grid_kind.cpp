/*
 * Supplies the default grid kind and the choice between kinds. Make picks the kind from the
 * generation's flags, and the base methods work on the form's grid through the stored form pointer
 * or hand the call back to the form. The form must therefore have its grid before editing, card
 * rows or captions are set.
 */
#include "list_grid_kind.h"

#include "form_base_db_grid.h"
#include "grid/grid_view.h"
#include "grid_builders.h"
#include "list_controller.h"
#include "list_params.h"

#include <QAbstractItemView>
#include <QAction>

std::unique_ptr<TListGridKind> TListGridKind::Make(TFormBaseCxGrid *form, const TListGeneration &generation)
{
    if (generation.DBGridControl)
        return std::make_unique<TDBGridKind>(form);
    return std::make_unique<TListGridKind>(form);
}

TGridView *TListGridKind::CreateGrid(QWidget *parent)
{
    auto *grid = new TGridView(parent);
    grid->setObjectName(QStringLiteral("TableView1"));
    return grid;
}

void TListGridKind::SetEditing(bool editing)
{
    TGridView *grid = m_form->Grid();
    const auto triggers = editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers;
    // The main table and both panes get the same triggers, so editing cannot stay on in one part
    // of the view; a null part is skipped.
    for (QAbstractItemView *table :
         {static_cast<QAbstractItemView *>(grid->Table()), static_cast<QAbstractItemView *>(grid->LeftPane()),
          static_cast<QAbstractItemView *>(grid->RightPane())}) {
        if (table)
            table->setEditTriggers(triggers);
    }
}

void TListGridKind::BuildRecordCard(TpdReportVColumnList *rows)
{
    m_form->Grid()->SetRecordCardRows(CreateVGridRows(rows));
}

void TListGridKind::ApplyColumnCaptions(TpdReportColumnList *columns)
{
    ::ApplyColumnCaptions(m_form->Grid(), columns);
}

TParamsCxGrid *TListGridKind::CreateMDIParams() const
{
    return new TParamsCxGridMDI;
}

void TListGridKind::AddAction(QAction *action)
{
    // The action's object name is read here as the key, so it has to be set before the call.
    m_form->m_actions.insert(action->objectName(), action);
}

void TListGridKind::ReopenKeepingID()
{
    m_form->ReopenKeepingID();
}

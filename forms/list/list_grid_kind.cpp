#include "list_grid_kind.h"

#include "form_base_db_grid.h"
#include "grid/grid_view.h"
#include "list_controller.h"
#include "list_params.h"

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

TParamsCxGrid *TListGridKind::CreateMDIParams() const
{
    return new TParamsCxGridMDI;
}

void TListGridKind::AddAction(QAction *action)
{
    m_form->m_actions.insert(action->objectName(), action);
}

void TListGridKind::ReopenKeepingID()
{
    m_form->ReopenKeepingID();
}

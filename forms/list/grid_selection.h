#pragma once

// The rows a user picked in a grid, as a list controller sees them: none
// unless some are selected (the controller then takes the current row).

#include "grid/grid_view.h"
#include "list_controller.h"

#include <QItemSelectionModel>

class TGridSelection : public IListSelection
{
public:
    explicit TGridSelection(TGridView *grid) : m_grid(grid) {}
    QList<int> SelectedRows() const override
    {
        return m_grid->SelectedCount() > 0 ? m_grid->SelectedSourceRows() : QList<int>{};
    }
    void ClearSelection() override { m_grid->ClearSelection(); }
    std::function<void()> KeepSelection() override
    {
        QItemSelectionModel *model = m_grid->Table()->selectionModel();
        return [model, kept = model->selection()] { model->select(kept, QItemSelectionModel::ClearAndSelect); };
    }

private:
    TGridView *m_grid;
};

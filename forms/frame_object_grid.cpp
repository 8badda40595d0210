/*
 * Shows a list of domain objects in a grid and keeps dataset, grid and list ownership in step as
 * lists are swapped. AddColumn declares a column on both the dataset and the grid, and SetList
 * supplies the rows that SelectedObjects later maps back to objects. The adapter at the end
 * refills such a frame through a callback whenever a refresh is due and the detail is switched on.
 */
#include "frame_object_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_base.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

TFrameObjectGrid::TFrameObjectGrid(QWidget *parent) : TFrameGridBase(parent)
{
    auto *grid = new TGridView(this);
    grid->setObjectName(QStringLiteral("cxGrid"));
    grid->AddBand(TGridBand());
    InstallGrid(grid);

    PopupMenu()->setObjectName(QStringLiteral("PopupMenu"));
    AddAction(QStringLiteral("aInsert"), QStringLiteral("Добавить"), [this] { InsertExecute(); });
    AddAction(QStringLiteral("aEdit"), QStringLiteral("Изменить"), [this] { EditExecute(); });
    AddAction(QStringLiteral("aDelete"), QStringLiteral("Удалить"), [this] { DeleteExecute(); });
    AddAction(QStringLiteral("aRefresh"), QStringLiteral("Обновить"), [this] { RefreshExecute(); });
    for (const char *name : {"aInsert", "aEdit", "aDelete", "aRefresh"})
        AddActionToMenu(QString::fromLatin1(name));
    PopupMenu()->addSeparator();
    // No handler is given here: the check state itself is the setting, and toggled passes it to
    // the grid whether the user or SetMultiSelect changed it.
    QAction *multi = AddAction(QStringLiteral("pmMultiSelect"), QStringLiteral("Множественный выбор"));
    AddActionToMenu(multi->objectName());
    multi->setCheckable(true);
    connect(multi, &QAction::toggled, this, [this](bool on) { Grid()->SetMultiSelect(on); });
}

TFrameObjectGrid::~TFrameObjectGrid()
{
    // The grid lets go of the dataset before the dataset lets go of the list; SetList then frees
    // the list if the frame owned it.
    Grid()->SetDataSet(nullptr);
    SetList(nullptr);
}

int TFrameObjectGrid::AddColumn(const QString &caption, const QString &field, TFieldType type, TGridColumnKind kind,
                                bool readOnly, int band)
{
    TField *declared = Dataset()->AddField(field, type);
    declared->SetReadOnly(readOnly);
    TGridView *grid = Grid();
    // Bands are added until the index exists: with one band present and band = 2, two more are
    // made.
    while (grid->BandCount() <= band)
        grid->AddBand(TGridBand());
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Kind = kind;
    column.ReadOnly = readOnly;
    if (kind == TGridColumnKind::Check) {
        column.CheckedValue = 1;
        column.UncheckedValue = 0;
    }
    const int index = grid->AddColumn(column);
    grid->MoveColumn(index, band);
    if (readOnly)
        grid->SetColumnReadOnly(index, true);
    return index;
}

void TFrameObjectGrid::SetList(TPDList *list, bool owned)
{
    // Worked out before m_list is overwritten. A list passed in again is not freed, which
    // RefreshExecute relies on, and a replaced one is freed only after the dataset has moved to
    // the new list.
    TPDList *previous = m_ownsList && m_list != list ? m_list : nullptr;
    m_list = list;
    m_ownsList = owned;
    Dataset()->SetPDList(list);
    if (list && !Dataset()->Active())
        Dataset()->Open();
    if (previous)
        previous->Free();
}

void TFrameObjectGrid::ShowDataSet(TDataSet *data)
{
    TDataSet *shown = data ? data : Dataset();
    Grid()->SetDataSet(shown);
    ShowRowsOf(shown);
}

void TFrameObjectGrid::RefreshExecute()
{
    SetList(m_list, m_ownsList);
    if (Dataset()->Active())
        Dataset()->Refresh();
}

QList<TPDObject *> TFrameObjectGrid::SelectedObjects() const
{
    QList<TPDObject *> result;
    if (!m_list || !Dataset()->Active())
        return result;
    if (!MultiSelect()) {
        if (TPDObject *current = CurrentObject())
            result << current;
        return result;
    }
    // Source rows serve as indexes into the list, so a row outside it is skipped: with three
    // objects, row 3 adds nothing.
    for (int row : Grid()->SelectedSourceRows())
        if (row >= 0 && row < m_list->GetCount())
            result << m_list->GetItem(row);
    return result;
}

bool TFrameObjectGrid::MultiSelect() const
{
    return Action(QStringLiteral("pmMultiSelect"))->isChecked();
}

void TFrameObjectGrid::SetMultiSelect(bool multi)
{
    Action(QStringLiteral("pmMultiSelect"))->setChecked(multi);
}

TObjectFrameAdapter::TObjectFrameAdapter(TFormBaseCxGrid *form, bool readOnly, TFrameObjectGrid *frame,
                                         TDetailList detailList)
    : TDetailAdapter(form, readOnly), m_detailList(std::move(detailList))
{
    SetDetail(frame);
}

TObjectFrameAdapter::~TObjectFrameAdapter()
{
    // Detaches while m_detailList and this class's RefreshDetail still exist, as the handlers set
    // on the form reach both. The base destructor's own Detach then returns at once.
    Detach();
}

TFrameObjectGrid *TObjectFrameAdapter::Frame() const
{
    return static_cast<TFrameObjectGrid *>(Detail());
}

void TObjectFrameAdapter::AfterAttach()
{
    // An editable frame keeps the enabling of its own actions.
    if (ReadOnly())
        Frame()->SetReadOnly(true);
    RefreshDetail();
}

void TObjectFrameAdapter::RefreshDetail()
{
    // No list is built while the detail is hidden; ticking the menu item refreshes it. The new
    // list is passed as owned, so SetList frees the owned one it replaces.
    if (Frame() && DetailShown())
        Frame()->SetList(m_detailList(ListForm()), true);
}

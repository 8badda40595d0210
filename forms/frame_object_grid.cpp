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

TFrameObjectGrid::TFrameObjectGrid(QWidget *parent) : QFrame(parent), m_dataset(new TPDListDataset)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TGridView(this);
    m_grid->setObjectName(QStringLiteral("cxGrid"));
    layout->addWidget(m_grid);
    m_grid->AddBand(TGridBand());
    m_grid->SetDataSet(m_dataset);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    AddAction(QStringLiteral("aInsert"), QStringLiteral("Добавить"), [this] { InsertExecute(); });
    AddAction(QStringLiteral("aEdit"), QStringLiteral("Изменить"), [this] { EditExecute(); });
    AddAction(QStringLiteral("aDelete"), QStringLiteral("Удалить"), [this] { DeleteExecute(); });
    AddAction(QStringLiteral("aRefresh"), QStringLiteral("Обновить"), [this] { RefreshExecute(); });
    m_popup->addSeparator();
    QAction *multi = AddAction(QStringLiteral("pmMultiSelect"), QStringLiteral("Множественный выбор"), [] {});
    multi->setCheckable(true);
    connect(multi, &QAction::toggled, this, [this](bool on) { m_grid->SetMultiSelect(on); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_grid->mapToGlobal(at)); });
}

TFrameObjectGrid::~TFrameObjectGrid()
{
    m_grid->SetDataSet(nullptr);
    SetList(nullptr);
    delete m_dataset;
}

QAction *TFrameObjectGrid::AddAction(const QString &name, const QString &caption, const std::function<void()> &run)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [run] { Guarded(run); });
    m_popup->addAction(action);
    m_actions.insert(name, action);
    return action;
}

int TFrameObjectGrid::AddColumn(const QString &caption, const QString &field, TFieldType type, TGridColumnKind kind,
                                bool readOnly, int band)
{
    TField *declared = m_dataset->AddField(field, type);
    declared->SetReadOnly(readOnly);
    while (m_grid->BandCount() <= band)
        m_grid->AddBand(TGridBand());
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Kind = kind;
    column.ReadOnly = readOnly;
    if (kind == TGridColumnKind::Check) {
        column.CheckedValue = 1;
        column.UncheckedValue = 0;
    }
    const int index = m_grid->AddColumn(column);
    m_grid->MoveColumn(index, band);
    if (readOnly)
        m_grid->SetColumnReadOnly(index, true);
    return index;
}

void TFrameObjectGrid::SetList(TPDList *list, bool owned)
{
    TPDList *previous = m_ownsList && m_list != list ? m_list : nullptr;
    m_list = list;
    m_ownsList = owned;
    m_dataset->SetPDList(list);
    if (list && !m_dataset->Active())
        m_dataset->Open();
    if (previous)
        previous->Free();
}

void TFrameObjectGrid::ShowDataSet(TDataSet *data)
{
    m_grid->SetDataSet(data ? data : m_dataset);
}

void TFrameObjectGrid::RefreshExecute()
{
    SetList(m_list, m_ownsList);
    if (m_dataset->Active())
        m_dataset->Refresh();
}

TPDObject *TFrameObjectGrid::CurrentObject() const
{
    return m_dataset->Active() ? m_dataset->GetCurrentObject() : nullptr;
}

QList<TPDObject *> TFrameObjectGrid::SelectedObjects() const
{
    QList<TPDObject *> result;
    if (!m_list || !m_dataset->Active())
        return result;
    if (!MultiSelect()) {
        if (TPDObject *current = CurrentObject())
            result << current;
        return result;
    }
    for (int row : m_grid->SelectedSourceRows())
        if (row >= 0 && row < m_list->GetCount())
            result << m_list->GetItem(row);
    return result;
}

bool TFrameObjectGrid::MultiSelect() const
{
    return m_actions.value(QStringLiteral("pmMultiSelect"))->isChecked();
}

void TFrameObjectGrid::SetMultiSelect(bool multi)
{
    m_actions.value(QStringLiteral("pmMultiSelect"))->setChecked(multi);
}

void TFrameObjectGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_grid->SetReadOnly(readOnly);
    for (const char *name : {"aInsert", "aEdit", "aDelete"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(!readOnly);
}

TObjectFrameAdapter::TObjectFrameAdapter(TFormBaseCxGrid *form, bool readOnly, TFrameObjectGrid *frame,
                                         TDetailList detailList)
    : TDetailAdapter(form, readOnly), m_detailList(std::move(detailList))
{
    SetDetail(frame);
}

TObjectFrameAdapter::~TObjectFrameAdapter()
{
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
    if (Frame() && DetailShown())
        Frame()->SetList(m_detailList(ListForm()), true);
}

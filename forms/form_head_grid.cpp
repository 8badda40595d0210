#include "form_head_grid.h"

#include "dataset/pd_list_dataset.h"
#include "fw_dm.h"
#include "grid/grid_view.h"
#include "record_dataset.h"
#include "script/shared_data.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QToolBar>

TFormBaseCxGridDlg::TFormBaseCxGridDlg(QWidget *owner)
    : TFormBaseCxGrid(owner), m_panelHead(new QGroupBox(ClientArea())), m_head(this, m_panelHead)
{
    m_panelHead->setObjectName(QStringLiteral("PanelHead"));
    if (auto *layout = qobject_cast<QBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(0, m_panelHead);

    m_btSave = new QPushButton(QStringLiteral("Сохранить"), ButtonPanel());
    m_btSave->setObjectName(QStringLiteral("btSave"));
    m_btSave->setToolTip(QStringLiteral("Сохранить документ"));
    m_btSave->setAutoDefault(false);
    if (auto *layout = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        layout->insertWidget(0, m_btSave);

    QAction *save = m_head.AddActions([this] { SaveHeadExecute(); });
    connect(m_btSave, &QPushButton::clicked, save, &QAction::trigger);

    // Cancel drops the lines' pending edit before the dialog closes.
    disconnect(CancelButton(), nullptr, this, nullptr);
    connect(CancelButton(), &QPushButton::clicked, this, [this] { Guarded([this] { CancelClick(); }); });
}

void TFormBaseCxGridDlg::SetHeadReadOnly(bool readOnly)
{
    m_head.SetReadOnly(readOnly);
}

void TFormBaseCxGridDlg::OpenEditing()
{
    TFormBaseCxGrid::OpenEditing();
    if (GetEditMode() == emCopy)
        m_head.ApplyReadOnly(false);
    SetMultiSelect(true);
}

void TFormBaseCxGridDlg::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // A copy is a new document: its head stays editable whatever the
    // dialog's read-only rules did to the other controls.
    if (GetEditMode() == emCopy)
        m_head.ApplyReadOnly(false);
    // No toolbar until the user opens it.
    ToolButtonsPanel()->hide();
}

void TFormBaseCxGridDlg::SaveHeadExecute()
{
    TRecordDataset *head = DatasetHead();
    if (!head || !head->IsEditing() || !IsModified())
        return;
    if (!m_head.SaveHead())
        return;
    ShowTrayHint(QStringLiteral("Сохранение документа"), QStringLiteral("Документ сохранен"), 1);
}

void TFormBaseCxGridDlg::FocusToGridExecute()
{
    m_head.ToggleFocus();
}

void TFormBaseCxGridDlg::CancelClick()
{
    m_head.CancelPendingLine();
    done(erCancelled);
}

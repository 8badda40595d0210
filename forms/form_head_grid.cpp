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

TFormBaseCxGridDlg::TFormBaseCxGridDlg(QWidget *owner) : TFormBaseCxGrid(owner)
{
    m_panelHead = new QGroupBox(ClientArea());
    m_panelHead->setObjectName(QStringLiteral("PanelHead"));
    if (auto *layout = qobject_cast<QBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(0, m_panelHead);

    m_btSave = new QPushButton(QStringLiteral("Сохранить"), ButtonPanel());
    m_btSave->setObjectName(QStringLiteral("btSave"));
    m_btSave->setToolTip(QStringLiteral("Сохранить документ"));
    m_btSave->setAutoDefault(false);
    if (auto *layout = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        layout->insertWidget(0, m_btSave);

    auto *save = new QAction(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("aSave"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    addAction(save);
    connect(save, &QAction::triggered, this, [this] { Guarded([this] { SaveHeadExecute(); }); });
    connect(m_btSave, &QPushButton::clicked, save, &QAction::trigger);

    auto *focus = new QAction(QStringLiteral("К строкам"), this);
    focus->setObjectName(QStringLiteral("aFocusToGrid"));
    focus->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    focus->setShortcutContext(Qt::WindowShortcut);
    addAction(focus);
    connect(focus, &QAction::triggered, this, [this] { FocusToGridExecute(); });

    // Cancel drops the lines' pending edit before the dialog closes.
    disconnect(CancelButton(), nullptr, this, nullptr);
    connect(CancelButton(), &QPushButton::clicked, this, [this] { Guarded([this] { CancelClick(); }); });
}

void TFormBaseCxGridDlg::SetHeadReadOnly(bool readOnly)
{
    if (readOnly != m_headReadOnly)
        ApplyHeadReadOnly(readOnly);
}

void TFormBaseCxGridDlg::ApplyHeadReadOnly(bool readOnly)
{
    m_headReadOnly = readOnly;
    for (QWidget *control : m_panelHead->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        SetControlReadOnly(readOnly, control);
}

void TFormBaseCxGridDlg::OpenEditing()
{
    TFormBaseCxGrid::OpenEditing();
    if (GetEditMode() == emCopy)
        ApplyHeadReadOnly(false);
    SetMultiSelect(true);
}

void TFormBaseCxGridDlg::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // A copy is a new document: its head stays editable whatever the
    // dialog's read-only rules did to the other controls.
    if (GetEditMode() == emCopy)
        ApplyHeadReadOnly(false);
    // No toolbar until the user opens it.
    ToolButtonsPanel()->hide();
}

void TFormBaseCxGridDlg::SaveHeadExecute()
{
    TRecordDataset *head = DatasetHead();
    if (!head || !head->IsEditing() || !IsModified())
        return;
    if (!ValidateInput() || !ApplyChanges())
        return;
    TParamsEdit *params = EditParams();
    {
        // A failed save leaves the database as it was.
        TTransactionGuard transaction(GetSession());
        if (params && params->EditObject)
            params->EditObject->Save();
        transaction.Commit();
    }
    head->Close();
    head->Open();
    head->Edit();
    ShowTrayHint(QStringLiteral("Сохранение документа"), QStringLiteral("Документ сохранен"), 1);
}

void TFormBaseCxGridDlg::FocusToGridExecute()
{
    QWidget *focus = QApplication::focusWidget();
    const bool inGrid = focus && (focus == Grid() || Grid()->isAncestorOf(focus));
    if (!inGrid) {
        Grid()->Table()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    for (QWidget *control : m_panelHead->findChildren<QWidget *>()) {
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    m_panelHead->setFocus(Qt::ShortcutFocusReason);
}

void TFormBaseCxGridDlg::CancelClick()
{
    if (Dataset() && Dataset()->IsEditing())
        Dataset()->Cancel();
    done(erCancelled);
}

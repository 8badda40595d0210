/*
 * Does the work of a dialog's head: locks its controls, stores the record, moves the focus between
 * head and lines, and drops an unfinished line. It keeps plain pointers to the form and the panel
 * and reaches data, session and grid through the form. AddActions hangs the shortcuts on the form
 * and hands back the save action, so that a button can share it.
 */
#include "form_head_panel.h"

#include "dataset/pd_list_dataset.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "record_dataset.h"

#include <QAction>
#include <QApplication>

THeadPanel::THeadPanel(TFormBaseCxGrid *form, QWidget *panel) : m_form(form), m_panel(panel) {}

void THeadPanel::SetReadOnly(bool readOnly)
{
    if (readOnly != m_readOnly)
        ApplyReadOnly(readOnly);
}

void THeadPanel::ApplyReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QWidget *control : m_panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        m_form->SetControlReadOnly(readOnly, control);
}

QAction *THeadPanel::AddActions(const std::function<void()> &save)
{
    auto *saveAction = new QAction(QStringLiteral("Сохранить"), m_form);
    saveAction->setObjectName(QStringLiteral("aSave"));
    saveAction->setProperty("category", QStringLiteral("База данных"));
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAction->setShortcutContext(Qt::WindowShortcut);
    m_form->addAction(saveAction);
    QObject::connect(saveAction, &QAction::triggered, m_form, [save] { Guarded(save); });

    auto *focus = new QAction(QStringLiteral("К строкам"), m_form);
    focus->setObjectName(QStringLiteral("aFocusToGrid"));
    focus->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    focus->setShortcutContext(Qt::WindowShortcut);
    m_form->addAction(focus);
    QObject::connect(focus, &QAction::triggered, m_form, [this] { ToggleFocus(); });
    return saveAction;
}

bool THeadPanel::SaveHead()
{
    // No result is tested here, so this check can stop the save only by throwing; the two after it
    // do so by returning false.
    m_form->CheckRequiredFields();
    if (!m_form->ValidateInput() || !m_form->ApplyChanges())
        return false;
    TParamsEdit *params = m_form->EditParams();
    {
        // A failed save leaves the database as it was.
        TTransactionGuard transaction(m_form->GetSession());
        if (params && params->EditObject)
            params->EditObject->Save();
        transaction.Commit();
    }
    // The card has stored its record: a later Cancel must not read as if
    // nothing had been saved (the caller would give a committed number back).
    if (params)
        params->DialogSaved = true;
    TRecordDataset *head = m_form->DatasetHead();
    // Edit after the reopening puts the head back into editing, so that work goes on and the
    // IsEditing check in SaveHeadExecute passes next time.
    head->Close();
    head->Open();
    head->Edit();
    return true;
}

void THeadPanel::ToggleFocus()
{
    TGridView *grid = m_form->Grid();
    QWidget *focus = QApplication::focusWidget();
    // The focus may sit on the grid's table or on an editor inside it, so descendants count as
    // well.
    const bool inGrid = focus && (focus == grid || grid->isAncestorOf(focus));
    if (!inGrid) {
        grid->Table()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    for (QWidget *control : m_panel->findChildren<QWidget *>()) {
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    m_panel->setFocus(Qt::ShortcutFocusReason);
}

void THeadPanel::CancelPendingLine()
{
    TDataSet *lines = m_form->ListController().Dataset();
    // A closed dataset, or one with no edit under way, is left alone: there is nothing to drop.
    if (lines && lines->Active() && lines->IsEditing())
        lines->Cancel();
}

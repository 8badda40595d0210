#pragma once

// The head of a document-like dialog of either list generation: a panel of
// the head's editors above the lines, switched read-only as a whole, saved
// without closing the dialog, the focus moved between it and the lines, and
// a pending line dropped when the dialog is cancelled.

#include <QPointer>

#include <functional>

class QAction;
class QWidget;
class TFormBaseCxGrid;

class THeadPanel
{
public:
    THeadPanel(TFormBaseCxGrid *form, QWidget *panel);

    QWidget *Panel() const { return m_panel; }
    bool ReadOnly() const { return m_readOnly; }
    // Only when the value changes: each control placed directly on the panel
    // goes through the dialog's read-only switch.
    void SetReadOnly(bool readOnly);
    // The same whatever the value was.
    void ApplyReadOnly(bool readOnly);

    // Ctrl+S ("aSave", running save) and Ctrl+D ("aFocusToGrid") on the
    // form; the save action.
    QAction *AddActions(const std::function<void()> &save);
    // When the input is accepted and the changes applied: the head object is
    // saved and the session committed (a failed save leaves the database as
    // it was), and the head reopened for editing. False when the input or the
    // changes were refused.
    bool SaveHead();
    // From the lines to the head's first control, from anywhere else to the lines.
    void ToggleFocus();
    // A pending edit or insert of the lines is dropped.
    void CancelPendingLine();

private:
    TFormBaseCxGrid *m_form;
    QPointer<QWidget> m_panel;
    bool m_readOnly = false;
};

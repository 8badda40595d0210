#pragma once

// The base of document-like dialogs: one object edited in a head panel above
// a grid of its lines, saved without closing, with the focus switched
// between head and lines.

#include "form_head_panel.h"
#include "list/form_base_cx_grid.h"

class QGroupBox;

class TFormBaseCxGridDlg : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseCxGridDlg, TFormBaseCxGrid)

public:
    explicit TFormBaseCxGridDlg(QWidget *owner = nullptr);

    // Where descendants put the head's controls.
    QGroupBox *PanelHead() const { return m_panelHead; }
    QPushButton *SaveButton() const { return m_btSave; }
    bool HeadReadOnly() const { return m_head.ReadOnly(); }

    // Makes every direct child control of the head read-only or editable
    // (only when that changes).
    virtual void SetHeadReadOnly(bool readOnly);
    // The record dialog's opening; a copy keeps its head editable and the
    // lines take several selected rows.
    void OpenEditing() override;

    // Ctrl+S: stores the head without closing, while it is being edited and
    // its input is accepted, and says "Документ сохранен".
    void SaveHeadExecute();
    // Ctrl+D: from the lines to the head and back.
    void FocusToGridExecute();
    // Cancel drops a pending edit of the lines, then closes the dialog.
    void CancelClick();

protected:
    void FormShow() override;

private:
    QGroupBox *m_panelHead;
    QPushButton *m_btSave;
    THeadPanel m_head;
};

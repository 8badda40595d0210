#pragma once

// The base of document-like dialogs: one object edited in a head panel above
// a grid of its lines, saved without closing, with the focus switched
// between head and lines. One class for both grid generations: the older
// one's dialog (TFormBaseDBGridDlg) is this class made with the DB grid's
// generation, which keeps that generation's save message, line view on a
// double click, hidden list commands and scheme-coloured head.

#include "form_head_panel.h"
#include "list/form_base_cx_grid.h"

#include <QStringList>

class QGroupBox;

class TFormBaseCxGridDlg : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseCxGridDlg, TFormBaseCxGrid)

public:
    explicit TFormBaseCxGridDlg(QWidget *owner = nullptr) : TFormBaseCxGridDlg(owner, TListGeneration::CxGrid()) {}

    // Where descendants put the head's controls.
    QGroupBox *PanelHead() const { return m_panelHead; }
    // The "Сохранить" button of the cx grid's dialog (none in the DB grid's).
    QPushButton *SaveButton() const { return m_btSave; }
    bool HeadReadOnly() const { return m_head.ReadOnly(); }

    // Makes every direct child control of the head read-only or editable
    // (only when that changes).
    virtual void SetHeadReadOnly(bool readOnly);
    // The record dialog's opening; in the cx grid's dialog a copy keeps its
    // head editable and the lines take several selected rows.
    void OpenEditing() override;

    // Ctrl+S: stores the head without closing. The cx grid's dialog does so
    // while the head is edited and its input accepted and says "Документ
    // сохранен" in a tray notice; the DB grid's saves and commits and says
    // "Документ сохранен." in a message.
    void SaveHeadExecute();
    // Ctrl+D: from the lines to the head and back.
    void FocusToGridExecute();
    // Cancel drops a pending edit of the lines, then closes the dialog.
    void CancelClick();
    // A double click views the current line (aForm) when the dialog has a
    // view, and does nothing else.
    void DBGridDblClick();
    // Administrators: the stored data of the current line.
    void ShowPDClick();

    // The in-house editor classes that take the form's editor style on show
    // (in the DB grid's dialog).
    static const QStringList &StyledEditorClasses();

protected:
    TFormBaseCxGridDlg(QWidget *owner, const TListGeneration &generation);
    void FormCreate() override;
    void FormShow() override;

private:
    void AdaptToDBGrid();

    QGroupBox *m_panelHead;
    QPushButton *m_btSave = nullptr;
    THeadPanel m_head;
};

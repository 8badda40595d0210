#pragma once

// Document-like dialogs of the older list generation: a head panel above a
// DB grid of the document's lines, saved without closing, with the focus
// switched between head and lines; and the ways to open such a dialog.

#include "form_head_panel.h"
#include "list/form_base_db_grid.h"

class QGroupBox;
class TDMSession;
class TFWObject;

class TFormBaseDBGridDlg : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseDBGridDlg, TFormBaseDBGrid)

public:
    explicit TFormBaseDBGridDlg(QWidget *owner = nullptr);

    // Where descendants put the head's editors.
    QGroupBox *PanelHead() const { return m_panelHead; }
    bool HeadReadOnly() const { return m_head.ReadOnly(); }
    // Every control placed directly on the head goes through the dialog's
    // read-only switch, only when the value changes.
    virtual void SetHeadReadOnly(bool readOnly);

    // Ctrl+S: the head saved and committed, the dialog stays open.
    void SaveExecute();
    // Ctrl+D: from the lines to the head and back.
    void FocusToGridExecute();
    // Cancel drops a pending line, then closes the dialog.
    void CancelClick();
    // A double click views the current line (aForm) when the dialog has a view.
    void DBGridDblClick();
    // Administrators: the stored data of the current line.
    void ShowPDClick();

    // The in-house editor classes that take the form's editor style on show.
    static const QStringList &StyledEditorClasses();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    QGroupBox *m_panelHead;
    THeadPanel m_head;
};

// Opens a record dialog of the class for the object (mode 0 add, 1 edit,
// 2 view, 3 copy) with the value, the context link and the session; the
// dialog's result.
int ShowGridDialogEx(const TFormClass &dialogClass, TPDObject *object, const QVariant &value, int mode,
                     TDMSession *session, TFWObject *link = nullptr);
int ShowGridDialog(const TFormClass &dialogClass, TPDObject *object, int mode, TDMSession *session,
                   TFWObject *link = nullptr);

// The same dialog with the form definition of document details: more
// border icons, nothing else.
class TFormBaseGridDetails : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBaseGridDetails, TFormBaseDBGridDlg)

public:
    explicit TFormBaseGridDetails(QWidget *owner = nullptr);
};

class TFormBaseGridDetailsDB : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBaseGridDetailsDB, TFormBaseDBGridDlg)

public:
    explicit TFormBaseGridDetailsDB(QWidget *owner = nullptr);
};

// The older list form under the name its descendants share.
class TFormBaseEQGrid : public TFormBaseList
{
    Q_OBJECT
    FORM_CLASS(TFormBaseEQGrid, TFormBaseList)

public:
    explicit TFormBaseEQGrid(QWidget *owner = nullptr);
};

#pragma once

// Document-like dialogs of the older list generation (the one dialog with
// the DB grid's generation) and the ways to open such a dialog.

#include "form_head_grid.h"
#include "list/form_base_db_grid.h"

class TDMSession;
class TFWObject;

// The document-like dialog of the older generation: the one dialog with the
// DB grid's generation. Its class object stays under TFormBaseDBGrid's, by
// which pickers and the class browser tell a form class's generation.
class TFormBaseDBGridDlg : public TFormBaseCxGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBaseDBGridDlg, TFormBaseDBGrid)

public:
    explicit TFormBaseDBGridDlg(QWidget *owner = nullptr) : TFormBaseCxGridDlg(owner, TListGeneration::DBGrid()) {}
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

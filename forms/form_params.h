#pragma once

// The open parameters of data forms, apart from the forms: the list engine
// and its callers name them without bringing in a form.

#include <QString>
#include <QVariant>

class TDMSession;
class TFWObject;
class TFormBaseDB;
class TFormTreeNode;
class TPDObject;

// Edit modes of record dialogs.
enum TEditMode
{
    emAdd = 0,
    emEdit = 1,
    emView = 2,
    emCopy = 3
};
// Results of a record dialog: saved, cancelled (or nothing changed), and
// cancelled after the dialog had saved records itself.
enum TEditResult
{
    erSaved = 1,
    erCancelled = 2,
    erCancelledAfterSave = 9
};

// Open parameters of a data form; the caller creates and frees them.
class TParamsBase
{
public:
    virtual ~TParamsBase() = default;
    // Asks the owning form to reload its list.
    virtual void LoadList() = 0;

    // The form created with the parameters (set by the form).
    TFormBaseDB *Form = nullptr;
    // The session the form works in, handed by its opener (a list, a card,
    // the shell). Null: the one the form was made with, or for a record
    // dialog its object's; with none of these the form raises "Нет сессии
    // базы данных".
    TDMSession *Session = nullptr;
    bool MultiSelect = false;
};

// Parameters of a record dialog.
class TParamsEdit : public TParamsBase
{
public:
    void LoadList() override {}

    // The object edited; the dialog changes it only when OK succeeds.
    TPDObject *EditObject = nullptr;
    int EditMode = emEdit;
    QVariant ParamValue;
    TFWObject *ContextObject = nullptr;
    // Set by a dialog that saved records by itself: a later Cancel gives 9.
    bool DialogSaved = false;
    // Appended to the caption after " - ".
    QString CaptionSuffix;
    TFormTreeNode *TreeNode = nullptr;
    // The whole dialog opens read-only.
    bool ReadOnly = false;
};

#pragma once

#include "form_base.h"
#include "form_params.h"
#include "fw_types.h"
#include "record_dataset.h"

#include <QVariant>

#include <functional>

class QFrame;
class QPushButton;
class TDMSession;
class TFWObject;
class TPDClass;
class TPDList;
class TPDObject;
class TFormBaseDB;

// The form with an OK/Cancel bottom panel from which record dialogs (and the
// list forms) descend. As a record dialog it edits a working copy of one
// domain object, shown as the only row of DatasetHead, asks before losing
// changes and, on OK, saves the working copy in the session's transaction
// and copies it back into the edited object; the caller commits or rolls back.
class TFormBaseDB : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseDB, TFormBase)

public:
    explicit TFormBaseDB(QWidget *owner = nullptr);
    ~TFormBaseDB() override;

    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.4$ "); }

    // The read-only colour of editors.
    static const QColor ReadOnlyColor;

    // Creates a form of formClass with its state under key, bound to params
    // (unless the key is "temp_for_caption"), working in the session of the
    // parameters, else in session.
    static TFormBaseDB *CreateWithParams(const TFormClass &formClass, TParamsBase *params, const QString &key,
                                         TDMSession *session = nullptr);

    // --- virtual operations ---
    // Called when OK is pressed and when the dialog closes without OK.
    virtual void BeforeCloseEdit() {}
    virtual bool IsModified() const;
    // Puts "*" before the caption (once).
    virtual void MarkModified();
    // Dialogs check their input here and report their own messages.
    virtual bool ValidateInput() { return true; }
    // Every editor of the head whose caption ends with "*" must hold a value:
    // the first empty one is focused and "Заполните сначала "caption"" raised.
    void CheckRequiredFields();
    virtual void SetControlReadOnly(bool readOnly, QWidget *control);
    // Posts the head (saving the working copy) and copies it into the edited
    // object; a failure raises "Ошибка при сохранении" + line break + cause.
    virtual bool ApplyChanges();
    // Decides OK for forms without record parameters.
    virtual bool CanConfirm() { return true; }
    // True keeps the named control untouched by the read-only switch in edit and view modes.
    virtual bool KeepControlEditable(const QString &controlName) const
    {
        Q_UNUSED(controlName);
        return false;
    }
    // False: Ctrl+Enter presses OK.
    virtual bool DisablesCtrlEnter() const { return false; }
    // True: a modified dialog refuses to close instead of asking.
    virtual bool RefusesCloseWhenModified() const { return false; }
    // False: in edit and view modes the modified flag is cleared after opening.
    virtual bool KeepsModifiedOnOpen() const { return false; }
    // True: the dialog shows and changes the caller's object itself, not a
    // working copy (a dialog that stores its rows as they are posted). The
    // object goes back to its owner when the dialog is done with it.
    virtual bool EditsObjectItself() const { return false; }
    virtual void OpenEditing();
    virtual void AfterOpenEditing() {}
    // The records whose value matches, for the list of that number: what a
    // typed name resolves to. An empty list in the form's session here;
    // reference books answer for their name lists. The caller frees the list.
    virtual TPDList *FindByValue(int listNumber, const QVariant &value);
    // Offers to add a record for a value that was not found; its identifier,
    // or 0 when none was added (here: never).
    virtual TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue);
    // Whether typed and pasted "." and "," go into the control as the decimal
    // separator: a double spin box, or a control (or its container up to the
    // form) with the dynamic property "floatField" set.
    virtual bool IsFloatControl(QWidget *control) const;
    // The session of the parameters, else that of the object a record dialog
    // edits, else the one the form was handed.
    TDMSession *FormSession() const override;

    // --- non-virtual operations ---
    // FormSession; "Нет сессии базы данных" when there is none.
    TDMSession *GetSession() const;
    int GetEditMode() const;
    void SetEditMode(int mode);
    void SetReadOnly(bool value);
    bool IsReadOnly() const { return m_readOnly; }
    QVariant GetParamValue() const;
    void SetParamValue(const QVariant &value);
    TFWObject *GetContextObject() const;
    TParamsBase *Params() const { return m_params; }
    TParamsEdit *EditParams() const { return dynamic_cast<TParamsEdit *>(m_params); }
    TPDObject *WorkingCopy() const { return m_workingCopy; }
    TRecordDataset *DatasetHead() const { return m_datasetHead; }
    // Where descendants put their controls (above the bottom panel).
    QWidget *ClientArea() const { return m_client; }
    QFrame *BottomPanel() const { return m_bottomPanel; }
    QFrame *ButtonPanel() const { return m_buttonPanel; }
    QPushButton *OkButton() const { return m_btnOk; }
    QPushButton *CancelButton() const { return m_btnCancel; }

    // A form docked under a list shows the list's current record: a new
    // object of objectClass in session, loaded by id, becomes the form's
    // object (the only one of its list); a null id leaves the form without
    // one. The head is closed: OpenEditing shows the record.
    void ShowListRecord(TDMSession *session, const TPDClass &objectClass, TObjectID id);

    // The OK button's work: may close the dialog with 1 or 2, or leave it open.
    void btnOkClick();
    // A double click on the bottom panel: in developer mode or for an
    // administrator, the registered-class view (book 6113) of the current
    // object's class as this form shows it.
    void BottomPanelDblClick();

    void done(int result) override;
    void Localize() override;

protected:
    void FormShow() override;
    // Puts the OK and Cancel buttons last in the Tab order and the focus into
    // the first field that takes typing, unless a field has it already.
    void FocusFirstField();
    // Binds the parameters; descendants extend it.
    virtual void InitWithParams(TParamsBase *params, const QString &key);
    // The close question of a dialog: false keeps it open; result may change.
    bool FormCloseQuery(int &result);
    void FillReferenceEditTexts(QWidget *control);

    bool ControlKey(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The OK work; true when the dialog closes, with the result it closes with.
    bool PressOk(int &result);
    bool HandleKey(QWidget *focus, QKeyEvent *event);
    // Gives an object edited in place back to its owner, without the change
    // event the dialog bound.
    void ReleaseEditedObject();

    bool m_readOnly = false;
    bool m_closing = false;
    TParamsBase *m_params = nullptr;
    TPDList *m_list = nullptr;
    TPDObject *m_workingCopy = nullptr;
    // The owner of an object edited in place.
    TFWObject *m_editedOwner = nullptr;
    bool m_editsInPlace = false;
    TRecordDataset *m_datasetHead = nullptr;
    QWidget *m_client = nullptr;
    QFrame *m_bottomPanel = nullptr;
    QFrame *m_buttonPanel = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
};

// Fills the display lists of reference editors when a dialog opens (the
// reference-book editors install it); called for every control of the form.
using TFillReferenceEditHook = std::function<void(TFormBaseDB *form, QWidget *control)>;
void SetFillReferenceEditHook(TFillReferenceEditHook hook);

// The one way to open a record dialog. Results: 1 saved (the working copy was
// saved in the session's open transaction and copied into the object), 2
// cancelled or nothing changed, 9 cancelled after the dialog saved records
// itself. The caller commits after 1 and rolls back otherwise.
int ShowEditDialog(const TFormClass &dialogClass, TPDObject *object, int mode, const QVariant &value = QVariant(),
                   TFormTreeNode *treeNode = nullptr);
int ShowEditDialogInSession(const TFormClass &dialogClass, TPDObject *object, int mode, TDMSession *session,
                            const QVariant &value = QVariant(), TFWObject *contextObject = nullptr);
// Null parameters or parameters without an object give 2 without a dialog.
int ExecuteEditDialog(const TFormClass &dialogClass, TParamsEdit *params);

// The decimal separator of the system and a text with every "." and "," made that separator.
QChar DecimalSeparator();
QString WithDecimalSeparator(const QString &text);

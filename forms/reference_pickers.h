#pragma once

// Picking reference values: a reference book is named by the number of its
// task-tree node, the node gives the list-form class, and the class's modal
// selection returns the chosen key. Also the field pickers of the button
// editors, turning a typed value into an identifier, editing one record of a
// book, and the question asked when an imported document names a record that
// does not exist.

#include "editors/qrb_reference_edits.h"
#include "form_class.h"
#include "form_services.h"
#include "fw_types.h"

#include <QList>
#include <QVariant>

#include <memory>

class TDMSession;
class TFWObject;
class TPDClass;
class TPDObject;

// The open parameters of a list form used for selection.
struct TSelectParams
{
    QString KeyField = QStringLiteral("ID");
    // In: the current value; out: the chosen one (an array for several).
    QVariant KeyValue;
    TFormTreeNode *TreeNode = nullptr;
    int ListNumber = 0;
    QVariant FilterValue;
    QString Caption;
    bool ReadOnly = false;
    bool MultiSelect = false;
    QString Condition;
    TDMSession *Session = nullptr;
    bool AutoCommit = false;
    TFWObject *FilterObject = nullptr;
};

// A list form created (not shown) to look a value up.
class IReferenceFinder
{
public:
    virtual ~IReferenceFinder() = default;
    // Identifiers of the records whose name matches the value.
    virtual QList<TObjectID> FindByValue(int listNumber, const QVariant &value) = 0;
    // Offers to add a record for a value that was not found; 0 when none was added.
    virtual TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) = 0;
};

// What the pickers need of the list forms, the record dialogs and the task
// tree, which live above this layer. The forms that provide them install an
// implementation; tests install their own.
class IReferenceFormServices
{
public:
    virtual ~IReferenceFormServices() = default;
    // The node of a number; with a filter name, the node of that number and
    // settings name.
    virtual TFormTreeNode *FindTreeNode(int num, const QString &filterName) = 0;
    // The class-level modal selection of a list-form class; true when the
    // user chose, with the choice in params.KeyValue.
    virtual bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) = 0;
    virtual std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &formClass,
                                                           const TSelectParams &params) = 0;
    // The domain class whose records a list-form class shows.
    virtual const TPDClass *GetPDObjectClass(const TFormClass &formClass) = 0;
    // Runs the list form's edit action on a list holding just the object, so
    // that the record dialog opens with the form's rights, lock and saving.
    virtual void EditInListForm(const TFormClass &formClass, TFormTreeNode *node, TPDObject *object) = 0;
    // Opens a record dialog (edit mode 0 add, 1 edit, 2 view, 3 copy);
    // 1 when OK saved the record.
    virtual int ExecuteEditDialog(const TFormClass &dialogClass, TPDObject *object, int editMode,
                                  const QVariant &value) = 0;
    // Marks modified the working copy of the nearest data dialog holding widget.
    virtual void MarkDialogModified(QWidget *widget) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool Confirm(const QString &text) = 0;
};

void SetReferenceFormServices(IReferenceFormServices *services);
// Raises when none is installed.
IReferenceFormServices &ReferenceFormServices();

// Whether a form class is, or descends from, the class of that name.
bool FormClassInherits(const TFormClass &formClass, const QString &className);

// --- Picker core (true when the user chose; the value is in params.KeyValue) ---
// The list opens in params.Session, which the opener gives; "Нет сессии базы
// данных" when it gives none.

bool SelectWithFormClass(const TFormClass *formClass, TSelectParams &params);
bool SelectFromTreeNode(TSelectParams &params);
// A missing node raises "Не доступен справочник № " + number.
bool SelectFromReferenceBook(int bookNum, TSelectParams &params, const QString &filterName = QString());

// --- Field pickers ---------------------------------------------------------------------
// Each picks in the session of the form whose field it fills.

// Picks from book bookNum into targetField ("ID" of the chosen record), then
// refreshes as refreshField says ("1" reopens; names re-assign themselves).
// filterValueField names the field whose value filters the list (empty: none;
// several fields separated by ";" filter by the list of their values).
void PickReferenceValue(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &targetField,
                        const QString &refreshField, int listNum, const QString &filterValueField, const QString &title,
                        bool readOnly);
void PickReferenceValueFiltered(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &targetField,
                                const QString &refreshField, int listNum, const QVariant &filterValue,
                                const QString &title, bool readOnly);
// keyField may list several fields (";") picked into as many target fields.
// True only when a value was chosen and a refresh field was named.
bool PickReferenceValueByKey(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &keyField,
                             const QString &targetField, const QString &refreshField, int listNum,
                             const QString &filterValueField, const QString &title, bool readOnly);
bool PickReferenceValueByKeyText(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &keyField,
                                 const QString &targetField, const QString &refreshField, int listNum,
                                 const QString &filterText, const QString &title, const QString &condition,
                                 bool readOnly);

// --- Lookups -------------------------------------------------------------------------------

// A typed value turned into an identifier: one match gives it, several let
// the user choose, none offers to add a record (with addIfMissing); the
// book is searched in session.
TObjectID ResolveReferenceValue(TDMSession *session, int bookNum, int listNum, const QVariant &value,
                                TObjectID defaultId, const QVariant &extraValue, bool addIfMissing);
TObjectID ResolveReferenceID(TDMSession *session, int bookNum, int listNum, const QVariant &value, TObjectID defaultId,
                             const QVariant &extraValue, bool addIfMissing);

// Edits one record of book bookNum through its list form (identifier 0: nothing).
void EditReferenceRecord(TDMSession *session, int bookNum, TObjectID id);
void EditReferenceRecordByID(TDMSession *session, int bookNum, TObjectID id);
// Edits one record of book bookNum in the registered dialog dialogName.
void EditObjectByDialogNameEx(TDMSession *session, int bookNum, const QString &dialogName, const QVariant &value,
                              TObjectID id);
void EditObjectByDialogName(TDMSession *session, int bookNum, const QString &dialogName, TObjectID id);

// Asks whether to pick a missing referenced record from its book (in the
// session of the missing record); the chosen identifier, or 0 for "create it
// automatically".
TObjectID AskReferenceNotFound(const TPDObject *missing, const TPDObject *naming);

// Fills ReferencePickHook with PickReferenceValue (and clears it).
void InstallReferencePickHook();
void RemoveReferencePickHook();

#pragma once

// Adding, editing, copying and viewing the current record of a list through
// a record dialog instead of the grid's cells.

#include "fw_types.h"

#include <QVariant>

#include <functional>
#include <memory>

class TDataSet;
class TDMSession;
class TFormBaseCxGrid;
class TFormClass;
class TFormTreeNode;
class TPDClass;
class TPDListDataset;
class TPDObject;

class TOperationsDlg
{
public:
    TOperationsDlg() = default;
    virtual ~TOperationsDlg() = default;
    TOperationsDlg(const TOperationsDlg &) = delete;
    TOperationsDlg &operator=(const TOperationsDlg &) = delete;

    // The edit dialog class.
    const TFormClass *DialogClass = nullptr;
    // Without a bound list form: the list's dataset (object mode) or query.
    TPDListDataset *Dataset = nullptr;
    TDataSet *Query = nullptr;
    bool QueryMode = false;
    // Without a bound list form: the session the dialogs work in.
    TDMSession *Session = nullptr;
    // Each operation in a transaction committed on OK, rolled back otherwise.
    bool UseTransaction = false;
    const TPDClass *ObjectClass = nullptr;
    TFormTreeNode *TreeNode = nullptr;
    // Passed into the dialog and taken back after OK.
    QVariant Value;
    // Runs on each new object before it is saved.
    std::function<void(TPDObject *object)> OnCreateObject;
    // The outcome of the last add, edit or copy.
    bool Result = false;

    // Binds a list form: the class of the rows it shows, its dataset, query and mode.
    void SetGrid(TFormBaseCxGrid *form);
    TFormBaseCxGrid *Grid() const { return m_grid; }
    bool UsesQuery() const;
    // The bound list form's session, else Session; "Нет сессии базы данных"
    // when there is none.
    TDMSession *GetSession() const;
    TObjectID GetCurrentID() const;

    // True when the dialog ended with OK.
    bool AddRecord();
    bool EditRecord();
    bool CopyRecord();
    void ViewRecord();

protected:
    // The mode a copy's dialog opens in.
    virtual int CopyDialogMode() const;
    // Whether the lock of a record to edit was had; a failure is reported.
    virtual bool CheckLock(int lockResult) const;

private:
    TDataSet *CurrentQuery() const;
    TPDListDataset *CurrentDataset() const;
    TPDObject *NewObject() const;
    int RunDialog(TPDObject *object, int mode, TDMSession *session);
    void PutBack(TObjectID id, bool isNew);

    TFormBaseCxGrid *m_grid = nullptr;
};

// The runner of a list form whose records open in a dialog: made on the first
// call and bound to the list; every call takes the list's tree node and its
// commit rule again (each change committed or rolled back as a whole when the
// list commits by itself).
TOperationsDlg *ListOperations(std::unique_ptr<TOperationsDlg> &kept, TFormBaseCxGrid *list,
                               const TFormClass &dialogClass);
// Such a list's edit command: the current record viewed when the list is
// read-only or view-only, else edited; nothing without a current record.
void ListEditCommand(TFormBaseCxGrid *list, TOperationsDlg *operations);
// Its insert command: a new record, or a copy of the current one; nothing in
// a read-only or view-only list.
void ListInsertCommand(TFormBaseCxGrid *list, TOperationsDlg *operations, bool copy);

#pragma once

// The record operations of the older list generation: the same steps as
// TOperationsDlg under that generation's names, with a copy opened as an
// addition and that generation's lock check.

#include "form_operations.h"

class TFormBaseDBGrid;

class TOperationsDlgDB : public TOperationsDlg
{
public:
    TOperationsDlgDB() = default;

    // The class of the records (ObjectClass under this generation's name).
    const TPDClass *&PDClass = ObjectClass;
    // Fired with every new object before it is saved.
    std::function<void(TPDObject *object)> &OnNewObject = OnCreateObject;
    // The last dialog ended with OK (a view never does).
    bool Confirmed = false;

    // Binds the list form and takes its records' class.
    void SetGridDB(TFormBaseDBGrid *form);
    void AddRecordDB();
    // Needs the bound form's insert right, as an addition does.
    void CopyRecordDB();
    void EditRecordDB();
    void ViewRecordDB();

protected:
    int CopyDialogMode() const override;
    bool CheckLock(int lockResult) const override;
};

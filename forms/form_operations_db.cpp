/*
 * Runs the record operations inherited from TOperationsDlg and keeps in Confirmed whether the last
 * one ended with OK.
 */
#include "form_operations_db.h"

#include "form_base_db.h"
#include "list/form_base_db_grid.h"

void TOperationsDlgDB::SetGridDB(TFormBaseDBGrid *form)
{
    SetGrid(form);
}

void TOperationsDlgDB::AddRecordDB()
{
    // Cleared first, so that an operation ending in an exception does not leave the previous
    // outcome standing.
    Confirmed = false;
    Confirmed = AddRecord();
}

void TOperationsDlgDB::CopyRecordDB()
{
    Confirmed = false;
    Confirmed = CopyRecord();
}

void TOperationsDlgDB::EditRecordDB()
{
    Confirmed = false;
    Confirmed = EditRecord();
}

void TOperationsDlgDB::ViewRecordDB()
{
    Confirmed = false;
    ViewRecord();
}

int TOperationsDlgDB::CopyDialogMode() const
{
    // A copy is edited as a new record of its own.
    return emAdd;
}

bool TOperationsDlgDB::CheckLock(int lockResult) const
{
    return CheckListLockResult(lockResult);
}

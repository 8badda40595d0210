/*
 * Carries one record operation from the rights check to the refreshed list. Execute opens the
 * transaction, checks the right to add or takes the record lock, and hands over to RunDialog,
 * which shows the dialog and then either calls RefreshAfterSave or drops the changes. The steps
 * share one object, made by GetObject on first use, and the transaction guard in m_transaction.
 * The rights come from a process-wide IEditRights pointer that SetEditRights installs.
 */
#include "proc_operations_params.h"

#include <QScopeGuard>

#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "lang_texts.h"
#include "record_dataset.h"

namespace {

IEditRights *&RightsSlot()
{
    static IEditRights *rights = nullptr;
    return rights;
}

} // namespace

// The pointer is stored without ownership, so the object must outlive its use here or be replaced
// by null first.
void SetEditRights(IEditRights *rights)
{
    RightsSlot() = rights;
}

IEditRights *EditRights()
{
    return RightsSlot();
}

bool CheckLockResult(int lockResult)
{
    QString text;
    switch (lockResult) {
    case lrLocked:
        return true;
    case lrNotFound:
        text = sMs_Recod_Deleted;
        break;
    case lrChanged:
        text = sMs_Recod_Modified;
        break;
    // An unlisted code counts as a failed lock, so it ends in a warning and false instead of
    // passing as success.
    default:
        text = sMs_Recod_Locked;
        break;
    }
    FormMessage(sMs_Warning, text, TMsgKind::Warning);
    return false;
}

TProcOperationsParams::~TProcOperationsParams() = default;

TObjectID TProcOperationsParams::GetCurrentID() const
{
    if ((Mode != emEdit && Mode != emView) || !Dataset || !Dataset->Active() || Dataset->IsEmpty())
        return TObjectID();
    return TObjectID::fromInt(Dataset->FieldByName(QStringLiteral("ID"))->AsLargeInt());
}

TPDObject *TProcOperationsParams::GetObject()
{
    // The ID is taken from the dataset once, at creation; later calls return the same object even
    // if the dataset has moved to another row.
    if (!m_object) {
        if (!ObjectClass || !Session)
            throw Exception(QStringLiteral("Не заданы класс объекта или сессия операции"));
        m_object.reset(ObjectClass->Create(Session));
        m_object->Load(GetCurrentID());
    }
    return m_object.get();
}

void TProcOperationsParams::CheckAddRight()
{
    if (Mode != emAdd && Mode != emCopy)
        return;
    if (IEditRights *rights = EditRights(); rights && !rights->HasAddRight(TreeNode))
        throw Exception(sMs_Form_Base_No_Right_Add_Record);
}

bool TProcOperationsParams::CheckEditRight()
{
    if (Mode != emEdit)
        return true;
    // The object is loaded before the check because its owner decides the right, and Lock comes
    // last so that a refused user leaves no lock behind.
    TPDObject *object = GetObject();
    if (IEditRights *rights = EditRights(); rights && !rights->HasEditRight(TreeNode, object->GetOwner()))
        throw Exception(QStringLiteral("Нет прав на редактирование данной записи"));
    return CheckLockResult(object->Lock());
}

bool TProcOperationsParams::Execute()
{
    if (!Session || !DialogClass)
        throw Exception(QStringLiteral("Не заданы сессия или диалог операции"));
    // Missing rights, a failed lock, Cancel and an error of the dialog all
    // leave through the guard, which rolls the operation back.
    if (UseTransaction)
        m_transaction.emplace(Session);
    else
        Session->EnsureTransaction();
    auto end = qScopeGuard([this] { m_transaction.reset(); });
    CheckAddRight();
    if (Mode != emView && !CheckEditRight())
        return false;
    return RunDialog();
}

bool TProcOperationsParams::RunDialog()
{
    TPDObject *object = GetObject();
    TParamsEdit params;
    params.EditObject = object;
    params.EditMode = Mode;
    params.ParamValue = Value;
    params.ContextObject = ContextObject;
    params.DialogSaved = false;
    params.Session = Session;
    params.TreeNode = TreeNode;
    if (Mode == emAdd)
        InitNewObject(object);
    const int result = ExecuteEditDialog(*DialogClass, &params);
    // Read back after Cancel as well as after OK.
    Value = params.ParamValue;
    if (result == erSaved) {
        RefreshAfterSave();
        return true;
    }
    // The dialog's changes are dropped: the stored record is read again.
    object->Load(object->GetID());
    if (Mode == emAdd)
        object->Delete();
    return false;
}

void TProcOperationsParams::RefreshAfterSave()
{
    if (m_transaction)
        m_transaction->Commit();
    else if (UseTransaction) {
        // Called outside Execute: the saved work is the caller's, open in the
        // session, and it is committed as before.
        TTransactionGuard open(Session);
        open.Commit();
    }
    TPDObject *object = GetObject();
    if (auto *records = dynamic_cast<TRecordDataset *>(Dataset); records && records->List()) {
        // The dialog worked on m_object, a separate instance from the list's row, so an edited row
        // is loaded anew and an added or copied one is appended to the list.
        if (Mode == emEdit || Mode == emView) {
            if (TPDObject *current = records->CurrentObject())
                current->Load(object->GetID());
        } else {
            records->List()->Append()->Load(object->GetID());
        }
        records->Close();
        records->Open();
    } else if (RefreshAction) {
        RefreshAction();
    }
    if (Dataset && Dataset->Active())
        Dataset->Locate(KeyField, object->GetID().toInt());
}

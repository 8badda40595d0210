/*
 * Carries out add, edit, copy and view of a list's record through an edit dialog and brings the
 * list up to date. The operations work on a grid form given to SetGrid or, without one, on a
 * session, query and dataset set directly; UsesQuery and the Current methods hide the difference.
 * A changing operation clears Result, prepares the record, runs RunDialog, and only after a save
 * commits, calls PutBack and sets Result. ListOperations keeps one such object for a list, and the
 * two command functions choose the operation by the list's read-only state.
 */
#include "form_operations.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_db.h"
#include "form_dialogs.h"
#include "form_ref_grid_states.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "list/form_base_cx_grid.h"
#include "proc_operations_params.h"
#include "sql/sql_session.h"

#include <optional>

void TOperationsDlg::SetGrid(TFormBaseCxGrid *form)
{
    // A null form goes back to the session, query and dataset set directly, and leaves ObjectClass
    // as it was.
    m_grid = form;
    // The records are those the list shows: a document card's lines, not its
    // document.
    if (form)
        ObjectClass = form->ListController().RowClass();
}

bool TOperationsDlg::UsesQuery() const
{
    return m_grid ? m_grid->ListController().SQLMode : QueryMode;
}

TDMSession *TOperationsDlg::GetSession() const
{
    return m_grid ? m_grid->GetSession() : RequireSession(Session);
}

TDataSet *TOperationsDlg::CurrentQuery() const
{
    return m_grid ? m_grid->ListController().GridDataSet() : Query;
}

TPDListDataset *TOperationsDlg::CurrentDataset() const
{
    return m_grid ? m_grid->ListController().Dataset() : Dataset;
}

TObjectID TOperationsDlg::GetCurrentID() const
{
    // A null ID stands for "no current record": data absent, closed or empty.
    if (UsesQuery()) {
        TDataSet *query = CurrentQuery();
        if (!query || !query->Active() || query->IsEmpty())
            return TObjectID();
        return StrToID(query->FieldByName(QStringLiteral("ID"))->AsString());
    }
    TPDListDataset *data = CurrentDataset();
    TPDObject *object = data && data->Active() ? data->GetCurrentObject() : nullptr;
    return object ? object->GetID() : TObjectID();
}

TPDObject *TOperationsDlg::NewObject() const
{
    if (!ObjectClass)
        throw Exception(QStringLiteral("Не задан класс записей списка"));
    return ObjectClass->Create(GetSession());
}

int TOperationsDlg::RunDialog(TPDObject *object, int mode, TDMSession *session)
{
    if (!DialogClass)
        throw Exception(QStringLiteral("Не подвязана диалоговая форма."));
    TParamsEdit params;
    params.EditObject = object;
    params.EditMode = mode;
    // A view gets 0; the other modes get Value, which a saved dialog replaces below, so the next
    // dialog starts from the last saved one. A cancelled dialog leaves it alone.
    params.ParamValue = mode == emView ? QVariant(0) : Value;
    params.TreeNode = TreeNode;
    params.Session = session;
    const int result = ExecuteEditDialog(*DialogClass, &params);
    if (result == erSaved)
        Value = params.ParamValue;
    return result;
}

void TOperationsDlg::PutBack(TObjectID id, bool isNew)
{
    if (m_grid) {
        // The list is read again, so that a new record takes its place and
        // an edited one shows what was stored.
        if (m_grid->GridParams())
            m_grid->RefreshExecute(true);
        else
            m_grid->ListController().Reopen();
        // Reading the list again may lose the position, so the record is found anew by its ID.
        m_grid->ListController().LocateID(QVariant::fromValue(id.toInt()));
        return;
    }
    if (UsesQuery()) {
        if (Query) {
            Query->Close();
            Query->Open();
            Query->Locate(QStringLiteral("ID"), QVariant::fromValue(id.toDouble()));
        }
        return;
    }
    TPDListDataset *data = CurrentDataset();
    if (!data || !data->Active())
        return;
    if (isNew) {
        // The dialog's object is released by the calling operation, so the list gets one of its
        // own, loaded from the database. Reopening the dataset then brings the new row in.
        TPDObject *loaded = ObjectClass->CreateById(data->PDList()->GetSession(), id);
        data->PDList()->AppendObject(loaded);
        data->Close();
        data->Open();
        data->Locate(QStringLiteral("ID"), QVariant::fromValue(id.toInt()));
    } else {
        data->ReloadCurrent();
    }
}

int TOperationsDlg::CopyDialogMode() const
{
    return emCopy;
}

bool TOperationsDlg::CheckLock(int lockResult) const
{
    return CheckLockResult(lockResult);
}

bool TOperationsDlg::AddRecord()
{
    Result = false;
    if (m_grid && !m_grid->ListController().CheckInsertRight())
        return false;
    // The record is saved, shown and committed in its own session (a picker's
    // list may work in another one than the program's).
    TDMSession *session = GetSession();
    // Stays empty without UseTransaction. With it, leaving the method before Commit lets the guard
    // undo the saved record.
    std::optional<TTransactionGuard> transaction;
    if (UseTransaction)
        transaction.emplace(session);
    TFWPtr<TPDObject> object(NewObject());
    if (OnCreateObject)
        OnCreateObject(object.get());
    // A reference-book record starts in the state its node gives new records.
    const QMetaObject *parent = object->GetClass().MetaObject()->superClass();
    // Only the direct base class is compared: a class two steps below TpdBaseNsi gets no starting
    // state here, nor does an insert without a node.
    if (parent && qstrcmp(parent->className(), "TpdBaseNsi") == 0 && TreeNode) {
        if (IRecordStates *states = RecordStates()) {
            const TObjectID state = states->InsertState(session, TreeNode->Num());
            if (!state.isNull())
                SetPropValueByPath(object.get(), QStringLiteral("ConditionID"), QVariant::fromValue(state));
        }
    }
    object->SetModified(true);
    // Stored before the dialog opens, so the dialog works on a record that has its ID; a cancel
    // must therefore take it out again.
    object->Save();
    const TObjectID id = object->GetID();
    if (RunDialog(object.get(), emAdd, session) == erSaved) {
        if (transaction)
            transaction->Commit();
        PutBack(id, true);
        Result = true;
        return true;
    }
    // With a transaction the guard undoes the record; without one it is already stored and has to
    // be deleted by hand.
    if (!transaction)
        object->Delete();
    return false;
}

bool TOperationsDlg::EditRecord()
{
    Result = false;
    TDMSession *session = GetSession();
    TFWPtr<TPDObject> object(NewObject());
    // A fresh object is loaded instead of the list's own, so a cancelled dialog leaves the row
    // shown unchanged.
    object->Load(GetCurrentID());
    if (m_grid && !m_grid->ListController().HasRecordRight()) {
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Нет прав на редактирование данной записи"),
                    TMsgKind::Information);
        return false;
    }
    // The lock comes before the transaction, so a refused one ends the edit with nothing started.
    if (!CheckLock(object->Lock()))
        return false;
    std::optional<TTransactionGuard> transaction;
    if (UseTransaction)
        transaction.emplace(session);
    if (RunDialog(object.get(), emEdit, session) != erSaved)
        return false;
    if (transaction)
        transaction->Commit();
    PutBack(object->GetID(), false);
    Result = true;
    return true;
}

bool TOperationsDlg::CopyRecord()
{
    Result = false;
    // A copy is a new record: it needs the insert right as much as an insert.
    if (m_grid && !m_grid->ListController().CheckInsertRight())
        return false;
    TDMSession *session = GetSession();
    TFWPtr<TPDObject> copy(NewObject());
    TFWPtr<TPDObject> source(NewObject());
    std::optional<TTransactionGuard> transaction;
    if (UseTransaction)
        transaction.emplace(session);
    // Read from the database, not taken from the list; the copy takes over its values and becomes
    // a record of its own at Save.
    source->Load(GetCurrentID());
    copy->Assign(source.get());
    copy->SetModified(true);
    copy->Save();
    const TObjectID id = copy->GetID();
    if (RunDialog(copy.get(), CopyDialogMode(), session) == erSaved) {
        if (transaction)
            transaction->Commit();
        PutBack(id, true);
        Result = true;
        return true;
    }
    if (!transaction)
        copy->Delete();
    return false;
}

void TOperationsDlg::ViewRecord()
{
    // A query row has no object behind it, so one is loaded for the dialog and released after it.
    // A dataset already holds the object, which is shown directly.
    if (UsesQuery()) {
        TFWPtr<TPDObject> object(NewObject());
        object->Load(GetCurrentID());
        RunDialog(object.get(), emView, GetSession());
        return;
    }
    TPDListDataset *data = CurrentDataset();
    TPDObject *object = data && data->Active() ? data->GetCurrentObject() : nullptr;
    if (object)
        RunDialog(object, emView, GetSession());
}

TOperationsDlg *ListOperations(std::unique_ptr<TOperationsDlg> &kept, TFormBaseCxGrid *list,
                               const TFormClass &dialogClass)
{
    // The grid and dialogClass are set on the first call only, and the class is kept by address,
    // so it must outlive the operations object.
    if (!kept) {
        kept = std::make_unique<TOperationsDlg>();
        kept->SetGrid(list);
        kept->DialogClass = &dialogClass;
    }
    // These may change between commands, so they are read from the list at each call.
    kept->UseTransaction = list->ListController().AutoCommit();
    kept->TreeNode = list->ListNode();
    return kept.get();
}

void ListEditCommand(TFormBaseCxGrid *list, TOperationsDlg *operations)
{
    if (!list->ListController().CurrentObject())
        return;
    // A list that may not be changed still opens the record, for viewing; inserting and copying do
    // nothing there.
    if (list->IsReadOnly() || list->ListController().ViewOnly)
        operations->ViewRecord();
    else
        operations->EditRecord();
}

void ListInsertCommand(TFormBaseCxGrid *list, TOperationsDlg *operations, bool copy)
{
    if (list->IsReadOnly() || list->ListController().ViewOnly)
        return;
    // A plain insert works on an empty list too; a copy needs a current record.
    if (!copy)
        operations->AddRecord();
    else if (list->ListController().CurrentObject())
        operations->CopyRecord();
}

#include "form_operations.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_db.h"
#include "form_dialogs.h"
#include "form_ref_grid_states.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "list/form_base_cx_grid.h"
#include "proc_operations_params.h"

namespace {

// Frees an object on every way out of an operation.
struct TObjectHolder
{
    TPDObject *object;
    ~TObjectHolder()
    {
        if (object)
            object->Free();
    }
};

} // namespace

void TOperationsDlg::SetGrid(TFormBaseCxGrid *form)
{
    m_grid = form;
    if (form)
        ObjectClass = form->GetPDObjectClass();
}

bool TOperationsDlg::UsesQuery() const
{
    return m_grid ? m_grid->SQLMode : QueryMode;
}

TDMSession *TOperationsDlg::GetSession() const
{
    return m_grid ? m_grid->GetSession() : MainSession;
}

TDataSet *TOperationsDlg::CurrentQuery() const
{
    return m_grid ? m_grid->GridDataSet() : Query;
}

TPDListDataset *TOperationsDlg::CurrentDataset() const
{
    return m_grid ? m_grid->Dataset() : Dataset;
}

TObjectID TOperationsDlg::GetCurrentID() const
{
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
            m_grid->ReopenList();
        m_grid->LocateID(QVariant::fromValue(id.toInt()));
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
        TPDObject *loaded = ObjectClass->CreateById(data->PDList()->GetSession(), id);
        data->PDList()->AppendObject(loaded);
        data->Close();
        data->Open();
        data->Locate(QStringLiteral("ID"), QVariant::fromValue(id.toInt()));
    } else {
        data->ReloadCurrent();
    }
}

bool TOperationsDlg::AddRecord()
{
    Result = false;
    if (m_grid && !m_grid->CheckInsertRight())
        return false;
    if (UseTransaction)
        MainSession->EnsureTransaction();
    TObjectHolder holder{NewObject()};
    TPDObject *object = holder.object;
    if (OnCreateObject)
        OnCreateObject(object);
    // A reference-book record starts in the state its node gives new records.
    const QMetaObject *parent = object->GetClass().MetaObject()->superClass();
    if (parent && qstrcmp(parent->className(), "TpdBaseNsi") == 0 && TreeNode) {
        if (IRecordStates *states = RecordStates()) {
            const TObjectID state = states->InsertState(GetSession(), TreeNode->Num());
            if (!state.isNull())
                SetPropValueByPath(object, QStringLiteral("ConditionID"), QVariant::fromValue(state));
        }
    }
    object->SetModified(true);
    object->Save();
    const TObjectID id = object->GetID();
    if (RunDialog(object, emAdd, GetSession()) == erSaved) {
        if (UseTransaction)
            MainSession->Commit();
        PutBack(id, true);
        Result = true;
        return true;
    }
    if (UseTransaction) {
        MainSession->Rollback();
    } else {
        object->Delete();
    }
    return false;
}

bool TOperationsDlg::EditRecord()
{
    Result = false;
    TObjectHolder holder{NewObject()};
    TPDObject *object = holder.object;
    object->Load(GetCurrentID());
    if (m_grid && !m_grid->HasRecordRight()) {
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Нет прав на редактирование данной записи"),
                    TMsgKind::Information);
        return false;
    }
    if (!CheckLockResult(object->Lock()))
        return false;
    if (UseTransaction)
        MainSession->EnsureTransaction();
    if (RunDialog(object, emEdit, GetSession()) == erSaved) {
        if (UseTransaction)
            MainSession->Commit();
        PutBack(object->GetID(), false);
        Result = true;
        return true;
    }
    if (UseTransaction)
        MainSession->Rollback();
    return false;
}

bool TOperationsDlg::CopyRecord()
{
    Result = false;
    // A copy is a new record: it needs the insert right as much as an insert.
    if (m_grid && !m_grid->CheckInsertRight())
        return false;
    TDMSession *session = GetSession();
    TObjectHolder copyHolder{NewObject()};
    TObjectHolder sourceHolder{NewObject()};
    TPDObject *copy = copyHolder.object;
    TPDObject *source = sourceHolder.object;
    if (UseTransaction)
        session->EnsureTransaction();
    source->Load(GetCurrentID());
    copy->Assign(source);
    copy->SetModified(true);
    copy->Save();
    const TObjectID id = copy->GetID();
    if (RunDialog(copy, emCopy, session) == erSaved) {
        if (UseTransaction)
            session->Commit();
        PutBack(id, true);
        Result = true;
        return true;
    }
    if (UseTransaction) {
        session->Rollback();
    } else {
        copy->Delete();
    }
    return false;
}

void TOperationsDlg::ViewRecord()
{
    if (UsesQuery()) {
        TObjectHolder holder{NewObject()};
        holder.object->Load(GetCurrentID());
        RunDialog(holder.object, emView, GetSession());
        return;
    }
    TPDListDataset *data = CurrentDataset();
    TPDObject *object = data && data->Active() ? data->GetCurrentObject() : nullptr;
    if (object)
        RunDialog(object, emView, MainSession);
}

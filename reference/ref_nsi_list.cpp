/*
 * Backs the grid lists of the reference books, where rows are edited in a record dialog if a
 * dialog class is known and in the grid otherwise. Insert, copy and edit first ask the state of
 * the current record whether the action is refused, then go through RunOperation, which packs the
 * session, dataset, node and filter value into one operation and executes it. Deletion makes the
 * same state check but leaves the work to the base form. Object, list and dialog classes come from
 * the constructor, so a simple book can be described by its arguments alone.
 */
#include "ref_nsi_list.h"

#include "dataset/pd_list_dataset.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "list/list_params.h"
#include "proc_operations_params.h"
#include "ref_currency_dlg.h"
#include "ref_nsi.h"
#include "script/shared_data.h"
#include "ref_geo_list.h"
#include "ref_units_list.h"
#include "txt/fw_codepage.h"

TFormNsiList::TFormNsiList(QWidget *owner, const TPDClass *pdClass, const TPDListClass *listClass,
                           const TFormClass *dialogClass)
    : TFormBaseCxGrid(owner), m_pdClass(pdClass), m_listClass(listClass), m_dialogClass(dialogClass)
{
    OnViewRecord = [this] { RunOperation(emView); };
}

const TPDClass *TFormNsiList::GetPDObjectClass() const
{
    // A null class given to the constructor falls back to the base form's own choice; the list
    // class below follows the same rule.
    return m_pdClass ? m_pdClass : TFormBaseCxGrid::GetPDObjectClass();
}

const TPDListClass *TFormNsiList::GetPDListClass() const
{
    return m_listClass ? m_listClass : TFormBaseCxGrid::GetPDListClass();
}

QVariant TFormNsiList::FilterValue() const
{
    TParamsCxGrid *params = GridParams();
    return params ? params->FilterValue : QVariant();
}

TPDList *TFormNsiList::CreateLikeNameList()
{
    return TPDList::CreateBySQLFile<TPDList>(GetSession(), GetPDObjectClass(),
                                             UpperCp1251(FilterValue().toString()), QStringLiteral("aName"),
                                             QStringLiteral("CreateLikeName"));
}

void TFormNsiList::AddColumns(const QList<QPair<QString, QString>> &captionsAndFields)
{
    for (const auto &column : captionsAndFields)
        AddDesignedColumn(column.first, column.second);
}

bool TFormNsiList::RunOperation(int mode)
{
    const TFormClass *dialog = DialogClass();
    if (!dialog || !GetPDObjectClass())
        return false;
    // Adding works on an empty list, while copy, edit and view need a current row and otherwise
    // return false before anything is built.
    if (mode != emAdd && !CurrentObject())
        return false;
    TProcOperationsParams operation;
    operation.Session = GetSession();
    operation.Mode = mode;
    operation.Dataset = GridDataSet();
    operation.TreeNode = ListNode();
    operation.ObjectClass = GetPDObjectClass();
    operation.DialogClass = dialog;
    operation.Value = FilterValue();
    TParamsCxGrid *params = GridParams();
    // Without grid parameters the operation runs in a transaction; with them, AutoCommit decides.
    operation.UseTransaction = !params || params->AutoCommit;
    // The list is read again: an added record must show.
    // A new record takes the first state the book's node gives new records.
    if (mode == emAdd || mode == emCopy) {
        // The state is put on the record before Execute, so it is already set when the operation
        // runs. A null state, or a record that is not a TpdBaseNsi, leaves the record as it was
        // created.
        const int treeNum = ListNode() ? ListNode()->Num() : FormClass().GetTreeID();
        TpdCondition *state = mode == emAdd ? TpdCondition::GetForNsiInsert(GetSession(), treeNum)
                                            : TpdCondition::GetForNsiCopy(GetSession(), treeNum);
        if (auto *record = dynamic_cast<TpdBaseNsi *>(operation.GetObject()); record && state)
            record->SetConditionID(state->GetID());
    }
    // The caches are emptied before the reload, so that the list is not filled again from objects
    // cached before the change.
    operation.RefreshAction = [this] {
        GetSession()->ClearCaches();
        LoadList();
    };
    return operation.Execute();
}

bool TFormNsiList::Forbidden(const char *flag, const QString &action)
{
    auto *record = dynamic_cast<TpdBaseNsi *>(CurrentObject());
    if (!record || record->ConditionID().isNull())
        return false;
    TpdCondition *condition = record->Condition();
    const bool blocked = condition->IsBlocked() == 1;
    // A flag value of 1 means refusal, whatever the flag's name suggests: IsCanDel = 1 stops the
    // deletion and 0 lets it through. A blocked state refuses regardless of the flag, and a record
    // without a state is never refused here.
    const bool refused = GetPropValueByPath(condition, QString::fromLatin1(flag)).toInt() == 1;
    if (!blocked && !refused)
        return false;
    ShowTrayHint(action, action + QStringLiteral(" запрещено"), 2);
    return true;
}

QString TFormNsiList::GetWhereCondition()
{
    QString condition = TFormBaseCxGrid::GetWhereCondition();
    const TPDClass *pdClass = GetPDObjectClass();
    // The state filter is appended as it stands and only for classes derived from TpdBaseNsi,
    // since other classes need not have a state to filter by.
    if (pdClass && pdClass->InheritsFrom(TpdBaseNsi::Class()))
        condition += TdmBaseNsi::GetConditionFilter();
    return condition;
}

void TFormNsiList::DeleteExecute()
{
    if (Forbidden("IsCanDel", QStringLiteral("Удаление")))
        return;
    TFormBaseCxGrid::DeleteExecute();
}

void TFormNsiList::InsertExecute(bool copy)
{
    if (!DialogClass()) {
        TFormBaseCxGrid::InsertExecute(copy);
        return;
    }
    if (IsReadOnly() || ViewOnly)
        return;
    if (copy && Forbidden("IsBlocked", QStringLiteral("Копирование")))
        return;
    RunOperation(copy ? emCopy : emAdd);
}

void TFormNsiList::EditExecute()
{
    if (!DialogClass()) {
        TFormBaseCxGrid::EditExecute();
        return;
    }
    // A read-only list turns the edit into a view. The state check is then skipped, because
    // viewing changes nothing.
    const bool view = IsReadOnly() || ViewOnly;
    if (!view && Forbidden("IsCanOpen", QStringLiteral("Редактирование")))
        return;
    RunOperation(view ? emView : emEdit);
}

void RegisterNsiLists()
{
    RegisterCurrencyForms();
    RegisterGeoLists();
    RegisterUnitLists();
}

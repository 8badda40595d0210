/*
 * Settles on one business process for a new document, asking the user only when there is a real
 * choice. The candidates are gathered first, in a way that depends on the list number. An empty
 * list ends in a message and a single candidate is taken silently. Two or more go to the installed
 * hook or, without one, to the modal selection form. The hook is state shared by the whole
 * program, so it has to be set before the choice runs.
 */
#include "process/flow_choose_process.h"

#include "model/flow_process.h"
#include "process/flow_process_forms.h"
#include "reference_pickers.h"
#include "sql/sql_object.h"
#include "form_dialogs.h"
#include "form_services.h"
#include "fw_ptr.h"
#include "list/list_services.h"

namespace {

// The hook lives in a function-local static, built on first use, so setting it does not depend on
// the initialization order of other files. The reference lets the setter and the reader share one
// object.
TProcessChoiceHook &ChoiceHook()
{
    static TProcessChoiceHook hook;
    return hook;
}

} // namespace

// Passing an empty function brings the selection form back, because the choice tests the hook
// before calling it.
void SetProcessChoiceHook(TProcessChoiceHook hook)
{
    ChoiceHook() = std::move(hook);
}

TpdProcessInList *CreateServiceProcesses(TDMSession *session, const QVariant &filterValue)
{
    const QVariantList values = filterValue.toList();
    // A missing element gives a default identifier instead of an out-of-range access. For example,
    // a filter value of four elements, (x, 3, 10, 20), gives mode 3, identifiers 10 and 20, and a
    // default third one; element 0 is not read here.
    auto id = [&](int index) { return index < values.size() ? IDFromValue(values.at(index)) : TObjectID(); };
    return TpdProcessInList::CreateForService(session, values.value(1).toInt(), id(2), id(3), id(4));
}

bool ChooseProcessIn(TObjectID &processID, const QVariant &filterValue, int listNumber, TDMSession *session,
                     TFormTreeNode *node, const QString &extraCondition)
{
    return ChooseProcessIn(TFormProcessIn::Class(), processID, filterValue, listNumber, session, node, extraCondition);
}

bool ChooseProcessIn(const TFormClass &formClass, TObjectID &processID, const QVariant &filterValue, int listNumber,
                     TDMSession *session, TFormTreeNode *node, const QString &extraCondition)
{
    // The rights of the processes' own node hold when the tree has it.
    if (IFormServices *services = FormServices()) {
        // This replaces the caller's node for everything that follows: the owner filter and the
        // selection form's tree node. Without form services, or without such a node, the caller's
        // node stays.
        if (TFormTreeNode *processNode = services->FindTreeNodeByNum(6032))
            node = processNode;
    }
    QString condition = ListServices().OwnerFilter(node);
    // The brackets keep an "or" inside the extra condition from escaping the owner filter: "a = 1
    // or b = 2" is appended as " and (a = 1 or b = 2)".
    if (!extraCondition.isEmpty())
        condition += QStringLiteral(" and (") + extraCondition + QLatin1Char(')');

    TFWPtr<TpdProcessInList> candidates;
    if (listNumber == 1) {
        candidates.reset(CreateServiceProcesses(session, filterValue));
    } else if (listNumber == 2) {
        candidates.reset(TFWObject::Create<TpdProcessInList>(session));
        auto *process = static_cast<TpdProcessIn *>(candidates->Append());
        // The object is appended first and loaded in place, so a process that was not found has to
        // be taken out again. The list is then empty and the user gets the same message as for a
        // node without processes.
        process->Load(TObjectID::fromInt(filterValue.toLongLong()));
        if (!process->HasID())
            candidates->DeleteCurrent();
    } else {
        candidates.reset(TPDList::CreateByFilter<TpdProcessInList>(session, condition, &TpdProcessIn::Class()));
    }

    if (candidates->GetCount() == 0) {
        FormAsk(QStringLiteral("Информация"),
                QStringLiteral("Для пользователя ") + ListServices().CurrentUserName() +
                    QStringLiteral(" процессы на данный узел дерева не зарегистрированы."),
                TMsgKind::Information, mbYes);
        return false;
    }
    if (candidates->GetCount() == 1) {
        processID = candidates->Item(0)->GetID();
        return true;
    }
    // The hook only borrows the list, which is released when this function returns, so it must not
    // keep the pointer.
    if (ChoiceHook())
        return ChoiceHook()(candidates.get(), processID);
    TSelectParams params;
    params.KeyField = QStringLiteral("id");
    params.FilterObject = nullptr;
    params.AutoCommit = true;
    params.Session = session;
    // The list applies the node's owner condition itself.
    params.Condition = extraCondition;
    params.MultiSelect = false;
    params.ReadOnly = true;
    params.FilterValue = filterValue;
    params.ListNumber = listNumber;
    params.TreeNode = node;
    // Cancelling leaves processID as the caller passed it. After a confirmed selection it is
    // overwritten, even when the key turns out to be null and the result is false.
    if (!ReferenceFormServices().SelectRecordEx(formClass, params))
        return false;
    processID = IDFromValue(params.KeyValue);
    return !processID.isNull();
}

/*
 * Keeps business processes, their entries and the mappers that store them. A process is tied to a
 * task-tree node, whose form gives it a class and name through a table of data forms. Its entries
 * hang in lists, one per slot, loaded on demand, and find their process through the list's parent.
 * Saving stores the process before its entries, and deleting removes the dependants first. Finders
 * build lists by handing a select to the mapper, and entry selects leave out entries of user
 * groups the current user is not in. The registration function at the end must run before these
 * classes are mapped.
 */
#include "model/flow_process.h"
#include "model/flow_pd_update.h"

#include "form_registry.h"
#include "fw_ptr.h"
#include "shell_session.h"
#include "shell_tree.h"
#include "shell_tree_process_xml.h"
#include "shell_users.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

QStringList FlowEntryKindNames()
{
    // The same names as the kinds of the registered-items browsers.
    return KorvelKindNames();
}

// The index is what the type_check column stores, from 0 for closing to 7 for opening. New names
// belong at the end, since an insertion would change the meaning of stored rows.
QStringList FlowCheckOperationNames()
{
    return {QStringLiteral("Закрытие"),   QStringLiteral("Сохранение"), QStringLiteral("Печать"),
            QStringLiteral("Выполнение"), QStringLiteral("Оплата"),     QStringLiteral("Подтверждение печати"),
            QStringLiteral("Импорт"),     QStringLiteral("Открытие")};
}

namespace {

// The table is a static inside the function, so it is built at the first call. Forms can then be
// registered during static initialisation, whatever the order of the modules.
QHash<QString, QString> &DataForms()
{
    static QHash<QString, QString> forms;
    return forms;
}

} // namespace

void RegisterDataForm(const QString &formClassName, const QString &pdClassName)
{
    // Keys are upper case, which makes the look-up ignore the case of the class name. Registering
    // a form again replaces its class.
    DataForms().insert(formClassName.toUpper(), pdClassName);
}

QString DataFormPDClass(const QString &formClassName)
{
    // A document's dialog is a data form of its class as its journal is.
    if (!FindFormClass(formClassName) && !FindDocDialogForm(formClassName, true))
        return QString();
    // A known form without a registered class also gives an empty string, so callers have one test
    // for both failures.
    return DataForms().value(formClassName.toUpper());
}

// --- TpdProcessIn ---

TpdProcessIn *TpdProcessIn::CreateByKod(TDMSession *session, const QString &kod)
{
    // The result of the look-up is not passed on: the caller gets and owns an object whether or
    // not the code was found.
    auto process = MakeOwned(TFWObject::Create<TpdProcessIn>(session));
    process->LoadByKeyValue(kod);
    return process.release();
}

bool TpdProcessIn::LoadByKeyValue(const QVariant &value)
{
    // The select only opens the mapper's cursor; the fetch then reads a row into this object, and
    // its result tells whether there was one.
    MapperInterface<IDMBaseNsi>(this)->SelectByKod(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

int TpdProcessIn::CountSameKod()
{
    // Despite the name the answer is 1 or 0, however many processes share the code. The process's
    // own identifier goes along so that its own row can be told from a duplicate.
    return MapperInterface<IDMBaseNsi>(this)->KodExists(Kod(), GetID()) ? 1 : 0;
}

bool TpdProcessIn::GetPropertyCaption(const QString &name, QString &caption) const
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("Form"), QStringLiteral("Диалоговая форма")},
        {QStringLiteral("ProcImport"), QStringLiteral("Процедура импорта")},
        {QStringLiteral("ProcCreate"), QStringLiteral("Процедура создания")},
        {QStringLiteral("ProcClose"), QStringLiteral("Процедура закрытия")},
        {QStringLiteral("ProcOpen"), QStringLiteral("Процедура открытия")},
        {QStringLiteral("PDSClass"), QStringLiteral("PD-класс")},
        {QStringLiteral("SequenceName"), QStringLiteral("Нумератор")},
        {QStringLiteral("TaskKod"), QStringLiteral("Код задачи")},
        {QStringLiteral("Kod"), QStringLiteral("Код")},
        {QStringLiteral("Name"), QStringLiteral("Название")},
        {QStringLiteral("TreeNum"), QStringLiteral("Узел дерева")},
        {QStringLiteral("TaskShortName"), QStringLiteral("Краткое название задачи")},
        {QStringLiteral("TaskName"), QStringLiteral("Название задачи")},
        {QStringLiteral("FlowTypeName"), QStringLiteral("Тип бизнес-процесса")}};
    // Names missing from the table get the inherited caption, so a new property works without an
    // entry here.
    const auto found = captions.constFind(name);
    if (found == captions.constEnd())
        return inherited::GetPropertyCaption(name, caption);
    caption = *found;
    return true;
}

// Writes the node's identifier and number together, and clears both for a null node. It avoids
// SetTreeID, which on an idle process would load the node again and might take its form facts a
// second time.
void TpdProcessIn::StoreTree(TpdTree *node)
{
    SetRefIDValue(SyncRefID(m_treeID, m_tree), m_tree, node ? node->GetID() : TObjectID());
    SetIntegerValue(m_treeNum, node ? node->Num() : 0);
}

void TpdProcessIn::SetTreeNum(int value)
{
    // A process that is not idle takes the bare number, with no node look-up and no change to its
    // class or name.
    if (!IsIdle()) {
        SetIntegerValue(m_treeNum, value);
        return;
    }
    if (value == 0) {
        StoreTree(nullptr);
        return;
    }
    // The node is temporary: its identifier, number and form facts are copied before it is freed
    // on return.
    auto node = MakeOwned(TpdTree::CreateByNum(GetSession(), value));
    // An unknown number still gives a node object, but one without an identifier, hence the test
    // of HasID() and not of the pointer.
    if (!node->HasID())
        throw Exception(QStringLiteral("Узел дерева ") + QString::number(value) + QStringLiteral("не найден"));
    // Comes before StoreTree because it raises for an unknown form. The process then keeps its
    // former node and number.
    TakeFormFacts(node.get());
    StoreTree(node.get());
}

void TpdProcessIn::TakeFormFacts(TpdTree *node)
{
    // The class is looked up before either property is set, so a failure here changes neither of
    // them.
    const QString pdClass = DataFormPDClass(node->Form());
    if (pdClass.isEmpty())
        throw Exception(QStringLiteral("Форма ") + node->Form() + QStringLiteral("не найдена"));
    SetPDSClass(pdClass);
    SetName(FormClassRegistry().Caption(node->Form()));
}

void TpdProcessIn::SetTreeID(TObjectID value)
{
    // Setting the same node again must not load it or touch the process's own values.
    if (value == TreeID())
        return;
    // Stored before the idle part, since Tree() below loads the node by this identifier.
    SetRefIDValue(SyncRefID(m_treeID, m_tree), m_tree, value);
    if (!IsIdle())
        return;
    if (value.isNull()) {
        SetIntegerValue(m_treeNum, 0);
        return;
    }
    TpdTree *node = Tree();
    SetIntegerValue(m_treeNum, node->Num());
    // A process made for a node takes the node's form facts and number
    // until it is given values of its own.
    if (PDSClass().isEmpty() && Name().isEmpty() && Kod().isEmpty()) {
        TakeFormFacts(node);
        // The code is the node's number as text: a new process bound to node 340 gets the code
        // "340". One filled value among class, name and code is enough to skip this.
        StoreKod(QString::number(node->Num()));
    }
}

// Loads the entries of one kind at first use and keeps them in the given slot. The final false
// brings disabled entries too, and this process becomes the list's owner, which is how an entry
// later finds its process.
TpdProcessOutList *TpdProcessIn::EntryList(int slot, int kind)
{
    if (!m_lists[slot])
        m_lists[slot] = TpdProcessOutList::CreateByKind(this, kind, GetID(), false);
    return m_lists[slot];
}

void TpdProcessIn::DropEntryLists()
{
    // The loop variable is a reference to the pointer, so the null lands in m_lists itself. With a
    // copy, EntryList would hand out a freed list.
    for (TpdProcessOutList *&list : m_lists) {
        if (list) {
            list->Free();
            list = nullptr;
        }
    }
}

void TpdProcessIn::Load(TObjectID id)
{
    // The lists belong to the identifier loaded before; kept, they would show and save another
    // process's entries.
    DropEntryLists();
    inherited::Load(id);
}

void TpdProcessIn::Save()
{
    TSaveScope scope(GetSession());
    // Task, sequence and flow type are saved only when they were loaded and have an identifier, so
    // an empty object made on the way does not become a row.
    if (m_task && m_task->HasID())
        m_task->Save();
    if (m_sequence && m_sequence->HasID())
        m_sequence->Save();
    if (m_flowType && m_flowType->HasID())
        m_flowType->Save();
    // The entries carry the process's identifier: the process is stored first.
    inherited::Save();
    // A list that was not opened holds no changes, so it is not loaded just to be saved.
    for (TpdProcessOutList *list : m_lists) {
        if (list)
            list->SaveAll();
    }
    // Reached only when every step has succeeded; an exception leaves the scope without it.
    scope.Done();
}

// Removes what names the process before the process itself, in one save scope. The check for
// hidden entries stands ahead of the scope, so a refusal has changed nothing yet.
void TpdProcessIn::Delete()
{
    // Entries of another user group are out of this user's reach: deleting
    // the rest would leave the process half gone.
    if (HasID() && MapperInterface<IdmProcessIn>(this)->HasHiddenEntries(GetID()))
        throw Exception(QStringLiteral("Бизнес-процесс ") + Kod() +
                        QStringLiteral(" не может быть удален: у него есть процедуры другой группы пользователей."));
    TSaveScope scope(GetSession());
    // A process that was never stored has no rows naming it.
    if (HasID()) {
        // The links to update jobs name the process: they go before it (the
        // jobs themselves stay).
        TFWPtr<TpdFlowProcessUpdateList> links(TpdFlowProcessUpdateList::CreateForProcess(this, GetID()));
        for (int i = 0; i < links->GetCount(); ++i)
            links->Item(i)->Delete();
        // Outgoing entries name check entries of the process: they go first.
        DeleteEntries({fekExport, -1});
    }
    inherited::Delete();
    scope.Done();
}

// --- finders ---

namespace {

// Shared frame of the finders: it ties the mapper interface, list class and object class together,
// and the caller supplies the select. The finders' lambdas capture their arguments by reference,
// which relies on the select running within this call.
template<class Select>
TpdProcessInList *ProcessesFrom(TFWObject *session, Select &&select)
{
    return CreateListFromMapper<IdmProcessIn, TpdProcessInList>(session, &TpdProcessIn::Class(),
                                                                std::forward<Select>(select));
}

} // namespace

TpdProcessInList *TpdProcessInList::CreateByTaskKod(TFWObject *session, double taskKod)
{
    return ProcessesFrom(session, [&](IdmProcessIn *dm) { dm->SelectByTaskKod(taskKod); });
}

TpdProcessInList *TpdProcessInList::CreateByTreeNum(TFWObject *session, int treeNum)
{
    return ProcessesFrom(session, [&](IdmProcessIn *dm) { dm->SelectByTreeNum(treeNum); });
}

TpdProcessInList *TpdProcessInList::CreateByPDClass(TFWObject *session, const QString &pdClass)
{
    return ProcessesFrom(session, [&](IdmProcessIn *dm) { dm->SelectByPDClass(pdClass); });
}

TpdProcessInList *TpdProcessInList::CreateByClassAndForm(TFWObject *session, const QString &pdClass,
                                                         const QString &form)
{
    return ProcessesFrom(session, [&](IdmProcessIn *dm) { dm->SelectByClassAndForm(pdClass, form); });
}

TpdProcessInList *TpdProcessInList::CreateByClassesAndTree(TFWObject *session, const QStringList &classNames,
                                                           int treeNum)
{
    return ProcessesFrom(session, [&](IdmProcessIn *dm) { dm->SelectByClassesAndTree(classNames, treeNum); });
}

TpdProcessInList *TpdProcessInList::CreateByTreeClassForm(TFWObject *session, int treeNum, const QString &pdClass,
                                                          const QString &form, const QString &extra)
{
    // The mapper takes the tree number third, not first as this method does.
    return ProcessesFrom(session, [&](IdmProcessIn *dm) { dm->SelectByTreeClassForm(pdClass, form, treeNum, extra); });
}

TpdProcessInList *TpdProcessInList::CreateForService(TFWObject *session, int mode, TObjectID bsoFormID,
                                                     TObjectID outOperationTypeID, TObjectID operationTypeID)
{
    return ProcessesFrom(
        session, [&](IdmProcessIn *dm) { dm->SelectForService(mode, bsoFormID, outOperationTypeID, operationTypeID); });
}

// --- TpdProcessOut ---

TObjectID TpdProcessOut::ProcessInID() const
{
    // An entry in a process's list takes the identifier from the process, two parents up. A new
    // process gets its identifier only when saved, so the entry's own field may be out of date
    // until then. That field counts for entries loaded apart from a process.
    if (auto *list = dynamic_cast<TpdProcessOutList *>(Parent())) {
        if (auto *process = dynamic_cast<TpdProcessIn *>(list->Parent()))
            return process->GetID();
    }
    return m_processInID;
}

TpdProcessIn *TpdProcessOut::GetProcessIn()
{
    // Inside a process's list the live object is returned, with its unsaved changes, and not a
    // second copy from the database.
    if (auto *list = dynamic_cast<TpdProcessOutList *>(Parent())) {
        if (auto *process = dynamic_cast<TpdProcessIn *>(list->Parent()))
            return process;
    }
    // The entry keeps the process it loaded while its identifier holds.
    if (!m_processIn || m_processIn->GetID() != m_processInID) {
        if (m_processIn)
            m_processIn->Free();
        // Made even when there is no identifier to load, so callers get an empty process and not a
        // null pointer.
        m_processIn = TFWObject::Create<TpdProcessIn>(this);
        if (!m_processInID.isNull())
            m_processIn->Load(m_processInID);
    }
    return m_processIn;
}

TPickObject *TpdProcessOut::TypeObject()
{
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateWithNames(this, FlowEntryKindNames());
    return m_typeObject;
}

TPickObject *TpdProcessOut::TypeCheck()
{
    if (!m_typeCheck)
        m_typeCheck = TPickObject::CreateWithNames(this, FlowCheckOperationNames());
    return m_typeCheck;
}

void TpdProcessOut::SetAddress(const QString &value)
{
    // An empty text clears the address without a look-up.
    if (value.isEmpty()) {
        SetPDAddressID(TObjectID());
        return;
    }
    auto address = MakeOwned(TFWObject::Create<TpdFlowAddress>(GetSession()));
    // Only an address that was found gets past this line. The object serves the look-up alone; the
    // entry keeps just its identifier.
    if (!address->LoadByKeyValue(value))
        Abort();
    SetPDAddressID(address->GetID());
}

void TpdProcessOut::Save()
{
    TSaveScope scope(GetSession());
    if (m_address && m_address->HasID())
        m_address->Save();
    // Copies the process's identifier into the field before the row is written. TpdProcessIn::Save
    // stores the process ahead of its lists, so the identifier exists by now.
    m_processInID = ProcessInID();
    inherited::Save();
    scope.Done();
}

// The mapper expects the same three values in another order: kind, enabled flag, process.
TpdProcessOutList *TpdProcessOutList::CreateByKind(TFWObject *owner, int kind, TObjectID processInID, bool onlyEnabled)
{
    return CreateListFromMapper<IdmProcessOut, TpdProcessOutList>(
        owner, &TpdProcessOut::Class(),
        [&](IdmProcessOut *dm) { dm->SelectByProcess(kind, onlyEnabled, processInID); });
}

// --- mappers ---

TSQLpdProcessIn::TSQLpdProcessIn(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("flow_process_in"), QStringLiteral("id"), &TpdProcessIn::staticMetaObject)
{
    // Each line below ties a property to a column. The fourth argument is the size, the fifth the
    // table a foreign key names (empty for plain columns), and the last the column's name.
    const QMetaObject *pd = &TpdProcessIn::staticMetaObject;
    // KodNextProcess of an entry holds such a code, so the two sizes have to change together.
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 20, QString(), QStringLiteral("kod"));
    // The sequences table has no primary key a foreign key could name.
    CreateSyncedParam(pd, QStringLiteral("SequenceID"), 0, 0, QString(), QStringLiteral("sequences_id"));
    CreateSyncedParam(pd, QStringLiteral("Form"), 0, 250, QString(), QStringLiteral("Form"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("FormSettings"), 0, 250, QString(), QStringLiteral("FormSettings"));
    CreateSyncedParam(pd, QStringLiteral("ProcCreate"), 0, 32, QString(), QStringLiteral("proc_create"));
    CreateSyncedParam(pd, QStringLiteral("ProcImport"), 0, 32, QString(), QStringLiteral("proc_import"));
    CreateSyncedParam(pd, QStringLiteral("TreeNum"), 0, 9, QString(), QStringLiteral("tree_num"));
    CreateSyncedParam(pd, QStringLiteral("TaskID"), 0, 0, QStringLiteral("TASK"), QStringLiteral("task_id"));
    CreateSyncedParam(pd, QStringLiteral("PDSClass"), 0, 250, QString(), QStringLiteral("pd_class"));
    CreateSyncedParam(pd, QStringLiteral("FlowTypeId"), 0, 0, QStringLiteral("FLOW_TYPE"),
                      QStringLiteral("flow_type_id"));
    // The node is stored twice, by identifier here and by number in tree_num, which the finders
    // search. StoreTree and SetTreeID keep the two in step.
    CreateSyncedParam(pd, QStringLiteral("TreeID"), 0, 0, QStringLiteral("TREE"), QStringLiteral("tree_id"));
    CreateSyncedParam(pd, QStringLiteral("IsLoged"), 0, 1, QString(), QStringLiteral("is_loged"));
    CreateSyncedParam(pd, QStringLiteral("NotClose"), 0, 1, QString(), QStringLiteral("not_close"));
    CreateSyncedParam(pd, QStringLiteral("IsMarkDelete"), 0, 1, QString(), QStringLiteral("is_mark_delete"));
    CreateSyncedParam(pd, QStringLiteral("IsAuto"), 0, 1, QString(), QStringLiteral("is_auto"));
}

void TSQLpdProcessIn::SelectByTreeNum(int treeNum)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where tree_num = :num"), {{QStringLiteral("num"), treeNum}});
}

// Fifteen significant digits give the code as it was typed, without a tail of binary rounding: 12
// becomes "12" and 12.5 becomes "12.5".
void TSQLpdProcessIn::SelectByTaskKod(double taskKod)
{
    // The task code is text: it is matched by the number's shortest form.
    OpenSelect(this,
               QStringLiteral("select t.task_id, p.id, p.* from task t, flow_process_in p"
                              " where p.task_id = t.task_id and t.kod = :kod"),
               {{QStringLiteral("kod"), QString::number(taskKod, 'g', 15)}});
}

namespace {

// " = :name" for an identifier, " is null" for none.
QString IdCondition(const QString &name, TObjectID id, QVariantMap &values)
{
    // In SQL a comparison with null is never true, so a missing identifier needs its own condition
    // and adds no parameter.
    if (id.isNull())
        return QStringLiteral(" is null ");
    // Values are kept by name, so several calls within one expression may run in any order.
    values.insert(name, IDValue(id));
    return QStringLiteral(" = :") + name + QStringLiteral(" ");
}

// Accepts rows whose flags for the five systems are 0 or null. With the prefix "a." the first part
// reads " and ( a.is_for_sabre = 0 or a.is_for_sabre is null )". The text begins with "and", so it
// has to follow another condition.
QString ReservationFlags(const QString &prefix)
{
    QString result;
    for (const char *system : {"sabre", "amadeus", "sirena", "galileo", "gabriel"}) {
        const QString column = prefix + QStringLiteral("is_for_") + QLatin1String(system);
        result += QStringLiteral(" and ( %1 = 0 or %1 is null )").arg(column);
    }
    return result;
}

} // namespace

void TSQLpdProcessIn::SelectForService(int mode, TObjectID bsoFormID, TObjectID outOperationTypeID,
                                       TObjectID operationTypeID)
{
    QVariantMap values;
    QString condition;
    // Mode 0 with an outgoing operation goes through the rule table: the service must have the
    // incoming operation that a rule pairs with the outgoing one.
    if (mode == 0 && outOperationTypeID > TObjectID()) {
        condition = QStringLiteral("select flow_process_in_id from scs_service a, scs_type_operation_rule b"
                                   " where a.scs_type_operation_id = b.scs_type_operation_in_id"
                                   " and b.scs_type_operation_out_id") +
                    IdCondition(QStringLiteral("out_op"), outOperationTypeID, values) +
                    QStringLiteral(" and a.bso_form_id") + IdCondition(QStringLiteral("bso"), bsoFormID, values) +
                    QStringLiteral(" and a.scs_type_operation_id") +
                    IdCondition(QStringLiteral("op"), operationTypeID, values) + ReservationFlags(QStringLiteral("a."));
    } else if (mode == 0 || mode == 1) {
        // Without an outgoing operation the service is matched directly, and mode 1 also asks for
        // is_not_found = 1. For mode 1 with a form and no operation the text is "bso_form_id =
        // :bso and is_not_found = 1 and scs_type_operation_id is null", followed by the system
        // flags.
        condition = QStringLiteral("select flow_process_in_id from scs_service where bso_form_id") +
                    IdCondition(QStringLiteral("bso"), bsoFormID, values) + QStringLiteral(" and ") +
                    (mode == 1 ? QStringLiteral("is_not_found = 1 and ") : QString()) +
                    QStringLiteral("scs_type_operation_id") +
                    IdCondition(QStringLiteral("op"), operationTypeID, values) + ReservationFlags(QString());
    } else {
        return;
    }
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where id in ( ") + condition + QStringLiteral(" ) "), values);
}

void TSQLpdProcessIn::SelectByTreeClassForm(const QString &pdClass, const QString &form, int treeNum,
                                            const QString &extra)
{
    // Class and form are compared exactly here, unlike in SelectByClassAndForm. The extra
    // condition is joined with a bare "and", so one that contains "or" has to bring its own
    // parentheses.
    QString sql =
        GetSelectAllSQL() + QStringLiteral(" where tree_num = :num and pd_class = :pd_class and form = :form");
    // The extra condition is the program's own text, never a user's.
    if (!extra.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + extra;
    OpenSelect(
        this, sql,
        {{QStringLiteral("num"), treeNum}, {QStringLiteral("pd_class"), pdClass}, {QStringLiteral("form"), form}});
}

void TSQLpdProcessIn::SelectByClassAndForm(const QString &pdClass, const QString &form)
{
    // Column and value are both put in upper case, the value by Windows-1251 rules, so the match
    // ignores case for Cyrillic letters as well.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(pd_class) = :pd_class and upper(form) = :form"),
               {{QStringLiteral("pd_class"), UpperCp1251(pdClass)}, {QStringLiteral("form"), UpperCp1251(form)}});
}

void TSQLpdProcessIn::SelectByClassesAndTree(const QStringList &classNames, int treeNum)
{
    QVariantMap values;
    QStringList names;
    for (int i = 0; i < classNames.size(); ++i) {
        // Each class gets a numbered parameter: two names give "pd_class in ( :c0, :c1 )", and the
        // values stay out of the SQL text.
        const QString name = QStringLiteral("c%1").arg(i);
        names << QStringLiteral(":") + name;
        values.insert(name, classNames.at(i));
    }
    // An empty "in ( )" is not valid SQL, so no classes become a condition that is never true and
    // the list comes back empty.
    QString sql = GetSelectAllSQL() + (names.isEmpty() ? QStringLiteral(" where 1 = 0")
                                                       : QStringLiteral(" where pd_class in ( ") +
                                                             names.join(QStringLiteral(", ")) + QStringLiteral(" )"));
    // Tree number 0 stands for no node, as in SetTreeNum, and here means processes of any node.
    if (treeNum != 0) {
        sql += QStringLiteral(" and tree_num = :num");
        values.insert(QStringLiteral("num"), treeNum);
    }
    OpenSelect(this, sql, values);
}

void TSQLpdProcessIn::SelectByPDClass(const QString &pdClass)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(pd_class) = :pd_class"),
               {{QStringLiteral("pd_class"), UpperCp1251(pdClass)}});
}

namespace {

// An entry with a user group is seen only by the group's members (the
// parameter :user is the current user).
const QString EntryVisibleToUser =
    QStringLiteral("(flow_process_out.user_group_id is null or flow_process_out.user_group_id in (select group_id "
                   "from user_group_members where member_id = :user))");

// SelectByProcess gives its extra columns these names and ReadFields reads them by the same
// constants, so the two cannot drift apart.
const QString FoundNextProcessColumn = QStringLiteral("found_next_process_id");
const QString FoundProcessNameColumn = QStringLiteral("found_process_name");
const QString FoundProcessIsLogedColumn = QStringLiteral("found_process_is_loged");

// Without a session user a null identifier is passed on, which matches no group member. Only
// entries without a user group are then visible.
QVariant CurrentUserValue()
{
    TpdUserGroup *user = SessionUser();
    return IDValue(user ? user->GetID() : TObjectID());
}

} // namespace

bool TSQLpdProcessIn::HasHiddenEntries(TObjectID processInID)
{
    // The visibility condition carries its own parentheses, so "not" turns all of it round: what
    // remains are entries with a group the user is not in. One row is enough for the answer.
    const QString sql =
        QStringLiteral("select id from flow_process_out where process_in_id = :process and not ") + EntryVisibleToUser;
    const QVariantMap values{{QStringLiteral("process"), IDValue(processInID)},
                             {QStringLiteral("user"), CurrentUserValue()}};
    return !SelectApart(this, sql, values)->IsEmpty();
}

TSQLpdProcessOut::TSQLpdProcessOut(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdProcessOut::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ProcessInID"), 0, 0, QStringLiteral("FLOW_PROCESS_IN"),
                      QStringLiteral("process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ProcExport"), 0, 100, QString(), QStringLiteral("proc_export"));
    // A next process is named by its code, which holds 20 characters.
    CreateSyncedParam(pd, QStringLiteral("KodNextProcess"), 0, 20, QString(), QStringLiteral("kod_next_process"));
    CreateSyncedParam(pd, QStringLiteral("PDAddressID"), 0, 0, QStringLiteral("FLOW_ADDRESS"),
                      QStringLiteral("flow_adres_id"));
    CreateSyncedParam(pd, QStringLiteral("InExt"), 0, 1, QString(), QStringLiteral("in_ext"));
    // The dotted name reaches into the pick object, so the column holds the chosen index and not
    // the caption.
    CreateSyncedParam(pd, QStringLiteral("TypeObject.ValueIndex"), 0, 2, QString(), QStringLiteral("type_object"));
    CreateSyncedParam(pd, QStringLiteral("TypeCheck.ValueIndex"), 0, 1, QString(), QStringLiteral("type_check"));
    CreateSyncedParam(pd, QStringLiteral("FilePath"), 0, 250, QString(), QStringLiteral("file_path"));
    CreateSyncedParam(pd, QStringLiteral("NotStartAntiExport"), 0, 1, QString(),
                      QStringLiteral("not_start_antiexport"));
    CreateSyncedParam(pd, QStringLiteral("FileName"), 0, 250, QString(), QStringLiteral("file_name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("Disable"), 0, 1, QString(), QStringLiteral("Disable"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("CloseDoc"), 0, 1, QString(), QStringLiteral("close_doc"));
    CreateSyncedParam(pd, QStringLiteral("OrgKod"), 0, 250, QString(), QStringLiteral("ORG_KOD"));
    // The key points back to the same table: an entry can name a check entry, which is why the
    // order of deletion matters in TpdProcessIn::Delete.
    CreateSyncedParam(pd, QStringLiteral("CheckProcID"), 0, 0, QStringLiteral("flow_process_out"),
                      QStringLiteral("check_proc_id"));
    CreateSyncedParam(pd, QStringLiteral("UserGroupID"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_group_id"));
    CreateSyncedParam(pd, QStringLiteral("ConditionID"), 0, 0, QStringLiteral("FLOW_CONDITION"),
                      QStringLiteral("condition_id"));
}

void TSQLpdProcessOut::SelectByProcess(int typeObject, bool onlyEnabled, TObjectID processInID)
{
    TSQLParams values;
    values.SetValue(QStringLiteral("process"), IDValue(processInID));
    QString condition;
    // Rows without a kind count as kind 0. A value of -1 adds no condition and brings every kind,
    // while another value, such as 2, matches only itself.
    if (typeObject == 0) {
        condition = QStringLiteral(" and (flow_process_out.type_object = 0 or flow_process_out.type_object is null)");
    } else if (typeObject != -1) {
        condition = QStringLiteral(" and flow_process_out.type_object = :kind");
        values.SetValue(QStringLiteral("kind"), typeObject);
    }
    // A null flag means enabled, so a plain "disable = 0" would lose those rows.
    if (onlyEnabled)
        condition += QStringLiteral(" and (flow_process_out.disable = 0 or flow_process_out.disable is null)");
    condition += QStringLiteral(" and ") + EntryVisibleToUser;
    // Set on every call, because the visibility condition just added always names :user.
    values.SetValue(QStringLiteral("user"), CurrentUserValue());
    // The next process of each export entry comes with it: a close needs it
    // for every export, and a statement of its own for each would cost a
    // close as much again. The code matches as a look-up by code does (an
    // absent code is the empty one), through the index of the upper-case
    // code. Entries of other kinds have no next process and skip the look-up.
    // The process itself is joined once by its key (the log line of a close
    // names it), so the close need not read it again. The entries are made
    // into objects straight from the cursor: no copy of the rows is kept for
    // a dataset nobody asks for.
    RunSQLParams(QStringLiteral("select flow_process_out.*, case when coalesce(flow_process_out.type_object, 0) = 0 "
                                "then (select first 1 n.id from flow_process_in n where upper(n.kod) = "
                                "upper(coalesce(flow_process_out.kod_next_process, ''))) end as ") +
                     FoundNextProcessColumn + QStringLiteral(", p.name as ") + FoundProcessNameColumn +
                     QStringLiteral(", p.is_loged as ") + FoundProcessIsLogedColumn +
                     QStringLiteral(" from flow_process_in p join flow_process_out on flow_process_out.process_in_id "
                                    "= p.id where p.id = :process") +
                     condition,
                 QString(), &values, nullptr);
}

void TSQLpdProcessOut::ReadFields(TPDObject *object)
{
    // The inherited method fills the properties tied to columns in the constructor; the three
    // found_ columns are not among them and are read below.
    TSQLObject3::ReadFields(object);
    // Only a row has the column; the copy from the parameters keeps the value.
    if (Reading()) {
        // The cast holds because RegisterFlowProcesses pairs this mapper with TpdProcessOut alone.
        auto *entry = static_cast<TpdProcessOut *>(object);
        entry->SetFoundNextProcessID(ReadID(FoundNextProcessColumn));
        entry->SetFoundProcess(ReadString(FoundProcessNameColumn), ReadInteger(FoundProcessIsLogedColumn) != 0);
    }
}

// No columns are tied to properties here, so the two methods below move the name by hand. A
// further property would need a line in both.
TSQLpdProcessStatus::TSQLpdProcessStatus(TDMSession *session) : TSQLObject(session) {}

void TSQLpdProcessStatus::ReadFields(TPDObject *object)
{
    static_cast<TpdProcessStatus *>(object)->SetName(ReadString(QStringLiteral("name")));
}

void TSQLpdProcessStatus::WriteFields(TPDObject *object)
{
    WriteString(QStringLiteral("name"), static_cast<TpdProcessStatus *>(object)->Name());
}

// Pairs the object classes with their mappers; until it has run, the factory has no mapper from
// here for them. It also sets the hooks through which the task tree writes and reads processes
// without calling this module by name.
void RegisterFlowProcesses()
{
    RegisterPDClass(TpdProcessIn::Class(), TpdProcessIn::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdProcessIn::Class(), TSQLpdProcessIn::Class());
    factory->RegisterClasses(TpdProcessOut::Class(), TSQLpdProcessOut::Class());
    factory->RegisterClasses(TpdProcessStatus::Class(), TSQLpdProcessStatus::Class());
    // Task-tree nodes written to XML carry the processes bound to them.
    TreeProcessXmlHooks().WriteProcesses = [](TDMSession *session, TObjectID nodeId, const TXmlNode &treeElement) {
        TFWPtr<TpdProcessInList> processes(TPDList::CreateByFilterValues<TpdProcessInList>(
            session, {QVariant::fromValue(nodeId)}, QStringLiteral("TreeID"), &TpdProcessIn::Class()));
        // The list holds the processes whose TreeID is the node being written, and each adds
        // itself to the node's element.
        for (int i = 0; i < processes->GetCount(); ++i)
            processes->Item(i)->SaveToXml(treeElement);
    };
    TreeProcessXmlHooks().ReadProcess = [](TDMSession *session, const TXmlNode &processElement, TObjectID nodeId) {
        // A fresh object serves one element and is freed on return. It gets the identifier of the
        // node being read, so the process is bound to that node.
        TFWPtr<TpdProcessIn> process(TFWObject::Create<TpdProcessIn>(session));
        process->LoadFromXml(processElement, nodeId);
    };
}

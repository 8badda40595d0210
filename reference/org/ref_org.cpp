/*
 * Keeps organisations, the tree they are filed in, and their parameters with values, along with
 * the SQL mappers behind them. An object asks its mapper to open a selection and is then filled
 * from the rows. An organisation loads its lists of parameters, values, people and tree links on
 * first use and keeps them. Copying one into another session also brings a tree node, a link to it
 * and the parameter values. RegisterOrganisations pairs the classes with their mappers.
 */
#include "org/ref_org.h"
#include "nsi/ref_id_variant.h"
#include "staff/ref_people.h"
#include "nsi/ref_queries.h"

#include "fw_context.h"
#include "fw_ptr.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_users.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// The parameter of a value in another session: the one of the same code,
// else a copy of the definition. 0 for a value without parameter.
TObjectID ParamIn(TDMSession *session, TpdOrgParamsValues *value, bool import)
{
    if (value->OrgParamsId().isNull())
        return TObjectID();
    TFWPtr<TpdOrgParams> param(TFWObject::Create<TpdOrgParams>(session));
    // The code identifies a parameter across sessions, since the identifier in one need not be the
    // identifier in the other.
    if (!param->LoadByKeyValue(value->OrgParams()->Kod()))
        param->CopyFrom(value->OrgParams(), import, true);
    // A copy that has no identifier yet is marked modified and saved, so that GetID below has one
    // to return. A parameter found by its code is used as it stands.
    if (!param->HasID()) {
        param->SetModified(true);
        param->Save();
    }
    return param->GetID();
}

} // namespace

// Raises only the Latin letters a to z: 'b' is 98, and 98 - 97 + 65 gives 66, 'B'. Digits and
// Cyrillic letters stay as typed, so codes that differ in Cyrillic case remain different.
QString OrgParamCode(const QString &code)
{
    QString result = code;
    for (QChar &c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

// --- TpdOrgTree ---

QStringList TpdOrgTree::TypeObjectNames()
{
    // The position in this list is what the type_object column stores, so a new name belongs at
    // the end; inserting one earlier would change the meaning of stored rows.
    return {QString(),
            QStringLiteral("Агенты"),
            QStringLiteral("Авиакомпании"),
            QStringLiteral("Банки"),
            QStringLiteral("Покупатели"),
            QStringLiteral("Закрытые")};
}

// Runs parallel to TypeObjectNames: index 3, "Банки", gives 78. An index outside 0 to 5 gives 0,
// like the empty first entry. A new name needs its code here and a higher bound.
int TpdOrgTree::TypeObjectCode(int index)
{
    static const int codes[] = {0, 10, 79, 78, 17, 5};
    return index >= 0 && index < 6 ? codes[index] : 0;
}

// A node inside a child list takes the identifier of the node owning that list, so it follows a
// parent that receives its identifier later. Other nodes use the parent object or the stored
// identifier.
TObjectID TpdOrgTree::ParentID() const
{
    if (auto *list = dynamic_cast<TpdOrgTreeList *>(TFWObject::Parent()))
        if (auto *owner = dynamic_cast<TpdOrgTree *>(list->Parent()))
            return owner->GetID();
    return ObjectIDDef(m_parent, m_parentID);
}

void TpdOrgTree::SetParams(const QStringList &value)
{
    // An equal list is no change and leaves the modified flag alone.
    if (m_params == value)
        return;
    m_params = value;
    SetModified(true);
}

TPickObject *TpdOrgTree::TypeObject()
{
    if (!m_typeObject) {
        m_typeObject = TPickObject::CreateWithNames(this, TypeObjectNames());
        // Choosing a kind also fills in the node's name and code: index 1 gives "Агенты" and 10,
        // index 0 an empty name and 0. While the node is not idle, the index changes alone and
        // both stay as they are.
        m_typeObject->OnSetName = [this](int, int newIndex) {
            if (!IsIdle())
                return;
            SetName(TypeObjectNames().value(newIndex));
            SetCode(TypeObjectCode(newIndex));
        };
    }
    return m_typeObject;
}

void TpdOrgTree::SetUserGroupsId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_userGroupsID, m_userGroups), m_userGroups, value);
}

TpdUserGroup *TpdOrgTree::UserGroups()
{
    return GetRefObject(m_userGroups, m_userGroupsID);
}

// Loads a node that has no parent. The caller owns the result and must test HasID, because an
// object comes back even when no row was found.
TpdOrgTree *TpdOrgTree::CreateRoot(TDMSession *session)
{
    return CreateFetched<TpdOrgTree, IDMOrgTree>(session, [](IDMOrgTree *dm) { dm->SelectRoot(); });
}

TpdOrgTree *TpdOrgTree::CreateByCode(TDMSession *session, int code)
{
    return CreateFetched<TpdOrgTree, IDMOrgTree>(session, [&](IDMOrgTree *dm) { dm->SelectByCode(code); });
}

TpdOrgTreeList *TpdOrgTree::GetChildren()
{
    // The list is owned by this node, and ParentID of the children relies on that to find its way
    // back here. It is loaded once and then kept.
    if (!m_children)
        m_children = TpdOrgTreeList::CreateByParent(this, this);
    return m_children;
}

TpdOrgList *TpdOrgTree::GetOrgs()
{
    // Loaded with the identifier the node has at the first call; organisations linked to the node
    // afterwards do not appear in a list already loaded.
    if (!m_orgs)
        m_orgs = TpdOrgList::CreateByTreeId(this, GetID());
    return m_orgs;
}

TpdOrgList *TpdOrgList::CreateByTreeId(TFWObject *owner, TObjectID treeId)
{
    // The query is found by its name, and the parameter name given here must be the one used in
    // its text.
    return ListBySQLFile<TpdOrgList>(owner, TpdOrg::Class(), QStringLiteral("CreateByTreeId"),
                                     {{QStringLiteral("TreeID"), IDVar(treeId)}});
}

TpdOrgList *TpdOrgList::CreateLikeName(TFWObject *owner, const QString &typed, const QString &bankKod, TObjectID accId)
{
    return ListBySQLFile<TpdOrgList>(owner, TpdOrg::Class(), QStringLiteral("CreateLikeName"),
                                     {{QStringLiteral("aName"), UpperCp1251(typed)},
                                      {QStringLiteral("BankKod"), bankKod},
                                      {QStringLiteral("AccID"), IDVar(accId)}},
                                     true);
}

bool TpdOrgTree::LoadByKeyValue(const QVariant &value)
{
    // A node's key is its name, which the mapper compares in upper case.
    MapperInterface<IDMOrgTree>(this)->SelectByName(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

TpdOrgTreeList *TpdOrgTreeList::CreateByParent(TFWObject *owner, const TpdOrgTree *parent)
{
    return CreateListFromMapper<IDMOrgTree, TpdOrgTreeList>(owner, &TpdOrgTree::Class(),
                                                            [&](IDMOrgTree *dm) { dm->SelectChildren(parent); });
}

TSQLpdOrgTree::TSQLpdOrgTree(TDMSession *session) : TSQLObject3(session)
{
    // Each call ties a property of the class to a column, and a reference also names the table it
    // points to, such as org_tree for parent_id. The dotted TypeObject.ValueIndex goes through the
    // pick object, so the index is stored and not the name.
    const QMetaObject *pd = &TpdOrgTree::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Code"), 0, 9, QString(), QStringLiteral("code"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Params"), 0, 0, QString(), QStringLiteral("params"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ParentID"), 0, 0, QStringLiteral("org_tree"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeObject.ValueIndex"), 0, 9, QString(), QStringLiteral("type_object"));
    CreateSyncedParam(pd, QStringLiteral("UserGroupsId"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_groups_id"));
    CreateSyncedParam(pd, QStringLiteral("SettAccount"), 0, 1, QString(), QStringLiteral("sett_account"));
    CreateSyncedParam(pd, QStringLiteral("People"), 0, 1, QString(), QStringLiteral("People"));
    CreateSyncedParam(pd, QStringLiteral("Group"), 0, 1, QString(), QStringLiteral("fgroup"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("kod"));
}

void TSQLpdOrgTree::OpenAll()
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" order by id "), {});
}

void TSQLpdOrgTree::SelectChildren(const TpdOrgTree *parent)
{
    // In SQL an equality does not match a null parent_id, so a missing parent does not bring up
    // the root; SelectRoot asks for that with "is null".
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where parent_id=:id order by name"),
               {{QStringLiteral("id"), IDValue(parent ? parent->GetID() : TObjectID())}});
}

void TSQLpdOrgTree::SelectRoot()
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where parent_id is null"), {});
}

void TSQLpdOrgTree::SelectByName(const QString &name)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

void TSQLpdOrgTree::SelectByCode(int code)
{
    // A number can be written straight into the text, while a typed string such as the name above
    // is bound as a parameter.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where code = ") + QString::number(code), {});
}

bool TSQLpdOrgTree::IsTypeUsed(int typeIndex, TObjectID id)
{
    // The node with the given id is left out, so a node does not count as a user of its own kind.
    // A row that remains means another node has it.
    return !SelectApart(this,
                        GetSelectAllSQL() + QStringLiteral(" where type_object = ") + QString::number(typeIndex)
                            + QStringLiteral(" and id <> :id"),
                        {{QStringLiteral("id"), IDValue(id)}})
                ->IsEmpty();
}

// --- TpdOrgParams ---

QStringList TpdOrgParams::TypeEditNames()
{
    // The type_edit column stores the position in this list, 4 for CheckBox, so new names go at
    // the end to keep stored rows readable.
    return {QString(),
            QStringLiteral("BlobEdit"),
            QStringLiteral("ButtonEdit"),
            QStringLiteral("CalcEdit"),
            QStringLiteral("CheckBox"),
            QStringLiteral("ComboBox"),
            QStringLiteral("DateEdit"),
            QStringLiteral("HyperLink"),
            QStringLiteral("MaskEdit"),
            QStringLiteral("Label"),
            QStringLiteral("SpinEdit"),
            QStringLiteral("TextEdit"),
            QStringLiteral("TimeEdit")};
}

TPickObject *TpdOrgParams::TypeEdit()
{
    if (!m_typeEdit)
        m_typeEdit = TPickObject::CreateWithNames(this, TypeEditNames());
    return m_typeEdit;
}

void TpdOrgParams::CheckFilled() const
{
    // Both are required. ParamIn and GetParamValue find a parameter by its code, so one without a
    // code could not be told from another.
    if (m_nameRus.isEmpty() || Kod().isEmpty())
        throw Exception(QStringLiteral("Запись не заполнена."));
}

TdmOrgParams::TdmOrgParams(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("org_params"), QStringLiteral("org_params_id"),
                 &TpdOrgParams::staticMetaObject)
{
    const QMetaObject *pd = &TpdOrgParams::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("NameRus"), 0, 250, QString(), QStringLiteral("name_rus"));
    CreateSyncedParam(pd, QStringLiteral("FlClose"), 0, 1, QString(), QStringLiteral("fl_close"));
    CreateSyncedParam(pd, QStringLiteral("NumForKod"), 0, 9, QString(), QStringLiteral("num_for_kod"));
    CreateSyncedParam(pd, QStringLiteral("Parameter"), 0, 250, QString(), QStringLiteral("param"));
    CreateSyncedParam(pd, QStringLiteral("OrderNum"), 6, 18, QString(), QStringLiteral("order_num"));
    CreateSyncedParam(pd, QStringLiteral("TypeEdit.ValueIndex"), 0, 2, QString(), QStringLiteral("type_edit"));
    CreateSyncedParam(pd, QStringLiteral("EditParams"), 0, 500, QString(), QStringLiteral("edit_params"));
    CreateSyncedParam(pd, QStringLiteral("FlReadonly"), 0, 1, QString(), QStringLiteral("fl_readonly"));
    CreateSyncedParam(pd, QStringLiteral("FlComposite"), 0, 1, QString(), QStringLiteral("fl_composite"));
    CreateSyncedParam(pd, QStringLiteral("CompositeParams"), 0, 250, QString(), QStringLiteral("comp_params"));
}

// --- TpdOrg ---

TpdOrg *TpdOrg::CreateByKod(TDMSession *session, const QString &kod)
{
    return CreateFetched<TpdOrg, IDMBaseNsi>(session, [&](IDMBaseNsi *dm) { dm->SelectByKod(kod); });
}

bool TpdOrg::IsNameFree(TDMSession *session, const QString &name, TObjectID id)
{
    // The probe only gives access to the mapper; nothing is loaded into it. The id names the
    // organisation to disregard, so one that keeps its own name is not reported as a clash.
    TFWPtr<TpdOrg> probe(TFWObject::Create<TpdOrg>(session));
    return MapperInterface<IDMOrg>(probe.get())->IsNameFree(name, id);
}

void TpdOrg::SetName(const QString &value)
{
    if (value == m_name)
        return;
    // AssignKeyValue is asked first and may take the value over. Only when it declines is the name
    // stored here, in capitals and without outer spaces: " acme " becomes "ACME".
    if (AssignKeyValue(value))
        return;
    SetStringValue(m_name, UpperCp1251(value).trimmed());
}

bool TpdOrg::LoadByKod(const QString &kod)
{
    MapperInterface<IDMBaseNsi>(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

bool TpdOrg::LoadByName(const QString &name)
{
    MapperInterface<IDMOrg>(this)->SelectByName(name);
    return GetDMInterface()->FetchObject(this);
}

TpdOrgParamsList *TpdOrg::GetParamsList()
{
    // These are the definitions of the parameters, not this organisation's values. They are read
    // once, and ReloadParamsValues does not refresh them.
    if (!m_paramsList)
        m_paramsList = TPDList::CreateAll<TpdOrgParamsList>(this, &TpdOrgParams::Class());
    return m_paramsList;
}

TpdOrgParamsValuesList *TpdOrg::GetParamsValues()
{
    if (!m_paramsValues)
        ReloadParamsValues();
    return m_paramsValues;
}

void TpdOrg::ReloadParamsValues()
{
    // The new list is made before the old one is freed, so a failing query leaves the old list in
    // place. Rows taken from the old list must not be used after this call.
    TpdOrgParamsValuesList *fresh = TpdOrgParamsValuesList::CreateNotClosed(this, GetID());
    if (m_paramsValues)
        m_paramsValues->Free();
    m_paramsValues = fresh;
}

TpdOrgParamsValuesList *TpdOrgParamsValuesList::CreateNotClosed(TFWObject *owner, TObjectID orgId)
{
    return ListBySQLFile<TpdOrgParamsValuesList>(owner, TpdOrgParamsValues::Class(), QStringLiteral("CreateNotClosed"),
                                                 {{QStringLiteral("OrgID"), IDVar(orgId)}}, true);
}

TpdPeopleList *TpdOrg::GetPeople()
{
    if (!m_people)
        ReloadPeople();
    return m_people;
}

void TpdOrg::ReloadPeople()
{
    // The same order as for the parameter values: load first, then free the old list, then switch
    // over.
    TpdPeopleList *fresh = TPDList::CreateByFilterValues<TpdPeopleList>(this, {QVariant::fromValue(GetID())},
                                                                        QStringLiteral("OrgID"), &TpdPeople::Class());
    if (m_people)
        m_people->Free();
    m_people = fresh;
}

TpdOrgTreeRefList *TpdOrg::GetTreeRefs()
{
    // Owner and organisation are the same object here, so CreateByOrg notes it in the list and the
    // links return it from Org() without loading another copy.
    if (!m_treeRefs)
        m_treeRefs = TpdOrgTreeRefList::CreateByOrg(this, this);
    return m_treeRefs;
}

// Finds the definition by its code, then the value by the definition's identifier. An unknown code
// and a parameter without a value both give an empty string, so a caller cannot tell them apart.
// Where several values share a parameter, the first in the list counts.
QString TpdOrg::GetParamValue(const QString &code)
{
    const QString key = OrgParamCode(code);
    TpdOrgParamsList *params = GetParamsList();
    TpdOrgParams *found = nullptr;
    for (int i = 0; i < params->GetCount() && !found; ++i)
        if (params->Item(i)->Kod() == key)
            found = params->Item(i);
    if (!found)
        return QString();
    TpdOrgParamsValuesList *values = GetParamsValues();
    for (int i = 0; i < values->GetCount(); ++i)
        if (values->Item(i)->OrgParamsId() == found->GetID())
            return values->Item(i)->Fvalue();
    return QString();
}

// Changes the first value whose parameter has this code, in the loaded list only; no Save is
// called here. No row is added, so the call has no effect when the parameter has no value yet, or
// while the organisation is not idle.
void TpdOrg::SetParamValue(const QString &code, const QString &value)
{
    if (!IsIdle())
        return;
    const QString key = OrgParamCode(code);
    TpdOrgParamsValuesList *values = GetParamsValues();
    for (int i = 0; i < values->GetCount(); ++i) {
        TpdOrgParamsValues *row = values->Item(i);
        if (row->ParamKod() == key) {
            row->SetFvalue(value);
            return;
        }
    }
}

// Builds the organisation's code from the parameter values, joined by spaces in the order of
// NumForKod. With "B" numbered 2, "A" numbered 1 and "X" numbered 0, the result is "A B". When no
// value has a numbered parameter, the code becomes empty.
void TpdOrg::ComposeKod()
{
    QList<TpdOrgParamsValues *> rows;
    TpdOrgParamsValuesList *values = GetParamsValues();
    for (int i = 0; i < values->GetCount(); ++i)
        rows << values->Item(i);
    // A stable sort keeps the list's order among equal numbers. The null test comes first because
    // a value without a parameter has no number to read; it sorts as 0.
    std::stable_sort(rows.begin(), rows.end(), [](TpdOrgParamsValues *a, TpdOrgParamsValues *b) {
        const int na = a->OrgParamsId().isNull() ? 0 : a->OrgParams()->NumForKod();
        const int nb = b->OrgParamsId().isNull() ? 0 : b->OrgParams()->NumForKod();
        return na < nb;
    });
    QString kod;
    for (TpdOrgParamsValues *row : rows) {
        // Zero means the parameter takes no part in the code.
        if (row->OrgParamsId().isNull() || row->OrgParams()->NumForKod() == 0)
            continue;
        // The test looks at the text so far, so an empty first value does not cause a leading
        // space. An empty value further on still adds its space.
        if (!kod.isEmpty())
            kod += QLatin1Char(' ');
        kod += row->Fvalue();
    }
    SetKod(kod);
}

QVariant TpdOrg::GetKeyValue() const
{
    // The order, name and then code, is the one LoadByKeyValue reads.
    return QVariantList{m_name, Kod()};
}

bool TpdOrg::LoadByKeyValue(const QVariant &value)
{
    const QVariantList key = value.toList();
    // The name decides first, and the code is tried only when no organisation has that name. A
    // list with a single entry gives an empty code here and does not fail.
    if (LoadByName(Variant::ToString(key.value(0))))
        return true;
    return LoadByKod(Variant::ToString(key.value(1)));
}

bool TpdOrg::GetPropertyCaption(const QString &name, QString &caption) const
{
    static const QMap<QString, QString> captions{{QStringLiteral("NAME"), QStringLiteral("Название")},
                                                 {QStringLiteral("COUNTRYID"), QStringLiteral("ID страны")},
                                                 {QStringLiteral("COUNTRYNAME"), QStringLiteral("Страна")}};
    // The captions are keyed in capitals, so the property name is raised before the search. Names
    // not listed here go to the base class.
    const auto it = captions.find(name.toUpper());
    if (it != captions.end()) {
        caption = it.value();
        return true;
    }
    return inherited::GetPropertyCaption(name, caption);
}

void TpdOrg::Delete()
{
    // A refusal ends the call before anything is deleted.
    if (!CheckDeleteImported(GetSession(), QStringLiteral("org"), ImportedReference, false, GetID()))
        return;
    TSaveScope scope(SessionOrNull());
    // The tree links and parameter values go before the organisation, since they carry its
    // identifier and would otherwise point at a record that is gone.
    TFWPtr<TpdOrgTreeRefList>(TpdOrgTreeRefList::CreateByOrg(GetSession(), this))->DeleteAllAndSave();
    // The values are read again by organisation, so the deletion is not limited to what the
    // CreateNotClosed query returned into m_paramsValues.
    TFWPtr<TpdOrgParamsValuesList>(
        TPDList::CreateByFilterValues<TpdOrgParamsValuesList>(GetSession(), {QVariant::fromValue(GetID())},
                                                              QStringLiteral("OrgId"), &TpdOrgParamsValues::Class()))
        ->DeleteAllAndSave();
    // The rows were deleted through separate lists, so the kept ones would still hold items
    // without a row. Clearing the pointers lets the getters load again.
    if (m_paramsValues) {
        m_paramsValues->Free();
        m_paramsValues = nullptr;
    }
    if (m_treeRefs) {
        m_treeRefs->Free();
        m_treeRefs = nullptr;
    }
    TPDObject::Delete();
    // Reached only when the links, the values and the organisation have all been deleted; an
    // exception on the way leaves the scope without Done.
    scope.Done();
}

// Brings over what belongs to an organisation beyond its own fields: a node for the source's root,
// the link to that node and the parameter values. Rows are written as it goes, in an order that
// gives each one the identifiers it needs.
void TpdOrg::CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew)
{
    inherited::CopySubObjects(source, typeInfo, skipLists, assignNew);
    // A source of another class gets the base copy only.
    auto *from = dynamic_cast<TpdOrg *>(source);
    if (!from)
        return;
    TDMSession *here = GetSession();
    TDMSession *there = from->GetSession();
    TFWPtr<TpdOrgTree> root(TpdOrgTree::CreateRoot(there));
    if (!root->HasID())
        throw Exception(QStringLiteral("Не найден корневой узел. \r\nОбратитесь к администратору."));
    // The contexts are compared by address. A source in the program's own context gets a fresh
    // copy of its root here, and only values of parameters attached to that root are taken. For
    // another source, a local node with the root's code is reused, its values are taken
    // unfiltered, and their parameters are attached to the node.
    const bool fromProgram = &there->Context() == &ProgramContext();
    TFWPtr<TpdOrgTree> target;
    if (!fromProgram)
        target.reset(TpdOrgTree::CreateByCode(here, root->Code()));
    if (!target || !target->HasID()) {
        target.reset(TFWObject::Create<TpdOrgTree>(here));
        // The copy is saved at once because the link and the attachments below need its
        // identifier.
        target->CopyFrom(root.get(), Importing(), true);
        target->SetModified(true);
        target->Save();
    }
    // The organisation itself is saved before the link and the values, which store its identifier.
    SaveKeepingModified();

    // Looked up by the pair of organisation and node, so that repeating the copy does not add a
    // second link to the same node.
    TFWPtr<TpdOrgTreeRef> ref(TPDObject::CreateByFilterValues<TpdOrgTreeRef>(
        here, QStringLiteral("OrgID;TreeID"), {QVariant::fromValue(GetID()), QVariant::fromValue(target->GetID())}));
    if (!ref->HasID()) {
        ref->SetOrgID(GetID());
        ref->SetTreeID(target->GetID());
        ref->Save();
    }

    TpdOrgParamsValuesList *sourceValues = from->GetParamsValues();
    // Left empty for a source outside the program's context, which turns off the filter in the
    // loop.
    TFWPtr<TpdOrgParamsAndTreeList> rootParams;
    if (fromProgram)
        rootParams.reset(TPDList::CreateByFilterValues<TpdOrgParamsAndTreeList>(
            there, {QVariant::fromValue(root->GetID())}, QStringLiteral("OrgTreeId"), &TpdOrgParamsAndTree::Class()));
    for (int i = 0; i < sourceValues->GetCount(); ++i) {
        TpdOrgParamsValues *value = sourceValues->Item(i);
        if (rootParams && !rootParams->Locate(QStringLiteral("OrgParamsId"), QVariant::fromValue(value->OrgParamsId())))
            continue;
        TFWPtr<TpdOrgParamsValues> copy(TFWObject::Create<TpdOrgParamsValues>(here));
        copy->SetOrgId(GetID());
        // The source's parameter identifier means nothing in this session, so ParamIn swaps it for
        // the local one: parameter 5 there may be 12 here. The other fields are carried over
        // unchanged, FvalueID included.
        copy->SetOrgParamsId(ParamIn(here, value, Importing()));
        copy->SetFvalue(value->Fvalue());
        copy->SetFvalueID(value->FvalueID());
        copy->SetInsertUser(value->InsertUser());
        copy->SetCommitUser(value->CommitUser());
        copy->Save();
        if (!fromProgram) {
            // The parameter is attached to the node once; a later value with the same parameter
            // finds the attachment already there.
            TFWPtr<TpdOrgParamsAndTree> attachment(TPDObject::CreateByFilterValues<TpdOrgParamsAndTree>(
                here, QStringLiteral("OrgParamsId;OrgTreeId"),
                {QVariant::fromValue(copy->OrgParamsId()), QVariant::fromValue(target->GetID())}));
            if (!attachment->HasID()) {
                attachment->SetOrgParamsId(copy->OrgParamsId());
                attachment->SetOrgTreeId(target->GetID());
                attachment->Save();
            }
        }
    }
}

TpdOrgList *TpdOrgList::CreateByOrgTree(TFWObject *owner, const TpdOrgTree *node)
{
    return CreateListFromMapper<IDMOrg, TpdOrgList>(owner, &TpdOrg::Class(),
                                                    [&](IDMOrg *dm) { dm->SelectByOrgTree(node); });
}

TpdOrgList *TpdOrgList::CreateByPdr(TFWObject *owner, TObjectID pdrId)
{
    return CreateListFromMapper<IDMOrg, TpdOrgList>(owner, &TpdOrg::Class(),
                                                    [&](IDMOrg *dm) { dm->SelectByPdr(pdrId); });
}

// --- TSQLpdOrg ---

TSQLpdOrg::TSQLpdOrg(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("org"), QStringLiteral("org_id"), &TpdOrg::staticMetaObject)
{
    const QMetaObject *pd = &TpdOrg::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("CountryID"), 0, 0, QStringLiteral("country"), QStringLiteral("country_id"));
    CreateSyncedParam(pd, QStringLiteral("CityID"), 0, 0, QStringLiteral("city"), QStringLiteral("city_id"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 500, QString(), QStringLiteral("Kod"));
}

void TSQLpdOrg::SelectByName(const QString &name)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

void TSQLpdOrg::SelectByOrgTree(const TpdOrgTree *node)
{
    // The columns are listed by hand, with org_id also under the name id. The column kod is not
    // among them, so do not count on the code of organisations loaded this way.
    OpenSelect(this,
               QStringLiteral("select a.org_id id, a.org_id, a.name, a.country_id, a.city_id, a.link_id, "
                              "a.changetime, a.owner  from org a, org_tree_ref b where a.org_id=b.org_id and "
                              "b.tree_id=")
                   + IDToStr(node ? node->GetID() : TObjectID()),
               {});
}

bool TSQLpdOrg::IsKodFree(const QString &kod, TObjectID id)
{
    return !KodExists(kod, id);
}

bool TSQLpdOrg::IsNameFree(const QString &name, TObjectID id)
{
    return SelectApart(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name and org_id <> :id"),
                       {{QStringLiteral("name"), UpperCp1251(name)}, {QStringLiteral("id"), IDValue(id)}})
        ->IsEmpty();
}

void TSQLpdOrg::SelectWithContracts()
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where org_id in(select org_id from scs_contract_doc)"), {});
}

void TSQLpdOrg::SelectByIDs(TPDList *list)
{
    // Items 3 and 8 give "org_id in ( 3,8)". The list needs at least one item, because standard
    // SQL does not allow empty brackets here.
    QStringList ids;
    for (int i = 0; i < list->GetCount(); ++i)
        ids << IDToStr(list->GetItem(i)->GetID());
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where  org_id in ( ") + ids.join(QLatin1Char(','))
                         + QStringLiteral(")"),
               {});
}

void TSQLpdOrg::SelectByPdr(TObjectID pdrId)
{
    // A null identifier widens the choice to the organisations named by any row of pdr, instead of
    // giving an empty result.
    if (pdrId.isNull())
        OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where org_id in(select org_id from pdr )"), {});
    else
        OpenSelect(this,
                   GetSelectAllSQL() + QStringLiteral(" where org_id in(select org_id from pdr where pdr_id=")
                       + IDToStr(pdrId) + QStringLiteral(")"),
                   {});
}

// --- TpdOrgTreeRef ---

TpdOrg *TpdOrgTreeRef::Org()
{
    // In a list made for an organisation, its links share that one object, so changes to it are
    // seen through them. Elsewhere the organisation is fetched by its identifier.
    if (auto *list = dynamic_cast<TpdOrgTreeRefList *>(Parent()))
        if (list->ForOrg())
            return list->ForOrg();
    return GetRefObject(m_org, m_orgID);
}

TObjectID TpdOrgTreeRef::OrgID() const
{
    return ObjectIDDef(m_org, m_orgID);
}

QVariant TpdOrgTreeRef::GetKeyValue() const
{
    // The method is const, while Org() may load the organisation on demand, hence the cast. A link
    // without an organisation gives an empty code.
    auto *self = const_cast<TpdOrgTreeRef *>(this);
    const QString kod = OrgID().isNull() ? QString() : self->Org()->Kod();
    return QVariantList{kod, self->OrgTreeName()};
}

bool TpdOrgTreeRef::LoadByKeyValue(const QVariant &value)
{
    const QVariantList key = value.toList();
    MapperInterface<IDMOrgTreeRef>(this)->SelectByOrgKodAndTreeName(Variant::ToString(key.value(0)),
                                                                    Variant::ToString(key.value(1)));
    return GetDMInterface()->FetchObject(this);
}

TpdOrgTreeRefList *TpdOrgTreeRefList::CreateByOrg(TFWObject *owner, const TpdOrg *org)
{
    return CreateFilledList<TpdOrgTreeRefList>(owner, [&](TpdOrgTreeRefList *list) {
        // The organisation is noted only when it also owns the list. In TpdOrg::Delete the session
        // is the owner, so the links there do not hold on to the object being deleted.
        if (org && owner == org)
            list->m_org = const_cast<TpdOrg *>(org);
        IDMInterface *dm = list->GetDMInterface(&TpdOrgTreeRef::Class());
        auto *own = dynamic_cast<IDMOrgTreeRef *>(dm);
        if (!own)
            throw Exception(QStringLiteral("Interface not supported"));
        own->SelectByOrg(org);
        list->LoadItems(&TpdOrgTreeRef::Class(), dm);
    });
}

TSQLpdOrgTreeRef::TSQLpdOrgTreeRef(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdOrgTreeRef::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("TreeID"), 0, 0, QStringLiteral("org_tree"), QStringLiteral("tree_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QStringLiteral("org"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
}

void TSQLpdOrgTreeRef::SelectByTreeCode(int code)
{
    OpenSelect(this,
               QStringLiteral("select org_tree_ref.id, org_tree_ref.org_id, org_tree_ref.tree_id from org_tree_ref, "
                              "org_tree where org_tree_ref.tree_id=org_tree.id and code=")
                   + QString::number(code),
               {});
}

void TSQLpdOrgTreeRef::SelectByOrg(const TpdOrg *org)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where org_id=") + IDToStr(org ? org->GetID() : TObjectID()),
               {});
}

void TSQLpdOrgTreeRef::SelectByOrgKodAndTreeName(const QString &kod, const QString &treeName)
{
    // The last condition keeps an empty code from matching the organisations that have none, so a
    // key without a code finds nothing.
    OpenSelect(this,
               QStringLiteral("select r.* from org_tree_ref r join org_tree t on t.id = r.tree_id "
                              "join org o on o.org_id = r.org_id where upper(t.name) = :tree_name "
                              "and upper(o.kod) = :kod and o.kod <> ''"),
               {{QStringLiteral("tree_name"), UpperCp1251(treeName)}, {QStringLiteral("kod"), UpperCp1251(kod)}});
}

// --- values and attachments ---

void TpdOrgParamsValues::SetIsClosed(int value)
{
    if (!IsIdle())
        return;
    // A value is closed by writing the current user's name into CommitUser. Zero clears the name
    // and opens the value again, and without a session user the name is left empty as well.
    SetCommitUser(value != 0 && SessionUser() ? SessionUser()->Name() : QString());
}

TdmOrgParamsValues::TdmOrgParamsValues(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdOrgParamsValues::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("OrgParamsId"), 0, 0, QStringLiteral("org_params"),
                      QStringLiteral("org_params_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("org"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("Fvalue"), 0, 500, QString(), QStringLiteral("fvalue"));
    CreateSyncedParam(pd, QStringLiteral("FvalueID"), 0, 0, QString(), QStringLiteral("fvalue_id"));
    CreateSyncedParam(pd, QStringLiteral("InsertUser"), 0, 32, QString(), QStringLiteral("insert_user"));
    CreateSyncedParam(pd, QStringLiteral("CommitUser"), 0, 32, QString(), QStringLiteral("commit_user"));
}

void TpdOrgParamsAndTree::CheckFilled() const
{
    // An attachment joins a parameter to a tree node and has no meaning with either end missing.
    if (OrgParamsId().isNull() || OrgTreeId().isNull())
        throw Exception(QStringLiteral("Запись не заполнена."));
}

TdmOrgParamsAndTree::TdmOrgParamsAndTree(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdOrgParamsAndTree::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("OrgParamsId"), 0, 0, QStringLiteral("org_params"),
                      QStringLiteral("org_params_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgTreeId"), 0, 0, QStringLiteral("org_tree"), QStringLiteral("org_tree_id"));
    CreateSyncedParam(pd, QStringLiteral("FlOb"), 0, 1, QString(), QStringLiteral("fl_ob"));
    CreateSyncedParam(pd, QStringLiteral("FlUniq"), 0, 18, QString(), QStringLiteral("fl_uniq"));
}

void RegisterOrganisations()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a repeated call adds neither the classes nor the schema
    // again.
    registered = true;
    RegisterPDClass(TpdOrg::Class(), TpdOrg::GetClassCaption());
    RegisterPDClass(TpdOrgTree::Class(), QString());
    RegisterPDClass(TpdOrgParams::Class(), TpdOrgParams::GetClassCaption());
    RegisterPDClass(TpdOrgParamsValues::Class(), QString());
    RegisterPDClass(TpdOrgParamsAndTree::Class(), TpdOrgParamsAndTree::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // From here on, a mapper is found through the class of the object; a class left out would have
    // none to load or save it.
    factory->RegisterClasses(TpdOrg::Class(), TSQLpdOrg::Class());
    factory->RegisterClasses(TpdOrgTree::Class(), TSQLpdOrgTree::Class());
    factory->RegisterClasses(TpdOrgTreeRef::Class(), TSQLpdOrgTreeRef::Class());
    factory->RegisterClasses(TpdOrgParams::Class(), TdmOrgParams::Class());
    factory->RegisterClasses(TpdOrgParamsValues::Class(), TdmOrgParamsValues::Class());
    factory->RegisterClasses(TpdOrgParamsAndTree::Class(), TdmOrgParamsAndTree::Class());
    RegisterOrgSchema();
}

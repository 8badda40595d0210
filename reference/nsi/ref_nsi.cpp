/*
 * Shared behaviour of the reference books: look-up by code, a uniqueness warning, deletion and
 * parent/child trees. Domain objects pass their work to the session's mapper, which opens a select
 * in its own dataset; FetchObject or LoadItems then reads from that dataset, so the select has to
 * come first. SelectApart serves checks that must leave that dataset alone. The tree classes load
 * their children once and keep the list, delete a subtree from the leaves up, and TpdObjectParent
 * also updates the parent's type_zap when a node is saved or deleted. RegisterNsiBase has to run
 * before classes are looked up through the session.
 */
#include "nsi/ref_nsi.h"

#include "script/shared_data.h"
#include "sql/sd_session.h"
#include "sql/sql_files.h"
#include "sql/sql_query.h"
#include "txt/fw_codepage.h"
#include "shell_states.h"

// --- statements with bound values ---

namespace {

// The map keys are the parameter names without the colon: key "kod" fills :kod in the statement.
void FillParams(TSQLParams &params, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        params.SetValue(it.key(), it.value());
}

} // namespace

std::unique_ptr<TSQLQuery> SelectApart(TSQLObjectBase *mapper, const QString &sql, const QVariantMap &values)
{
    std::unique_ptr<TSQLQuery> query(mapper->SQLSession()->CreateQuery());
    TSQLParams params;
    FillParams(params, values);
    // Passing a query of our own is what keeps the mapper's dataset untouched; OpenSelect passes
    // none and so replaces the mapper's current selection.
    mapper->ExecQueryParams(query.get(), sql, &params, QString());
    return query;
}

void OpenSelect(TSQLObjectBase *mapper, const QString &sql, const QVariantMap &values)
{
    TSQLParams params;
    FillParams(params, values);
    mapper->OpenQueryParams(sql, QString(), &params);
}

QVariant SelectValue(TSQLObjectBase *mapper, const QString &sql, const QVariantMap &values)
{
    std::unique_ptr<TSQLQuery> query = SelectApart(mapper, sql, values);
    // Without this test an empty result would go on to read a column of a row that is not there.
    // The invalid QVariant lets the caller tell "no row" from a value.
    if (query->IsEmpty())
        return QVariant();
    query->First();
    return query->RawValue(0);
}

QVariant IDValue(TObjectID id)
{
    return QVariant(qlonglong(id.toInt()));
}

// --- TpdBaseNsi ---

void TpdBaseNsi::SetKod(const QString &value)
{
    // The last argument turns on the referenced-object rule; StoreKod leaves it out to store a
    // code plainly.
    SetStringValue(m_kod, value, true);
}

QString TpdBaseNsi::ConditionName()
{
    // The identifier is tested first, so that a record without a condition never asks for the
    // object or reads through it.
    return ConditionID().isNull() ? QString() : Condition()->Name();
}

int TpdBaseNsi::ConditionIconIndex()
{
    // No state, no picture: index 0 is a state's picture like any other.
    return ConditionID().isNull() ? -1 : Condition()->IconIndex();
}

bool TpdBaseNsi::LoadByKeyValue(const QVariant &value)
{
    // SelectByKod and FetchObject share the mapper's dataset, so no other select of this mapper
    // may come between them.
    MapperInterface<IDMBaseNsi>(this)->SelectByKod(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

void TpdBaseNsi::Delete()
{
    // When the import check answers false the record stays and nothing is raised here, so a caller
    // cannot take the return from Delete as proof of deletion.
    TDMObject *dm = GetDMObject();
    if (CheckDeleteImported(GetSession(), dm->TableName(), ImportedReference, false, GetID()))
        TPDObject::Delete();
}

void TpdBaseNsi::CheckKodUnique()
{
    // A record linked to another one as its duplicate is left out: it gets neither a generated
    // code nor a warning.
    if (!m_linkID.isNull())
        return;
    if (m_kod.isEmpty()) {
        // The code is made from the identifier, which a new record gets only by being saved.
        // SetModified makes sure that Save has something to do even if no field was touched. With
        // identifier 57 the code becomes "57"; it is set after this Save, so storing it is left to
        // a later one.
        if (!HasID()) {
            SetModified(true);
            Save();
        }
        SetKod(IDToStr(GetID()));
    }
    // A generated code is checked as well, since another record may already have that number typed
    // in as its code.
    if (MapperInterface<IDMBaseNsi>(this)->KodExists(Kod(), GetID()))
        ShowTrayHint(QStringLiteral("Внимание"), QStringLiteral("Код не уникален."), 3);
}

QString TpdBaseNsi::GetPropertyNsiKind(const QString &) const
{
    return QString();
}

// --- TdmBaseNsi ---

TdmBaseNsi::TdmBaseNsi(TDMSession *session, const QString &tableName, const QString &keyName,
                       const QMetaObject *pdClass)
    : TSQLObject3(session), m_tableName(tableName), m_keyName(keyName)
{
    // Each call ties a published property of pdClass to a column, so the property names must match
    // the Q_PROPERTY names exactly. The column may be named differently, as GUID is kept in fguid.
    // LinkID names the book's own table as its target, because a duplicate is linked to a record
    // of the same book.
    CreateSyncedParam(pdClass, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pdClass, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    CreateSyncedParam(pdClass, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pdClass, QStringLiteral("GUID"), 0, 50, QString(), QStringLiteral("fguid"));
    CreateSyncedParam(pdClass, QStringLiteral("ConditionID"), 0, 0, QString(), QStringLiteral("condition_id"));
    CreateSyncedParam(pdClass, QStringLiteral("LinkID"), 0, 0, tableName, QStringLiteral("link_id"));
}

bool TdmBaseNsi::KodExists(const QString &kod, TObjectID id)
{
    // Both sides are compared in upper case: the column by the database, the value by UpperCp1251.
    // The second test keeps a record from clashing with itself. For an unsaved record it reads "<>
    // 0", which is true for every stored identifier; a bound NULL would make it true for none and
    // hide all duplicates.
    const QString sql = GetSelectAllSQL() + QStringLiteral(" where upper(kod) = :kod and ") + GetIDFieldName()
                        + QStringLiteral(" <> :id");
    return !SelectApart(this, sql, {{QStringLiteral("kod"), UpperCp1251(kod)}, {QStringLiteral("id"), IDValue(id)}})
                ->IsEmpty();
}

void TdmBaseNsi::SelectByKod(const QString &kod)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(kod) = :kod"),
               {{QStringLiteral("kod"), UpperCp1251(kod)}});
}

QString TdmBaseNsi::GetConditionFilter()
{
    // The text begins with "and", so it can only follow an existing where clause. NULL is tested
    // separately because "NULL not in (...)" is not true in SQL, and records without a condition
    // would otherwise vanish.
    return QStringLiteral(" and (condition_id is null  or condition_id not in (select flow_condition_id ID from "
                          "flow_condition where type_condition = 1 and type_object=2))");
}

// --- TpdFormBaseNsi ---

void TpdFormBaseNsi::SetKod(const QString &value)
{
    if (m_kod == value)
        return;
    // The key is offered as the pair of table name and code, since a code alone does not identify
    // a row of BASE_NSI. If AssignKeyValue takes it, this object's own code must not be
    // overwritten and the setter ends here.
    if (AssignKeyValue(QVariantList{m_tableName, value}))
        return;
    m_kod = value;
    SetModified(true);
}

QVariant TpdFormBaseNsi::GetKeyValue() const
{
    return QVariantList{m_tableName, m_kod};
}

void TpdFormBaseNsi::SetKeyValue(const QVariant &value)
{
    const QVariantList key = value.toList();
    // The table name has to be set before the code, because SetKod builds its key from
    // m_tableName. A list that is too short yields invalid values here, not an index out of range.
    SetTableName(Variant::ToString(key.value(0)));
    SetKod(Variant::ToString(key.value(1)));
}

bool TpdFormBaseNsi::LoadByKeyValue(const QVariant &value)
{
    // The whole [TableName, Kod] list goes into the one parameter KodValue. The query is opened
    // first, then FetchObject reads its row into this object.
    OpenClassSQLFile(GetSession(), &GetClass(), nullptr, value, QStringLiteral("KodValue"),
                     QStringLiteral("LoadByKodValue"));
    return GetDMInterface()->FetchObject(this);
}

TdmBaseBaseNsi::TdmBaseBaseNsi(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFormBaseNsi::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("GUID"), 0, 50, QString(), QStringLiteral("GUID"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 50, QString(), QStringLiteral("table_name"));
    CreateSyncedParam(pd, QStringLiteral("NsiName"), 0, 250, QString(), QStringLiteral("nsi_name"));
    // Property NsiFilter1 goes to column nsi_filter_1, and so on up to 5. The bound must agree
    // with the published properties and with the size of m_filter.
    for (int i = 1; i <= 5; ++i) {
        CreateSyncedParam(pd, QStringLiteral("NsiFilter%1").arg(i), 0, 250, QString(),
                          QStringLiteral("nsi_filter_%1").arg(i));
    }
    CreateSyncedParam(pd, QStringLiteral("NsiID"), 0, 0, QString(), QStringLiteral("nsi_id"));
    CreateSyncedParam(pd, QStringLiteral("IconIndex"), 0, 9, QString(), QStringLiteral("icon_index"));
}

// --- trees ---

QString ParentCondition(TObjectID parentId)
{
    return HierarchyParentCondition(parentId);
}

namespace {

// The select of the rows under a parent satisfying a condition.
QString ChildrenSQL(TSQLObjectBase *mapper, const QString &condition, TObjectID parentId)
{
    // "0=0" gives the following "and" a left side when there is no condition. For parent 5 the
    // tail becomes " where 0=0 and parent_id = 5"; the blank after "and" comes from
    // ParentCondition.
    const QString where = condition.isEmpty() ? QStringLiteral("0=0") : condition;
    return mapper->GetSelectAllSQL() + QStringLiteral(" where ") + where + QStringLiteral(" and")
           + ParentCondition(parentId);
}

// Every child of the list, with its own subtree, goes before the parent.
void DeleteChildren(TPDList *children)
{
    children->DeleteAll();
    children->SaveAll();
}

} // namespace

void TpdObjectParented::SetParentId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value);
}

TpdObjectParented *TpdObjectParented::GetParent()
{
    return static_cast<TpdObjectParented *>(GetRefObject(GetClass(), m_parent, m_parentId));
}

QString TpdObjectParented::ParentName()
{
    return ParentId().isNull() ? QString() : GetParent()->Name();
}

QString TpdObjectParented::GetKodFieldName() const
{
    // A derived class whose code field is asked for must override this, since
    // HierarchyKodFieldName calls it too.
    throw Exception(QStringLiteral("Name field for Kod must be defined"));
}

TpdObjectParentedList *TpdObjectParented::GetChildren()
{
    // The list is read once and then kept, so later changes in the database do not show in it.
    // Check HasID before calling: an object without an identifier would ask for parent 0, which
    // selects the root rows of the whole table.
    if (!m_children)
        m_children = TpdObjectParentedList::CreateChildren(this, QString(), GetID(), &GetClass());
    return m_children;
}

void TpdObjectParented::Delete()
{
    TSaveScope scope(GetSession());
    // An unsaved node has no children, and going on would load the root rows and delete them. The
    // children go before the node itself, and Done is reached only if neither step raised.
    if (HasID())
        DeleteChildren(GetChildren());
    TPDObject::Delete();
    scope.Done();
}

TpdObjectParentedList *TpdObjectParentedList::CreateChildren(TFWObject *owner, const QString &condition,
                                                             TObjectID parentId, const TPDClass *pdClass)
{
    // GetClass of the caller arrives as pdClass, so the rows come from the concrete book's mapper.
    // That mapper must implement IDMObjectParented, or the list is freed and an exception is
    // raised.
    return CreateListFromMapper<IDMObjectParented, TpdObjectParentedList>(
        owner, pdClass, [&](IDMObjectParented *dm) { dm->SelectChildren(condition, parentId); });
}

TpdObjectParentedList *TpdObjectParentedList::CreateWhere(TFWObject *owner, const QString &condition,
                                                          const TPDClass *pdClass)
{
    return CreateListFromMapper<IDMObjectParented, TpdObjectParentedList>(
        owner, pdClass, [&](IDMObjectParented *dm) { dm->SelectGroups(condition); });
}

TpdObjectParent *TpdObjectParent::GetParent()
{
    return static_cast<TpdObjectParent *>(GetRefObject(GetClass(), m_parent, m_parentId));
}

void TpdObjectParent::SetParentId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value);
}

TpdObjectParentList *TpdObjectParent::GetChildren()
{
    if (!m_children)
        m_children = TpdObjectParentList::CreateChildren(this, QString(), GetID(), &GetClass());
    return m_children;
}

void TpdObjectParent::Delete()
{
    TSaveScope scope(GetSession());
    // The same guard as in TpdObjectParented::Delete: without an identifier the children would be
    // the root rows.
    if (HasID())
        DeleteChildren(GetChildren());
    TPDObject::Delete();
    scope.Done();
}

// Gives null for a root node and for a parent that is not yet saved, so callers write type_zap
// only to a row that exists.
TpdObjectParent *TpdObjectParent::StoredParent()
{
    if (ParentId().isNull())
        return nullptr;
    TpdObjectParent *parent = GetParent();
    return parent->HasID() ? parent : nullptr;
}

void TpdObjectParent::BeforeSave()
{
    TPDObject::BeforeSave();
    if (TpdObjectParent *parent = StoredParent()) {
        parent->SetTypeZap(1);
        parent->Save();
    }
}

void TpdObjectParent::BeforeDelete()
{
    TPDObject::BeforeDelete();
    // The pointer is cleared along with the list, so that a later GetChildren reads anew and does
    // not return a freed list.
    if (m_children) {
        m_children->Free();
        m_children = nullptr;
    }
    if (TpdObjectParent *parent = StoredParent()) {
        // The parent's children are read again: this object is still among them.
        TpdObjectParentList *siblings =
            TpdObjectParentList::CreateChildren(this, QString(), parent->GetID(), &GetClass());
        const int count = siblings->GetCount();
        siblings->Free();
        // A count of 1 means this object is the only child, so the parent stops being a group and
        // gets 0. With a count of 3, two others remain and it stays 1.
        parent->SetTypeZap(count == 1 ? 0 : 1);
        parent->Save();
    }
}

namespace {

IDMObjectParent *TreeMapper(TDMSession *session)
{
    // The mapper is looked up for the base class, not for a concrete book, so the tree filters
    // depend on the registration in RegisterNsiBase. A null mapper also fails the cast and raises.
    auto *tree = dynamic_cast<IDMObjectParent *>(session->GetDMObjectForClass(&TpdObjectParent::Class()));
    if (!tree)
        throw Exception(QStringLiteral("Interface not supported"));
    return tree;
}

} // namespace

void TpdObjectParent::GetTreeFilter(TDMSession *session, QString &condition, TObjectID parentId)
{
    TreeMapper(session)->GetParentCondition(condition, parentId);
}

void TpdObjectParent::GetTreeNotFilter(TDMSession *session, QString &condition)
{
    TreeMapper(session)->GetNotGroupCondition(condition);
}

TpdObjectParentList *TpdObjectParentList::CreateChildren(TFWObject *owner, const QString &condition,
                                                         TObjectID parentId, const TPDClass *pdClass)
{
    return CreateListFromMapper<IDMObjectParent, TpdObjectParentList>(
        owner, pdClass, [&](IDMObjectParent *dm) { dm->SelectChildren(condition, parentId); });
}

TdmObjectParent::TdmObjectParent(TDMSession *session, const QString &tableName, const QString &keyName,
                                 const QMetaObject *pdClass)
    : TSQLObject3(session), m_tableName(tableName), m_keyName(keyName)
{
    CreateSyncedParam(pdClass, QStringLiteral("TypeZap"), 0, 9, QString(), QStringLiteral("type_zap"));
    // The parent column refers to the same table the node is stored in.
    CreateSyncedParam(pdClass, QStringLiteral("ParentId"), 0, 0, tableName, QStringLiteral("parent_id"));
}

void TdmObjectParent::SelectChildren(const QString &condition, TObjectID parentId)
{
    // No values are bound, because ParentCondition writes the identifier into the text itself.
    TSQLParams none;
    OpenQueryParams(ChildrenSQL(this, condition, parentId), QString(), &none);
}

void TdmObjectParent::GetParentCondition(QString &condition, TObjectID parentId)
{
    // The text passed in is replaced, not extended.
    condition = ParentCondition(parentId);
}

void TdmObjectParent::GetNotGroupCondition(QString &condition)
{
    condition = HierarchyNotGroupText();
}

// --- the hierarchy of the folder forms ---

bool TpdObjectParented::HierarchyHasChildren()
{
    // The first call loads the children; the identifier test also keeps an unsaved node from
    // counting the root rows as its own.
    return HasID() && GetChildren()->GetCount() > 0;
}

TPDList *TpdObjectParented::CreateHierarchyChildren(TFWObject *owner, const QString &condition, TObjectID parentId)
{
    return TpdObjectParentedList::CreateChildren(owner, condition, parentId, &GetClass());
}

TPDList *TpdObjectParented::CreateHierarchyList(TFWObject *owner, const QString &condition)
{
    return TpdObjectParentedList::CreateWhere(owner, condition, &GetClass());
}

QString TpdObjectParent::HierarchyName() const
{
    return GetPropValueByPath(const_cast<TpdObjectParent *>(this), QStringLiteral("Name")).toString();
}

bool TpdObjectParent::HierarchyHasChildren()
{
    return HasID() && GetChildren()->GetCount() > 0;
}

QString TpdObjectParent::HierarchyTreeCondition(TObjectID parentId)
{
    QString condition;
    GetTreeFilter(GetSession(), condition, parentId);
    return condition;
}

QString TpdObjectParent::HierarchyNotGroupCondition()
{
    QString condition;
    GetTreeNotFilter(GetSession(), condition);
    return condition;
}

TPDList *TpdObjectParent::CreateHierarchyChildren(TFWObject *owner, const QString &condition, TObjectID parentId)
{
    return TpdObjectParentList::CreateChildren(owner, condition, parentId, &GetClass());
}

TPDList *TpdObjectParent::CreateHierarchyList(TFWObject *owner, const QString &condition)
{
    // The folders, as the tree shows them.
    const QString folders = QStringLiteral("type_zap = 1");
    // The brackets keep an "or" in the condition from escaping the folder test: "a or b" becomes
    // "(a or b) and type_zap = 1", whereas without them any row satisfying a would pass, folder or
    // not.
    return TPDList::CreateByFilter(
        owner, condition.isEmpty() ? folders : QStringLiteral("(") + condition + QStringLiteral(") and ") + folders,
        &GetClass());
}

// --- registration ---

void RegisterNsiBase()
{
    RegisterPDClass(TpdBaseNsi::Class(), TpdBaseNsi::GetClassCaption());
    RegisterPDClass(TpdFormBaseNsi::Class(), TpdFormBaseNsi::GetClassCaption());
    RegisterPDClass(TpdObjectParented::Class(), QString());
    RegisterPDClass(TpdObjectParent::Class(), QString());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Only the generic book and TpdObjectParent are paired with a mapper here. The second pairing
    // is the one TreeMapper finds, although that mapper has an empty table name.
    factory->RegisterClasses(TpdFormBaseNsi::Class(), TdmBaseBaseNsi::Class());
    factory->RegisterClasses(TpdObjectParent::Class(), TdmObjectParent::Class());
}

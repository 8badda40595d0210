/*
 * Shows and changes organisation memberships and parameter values in embedded grids. The group
 * frame turns picked or selected rows into ids, writes or deletes one membership per id inside a
 * single transaction, then emits Changed so that its host can reload. The frame for one
 * organisation and one parameter keeps its own query in m_rows: an edit loads the value object by
 * the current row's id, saves it and runs the query again. Session and ids must be set before
 * these operations, because RequireSession and the queries read them at call time.
 */
#include "org/ref_org_frames.h"

#include "dataset/pd_list_dataset.h"
#include "form_base.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "nsi/ref_id_variant.h"
#include "org/ref_org.h"
#include "org/ref_org_dlg.h"
#include "reference_pickers.h"
#include "sql/sql_files.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>

// --- the organisations of a group ---

TFrameOrg::TFrameOrg(QWidget *parent) : TFrameObjectGrid(parent)
{
    setObjectName(QStringLiteral("FrameOrg"));
    AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), TFieldType::String, TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Kod"), QStringLiteral("Kod"), TFieldType::String, TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Страна"), QStringLiteral("CountryName"), TFieldType::String, TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Город"), QStringLiteral("City.Name"), TFieldType::String, TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Owner"), QStringLiteral("Owner"), TFieldType::String, TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("ChangeTime"), QStringLiteral("ChangeTime"), TFieldType::DateTime,
              TGridColumnKind::DateTime, true);
    // Rows here stand for membership of the group, so they are added and removed but not edited in
    // place.
    Action(QStringLiteral("aEdit"))->setVisible(false);
}

void TFrameOrg::InsertExecute()
{
    TSelectParams params;
    params.Session = RequireSession(m_session);
    params.KeyField = QStringLiteral("ID");
    params.MultiSelect = true;
    params.ListNumber = 8;
    params.FilterValue = IDToStr(m_treeId);
    if (!SelectFromReferenceBook(6001, params)) {
        // The picker may have worked in the session: its work ends here too.
        TTransactionGuard ended(RequireSession(m_session));
        ended.Commit();
        return;
    }
    // The picker may return one key or several. A list holding 5 and 7 gives two ids, while a
    // plain 5 has to take the else branch, because toList() of a scalar is empty.
    QList<TObjectID> picked;
    const QVariantList many = params.KeyValue.toList();
    if (params.KeyValue.metaType().id() == QMetaType::QVariantList ||
        params.KeyValue.metaType().id() == QMetaType::QStringList) {
        for (const QVariant &id : many)
            picked << StrToID(Variant::ToString(id));
    } else {
        picked << StrToID(Variant::ToString(params.KeyValue));
    }
    AddOrgs(picked);
}

void TFrameOrg::AddOrgs(const QList<TObjectID> &orgs)
{
    TDMSession *session = RequireSession(m_session);
    TTransactionGuard transaction(session);
    for (TObjectID org : orgs) {
        // A null id would produce a reference to no organisation, so it is passed over and the
        // remaining ids still go in.
        if (org.isNull())
            continue;
        TFWPtr<TpdOrgTreeRef> ref(TFWObject::Create<TpdOrgTreeRef>(session));
        ref->SetTreeID(m_treeId);
        ref->SetOrgID(org);
        ref->Save();
    }
    // Reached only when every Save has returned normally; an exception leaves the function before
    // both the commit and the signal.
    transaction.Commit();
    emit Changed();
}

void TFrameOrg::DeleteExecute()
{
    const QList<TPDObject *> selected = SelectedObjects();
    if (selected.isEmpty())
        return;
    if (FormAsk(sMs_Question, sMs_Del_Question, TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return;
    // Plain ids are collected first, so the removal and any reload behind Changed do not depend on
    // the row objects still existing.
    QList<TObjectID> orgs;
    for (TPDObject *org : selected)
        orgs << org->GetID();
    RemoveOrgs(orgs);
}

void TFrameOrg::RemoveOrgs(const QList<TObjectID> &orgs)
{
    TDMSession *session = RequireSession(m_session);
    TTransactionGuard transaction(session);
    // The values and the names are parallel lists: the organisation goes with OrgID and the group
    // with TreeID. Swapping one list without the other would address a different membership.
    for (TObjectID org : orgs)
        OpenClassSQLFile(session, &TpdOrg::Class(), nullptr, QVariantList{IDVar(org), IDVar(m_treeId)},
                         QVariantList{QStringLiteral("OrgID"), QStringLiteral("TreeID")},
                         QStringLiteral("DeleteFromGroup"));
    transaction.Commit();
    emit Changed();
}

// --- an organisation's values ---

TFrameOrgParams::TFrameOrgParams(QWidget *parent) : TFrameObjectGrid(parent)
{
    setObjectName(QStringLiteral("FrameOrgParams"));
    AddColumn(QStringLiteral("Название"), QStringLiteral("OrgParams.NameRus"), TFieldType::String,
              TGridColumnKind::Text, true);
    Dataset()->SetStringWidth(500);
    const int value = AddColumn(QStringLiteral("Значение"), QStringLiteral("Fvalue"), TFieldType::String);
    Q_UNUSED(value);
}

// --- the values of one organisation and one parameter ---

TFrameOrgParams2::TFrameOrgParams2(QWidget *parent) : TFrameObjectGrid(parent)
{
    setObjectName(QStringLiteral("FrameOrgParams2"));
    AddColumn(QStringLiteral("Организация"), QStringLiteral("OrgName"), TFieldType::String, TGridColumnKind::Text,
              true);
    AddColumn(QStringLiteral("Название"), QStringLiteral("OrgParams"), TFieldType::String, TGridColumnKind::Text, true);
    m_valueColumn = AddColumn(QStringLiteral("Значение "), QStringLiteral("Fvalue"), TFieldType::String,
                              TGridColumnKind::Button, true);
    m_closedColumn = AddColumn(QStringLiteral("Check"), QStringLiteral("IsClosed"), TFieldType::Integer,
                               TGridColumnKind::Check, true);
    AddColumn(QStringLiteral("Владелец "), QStringLiteral("CommitUser"), TFieldType::String, TGridColumnKind::Text,
              true);
    // The rows come from a query: nothing is inserted or deleted here.
    Action(QStringLiteral("aInsert"))->setVisible(false);
    // The signal reports the clicked column, so clicks are compared with the index AddColumn
    // returned; inserting a column earlier in the constructor does not break this.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == m_valueColumn)
            Guarded([this] { PickCurrentValue(); });
    });
    connect(Grid(), &TGridView::rowDoubleClicked, this, [this](int row, int column) {
        if (column != m_closedColumn || !m_editMode || !m_rows || row < 0)
            return;
        // The new state is the opposite of the shown one: 1 becomes open, while 0, null or a
        // missing field counts as open and becomes closed.
        const TField *closed = m_rows->FindField(QStringLiteral("IsClosed"));
        Guarded([&] { SetCurrentClosed(!(closed && m_rows->ValueAt(row, closed).toInt() == 1)); });
    });
    // Must follow the AddColumn calls, since it uses m_closedColumn, which is still -1 before
    // them.
    SetEditMode(false);
}

TFrameOrgParams2::~TFrameOrgParams2()
{
    // Members are destroyed after this body, so the grid has to let go of the query here, before
    // m_rows deletes it.
    ShowDataSet(nullptr);
}

void TFrameOrgParams2::RefreshExecute()
{
    TDMSession *session = RequireSession(m_session);
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // The new query is opened in a local pointer. If opening throws, m_rows and the grid still
    // hold the previous rows.
    std::unique_ptr<TSQLQuery> rows(session->CreateQuery());
    OpenClassSQLFile(
        session, &TpdOrgParamsValues::Class(), rows.get(), QVariantList{IDVar(m_orgId), IDVar(m_orgParamId)},
        QVariantList{QStringLiteral("OrgID"), QStringLiteral("OrgParamID")}, QStringLiteral("CreateByOrgIDType"));
    // The grid is switched to the new query before m_rows is replaced, because the assignment
    // below deletes the old query and the grid would otherwise still point at it.
    ShowDataSet(rows.get());
    m_rows = std::move(rows);
}

void TFrameOrgParams2::SetEditMode(bool on)
{
    m_editMode = on;
    Action(QStringLiteral("aDelete"))->setVisible(on);
    TGridColumn closed = Grid()->Column(m_closedColumn);
    // Column() is taken into a local copy, so the changed flag has an effect only after
    // UpdateColumn hands the copy back.
    closed.Focusable = on;
    Grid()->UpdateColumn(m_closedColumn, closed);
}

TObjectID TFrameOrgParams2::CurrentRowID() const
{
    if (!m_rows || !m_rows->Active() || m_rows->IsEmpty())
        return TObjectID();
    // The view may be sorted or filtered, so the row index used on the query is the grid's source
    // row; a negative one means that no row is current and gives a null id.
    const int row = Grid()->CurrentSourceRow();
    const TField *id = m_rows->FindField(QStringLiteral("ID"));
    if (!id || row < 0)
        return TObjectID();
    return StrToID(Variant::ToString(m_rows->ValueAt(row, id)));
}

void TFrameOrgParams2::PickCurrentValue()
{
    const TObjectID id = CurrentRowID();
    if (id.isNull())
        return;
    // The query row serves only to find the id. The value itself is changed on an object loaded
    // for this call, which is why the rows are read again after Save.
    TFWPtr<TpdOrgParamsValues> value(TPDObject::CreateById<TpdOrgParamsValues>(RequireSession(m_session), id));
    if (!PickOrgParamValue(value.get(), RequireSession(m_session)))
        return;
    value->Save();
    RefreshExecute();
}

void TFrameOrgParams2::SetCurrentClosed(bool closed)
{
    const TObjectID id = CurrentRowID();
    // The mode is tested here as well as in the double-click handler, because this method is
    // public and can be called directly.
    if (id.isNull() || !m_editMode)
        return;
    TFWPtr<TpdOrgParamsValues> value(TPDObject::CreateById<TpdOrgParamsValues>(RequireSession(m_session), id));
    value->SetIsClosed(closed ? 1 : 0);
    value->Save();
    RefreshExecute();
}

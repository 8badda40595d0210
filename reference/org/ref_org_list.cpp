/*
 * Drives the organisation list: group tabs, numbered lists, the card, group membership, links
 * between duplicates and the XML exchange. The form registers its classes with the list
 * controller, whose behaviour object calls back to build the SQL condition, choose a numbered list
 * and open records. The active tab's group becomes part of the condition, so changing a tab simply
 * refreshes the list. Group and link changes run in one transaction and refresh after the commit.
 * The menu handlers do the asking, while the methods they call take ready ids or file names and
 * can run without dialogs.
 */
#include "org/ref_org_list.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "nsi/ref_id_variant.h"
#include "org/ref_org.h"
#include "org/ref_org_books.h"
#include "org/ref_org_dlg.h"
#include "org/ref_org_frames.h"
#include "org/ref_org_xml.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_file_list.h"
#include "shell_session.h"
#include "shell_states.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// A function-local static exists from its first use, so the handler can be set at any point of
// start-up. While it is empty, the Qt file dialogs are used.
TOrgXmlFileAsk &XmlFileAsk()
{
    static TOrgXmlFileAsk ask;
    return ask;
}

QString AskXmlFile(QWidget *owner, bool save)
{
    if (XmlFileAsk())
        return XmlFileAsk()(owner, save);
    // The export asks where to save: a file that does not exist yet is the rule.
    if (save)
        return QFileDialog::getSaveFileName(owner, QString(), QString(), QStringLiteral("*.xml"));
    return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("*.xml"));
}

// The organisations of a named query file of table org.
TPDList *OrgListBySQLFile(TDMSession *session, const QString &query, const QVariantList &values,
                          const QVariantList &names)
{
    return TPDList::CreateBySQLFile<TpdOrgList>(session, &TpdOrg::Class(), values, names, query);
}

TPDList *AllOrgs(TDMSession *session)
{
    return TPDList::CreateAll<TpdOrgList>(session, &TpdOrg::Class());
}

// The group of a tab, kept in its data (0: no group filter).
TObjectID TabGroup(const QTabBar *tabs, int index)
{
    // The number is stored as tab data rather than derived from the tab's position, so the tab
    // order carries no meaning for the filter.
    return TObjectID::fromInt(tabs->tabData(index).toLongLong());
}

} // namespace

void SetOrgXmlFileAsk(TOrgXmlFileAsk ask)
{
    XmlFileAsk() = std::move(ask);
}

TFormOrg::TFormOrg(QWidget *owner) : TFormBaseCxGridNSI(owner)
{
    // Both classes must be in place before records are shown: EditRecord casts the controller's
    // current object to TpdOrg without a check.
    ListController().SetObjectClass(&TpdOrg::Class());
    ListController().SetListClass(&TpdOrgList::Class());
    setWindowTitle(QStringLiteral("Контрагенты"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Страна"), QStringLiteral("CountryName"));
    AddDesignedColumn(QStringLiteral("Город"), QStringLiteral("CityName"));

    m_groupTabs = new QTabBar(ClientArea());
    m_groupTabs->setObjectName(QStringLiteral("tcGroups"));
    // The tabs go above the grid only when the client area has a vertical box layout; with another
    // layout they remain a plain child widget.
    if (auto *layout = qobject_cast<QVBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(0, m_groupTabs);
    // Connected while the bar is still empty. Later code that fills the bar must block its
    // signals, or each change of the current tab would start a refresh.
    connect(m_groupTabs, &QTabBar::currentChanged, this,
            [this](int) { Guarded([this] { RefreshExecute(true); }); });

    // Creates an action that is reachable by name through m_actions even when there is no main
    // menu. The member pointer is captured by value in the outer lambda, because this helper's
    // parameters are gone by the time the action fires.
    auto addAction = [this](const QString &name, const QString &caption, void (TFormOrg::*slot)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
        m_actions.insert(name, action);
        if (m_mainMenu)
            m_mainMenu->addAction(action);
        return action;
    };
    if (m_mainMenu)
        m_mainMenu->addSeparator();
    addAction(QStringLiteral("aExcludeFromGroup"), QStringLiteral("Исключить из группы"),
              &TFormOrg::ExcludeFromGroupExecute);
    addAction(QStringLiteral("aIncludeInGroup"), QStringLiteral("Включить в группу"), &TFormOrg::IncludeInGroupExecute);
    addAction(QStringLiteral("aExportXml"), QStringLiteral("Экспортировать в XML"), &TFormOrg::ExportXmlExecute);
    addAction(QStringLiteral("aImportXml"), QStringLiteral("Импортировать из XML"), &TFormOrg::ImportXmlExecute);
    if (QMenu *links = LinkMenu()) {
        QAction *edit = links->addAction(QStringLiteral("Редактирование (F4)"));
        edit->setObjectName(QStringLiteral("pmEditLink"));
        edit->setShortcut(QKeySequence(Qt::Key_F4));
        // Limits F4 to this form and its child widgets, so the key stays free for other windows.
        edit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(edit, &QAction::triggered, this, [this] { Guarded([this] { EditLinkedExecute(); }); });
        m_actions.insert(QStringLiteral("pmEditLink"), edit);
    }
    OnViewRecord = [this] { ViewExecute(); };

    // The current organisation's values under the grid; the frame keeps a
    // list of its own, read for the row's identifier (object and SQL mode alike).
    m_params = new TFrameOrgParams(this);
    // Stays hidden until FormShow hands the frame to its detail adapter.
    m_params->hide();
}

TFormOrg::~TFormOrg() = default;

void TFormOrg::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    // The form can be shown more than once, but the adapter is created only the first time; a
    // second one would compete for the same frame.
    if (m_paramsAdapter)
        return;
    m_paramsAdapter =
        TDetailAdapter::Create<TObjectFrameAdapter>(this, true, m_params, [this](TFormBaseCxGrid *) -> TPDList * {
            // Runs whenever the adapter asks for the detail list, so the id is read from the row
            // that is current then. Without a current row there is no list.
            const TObjectID id = StrToID(Variant::ToString(ListController().CurrentID()));
            return id.isNull() ? nullptr : TpdOrgParamsValuesList::CreateNotClosed(GetSession(), id);
        });
    DetailAdapter = m_paramsAdapter.get();
}

void TFormOrg::InitWithParams(TParamsBase *params, const QString &key)
{
    // The caller's list number chooses the numbered list.
    if (auto *grid = dynamic_cast<TParamsCxGrid *>(params))
        if (grid->ListNumber != -100)
            ListController().ListNumber = grid->ListNumber;
    TFormBaseCxGridNSI::InitWithParams(params, key);
}

void TFormOrg::BuildGroupTabs()
{
    // Adding the first tab changes the current index, which would trigger a refresh from inside
    // the condition that is being built. The blocker prevents that until the method returns.
    QSignalBlocker block(m_groupTabs);
    while (m_groupTabs->count() > 0)
        m_groupTabs->removeTab(0);
    TFWPtr<TpdOrgTreeList> groups(TPDList::CreateAll<TpdOrgTreeList>(GetSession(), &TpdOrgTree::Class()));
    for (int i = 0; i < groups->GetCount(); ++i) {
        // The first node (the root) is the tab of every organisation.
        const int tab = m_groupTabs->addTab(i == 0 ? QStringLiteral("Все") : groups->Item(i)->Name());
        // The first tab gets 0 although the root has an id of its own, so it adds no membership
        // condition and also shows organisations that are in no group.
        m_groupTabs->setTabData(tab, i == 0 ? QVariant(qlonglong(0)) : QVariant(groups->Item(i)->GetID().toInt()));
    }
}

TObjectID TFormOrg::ActiveGroup() const
{
    // An empty bar has the index -1, which is treated like the first tab: no group.
    const int index = m_groupTabs->currentIndex();
    return index < 0 ? TObjectID() : TabGroup(m_groupTabs, index);
}

// Links the list controller to this form: the overrides reach the form's tabs and card through
// Owner() and the session, list number and current object through List().
class TFormOrg::TBehaviour : public TFormBehaviour<TFormOrg, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    QString WhereCondition() override;
    TPDList *CreateNumberedList() override;
    void InsertRecord(bool copy) override;
    void EditRecord() override;
};

std::unique_ptr<TListBehaviour> TFormOrg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormOrg::TBehaviour::WhereCondition()
{
    // The tabs are filled here because this needs a session. It happens once, before the active
    // group is read below; an already filled bar is left alone, so the user's choice survives a
    // refresh.
    if (Owner().m_groupTabs->count() == 0 && List().Session())
        Owner().BuildGroupTabs();
    // The pieces are appended in order to the base condition. The group part starts with " and ",
    // so it relies on a condition standing before it.
    QString result = TFormBaseCxGridNSI::TBehaviour::WhereCondition();
    // The user's own part of the condition: a site script of the shared data.
    QString script = QStringLiteral("SQL\\ORG\\FilterByMolId.sql");
    // Outside packed mode the script is looked up below the reports folder; in packed mode the
    // relative name is used as it is.
    if (!PackedMode)
        script = ReportsFolder + QLatin1Char('\\') + script;
    // The script is optional: without the file the condition simply has no user part. When it
    // runs, it receives the current user's name and the tree's id, or a null id when there is no
    // tree.
    if (SharedFilePresent(script)) {
        TPDObject *tree = GetOrgTree(List().Session());
        result += RunSQLScriptFile(script, QVariantList{QStringLiteral("User"), QStringLiteral("Tree")},
                                   QVariantList{ListServices().CurrentUserName(),
                                                IDVar(tree ? tree->GetID() : TObjectID())});
    }
    // For group 7 this adds " and org_id in (select org_id from org_tree_ref where tree_id=7)".
    // The subquery keeps an organisation from appearing twice, which a join on the references
    // could cause.
    const TObjectID group = Owner().ActiveGroup();
    if (!group.isNull())
        result += QStringLiteral(" and org_id in (select org_id from org_tree_ref where tree_id=") + IDToStr(group)
                  + QLatin1Char(')');
    return result;
}

TPDList *TFormOrg::TBehaviour::CreateNumberedList()
{
    TDMSession *session = List().Session();
    TParamsCxGrid *params = Owner().GridParams();
    const QVariant filter = params ? params->FilterValue : QVariant();
    // The filter's shape depends on the list number: an id for lists 1, 3, 11 and 13, a pair for 4
    // and 10, a node code for 5 and a name for 9. The converted id is meant only for the first
    // kind.
    const TObjectID filterId = StrToID(Variant::ToString(filter));
    const QVariantList empty{QString()};
    const QVariantList nullFilter{QStringLiteral("NullFilter")};
    // Each branch creates a new list for the caller. Numbers without a case, such as 8, go to the
    // base behaviour.
    switch (List().ListNumber) {
    case 1:
        return OrgListBySQLFile(session, QStringLiteral("CreateByTreeId"), {IDVar(filterId)}, {QStringLiteral("TreeId")});
    case 2:
        return TpdOrgList::CreateByPdr(session, GetPdrId());
    case 3: {
        // The group node is loaded just to read its Code. A node with Code 0 does not narrow the
        // list, so all organisations are returned; any other code leads to the members of the
        // node.
        const int code = TFWPtr<TpdOrgTree>(TPDObject::CreateById<TpdOrgTree>(session, filterId))->Code();
        if (code != 0)
            return OrgListBySQLFile(session, QStringLiteral("CreateByTreeId"), {IDVar(filterId)},
                                    {QStringLiteral("TreeId")});
        return AllOrgs(session);
    }
    case 4: {
        // The filter is a pair of city id and country. The query wants the city's name, so the id
        // is resolved first; with a null id the name stays empty and the country is passed alone.
        // value(n) makes a short list harmless, since it returns an invalid variant past the end.
        const QVariantList pair = filter.toList();
        QString city;
        const TObjectID cityId = StrToID(Variant::ToString(pair.value(0)));
        if (!cityId.isNull()) {
            city = TFWPtr<TpdCity>(TPDObject::CreateById<TpdCity>(session, cityId))->Name();
        }
        return OrgListBySQLFile(session, QStringLiteral("CreateByCity"), {city, Variant::ToString(pair.value(1))},
                                {QStringLiteral("City"), QStringLiteral("Country")});
    }
    case 5: {
        // Here the filter is a node's code, not its id: a filter of 12 looks for the node with
        // Code 12 and then lists by that node's id. Code 0 on the result counts as no node and
        // gives all organisations.
        TFWPtr<TpdOrgTree> node(TpdOrgTree::CreateByCode(session, Variant::ToString(filter).toInt()));
        const TObjectID id = node->Code() != 0 ? node->GetID() : TObjectID();
        if (!id.isNull())
            return OrgListBySQLFile(session, QStringLiteral("CreateByTreeId"), {IDVar(id)}, {QStringLiteral("TreeId")});
        return AllOrgs(session);
    }
    case 6:
        return OrgListBySQLFile(session, QStringLiteral("CreateForAvia"), empty, nullFilter);
    case 7:
        return OrgListBySQLFile(session, QStringLiteral("CreateForCarrier"), empty, nullFilter);
    case 9:
    case 10: return Owner().FindByValue(List().ListNumber, filter);
    case 11:
        return TPDList::CreateByFilterValues<TpdOrgList>(session, {QVariant::fromValue(filterId)},
                                                         QStringLiteral("CountryID"), &TpdOrg::Class());
    case 12:
        return OrgListBySQLFile(session, QStringLiteral("CreateForAviaByBSO"), empty, nullFilter);
    case 13:
        return OrgListBySQLFile(session, QStringLiteral("CreateByNotInTreeId"), {IDVar(filterId)},
                                {QStringLiteral("TreeId")});
    default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
}

// --- records through the card ---

TPDList *TFormOrg::FindByValue(int listNumber, const QVariant &value)
{
    TDMSession *session = GetSession();
    if (listNumber == 9)
        return TpdOrgList::CreateLikeName(session, Variant::ToString(value));
    if (listNumber == 10) {
        // The value is a pair of name and group id. The name goes through UpperCp1251 for this
        // query, whereas list 9 passes it as typed.
        const QVariantList pair = value.toList();
        return ListBySQLFile<TpdOrgList>(session, TpdOrg::Class(), QStringLiteral("CreateLikeNameByTree"),
                                         {{QStringLiteral("aName"), UpperCp1251(Variant::ToString(pair.value(0)))},
                                          {QStringLiteral("TreeID"), IDVar(StrToID(Variant::ToString(pair.value(1))))}},
                                         true);
    }
    return TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

TObjectID TFormOrg::AddNotFoundValue(const QVariant &value, const QVariant &extraValue)
{
    const QString name = Variant::ToString(value);
    if (name.isEmpty())
        return TObjectID();
    if (FormAsk(QStringLiteral("Вопрос"),
                QStringLiteral("Организация ") + name + QStringLiteral(" не найдена. Добавить?"),
                TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return TObjectID();
    // The record is saved before the card opens, so it already exists while the user edits it.
    // That is why every result other than erSaved must delete it again; otherwise a cancelled card
    // would leave an organisation holding only a name.
    TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(GetSession()));
    org->SetName(name);
    org->Save();
    TParamsEdit params;
    params.Session = GetSession();
    // The card borrows the object; org keeps ownership and has to outlive the dialog call.
    params.EditObject = org.get();
    params.EditMode = emAdd;
    params.ParamValue = extraValue;
    params.TreeNode = ListNode();
    if (ExecuteEditDialog(TFormOrgDlg::Class(), &params) != erSaved) {
        org->Delete();
        return TObjectID();
    }
    return org->GetID();
}

// The single way from this list to the card for adding, copying, editing and viewing; the modes
// differ only in the value passed in. The list's own filter value goes along, so the operation
// knows the context in which the list was opened.
bool TFormOrg::RunCard(int mode)
{
    TProcOperationsParams operation;
    operation.Session = GetSession();
    operation.Mode = mode;
    operation.Dataset = ListController().GridDataSet();
    operation.TreeNode = ListNode();
    operation.ObjectClass = &TpdOrg::Class();
    operation.DialogClass = &TFormOrgDlg::Class();
    TParamsCxGrid *params = GridParams();
    operation.Value = params ? params->FilterValue : QVariant();
    operation.RefreshAction = [this] { RefreshExecute(true); };
    // The starting state is handed out before Execute, so the card already opens with it.
    GiveNewRecordState(operation.GetObject(), mode);
    return operation.Execute();
}

void TFormOrg::TBehaviour::InsertRecord(bool copy)
{
    if (Owner().IsReadOnly() || List().ViewOnly)
        return;
    Owner().RunCard(copy ? emCopy : emAdd);
}

void TFormOrg::TBehaviour::EditRecord()
{
    TPDObject *object = List().CurrentObject();
    if (!object)
        return;
    auto *org = static_cast<TpdOrg *>(object);
    // An organisation without a condition id has no state to ask and goes straight to the card.
    // Otherwise the state is loaded first, and a refusal ends in a tray hint without opening
    // anything.
    if (!org->ConditionID().isNull()) {
        TFWPtr<TpdCondition> condition(TPDObject::CreateById<TpdCondition>(List().Session(), org->ConditionID()));
        const bool refused = condition->IsCanOpen() == 1 || condition->IsBlocked() == 1;
        if (refused) {
            ShowTrayHint(StateEditTitle, StateEditRefused, 3);
            return;
        }
    }
    Owner().RunCard(Owner().IsReadOnly() || List().ViewOnly ? emView : emEdit);
}

void TFormOrg::ViewExecute()
{
    if (ListController().CurrentObject())
        RunCard(emView);
}

// --- groups, links and the XML exchange ---

QList<TObjectID> TFormOrg::SelectedOrgIDs() const
{
    QList<TObjectID> ids;
    // Ids are taken from the rows rather than from loaded objects, so this does not depend on an
    // object existing for each row. Rows without an id are left out.
    for (int row : ListController().SelectedRows()) {
        const QVariant id = ListController().RowID(row);
        if (id.isValid() && !id.isNull())
            ids << TObjectID::fromInt(id.toLongLong());
    }
    return ids;
}

void TFormOrg::IncludeInGroup(TObjectID treeId)
{
    // All selected organisations share one transaction: the commit comes after the last Save, so
    // an exception midway never reaches it.
    TTransactionGuard transaction(GetSession());
    for (TObjectID org : SelectedOrgIDs()) {
        TFWPtr<TpdOrgTreeRef> ref(TFWObject::Create<TpdOrgTreeRef>(GetSession()));
        ref->SetTreeID(treeId);
        ref->SetOrgID(org);
        ref->Save();
    }
    transaction.Commit();
}

void TFormOrg::ExcludeFromGroup(TObjectID treeId)
{
    TTransactionGuard transaction(GetSession());
    for (TObjectID org : SelectedOrgIDs()) {
        // The field names and the values correspond by position: TreeID first, then OrgID.
        TFWPtr<TpdOrgTreeRef> ref(TPDObject::CreateByFilterValues<TpdOrgTreeRef>(
            GetSession(), QStringLiteral("TreeID;OrgID"), {QVariant::fromValue(treeId), QVariant::fromValue(org)}));
        // An organisation outside the group yields an object without an id. There is nothing to
        // delete for it, so a mixed selection is handled without an error.
        if (ref->HasID())
            ref->Delete();
    }
    transaction.Commit();
}

namespace {

// One group picked from reference book 6004; 0 when none was chosen.
TObjectID PickGroup(TDMSession *session)
{
    TSelectParams params;
    params.Session = session;
    if (!OrgReferencePick(TpdOrgTree::GetTreeNodeID(), params))
        return TObjectID();
    // The key may come as a list or as a single value, and just one group is used: a list of 12
    // and 15 gives 12. An empty list gives an invalid variant from value(0) instead of failing.
    const QVariant value = params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0)
                                                                                 : params.KeyValue;
    return StrToID(Variant::ToString(value));
}

} // namespace

void TFormOrg::IncludeInGroupExecute()
{
    const TObjectID group = PickGroup(GetSession());
    if (group.isNull())
        return;
    IncludeInGroup(group);
    RefreshExecute(true);
}

void TFormOrg::ExcludeFromGroupExecute()
{
    const TObjectID group = PickGroup(GetSession());
    if (group.isNull())
        return;
    ExcludeFromGroup(group);
    RefreshExecute(true);
}

void TFormOrg::AddLinkClick()
{
    TPDObject *current = ListController().CurrentObject();
    if (!current)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.ListNumber = 100;
    // The current organisation's id travels as the filter of list 100, and the chosen one becomes
    // the duplicate in AddLink.
    params.FilterValue = QVariant(current->GetID().toInt());
    if (!OrgReferencePick(TpdOrg::GetTreeNodeID(), params))
        return;
    const QVariant value = params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0)
                                                                                 : params.KeyValue;
    AddLink(StrToID(Variant::ToString(value)));
}

void TFormOrg::EditLinkedExecute()
{
    const TObjectID linked = CurrentLinkedID();
    if (!linked.isNull())
        EditObjectByDialogName(GetSession(), TpdOrg::GetTreeNodeID(), QStringLiteral("TFormOrgDlg"), linked);
}

void TFormOrg::AddLink(TObjectID duplicateId)
{
    TPDObject *current = ListController().CurrentObject();
    if (!current || duplicateId.isNull())
        return;
    // Makes the chosen organisation a duplicate of the current one: it receives the current id as
    // its link and loses all its own parameter values. Both changes share a transaction, so the
    // values are not deleted for good without the link being stored.
    TTransactionGuard transaction(GetSession());
    TFWPtr<TpdOrg> duplicate(TPDObject::CreateById<TpdOrg>(GetSession(), duplicateId));
    duplicate->SetLinkID(current->GetID());
    TFWPtr<TpdOrgParamsValuesList>(
        TPDList::CreateByFilterValues<TpdOrgParamsValuesList>(GetSession(), {QVariant::fromValue(duplicateId)},
                                                              QStringLiteral("OrgId"), &TpdOrgParamsValues::Class()))
        ->DeleteAllAndSave();
    duplicate->Save();
    transaction.Commit();
    // Comes after the commit, so the reloaded list shows the stored link.
    RefreshExecute(true);
}

void TFormOrg::ExportXml(const QString &fileName)
{
    const TXmlNode document = ExportOrgsXml(GetSession(), SelectedOrgIDs());
    // No document means nothing to export, and the method leaves before a file is created or an
    // existing one is truncated.
    if (document.isNull())
        return;
    // The extension is added once: a name chosen with it keeps it as it is.
    const QString target = fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
                               ? fileName
                               : fileName + QStringLiteral(".xml");
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(OrgsXmlData(document)) < 0)
        throw Exception(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ")
                        + file.errorString());
    ShowTrayHint(QStringLiteral("Экспорт в XML"), QStringLiteral("Сохранено в ") + target, 1);
}

void TFormOrg::ImportXml(const QString &fileName)
{
    QByteArray data;
    QFile file(fileName);
    // A name that is empty or cannot be opened leaves the data empty. The import is called all the
    // same, so the user gets its summary instead of silence.
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly))
        data = file.readAll();
    const TOrgImportResult result = ImportOrgsXml(GetSession(), data);
    ShowTrayHint(QStringLiteral("Импорт организации"), result.summary, 1);
    if (result.items == 0)
        return;
    // The refresh must come before LocateID, because the imported row can be found only once the
    // list contains it. With several imported organisations the cursor goes to the last one.
    RefreshExecute(true);
    ListController().LocateID(QVariant(result.lastId.toInt()));
}

void TFormOrg::ExportXmlExecute()
{
    // The selection is tested before the file question, so nobody is asked for a name when there
    // is nothing to write.
    if (SelectedOrgIDs().isEmpty())
        return;
    const QString name = AskXmlFile(this, true);
    if (name.isEmpty())
        return;
    ExportXml(name);
}

void TFormOrg::ImportXmlExecute()
{
    const QString name = AskXmlFile(this, false);
    if (name.isEmpty())
        return;
    ImportXml(name);
}

void RegisterOrgModule()
{
    static bool registered = false;
    if (registered)
        return;
    // The flag is set before the calls below, so a repeated or nested call returns at once and
    // nothing is registered twice. It is not guarded for use from several threads.
    registered = true;
    RegisterOrganisations();
    RegisterOrgDialogs();
    RegisterFormClass(TFormOrg::Class(), QStringLiteral("Контрагенты"));
    RegisterOrgBooks();
}

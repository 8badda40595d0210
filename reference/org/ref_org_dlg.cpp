/*
 * Drives the card of one organisation: head fields bound to a working copy, a tree of groups with
 * check boxes, a grid of parameter values, and pages for accounts, staff and administrators.
 * Opening the card saves a new organisation at once and loads its group references. Toggling a
 * group writes those references, removes or adds value rows and rebuilds the grid. The state
 * shared by most steps is m_rowValues, whose order must match the rows of the parameter grid and
 * of the administrator grid. Saving copies the text of the editors into the values, stores them,
 * and then runs the mandatory, uniqueness and name checks.
 */
#include "org/ref_org_dlg.h"
#include "nsi/ref_id_variant.h"
#include "staff/ref_people_frame.h"

#include "bank/ref_bank_frame.h"

#include "dataset/fw_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_rights.h"
#include "record_dataset.h"
#include "org/ref_org.h"
#include "script/shared_data.h"
#include "select_builders.h"
#include "shell_session.h"
#include "sql/sql_files.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>

#include <set>

const QString TFormOrgDlg::MandatoryTitle = QStringLiteral("Заполните обязательные поля");

namespace {

TOrgReferencePick &PickSlot()
{
    // A function-local static is built on first use, so a pick can be installed from other
    // start-up code without depending on the order in which globals are initialised.
    static TOrgReferencePick pick;
    return pick;
}

// The info background of the card's read-only and required rows.
const QColor InfoBackground(0xFF, 0xFF, 0xE1);

// Typed letters of the name become capitals.
class TUpperValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // A validator may rewrite its input, and the line edit takes the rewritten text back.
        // Acceptable is returned for any text, so nothing is rejected here; an empty name is
        // caught later in ApplyChanges.
        input = input.toUpper();
        return Acceptable;
    }
};

// Whether a named query of the value table gives rows.
bool HasRows(TDMSession *session, const QString &query, const QVariantList &values, const QStringList &names)
{
    QVariantList namesList;
    for (const QString &name : names)
        namesList << name;
    TDataSet *data = OpenClassSQLFile(session, &TpdOrgParamsValues::Class(), nullptr, values, namesList, query);
    data->First();
    return !data->Eof();
}

// Takes the field from the first row. An invalid QVariant means the query gave no rows, while a
// row holding NULL can give a null one, so CheckUnique tests for both.
QVariant FirstValue(TDMSession *session, const QString &query, const QVariantList &values, const QStringList &names,
                    const QString &field)
{
    QVariantList namesList;
    for (const QString &name : names)
        namesList << name;
    TDataSet *data = OpenClassSQLFile(session, &TpdOrgParamsValues::Class(), nullptr, values, namesList, query);
    data->First();
    return data->Eof() ? QVariant() : data->FieldByName(field)->AsVariant();
}

// Dynamic property that marks the line edit sitting beside a pick button. InnerEditor looks for
// it, because spin boxes and date editors contain line edits of their own that must not be
// mistaken for the row's editor.
const char EditorProperty[] = "orgValueEditor";

} // namespace

void SetOrgReferencePick(TOrgReferencePick pick)
{
    PickSlot() = std::move(pick);
}

// An installed pick replaces the reference book dialog entirely, and its result is returned as is.
// Installing an empty one brings the standard selection back.
bool OrgReferencePick(int bookNum, TSelectParams &params)
{
    if (PickSlot())
        return PickSlot()(bookNum, params);
    return SelectFromReferenceBook(bookNum, params);
}

// --- the card ---

TFormOrgDlg::TFormOrgDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Клиент"));
    BuildHead();
}

TFormOrgDlg::~TFormOrgDlg() = default;

TpdOrg *TFormOrgDlg::Org() const
{
    // Gives null when there is no working copy or it is of another type. OpenEditing,
    // AfterOpenEditing and ApplyChanges test for that; the handlers for groups and values use the
    // result directly and so need an opened organisation.
    return dynamic_cast<TpdOrg *>(WorkingCopy());
}

void TFormOrgDlg::BuildHead()
{
    TqrbDBEdit *name = AddEdit(QStringLiteral("Краткое наименование*"), QStringLiteral("Name"));
    name->setValidator(new TUpperValidator(name));
    m_nameEdit = name;
    if (auto *label = qobject_cast<QLabel *>(FormLayout()->labelForField(name))) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    TqrbDBLookupEdit *country =
        AddLookup(QStringLiteral("Страна"), QStringLiteral("CountryID"), QStringLiteral("CountryName"));
    // Set up here without a country to filter by; the city lookup gets its set-up in OpenEditing,
    // because its filter needs the organisation's country.
    SetupCountryLookup(country);
    // A city added right after a country is chosen, before the country field
    // is left, belongs to that country.
    connect(country, &QComboBox::activated, this, [this] { Guarded([this] { CountryLeft(); }); });
    AddLookup(QStringLiteral("Город"), QStringLiteral("CityID"), QStringLiteral("CityName"));
    AddEdit(QStringLiteral("Ключ(код)"), QStringLiteral("Kod"))->SetReadOnly(true);
    TqrbDBEdit *guid = AddEdit(QStringLiteral("GUID"), QStringLiteral("GUID"));
    guid->SetReadOnly(!DeveloperMode);
    AddEdit(QStringLiteral("Состояние"), QStringLiteral("ConditionName"))->SetReadOnly(true);
    AddAdminRows();

    auto *splitter = new QSplitter(Qt::Horizontal, ClientArea());
    m_groupTree = new QTreeWidget(splitter);
    m_groupTree->setObjectName(QStringLiteral("tlGroups"));
    m_groupTree->setHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Вкл.")});
    // itemChanged is emitted for changes made by code as well as by the user, so code that sets
    // check states has to block the tree's signals, as SetChecked and BuildGroupTree do.
    connect(m_groupTree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int column) { Guarded([&] { GroupItemChanged(item, column); }); });
    // A double click on the root folds the whole tree and then reopens the root, which leaves just
    // the first level of groups in view.
    connect(m_groupTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        if (item != m_rootItem)
            return;
        m_groupTree->collapseAll();
        m_rootItem->setExpanded(true);
    });
    m_pages = new QTabWidget(splitter);
    m_paramGrid = new QTableWidget(0, 2, m_pages);
    m_paramGrid->setObjectName(QStringLiteral("vgParams"));
    m_paramGrid->horizontalHeader()->hide();
    m_paramGrid->verticalHeader()->hide();
    m_paramGrid->setColumnWidth(0, 160);
    m_paramGrid->horizontalHeader()->setMinimumSectionSize(100);
    m_paramGrid->horizontalHeader()->setStretchLastSection(true);
    m_paramGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes from value to value (the editors in the order of the rows),
    // never onto a caption, where what is typed next would be lost.
    m_paramGrid->setTabKeyNavigation(false);
    m_paramGrid->setFocusPolicy(Qt::ClickFocus);
    m_pages->addTab(m_paramGrid, QStringLiteral("Параметры"));
    // The page receives functions instead of an organisation because BuildHead runs in the
    // constructor, before editing is opened, and because the working copy is looked up afresh at
    // each call.
    m_bankPage = std::make_unique<TOrgBankPage>(
        m_pages, 1, [this] { return Org(); }, [this] { MarkModified(); });
    m_peopleFrame = new TFramePeople(m_pages);
    m_pages->addTab(m_peopleFrame, QStringLiteral("Сотрудники"));
    // Hidden until ShowGroupPages finds a group that has people. Tab visibility goes by index, so
    // the index is looked up from the widget each time.
    m_pages->setTabVisible(m_pages->indexOf(m_peopleFrame), false);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && m_pages->widget(index) == m_peopleFrame)
            Guarded([this] { m_peopleFrame->RefreshPeople(); });
    });
    m_adminGrid = new QTableWidget(0, 4, m_pages);
    m_adminGrid->setObjectName(QStringLiteral("cxGridAdmin"));
    m_adminGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Название"), QStringLiteral("Значение"), QStringLiteral("Locked"), QStringLiteral("Владелец")});
    m_adminGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row numbers of this grid are used as indexes into m_rowValues. Sorting by a column would
    // make a lock or a deletion hit another value.
    m_adminGrid->setSortingEnabled(false);
    m_pages->addTab(m_adminGrid, QStringLiteral("Параметры для администратора"));
    connect(m_adminGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Filling the grid also emits itemChanged, which m_building filters out. Column 2 holds
        // the lock box; changes in the other columns carry no action.
        if (m_building || item->column() != 2)
            return;
        Guarded([&] { SetValueLocked(item->row(), item->checkState() == Qt::Checked); });
    });
    auto *deleteRow = new QAction(QStringLiteral("Удалить"), m_adminGrid);
    deleteRow->setObjectName(QStringLiteral("aAdminDelete"));
    deleteRow->setShortcut(QKeySequence(Qt::Key_Delete));
    // With the widget context, Delete acts only while the administrator grid itself has the focus.
    // In the editors of the parameter grid the key keeps its usual meaning.
    deleteRow->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteRow, &QAction::triggered, this,
            [this] { Guarded([this] { DeleteValueRow(m_adminGrid->currentRow()); }); });
    m_adminGrid->addAction(deleteRow);
    m_adminGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    splitter->setStretchFactor(1, 1);
    FormLayout()->addRow(splitter);
    // Room for the groups, and for the parameters with their captions and values.
    splitter->setSizes({240, 480});
    resize(sizeHint().expandedTo(QSize(760, 560)));
}

void TFormOrgDlg::OpenEditing()
{
    // The base class opens first; Org() is asked for only afterwards, and if it gives nothing the
    // card stops at what the base class has done.
    TFormNsiDlg::OpenEditing();
    if (!Org())
        return;
    if (TqrbDBLookupEdit *city = LookupOf(QStringLiteral("CityID"))) {
        city->SelectFilter = QStringLiteral(" country_id=") + IDToStr(Org()->CountryID());
        SetupCityLookup(city, QVariant::fromValue(Org()->CountryID()));
    }
    if (TqrbDBLookupEdit *country = LookupOf(QStringLiteral("CountryID"))) {
        // Replaces the lookup's exit handler, so its default handling has to be called by hand. It
        // comes first because CountryLeft reads the country from the organisation, not from the
        // field.
        country->OnExit() = [this, country](QObject *) {
            country->Core().DefaultExit();
            CountryLeft();
        };
    }
    OpenOrganisation();
}

// Points the city lookup at the current country. With country 5, for example, the filter becomes "
// country_id=5" and a city created from the lookup starts with country 5. The list is reloaded
// last, once the new filter is in place.
void TFormOrgDlg::CountryLeft()
{
    TqrbDBLookupEdit *city = LookupOf(QStringLiteral("CityID"));
    if (!city || !Org())
        return;
    // The cities offered are those of the country chosen now.
    city->SelectFilter = QStringLiteral(" country_id=") + IDToStr(Org()->CountryID());
    city->NewRecordValue = QVariant::fromValue(Org()->CountryID());
    ReloadLookupEditList(city);
}

// Loads everything that hangs on the organisation's id and mode. It runs when the card opens and
// again from CheckUnique, after the card has switched to another organisation, so it must replace
// the earlier references and tree and not add to them.
void TFormOrgDlg::OpenOrganisation()
{
    TpdOrg *org = Org();
    TDMSession *session = GetSession();
    const int mode = GetEditMode();
    const bool adding = mode == emAdd || mode == emCopy;
    // Appends to whatever list m_refs holds at the moment of the call, so it may be used only
    // after m_refs has been loaded below. Each reference is saved at once.
    auto newRef = [&](TObjectID tree) {
        auto *ref = static_cast<TpdOrgTreeRef *>(m_refs->Append());
        ref->SetOrgID(org->GetID());
        ref->SetTreeID(tree);
        ref->Save();
    };
    if (adding) {
        // The new organisation gets its id at once: groups, values and
        // accounts refer to it.
        org->SetModified(true);
        org->SaveKeepingModified();
    }
    m_refs.reset(TpdOrgTreeRefList::CreateByOrg(session, org));
    // The form parameter may carry the group in which the new organisation is created. It counts
    // only when adding or copying, and the Locate test keeps a copied or repeated group from being
    // referenced twice.
    const TObjectID group = StrToID(Variant::ToString(GetParamValue()));
    if (adding && !group.isNull()) {
        org->SaveKeepingModified();
        if (!m_refs->Locate(QStringLiteral("TreeID"), QVariant::fromValue(group)))
            newRef(group);
    }
    m_root.reset(TpdOrgTree::CreateRoot(session));
    // An organisation opened for editing without a single group is put under the root. One that
    // has groups is left alone here, even if the root is not among them.
    if (mode == emEdit && m_refs->GetCount() == 0 && m_root->HasID())
        newRef(m_root->GetID());
    if (adding && m_root->HasID() && !m_refs->Locate(QStringLiteral("TreeID"), QVariant::fromValue(m_root->GetID())))
        newRef(m_root->GetID());
    // Has to follow the loading of both m_root and m_refs: the items store pointers into the tree,
    // and their boxes are set from the references. Items built for a previous root must not
    // outlive it.
    BuildGroupTree();
    m_bankPage->Refresh();
    m_groupTree->setEnabled(mode != emView);
    if (mode == emView)
        m_groupTree->setStyleSheet(QStringLiteral("QTreeWidget { background: #FFFFE1; }"));
    SetParamValue(QVariant(0));
}

void TFormOrgDlg::AfterOpenEditing()
{
    TFormNsiDlg::AfterOpenEditing();
    if (!Org())
        return;
    if (GetEditMode() == emAdd && m_refs && m_refs->GetCount() < 3)
        AddMissingValues();
    const bool admin = UserIsAdministrator();
    for (const char *field : {"Kod", "GUID", "ConditionName"})
        if (TqrbDBEdit *edit = EditOf(QString::fromLatin1(field)))
            FormLayout()->setRowVisible(edit, admin);
    m_pages->setTabVisible(m_pages->indexOf(m_adminGrid), admin);
    m_peopleFrame->SetOrg(Org());
    // ShowGroupPages shows the staff page but does not hide it, so the group-dependent pages are
    // put away first and then shown according to the references.
    m_bankPage->Hide();
    m_pages->setTabVisible(m_pages->indexOf(m_peopleFrame), false);
    ShowGroupPages();
    // Builds the administrator rows as well, and adds missing values itself, so nothing more is
    // needed to fill both grids.
    BuildParamRows();
}

void TFormOrgDlg::ShowGroupPages()
{
    if (!m_refs)
        return;
    m_bankPage->ShowIfKept(m_refs.get());
    for (int i = 0; i < m_refs->GetCount(); ++i) {
        TpdOrgTreeRef *ref = m_refs->Item(i);
        // One group that keeps people is enough to show the staff page, so the search ends there.
        // A reference with a null group id is skipped before its group is asked for.
        if (!ref->TreeID().isNull() && ref->OrgTree()->People() == 1) {
            m_pages->setTabVisible(m_pages->indexOf(m_peopleFrame), true);
            return;
        }
    }
}

// --- the group tree ---

TpdOrgTree *TFormOrgDlg::NodeOf(QTreeWidgetItem *item) const
{
    // The item stores the address of its group as an integer. The pointer is valid only as long as
    // that group object lives, so the items have to be rebuilt whenever m_root is replaced.
    return item ? reinterpret_cast<TpdOrgTree *>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TFormOrgDlg::BuildGroupTree()
{
    // Setting check states while building would otherwise arrive in GroupItemChanged and be taken
    // for toggles by the user.
    QSignalBlocker block(m_groupTree);
    m_groupTree->clear();
    m_rootItem = nullptr;
    if (!m_root || !m_root->HasID())
        return;
    m_rootItem = new QTreeWidgetItem(m_groupTree, {m_root->Name()});
    m_rootItem->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(m_root.get())));
    // The root counts as checked when the organisation has no references yet or when one of them
    // names the root itself. References to other groups alone leave it unchecked.
    bool rootReferenced = m_refs->GetCount() == 0;
    for (int i = 0; i < m_refs->GetCount(); ++i)
        rootReferenced = rootReferenced || m_refs->Item(i)->TreeID() == m_root->GetID();
    m_rootItem->setCheckState(1, rootReferenced ? Qt::Checked : Qt::Unchecked);
    // Without the rights services this list stays empty. A user who is not an administrator then
    // gets the root and no groups below it.
    QStringList userGroups;
    if (ITreeRightsServices *services = TreeRightsServices())
        userGroups = services->CurrentUserAllGroups();
    AddChildren(m_rootItem, m_root.get(), UserIsAdministrator(), userGroups);
    m_rootItem->setExpanded(true);
}

void TFormOrgDlg::AddChildren(QTreeWidgetItem *parentItem, TpdOrgTree *node, bool admin,
                              const QStringList &userGroups)
{
    TpdOrgTreeList *children = node->GetChildren();
    for (int i = 0; i < children->GetCount(); ++i) {
        TpdOrgTree *child = children->Item(i);
        // Other users see a group only through its access group; a hidden
        // group hides its whole subtree.
        const bool shown = admin
                           || (!child->UserGroupsId().isNull()
                               && IndexOfText(child->UserGroups()->Name(), userGroups) >= 0);
        if (!shown)
            continue;
        auto *item = new QTreeWidgetItem(parentItem, {child->Name()});
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(child)));
        item->setCheckState(1, m_refs->Locate(QStringLiteral("TreeID"), QVariant::fromValue(child->GetID()))
                                   ? Qt::Checked
                                   : Qt::Unchecked);
        AddChildren(item, child, admin, userGroups);
    }
}

// Walks the tree level by level with a queue, so parents come before their children. The root is
// left out, which callers rely on when they treat it separately.
QList<QTreeWidgetItem *> TFormOrgDlg::AllItemsBelowRoot() const
{
    QList<QTreeWidgetItem *> result;
    if (!m_rootItem)
        return result;
    QList<QTreeWidgetItem *> pending{m_rootItem};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeFirst();
        for (int i = 0; i < item->childCount(); ++i) {
            result << item->child(i);
            pending << item->child(i);
        }
    }
    return result;
}

QTreeWidgetItem *TFormOrgDlg::GroupItem(TObjectID treeId) const
{
    // Searches the items, not the stored groups, so a group hidden from the user gives null.
    // IsGroupChecked then reports it as unchecked.
    if (m_rootItem && NodeOf(m_rootItem)->GetID() == treeId)
        return m_rootItem;
    for (QTreeWidgetItem *item : AllItemsBelowRoot())
        if (NodeOf(item)->GetID() == treeId)
            return item;
    return nullptr;
}

bool TFormOrgDlg::IsGroupChecked(TObjectID treeId) const
{
    QTreeWidgetItem *item = GroupItem(treeId);
    return item && item->checkState(1) == Qt::Checked;
}

void TFormOrgDlg::SetChecked(QTreeWidgetItem *item, bool checked)
{
    // Without the block each change would come back through itemChanged to GroupItemChanged, and a
    // toggle that ticks several boxes would start further toggles.
    QSignalBlocker block(m_groupTree);
    item->setCheckState(1, checked ? Qt::Checked : Qt::Unchecked);
}

// Undoes the flip before handing over, since ToggleGroup derives the new state from the current
// one. A click on an empty box sets it, this method empties it, and ToggleGroup sees it empty and
// ticks it. If ToggleGroup refuses, as it does for the root, the box is already back in its former
// state.
void TFormOrgDlg::GroupItemChanged(QTreeWidgetItem *item, int column)
{
    if (column != 1 || !item)
        return;
    // The tree has already flipped the box; the toggle decides what stays.
    SetChecked(item, item->checkState(1) != Qt::Checked);
    ToggleGroup(NodeOf(item)->GetID());
}

// Keeps the boxes consistent, then brings references, values and pages into line with them.
// Ticking an ordinary group ticks its ancestors too; unticking one clears everything below it. So
// with A above B, ticking B also ticks A, and unticking A also clears B.
void TFormOrgDlg::ToggleGroup(TObjectID treeId)
{
    // The root cannot be toggled, nor can a group without an item. The lines below use item
    // unchecked, so they depend on Abort not returning.
    QTreeWidgetItem *item = GroupItem(treeId);
    if (!item || item == m_rootItem)
        Abort();
    Org()->SetModified(true);
    MarkModified();
    const bool checked = item->checkState(1) != Qt::Checked;
    SetChecked(item, checked);
    if (checked) {
        if (NodeOf(item)->TypeObject()->ValueIndex() == TpdOrgTree::tkClosed) {
            // Closed organisations belong to that group alone.
            for (QTreeWidgetItem *other : AllItemsBelowRoot())
                SetChecked(other, false);
            SetChecked(m_rootItem, false);
            // The loop above has cleared this item together with the others, so it is ticked again
            // last.
            SetChecked(item, true);
        } else {
            // Starts at the item itself and climbs to the root, whose parent is null.
            for (QTreeWidgetItem *up = item; up; up = up->parent())
                SetChecked(up, true);
        }
    } else {
        QList<QTreeWidgetItem *> pending{item};
        while (!pending.isEmpty()) {
            QTreeWidgetItem *current = pending.takeFirst();
            for (int i = 0; i < current->childCount(); ++i) {
                SetChecked(current->child(i), false);
                pending << current->child(i);
            }
        }
    }
    // The order matters. References are stored first, then surplus empty rows go, then rows for
    // newly ticked groups are added, and the grid is rebuilt last, because removal takes entries
    // out of m_rowValues while the old grid rows are still there.
    SyncReferences();
    RemoveSurplusValues();
    ShowGroupPages();
    AddMissingValues();
    BuildParamRows();
}

// Compares each item's box with the references: ticked without a reference appends one, unticked
// with a reference deletes it. Groups hidden from the user have no item, so their references stay
// untouched, and so does the root's.
void TFormOrgDlg::SyncReferences()
{
    TpdOrg *org = Org();
    for (QTreeWidgetItem *item : AllItemsBelowRoot()) {
        const TObjectID id = NodeOf(item)->GetID();
        const bool checked = item->checkState(1) == Qt::Checked;
        m_refs->First();
        // Locate also moves the list to the row it finds; DeleteCurrent below deletes exactly that
        // row, so nothing may move the list in between.
        const bool referenced = m_refs->Locate(QStringLiteral("TreeID"), QVariant::fromValue(id));
        if (checked && !referenced) {
            auto *ref = static_cast<TpdOrgTreeRef *>(m_refs->Append());
            ref->SetOrgID(org->GetID());
            ref->SetTreeID(id);
        } else if (!checked && referenced) {
            m_refs->DeleteCurrent();
        }
    }
    m_refs->SaveAll();
}

// --- value rows ---

TpdOrgParamsAndTreeList *TFormOrgDlg::Attachments()
{
    // Loaded on first need and then kept for the life of the form. Links between parameters and
    // groups that are changed elsewhere meanwhile do not show up in an open card.
    if (!m_attachments)
        m_attachments.reset(TPDList::CreateAll<TpdOrgParamsAndTreeList>(GetSession(), &TpdOrgParamsAndTree::Class()));
    return m_attachments.get();
}

// Gives the organisation one value row for each open parameter linked to any of its groups. Rows
// already there are recognised by parameter, so a second run adds nothing, and a parameter linked
// to two of the groups gets one row: the first group adds it, the second finds it present.
void TFormOrgDlg::AddMissingValues()
{
    TpdOrg *org = Org();
    TpdOrgParamsValuesList *values = org->GetParamsValues();
    TpdOrgParamsAndTreeList *attachments = Attachments();
    for (int r = 0; r < m_refs->GetCount(); ++r) {
        const TObjectID tree = m_refs->Item(r)->TreeID();
        for (int a = 0; a < attachments->GetCount(); ++a) {
            TpdOrgParamsAndTree *attachment = attachments->Item(a);
            // Skips links of other groups, links without a parameter and closed parameters. The
            // null test must precede the question to OrgParams().
            if (attachment->OrgTreeId() != tree || attachment->OrgParamsId().isNull()
                || attachment->OrgParams()->FlClose() == 1)
                continue;
            bool present = false;
            for (int v = 0; v < values->GetCount() && !present; ++v)
                present = values->Item(v)->OrgId() == org->GetID()
                          && values->Item(v)->OrgParamsId() == attachment->OrgParamsId();
            if (present)
                continue;
            auto *row = static_cast<TpdOrgParamsValues *>(values->Append());
            row->SetOrgId(org->GetID());
            row->SetOrgParamsId(attachment->OrgParamsId());
            row->SetModified(true);
            row->Save();
        }
    }
}

// A row goes only if the query lists it and its stored value is empty. A filled value therefore
// survives even when its group has been unticked.
void TFormOrgDlg::RemoveSurplusValues()
{
    TpdOrg *org = Org();
    TDataSet *data = OpenClassSQLFile(GetSession(), &TpdOrgParamsValues::Class(), nullptr, IDVar(org->GetID()),
                                      QStringLiteral("OrgId"), QStringLiteral("CleateSurplus"));
    std::set<qint64> surplus;
    for (data->First(); !data->Eof(); data->Next())
        surplus.insert(StrToID(Variant::ToString(data->FieldByName(QStringLiteral("org_params_values_id"))->AsVariant()))
                           .toInt());
    TpdOrgParamsValuesList *values = org->GetParamsValues();
    // Goes from the end, so that a row dropping out of the list does not shift the ones still to
    // be visited.
    for (int v = values->GetCount() - 1; v >= 0; --v) {
        TpdOrgParamsValues *row = values->Item(v);
        if (!surplus.count(row->GetID().toInt()) || !row->Fvalue().isEmpty())
            continue;
        // Taken out of m_rowValues before it is freed. Editors of the old grid still hold this
        // pointer, but they only look it up in the list, get -1 and do nothing.
        m_rowValues.removeAll(row);
        row->Delete();
        row->Free();
    }
}

// Builds the widget for a value by its parameter's edit type; a value without a parameter is
// edited as plain text. The conversions must mirror those in EditorText and SetEditorText, since
// the text shown here is read back on saving.
QWidget *TFormOrgDlg::CreateEditor(TpdOrgParamsValues *value, bool readOnly)
{
    TpdOrgParams *param = value->OrgParamsId().isNull() ? nullptr : value->OrgParams();
    const int kind = param ? param->TypeEdit()->ValueIndex() : TpdOrgParams::teText;
    const QString text = value->Fvalue();
    QWidget *editor = nullptr;
    switch (kind) {
    case TpdOrgParams::teBlob: {
        auto *memo = new QPlainTextEdit(text);
        memo->setReadOnly(readOnly);
        editor = memo;
        break;
    }
    case TpdOrgParams::teCheckBox: {
        auto *box = new QCheckBox;
        box->setChecked(text == QLatin1String("1"));
        box->setEnabled(!readOnly);
        editor = box;
        break;
    }
    case TpdOrgParams::teComboBox: {
        auto *combo = new QComboBox;
        combo->setEditable(false);
        combo->addItem(QString());
        combo->addItems(param->EditParams().split(QLatin1Char(','), Qt::SkipEmptyParts));
        // findText gives -1 for text that is not in the list, and qMax turns that into 0, the
        // blank item added first. With the parameters "red,green", the text "green" gives index 2
        // and "blue" gives index 0.
        combo->setCurrentIndex(qMax(0, combo->findText(text)));
        combo->setEnabled(!readOnly);
        editor = combo;
        break;
    }
    case TpdOrgParams::teDate: {
        auto *date = new QDateEdit;
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        date->setSpecialValueText(QStringLiteral(" "));
        // The minimum date stands for "no date": it is displayed as a blank, chosen when the
        // stored text does not parse, and turned back into an empty string by EditorText.
        date->setMinimumDate(QDate(1900, 1, 1));
        const QDate parsed = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        date->setDate(parsed.isValid() ? parsed : date->minimumDate());
        date->setReadOnly(readOnly);
        editor = date;
        break;
    }
    case TpdOrgParams::teTime: {
        auto *time = new QTimeEdit;
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        time->setTime(QTime::fromString(text, QStringLiteral("HH:mm:ss")));
        time->setReadOnly(readOnly);
        editor = time;
        break;
    }
    case TpdOrgParams::teSpin: {
        auto *spin = new QSpinBox;
        spin->setRange(-999999999, 999999999);
        spin->setValue(text.toInt());
        spin->setReadOnly(readOnly);
        editor = spin;
        break;
    }
    case TpdOrgParams::teLabel:
        editor = new QLabel(text);
        break;
    default: {
        auto *edit = new QLineEdit(text);
        if (kind == TpdOrgParams::teCalc)
            edit->setValidator(new QDoubleValidator(edit));
        if (kind == TpdOrgParams::teMask)
            edit->setInputMask(param->EditParams());
        if (kind == TpdOrgParams::teHyperLink)
            edit->setStyleSheet(QStringLiteral("QLineEdit { color: blue; text-decoration: underline; }"));
        // A picked value can only be picked again.
        edit->setReadOnly(readOnly || !value->FvalueID().isNull());
        editor = edit;
        // A pick button appears for the button type and for any other line-edit type whose
        // parameter names a reference. The cell then holds a container, so code that wants the
        // text has to go through InnerEditor.
        if (kind == TpdOrgParams::teButton || (param && !param->Parameter().isEmpty())) {
            auto *box = new QWidget;
            auto *layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(edit);
            auto *button = new QToolButton(box);
            button->setObjectName(QStringLiteral("btnPick"));
            button->setText(QStringLiteral("..."));
            button->setEnabled(!readOnly);
            // Picked by the mouse; Tab stays with the values.
            button->setFocusPolicy(Qt::NoFocus);
            box->setFocusProxy(edit);
            layout->addWidget(button);
            // Captures the value, not a row number, and finds its row at the moment of the click.
            // If the value has gone meanwhile, the index is -1 and PickValue returns.
            connect(button, &QToolButton::clicked, this, [this, value] {
                Guarded([&] { PickValue(m_rowValues.indexOf(value)); });
            });
            edit->setProperty(EditorProperty, true);
            editor = box;
        }
        break;
    }
    }
    return editor;
}

namespace {

// The line edit, combo, check box or other editor inside a row's widget.
QWidget *InnerEditor(QWidget *cell)
{
    // A cell without a marked line edit is its own editor. Null passes through; the casts in
    // EditorText then all fail and give an empty string.
    if (!cell)
        return nullptr;
    for (QLineEdit *edit : cell->findChildren<QLineEdit *>())
        if (edit->property(EditorProperty).toBool())
            return edit;
    return cell;
}

QString EditorText(QWidget *cell)
{
    QWidget *editor = InnerEditor(cell);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        return memo->toPlainText();
    // An unchecked box reads as "0", not as an empty string, so once saved it counts as a filled
    // value in CheckMandatory.
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    if (auto *date = qobject_cast<QDateEdit *>(editor))
        return date->date() == date->minimumDate() ? QString() : date->date().toString(QStringLiteral("dd.MM.yyyy"));
    if (auto *time = qobject_cast<QTimeEdit *>(editor))
        return time->time().toString(QStringLiteral("HH:mm:ss"));
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return QString::number(spin->value());
    if (auto *label = qobject_cast<QLabel *>(editor))
        return label->text();
    return QString();
}

// The counterpart of EditorText. Text a widget cannot represent falls back to its neutral state:
// the blank combo item, the blank date or the number 0.
void SetEditorText(QWidget *cell, const QString &text)
{
    QWidget *editor = InnerEditor(cell);
    // Setting text this way does not trigger the changed handlers, so RecomputeComposites can
    // write results without calling itself again. Callers that want the card marked as modified
    // call ValueEdited afterwards.
    QSignalBlocker block(editor);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        memo->setPlainText(text);
    else if (auto *box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(text == QLatin1String("1"));
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(qMax(0, combo->findText(text)));
    else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        const QDate parsed = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        date->setDate(parsed.isValid() ? parsed : date->minimumDate());
    } else if (auto *time = qobject_cast<QTimeEdit *>(editor))
        time->setTime(QTime::fromString(text, QStringLiteral("HH:mm:ss")));
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(text.toInt());
    else if (auto *label = qobject_cast<QLabel *>(editor))
        label->setText(text);
}

} // namespace

// Recreates the rows from the stored values, not from the old editors, and refills m_rowValues in
// the same order. Text that must survive a rebuild has to be put into the value beforehand, as
// SetValueLocked does for its row.
void TFormOrgDlg::BuildParamRows()
{
    TpdOrg *org = Org();
    AddMissingValues();
    TpdOrgParamsValuesList *values = org->GetParamsValues();
    // Sorted before the loop, so that grid row i, m_rowValues entry i and list entry i are the
    // same value.
    values->Sort(QStringLiteral("OrgParams.OrderNum"));
    m_building = true;
    m_paramGrid->clearContents();
    m_paramGrid->setRowCount(values->GetCount());
    m_rowValues.clear();
    const bool view = GetEditMode() == emView;
    for (int i = 0; i < values->GetCount(); ++i) {
        TpdOrgParamsValues *value = values->Item(i);
        m_rowValues << value;
        TpdOrgParams *param = value->OrgParamsId().isNull() ? nullptr : value->OrgParams();
        // A row is read-only for any one of three reasons: the card is only being viewed, the
        // parameter is marked so, or this value has been locked.
        const bool readOnly = view || (param && param->FlReadonly() == 1) || value->IsClosed() == 1;
        auto *caption = new QTableWidgetItem(param ? param->NameRus() : QString());
        m_paramGrid->setItem(i, 0, caption);
        QWidget *editor = CreateEditor(value, readOnly);
        // The parameter's code becomes the name of the cell widget. ParamRow finds rows by this
        // name.
        editor->setObjectName(param ? param->Kod() : QString());
        if (readOnly)
            editor->setStyleSheet(editor->styleSheet() + QStringLiteral("background: #99FFFF;"));
        m_paramGrid->setCellWidget(i, 1, editor);
        QWidget *inner = InnerEditor(editor);
        // The handler looks its row up by value at each change, so it needs no update when entries
        // of m_rowValues move.
        auto changed = [this, value] { ValueEdited(m_rowValues.indexOf(value)); };
        if (auto *edit = qobject_cast<QLineEdit *>(inner))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(inner))
            connect(memo, &QPlainTextEdit::textChanged, this, changed);
        else if (auto *box = qobject_cast<QCheckBox *>(inner))
            connect(box, &QCheckBox::toggled, this, changed);
        else if (auto *combo = qobject_cast<QComboBox *>(inner))
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
        else if (auto *date = qobject_cast<QDateEdit *>(inner))
            connect(date, &QDateEdit::dateChanged, this, changed);
        else if (auto *time = qobject_cast<QTimeEdit *>(inner))
            connect(time, &QTimeEdit::timeChanged, this, changed);
        else if (auto *spin = qobject_cast<QSpinBox *>(inner))
            connect(spin, &QSpinBox::valueChanged, this, changed);
        // The query runs only for empty values, thanks to the order of the conditions. A row in
        // its result means that this organisation must fill the parameter, which is then shown in
        // red with an asterisk.
        const bool required = param && value->Fvalue().isEmpty()
                              && HasRows(GetSession(), QStringLiteral("CheckParamOb"),
                                         {IDVar(param->GetID()), IDVar(org->GetID())},
                                         {QStringLiteral("OrgParamId"), QStringLiteral("OrgId")});
        if (required) {
            SetRowStyle(i, true);
            caption->setText(caption->text() + QStringLiteral("*"));
        }
    }
    m_building = false;
    // The captions in full; the values take the rest, never less than the
    // grid's narrowest column.
    m_paramGrid->resizeColumnToContents(0);
    BuildAdminRows();
}

// Mirrors m_rowValues row by row, so it has to run after that list has been filled. It shows the
// stored value, not text still being typed in the other grid.
void TFormOrgDlg::BuildAdminRows()
{
    // Set again because BuildParamRows has already cleared it, and because setting the lock boxes
    // emits itemChanged, which would otherwise reach SetValueLocked.
    m_building = true;
    m_adminGrid->setRowCount(m_rowValues.size());
    const bool editable = UserIsAdministrator() && GetEditMode() != emView;
    for (int i = 0; i < m_rowValues.size(); ++i) {
        TpdOrgParamsValues *value = m_rowValues.at(i);
        m_adminGrid->setItem(i, 0, new QTableWidgetItem(value->OrgParamsId().isNull() ? QString()
                                                                                     : value->OrgParams()->NameRus()));
        m_adminGrid->setItem(i, 1, new QTableWidgetItem(value->Fvalue()));
        auto *locked = new QTableWidgetItem;
        locked->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        locked->setCheckState(value->IsClosed() ? Qt::Checked : Qt::Unchecked);
        m_adminGrid->setItem(i, 2, locked);
        m_adminGrid->setItem(i, 3, new QTableWidgetItem(value->CommitUser()));
    }
    m_building = false;
}

void TFormOrgDlg::SetValueLocked(int row, bool locked)
{
    if (row < 0 || row >= m_rowValues.size() || !UserIsAdministrator() || GetEditMode() == emView)
        return;
    TpdOrgParamsValues *value = m_rowValues.at(row);
    // Keeps what has been typed in this row: the rebuild at the end creates the editor anew from
    // the stored value.
    if (QWidget *cell = m_paramGrid->cellWidget(row, 1))
        value->SetFvalue(EditorText(cell));
    value->SetIsClosed(locked ? 1 : 0);
    value->Save();
    Org()->SetModified(true);
    MarkModified();
    // The row shows its new state: a closed value is read-only.
    BuildParamRows();
}

// Returns false, changing nothing, for a row out of range, a user who is not an administrator, a
// card opened for viewing or a locked value. The range test also covers -1, which the grid reports
// when no row is current.
bool TFormOrgDlg::DeleteValueRow(int row)
{
    if (row < 0 || row >= m_rowValues.size() || !UserIsAdministrator() || GetEditMode() == emView)
        return false;
    TpdOrgParamsValues *value = m_rowValues.at(row);
    // A locked value stays until an administrator unlocks it.
    if (value->IsClosed() == 1)
        return false;
    m_rowValues.removeAll(value);
    value->Delete();
    value->Free();
    Org()->SetModified(true);
    MarkModified();
    // The row of a parameter the organisation's groups still bring comes
    // back empty, as on every rebuild.
    BuildParamRows();
    return true;
}

// Stores the error flag in the caption item besides colouring it; IsRowRequiredError reads that
// flag and not the colour. The asterisk belongs to the caption text and is not changed here.
void TFormOrgDlg::SetRowStyle(int row, bool error)
{
    QTableWidgetItem *caption = m_paramGrid->item(row, 0);
    if (!caption)
        return;
    caption->setBackground(InfoBackground);
    caption->setForeground(error ? QColor(Qt::red) : QColor(Qt::black));
    caption->setData(Qt::UserRole, error);
}

bool TFormOrgDlg::IsRowRequiredError(int row) const
{
    QTableWidgetItem *caption = m_paramGrid->item(row, 0);
    return caption && caption->data(Qt::UserRole).toBool();
}

// Returns the first row whose cell carries the code, or -1. ParamText answers an unknown code with
// an empty string, the same as for an empty value, and SetParamText ignores it.
int TFormOrgDlg::ParamRow(const QString &code) const
{
    for (int i = 0; i < m_paramGrid->rowCount(); ++i)
        if (QWidget *cell = m_paramGrid->cellWidget(i, 1))
            if (cell->objectName() == code)
                return i;
    return -1;
}

QString TFormOrgDlg::ParamText(const QString &code) const
{
    const int row = ParamRow(code);
    return row < 0 ? QString() : EditorText(m_paramGrid->cellWidget(row, 1));
}

void TFormOrgDlg::SetParamText(const QString &code, const QString &text)
{
    const int row = ParamRow(code);
    if (row < 0)
        return;
    SetEditorText(m_paramGrid->cellWidget(row, 1), text);
    ValueEdited(row);
}

void TFormOrgDlg::ValueEdited(int row)
{
    // Two cases are ignored: changes made while the grids are being built, and a value no longer
    // in m_rowValues, for which the caller passes -1.
    if (m_building || row < 0)
        return;
    Org()->SetModified(true);
    MarkModified();
    RecomputeComposites(row);
}

// Joins the parts named in CompositeParams, separated by "+". A part matching a parameter code is
// replaced by that row's text, and any other part is taken literally, spaces included. For "A+,
// +B" with A = "X" and B = "Y" the result is "X, Y". With both empty only ", " remains, found
// stays false and the old value is kept.
void TFormOrgDlg::RecomputeComposites(int editedRow)
{
    Q_UNUSED(editedRow);
    // Rows are handled in grid order and read from the editors. A composite that uses another one
    // above it therefore gets the fresh text in the same pass; one that uses a composite below it
    // gets that text as it was before this pass.
    for (int i = 0; i < m_rowValues.size(); ++i) {
        TpdOrgParamsValues *composite = m_rowValues.at(i);
        if (composite->OrgParamsId().isNull() || composite->OrgParams()->FlComposite() != 1)
            continue;
        try {
            QString result;
            bool found = false;
            for (const QString &part : composite->OrgParams()->CompositeParams().split(QLatin1Char('+'))) {
                int source = -1;
                for (int j = 0; j < m_rowValues.size() && source < 0; ++j)
                    if (m_rowValues.at(j)->ParamKod() == part.trimmed())
                        source = j;
                if (source < 0) {
                    result += part;
                    continue;
                }
                // What the row shows: its editor's current text.
                QWidget *cell = m_paramGrid->cellWidget(source, 1);
                const QString text = cell ? EditorText(cell) : m_rowValues.at(source)->Fvalue();
                if (!text.isEmpty()) {
                    result += text;
                    found = true;
                }
            }
            if (!result.isEmpty() && found) {
                composite->SetFvalue(result);
                SetEditorText(m_paramGrid->cellWidget(i, 1), result);
            }
        } catch (...) {
            // A composition that fails leaves the value as it was.
        }
    }
}

// Parameter holds a book number and a field name. For a field NAME the key field becomes
// "ID;NAME", so the selection returns a list of two: the id, stored as FvalueID, and the text,
// stored as Fvalue. A cancelled selection leaves the value unchanged and gives false.
bool PickOrgParamValue(TpdOrgParamsValues *value, TDMSession *session)
{
    if (value->OrgParamsId().isNull() || value->OrgParams()->Parameter().isEmpty())
        return false;
    QStringList parts;
    SplitFieldList(value->OrgParams()->Parameter(), parts);
    bool ok = false;
    // value(0) gives an empty string for an empty list, so a missing number ends in the same
    // exception as one that is not an integer.
    const int book = parts.value(0).trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(parts.value(0)));
    if (parts.size() < 2)
        throw Exception(QStringLiteral("List index out of bounds (1)"));
    TSelectParams params;
    params.KeyField = QStringLiteral("ID;") + parts.at(1);
    params.Session = session;
    if (!OrgReferencePick(book, params))
        return false;
    const QVariantList chosen = params.KeyValue.toList();
    value->SetFvalueID(StrToID(Variant::ToString(chosen.value(0))));
    value->SetFvalue(Variant::ToString(chosen.value(1)));
    return true;
}

void TFormOrgDlg::PickValue(int row)
{
    if (row < 0 || row >= m_rowValues.size())
        return;
    TpdOrgParamsValues *value = m_rowValues.at(row);
    if (!PickOrgParamValue(value, GetSession()))
        return;
    // The editor must be updated too, because ApplyChanges copies the editor's text over the
    // stored value.
    SetEditorText(m_paramGrid->cellWidget(row, 1), value->Fvalue());
    ValueEdited(row);
}

// --- saving ---

void TFormOrgDlg::CloseWithAbort()
{
    // The modified mark is cleared before closing, so the organisation does not count as changed.
    // The call goes straight to TFormBase::done, past any override in the classes between.
    Org()->SetModified(false);
    TFormBase::done(mrAbort);
}

// Looks at stored values, so the editors have to be copied into them first, as ApplyChanges does.
// All rows are checked before returning: each missing one gets a hint and the error style, and the
// focus ends up in the last of them.
bool TFormOrgDlg::CheckMandatory()
{
    TpdOrg *org = Org();
    bool missing = false;
    for (int i = 0; i < m_rowValues.size(); ++i)
        SetRowStyle(i, false);
    for (int i = 0; i < m_rowValues.size(); ++i) {
        TpdOrgParamsValues *value = m_rowValues.at(i);
        if (!value->Fvalue().isEmpty() || value->OrgParamsId().isNull())
            continue;
        if (!HasRows(GetSession(), QStringLiteral("CheckParamOb"), {IDVar(value->OrgParamsId()), IDVar(org->GetID())},
                     {QStringLiteral("OrgParamId"), QStringLiteral("OrgId")}))
            continue;
        ShowTrayHint(MandatoryTitle,
                     QStringLiteral("Параметр ") + value->OrgParams()->NameRus() + QStringLiteral(" не заполнен."), 3);
        SetRowStyle(i, true);
        if (QWidget *cell = m_paramGrid->cellWidget(i, 1))
            cell->setFocus();
        missing = true;
    }
    return !missing;
}

// Looks for another organisation holding the same value of a parameter. True means that saving may
// go on. False means that the card has either closed itself or moved on to the organisation found;
// refusing that move ends in Abort.
bool TFormOrgDlg::CheckUnique()
{
    TpdOrg *org = Org();
    for (TpdOrgParamsValues *value : std::as_const(m_rowValues)) {
        if (value->Fvalue().isEmpty() || value->OrgParamsId().isNull())
            continue;
        // The values have to stand in the same order as the parameter names below.
        const QVariantList values{value->Fvalue(), IDVar(value->OrgParamsId()), IDVar(value->GetID()),
                                  IDVar(org->GetID())};
        const QStringList names{QStringLiteral("FValue"), QStringLiteral("ParamID"), QStringLiteral("ParamValueID"),
                                QStringLiteral("OrgId")};
        const QVariant other = FirstValue(GetSession(), QStringLiteral("CheckParam"), values, names,
                                          QStringLiteral("org_id"));
        if (!other.isValid() || other.isNull())
            continue;
        const QString otherName = Variant::ToString(
            FirstValue(GetSession(), QStringLiteral("CheckParam"), values, names, QStringLiteral("OrgName")));
        const QString head = QStringLiteral("Параметр ") + value->OrgParams()->NameRus() + QStringLiteral(" не уникален.");
        // Only while adding can the card switch to the other organisation. In the other modes the
        // user is told its name and the card closes.
        if (GetEditMode() != emAdd) {
            FormMessage(QStringLiteral("Информация"), head + QStringLiteral("\r\nОрганизация ") + otherName
                                                       + QStringLiteral("\r\nОбратитесь к администратору"));
            CloseWithAbort();
            return false;
        }
        // Yes deletes the organisation being added.
        if (FormAsk(QStringLiteral("Подтверждение"), head + QStringLiteral("\r\nПерейти на данную организацию?"),
                    TMsgKind::Confirmation, mbYes | mbNo, mbNo)
            != mrYes)
            Abort();
        // The card goes on with the organisation that holds the value.
        const TObjectID found = StrToID(Variant::ToString(other));
        // The list being looped over is emptied here, so the method has to leave through the
        // return below. The entries go first because they point to values of the organisation that
        // is about to be deleted and reloaded.
        m_rowValues.clear();
        m_paramGrid->clearContents();
        m_paramGrid->setRowCount(0);
        org->Delete();
        org->Load(found);
        org->ReloadParamsValues();
        // Must precede OpenOrganisation, which goes by the mode: under emAdd it would treat the
        // organisation just loaded as a new one, save it and put it under the root.
        SetEditMode(emEdit);
        DatasetHead()->Refresh();
        OpenOrganisation();
        BuildParamRows();
        return false;
    }
    return true;
}

bool TFormOrgDlg::ApplyChanges()
{
    TpdOrg *org = Org();
    if (!org)
        return TFormNsiDlg::ApplyChanges();
    // Posts an edit still open in the head, so that the name and the other fields read below are
    // the ones on the screen.
    if (DatasetHead()->Active() && DatasetHead()->IsEditing())
        DatasetHead()->Post();
    if (org->LinkID().isNull()) {
        if (org->Name().trimmed().isEmpty())
            throw Exception(QStringLiteral("Заполните сначала \"Краткое наименование\""));
        // Copies and saves every row before the checks, since those look at the stored values and
        // ask the database.
        for (int i = 0; i < m_rowValues.size(); ++i) {
            TpdOrgParamsValues *value = m_rowValues.at(i);
            if (QWidget *cell = m_paramGrid->cellWidget(i, 1))
                value->SetFvalue(EditorText(cell));
            value->Save();
        }
        // Uniqueness is checked only when nothing mandatory is missing. Either failure stops the
        // save; the checks have already told the user or dealt with the card.
        if (!CheckMandatory() || !CheckUnique())
            return false;
        if (!TpdOrg::IsNameFree(GetSession(), org->Name(), org->GetID())) {
            const int answer =
                FormAsk(QStringLiteral("Подтверждение"),
                        QStringLiteral("Организация с кратким наименованием ") + org->Name()
                            + QStringLiteral(" в справочнике есть. Добавить?"),
                        TMsgKind::Confirmation, mbYes | mbNo);
            if (answer != mrYes) {
                // OpenOrganisation has already saved a new organisation in order to have its id,
                // so refusing the name while adding means deleting that record.
                if (GetEditMode() == emAdd)
                    org->Delete();
                CloseWithAbort();
                return false;
            }
        }
        org->ComposeKod();
    } else {
        // A duplicate keeps no values of its own.
        TFWPtr<TpdOrgParamsValuesList>(TPDList::CreateByFilterValues<TpdOrgParamsValuesList>(
                                           GetSession(), {QVariant::fromValue(org->GetID())}, QStringLiteral("OrgId"),
                                           &TpdOrgParamsValues::Class()))
            ->DeleteAllAndSave();
        org->ReloadParamsValues();
        // The reload above replaces the organisation's values, so the pointers kept for the grid
        // rows must not be used any longer.
        m_rowValues.clear();
    }
    // Accounts are posted only after the checks have passed, just before the base class completes
    // the save.
    m_bankPage->Post();
    org->SetModified(true);
    return TFormNsiDlg::ApplyChanges();
}

void RegisterOrgDialogs()
{
    RegisterDialogForm(TFormOrgDlg::Class(), QStringLiteral("Контрагенты"));
}

/*
 * Runs a dialog that edits one tree node and the rights rows attached to it, plus a small picker
 * for the node's icon. The text fields are bound to the dialog's dataset, while the two
 * checkboxes, the icon and the rights lists are filled by hand in OpenEditing. The rows shown live
 * in m_rights, which may belong to an ancestor when the node has none of its own; m_inherited
 * records that, and the add, remove and edit commands call BeforeRightsChange before touching a
 * row. Those commands save rows at once and set m_rightsChanged, which later makes ApplyChanges
 * ask about the child nodes. While m_filling is set, signals from the lists and checkboxes are not
 * taken for the user's edits.
 */
#include "tree/shell_tree_dlg.h"

#include "editors/qrb_edits.h"
#include "form_console.h"
#include "form_registry.h"
#include "fw_user_dialogs.h"
#include "reference_pickers.h"
#include "record_dataset.h"
#include "script/shared_data.h"
#include "form_glue/shell_form_states.h"
#include "tree/shell_tree_rights_form.h"
#include "users/shell_users_dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <utility>

namespace {

// The rights flags are kept as the strings "1" and "0", not as booleans, so both directions of the
// conversion go through these two constants.
const QString One = QStringLiteral("1");
const QString Zero = QStringLiteral("0");

QString Flag(bool on)
{
    return on ? One : Zero;
}

QTreeWidget *NewList(QWidget *parent, const QString &name, const QStringList &captions)
{
    auto *view = new QTreeWidget(parent);
    view->setObjectName(name);
    view->setHeaderLabels(captions);
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return view;
}

// Only the exact text "1" ticks the box; "0", an empty string or anything else leaves it unticked.
void SetCheck(QTreeWidgetItem *item, int column, const QString &flag)
{
    item->setCheckState(column, flag == One ? Qt::Checked : Qt::Unchecked);
}

// An empty list of users and groups of the session.
TpdUserGroupList *NewGroupList(TDMSession *session)
{
    return static_cast<TpdUserGroupList *>(TpdUserGroupList::Class().Create(session, &TpdUserGroup::Class()));
}

// Linear search in which idOf says how to read the identifier, so the same loop serves rights rows
// (by GroupId) and users or groups (by GetID).
template<class L, class F>
bool HoldsID(L *list, TObjectID id, F idOf)
{
    for (int i = 0; i < list->GetCount(); ++i)
        if (idOf(list->GetItem(i)) == id)
            return true;
    return false;
}

// Brings rows (rights rows or additional rights, each of one user or
// group) in line with the chosen users and groups: add makes the row of a
// newly chosen one, the rows of those no longer chosen go; the list is saved.
template<class L, class Add>
void SyncWithChosen(L *rows, TpdUserGroupList *chosen, Add add)
{
    // Additions come first: with rows A, B and chosen B, C this pass appends C, and the next one
    // deletes A, leaving B, C. A row just added survives the second pass because its group is
    // among the chosen.
    for (int i = 0; i < chosen->GetCount(); ++i) {
        TpdUserGroup *group = chosen->GetItem(i);
        if (!HoldsID(rows, group->GetID(), [](auto *row) { return row->GroupId(); }))
            add(group);
    }
    // Counts down so that DeleteAt shifts only rows already looked at; counting up would skip the
    // row after each deleted one.
    for (int i = rows->GetCount() - 1; i >= 0; --i)
        if (!HoldsID(chosen, rows->GetItem(i)->GroupId(), [](TpdUserGroup *group) { return group->GetID(); }))
            rows->DeleteAt(i);
    rows->SaveAll();
}

// Deletes the rows at the indexes given and saves the list.
template<class L>
void DeleteIndexes(L *rows, QList<int> indexes)
{
    // The highest index goes first, so the lower ones stay valid: for 1 and 3 in four rows, row 3
    // is deleted and then row 1. In rising order the old row 3 would already have moved to 2. The
    // indexes must be distinct, since a repeated one could hit the row that moved into the gap.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    for (int index : indexes)
        if (index >= 0 && index < rows->GetCount())
            rows->DeleteAt(index);
    rows->SaveAll();
}

} // namespace

// --- the icon picker ---

TFormIconSelect::TFormIconSelect(TDMSession *session, TObjectID current, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormIconSelect"));
    setWindowTitle(QStringLiteral("Change Icon"));
    auto *layout = new QVBoxLayout(this);
    lvIcons = new QListWidget(this);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setViewMode(QListView::IconMode);
    layout->addWidget(lvIcons);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // LoadIconImages gives the pictures in order and, in positions, the place of each identifier.
    // The loop below turns that map round, so that m_ids answers which identifier stands at a
    // given row.
    QHash<TObjectID, int> positions;
    const QList<QIcon> images = LoadIconImages(session, &positions);
    m_ids.resize(images.size());
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        m_ids[it.value()] = it.key();
    // One item is made for each picture, in the same order, so a row of lvIcons is also an index
    // into images and m_ids.
    for (const QIcon &image : images)
        new QListWidgetItem(image, QString(), lvIcons);
    if (positions.contains(current))
        lvIcons->setCurrentRow(positions.value(current));
}

// Without a current row, or with a row beyond m_ids, the result is a null identifier, which
// Execute takes as no choice.
TObjectID TFormIconSelect::Chosen() const
{
    const int row = lvIcons->currentRow();
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : TObjectID();
}

// The caller's icon object is reloaded in place rather than replaced. OK without a choice still
// returns mrOk and leaves the icon as it was; Cancel never touches it.
int TFormIconSelect::Execute(TpdIcon *&icon)
{
    TFormIconSelect dialog(icon->GetSession(), icon->GetID());
    if (dialog.exec() != QDialog::Accepted)
        return mrCancel;
    // The icon at the chosen place, whatever identifier the table gave it.
    if (!dialog.Chosen().isNull())
        icon->Load(dialog.Chosen());
    return mrOk;
}

// --- the node dialog ---

TFormTreeDlg::TFormTreeDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Свойства"));
    auto *layout = new QVBoxLayout(ClientArea());
    auto *pages = new QTabWidget(ClientArea());
    layout->addWidget(pages);

    auto *main = new QWidget(pages);
    main->setObjectName(QStringLiteral("tabMain"));
    // The form layout must be installed on the page before the first AddEdit, which reaches it
    // through page->layout(). The order of the calls below is the order of the rows on screen.
    auto *fields = new QFormLayout(main);
    pages->addTab(main, QStringLiteral("Главное"));
    TqrbcxDBEdit *name = AddEdit(main, QStringLiteral("Название"), QStringLiteral("Name"));
    auto *pickForm = new QPushButton(QStringLiteral("..."), main);
    pickForm->setObjectName(QStringLiteral("btnName"));
    fields->addRow(QString(), pickForm);
    Q_UNUSED(name);
    edNum = AddEdit(main, QStringLiteral("Номер"), QStringLiteral("Num"));
    AddEdit(main, QStringLiteral("Библиотека"), QStringLiteral("Dll"));
    AddEdit(main, QStringLiteral("Форма"), QStringLiteral("Form"));
    AddEdit(main, QStringLiteral("Настройка колонок"), QStringLiteral("FormSettings"));
    auto *pickSettings = new QPushButton(QStringLiteral("..."), main);
    pickSettings->setObjectName(QStringLiteral("btnFormSettings"));
    fields->addRow(QString(), pickSettings);
    AddEdit(main, QStringLiteral("Фильтр"), QStringLiteral("FilterName"));
    AddEdit(main, QStringLiteral("Фильтр SQL"), QStringLiteral("FilterSQL"));
    cbShowToolbar = new QCheckBox(QStringLiteral("Скрыть панель инструментов"), main);
    cbIsClone = new QCheckBox(QStringLiteral("Клонирован"), main);
    fields->addRow(QString(), cbShowToolbar);
    fields->addRow(QString(), cbIsClone);
    AddEdit(main, QStringLiteral("Вес"), QStringLiteral("Order"));
    // Read-only because it shows a field of the linked condition; the link itself is changed by
    // PickCondition, which writes ConditionID.
    AddEdit(main, QStringLiteral("Состояние"), QStringLiteral("Condition.Name"))->setReadOnly(true);
    auto *pickCondition = new QPushButton(QStringLiteral("..."), main);
    pickCondition->setObjectName(QStringLiteral("btnCondition"));
    fields->addRow(QString(), pickCondition);
    AddEdit(main, QStringLiteral("Ссылка обновление"), QStringLiteral("SyncURL"));
    AddEdit(main, QStringLiteral("Ссылка помощь"), QStringLiteral("HelpURL"));
    AddEdit(main, QStringLiteral("ID"), QStringLiteral("ID"))->setReadOnly(true);
    imgIcon = new QLabel(main);
    lblIcon = new QLabel(main);
    auto *changeIcon = new QPushButton(QStringLiteral("Изменить иконку"), main);
    fields->addRow(imgIcon, lblIcon);
    fields->addRow(QString(), changeIcon);

    auto *rights = new QWidget(pages);
    rights->setObjectName(QStringLiteral("tabRights"));
    auto *rightsLayout = new QVBoxLayout(rights);
    pages->addTab(rights, QStringLiteral("Права"));
    lvRights = NewList(rights, QStringLiteral("lvRights"),
                       {QStringLiteral("Имя"), QStringLiteral("Включено"), QStringLiteral("Администратор"),
                        QStringLiteral("Только свои")});
    lblInherited = new QLabel(rights);
    lblInherited->setObjectName(QStringLiteral("lblInherited"));
    auto *userButtons = new QHBoxLayout;
    auto *addUser = new QPushButton(QStringLiteral("Добавить"), rights);
    auto *removeUser = new QPushButton(QStringLiteral("Удалить"), rights);
    userButtons->addWidget(addUser);
    userButtons->addWidget(removeUser);
    lvOwners = NewList(rights, QStringLiteral("lvOwners"),
                       {QStringLiteral("Имя"), QStringLiteral("Просмотр"), QStringLiteral("Редактирование")});
    auto *ownerButtons = new QHBoxLayout;
    auto *addOwner = new QPushButton(QStringLiteral("Добавить"), rights);
    auto *removeOwner = new QPushButton(QStringLiteral("Удалить"), rights);
    ownerButtons->addWidget(addOwner);
    ownerButtons->addWidget(removeOwner);
    rightsLayout->addWidget(lvRights);
    rightsLayout->addWidget(lblInherited);
    rightsLayout->addLayout(userButtons);
    rightsLayout->addWidget(lvOwners);
    rightsLayout->addLayout(ownerButtons);

    // Turns the selected lines into indexes at the moment of the click. Line i of a list stands
    // for row i of the rights list behind it, so these numbers can go straight to the commands.
    const auto selectedRows = [](QTreeWidget *view) {
        QList<int> rows;
        for (QTreeWidgetItem *item : view->selectedItems())
            rows << view->indexOfTopLevelItem(item);
        return rows;
    };
    connect(pickForm, &QPushButton::clicked, this, [this] { Guarded([this] { PickForm(); }); });
    connect(pickSettings, &QPushButton::clicked, this, [this] { Guarded([this] { ChooseColumnSettings(); }); });
    connect(pickCondition, &QPushButton::clicked, this, [this] { Guarded([this] { PickCondition(); }); });
    connect(changeIcon, &QPushButton::clicked, this, [this] { Guarded([this] { ChangeIcon(); }); });
    connect(edNum, &QLineEdit::editingFinished, this, [this] { Guarded([this] { NumberEntered(edNum->text()); }); });
    connect(addUser, &QPushButton::clicked, this, [this] { Guarded([this] { AddUsers(); }); });
    connect(removeUser, &QPushButton::clicked, this,
            [this, selectedRows] { Guarded([&] { RemoveUsers(selectedRows(lvRights)); }); });
    // With no current line FocusedRow gives -1, which AddOwners answers with an exception asking
    // to add users first.
    connect(addOwner, &QPushButton::clicked, this, [this] { Guarded([this] { AddOwners(FocusedRow()); }); });
    connect(removeOwner, &QPushButton::clicked, this,
            [this, selectedRows] { Guarded([&] { RemoveOwners(FocusedRow(), selectedRows(lvOwners)); }); });
    // The lower list depends on the current line of the upper one, so it is refilled at each
    // change of that line.
    connect(lvRights, &QTreeWidget::currentItemChanged, this, [this] { ShowOwners(); });
    connect(lvRights, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Column 0 holds the name and has no flag, and changes made while the list is being filled
        // come from the code itself.
        if (m_filling || column == 0)
            return;
        const int row = lvRights->indexOfTopLevelItem(item);
        const auto flag = [item](int c) { return Flag(item->checkState(c) == Qt::Checked); };
        // The three flags are read before EditRow starts, because its question about inherited
        // rights may rebuild the list and delete item. If Guarded reports failure, the list is
        // drawn again from the rows in m_rights.
        if (!Guarded([&] { EditRow(row, flag(1), flag(2), flag(3)); }))
            ShowRights();
    });
    connect(lvOwners, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column == 0)
            return;
        const int owner = lvOwners->indexOfTopLevelItem(item);
        const auto flag = [item](int c) { return Flag(item->checkState(c) == Qt::Checked); };
        // As with the upper list, the flags are taken from the item before EditOwner can cause a
        // refill that deletes it.
        if (!Guarded([&] { EditOwner(FocusedRow(), owner, flag(1), flag(2)); }))
            ShowOwners();
    });
    // The checkboxes are not bound to the dataset as the edits are, so they write to the node
    // themselves and mark the dialog modified. The m_filling test keeps OpenEditing's own
    // setChecked calls from counting as a change.
    connect(cbShowToolbar, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling && Node()) {
            Node()->SetShowToolbar(on ? 1 : 0);
            MarkModified();
        }
    });
    connect(cbIsClone, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling && Node()) {
            Node()->SetIsClone(on ? 1 : 0);
            MarkModified();
        }
    });
}

TFormTreeDlg::~TFormTreeDlg() = default;

// Makes an edit bound to a dataset field and adds it as a captioned row. The page's layout has to
// be a QFormLayout, as the cast does not check it.
TqrbcxDBEdit *TFormTreeDlg::AddEdit(QWidget *page, const QString &caption, const QString &field)
{
    auto *edit = new TqrbcxDBEdit(page);
    // Dots are dropped from the field name, so "Condition.Name" gives the object name
    // "edConditionName".
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    static_cast<QFormLayout *>(page->layout())->addRow(caption, edit);
    return edit;
}

// Null when the working copy is absent or is not a TpdTree. OpenEditing and the checkbox handlers
// test for that; the other methods expect a node.
TpdTree *TFormTreeDlg::Node() const
{
    return dynamic_cast<TpdTree *>(WorkingCopy());
}

void TFormTreeDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    if (!Node())
        return;
    // setChecked emits toggled when the state changes, and without the flag merely opening the
    // dialog could mark it modified.
    m_filling = true;
    cbShowToolbar->setChecked(Node()->ShowToolbar() == 1);
    cbIsClone->setChecked(Node()->IsClone() == 1);
    m_filling = false;
    ShowIcon();
    LoadRights();
}

// Without an icon, or with one that has no image data, the label and picture are cleared, so
// nothing of an earlier icon stays visible.
void TFormTreeDlg::ShowIcon()
{
    TpdIcon *icon = Node()->Icon();
    lblIcon->setText(icon ? icon->Description() : QString());
    QPixmap picture;
    if (icon && !icon->Icon().isEmpty())
        picture.loadFromData(icon->Icon());
    imgIcon->setPixmap(picture);
}

// Starts at the node and climbs until a level with rows is found. If the node and its parent have
// none but the grandparent has three, those three are shown and m_inherited becomes true. When no
// level has rows the list is empty and does not count as inherited. A node without an identifier
// is not climbed from at all.
void TFormTreeDlg::LoadRights()
{
    TDMSession *session = GetSession();
    TpdTree *node = Node();
    TFWPtr<TpdTree> ancestor;
    TpdTree *from = node;
    m_rights.reset(TpdTreeRightsList::CreateForNode(session, from));
    while (m_rights->GetCount() == 0 && from->HasID()) {
        TpdTree *parent = from->GetParent();
        if (!parent)
            break;
        // The loaded parent belongs to the node it was read for: keep a copy.
        TFWPtr<TpdTree> next(TPDObject::CreateById<TpdTree>(session, parent->GetID()));
        // The old copy owns the parent object just used, so parent must not be touched after this
        // line; from is pointed at the new copy straight away.
        ancestor = std::move(next);
        from = ancestor.get();
        m_rights.reset(TpdTreeRightsList::CreateForNode(session, from));
    }
    // The lists address rows by index, so the sorting has to come before ShowRights draws the
    // lines.
    m_rights->Sort(QStringLiteral("Group.Name"));
    m_inherited = from != node && m_rights->GetCount() > 0;
    lblInherited->setText(m_inherited ? QStringLiteral("Права наследованы от родительского узла:  ") + from->Name()
                                      : QString());
    ShowRights();
}

void TFormTreeDlg::ShowRights()
{
    // The first line becomes current as it is made, which shows its owners:
    // the flag stays set until every line is filled.
    const bool filling = std::exchange(m_filling, true);
    // Rebuilds every line from m_rights, so item pointers taken before this call are no longer
    // valid.
    lvRights->clear();
    for (int i = 0; i < m_rights->GetCount(); ++i) {
        TpdTreeRights *row = m_rights->GetItem(i);
        auto *item = new QTreeWidgetItem(lvRights);
        item->setText(0, row->Group() ? row->Group()->Name() : QString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        SetCheck(item, 1, row->Enabled());
        SetCheck(item, 2, row->TreeAdmin());
        SetCheck(item, 3, row->OnlyOwn());
        // The pictures: 1 a group, 0 a user.
        item->setData(0, Qt::UserRole + 1, row->Group() && row->Group()->IsGroup() ? 1 : 0);
    }
    if (lvRights->topLevelItemCount() > 0)
        lvRights->setCurrentItem(lvRights->topLevelItem(0));
    // Puts back the previous value instead of plain false, so a call made inside another fill does
    // not end that fill early.
    m_filling = filling;
    // Called explicitly because an empty upper list has no line to make current, and the lower
    // list must still be cleared.
    ShowOwners();
}

int TFormTreeDlg::FocusedRow() const
{
    QTreeWidgetItem *item = lvRights->currentItem();
    return item ? lvRights->indexOfTopLevelItem(item) : -1;
}

// Can run before any rights are loaded or with no current line; the lower list is then just left
// empty.
void TFormTreeDlg::ShowOwners()
{
    // ShowRights can trigger this method in the middle of its own fill, so the earlier value of
    // the flag is kept and restored at the end.
    const bool filling = std::exchange(m_filling, true);
    lvOwners->clear();
    const int row = FocusedRow();
    if (m_rights && row >= 0 && row < m_rights->GetCount()) {
        TpdTreeRightsAddList *owners = m_rights->GetItem(row)->TreeRightsAdd();
        // Sorts the row's own list, not a copy, so a line number in lvOwners stays the index that
        // EditOwner and RemoveOwners use.
        owners->Sort(QStringLiteral("Group.Name"));
        for (int i = 0; i < owners->GetCount(); ++i) {
            TpdTreeRightsAdd *owner = owners->GetItem(i);
            auto *item = new QTreeWidgetItem(lvOwners);
            item->setText(0, owner->Group() ? owner->Group()->Name() : QString());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            SetCheck(item, 1, owner->CanRead());
            SetCheck(item, 2, owner->CanWrite());
        }
    }
    m_filling = filling;
}

// Keeps a changed right apart from other edits: MarkModified covers both, but only m_rightsChanged
// leads to the question about child nodes in ApplyChanges.
void TFormTreeDlg::RightsChangedNow()
{
    m_rightsChanged = true;
    MarkModified();
}

// Does nothing for rows that are not inherited. As the answer Yes replaces the whole list in
// m_rights, callers must fetch row and list pointers after this call, not before.
void TFormTreeDlg::BeforeRightsChange()
{
    if (!m_inherited)
        return;
    const int answer = AskUser(QStringLiteral("Вопрос"),
                               QStringLiteral("Вы изменяете наследуемые права для этого узла.\r\n\r\nСкопировать права "
                                              "родительского узла?"),
                               TMsgKind::Confirmation, mbYes | mbNo | mbCancel);
    if (answer == mrYes) {
        // The shown rows are written as rows of this node, and LoadRights then finds them on the
        // node itself, which ends the inherited state.
        CopyRightsToNode(GetSession(), m_rights.get(), Node()->GetID(), nullptr);
        RightsChangedNow();
        LoadRights();
    } else if (answer == mrNo) {
        // The same rows stay in m_rights; only the inherited mark and its label go, so the
        // question is not asked again for the next change.
        m_inherited = false;
        lblInherited->clear();
        ShowRights();
    }
}

// Offers the picker with the present users and groups already chosen, then brings the rows in line
// with what comes back: new ones get a row, and those taken out of the choice lose theirs.
void TFormTreeDlg::AddUsers()
{
    BeforeRightsChange();
    TDMSession *session = GetSession();
    // Two separate lists with the same starting content: the picker gets one as excluded, and only
    // the other is read back as the result.
    TFWPtr<TpdUserGroupList> excluded(NewGroupList(session));
    TFWPtr<TpdUserGroupList> chosen(NewGroupList(session));
    for (int i = 0; i < m_rights->GetCount(); ++i) {
        if (TpdUserGroup *group = m_rights->GetItem(i)->Group()) {
            excluded->AppendObject(group);
            chosen->AppendObject(group);
        }
    }
    if (TFormUserGroupSelect::Execute(excluded.get(), chosen.get(), true) != mrOk)
        return;
    SyncWithChosen(m_rights.get(), chosen.get(), [this](TpdUserGroup *group) {
        auto *row = static_cast<TpdTreeRights *>(m_rights->Append());
        row->SetTreeId(Node()->GetID());
        row->SetGroupId(group->GetID());
        // A new row starts enabled, without tree administration and without the restriction to own
        // records.
        row->SetEnabled(One);
        row->SetTreeAdmin(Zero);
        row->SetOnlyOwn(Zero);
        row->Save();
    });
    RightsChangedNow();
    ShowRights();
}

void TFormTreeDlg::RemoveUsers(const QList<int> &rows)
{
    // An empty selection ends here, before the question about inherited rights could appear for a
    // change that will not happen.
    if (rows.isEmpty())
        return;
    BeforeRightsChange();
    DeleteIndexes(m_rights.get(), rows);
    RightsChangedNow();
    ShowRights();
}

void TFormTreeDlg::EditRow(int index, const QString &enabled, const QString &treeAdmin, const QString &onlyOwn)
{
    BeforeRightsChange();
    // Checked only after the question, because a Yes there reloads the list and the count may
    // differ. The index keeps its meaning as both lists are sorted by group name.
    if (index < 0 || index >= m_rights->GetCount())
        return;
    TpdTreeRights *row = m_rights->GetItem(index);
    row->SetEnabled(enabled);
    row->SetTreeAdmin(treeAdmin);
    row->SetOnlyOwn(onlyOwn);
    row->Save();
    lblInherited->clear();
    RightsChangedNow();
}

// Here index is the line of the upper list whose additional rights are edited; the picker starts
// with the ones that row already has.
void TFormTreeDlg::AddOwners(int index)
{
    if (index < 0 || index >= m_rights->GetCount())
        throw Exception(QStringLiteral("Добавьте вначале пользователей"));
    BeforeRightsChange();
    TDMSession *session = GetSession();
    // The index was checked before the question, but the list may have been reloaded since, so it
    // is limited to the last row: 4 with three rows left becomes 2.
    TpdTreeRightsAddList *owners = m_rights->GetItem(qMin(index, m_rights->GetCount() - 1))->TreeRightsAdd();
    TpdTreeRights *row = m_rights->GetItem(qMin(index, m_rights->GetCount() - 1));
    TFWPtr<TpdUserGroupList> chosen(NewGroupList(session));
    for (int i = 0; i < owners->GetCount(); ++i)
        if (TpdUserGroup *group = owners->GetItem(i)->Group())
            chosen->AppendObject(group);
    // One list serves as both excluded and chosen, and after OK it holds the result.
    if (TFormUserGroupSelect::Execute(chosen.get(), chosen.get(), true) != mrOk)
        return;
    SyncWithChosen(owners, chosen.get(), [&](TpdUserGroup *group) {
        auto *owner = static_cast<TpdTreeRightsAdd *>(owners->Append());
        // The link goes to the rights row, not to the tree node, so these entries belong to one
        // user's or group's row.
        owner->SetParentId(row->GetID());
        owner->SetGroupId(group->GetID());
        owner->SetCanRead(One);
        // A new entry may read but not write until the user ticks the second box.
        owner->SetCanWrite(Zero);
        owner->Save();
    });
    RightsChangedNow();
    ShowOwners();
}

void TFormTreeDlg::RemoveOwners(int index, const QList<int> &rows)
{
    // Both the row and the selection are tested first, so a click with nothing to delete raises no
    // question.
    if (index < 0 || index >= m_rights->GetCount() || rows.isEmpty())
        return;
    BeforeRightsChange();
    TpdTreeRightsAddList *owners = m_rights->GetItem(qMin(index, m_rights->GetCount() - 1))->TreeRightsAdd();
    DeleteIndexes(owners, rows);
    RightsChangedNow();
    ShowOwners();
}

void TFormTreeDlg::EditOwner(int index, int ownerIndex, const QString &canRead, const QString &canWrite)
{
    if (index < 0 || index >= m_rights->GetCount())
        return;
    BeforeRightsChange();
    TpdTreeRightsAddList *owners = m_rights->GetItem(qMin(index, m_rights->GetCount() - 1))->TreeRightsAdd();
    // The lower list is fetched again after the question, so its index has to be checked against
    // the new count.
    if (ownerIndex < 0 || ownerIndex >= owners->GetCount())
        return;
    TpdTreeRightsAdd *owner = owners->GetItem(ownerIndex);
    owner->SetCanRead(canRead);
    owner->SetCanWrite(canWrite);
    owner->Save();
    RightsChangedNow();
}

// Typing the number of another node takes over that node's rights and shows its picture. Text that
// is not a number, "0", an unknown number or the node's own number changes nothing; " 12 " is read
// as 12.
void TFormTreeDlg::NumberEntered(const QString &text)
{
    bool ok = false;
    const int num = text.trimmed().toInt(&ok);
    if (!ok || text.trimmed() == Zero)
        return;
    TDMSession *session = GetSession();
    TFWPtr<TpdTree> other(TpdTree::CreateByNum(session, num));
    if (!other->HasID() || other->GetID() == Node()->GetID())
        return;
    imgIcon->setPixmap(QPixmap());
    if (TpdIcon *icon = other->Icon(); icon && !icon->Icon().isEmpty()) {
        QPixmap picture;
        picture.loadFromData(icon->Icon());
        imgIcon->setPixmap(picture);
    }
    // The node's present rows go before the copying, so the result is the other node's rights and
    // not a mixture of both.
    TpdTree::DeleteNodeRights(Node());
    // The rows of that node, or of its nearest ancestor with rows.
    TFWPtr<TpdTree> from(TPDObject::CreateById<TpdTree>(session, other->GetID()));
    TFWPtr<TpdTreeRightsList> source(TpdTreeRightsList::CreateForNode(session, from.get()));
    // Climbs from the other node in the way LoadRights does, since it may itself have no rows and
    // inherit them; the climb ends at the root even if nothing was found.
    while (source->GetCount() == 0 && from->GetParent()) {
        TFWPtr<TpdTree> parent(TPDObject::CreateById<TpdTree>(session, from->GetParent()->GetID()));
        from = std::move(parent);
        source.reset(TpdTreeRightsList::CreateForNode(session, from.get()));
    }
    CopyRightsToNode(session, source.get(), Node()->GetID(), nullptr);
    RightsChangedNow();
    // Reads the copies back, so that m_rights holds this node's own rows and later edits do not
    // change the source node's.
    m_rights.reset(TpdTreeRightsList::CreateForNode(session, Node()));
    m_rights->Sort(QStringLiteral("Group.Name"));
    m_inherited = false;
    // from is the node where the rows were really found, which may be an ancestor of the one whose
    // number was typed.
    lblInherited->setText(QStringLiteral("Права наследованы от родительского узла:  ") + from->Name());
    ShowRights();
}

void TFormTreeDlg::ChooseColumnSettings()
{
    const QString file = SelectOpenFileName(QStringLiteral("Настройка колонок|*.column"), ReportsFolder);
    // The result is stored as it comes, so an empty name clears the setting.
    DatasetHead()->FieldByName(QStringLiteral("FormSettings"))->SetAsString(file);
    MarkModified();
}

void TFormTreeDlg::ChangeIcon()
{
    TpdIcon *icon = Node()->Icon();
    TFWPtr<TpdIcon> own;
    if (!icon) {
        // A node without an icon still needs an object for the picker to load into. This temporary
        // one lives until the end of the method, long enough for its identifier to be copied into
        // the node.
        own.reset(TFWObject::Create<TpdIcon>(GetSession()));
        icon = own.get();
    }
    if (TFormIconSelect::Execute(icon) != mrOk)
        return;
    Node()->SetIconID(icon->GetID());
    MarkModified();
    ShowIcon();
}

void TFormTreeDlg::PickCondition()
{
    TSelectParams params;
    params.Session = GetSession();
    params.FilterValue = QVariantList{Node()->Num(), QString(), QString()};
    if (!SelectFromReferenceBook(1030, params))
        return;
    const TObjectID id = params.KeyValue.canConvert<TObjectID>() ? params.KeyValue.value<TObjectID>() : TObjectID();
    // The key may arrive as an identifier or as text. When it does not convert to an identifier,
    // or converts to a null one, its text form is parsed instead.
    DatasetHead()
        ->FieldByName(QStringLiteral("ConditionID"))
        ->SetAsVariant(QVariant::fromValue(id.isNull() ? StrToID(params.KeyValue.toString()) : id));
    MarkModified();
}

void TFormTreeDlg::PickForm()
{
    // The two field lists pair up by position: TreeNum with Num, LibraryName with Dll, and Name
    // with Form.
    PickReferenceValueByKey(GetSession(), DatasetHead(), 6100, QStringLiteral("TreeNum;LibraryName;Name"),
                            QStringLiteral("Num;Dll;Form"), QString(), 0, QString(), QString(), false);
    // The node takes the caption registered for its form class as its name; a class without a
    // caption leaves the name alone.
    const QString caption = FormClassRegistry().Caption(Node()->Form());
    if (!caption.isEmpty())
        DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(caption);
    MarkModified();
}

// The question about child nodes appears only when rights were changed and the node has children.
// Any answer but Yes or No stops the apply before the base class runs, and m_rightsChanged stays
// set, so the next attempt asks again.
bool TFormTreeDlg::ApplyChanges()
{
    if (m_rightsChanged && Node()->Children()->GetCount() > 0) {
        const int answer =
            AskUser(QStringLiteral("Вопрос"), QStringLiteral("Применить назначенные права ко всем дочерним узлам?"),
                    TMsgKind::Confirmation, mbYes | mbNo | mbCancel, mbNo);
        if (answer != mrYes && answer != mrNo)
            return false;
        m_rights->SaveAll();
        // The descendants lose their own rows and inherit from this node.
        if (answer == mrYes)
            Node()->DeleteDescendantRights();
    } else if (m_rights) {
        m_rights->SaveAll();
    }
    // Reset so that a second apply without new changes does not repeat the question.
    m_rightsChanged = false;
    return TFormBaseDB::ApplyChanges();
}

/*
 * Supplies what the blank reports have in common: lists of chosen records, radio groups, date
 * checks, pieces of SQL conditions, grid columns, the settings area and registration.
 * TFormBsoReport owns a TBsoReportSettings, which holds the chosen lists, shows each in a tree and
 * invalidates the form's data when one changes. A chosen list needs a session before it can take
 * records; it gets one when its group is added or later through SetSessions. Tree nodes hold bare
 * pointers to records in the list, so nodes are removed before the records or together with them.
 * Identifiers from the lists end up as text in the condition functions.
 */
#include "report_forms/bso_report_shared.h"

#include "blanks_schema.h"
#include "books/bso_books.h"
#include "db/db_schema.h"
#include "shell_session.h"
#include "editors/qrb_edits.h"
#include "filter/filter_object.h"
#include "form_base.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "org/ref_org.h"
#include "packs/bso_obj.h"
#include "reference_pickers.h"
#include "staff/ref_employes.h"
#include "staff/ref_staff_forms.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

// --- chosen records ---

namespace {

// What picking needs to know about a kind. The keyColumn text carries its own spaces and "not in",
// so a bracketed list can follow it directly.
struct TChosenKind
{
    int node;
    const char *missing; // empty: the picker reports a missing book itself
    const char *keyColumn;
};

TChosenKind KindOf(TBsoChosenRecords::TKind kind)
{
    switch (kind) {
    case TBsoChosenRecords::TKind::Org:
        return {BsoOrgBookNode, "Не могу найти справочник организаций - 6001", " org_id not in "};
    case TBsoChosenRecords::TKind::Mol: return {BsoMolBookNode, "", " id not in "};
    case TBsoChosenRecords::TKind::Type:
        return {BsoTypeBookNode, "Не могу найти справочник типов БСО - 6025", " type_id not in "};
    }
    // Reached only by a value outside the enumeration; it gives node 0 and null texts.
    return {};
}

// Has to agree with RecordListClass, because Create passes both on together. Type is answered
// after the switch, so the function returns a class on every path.
const TPDClass &RecordClass(TBsoChosenRecords::TKind kind)
{
    switch (kind) {
    case TBsoChosenRecords::TKind::Org: return TpdOrg::Class();
    case TBsoChosenRecords::TKind::Mol: return TpdMol::Class();
    case TBsoChosenRecords::TKind::Type: break;
    }
    return TpdBSOType::Class();
}

const TPDListClass &RecordListClass(TBsoChosenRecords::TKind kind)
{
    switch (kind) {
    case TBsoChosenRecords::TKind::Org: return TpdOrgList::Class();
    case TBsoChosenRecords::TKind::Mol: return TpdMolList::Class();
    case TBsoChosenRecords::TKind::Type: break;
    }
    return TpdBSOTypeList::Class();
}

// Append stores the pointer as a TPDObject turned into void, so it has to be read back as exactly
// that type; a cast to a derived class comes only afterwards.
TPDObject *RecordOf(QTreeWidgetItem *node)
{
    return static_cast<TPDObject *>(node->data(0, Qt::UserRole).value<void *>());
}

} // namespace

TBsoChosenRecords::TBsoChosenRecords(TKind kind, QTreeWidget *tree) : m_kind(kind), m_tree(tree) {}

TBsoChosenRecords::~TBsoChosenRecords()
{
    // The nodes point into the list: they go first.
    if (m_tree)
        m_tree->clear();
}

// Starts over with an empty list on the given session. The nodes go first, since they point at
// records of the list being replaced, and an earlier choice is lost.
void TBsoChosenRecords::Create(TDMSession *session)
{
    if (m_tree)
        m_tree->clear();
    m_list.reset(RecordListClass(m_kind).Create(RequireSession(session), &RecordClass(m_kind)));
}

bool TBsoChosenRecords::IsEmpty() const
{
    return !m_list || m_list->GetCount() == 0;
}

// Without a list the loop does not run and the result is empty, which the condition builders take
// as no restriction.
QStringList TBsoChosenRecords::IDs() const
{
    QStringList ids;
    for (int i = 0; m_list && i < m_list->GetCount(); ++i)
        ids << IDToStr(m_list->GetItem(i)->GetID());
    return ids;
}

// Taken from the tree, where Append put the names that came with the pick.
QStringList TBsoChosenRecords::Names() const
{
    QStringList names;
    for (int i = 0; m_tree && i < m_tree->topLevelItemCount(); ++i)
        names << m_tree->topLevelItem(i)->text(0);
    return names;
}

// SQL does not accept empty brackets after "not in", so an empty list gives "(0)"; records 5 and 7
// give "(5,7)".
QString TBsoChosenRecords::ExclusionText() const
{
    const QStringList ids = IDs();
    return QLatin1Char('(') + (ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','))) + QLatin1Char(')');
}

// Hides the records already chosen from the picker, so the same one is not offered twice. For
// organizations 5 and 7 the text is " org_id not in (5,7)".
QString TBsoChosenRecords::PickCondition() const
{
    return QString::fromLatin1(KindOf(m_kind).keyColumn) + ExclusionText();
}

// Needs an existing list, since the session is taken from it; Add checks this beforehand. The
// argument is written only when the user has chosen something.
bool TBsoChosenRecords::Pick(QVariant &picked)
{
    const TChosenKind kind = KindOf(m_kind);
    TSelectParams params;
    // This order decides the layout of a picked row: the name at index 0 and the identifier at
    // index 1, as Add reads them.
    params.KeyField = QStringLiteral("name;id");
    params.Condition = PickCondition();
    params.MultiSelect = true;
    params.Session = RequireSession(m_list->GetSession());
    bool chosen = false;
    // MissingBookText, when set, replaces the message of the kind. A non-empty message also means
    // that the node is looked up here and its absence reported here.
    const QString missing = MissingBookText.isEmpty() ? QString::fromUtf8(kind.missing) : MissingBookText;
    if (!missing.isEmpty()) {
        params.TreeNode = ReferenceFormServices().FindTreeNode(kind.node, QString());
        if (!params.TreeNode) {
            AskUser(QStringLiteral("Ошибка"), missing, TMsgKind::Error, mbYes);
            return false;
        }
        chosen = SelectFromTreeNode(params);
    } else {
        chosen = SelectFromReferenceBook(kind.node, params);
    }
    if (chosen)
        picked = params.KeyValue;
    return chosen;
}

// Returns true only if at least one record was added, so a cancelled pick does not make the
// report's data stale.
bool TBsoChosenRecords::Add()
{
    if (!m_list)
        return false;
    QVariant picked;
    if (!Pick(picked))
        return false;
    // Several picked rows come as a list of lists. A single row is a flat list of name and
    // identifier, and wrapping it lets the loop below treat both alike.
    QVariantList rows = picked.toList();
    // One row picked without multi-selection comes as the row itself.
    if (!rows.isEmpty() && rows.first().typeId() != QMetaType::QVariantList)
        rows = {QVariant(rows)};
    bool added = false;
    for (const QVariant &row : rows) {
        const QVariantList values = row.toList();
        // A row without both a name and an identifier is skipped, as index 1 is read next.
        if (values.size() < 2)
            continue;
        Append(StrToID(Variant::ToString(values.at(1))), Variant::ToString(values.at(0)));
        added = true;
    }
    return added;
}

// Adds to the list and the tree in the same step, which keeps a node's row equal to its record's
// index; RemoveFocused works by that index.
void TBsoChosenRecords::Append(TObjectID id, const QString &name)
{
    TPDObject *record = m_list->Append();
    record->Load(id);
    auto *node = new QTreeWidgetItem(m_tree);
    node->setText(0, name);
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(record)));
}

bool TBsoChosenRecords::RemoveSelected()
{
    if (!m_list || !m_tree || m_tree->topLevelItemCount() == 0)
        return false;
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // selectedItems returns a separate list, so deleting nodes in the loop does not disturb the
    // iteration.
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    for (QTreeWidgetItem *node : selected) {
        // The identifier is read through the node, so this has to happen while the record still
        // exists; the node follows its record.
        if (m_list->LocateByID(false, RecordOf(node)->GetID()))
            m_list->DeleteCurrent();
        delete node;
    }
    m_tree->viewport()->update();
    return true;
}

bool TBsoChosenRecords::RemoveFocused()
{
    if (!m_list || !m_tree || !m_tree->currentItem())
        return false;
    const int index = m_tree->indexOfTopLevelItem(m_tree->currentItem());
    if (index >= 0 && index < m_list->GetCount())
        m_list->DeleteAt(index);
    qDeleteAll(m_tree->selectedItems());
    return true;
}

// The tree is emptied first because its nodes point at the records that the list is about to drop.
void TBsoChosenRecords::Clear()
{
    if (m_tree)
        m_tree->clear();
    if (m_list)
        m_list->Clear();
}

// --- the blank-type frame ---

TFrameBsoType::TFrameBsoType(QWidget *parent) : TFrameBaseFilter(parent)
{
    setTitle(QStringLiteral("Тип БСО"));
    Tree()->setColumnCount(2);
    Tree()->setHeaderLabels({QStringLiteral("Код"), QStringLiteral("Наименование")});
    // The frame's own add command takes the place of the base's.
    QAction *insert = Tree()->actions().value(0);
    // Relies on the add command being the tree's first action. Without the disconnect one trigger
    // would run the base's handler as well as InsertTypes.
    if (insert) {
        insert->disconnect(this);
        connect(insert, &QAction::triggered, this, [this] { Guarded([this] { InsertTypes(); }); });
    }
}

const TPDListClass &TFrameBsoType::GetPDListClass() const
{
    return TpdBSOTypeList::Class();
}

const TPDClass &TFrameBsoType::GetPDObjectClass() const
{
    return TpdBSOType::Class();
}

void TFrameBsoType::InsertTypes()
{
    // The base's pick, then the code put before the name.
    const int before = Tree()->topLevelItemCount();
    // The base puts the name in column 0 of the rows it adds. Only rows from the earlier count
    // onwards are rearranged, because in older ones column 0 already holds the code and would
    // overwrite the name.
    pmInsertClick();
    for (int i = before; i < Tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = Tree()->topLevelItem(i);
        auto *type = static_cast<TpdBSOType *>(RecordOf(node));
        node->setText(1, node->text(0));
        node->setText(0, type->KodAvia());
    }
}

// --- radio groups ---

TBsoRadioGroup::TBsoRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    for (const QString &item : items) {
        auto *button = new QRadioButton(item, this);
        const int index = int(m_buttons.size());
        // The clicked signal comes from the user or from Click, not from setChecked, so
        // SetItemIndex changes the choice silently. The index is captured by value, as it belongs
        // to this pass of the loop.
        connect(button, &QRadioButton::clicked, this, [this, index] { emit Clicked(index); });
        m_buttons << button;
        layout->addWidget(button);
    }
    // Makes the first item the default; with no items the range check makes this do nothing.
    SetItemIndex(0);
}

// Gives -1 when no button is checked, a value that matches no item in the callers' comparisons.
int TBsoRadioGroup::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}

// An index outside the group is ignored and the present choice stays. Forms that depend on Clicked
// have to update themselves after this call.
void TBsoRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size())
        m_buttons.at(index)->setChecked(true);
}

TBsoRadioGroup *AddBsoHolderChoice(TBsoReportSettings *picks, const QString &name)
{
    // The order of the items is a contract: the report forms take index 1 as external
    // organizations.
    auto *group = new TBsoRadioGroup(
        name, QStringLiteral("Выбор"),
        {QStringLiteral("По внутренним подразделениям"), QStringLiteral("По внешним организациям")}, nullptr);
    picks->AddWidget(group);
    return group;
}

TBsoRadioGroup *AddBsoFilterChoice(TBsoReportSettings *picks)
{
    // The order has to match the groups in EnableChosen and the numbers tested in ConditionOf: 0
    // organization, 1 department, 2 MOL.
    auto *group = new TBsoRadioGroup(
        QStringLiteral("rgFilter"), QStringLiteral("Фильтр"),
        {QStringLiteral("Организация"), QStringLiteral("Подразделение"), QStringLiteral("МОЛ")}, nullptr);
    picks->AddWidget(group);
    return group;
}

// With -1, when nothing is selected, every group is disabled.
void EnableChosenFilter(int filter, const QList<QWidget *> &groups)
{
    for (int i = 0; i < groups.size(); ++i)
        groups.at(i)->setEnabled(i == filter);
}

// Acts like a press by the user, so unlike SetItemIndex it emits Clicked.
void TBsoRadioGroup::Click(int index)
{
    if (index >= 0 && index < m_buttons.size())
        m_buttons.at(index)->click();
}

// --- date checks ---

TDateTime BsoEditorDate(const TqrbDBDateEdit *edit)
{
    // Text that cannot be parsed becomes -1 instead of an exception, and BsoDateEntered takes a
    // value below zero as no date.
    try {
        return edit->ParseText();
    } catch (const Exception &) {
        return TDateTime(-1);
    }
}

bool BsoDateEntered(const TqrbDBDateEdit *edit)
{
    // Dots and underscores are dropped to see whether something was typed: "__.__.____" leaves
    // nothing and counts as empty, while "01.02.2024" leaves digits and goes on to be parsed.
    QString digits = edit->text();
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char('_'));
    if (digits.trimmed().isEmpty())
        return false;
    return BsoEditorDate(edit).value() >= 0;
}

namespace {

// Returns false in each case, so a check can report, move the focus and refuse in one statement.
bool DateRefused(TqrbDBDateEdit *edit, const QString &message)
{
    AskUser(QStringLiteral("Ошибка"), message, TMsgKind::Error, mbOK);
    edit->setFocus();
    return false;
}

// The flag is only raised here, never lowered: an unchanged date leaves it as it was, so a reason
// to rebuild found elsewhere is not lost.
void Remember(TDateTime value, TDateTime &remembered, bool &stale)
{
    if (value != remembered) {
        remembered = value;
        stale = true;
    }
}

} // namespace

// On refusal neither the remembered date nor the flag is touched. On success the flag rises only
// if the date differs from the one remembered.
bool BsoCheckDate(TqrbDBDateEdit *edit, const QString &message, TDateTime &remembered, bool &stale)
{
    if (!BsoDateEntered(edit))
        return DateRefused(edit, message);
    Remember(BsoEditorDate(edit), remembered, stale);
    return true;
}

bool BsoCheckPeriod(TqrbDBDateEdit *begin, TqrbDBDateEdit *end, TDateTime &from, TDateTime &to, bool &stale)
{
    const QString bad = QStringLiteral("Неверная дата!");
    if (!BsoDateEntered(begin) || !BsoDateEntered(end))
        return DateRefused(begin, bad);
    const TDateTime first = BsoEditorDate(begin);
    const TDateTime last = BsoEditorDate(end);
    // Equal dates pass, so a period of one day is allowed. Nothing is remembered until both dates
    // and their order are accepted, which keeps the stored pair consistent.
    if (first > last) {
        AskUser(QStringLiteral("Ошибка"), QStringLiteral("Начальная дата больше конечной!"), TMsgKind::Error, mbOK);
        return false;
    }
    Remember(first, from, stale);
    Remember(last, to, stale);
    return true;
}

// The text is read as UTF-8, which lets callers compare Cyrillic names such as "Дата"; letter case
// does not matter.
bool BsoIsName(const QString &name, const char *text)
{
    return name.compare(QString::fromUtf8(text), Qt::CaseInsensitive) == 0;
}

// --- condition parts ---

QString BsoHolderPart(const QString &column, const QStringList &ids)
{
    // No identifiers means no restriction, not an empty result. For "a.org_id" with 5 and 7 the
    // text is " and a.org_id in ( 5,7)", ready to follow another condition.
    if (ids.isEmpty())
        return QString();
    return QStringLiteral(" and ") + column + QStringLiteral(" in ( ") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Organizations A and B with MOL C give "орг.- A, B МОЛ - C"; two empty lists give an empty text.
QString BsoHolderTitle(const QStringList &orgs, const QStringList &mols)
{
    QString text;
    if (!orgs.isEmpty())
        text = QStringLiteral("орг.- ") + orgs.join(QStringLiteral(", "));
    if (!mols.isEmpty())
        text += QStringLiteral(" МОЛ - ") + mols.join(QStringLiteral(", "));
    return text;
}

// --- grid columns ---

int BsoAddGridColumn(TGridView *grid, const QString &band, const QString &field, const QString &caption, bool visible,
                     const QString &format, const QString &footerFormat)
{
    // A column without a band goes into band 0. A named band is looked up first and added only
    // when missing, so columns that share a caption share one band.
    int bandIndex = 0;
    if (!band.isEmpty()) {
        bandIndex = grid->FindBand(band);
        if (bandIndex < 0) {
            TGridBand value;
            value.Caption = band;
            bandIndex = grid->AddBand(value);
        }
    }
    TGridColumn column;
    column.FieldName = field;
    // The band in front keeps names distinct when the same field appears under several bands.
    column.Name = band.isEmpty() ? field : band + QLatin1Char('.') + field;
    column.Caption = caption;
    column.Band = bandIndex;
    column.Visible = visible;
    column.Format = format;
    if (!footerFormat.isEmpty()) {
        column.FooterSummary = TGridSummaryKind::Sum;
        column.FooterFormat = footerFormat;
    }
    return grid->AddColumn(column);
}

// Compares the field and not the full name, so for a field present in several bands the first
// column is returned; -1 means there is none.
int BsoGridColumn(TGridView *grid, const QString &field)
{
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (grid->Column(i).FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// --- the settings part ---

TBsoReportSettings::TBsoReportSettings(TFormBaseReportBase *form, QWidget *page)
    : QObject(form), m_form(form), m_area(new QWidget(page))
{
    // An existing vertical layout is reused, which puts the settings area after what the page
    // already holds.
    auto *settings = qobject_cast<QVBoxLayout *>(page->layout());
    if (!settings)
        settings = new QVBoxLayout(page);
    m_area->setObjectName(QStringLiteral("BsoSettings"));
    // A layout created with a widget as its parent installs itself there; AddWidget and the others
    // reach it through m_area->layout().
    new QVBoxLayout(m_area);
    settings->addWidget(m_area);
}

// Destroying a chosen list empties its tree before the records go.
TBsoReportSettings::~TBsoReportSettings()
{
    m_chosen.clear();
}

void TBsoReportSettings::Changed()
{
    m_form->InvalidateData();
}

// Callers may pass a widget without a parent; from here on the settings area owns it. Widgets
// appear in the order they are added.
void TBsoReportSettings::AddWidget(QWidget *widget)
{
    widget->setParent(m_area);
    m_area->layout()->addWidget(widget);
}

void TBsoReportSettings::CreateLists(TDMSession *session)
{
    for (const auto &chosen : m_chosen)
        chosen->Create(session);
}

// Builds the box, the tree and the list behind it. If the form has no session yet, the list stays
// missing until CreateLists runs, and until then adding and removing return false.
TBsoChosenRecords *TBsoReportSettings::AddChosenGroup(TBsoChosenRecords::TKind kind, const QString &groupCaption,
                                                      const QString &columnCaption, QGroupBox **group)
{
    auto *box = new QGroupBox(groupCaption, m_area);
    auto *layout = new QVBoxLayout(box);
    auto *tree = new QTreeWidget(box);
    tree->setColumnCount(1);
    tree->setHeaderLabels({columnCaption});
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree->installEventFilter(this);
    layout->addWidget(tree);
    m_area->layout()->addWidget(box);
    m_chosen.push_back(std::make_unique<TBsoChosenRecords>(kind, tree));
    // The plain pointer can be captured in the handlers below because the object is held through a
    // unique_ptr: adding more groups moves the pointers, not the objects.
    TBsoChosenRecords *chosen = m_chosen.back().get();
    if (m_form->GetSession())
        chosen->Create(m_form->GetSession());
    auto *insert = new QAction(QStringLiteral("Добавить"), tree);
    insert->setShortcut(QKeySequence(Qt::Key_Insert));
    // Limits the key to the focused tree; with a wider context the Insert and Delete keys of
    // several groups on one form would be ambiguous.
    insert->setShortcutContext(Qt::WidgetShortcut);
    auto *remove = new QAction(QStringLiteral("Удалить"), tree);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    tree->addAction(insert);
    tree->addAction(remove);
    connect(insert, &QAction::triggered, this, [this, chosen] {
        Guarded([&] {
            if (chosen->Add())
                Changed();
        });
    });
    connect(remove, &QAction::triggered, this, [this, chosen] {
        Guarded([&] {
            if (chosen->RemoveSelected())
                Changed();
        });
    });
    if (group)
        *group = box;
    return chosen;
}

// Only actions the tree has at this moment are connected. For a frame such as TFrameBsoType, whose
// handler was connected in its constructor, the rows are already changed when Changed runs.
void TBsoReportSettings::WireFrame(TFrameBaseFilter *frame)
{
    m_area->layout()->addWidget(frame);
    for (QAction *action : frame->Tree()->actions())
        connect(action, &QAction::triggered, this, [this] { Changed(); });
}

// Returns false on every path, so the tree still handles the event itself; the filter only changes
// styles.
bool TBsoReportSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return false;
    const bool focused = event->type() == QEvent::FocusIn;
    for (const auto &chosen : m_chosen) {
        if (chosen->Tree() != watched)
            continue;
        // The focused tree's group stands out; the tree's own texts stay.
        if (auto *box = qobject_cast<QGroupBox *>(chosen->Tree()->parentWidget()))
            box->setStyleSheet(focused ? QStringLiteral("QGroupBox { background-color: navy; color: white; }")
                                       : QString());
        chosen->Tree()->setStyleSheet(focused ? QStringLiteral("QTreeWidget { color: palette(window-text); }")
                                              : QString());
    }
    return false;
}

// --- the report form base ---

TFormBsoReport::TFormBsoReport(QWidget *owner)
    : TFormBaseReport(owner), m_picks(new TBsoReportSettings(this, SettingsPage()))
{}

TFormBsoReport::~TFormBsoReport() = default;

const TPDClass *TFormBsoReport::GetPDObjectClass() const
{
    return &TpdBSOObj::Class();
}

const TPDListClass *TFormBsoReport::GetPDListClass() const
{
    return &TpdBSOObjList::Class();
}

// The base takes the sessions first, because the lists are then created on what GetSession
// returns. Changing sessions therefore empties the chosen records.
void TFormBsoReport::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormBaseReport::SetSessions(session, querySession);
    m_picks->CreateLists(GetSession());
}

// --- registration ---

void TBsoHolderFilters::Create(TBsoReportSettings *picks)
{
    // The order of the calls is the order on the page and follows the items of the filter choice.
    rgFilter = AddBsoFilterChoice(picks);
    Orgs = picks->AddChosenGroup(TBsoChosenRecords::TKind::Org, QStringLiteral("Организации"),
                                 QStringLiteral("Название организации"), &OrgGroup);
    FramePdrFilter = picks->AddFrame<TFramePdrFilter>(QStringLiteral("FramePdrFilter"));
    Mols = picks->AddChosenGroup(TBsoChosenRecords::TKind::Mol, QStringLiteral("МОЛы (Кассиры)"), QStringLiteral("МОЛ"),
                                 &MolGroup);
}

// The position of a group in this list has to equal its item's index in rgFilter.
void TBsoHolderFilters::EnableChosen()
{
    EnableChosenFilter(rgFilter->ItemIndex(), {OrgGroup, FramePdrFilter, MolGroup});
}

// Passes all three selections along, but ConditionOf uses only the one that the filter index
// names.
QString TBsoHolderFilters::Condition() const
{
    return ConditionOf(rgFilter->ItemIndex(), Orgs->IDs(), FramePdrFilter->GetIDList(), Mols->IDs());
}

QString TBsoHolderFilters::ConditionOf(int filter, const QStringList &orgIDs, const QString &pdrIDList,
                                       const QStringList &molIDs)
{
    if (filter == 0)
        return BsoHolderPart(QStringLiteral("a.org_id"), orgIDs);
    // The list is placed right after "in", so a non-empty one has to bring its own brackets:
    // "(3,4)" gives " and a.pdr_id in (3,4)".
    if (filter == 1)
        return pdrIDList.isEmpty() ? QString() : QStringLiteral(" and a.pdr_id in ") + pdrIDList;
    if (filter == 2)
        return BsoHolderPart(QStringLiteral("a.mol_id"), molIDs);
    return QString();
}

// The node's own identifier is the negated number of the form, so 51002 is stored under -51002,
// while the positive number is passed on separately.
QString BsoReportNodeSQL(const QString &caption, const QString &formClass, int node, double order)
{
    return TreeNodeInsertSQL(-qint64(node), BsoReportsFolderID, caption, QString::fromLatin1(BlanksLibrary), formClass,
                             node, order);
}

void RegisterBsoReportNodes(const QString &key, const QString &sql)
{
    // Several groups of reports call this with their own keys, but the shared folder's script is
    // registered only by the first call in the process.
    static bool folder = false;
    if (!folder) {
        folder = true;
        RegisterSchemaScript(QStringLiteral("blanks.reports"), BlanksDataOrder,
                             TreeNodeInsertSQL(BsoReportsFolderID, BlanksFolderID, QStringLiteral("Отчеты"), QString(),
                                               QString(), 0, 90));
    }
    // A later order than the folder's, so the folder is there first.
    RegisterSchemaScript(key, BlanksDataOrder + 1, sql);
}

// The two registries are checked separately, so a class known to one of them is still added to the
// other, and a repeated call adds nothing twice.
void RegisterBsoReportForm(const TReportFormClass &formClass, const QString &caption)
{
    if (!FindFormClass(formClass.ClassName()))
        RegisterFormClass(formClass, caption);
    if (!FindReportForm(formClass.ClassName()))
        RegisterFlowReportForm(formClass, caption);
}

void UnregisterBsoReportForm(const TReportFormClass &formClass)
{
    UnRegisterFormClass(formClass);
}

// The entries are dereferenced without a check, so a list must not contain null pointers.
void RegisterBsoReportForms(std::initializer_list<const TReportFormClass *> forms)
{
    for (const TReportFormClass *form : forms)
        RegisterBsoReportForm(*form);
}

void UnregisterBsoReportForms(std::initializer_list<const TReportFormClass *> forms)
{
    for (const TReportFormClass *form : forms)
        UnregisterBsoReportForm(*form);
}

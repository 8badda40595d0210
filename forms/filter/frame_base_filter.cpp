/*
 * Lets the user collect records of one reference book and turns them into a bracketed ID list for
 * an SQL condition. The records live in m_list, and the tree mirrors them with one node per record
 * that holds a plain pointer to it. Insertion goes from the picker to the list and then to the
 * tree, while deletion removes the record and its node together. Both must stay in step, because
 * the nodes do not own what they point to.
 */
#include "frame_base_filter.h"

#include "filter_object.h"
#include "form_base.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_variant.h"
#include "reference_pickers.h"

#include <QAction>
#include <QEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrameBaseFilter::TFrameBaseFilter(QWidget *parent) : QGroupBox(QStringLiteral("Справочник"), parent)
{
    auto *layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("dxSpr"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({QStringLiteral("Наименование")});
    m_tree->setRootIsDecorated(false);
    // Entering the box switches multiple selection on.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *insert = new QAction(QStringLiteral("Добавить"), m_tree);
    insert->setShortcut(QKeySequence(Qt::Key_Insert));
    // Widget scope keeps Insert and Delete tied to the focused tree, so they do not act while
    // another control of the form has focus.
    insert->setShortcutContext(Qt::WidgetShortcut);
    auto *remove = new QAction(QStringLiteral("Удалить"), m_tree);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    m_tree->addAction(insert);
    m_tree->addAction(remove);
    connect(insert, &QAction::triggered, this, [this] { Guarded([this] { pmInsertClick(); }); });
    connect(remove, &QAction::triggered, this, [this] { Guarded([this] { pmDelClick(); }); });
    layout->addWidget(m_tree);
}

TFrameBaseFilter::~TFrameBaseFilter()
{
    // The nodes point into the list, so they go first.
    m_tree->clear();
    m_list.reset();
}

QString TFrameBaseFilter::GetDisplayText(TPDObject *record) const
{
    return Variant::ToString(GetPropValueByPath(record, QStringLiteral("name")));
}

TPDList *TFrameBaseFilter::GetList()
{
    // Created late because the session is found through the parent form, which the panel may not
    // have yet when constructed. Without a session RequireSession throws and m_list stays empty.
    if (!m_list)
        m_list.reset(GetPDListClass().Create(RequireSession(FormSessionOf(this)), &GetPDObjectClass()));
    return m_list.get();
}

QString TFrameBaseFilter::GetIDList()
{
    QStringList ids;
    // Reads m_list directly instead of calling GetList, so asking for the IDs neither creates the
    // list nor needs a session.
    if (m_list) {
        for (int i = 0; i < m_list->GetCount(); ++i)
            ids.append(IDToStr(m_list->GetItem(i)->GetID()));
    }
    return BracketedIDList(ids, QString());
}

void TFrameBaseFilter::pmInsertClick()
{
    QString condition;
    // With key column K, records 3 and 9 chosen and Condition "a=1", the picker gets "K not in
    // (3,9) and a=1". With nothing chosen it gets Condition alone.
    const QString chosen = GetIDList();
    if (!chosen.isEmpty())
        condition = GetKeyFieldName() + QStringLiteral(" not in ") + chosen;
    if (!Condition.isEmpty())
        condition = condition.isEmpty() ? Condition : condition + QStringLiteral(" and ") + Condition;
    TSelectParams params;
    params.KeyField = QStringLiteral("id");
    params.Condition = condition;
    params.MultiSelect = true;
    params.ListNumber = GetListNumber();
    params.FilterValue = GetFilterValue();
    params.Session = RequireSession(FormSessionOf(this));
    // Leaving here keeps the list, the tree and Changed as they were.
    if (!SelectFromReferenceBook(GetTreeID(), params))
        return;
    TPDList *list = GetList();
    for (const QString &id : PickedIDTexts(params.KeyValue)) {
        Changed = true;
        TPDObject *record = list->Append();
        record->Load(StrToID(id));
        auto *node = new QTreeWidgetItem(m_tree);
        node->setText(0, GetDisplayText(record));
        // pmDelClick reads this pointer back to find the node's record.
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(record)));
    }
}

void TFrameBaseFilter::pmDelClick()
{
    if (!m_tree->currentItem() || !m_list)
        return;
    // Works on a copy of the selection, since deleting a node also takes it out of the tree's own
    // selection.
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    for (QTreeWidgetItem *node : selected) {
        auto *record = static_cast<TPDObject *>(node->data(0, Qt::UserRole).value<void *>());
        // LocateByID positions the list on the record and DeleteCurrent then removes it, so the
        // two calls belong together. The ID is read while the record still exists.
        if (m_list->LocateByID(false, record->GetID()))
            m_list->DeleteCurrent();
        delete node;
    }
    Changed = true;
}

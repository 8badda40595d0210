/*
 * Builds a folder tree for Qt item views from a flat set of rows. The RowsOf functions turn a
 * dataset or an object list into rows, and SetRows stores them in one vector and links them by
 * position. That position is the currency of the whole model: Parent, Children, m_top and both
 * hashes hold it, and model indexes carry it as their internal id. Finding a node is thus a hash
 * lookup, and index, parent and data read the vector directly. A new SetRows replaces the vector,
 * so indexes and row references taken before it must not be used afterwards.
 */
#include "folder_tree_model.h"

#include "dataset/fw_dataset.h"
#include "fw_hierarchy.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "sql/sql_object.h"

TFolderTreeModel::TFolderTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void TFolderTreeModel::SetRows(std::vector<TFolderTreeRow> rows)
{
    // The reset brackets the whole rebuild because indexes held by views carry positions in the
    // old vector.
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    m_byID.clear();
    m_byLocate.clear();
    m_nodes.resize(rows.size());
    m_byID.reserve(qsizetype(rows.size()));
    m_byLocate.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        m_nodes[i].Row = std::move(rows[i]);
        const TFolderTreeRow &row = m_nodes[i].Row;
        // A repeated identifier overwrites the earlier entry, so children and searches go to the
        // last row that has it, though both rows become nodes.
        m_byID.insert(row.ID, int(i));
        m_byLocate.insert(row.LocateID.isNull() ? row.ID : row.LocateID, int(i));
    }
    // Parents are resolved in a second loop because a row may come before its parent. An unknown
    // parent gives -1, and so does a row that names itself.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const TObjectID parentID = m_nodes[i].Row.ParentID;
        const int parent = parentID.isNull() ? -1 : m_byID.value(parentID, -1);
        m_nodes[i].Parent = parent == int(i) ? -1 : parent;
    }
    // A node is placed once its parent is: a walk down from the top nodes
    // reaches every node outside a cycle; the others join the top.
    std::vector<char> placed(m_nodes.size(), 0);
    std::vector<QList<int>> children(m_nodes.size());
    QList<int> top;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].Parent < 0)
            top << int(i);
        else
            children[size_t(m_nodes[i].Parent)] << int(i);
    }
    // Walks down from one node with an explicit stack, so a deep tree does not deepen the call
    // stack. A child already placed is skipped, which is what ends the walk inside a cycle.
    auto place = [&](int start) {
        QList<int> pending{start};
        placed[size_t(start)] = 1;
        while (!pending.isEmpty()) {
            const int node = pending.takeLast();
            for (int child : children[size_t(node)]) {
                if (placed[size_t(child)])
                    continue;
                placed[size_t(child)] = 1;
                // The row number is read before the append, so it equals the child's position in
                // Children: the third child gets 2. IndexOfNode relies on this match.
                m_nodes[size_t(child)].RowInParent = int(m_nodes[size_t(node)].Children.size());
                m_nodes[size_t(node)].Children << child;
                pending << child;
            }
        }
    };
    for (int node : std::as_const(top)) {
        m_nodes[size_t(node)].RowInParent = int(m_top.size());
        m_top << node;
        place(node);
    }
    // With rows 0 and 1 naming each other as parent, row 0 moves to the top and place(0) hangs row
    // 1 under it. Row 1 is then already placed, and its link back to 0 is skipped.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (placed[i])
            continue;
        // The parent link is cut as well; otherwise PathNames would circle for ever.
        m_nodes[i].Parent = -1;
        m_nodes[i].RowInParent = int(m_top.size());
        m_top << int(i);
        place(int(i));
    }
    endResetModel();
}

namespace {

TObjectID IDOf(TDataSet *dataSet, int row, const TField *field)
{
    return field ? IDFromValue(dataSet->ValueAt(row, field)) : TObjectID();
}

} // namespace

std::vector<TFolderTreeRow> TFolderTreeModel::RowsOf(TDataSet *dataSet, const QString &idField,
                                                     const QString &parentField, const QString &kindField,
                                                     const QString &nameField, const QString &locateField)
{
    std::vector<TFolderTreeRow> rows;
    if (!dataSet || !dataSet->Active())
        return rows;
    const TField *id = dataSet->FieldByName(idField);
    const TField *parent = dataSet->FieldByName(parentField);
    // Kind, name and locate fields are optional: without them a row gets kind 0, an empty name and
    // a null LocateID.
    const TField *kind = dataSet->FindField(kindField);
    const TField *name = dataSet->FindField(nameField);
    const TField *locate = locateField.isEmpty() ? nullptr : dataSet->FindField(locateField);
    const int count = dataSet->RecordCount();
    rows.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        TFolderTreeRow row;
        row.ID = IDOf(dataSet, r, id);
        row.ParentID = IDOf(dataSet, r, parent);
        row.Kind = kind ? dataSet->ValueAt(r, kind).toInt() : 0;
        row.Name = name ? dataSet->ValueAt(r, name).toString() : QString();
        row.LocateID = IDOf(dataSet, r, locate);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TFolderTreeRow> TFolderTreeModel::RowsOf(TPDList *list)
{
    std::vector<TFolderTreeRow> rows;
    if (!list)
        return rows;
    rows.reserve(size_t(list->GetCount()));
    for (int i = 0; i < list->GetCount(); ++i) {
        TPDObject *object = list->GetItem(i);
        IPDHierarchy &node = HierarchyOf(object);
        // The empty last member leaves LocateID null, so FindLocate finds these rows by their own
        // identifier.
        rows.push_back({object->GetID(), node.HierarchyParentId(), node.HierarchyKind(), node.HierarchyName(), {}});
    }
    return rows;
}

QModelIndex TFolderTreeModel::FindLocate(TObjectID id) const
{
    const int node = m_byLocate.value(id, -1);
    return node < 0 ? QModelIndex() : IndexOfNode(node);
}

QModelIndex TFolderTreeModel::FindID(TObjectID id) const
{
    const int node = m_byID.value(id, -1);
    return node < 0 ? QModelIndex() : IndexOfNode(node);
}

const TFolderTreeRow &TFolderTreeModel::Row(const QModelIndex &index) const
{
    // A shared empty row lets the method return a reference for an invalid index too.
    static const TFolderTreeRow none;
    if (!index.isValid() || index.internalId() >= m_nodes.size())
        return none;
    return m_nodes[index.internalId()].Row;
}

QStringList TFolderTreeModel::PathNames(const QModelIndex &index) const
{
    QStringList names;
    if (!index.isValid())
        return names;
    // The parents form a tree once placed: the walk ends at the top.
    for (int node = int(index.internalId()); node >= 0; node = m_nodes[size_t(node)].Parent)
        names.prepend(m_nodes[size_t(node)].Row.Name);
    return names;
}

QModelIndex TFolderTreeModel::IndexOfNode(int node) const
{
    return createIndex(m_nodes[size_t(node)].RowInParent, 0, quintptr(node));
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const QList<int> &children = parent.isValid() ? m_nodes[parent.internalId()].Children : m_top;
    if (row >= children.size())
        return QModelIndex();
    return createIndex(row, 0, quintptr(children.at(row)));
}

QModelIndex TFolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int parent = m_nodes[child.internalId()].Parent;
    return parent < 0 ? QModelIndex() : IndexOfNode(parent);
}

int TFolderTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? m_nodes[parent.internalId()].Children.size() : m_top.size());
}

int TFolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TFolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TFolderTreeRow &row = m_nodes[index.internalId()].Row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return row.Name;
    // A kind outside the image list gives an empty icon, since QList::value checks the range.
    case Qt::DecorationRole: return m_images.value(row.Kind);
    case Qt::UserRole: return QVariant::fromValue(row.ID.raw());
    default: return QVariant();
    }
}

#pragma once

// The folders of a hierarchical list as a tree: built once per load from the
// rows (one pass, the parents found by identifier), so that a tree of ten
// thousand folders builds and finds a node without a search per node.

#include "fw_types.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <vector>

class TDataSet;
class TPDList;

struct TFolderTreeRow
{
    TObjectID ID;
    TObjectID ParentID;
    int Kind = 0;
    QString Name;
    // The identifier the tree is positioned by (the row's own when null).
    TObjectID LocateID;
};

class TFolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TFolderTreeModel(QObject *parent = nullptr);

    // Rows whose parent is none of the rows lie at the top; rows caught in a
    // cycle of parents are put at the top as well, so that none is lost.
    void SetRows(std::vector<TFolderTreeRow> rows);
    // Rows of a dataset with the fields named (the locate field may be empty).
    static std::vector<TFolderTreeRow> RowsOf(TDataSet *dataSet, const QString &idField, const QString &parentField,
                                              const QString &kindField, const QString &nameField,
                                              const QString &locateField);
    // Rows of a list of hierarchical objects.
    static std::vector<TFolderTreeRow> RowsOf(TPDList *list);
    void SetImages(const QList<QIcon> &images) { m_images = images; }

    int NodeCount() const { return int(m_nodes.size()); }
    // The node positioned by an identifier (the locate identifier); invalid when none.
    QModelIndex FindLocate(TObjectID id) const;
    QModelIndex FindID(TObjectID id) const;
    const TFolderTreeRow &Row(const QModelIndex &index) const;
    // The folders from the top down to the node's own, by name.
    QStringList PathNames(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct TNode
    {
        TFolderTreeRow Row;
        int Parent = -1;
        int RowInParent = 0;
        QList<int> Children;
    };
    QModelIndex IndexOfNode(int node) const;

    std::vector<TNode> m_nodes;
    QList<int> m_top;
    QHash<TObjectID, int> m_byID;
    QHash<TObjectID, int> m_byLocate;
    QList<QIcon> m_images;
};

/*
 * Lets tests open a list with docked folders over rows written straight into the database.
 * TdmTestFolder maps the domain object to the table, and the fixture's SetUp registers the pair
 * before it has the table created. A test then writes rows and the tree query, may assign
 * TFolderListForm::setup, and calls OpenFolders; the form builds and attaches its folder
 * navigation as it is shown. The hierarchy overrides answer with lists built from SQL conditions
 * on the parent and type_zap, where 1 marks a folder.
 */
#pragma once

// Lists whose rows are folders and items: a hierarchical table on the
// embedded database ("testfolder": id, parent_id, type_zap, name, owner,
// changetime), its domain class keeping the hierarchy, its tree query file,
// and a DB-grid list form that docks the folders.

#include "list_fixture.h"

#include "fw_hierarchy.h"
#include "fw_pdlist.h"
#include "list/list_folders.h"
#include "form_head_db_grid.h"

#include <QTreeView>

// An object holds only its parent's id and its own kind; children are queried each time they are
// needed and not kept here.
class TpdTestFolder : public TPDObject, public IPDHierarchy
{
    Q_GADGET
    FW_PD_CLASS(TpdTestFolder, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int TypeZap READ TypeZap WRITE SetTypeZap)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    int TypeZap() const { return m_typeZap; }
    void SetTypeZap(int value) { SetIntegerValue(m_typeZap, value); }
    TObjectID ParentId() const { return m_parentId; }
    void SetParentId(TObjectID value) { SetIDValue(m_parentId, value); }

    // The stored parent becomes a folder.
    void BeforeSave() override
    {
        // A root row, or one whose parent id is not stored, is saved without touching another row.
        if (ParentId().isNull() || !GetDMObject()->RecordExists(GetClass(), ParentId()))
            return;
        TFWPtr<TPDObject> parent(GetClass().CreateById(GetSession(), ParentId()));
        // The parent was created through this object's own GetClass(), which is what makes the
        // cast hold.
        auto *folder = static_cast<TpdTestFolder *>(parent.get());
        // A parent that is already a folder is not written again. Saving a row under r1 (id 3,
        // type_zap 0) turns r1 into a folder before the row itself is stored.
        if (folder->TypeZap() != 1) {
            folder->SetTypeZap(1);
            folder->Save();
        }
    }
    // The subtree goes first.
    void Delete() override
    {
        // Without an id there can be no stored children, so just the inherited deletion runs.
        if (HasID()) {
            TFWPtr<TPDList> children(Children(QString(), GetID()));
            // Counting down keeps the remaining indexes valid even if a deleted object leaves the
            // list. Each child runs this same method: with FillTree's rows, deleting A (1) also
            // removes 4, 5 and 6, and through 4 the item 7, while 2, 3 and 8 stay.
            for (int i = children->GetCount() - 1; i >= 0; --i)
                children->GetItem(i)->Delete();
        }
        inherited::Delete();
    }

    TObjectID HierarchyParentId() const override { return ParentId(); }
    void SetHierarchyParentId(TObjectID parentId) override { SetParentId(parentId); }
    int HierarchyKind() const override { return TypeZap(); }
    void SetHierarchyKind(int kind) override { SetTypeZap(kind); }
    QString HierarchyName() const override { return Name(); }
    QString HierarchyKodFieldName() const override { return QStringLiteral("Name"); }
    // Decided by the stored rows and not by TypeZap, so an empty folder gives false.
    bool HierarchyHasChildren() override
    {
        if (!HasID())
            return false;
        TFWPtr<TPDList> children(Children(QString(), GetID()));
        return children->GetCount() > 0;
    }
    QString HierarchyTreeCondition(TObjectID parentId) override { return HierarchyParentCondition(parentId); }
    QString HierarchyNotGroupCondition() override { return HierarchyNotGroupText(); }
    TPDList *CreateHierarchyChildren(TFWObject *owner, const QString &condition, TObjectID parentId) override
    {
        TPDList *list = Children(condition, parentId);
        // Children creates the list under the session; a different owner takes it over here, and a
        // null owner leaves it with the session.
        if (owner && owner != GetSession())
            list->SetParent(owner);
        return list;
    }
    // No parent condition is added, so folders of every level are listed. The brackets keep an
    // "or" in the caller's condition from bypassing the kind test: "a or b" becomes "(a or b) and
    // type_zap = 1".
    TPDList *CreateHierarchyList(TFWObject *owner, const QString &condition) override
    {
        const QString folders = QStringLiteral("type_zap = 1");
        return TPDList::CreateByFilter(
            owner, condition.isEmpty() ? folders : QStringLiteral("(") + condition + ") and " + folders, &GetClass());
    }

protected:
    TpdTestFolder() = default;

private:
    TPDList *Children(const QString &condition, TObjectID parentId)
    {
        // The 0=0 gives the "and" below a left side when the condition is empty.
        const QString where = condition.isEmpty() ? QStringLiteral("0=0") : QStringLiteral("(") + condition + ")";
        // Nothing separates "and" from what follows, so the text of HierarchyParentCondition has
        // to begin with its own separator.
        return TPDList::CreateByFilter(
            GetSession(), where + QStringLiteral(" and") + HierarchyParentCondition(parentId), &GetClass());
    }

    QString m_name;
    int m_typeZap = 0;
    TObjectID m_parentId;
};

class TdmTestFolder : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestFolder)

public:
    QString GetTableName() override { return QStringLiteral("testfolder"); }

protected:
    explicit TdmTestFolder(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdTestFolder::staticMetaObject;
        // The last argument names the column where it differs from the property; the conditions
        // and direct SQL in this fixture rely on these column names.
        CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QString(), QStringLiteral("parent_id"));
        CreateSyncedParam(pd, QStringLiteral("TypeZap"), 0, 9, QString(), QStringLiteral("type_zap"));
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

// A DB-grid list of the folders that docks the folder navigation as a list
// form of the system does: created before the inherited show, attached after it.
class TFolderListForm : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFolderListForm, TFormBaseEQGrid)

public:
    explicit TFolderListForm(QWidget *owner = nullptr) : TFormBaseEQGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestFolder::Class());
        setWindowTitle(QStringLiteral("Папки"));
        AddDesignedColumn(QStringLiteral("Name"), QStringLiteral("Name"));
        // The kind column the folders replace by their own image column.
        const int kind = AddDesignedColumn(QStringLiteral("Вид"), QStringLiteral("TypeZap"));
        TGridColumn column = Grid()->Column(kind);
        // This is a copy of the column, so the new name reaches the grid only through
        // UpdateColumn.
        column.Name = QStringLiteral("DBGridTypeZap111");
        Grid()->UpdateColumn(kind, column);
    }

    // Null until the first show; the form keeps ownership.
    TFormBaseParent *Folders() const { return m_folders.get(); }
    // How the next form sets its folders up.
    static inline std::function<void(TFormBaseParent *)> setup;

protected:
    void FormShow() override
    {
        // A repeated show keeps the same folders and skips setup, so setup must be assigned before
        // the first one.
        if (!m_folders) {
            m_folders = std::make_unique<TFormBaseParent>(this);
            if (setup)
                setup(m_folders.get());
        }
        TFormBaseEQGrid::FormShow();
        m_folders->AttachToListForm();
    }

private:
    std::unique_ptr<TFormBaseParent> m_folders;
};

class FolderListTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // New records get identifiers clear of the rows the tests write.
        Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (-1, 'OBJECTID_TESTFOLDER', 1000)"));
        // The base SetUp has already inserted this row with 0, so it is updated where the folder
        // table's own sequence is inserted.
        Direct(QStringLiteral("update sequences set fvalue = 1000 where name = 'OBJECTID'"));
        // The mapper must be registered before the structure check needs it for the class.
        TSDIBObjectFactory::Instance()->RegisterClasses(TpdTestFolder::Class(), TdmTestFolder::Class());
        CreateTablesByStructureCheck(session, {&TpdTestFolder::Class()});
    }

    void TearDown() override
    {
        // The function is static and would otherwise carry over into the next test, along with
        // whatever it captured.
        TFolderListForm::setup = nullptr;
        ListFormTest::TearDown();
    }

    // A row of the table (parent 0: the root).
    void Row(int id, int parent, int kind, const QString &name)
    {
        // BeforeSave does not run for a direct insert, so the caller must give parents kind 1
        // itself. The name is placed between quotes unchanged and must not contain an apostrophe.
        Direct(QStringLiteral("insert into testfolder (id, parent_id, type_zap, name, owner) values "
                              "(%1, %2, %3, '%4', 'ANNA')")
                   .arg(id)
                   .arg(parent == 0 ? QStringLiteral("null") : QString::number(parent))
                   .arg(kind)
                   .arg(name));
    }

    // Folders A (1) and B (2) at the root with item r1 (3); A holds folder
    // A1 (4) and items a1 (5), a2 (6); A1 holds item x (7); B holds b1 (8).
    void FillTree()
    {
        Row(1, 0, 1, QStringLiteral("A"));
        Row(2, 0, 1, QStringLiteral("B"));
        Row(3, 0, 0, QStringLiteral("r1"));
        Row(4, 1, 1, QStringLiteral("A1"));
        Row(5, 1, 0, QStringLiteral("a1"));
        Row(6, 1, 0, QStringLiteral("a2"));
        Row(7, 4, 0, QStringLiteral("x"));
        Row(8, 2, 0, QStringLiteral("b1"));
    }

    // The folders' tree query of the table.
    void WriteTreeQuery()
    {
        const QString folder = ReportsFolder + QStringLiteral("/SQL/testfolder");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/CreateTree.sql"));
        // A failure here leaves only this helper; the calling test continues.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Result := 'select id, parent_id, type_zap, name, id as tov_nom_id from testfolder "
                   "where type_zap = 1 order by name';");
    }

    QString ParentOf(int id)
    {
        // A null parent reads as 0, matching what Row takes for the root: after FillTree, row 7
        // gives "4" and row 3 gives "0".
        return Scalar(QStringLiteral("select coalesce(parent_id, 0) from testfolder where id = %1").arg(id)).toString();
    }
    int Count(const QString &where = QStringLiteral("0=0"))
    {
        // Counts stored rows, whatever a list shows: after FillTree there are 8, and 3 with
        // "type_zap = 1".
        return Scalar(QStringLiteral("select count(*) from testfolder where ") + where).toInt();
    }

    // The names shown by the list, in its order.
    static QStringList Names(TFormBaseCxGrid *form)
    {
        QStringList names;
        TDataSet *data = form->ListController().GridDataSet();
        TField *field = data->FieldByName(QStringLiteral("Name"));
        for (int row = 0; row < data->RecordCount(); ++row)
            names << data->ValueAt(row, field).toString();
        // The result is sorted by name, case-sensitively, so A and B precede r1 whatever the row
        // order.
        names.sort();
        return names;
    }

    // The form does not delete itself on close, so the test has to.
    TFolderListForm *OpenFolders(TParamsCxGrid *params) { return OpenList<TFolderListForm>(params); }
};

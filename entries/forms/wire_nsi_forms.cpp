/*
 * Shows the reference books in a master grid and the values of the current book in a frame below
 * it. Moving through the books reloads the frame; inserting in the frame goes through the form,
 * which gives the new value its parent. The form owns the list of values and the frame merely
 * shows it, so the frame must get a new list, or none, before the old one is released. Deleting a
 * book first runs the script for its values, then removes the row, and the commit comes last.
 */
#include "forms/wire_nsi_forms.h"

#include "accounts/fin_wire_nsi.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "moneydoc/fin_money_columns.h"
#include "shell_session.h"
#include "shell_users.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"

#include <QSplitter>

namespace {

const QString LinkField = QStringLiteral("LinkID");

// The columns both grids share; the values' band adds the link mark.
QList<TMoneyColumn> NsiColumns(bool values)
{
    // LinkID and ID start hidden; FormShow brings LinkID back for administrators.
    QList<TMoneyColumn> columns{{"Наименование", "Name"},       {"Код", "Kod"},         {"Примечание", "Info"},
                                {"Ссылка", "LinkID", 0, false}, {"ID", "ID", 0, false}, {"Таблица", "TableName"}};
    if (values)
        columns.append(TMoneyColumn{"Связь", "IsLinked"});
    return columns;
}

void SetEditable(TGridView *grid, const QStringList &fields)
{
    // Expects names of fields that NsiColumns put into the grid; each column is copied, changed
    // and written back.
    for (const QString &field : fields) {
        const int column = MoneyColumnOf(grid, field);
        TGridColumn value = grid->Column(column);
        value.ReadOnly = false;
        grid->UpdateColumn(column, value);
    }
}

void ShowLinkColumn(TGridView *grid, bool visible)
{
    const int column = MoneyColumnOf(grid, LinkField);
    // A negative index means the grid has no such column, and nothing changes.
    if (column >= 0)
        grid->SetColumnVisible(column, visible);
}

} // namespace

// --- the values ---

TFrameWireNsi::TFrameWireNsi(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameWireNsi1"));
    TGridView *grid = Grid();
    BuildMoneyColumns(grid, {QStringLiteral("Значения"), QString()}, NsiColumns(true));
    grid->SetShowBands(true);
    // TableName is left out here, though the form opens it for the books.
    SetEditable(grid, {QStringLiteral("Name"), QStringLiteral("Kod"), QStringLiteral("Info")});
    // A linked value shows picture 0; an unlinked one none.
    const int linked = MoneyColumnOf(grid, QStringLiteral("IsLinked"));
    TGridColumn mark = grid->Column(linked);
    mark.Kind = TGridColumnKind::Image;
    mark.Items = {{1, QString(), 0}, {0, QString(), -1}};
    grid->UpdateColumn(linked, mark);
    DeclareMoneyColumnFields(Dataset(), &TpdWireNsi::staticMetaObject, grid);
    SetAutoCommit(true);
}

// --- the books ---

class TFormWireNsi::TBehaviour : public TFormBehaviour<TFormWireNsi, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The books only: no owner, bookmark or filter condition applies.
    QString WhereCondition() override { return QStringLiteral(" parent_id is null "); }

    // The user confirmed the book's deletion: its values go first, in the
    // same transaction, so that a failed deletion keeps both.
    void BeforeDeleteObject(TPDObject *object) override
    {
        TListBehaviour::BeforeDeleteObject(object);
        // The identifier is passed twice, as the value paired with ParentId and in the named
        // parameters. No commit follows here: the form's AfterDelete handler makes it once the
        // book's own row is gone.
        const QVariant book = object->GetID().toDouble();
        TSQLParams params;
        params.SetValue(QStringLiteral("ParentId"), book);
        OpenClassSQLFile(List().Session(), &TpdWireNsi::Class(), nullptr, book, QStringLiteral("ParentId"),
                         QStringLiteral("DeleteByParentID"), &params);
    }
};

TFormWireNsi::TFormWireNsi(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdWireNsi::Class());
    ListController().SetListClass(&TpdWireNsiList::Class());
    setWindowTitle(QStringLiteral("Справочники"));
    BuildMoneyColumns(Grid(), {QStringLiteral("Справочники")}, NsiColumns(false));
    SetEditable(Grid(),
                {QStringLiteral("Name"), QStringLiteral("Kod"), QStringLiteral("Info"), QStringLiteral("TableName")});
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdWireNsi::staticMetaObject, Grid());

    m_frame = new TFrameWireNsi(this);
    // Adding the frame last to a vertical splitter puts it below the book grid.
    if (auto *splitter = qobject_cast<QSplitter *>(GridPanel())) {
        splitter->setOrientation(Qt::Vertical);
        splitter->addWidget(m_frame);
    }
    // The frame's insert is routed to the form because the form knows the current book.
    m_frame->SetHandler(QStringLiteral("aInsert"), [this] { InsertValue(); });
    // The handler already set is kept and called first; after it the values follow the book just
    // reached.
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *data) {
        if (previous)
            previous(data);
        Guarded([this] { LoadValues(); });
    });
    TPDListDataset *rows = ListController().Dataset();
    rows->AfterDelete = [this, previous = rows->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        // Commits the book's row and the values removed in BeforeDeleteObject together.
        GetSession()->Commit();
    };
}

TFormWireNsi::~TFormWireNsi()
{
    // The members are destroyed before the child widgets, so without this the frame would outlive
    // m_values while still pointing to it. The QPointer is null if the frame has gone already.
    if (m_frame)
        m_frame->SetList(nullptr);
}

TObjectID TFormWireNsi::CurrentBook() const
{
    TPDObject *book = ListController().CurrentObject();
    return book ? book->GetID() : TObjectID();
}

void TFormWireNsi::LoadValues()
{
    TDataSet *books = ListController().GridDataSet();
    // With no open book list or no current row there is no parent to load by.
    if (!books || !books->Active() || books->IsEmpty() || !m_frame)
        return;
    TFWPtr<TpdWireNsiList> values(TpdWireNsiList::CreateByParentId(GetSession(), CurrentBook().toDouble()));
    m_frame->SetList(values.get());
    // Until this line m_values still holds the previous list. The frame has been switched to the
    // new one above, so releasing the old one here leaves no pointer to it in the frame.
    m_values = std::move(values);
    m_frame->LoadGridLayout();
}

void TFormWireNsi::InsertValue()
{
    const TObjectID book = CurrentBook();
    m_frame->InsertExecute(false);
    // The parent is set after the insert, on the object the frame has just made current, and
    // before the commit. LoadValues asks for values by parent, so the link is what brings this one
    // back.
    if (auto *value = dynamic_cast<TpdWireNsi *>(m_frame->CurrentObject()))
        value->SetParentId(book);
    GetSession()->Commit();
}

void TFormWireNsi::FormShow()
{
    TFormBaseEQGrid::FormShow();
    // Group membership alone: developer mode does not show them.
    TpdUserGroup *user = SessionUser();
    const bool admin = user && user->InGroup(GroupAdministrators);
    ShowLinkColumn(Grid(), admin);
    ShowLinkColumn(m_frame->Grid(), admin);
}

std::unique_ptr<TListBehaviour> TFormWireNsi::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void RegisterWireNsiForms()
{
    if (!FindFormClass(TFormWireNsi::Class().ClassName()))
        RegisterFormClass(TFormWireNsi::Class(), QStringLiteral("Справочники"));
}

void UnregisterWireNsiForms()
{
    UnRegisterFormClass(TFormWireNsi::Class());
}

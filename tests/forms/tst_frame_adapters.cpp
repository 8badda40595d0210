// Details docked under list forms of both generations on the embedded
// database: a record form that follows the list's current row, "Окно
// режимов" remembered per sheet, the list's actions and refresh wrapped so
// the detail follows once, and the list given back whole when the adapter goes.
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "frames/form_adapters.h"
#include "frames/frame_adapters.h"
#include "frames/frame_base_grid.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "list/form_base_db_grid.h"
#include "record_dataset.h"
#include "rs_storage.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>

#include <memory>

// The record form docked under the item lists.
class TItemRecordForm : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TItemRecordForm, TFormBaseDB)

public:
    using TFormBaseDB::TFormBaseDB;
    QString ShownName() const
    {
        TRecordDataset *head = DatasetHead();
        return head->Active() && !head->IsEmpty() ? head->FieldByName(QStringLiteral("Name"))->AsString() : QString();
    }
};

// Counts the detail's reloads that reach the record form.
class TCountingFormAdapter : public TFormcxFormAdapter
{
public:
    using TFormcxFormAdapter::TFormcxFormAdapter;
    void RefreshDetail() override
    {
        if (DetailShown() && !Refreshing())
            ++reloads;
        TFormcxFormAdapter::RefreshDetail();
    }
    int reloads = 0;
};

// A grid list of items that docks the record form when it is first shown.
class TItemsRecordListForm : public TListItemsObjForm
{
    Q_OBJECT
    FORM_CLASS(TItemsRecordListForm, TListItemsObjForm)

public:
    using TListItemsObjForm::TListItemsObjForm;
    ~TItemsRecordListForm() override { adapter.reset(); }
    std::unique_ptr<TCountingFormAdapter> adapter;
    std::function<void(TItemsRecordListForm *)> beforeAdapter;

protected:
    void FormShow() override
    {
        TListItemsObjForm::FormShow();
        if (adapter)
            return;
        if (beforeAdapter)
            beforeAdapter(this);
        adapter = TDetailAdapter::Create<TCountingFormAdapter>(this, IsReadOnly(), TItemRecordForm::Class());
        DetailAdapter = adapter.get();
    }
};

// The same on the DB-grid generation.
class TDBItemsRecordListForm : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TDBItemsRecordListForm, TFormBaseDBGrid)

public:
    explicit TDBItemsRecordListForm(QWidget *owner = nullptr) : TFormBaseDBGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
    ~TDBItemsRecordListForm() override { adapter.reset(); }
    std::unique_ptr<TFormFormAdapter> adapter;
    std::function<void(TFormBase *)> beforeAdapter;

protected:
    void FormShow() override
    {
        TFormBaseDBGrid::FormShow();
        if (beforeAdapter)
            beforeAdapter(this);
        if (!adapter)
            adapter = TDetailAdapter::Create<TFormFormAdapter>(this, IsReadOnly(), TItemRecordForm::Class());
    }
};

// The lines docked under the item list: the items up to the current one.
class TLinesFrame : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TLinesFrame(QWidget *owner = nullptr) : TFrameBasecxGrid(owner)
    {
        TGridColumn name;
        name.Caption = QStringLiteral("Name");
        name.FieldName = QStringLiteral("Name");
        Grid()->AddColumn(name);
    }
    const TPDClass *GetPDObjectClass() const override { return &TpdTestItem::Class(); }
    void AfterPlaced() override { ++placed; }
    int placed = 0;
};

// Gives the frame the items whose id is at most the current row's; the
// previous list is freed only after the frame let go of it.
class TLinesAdapter : public TFormCxFrameAdapter
{
public:
    TLinesAdapter(TFormBaseCxGrid *form, bool readOnly) : TFormCxFrameAdapter(form, readOnly, FrameOf<TLinesFrame>()) {}
    // The frame lets go of the list before the list goes.
    ~TLinesAdapter() override { Detach(); }
    TPDList *GetDetailList() override
    {
        ++reloads;
        const QVariant id = ListForm()->ListController().CurrentID();
        if (id.isNull()) {
            lines.reset();
            return nullptr;
        }
        lines.reset(TPDList::CreateFromDM<TPDList>(ListForm()->GetSession(), nullptr, &TpdTestItem::Class()));
        lines->LoadByFilter(QStringLiteral("id <= ") + id.toString() + QStringLiteral(" order by id"),
                            &TpdTestItem::Class());
        return lines.get();
    }
    TFWPtr<TPDList> lines;
    int reloads = 0;
};

// An adapter class that forgot its list.
class TForgetfulAdapter : public TFormCxFrameAdapter
{
public:
    TForgetfulAdapter(TFormBaseCxGrid *form, bool readOnly)
        : TFormCxFrameAdapter(form, readOnly, FrameOf<TLinesFrame>())
    {}
};

// A grid list of items with the lines frame docked.
class TItemsLinesListForm : public TListItemsObjForm
{
    Q_OBJECT
    FORM_CLASS(TItemsLinesListForm, TListItemsObjForm)

public:
    using TListItemsObjForm::TListItemsObjForm;
    ~TItemsLinesListForm() override { adapter.reset(); }
    std::unique_ptr<TFormCxFrameAdapter> adapter;
    std::function<std::unique_ptr<TFormCxFrameAdapter>(TItemsLinesListForm *)> makeAdapter;

protected:
    void FormShow() override
    {
        TListItemsObjForm::FormShow();
        if (!adapter && makeAdapter)
            adapter = makeAdapter(this);
    }
};

// The older generation's frame of lines: the item names, its layout load counted.
class TDBLinesFrame : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TDBLinesFrame(QWidget *owner = nullptr) : TFrameBaseGrid(owner)
    {
        setObjectName(QStringLiteral("FrameLines"));
        Dataset()->AddField(QStringLiteral("Name"), TFieldType::String);
        TGridColumn name;
        name.Caption = QStringLiteral("Name");
        name.FieldName = QStringLiteral("Name");
        DBGrid()->AddColumn(name);
    }
    void LoadGridLayout() override
    {
        ++layoutLoads;
        TFrameBaseGrid::LoadGridLayout();
    }
    int layoutLoads = 0;
};

// The items up to the current one for the DB-grid frame; with byQuery the
// same rows come as a query of their own instead of a list.
class TDBLinesAdapter : public TFormFrameAdapter
{
public:
    TDBLinesAdapter(TFormBaseDBGrid *form, bool readOnly, bool byQuery = false)
        : TFormFrameAdapter(form, readOnly, FrameOf<TDBLinesFrame>()), m_byQuery(byQuery)
    {}
    ~TDBLinesAdapter() override { Detach(); }
    TPDList *GetDetailList() override
    {
        ++reloads;
        lines.reset();
        const QVariant id = ListForm()->ListController().CurrentID();
        if (id.isNull() || m_byQuery)
            return nullptr;
        lines.reset(TPDList::CreateFromDM<TPDList>(ListForm()->GetSession(), nullptr, &TpdTestItem::Class()));
        lines->LoadByFilter(QStringLiteral("id <= ") + id.toString() + QStringLiteral(" order by id"),
                            &TpdTestItem::Class());
        return lines.get();
    }
    TDataSet *GetDetailDataset() override
    {
        const QVariant id = ListForm()->ListController().CurrentID();
        if (id.isNull())
            return nullptr;
        auto *sql = static_cast<TSQLSession *>(ListForm()->GetSession());
        std::unique_ptr<TSQLQuery> query(sql->CreateQuery());
        sql->ExecuteSQL(query.get(),
                        QStringLiteral("select id, name from testitem where id <= ") + id.toString() +
                            QStringLiteral(" order by id"),
                        nullptr, nullptr);
        return query.release();
    }
    TFWPtr<TPDList> lines;
    int reloads = 0;

private:
    bool m_byQuery;
};

// A DB-grid list of items with the DB-grid lines frame docked.
class TDBItemsLinesListForm : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TDBItemsLinesListForm, TFormBaseDBGrid)

public:
    explicit TDBItemsLinesListForm(QWidget *owner = nullptr) : TFormBaseDBGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
    ~TDBItemsLinesListForm() override { adapter.reset(); }
    std::unique_ptr<TDBLinesAdapter> adapter;
    bool byQuery = false;

protected:
    void FormShow() override
    {
        TFormBaseDBGrid::FormShow();
        if (!adapter) {
            RememberShownHere();
            adapter = TDetailAdapter::Create<TDBLinesAdapter>(this, IsReadOnly(), byQuery);
        }
    }

private:
    void RememberShownHere() { rsStorage->WriteBool(TDetailAdapter::CheckedPath(QStringLiteral("Лист 1")), true); }
};

namespace {

QStringList FrameNames(TFrameGridBase *frame)
{
    QStringList names;
    TDataSet *data = frame->Grid()->DataSet();
    if (!data || !data->Active())
        return names;
    const TField *field = data->FindField(QStringLiteral("Name"));
    for (int row = 0; row < data->RecordCount(); ++row)
        names << data->ValueAt(row, field).toString();
    return names;
}

} // namespace

namespace {

// Marks the stored state of "Окно режимов" for the first sheet of a shown form.
void RememberShown(TFormBase *form, bool shown)
{
    form->rsStorage->WriteBool(TDetailAdapter::CheckedPath(QStringLiteral("Лист 1")), shown);
}

} // namespace

class FrameAdaptersTest : public ListFormTest
{
protected:
    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }
    // The list's refresh reloads the frame once, its view action viewReloads
    // times; the frame's parent refresh runs the list's own (3 rows).
    static void CheckListActionsReachTheFrame(TFormBaseCxGrid *form, TFrameGridBase *frame, int &reloads,
                                              int viewReloads)
    {
        reloads = 0;
        form->Action("aRefresh")->trigger();
        EXPECT_EQ(reloads, 1);
        int views = 0;
        form->OnViewRecord = [&views] { ++views; };
        reloads = 0;
        form->RunAction(TFormBaseCxGrid::TListAction::Form, nullptr);
        EXPECT_EQ(views, 1);
        EXPECT_EQ(reloads, viewReloads);
        form->OnViewRecord = nullptr;
        frame->ParentRefresh(frame);
        EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3);
    }
    static TItemRecordForm *RecordOf(TRecordFormAdapter *adapter)
    {
        return static_cast<TItemRecordForm *>(adapter->DataForm());
    }
};

TEST_F(FrameAdaptersTest, RecordFormFollowsTheRowOnceShownAndItsStateIsKeptPerSheet)
{
    FillItems(3);
    TParamsCxGrid params;
    std::unique_ptr<TItemsRecordListForm> form(OpenList<TItemsRecordListForm>(&params));
    TCountingFormAdapter *adapter = form->adapter.get();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(form->DetailAdapter, adapter);

    // A sheet without a stored state opens with the detail hidden and empty.
    QAction *item = adapter->ShowDetailItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), QStringLiteral("pmIsShow"));
    EXPECT_EQ(item->text(), QStringLiteral("Окно режимов"));
    const QList<QAction *> menu = form->MainMenu()->actions();
    EXPECT_EQ(menu.value(menu.indexOf(item) + 1), form->Action("btCancelSel"));
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(adapter->Detail()->isHidden());
    EXPECT_EQ(RecordOf(adapter)->WorkingCopy(), nullptr);

    // The grid and the sheet tabs moved into the inner panel, the detail below it.
    EXPECT_TRUE(adapter->InnerPanel()->isAncestorOf(form->Grid()));
    EXPECT_TRUE(adapter->InnerPanel()->isAncestorOf(form->ListSet()));
    EXPECT_EQ(adapter->Splitter()->widget(1), adapter->Detail());
    EXPECT_EQ(adapter->Splitter()->handleWidth(), 10);
    EXPECT_TRUE(RecordOf(adapter)->BottomPanel()->isHidden());
    EXPECT_FALSE(RecordOf(adapter)->isWindow());

    // Scrolling a hidden detail loads nothing; showing it loads at once.
    form->ListController().LocateID(2);
    EXPECT_EQ(adapter->reloads, 0);
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(adapter->Detail()->isHidden());
    EXPECT_EQ(RecordOf(adapter)->ShownName(), QStringLiteral("Item 2"));
    EXPECT_EQ(adapter->EditParams()->EditMode, int(emEdit));
    EXPECT_TRUE(RecordOf(adapter)->DatasetHead()->IsEditing());
    form->ListController().LocateID(3);
    EXPECT_EQ(RecordOf(adapter)->ShownName(), QStringLiteral("Item 3"));

    // The refresh reloads the detail once, after the list's own refresh.
    Direct(QStringLiteral("update testitem set name = 'Renamed' where id = 3"));
    adapter->reloads = 0;
    form->Action("aRefresh")->trigger();
    EXPECT_EQ(adapter->reloads, 1);
    EXPECT_EQ(RecordOf(adapter)->ShownName(), QStringLiteral("Renamed"));

    // The save hook keeps the state for the selected sheet (the list's own hook runs first).
    QStringList saved;
    form->OnSaveSettings = [&saved, previous = form->OnSaveSettings](TFormBaseCxGrid *sender) {
        saved << "outer";
        previous(sender);
    };
    form->SaveListSettings(form->GetListSetName());
    EXPECT_EQ(saved, QStringList{"outer"});
    EXPECT_TRUE(form->rsStorage->ReadBool(TDetailAdapter::CheckedPath(QStringLiteral("Лист 1")), false));
    item->trigger();
    form->SaveListSettings(form->GetListSetName());
    EXPECT_FALSE(form->rsStorage->ReadBool(TDetailAdapter::CheckedPath(QStringLiteral("Лист 1")), true));
}

TEST_F(FrameAdaptersTest, AnEmptyListShowsNoRecordAndTheShownStateIsRememberedOnClose)
{
    TParamsCxGrid params;
    std::unique_ptr<TItemsRecordListForm> empty(OpenList<TItemsRecordListForm>(&params));
    empty->adapter->ShowDetailItem()->trigger();
    EXPECT_FALSE(empty->adapter->Detail()->isHidden());
    EXPECT_EQ(RecordOf(empty->adapter.get())->WorkingCopy(), nullptr);
    EXPECT_TRUE(RecordOf(empty->adapter.get())->DatasetHead()->IsEmpty());
    empty->close();
    empty.reset();

    // The next opening of the list shows the record at once.
    FillItems(2);
    TParamsCxGrid again;
    std::unique_ptr<TItemsRecordListForm> form(OpenList<TItemsRecordListForm>(&again));
    EXPECT_TRUE(form->adapter->ShowDetailItem()->isChecked());
    EXPECT_EQ(RecordOf(form->adapter.get())->ShownName(), QStringLiteral("Item 1"));
}

TEST_F(FrameAdaptersTest, WrappedActionsRefreshTheDetailAndTheListGetsEverythingBack)
{
    FillItems(3);
    TParamsCxGrid params;
    std::unique_ptr<TItemsRecordListForm> form(OpenList<TItemsRecordListForm>(&params, [](TItemsRecordListForm *f) {
        f->beforeAdapter = [](TItemsRecordListForm *list) {
            RememberShown(list, true);
            // Without "Отменить выделение" the item stands at position 5.
            list->MainMenu()->removeAction(list->Action("btCancelSel"));
        };
    }));
    TCountingFormAdapter *adapter = form->adapter.get();
    EXPECT_EQ(form->MainMenu()->actions().indexOf(adapter->ShowDetailItem()), 5);

    // The list's delete runs with the list as sender; the detail follows the new row.
    form->SetMultiSelect(false);
    form->ListController().LocateID(1);
    QObject *deleteSender = nullptr;
    auto previous = form->SetActionHandler(TFormBaseCxGrid::TListAction::Delete, nullptr);
    form->SetActionHandler(TFormBaseCxGrid::TListAction::Delete, [&](QObject *sender) {
        deleteSender = sender;
        previous(sender);
    });
    adapter->reloads = 0;
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(deleteSender, form->Action("aDelete"));
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(adapter->reloads, 1);
    EXPECT_EQ(RecordOf(adapter)->ShownName(), QStringLiteral("Item ") + form->ListController().CurrentID().toString());

    // Gone, the adapter leaves the list as it was: grid in the client area,
    // no item, the list's own refresh and scroll handlers.
    QWidget *outer = adapter->OuterPanel();
    QPointer<QWidget> detail = adapter->Detail();
    form->adapter.reset();
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(form->Grid()->window(), form.get());
    EXPECT_EQ(form->GridPanel()->parentWidget(), form->ClientArea());
    EXPECT_EQ(form->ListSet()->parentWidget(), form->ClientArea());
    EXPECT_EQ(form->findChild<QAction *>(QStringLiteral("pmIsShow")), nullptr);
    EXPECT_FALSE(form->ClientArea()->findChildren<QWidget *>().contains(outer));
    EXPECT_FALSE(bool(form->AfterScroll()));
    form->Action("aRefresh")->trigger();
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 2);
}

TEST_F(FrameAdaptersTest, DBGridListDocksARecordFormInViewModeWhenReadOnly)
{
    FillItems(2);
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsRecordListForm> form(
        OpenList<TDBItemsRecordListForm>(&params, [](TDBItemsRecordListForm *f) {
            f->beforeAdapter = [](TFormBase *list) { RememberShown(list, true); };
            f->SetReadOnly(true);
        }));
    TFormFormAdapter *adapter = form->adapter.get();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->EditParams()->EditMode, int(emView));
    EXPECT_EQ(RecordOf(adapter)->ShownName(), QStringLiteral("Item 1"));
    EXPECT_FALSE(RecordOf(adapter)->DatasetHead()->IsEditing());
    form->ListController().LocateID(2);
    EXPECT_EQ(RecordOf(adapter)->ShownName(), QStringLiteral("Item 2"));
    // The DB-grid list's menu has "Отменить выделение" too: the item stands before it.
    const QList<QAction *> menu = form->MainMenu()->actions();
    EXPECT_EQ(menu.value(menu.indexOf(adapter->ShowDetailItem()) + 1), form->Action("btCancelSel"));
}

TEST_F(FrameAdaptersTest, GridFrameFollowsTheListAndTheListsActionsReachTheFrameOnce)
{
    FillItems(3);
    TParamsCxGrid params;
    std::unique_ptr<TItemsLinesListForm> form(OpenList<TItemsLinesListForm>(&params, [](TItemsLinesListForm *f) {
        f->makeAdapter = [](TItemsLinesListForm *list) -> std::unique_ptr<TFormCxFrameAdapter> {
            RememberShown(list, true);
            return TDetailAdapter::Create<TLinesAdapter>(list, true);
        };
    }));
    auto *adapter = static_cast<TLinesAdapter *>(form->adapter.get());
    auto *frame = static_cast<TLinesFrame *>(adapter->Frame());
    EXPECT_EQ(frame->placed, 1);
    EXPECT_TRUE(frame->IsReadOnly());
    EXPECT_FALSE(frame->Action("aInsert")->isEnabled());
    EXPECT_TRUE(bool(frame->ParentRefresh)) << "the list's own refresh";
    EXPECT_EQ(FrameNames(frame), QStringList{"Item 1"});
    form->ListController().LocateID(3);
    EXPECT_EQ(FrameNames(frame), (QStringList{"Item 1", "Item 2", "Item 3"}));

    // Hidden, the frame does not follow; shown again it catches up at once.
    adapter->ShowDetailItem()->trigger();
    EXPECT_TRUE(frame->isHidden());
    adapter->reloads = 0;
    form->ListController().LocateID(2);
    EXPECT_EQ(adapter->reloads, 0);
    adapter->ShowDetailItem()->trigger();
    EXPECT_EQ(FrameNames(frame), (QStringList{"Item 1", "Item 2"}));

    // The cx frame adapter also takes Form and Copy over.
    CheckListActionsReachTheFrame(form.get(), frame, adapter->reloads, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FrameAdaptersTest, AnAdapterWithoutADetailListNamesItsClass)
{
    FillItems(1);
    TParamsCxGrid params;
    std::unique_ptr<TItemsLinesListForm> form(OpenList<TItemsLinesListForm>(&params, [](TItemsLinesListForm *f) {
        f->makeAdapter = [](TItemsLinesListForm *list) -> std::unique_ptr<TFormCxFrameAdapter> {
            return TDetailAdapter::Create<TForgetfulAdapter>(list, false);
        };
    }));
    ASSERT_NE(form->adapter, nullptr);
    errors.clear();
    form->adapter->ShowDetailItem()->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("TForgetfulAdapter"))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("GetDetailList")));
    errors.clear();
}

TEST_F(FrameAdaptersTest, DBGridListDocksALinesFrameThatFollowsItsRowFromAListOrADataset)
{
    FillItems(3);
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsLinesListForm> form(
        OpenList<TDBItemsLinesListForm>(&params, [](TDBItemsLinesListForm *f) { f->SetReadOnly(true); }));
    TDBLinesAdapter *adapter = form->adapter.get();
    ASSERT_NE(adapter, nullptr);
    auto *frame = static_cast<TDBLinesFrame *>(adapter->Frame());
    EXPECT_EQ(frame->parent(), adapter->Splitter());
    EXPECT_EQ(adapter->Splitter()->widget(1), frame);
    EXPECT_EQ(frame->layoutLoads, 1);
    EXPECT_TRUE(frame->IsReadOnly());
    EXPECT_FALSE(frame->Action("aInsert")->isEnabled());
    EXPECT_TRUE(bool(frame->ParentRefresh));
    EXPECT_EQ(FrameNames(frame), QStringList{"Item 1"});
    form->ListController().LocateID(2);
    EXPECT_EQ(FrameNames(frame), (QStringList{"Item 1", "Item 2"}));

    // The view action is not taken over here; gone, the adapter frees the frame.
    CheckListActionsReachTheFrame(form.get(), frame, adapter->reloads, 0);
    QPointer<QWidget> detail = frame;
    form->adapter.reset();
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(form->GridPanel()->parentWidget(), form->ClientArea());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // An adapter class that gives a dataset instead shows it; the next one replaces it.
    TParamsDBGrid again;
    std::unique_ptr<TDBItemsLinesListForm> byQuery(
        OpenList<TDBItemsLinesListForm>(&again, [](TDBItemsLinesListForm *f) { f->byQuery = true; }));
    TFrameGridBase *queried = byQuery->adapter->Frame();
    EXPECT_NE(queried->Grid()->DataSet(), queried->Dataset());
    EXPECT_EQ(FrameNames(queried), QStringList{"Item 1"});
    byQuery->ListController().LocateID(3);
    EXPECT_EQ(FrameNames(queried), (QStringList{"Item 1", "Item 2", "Item 3"}));
    EXPECT_FALSE(queried->IsReadOnly());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

#include "tst_frame_adapters.moc"

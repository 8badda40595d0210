/*
 * Runs the reference-book list forms of both generations against a test database, with the posts
 * as the sample book, and checks what record states, links and the code check let a user do. The
 * fixture gives node 6023 its own set of states; a test adds posts by plain SQL, opens a form from
 * the tree node and drives its commands. Results are read from the form's dataset, from the
 * collected hints and errors, and from the post table. States and pickers are installed globally,
 * so SetUp puts them in before a form opens and TearDown takes them out.
 */
#include "nsi_form_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_ref_grid.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "form_registry.h"
#include "reference_pickers.h"
#include "nsi/ref_nsi_dlg.h"
#include "staff/ref_posts.h"
#include "form_glue/shell_form_states.h"
#include "shell_schema.h"
#include "shell_states.h"

namespace {

// The posts on the reference-book grid form.
class TPostsGridForm : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TPostsGridForm, TFormBaseCxGridNSI)

public:
    explicit TPostsGridForm(QWidget *owner = nullptr) : TFormBaseCxGridNSI(owner)
    {
        // This base constructor is not told the record class, so it is set on the list controller
        // here, ahead of the columns; the older base below takes the class as a constructor
        // argument.
        ListController().SetObjectClass(&TpdPost::Class());
        AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
        AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionID"));
    }
};

// The posts on the older generation's reference-book list.
class TPostsDBGridForm : public TFormBaseNSI
{
    Q_OBJECT
    FORM_CLASS(TPostsDBGridForm, TFormBaseNSI)

public:
    explicit TPostsDBGridForm(QWidget *owner = nullptr) : TFormBaseNSI(owner, &TpdPost::Class())
    {
        AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    }
};

// Record states of node 6023 (the posts): kinds of state and record, and the
// flags that forbid (blocked, delete, edit).
enum : qint64 { Normal = 501, Hidden = 502, OtherKind = 503, Blocked = 504, NoEdit = 505, NoDelete = 506,
                // Inserted and Copied carry kinds 2 and 3 in the table of SetUp. Those are the
                // states the tests expect on a new record and on a copy, whatever state the source
                // record has.
                Inserted = 507, Copied = 508 };

class RefGridTest : public NsiFormTest
{
protected:
    // The base fixture comes first because the statements below need its database. The states must
    // be stored before a test calls Open, since the forms work from them.
    void SetUp() override
    {
        NsiFormTest::SetUp();
        RegisterShellStates();
        InstallShellRecordStates();
        // Columns after the name: kind, object, then the three forbidding flags in the order
        // blocked, delete, edit. Hidden and OtherKind share kind 1 and differ in the object, 2
        // against 0. NoEdit ends in 0, 0, 1, so it forbids editing and leaves deleting open.
        const std::tuple<qint64, const char *, int, int, int, int, int> states[] = {
            {Normal, "Действующая", 0, 2, 0, 0, 0},     {Hidden, "Не используется", 1, 2, 0, 0, 0},
            {OtherKind, "Документная", 1, 0, 0, 0, 0},  {Blocked, "Заблокирована", 0, 2, 1, 0, 0},
            {NoEdit, "Только просмотр", 0, 2, 0, 0, 1}, {NoDelete, "Неудаляемая", 0, 2, 0, 1, 0},
            {Inserted, "Новая", 2, 2, 0, 0, 0},         {Copied, "Копия", 3, 2, 0, 0, 0},
        };
        // The posts' states of a new database give way to the ones under test.
        Direct(QStringLiteral("delete from flow_condition where tree_num = 6023"));
        // The last two characters of the generated statement are cut off before it is run, so this
        // line depends on how ConditionInsertSQL ends its text. The flags are passed as blocked,
        // delete, edit, and swapping the last two would still compile.
        for (const auto &[id, name, kind, object, blocked, noDelete, noEdit] : states)
            Direct(ConditionInsertSQL(id, 6023, QString::fromUtf8(name), QString(), kind, object, 0, blocked, noDelete,
                                      noEdit)
                       .chopped(2));
        node.filterName = QStringLiteral("POSTS");
        PackedMode = true; // the states' query files
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the global record states go while the base fixture
        // is still up.
        SetRecordStates(nullptr);
        NsiFormTest::TearDown();
    }

    // A zero state or link is written as null, which is how a test makes a post without a state or
    // a main record. Nothing here checks that the linked post exists.
    void AddPost(int id, const QString &name, qint64 state = 0, int linkId = 0)
    {
        // The first arg fills both places of %1, and the second call fills %2 to %4 in one pass,
        // so a percent sign in a name is not taken for a marker. AddPost(5, "Дубль", Normal, 2)
        // gives the values 5, 'P5', 'Дубль', 501, 2, 'ANNA'.
        Direct(QStringLiteral("insert into post (post_id, kod, name, condition_id, link_id, owner) values (%1, 'P%1', "
                              "%2, %3, %4, 'ANNA')")
                   .arg(id)
                   .arg(SQLQuoted(name), state ? QString::number(state) : QStringLiteral("null"),
                        linkId ? QString::number(linkId) : QStringLiteral("null")));
    }
    // Reads the table past the form, so a test sees what was really written and not what the grid
    // still holds. The column name is pasted into the statement as it is.
    QVariant PostValue(int id, const QString &column)
    {
        return Scalar(QStringLiteral("select %1 from post where post_id = %2").arg(column).arg(id));
    }

    // The form goes on following the node after it is opened: a test may change node.conditionId
    // and call RefreshExecute to get other rows.
    TPostsGridForm *Open() { return OpenFromNode<TPostsGridForm>(node); }

    // GoogleTest builds a new fixture for each test, so a test can change the node without putting
    // it back.
    FakeTreeNode node{30, 6023, nullptr};
};

// Post 3 is held back by its hidden state, post 4 by its state of other records and post 5 by its
// link. The list therefore grows from two rows to four with show-all, and to five for an
// administrator.
TEST_F(RefGridTest, HiddenStatesNodeStateAndLinkedRecordsChooseTheRows)
{
    AddPost(1, QStringLiteral("Без состояния"));
    AddPost(2, QStringLiteral("Действующая"), Normal);
    AddPost(3, QStringLiteral("Скрытая"), Hidden);
    AddPost(4, QStringLiteral("Другой вид"), OtherKind);
    AddPost(5, QStringLiteral("Дубль"), Normal, 2);
    TPostsGridForm *form = Open();
    const TGridColumn &icons = form->Grid()->Column(form->Grid()->FindColumn(QStringLiteral("ConditionIconIndex")));
    // The count runs over the whole table, not just node 6023: the icon column has items for the
    // states of other nodes as well.
    EXPECT_EQ(icons.Items.size(), Scalar(QStringLiteral("select count(*) from flow_condition")).toInt())
        << "one icon item per state";
    EXPECT_EQ(Column(form, QStringLiteral("Name")), (QStringList{QStringLiteral("Без состояния"), QStringLiteral("Действующая")}))
        << "neither the hidden state nor a state of other records";
    form->SetShowAllRecords(true);
    EXPECT_EQ(Column(form, QStringLiteral("Name")).size(), 4) << "both show; the linked record does not";

    // The right is granted while the form is open, so the refresh is needed before the linked
    // record can appear. Show-all stays on from the step above.
    services.nodeAdmin = true;
    form->RefreshExecute();
    EXPECT_EQ(Column(form, QStringLiteral("Name")).size(), 5) << "administrators see the linked record";

    // A node with its own state narrows the list to that state. Posts 2 and 5 are Normal; post 1
    // drops out because its state is null.
    node.conditionId = TObjectID::fromInt(Normal);
    form->RefreshExecute();
    EXPECT_EQ(Column(form, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Действующая"), QStringLiteral("Дубль")}));
}

TEST_F(RefGridTest, InsertAndCopyTakeTheNodesStatesAndABlockedRecordIsNotCopied)
{
    AddPost(1, QStringLiteral("Бухгалтер"), Normal);
    AddPost(2, QStringLiteral("Кассир"), Blocked);
    TPostsGridForm *form = Open();
    TDataSet *data = form->ListController().GridDataSet();

    // The refusal comes from the state of the current row, so the row has to be located before the
    // command. The dataset must not have entered insert mode when the hint appears.
    form->ListController().LocateID(2);
    form->CopyExecute();
    EXPECT_EQ(hints, QStringList{QStringLiteral("Копирование|Копирование запрещено|3")});
    EXPECT_FALSE(data->IsEditing());

    form->ListController().LocateID(1);
    form->CopyExecute();
    // An assertion, because the lines below write into the new row and would make no sense outside
    // insert mode.
    ASSERT_EQ(data->State(), TDataSetState::Insert);
    EXPECT_EQ(data->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Бухгалтер"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("Kod"))->AsString(), QString()) << "a copy starts without a code";
    EXPECT_EQ(StrToID(data->FieldByName(QStringLiteral("ConditionID"))->AsString()), TObjectID::fromInt(Copied));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Бухгалтер 2"));
    data->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // After the post the current row is the copy, so its identifier leads to the stored record.
    // The code was left empty, and the stored code has to equal that identifier.
    const QVariant copyId = form->ListController().CurrentID();
    EXPECT_EQ(PostValue(copyId.toInt(), QStringLiteral("kod")).toString(), copyId.toString())
        << "posted without a code: its identifier";
    EXPECT_EQ(PostValue(1, QStringLiteral("condition_id")).toInt(), int(Normal)) << "the source stays";
    EXPECT_EQ(PostValue(1, QStringLiteral("kod")).toString(), QStringLiteral("P1"));

    form->InsertExecute();
    ASSERT_EQ(data->State(), TDataSetState::Insert);
    EXPECT_EQ(StrToID(data->FieldByName(QStringLiteral("ConditionID"))->AsString()), TObjectID::fromInt(Inserted));
    // Drops the unfinished row, as this part is about the state a new record starts with and not
    // about saving it.
    data->Cancel();
}

TEST_F(RefGridTest, TheOlderGenerationsBookKeepsTheRulesOnItsOwnListForm)
{
    AddPost(1, QStringLiteral("Бухгалтер"), Normal);
    AddPost(2, QStringLiteral("Кассир"), Blocked);
    AddPost(3, QStringLiteral("Скрытая"), Hidden);
    AddPost(4, QStringLiteral("Дубль"), Normal, 1);
    auto *form = OpenFromNode<TPostsDBGridForm>(node);
    // The checks below go through the pointer, so a form that failed to open has to end the test
    // here.
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(FormClassInherits(TPostsDBGridForm::Class(), QStringLiteral("TFormBaseDBGrid")));
    EXPECT_TRUE(FormClassInherits(TPostsDBGridForm::Class(), QStringLiteral("TFormBaseNSI")));
    EXPECT_NE(qobject_cast<TqrbDBGrid *>(form->Grid()), nullptr);
    EXPECT_TRUE(TPostsDBGridForm::GetRevision().endsWith(QStringLiteral("$Revision:1.1$")));
    TGridView *grid = form->Grid();
    const int kod = grid->FindColumn(QStringLiteral("Kod"));
    EXPECT_EQ(grid->Column(kod).Caption, QStringLiteral("*Код"));
    EXPECT_TRUE(grid->Column(kod).ReadOnly) << "the code is the administrators'";
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("ConditionIconIndex"))));
    QStringList descriptions;
    // The older list matches a picture by its index, so value and image index are equal. Its texts
    // are a fixed set of eight that does not follow the states put in by SetUp: "Заблокирована",
    // for one, is absent.
    for (const TGridLookupItem &item : grid->Column(grid->FindColumn(QStringLiteral("ConditionIconIndex"))).Items) {
        EXPECT_EQ(item.Value.toInt(), item.ImageIndex);
        descriptions << item.Text;
    }
    EXPECT_EQ(descriptions,
              (QStringList{QStringLiteral("Новая"), QStringLiteral("Импортированная"),
                           QStringLiteral("Не используется"), QStringLiteral("Действующая"), QStringLiteral("IMP"),
                           QStringLiteral("NEW"), QStringLiteral("OK"), QStringLiteral("DEL")}))
        << "the state pictures' own descriptions, not the states' names";
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("LinkID"))));
    // Post 2 is blocked and still listed: blocking restricts what can be done with a record, not
    // whether it is seen. Post 3 is hidden by its state and post 4 by its link to post 1.
    EXPECT_EQ(Column(form, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Бухгалтер"), QStringLiteral("Кассир")}));
    form->SetShowAllRecords(true);
    EXPECT_EQ(Column(form, QStringLiteral("Name")).size(), 3) << "the hidden state shows, the linked record does not";

    TDataSet *data = form->ListController().GridDataSet();
    form->ListController().LocateID(2);
    form->CopyExecute();
    EXPECT_EQ(hints, QStringList{QStringLiteral("Копирование|Копирование запрещено|3")});
    EXPECT_FALSE(data->IsEditing());
    form->InsertExecute();
    ASSERT_EQ(data->State(), TDataSetState::Insert);
    // The insert has to take the state of kind 2 here as well, although the row is made by the
    // older form.
    EXPECT_EQ(StrToID(data->FieldByName(QStringLiteral("ConditionID"))->AsString()), TObjectID::fromInt(Inserted));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Кладовщик"));
    data->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QVariant id = form->ListController().CurrentID();
    EXPECT_EQ(PostValue(id.toInt(), QStringLiteral("kod")).toString(), id.toString())
        << "posted without a code: its identifier";
}

// The flags are tried one by one: post 1 forbids editing, post 3 is blocked, post 2 forbids
// deleting. The hints are compared as one list, so their order follows the order of the commands
// below.
TEST_F(RefGridTest, StatesForbidEditingAndDeleting)
{
    AddPost(1, QStringLiteral("Просмотр"), NoEdit);
    AddPost(2, QStringLiteral("Неудаляемая"), NoDelete);
    AddPost(3, QStringLiteral("Заблокирована"), Blocked);
    TPostsGridForm *form = Open();
    form->ListController().LocateID(1);
    form->EditExecute();
    form->ListController().LocateID(3);
    form->EditExecute();
    // One check serves both refused edits, since either of them would have left the dataset in
    // edit mode.
    EXPECT_FALSE(form->ListController().GridDataSet()->IsEditing());
    form->ListController().LocateID(2);
    form->DeleteExecute();
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Редактирование|Редактирование запрещено|3"),
                                  QStringLiteral("Редактирование|Редактирование запрещено|3"),
                                  QStringLiteral("Удаление|Удаление запрещено|3")}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from post")).toInt(), 3);
    // The current row is still post 2, whose state has the delete flag alone, so the same row that
    // refused deleting accepts an edit.
    form->EditExecute();
    EXPECT_TRUE(form->ListController().GridDataSet()->IsEditing()) << "editing is allowed in that state";
    form->ListController().GridDataSet()->Cancel();
}

TEST_F(RefGridTest, ChangeOfStateSkipsBlockedRecordsAndCommits)
{
    AddPost(1, QStringLiteral("Первая"), Normal);
    AddPost(2, QStringLiteral("Вторая"), Blocked);
    TPostsGridForm *form = Open();
    form->SetMultiSelect(true);
    // One call meets an allowed and a blocked row. The blocked one gives a hint and keeps its
    // state, and it does not stop the change of the other.
    form->Grid()->SelectAll();
    form->ChangeState(TObjectID::fromInt(NoDelete));
    EXPECT_EQ(hints, QStringList{QStringLiteral("Изменение состояния|Изменение состояния запрещено|3")});
    EXPECT_EQ(PostValue(1, QStringLiteral("condition_id")).toInt(), int(NoDelete));
    EXPECT_EQ(PostValue(2, QStringLiteral("condition_id")).toInt(), int(Blocked));
}

TEST_F(RefGridTest, LinkingAndUnlinkingADuplicate)
{
    AddPost(1, QStringLiteral("Главная"));
    AddPost(2, QStringLiteral("Дубль"));
    services.nodeAdmin = true;
    TPostsGridForm *form = Open();
    form->ListController().LocateID(1);
    // The current row is the main record and the argument is the duplicate, so link_id is written
    // to post 2 and not to post 1.
    form->AddLink(TObjectID::fromInt(2));
    EXPECT_EQ(PostValue(2, QStringLiteral("link_id")).toInt(), 1);
    form->RemoveLink(TObjectID::fromInt(2));
    // Compared with an empty variant because toInt would give 0 both for a null and for a stored
    // zero.
    EXPECT_EQ(PostValue(2, QStringLiteral("link_id")), QVariant());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(RefGridTest, TheReferenceBooksCheckRunsBeforeEveryPost)
{
    AddPost(1, QStringLiteral("Бухгалтер"));
    QStringList checked;
    // The check replaces the installed one and holds a reference to a local list, so
    // InstallNsiBeforePostCheck below must put the usual check back before the test returns.
    // Throwing on the first call is how a check refuses a post.
    SetNsiBeforePostCheck([&](TPDObject *record) {
        checked << GetPropValueByPath(record, QStringLiteral("Kod")).toString();
        if (checked.size() == 1)
            throw Exception(QStringLiteral("Код не уникален."));
    });
    TPostsGridForm *form = Open();
    TDataSet *data = form->ListController().GridDataSet();
    form->EditExecute();
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("P2"));
    EXPECT_THROW(data->Post(), Exception);
    EXPECT_TRUE(data->IsEditing()) << "a refused post keeps the row in edit";
    // The same edit is posted again without retyping. The check runs a second time and sees the
    // new code P2, not the stored P1, which is why the list holds P2 twice.
    data->Post();
    InstallNsiBeforePostCheck();
    EXPECT_EQ(checked, (QStringList{QStringLiteral("P2"), QStringLiteral("P2")}));
    EXPECT_EQ(PostValue(1, QStringLiteral("kod")).toString(), QStringLiteral("P2"));
}

TEST_F(RefGridTest, TheBooksCodeCheckWarnsOfADuplicateAndGivesAnEmptyCodeTheIdentifier)
{
    AddPost(1, QStringLiteral("Бухгалтер"));
    AddPost(2, QStringLiteral("Кассир"));
    TPostsGridForm *form = Open();
    TDataSet *data = form->ListController().GridDataSet();
    form->ListController().LocateID(2);
    form->EditExecute();
    // Differs from the code of post 1 in letter case alone, so the warning shows that codes are
    // compared without regard to case. The value is stored as typed.
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("p1"));
    data->Post();
    EXPECT_EQ(hints, QStringList{QStringLiteral("Внимание|Код не уникален.|3")});
    EXPECT_EQ(PostValue(2, QStringLiteral("kod")).toString(), QStringLiteral("p1")) << "only a warning";

    // Cleared so that the later check speaks for the insert alone: an empty code is replaced by
    // the identifier without a warning.
    hints.clear();
    form->InsertExecute();
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Кладовщик"));
    data->Post();
    const QVariant id = form->ListController().CurrentID();
    EXPECT_EQ(PostValue(id.toInt(), QStringLiteral("kod")).toString(), id.toString());
    EXPECT_TRUE(hints.isEmpty()) << hints.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

class RefGridPickTest : public RefGridTest
{
protected:
    void SetUp() override
    {
        RefGridTest::SetUp();
        // SetUp runs before each test while the registration is kept between them, so the class is
        // looked up first and not registered twice.
        if (!FindFormClass(QStringLiteral("TPostsGridForm")))
            RegisterFormClass(TPostsGridForm::Class(), QStringLiteral("Должности"));
        pickers.book.form = QStringLiteral("TPostsGridForm");
        SetReferenceFormServices(&pickers);
    }
    void TearDown() override
    {
        // The services hold the address of a member of this fixture, so the pointer is withdrawn
        // before the fixture is destroyed.
        SetReferenceFormServices(nullptr);
        RefGridTest::TearDown();
    }
    FakePickers pickers;
};

TEST_F(RefGridPickTest, StateIsPickedFromBook1030ForTheReferenceBooksAndNothingChosenChangesNothing)
{
    AddPost(1, QStringLiteral("Первая"), Normal);
    TPostsGridForm *form = Open();
    // No answer has been set yet, which plays the user closing the picker without a choice. The
    // book is still asked, so the list of books below has 1030 twice.
    form->ConditionClick();
    EXPECT_EQ(PostValue(1, QStringLiteral("condition_id")).toInt(), int(Normal));
    pickers.answer = QVariant::fromValue(TObjectID::fromInt(NoDelete));
    form->ConditionClick();
    EXPECT_EQ(PostValue(1, QStringLiteral("condition_id")).toInt(), int(NoDelete));
    EXPECT_EQ(pickers.books, (QList<int>{1030, 1030}));
    EXPECT_EQ(pickers.asked.value(0), QStringLiteral("ID list 3 filter 2,0,false commit yes"));
}

TEST_F(RefGridPickTest, ADuplicatePickedFromTheLinkListIsLinkedIntoTheCurrentRecord)
{
    AddPost(1, QStringLiteral("Главная"));
    AddPost(2, QStringLiteral("Дубль"));
    services.nodeAdmin = true;
    TPostsGridForm *form = Open();
    form->ListController().LocateID(1);
    // The answer is the duplicate's identifier. The filter value 1 in the request is the current
    // record, so the picker can leave out the record that is being linked to.
    pickers.answer = 2;
    form->AddLinkClick();
    EXPECT_EQ(PostValue(2, QStringLiteral("link_id")).toInt(), 1);
    EXPECT_EQ(pickers.books, QList<int>{6023}) << "the node's own book";
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("id list 100 filter 1 commit yes")});
}

} // namespace

#include "tst_form_ref_grid.moc"

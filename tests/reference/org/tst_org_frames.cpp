// The frames of the organisation family on their forms: the organisations
// of a group under the groups book, the values under the organisation list,
// the value rows of one organisation and one parameter, and the bands and
// pickers of the small books.
#include "login_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "org/ref_org_books.h"
#include "org/ref_org_frames.h"
#include "org/ref_org_list.h"
#include "sql/sql_query.h"

#include <QAction>

namespace {

// The tests write and commit their rows first, then open a form by its tree number and read the
// cells back from the grid's dataset. The fixture owns the opened forms and deletes them before
// the base class, which supplies the session they were created on, tears down.
class OrgFrames : public LoggedInRefTest
{
protected:
    void TearDown() override
    {
        // The forms must go first: they were created on the base fixture's session, which has to
        // outlive them.
        for (TFormBaseDB *form : std::as_const(forms))
            delete form;
        LoggedInRefTest::TearDown();
    }

    // The book is the number of a node in the tree, and F must be the form that belongs to it. The
    // cast back is unchecked, but F::Class() is also what creates the form, so the two agree. The
    // result stays owned by the fixture; a test must not delete it.
    template<class F>
    F *Open(int book)
    {
        auto *params = new TParamsCxGridMDI;
        params->TreeNode = tree.FindByNum(book);
        TFormBaseDB *form = TFormBaseDB::CreateWithParams(F::Class(), params, QStringLiteral("DEF"), session);
        // With this attribute set, Qt would delete a form when it closes, and TearDown would then
        // delete the same pointer again.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        forms << form;
        form->show();
        return static_cast<F *>(form);
    }

    // Moves the list onto the row whose field has the text.
    static void GoTo(TFormBaseCxGrid *list, const QString &field, const QString &text)
    {
        // The index of the dataset row is handed to the grid as its source row, so the search does
        // not depend on how the view is laid out. If several rows have the text, the first one is
        // taken.
        TDataSet *data = list->ListController().GridDataSet();
        for (int row = 0; row < data->RecordCount(); ++row) {
            if (data->ValueAt(row, data->FieldByName(field)).toString() == text) {
                // A fatal assertion leaves this helper only. The calling test goes on and has to
                // notice by its own checks that the list did not move.
                ASSERT_TRUE(list->Grid()->SetCurrentSourceRow(row));
                return;
            }
        }
        FAIL() << "no row " << text.toStdString();
    }

    // The texts come in dataset order, so an index into the result is a source row of the grid. A
    // missing or inactive dataset gives an empty list, which shows up as a failed comparison and
    // not as a crash.
    static QStringList Column(TGridView *grid, const QString &field)
    {
        QStringList texts;
        TDataSet *data = grid->DataSet();
        if (!data || !data->Active())
            return texts;
        for (int row = 0; row < data->RecordCount(); ++row)
            texts << data->ValueAt(row, data->FieldByName(field)).toString();
        return texts;
    }

    // Hidden bands are listed too, and captions are returned as stored: the trailing space in
    // "Описание " counts in the comparisons.
    static QStringList BandCaptions(TGridView *grid)
    {
        QStringList captions;
        for (const TGridBand &band : grid->Bands())
            captions << band.Caption;
        return captions;
    }

    // Filled by Open and emptied of its objects in TearDown; it keeps a form alive after the test
    // body has dropped its own pointer.
    QList<TFormBaseDB *> forms;
};

} // namespace

// Two of the three organisations start in the group. The test follows the number of references
// from 2 to 3 by adding, then back to 2 by deleting, and checks both the frame and the table after
// each change.
TEST_F(OrgFrames, TheGroupsBookListsTheOrganisationsOfTheCurrentGroupAndMovesThem)
{
    TpdOrg *alpha = NewOrg(QStringLiteral("АЛЬФА"));
    TpdOrg *beta = NewOrg(QStringLiteral("БЕТА"));
    TpdOrg *gamma = NewOrg(QStringLiteral("ГАММА"));
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    Refer(alpha->GetID(), agents->GetID());
    Refer(beta->GetID(), agents->GetID());
    session->Commit();

    TFormOrgTree *groups = Open<TFormOrgTree>(6004);
    EXPECT_EQ(BandCaptions(groups->Grid()), (QStringList{QStringLiteral("Описание "), QStringLiteral("Прочее "),
                                                         QStringLiteral("Отображать в справочнике")}));
    for (const char *caption : {"Доступ", "Включается"}) {
        // The search is by caption, and -1 stays when no column has it, so the assertion stops the
        // test before the column is read by a bad index.
        int column = -1;
        for (int c = 0; c < groups->Grid()->ColumnCount(); ++c)
            if (groups->Grid()->Column(c).Caption == QString::fromUtf8(caption))
                column = c;
        ASSERT_GE(column, 0) << caption;
        EXPECT_EQ(groups->Grid()->Column(column).Kind, TGridColumnKind::Button) << caption;
    }
    GoTo(groups, QStringLiteral("Name"), QStringLiteral("Агенты"));
    TGridView *access = groups->Grid();
    // The current source row indexes the column's texts. value() returns an empty string for an
    // index out of range, so a list without a current row fails the comparison instead of reading
    // past the end.
    EXPECT_EQ(Column(access, QStringLiteral("UserGroups.Name")).value(access->CurrentSourceRow()),
              QStringLiteral("EVERYONE"))
        << "the access group's name shows";
    TFrameOrg *frame = groups->OrgFrame();
    // Docked under the list and hidden until "Окно режимов" shows it.
    ASSERT_NE(groups->OrgsAdapter(), nullptr);
    EXPECT_EQ(groups->DetailAdapter, groups->OrgsAdapter());
    EXPECT_FALSE(groups->OrgsAdapter()->DetailShown());
    // The list already stands on "Агенты", so once the detail is shown the frame must have taken
    // that group's identifier and its two organisations.
    groups->OrgsAdapter()->ShowDetailItem()->trigger();
    EXPECT_EQ(frame->TreeID(), agents->GetID());
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("Name")),
              (QStringList{QStringLiteral("АЛЬФА"), QStringLiteral("БЕТА")}));

    // Insert: one reference per picked organisation, committed.
    frame->AddOrgs({gamma->GetID()});
    // Two references were made at the start and one is added here: 2 + 1 = 3 in the table, and the
    // frame has to show the same three without being refreshed by the test.
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), QStringLiteral("tree_id = ") + IDToStr(agents->GetID())), 3);
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("Name")).size(), 3);

    // Delete of the current row after Yes: only that organisation leaves the group.
    GoTo(groups, QStringLiteral("Name"), QStringLiteral("Агенты"));
    // Row 0 is "АЛЬФА"; the check after the deletion relies on it, as it expects "БЕТА" and
    // "ГАММА" to remain.
    ASSERT_TRUE(frame->Grid()->SetCurrentSourceRow(0));
    // The answer has to be queued before the action is triggered, because the question is put and
    // answered inside trigger().
    dialogs.answers = {mrYes};
    frame->Action(QStringLiteral("aDelete"))->trigger();
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Удалить запис(и)ь?"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("Name")),
              (QStringList{QStringLiteral("БЕТА"), QStringLiteral("ГАММА")}));
    // 3 - 1 = 2 references are left. The next check looks into the organisation table itself, to
    // tell leaving a group from being deleted.
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), QStringLiteral("tree_id = ") + IDToStr(agents->GetID())), 2);
    EXPECT_EQ(Rows(QStringLiteral("org"), QStringLiteral("name = 'АЛЬФА'")), 1) << "the organisation stays";

    // No keeps the rows.
    dialogs.answers = {mrNo};
    frame->Action(QStringLiteral("aDelete"))->trigger();
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("Name")).size(), 2);
    EXPECT_FALSE(frame->Action(QStringLiteral("aEdit"))->isVisible());
    // The element type is spelled out because the pointers are of different classes and would not
    // deduce to one list type.
    for (TPDObject *o : std::initializer_list<TPDObject *>{alpha, beta, gamma, agents})
        o->Free();
}

// The frame under the list follows its current row, so the test visits two organisations in turn
// and expects the values to change from "200" to "100" without a refresh of its own.
TEST_F(OrgFrames, TheOrganisationListShowsTheValuesOfTheCurrentOrganisationReadOnly)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    const TObjectID inn = NewParam(QStringLiteral("INN"), QStringLiteral("УНП"), agents->GetID());
    TpdOrg *alpha = NewOrg(QStringLiteral("АЛЬФА"));
    TpdOrg *beta = NewOrg(QStringLiteral("БЕТА"));
    NewValue(alpha->GetID(), inn, QStringLiteral("100"));
    NewValue(beta->GetID(), inn, QStringLiteral("200"));
    // The user name as the fourth argument makes this a closed value. "БЕТА" thus has one open
    // value, "200", and one closed, "300", of the same parameter, and the frame must show just the
    // first.
    NewValue(beta->GetID(), inn, QStringLiteral("300"), QStringLiteral("ANNA"));
    session->Commit();

    TFormOrg *list = Open<TFormOrg>(6001);
    TFrameOrgParams *frame = list->ParamsFrame();
    list->ParamsAdapter()->ShowDetailItem()->trigger();
    ASSERT_TRUE(list->ParamsAdapter()->DetailShown());
    EXPECT_TRUE(frame->IsReadOnly());
    GoTo(list, QStringLiteral("Name"), QStringLiteral("БЕТА"));
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("Fvalue")), QStringList{QStringLiteral("200")})
        << "closed values are not shown";
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("OrgParams.NameRus")), QStringList{QStringLiteral("УНП")});
    GoTo(list, QStringLiteral("Name"), QStringLiteral("АЛЬФА"));
    EXPECT_EQ(Column(frame->Grid(), QStringLiteral("Fvalue")), QStringList{QStringLiteral("100")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (TPDObject *o : std::initializer_list<TPDObject *>{alpha, beta, agents})
        o->Free();
}

// This frame is used without a form around it. It shows open and closed values together, and the
// test tries the same closing twice: first read-only, where it must do nothing, then in edit mode.
TEST_F(OrgFrames, TheValueRowsOfOneParameterAreClosedAndOpenedInEditMode)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    const TObjectID inn = NewParam(QStringLiteral("INN"), QStringLiteral("УНП"), agents->GetID());
    const TObjectID okpo = NewParam(QStringLiteral("OKPO"), QStringLiteral("ОКПО"), agents->GetID());
    TpdOrg *alpha = NewOrg(QStringLiteral("АЛЬФА"));
    // The identifier is kept so that the later queries can look at this very row in the table,
    // whatever the grid shows.
    const TObjectID open = NewValue(alpha->GetID(), inn, QStringLiteral("100"));
    NewValue(alpha->GetID(), inn, QStringLiteral("90"), QStringLiteral("ANNA"));
    NewValue(alpha->GetID(), okpo, QStringLiteral("7"));
    session->Commit();

    TFrameOrgParams2 frame;
    frame.SetSession(session);
    // The organisation and the parameter select the rows, so both are set, after the session,
    // before RefreshExecute loads them. Of the three values stored above, "7" belongs to the other
    // parameter and must stay out.
    frame.SetOrgID(alpha->GetID());
    frame.SetOrgParamID(inn);
    frame.RefreshExecute();
    EXPECT_EQ(Column(frame.Grid(), QStringLiteral("Fvalue")),
              (QStringList{QStringLiteral("100"), QStringLiteral("90")}))
        << "closed rows too, of that parameter only";
    EXPECT_EQ(Column(frame.Grid(), QStringLiteral("OrgName")).value(0), QStringLiteral("АЛЬФА"));
    EXPECT_EQ(Column(frame.Grid(), QStringLiteral("IsClosed")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_FALSE(frame.Action(QStringLiteral("aDelete"))->isVisible());

    // Read-only: nothing changes.
    ASSERT_TRUE(frame.Grid()->SetCurrentSourceRow(0));
    frame.SetCurrentClosed(true);
    // A value counts as closed when commit_user holds a name. coalesce turns a null into an empty
    // text, so an open row fails the condition whether the column is null or empty, and the count
    // is 0.
    EXPECT_EQ(Rows(QStringLiteral("org_params_values"),
                   QStringLiteral("coalesce(commit_user, '') <> '' and org_params_values_id = ") + IDToStr(open)),
              0);

    frame.SetEditMode(true);
    EXPECT_TRUE(frame.Action(QStringLiteral("aDelete"))->isVisible());
    // Row 0 is the open value "100"; row 1 is closed already and could not show that the command
    // worked.
    ASSERT_TRUE(frame.Grid()->SetCurrentSourceRow(0));
    frame.SetCurrentClosed(true);
    session->Commit();
    // Closing writes the name of the logged-in user into the row. The identifier narrows the count
    // to one row, so 1 means that this value was closed by that user.
    EXPECT_EQ(Rows(QStringLiteral("org_params_values"),
                   QStringLiteral("commit_user = 'ADMINISTRATOR' and org_params_values_id = ") + IDToStr(open)),
              1);
    EXPECT_EQ(Column(frame.Grid(), QStringLiteral("IsClosed")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    alpha->Free();
    agents->Free();
}

// Captions are compared with the bands in their order, and the band numbers used below are
// positions in that same list, counted from 0.
TEST_F(OrgFrames, TheParameterBooksHaveTheirBandsAndPickers)
{
    TFormOrgParams *params = Open<TFormOrgParams>(6056);
    // The reference-book form gives its first band the form's caption.
    EXPECT_EQ(BandCaptions(params->Grid()),
              (QStringList{QStringLiteral("Параметры организаций"), QStringLiteral("Описание"),
                           QStringLiteral("Настройка типа ввода"), QStringLiteral("Настройка составного параметра")}));
    // Band 1 is "Описание": it exists and is listed above, but is hidden.
    EXPECT_FALSE(params->Grid()->Band(1).Visible);
    const int sample = params->Grid()->FindColumn(QStringLiteral("Sample"));
    ASSERT_GT(sample, 0);
    // Band 2 is "Настройка типа ввода", the third caption in the list above.
    EXPECT_EQ(params->Grid()->BandOfColumn(sample), 2);

    TFormOrgParamsAndTree *attachments = Open<TFormOrgParamsAndTree>(6117);
    EXPECT_EQ(BandCaptions(attachments->Grid()), (QStringList{QStringLiteral("Описание "), QStringLiteral("Прочее ")}));
    for (const char *field : {"OrgTree.Name", "OrgParams.Kod"}) {
        const int column = attachments->Grid()->FindColumn(QString::fromLatin1(field));
        ASSERT_GT(column, 0) << field;
        EXPECT_EQ(attachments->Grid()->Column(column).Kind, TGridColumnKind::Button) << field;
    }
    // The uniqueness flag: its column's caption and its field's label differ.
    const int unique = attachments->Grid()->FindColumn(QStringLiteral("FlUniq"));
    EXPECT_EQ(attachments->Grid()->Column(unique).Caption, QStringLiteral("Проверять на уникальность"));
    QStringList labels;
    // The labels are gathered in the order of this field list, not in that of the dataset, so the
    // expected list has to follow it.
    for (const char *field : {"OrgTree.Name", "OrgParams.Kod", "OrgParams.NameRus", "FlOb", "FlUniq"})
        labels << attachments->ListController().Dataset()->FieldByName(QString::fromLatin1(field))->DisplayLabel();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Тип организации "), QStringLiteral("Параметр организации (англ)"),
                                   QStringLiteral("Параметр организации (рус) "),
                                   QStringLiteral("Обязательность заполнения "), QStringLiteral("Унакальность")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

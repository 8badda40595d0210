// Forms work in the session they are handed, or their opener's: a list in a
// second session picks, lists and saves there, what sits in a form works in
// the form's session, and a form made with none says so.
#include "form_registry.h"
#include "frames/frame_base_cx_grid.h"
#include "list/list_grid_fields.h"
#include "list/list_select.h"
#include "list_fixture.h"
#include "reference_pickers.h"

#include <QAction>
#include <QPushButton>

namespace {

class FormSessionsTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        FillItems(3);
        other = OpenSession(QStringLiteral("VERA"));
        // The users book the owner is picked from is a list of the test items.
        usersNode.form = QStringLiteral("TListItemsObjForm");
        formServices.nodes = {{6060, &usersNode}};
        SetFormServices(&formServices);
        RegisterFormClass(TListItemsObjForm::Class(), QStringLiteral("Предметы"));
        InstallListFormServices();
    }

    void TearDown() override
    {
        SetReferenceFormServices(nullptr);
        UnRegisterFormClass(TListItemsObjForm::Class());
        SetFormServices(nullptr);
        other->Free();
        ListFormTest::TearDown();
    }

    // A value as the second session sees it, its own open transaction included.
    QVariant OtherScalar(const QString &sql)
    {
        std::unique_ptr<TSQLQuery> query = other->CreateQuery();
        other->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        return query->RawValue(0);
    }

    TSDSession *other = nullptr;
    FakeFormServices formServices;
    FakeTreeNode usersNode{1, 6060, nullptr};
};

TEST_F(FormSessionsTest, APickerOpenedByAListInASecondSessionListsAndSavesThere)
{
    // A row only the second session sees yet.
    OtherScalar(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) "
                               "values (50, 'K50', 'VERA', 50, 0, 'VERA') returning id"));
    TParamsCxGrid params;
    params.Session = other;
    params.AutoCommit = false;
    std::unique_ptr<TListItemsObjForm> list(OpenList<TListItemsObjForm>(&params));
    const int amount = list->Grid()->FindColumn(QStringLiteral("Amount"));
    PickOnGridButton(list.get(), amount, 6060, QStringLiteral("Amount"), QString());
    list->ListController().LocateID(1);

    TDMSession *pickerSession = nullptr;
    int pickerRows = 0;
    RunWithModal<TFormBaseCxGrid, bool>(
        [&](TFormBaseCxGrid *picker) {
            pickerSession = picker->GetSession();
            pickerRows = picker->ListController().Dataset()->RecordCount();
            picker->ListController().LocateID(50);
            picker->OkButton()->click();
        },
        [&] {
            emit list->Grid()->columnButtonClicked(amount, 0);
            return true;
        },
        10000);
    list->ListController().Dataset()->Post();

    EXPECT_EQ(pickerSession, other);
    EXPECT_EQ(pickerRows, 4) << "the picker lists what the list's session sees";
    EXPECT_EQ(OtherScalar(QStringLiteral("select amount from testitem where id = 1")).toInt(), 50);
    EXPECT_EQ(Scalar("select amount from testitem where id = 1").toInt(), 1)
        << "the pick is saved in the list's session, not committed in the program's";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FormSessionsTest, WhatAFormOpensOrHoldsWorksInTheFormsSession)
{
    // A child window the shell opens with no opener: the session it is handed.
    std::unique_ptr<TFormBase> window(TListItemsObjForm::Class().CreateMDI(nullptr, nullptr, other));
    auto *list = static_cast<TListItemsObjForm *>(window.get());
    EXPECT_EQ(list->GetSession(), other);

    // A frame in it, and a form it opens as its owner, work in its session.
    auto *frame = TFrameBasecxGrid::Create<TFrameBasecxGrid>(list);
    EXPECT_EQ(frame->Session(), other);
    std::unique_ptr<TFormBase> opened(TListItemsForm::Class().CreateKeyed(list, QStringLiteral("DEF")));
    EXPECT_EQ(static_cast<TFormBaseDB *>(opened.get())->GetSession(), other);

    // A record dialog with no session named edits where its object lives.
    TFWPtr<TPDObject> item(TpdTestItem::Class().CreateById(other, TObjectID::fromInt(2)));
    TParamsEdit edit;
    edit.EditObject = item.get();
    std::unique_ptr<TFormBaseDB> dialog(
        TFormBaseDB::CreateWithParams(TFormBaseDB::Class(), &edit, QStringLiteral("DEF")));
    EXPECT_EQ(dialog->GetSession(), other);
}

TEST_F(FormSessionsTest, AFormMadeWithNoSessionSaysSoInsteadOfUsingTheProgramsSession)
{
    ASSERT_EQ(MainSession, session);
    TParamsCxGrid params;
    std::unique_ptr<TFormBaseDB> form(
        TFormBaseDB::CreateWithParams(TListItemsObjForm::Class(), &params, QStringLiteral("DEF")));
    EXPECT_EQ(form->FormSession(), nullptr);
    EXPECT_EQ(RaisedMessage([&] { form->GetSession(); }), QStringLiteral("Нет сессии базы данных"));

    // A picker given no session opens nothing.
    TSelectParams pick;
    EXPECT_EQ(RaisedMessage([&] { SelectFromReferenceBook(6060, pick); }), QStringLiteral("Нет сессии базы данных"));
}

} // namespace

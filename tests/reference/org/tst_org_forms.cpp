// The organisation card and list, driven offscreen on an embedded database.
#include "org_fixture.h"

#include "form_base_db.h"
#include "form_services.h"
#include "fw_errors.h"
#include "fw_rights.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "layout_check.h"
#include "test_print.h"
#include "modal_run.h"
#include "org/ref_org_dlg.h"
#include "org/ref_org_list.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"
#include "select_builders.h"
#include "sql/sql_query.h"
#include "shell_users.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <iostream>
#include <optional>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>

namespace {

// Runs the organisation card modally, acts on it from a callback while it shows, and compares the
// card, the recorded messages and the stored rows. The fixture replaces the program-wide hooks for
// messages, errors, hints, rights and selects; the teardown clears them, except for the rights
// service, which is put back. A typical test builds groups, parameters and an organisation,
// commits, runs the card, ends it by OK or by discarding the changes, and frees its objects. The
// fake rights service reports one fixed user and a list of groups that a test can replace before
// it opens the card.
class FakeOrgRights : public ITreeRightsServices
{
public:
    TTreeRightsNode *TreeRoot() override { return nullptr; }
    ITreeRights *TreeRights() override { return nullptr; }
    QString CurrentUserName() override { return QStringLiteral("ANNA"); }
    QStringList CurrentUserAllGroups() override { return groups; }
    QStringList CollectGroupNames(const QString &name) override { return {name}; }
    QStringList groups{QStringLiteral("EVERYONE"), QStringLiteral("ADMINISTRATORS")};
};

// Several hooks set here are lambdas that capture the fixture, and the rights service is one of
// its members. What SetUp installs therefore has to be withdrawn in TearDown, or a later call
// would reach into a destroyed test.
class OrgForms : public OrgTest
{
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        // A failed assertion leaves SetUp at once and the test body is skipped, so no form runs
        // with its registry and layouts outside the temporary folder.
        ASSERT_TRUE(registryDir.isValid());
        rsSetRegistryFolder(registryDir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        // The list forms keep their layouts below the forms' folder.
        FormFolder = registryDir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        // A form's message is kept, never shown in a window the test cannot close.
        SetFormMessageHook([this](const QString &text) { formMessages << text; });
        SetExceptionHandler([this](const QString &message) { errors << message; });
        // The shell installed its services once for the whole program; they come back afterwards.
        shellRights = TreeRightsServices();
        SetTreeRightsServices(&rights);
        // A hint is kept as one string of title, text and icon number joined by bars, so a single
        // comparison covers all three.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
        // The select runs in the session passed in, or in the main session when that is null. The
        // cast is unchecked, so the session has to be a TSQLSession. Releasing the pointer hands
        // the executed query to the caller, who owns it from then on.
        SetSelectRunner([](TDMSession *s, const QString &sql) {
            auto *sqlSession = static_cast<TSQLSession *>(s ? s : MainSession);
            std::unique_ptr<TSQLQuery> query(sqlSession->CreateQuery());
            sqlSession->ExecuteSQL(query.get(), sql, nullptr, nullptr);
            return std::unique_ptr<TDataSet>(query.release());
        });
    }
    void TearDown() override
    {
        // The database errors collected during the test go to stderr first, where they help to
        // explain a failed expectation.
        for (const QString &shown : std::as_const(ui.dialogs))
            std::cerr << "database error: " << shown.toStdString() << std::endl;
        SetOrgReferencePick(nullptr);
        SetOrgXmlFileAsk(nullptr);
        SetSelectRunner(nullptr);
        SetTrayHintHandler(nullptr);
        SetTreeRightsServices(shellRights);
        SetExceptionHandler(nullptr);
        SetFormMessageHook(nullptr);
        FormFolder.clear();
        rsSetRegistryFolder(QString());
        // The base goes last, in the reverse order of SetUp, so that the hooks are gone before
        // whatever they work on is taken down.
        OrgTest::TearDown();
    }

    // Runs the card on object with act applied once it shows.
    int RunCard(TPDObject *object, int mode, const std::function<void(TFormOrgDlg *)> &act,
                const QVariant &value = QVariant())
    {
        // The value travels as ParamValue. The tests that add an organisation from a group pass
        // that group's ID in it; the others leave it invalid.
        TParamsEdit edit;
        edit.EditObject = object;
        edit.EditMode = mode;
        edit.ParamValue = value;
        edit.Session = session;
        // The callback runs while ExecuteEditDialog has not yet returned, so checks inside it see
        // the open card. The number returned is the dialog's own outcome, such as erSaved or
        // erCancelled.
        return RunModal<TFormOrgDlg>(act, [&] { return ExecuteEditDialog(TFormOrgDlg::Class(), &edit); });
    }

    // The groups an organisation refers to, by name, as this session sees them.
    QStringList GroupsOf(TObjectID org)
    {
        // An object that carries nothing but the ID is enough to look the references up, and it is
        // not saved here. The names are sorted so that a test need not know the order of the
        // references. Duplicates are kept: a group referred to twice would appear twice and fail
        // the comparison.
        TpdOrg *probe = New<TpdOrg>();
        probe->SetID(org);
        TpdOrgTreeRefList *refs = TpdOrgTreeRefList::CreateByOrg(session, probe);
        QStringList names;
        for (int i = 0; i < refs->GetCount(); ++i)
            names << refs->Item(i)->OrgTreeName();
        refs->Free();
        probe->Free();
        names.sort();
        return names;
    }

    // Counts the value rows of one parameter for one organisation. The two values are matched by
    // position with the field names OrgId and OrgParamsId, so their order matters. A row counts
    // even when its text is empty, which lets a test tell an empty value from a missing one.
    int ValueRows(TObjectID org, TObjectID param)
    {
        auto *list = TPDList::CreateByFilterValues<TpdOrgParamsValuesList>(
            session, {QVariant::fromValue(org), QVariant::fromValue(param)}, QStringLiteral("OrgId;OrgParamsId"),
            &TpdOrgParamsValues::Class());
        const int count = list->GetCount();
        list->Free();
        return count;
    }

    // Closes the card answering No to the question about its changes.
    void Discard(TFormOrgDlg *card)
    {
        // The answer is queued before reject, because the question is asked inside that call and
        // would otherwise find no answer waiting.
        dialogs.answers << mrNo;
        card->reject();
    }

    QTemporaryDir registryDir;
    FakeOrgRights rights;
    // The service found in SetUp, kept only so that TearDown can put it back; the fixture does not
    // own it.
    ITreeRightsServices *shellRights = nullptr;
    QStringList errors;
    QStringList hints;
    QStringList formMessages;
};

} // namespace

// Only the group's ID is passed to the card, yet the saved organisation refers to both the group
// and the root. The root's parameter UNN is there to be filled in, and its text 190 becomes the
// organisation's code.
TEST_F(OrgForms, NewOrganisationFromAGroupListStartsInThatGroupAndTheRoot)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    TpdOrg *org = New<TpdOrg>();
    const int result = RunCard(
        org, emAdd,
        [](TFormOrgDlg *card) {
            card->Org()->SetName(QStringLiteral("новая"));
            EXPECT_GE(card->ParamRow(QStringLiteral("UNN")), 0) << "the root brings its parameters";
            card->SetParamText(QStringLiteral("UNN"), QStringLiteral("190"));
            card->btnOkClick();
        },
        QVariant::fromValue(agents->GetID().toInt()));
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(org->HasID());
    // Names are held in upper case, so what was entered in small letters reads back in capitals.
    EXPECT_EQ(org->Name(), QStringLiteral("НОВАЯ"));
    EXPECT_EQ(org->Kod(), QStringLiteral("190")) << "the code is composed from the key parameter";
    EXPECT_EQ(GroupsOf(org->GetID()), (QStringList{"Агенты", "Организации"}));
    org->Free();
    agents->Free();
}

// The groups form a chain in which А holds Б and Б holds В, with the parameter PB attached to Б
// and PC to В. Checking a group works upwards through its ancestors, and unchecking one works
// downwards through what lies below it.
TEST_F(OrgForms, CheckingADeepGroupChecksItsAncestorsAndUncheckingDropsTheirReferencesAndEmptyValues)
{
    TpdOrgTree *a = NewGroup(QStringLiteral("А"));
    TpdOrgTree *b = NewGroup(QStringLiteral("Б"), a->GetID());
    TpdOrgTree *c = NewGroup(QStringLiteral("В"), b->GetID());
    const TObjectID pb = NewParam(QStringLiteral("PB"), QStringLiteral("Из Б"), b->GetID());
    const TObjectID pc = NewParam(QStringLiteral("PC"), QStringLiteral("Из В"), c->GetID());
    TpdOrg *org = NewOrg(QStringLiteral("Дерево"));
    Refer(org->GetID(), Root);
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        card->ToggleGroup(c->GetID());
        EXPECT_TRUE(card->IsGroupChecked(a->GetID()));
        EXPECT_TRUE(card->IsGroupChecked(b->GetID()));
        EXPECT_TRUE(card->IsGroupChecked(Root));
        // The references are already there while the card is still open, before OK is pressed,
        // which is why they can be counted inside the callback.
        EXPECT_EQ(GroupsOf(org->GetID()), (QStringList{"А", "Б", "В", "Организации"}));
        EXPECT_GE(card->ParamRow(QStringLiteral("PC")), 0);
        // Nothing was typed for PB. Its row exists because checking В also checked Б, the group
        // that brings this parameter.
        EXPECT_EQ(ValueRows(org->GetID(), pb), 1);

        // Unchecking the middle of the chain takes В away with Б but leaves А and the root, so
        // four references become two. The value rows of PB and PC go as well, and PC leaves the
        // parameter grid.
        card->ToggleGroup(b->GetID());
        EXPECT_FALSE(card->IsGroupChecked(c->GetID()));
        EXPECT_TRUE(card->IsGroupChecked(a->GetID()));
        EXPECT_EQ(GroupsOf(org->GetID()), (QStringList{"А", "Организации"}));
        EXPECT_EQ(ValueRows(org->GetID(), pb), 0);
        EXPECT_EQ(ValueRows(org->GetID(), pc), 0);
        EXPECT_LT(card->ParamRow(QStringLiteral("PC")), 0);

        EXPECT_THROW(card->ToggleGroup(Root), EAbort) << "the root's box is refused silently";
        Discard(card);
    });
    // The list type is spelled out because the pointers are of different classes, from which the
    // compiler could not deduce a common element type.
    for (TPDObject *o : std::initializer_list<TPDObject *>{org, c, b, a})
        o->Free();
}

TEST_F(OrgForms, TheClosedGroupIsExclusive)
{
    TpdOrgTree *buyers = NewGroup(QStringLiteral("Покупатели"));
    // The name is set through TypeObject, and it is this name that GroupsOf later reads from the
    // reference.
    auto *closed = New<TpdOrgTree>();
    closed->TypeObject()->SetName(QStringLiteral("Закрытые"));
    closed->SetParentID(Root);
    closed->SetUserGroupsId(Everyone);
    closed->Save();
    TpdOrg *org = NewOrg(QStringLiteral("Закрываемая"));
    Refer(org->GetID(), Root);
    Refer(org->GetID(), buyers->GetID());
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        EXPECT_TRUE(card->IsGroupChecked(buyers->GetID()));
        // Checking the closed group clears the other boxes and drops the reference to the buyers.
        // For the root the box and the reference part ways: the box goes off while the reference
        // stays, so two names remain in the list below.
        card->ToggleGroup(closed->GetID());
        EXPECT_TRUE(card->IsGroupChecked(closed->GetID()));
        EXPECT_FALSE(card->IsGroupChecked(buyers->GetID()));
        EXPECT_FALSE(card->IsGroupChecked(Root));
        EXPECT_EQ(GroupsOf(org->GetID()), (QStringList{"Закрытые", "Организации"}))
            << "the root's own reference is not touched";
        Discard(card);
    });
    for (TPDObject *o : std::initializer_list<TPDObject *>{org, closed, buyers})
        o->Free();
}

TEST_F(OrgForms, OtherUsersSeeOnlyGroupsOpenToOneOfTheirGroups)
{
    auto *sales = New<TpdUserGroup>();
    sales->SetName(QStringLiteral("SALES"));
    sales->SetGType(QStringLiteral("1"));
    sales->Save();
    TpdOrgTree *open = NewGroup(QStringLiteral("Открытая"));
    open->SetUserGroupsId(sales->GetID());
    open->Save();
    // This group is open to no user group at all. The group created below it is there to show that
    // hiding works on a whole branch and not just on the group itself.
    TpdOrgTree *none = NewGroup(QStringLiteral("Без доступа"));
    none->SetUserGroupsId(TObjectID());
    none->Save();
    TpdOrgTree *inner = NewGroup(QStringLiteral("Внутри скрытой"), none->GetID());
    TpdOrg *org = NewOrg(QStringLiteral("Видимость"));
    Refer(org->GetID(), Root);
    session->Commit();

    // The default list of the fake service includes ADMINISTRATORS; here the user is left with
    // EVERYONE and SALES. The change has to come before the card opens, so that its tree is built
    // for these groups.
    rights.groups = {QStringLiteral("EVERYONE"), QStringLiteral("SALES")};
    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        EXPECT_NE(card->GroupItem(open->GetID()), nullptr);
        EXPECT_EQ(card->GroupItem(none->GetID()), nullptr);
        EXPECT_EQ(card->GroupItem(inner->GetID()), nullptr) << "a hidden group hides its subtree";
        Discard(card);
    });
    for (TPDObject *o : std::initializer_list<TPDObject *>{org, inner, none, open, sales})
        o->Free();
}

// The card opened for a new organisation and left empty: OK asks for the
// name and keeps the card open rather than closing as if one was added.
TEST_F(OrgForms, OkOnAnEmptyNewCardAsksForTheNameAndKeepsTheCardOpen)
{
    TpdOrg *org = New<TpdOrg>();
    const int result = RunCard(org, emAdd, [&](TFormOrgDlg *card) {
        // The button itself is clicked, so its connection to the handler is tested too. The
        // missing name is reported through the exception handler, which is why the text is looked
        // for in errors and not among the hints.
        card->OkButton()->click();
        EXPECT_TRUE(card->isVisible()) << "the card stays open";
        EXPECT_EQ(errors, QStringList{QStringLiteral("Заполните сначала \"Краткое наименование\"")});
        EXPECT_EQ(card->focusWidget(), card->EditOf(QStringLiteral("Name")));
        Discard(card);
    });
    // Discarding the card counts as cancelling, and the object still has no ID, so no organisation
    // came out of it.
    EXPECT_EQ(result, erCancelled);
    EXPECT_FALSE(org->HasID());
    org->Free();
}

TEST_F(OrgForms, AnEmptyMandatoryValueKeepsTheCardOpenAndComposesNothing)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Обязательные"));
    NewParam(QStringLiteral("MUST"), QStringLiteral("Обязательный"), group->GetID(), 1, 1, 0);
    TpdOrg *org = NewOrg(QStringLiteral("Неполная"), QStringLiteral("old"));
    Refer(org->GetID(), Root);
    Refer(org->GetID(), group->GetID());
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        // The row is looked up by the parameter's code. The caption cannot be compared as a whole,
        // since a mandatory parameter has an asterisk added at its end.
        const int row = card->ParamRow(QStringLiteral("MUST"));
        ASSERT_GE(row, 0);
        EXPECT_TRUE(card->ParamGrid()->item(row, 0)->text().endsWith(QLatin1Char('*')));
        // Nothing is typed in this card, so the record is marked as changed by hand before OK.
        card->Org()->SetModified(true);
        card->btnOkClick();
        EXPECT_TRUE(card->isVisible()) << "the card stays open";
        EXPECT_TRUE(card->IsRowRequiredError(row));
        // The code is still the old one: the missing mandatory value stops the save before a new
        // code is composed from the parameters.
        EXPECT_EQ(card->Org()->Kod(), QStringLiteral("old"));
        Discard(card);
    });
    // The refusal comes as a single tray hint that names the parameter by its caption, with the
    // icon number after the last bar.
    EXPECT_EQ(hints, (QStringList{"Заполните обязательные поля|Параметр Обязательный не заполнен.|3"}));
    org->Free();
    group->Free();
}

// Both organisations would hold 42 in the unique parameter, so OK asks whether to go over to the
// one that already has it. After Yes the same card stays open, now editing the existing
// organisation, and the new record is deleted.
TEST_F(OrgForms, ANewOrganisationWithAnotherOnesUniqueValueMayBecomeThatOne)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Уникальные"));
    const TObjectID uniq = NewParam(QStringLiteral("UNIQ"), QStringLiteral("Номер"), group->GetID(), 0, 0, 1);
    TpdOrg *existing = NewOrg(QStringLiteral("Старая"));
    Refer(existing->GetID(), Root);
    Refer(existing->GetID(), group->GetID());
    NewValue(existing->GetID(), uniq, QStringLiteral("42"));
    session->Commit();

    TpdOrg *org = New<TpdOrg>();
    TObjectID newId;
    // This answers the question about uniqueness. Discard queues a second answer for the question
    // about unsaved changes, which makes the two questions counted below.
    dialogs.answers = {mrYes};
    RunCard(
        org, emAdd,
        [&](TFormOrgDlg *card) {
            // A new organisation has an ID as soon as its card is open. It is noted now because
            // after the switch Org() returns the existing record and the ID of the deleted one
            // could no longer be read from the card.
            newId = card->Org()->GetID();
            card->Org()->SetName(QStringLiteral("Новая"));
            card->SetParamText(QStringLiteral("UNIQ"), QStringLiteral("42"));
            card->btnOkClick();
            EXPECT_TRUE(card->isVisible());
            EXPECT_EQ(card->GetEditMode(), emEdit);
            EXPECT_EQ(card->Org()->GetID(), existing->GetID());
            EXPECT_EQ(card->ParamText(QStringLiteral("UNIQ")), QStringLiteral("42"));
            Discard(card);
        },
        QVariant::fromValue(group->GetID().toInt()));
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("Параметр Номер не уникален.\r\nПерейти на данную организацию?")));
    EXPECT_EQ(dialogs.defaults[0], int(mbNo)) << "Yes deletes the new record";
    // A fresh object is loaded by the noted ID; when no such row is found it stays without an ID.
    TpdOrg *gone = New<TpdOrg>();
    gone->Load(newId);
    EXPECT_FALSE(gone->HasID()) << "the new record is gone";
    gone->Free();
    org->Free();
    existing->Free();
    group->Free();
}

// The names differ only in the case of their letters and still clash, because both are compared in
// capitals. One question is expected, and it quotes the name in its stored form.
TEST_F(OrgForms, RenamingToAnotherOrganisationsNameAndAnsweringNoLeavesTheRecord)
{
    TpdOrg *other = NewOrg(QStringLiteral("Занятое"));
    TpdOrg *org = NewOrg(QStringLiteral("Своё"));
    Refer(org->GetID(), Root);
    session->Commit();
    dialogs.answers = {mrNo};
    const int result = RunCard(org, emEdit, [](TFormOrgDlg *card) {
        card->Org()->SetName(QStringLiteral("занятое"));
        card->btnOkClick();
    });
    EXPECT_NE(result, erSaved);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].endsWith(
        QStringLiteral("Организация с кратким наименованием ЗАНЯТОЕ в справочнике есть. Добавить?")));
    // The rollback drops anything the refused save left in the session. The name is then read
    // through a second object, since the first one was edited by the card and need not match the
    // database.
    session->Rollback();
    TpdOrg *stored = TPDObject::CreateById<TpdOrg>(session, org->GetID());
    EXPECT_EQ(stored->Name(), QStringLiteral("СВОЁ"));
    stored->Free();
    org->Free();
    other->Free();
}

// For an organisation linked to another one, saving leaves the code alone and deletes the
// parameter values. The code stays keep and is not composed anew from UNN, whose 777 would
// otherwise replace it, and the count of its value rows falls to zero.
TEST_F(OrgForms, ALinkedOrganisationKeepsItsCodeAndLosesItsValues)
{
    TpdOrg *main = NewOrg(QStringLiteral("Главная"));
    TpdOrg *org = NewOrg(QStringLiteral("Дубль"), QStringLiteral("keep"));
    org->SetLinkID(main->GetID());
    org->Save();
    Refer(org->GetID(), Root);
    const TObjectID unn = InitialParam(QStringLiteral("UNN"));
    NewValue(org->GetID(), unn, QStringLiteral("777"));
    session->Commit();
    const int result = RunCard(org, emEdit, [](TFormOrgDlg *card) {
        card->Org()->SetModified(true);
        card->btnOkClick();
    });
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(org->Kod(), QStringLiteral("keep"));
    EXPECT_EQ(ValueRows(org->GetID(), unn), 0);
    org->Free();
    main->Free();
}

TEST_F(OrgForms, CompositeValuesFollowTheirPartsAndLiteralsStayAsWritten)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Адреса"));
    NewParam(QStringLiteral("ZIP"), QStringLiteral("Индекс"), group->GetID());
    NewParam(QStringLiteral("TOWN"), QStringLiteral("Город"), group->GetID());
    auto *full = New<TpdOrgParams>();
    full->SetKod(QStringLiteral("FULLADDR"));
    full->SetNameRus(QStringLiteral("Адрес"));
    full->SetFlComposite(1);
    // Plus signs separate the parts. Spaces around a parameter's code are ignored while those in a
    // literal are kept, so this text means the value of ZIP, then a comma with a space, then the
    // value of TOWN.
    full->SetCompositeParams(QStringLiteral("ZIP+, + TOWN "));
    full->Save();
    Attach(full->GetID(), group->GetID());
    TpdOrg *org = NewOrg(QStringLiteral("Адресная"));
    Refer(org->GetID(), Root);
    Refer(org->GetID(), group->GetID());
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        // The composite gets a text of its own first, so that the next step can show whether an
        // update with nothing to compose wipes it.
        card->SetParamText(QStringLiteral("FULLADDR"), QStringLiteral("было"));
        card->SetParamText(QStringLiteral("ZIP"), QString());
        EXPECT_EQ(card->ParamText(QStringLiteral("FULLADDR")), QStringLiteral("было"))
            << "with every part empty the composite stays";
        card->SetParamText(QStringLiteral("ZIP"), QStringLiteral("220000"));
        // One filled part is enough to compose the value. The literal is written even though TOWN
        // is still empty, hence the comma and the space at the end.
        EXPECT_EQ(card->ParamText(QStringLiteral("FULLADDR")), QStringLiteral("220000, "));
        card->SetParamText(QStringLiteral("TOWN"), QStringLiteral("Минск"));
        EXPECT_EQ(card->ParamText(QStringLiteral("FULLADDR")), QStringLiteral("220000, Минск"));
        Discard(card);
    });
    full->Free();
    org->Free();
    group->Free();
}

TEST_F(OrgForms, ParameterEditorsFollowTheirKindAndPickedValuesArePickedAgain)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Редакторы"));
    // Creates a parameter with the given kind of editor and attaches it to the group. The code
    // serves as the caption too, and the object is freed at once because the card works from the
    // saved record.
    auto kind = [&](const QString &kod, int index, const QString &editParams, const QString &parameter = QString()) {
        auto *param = New<TpdOrgParams>();
        param->SetKod(kod);
        param->SetNameRus(kod);
        param->TypeEdit()->SetValueIndex(index);
        param->SetEditParams(editParams);
        param->SetParameter(parameter);
        param->Save();
        Attach(param->GetID(), group->GetID());
        param->Free();
    };
    kind(QStringLiteral("CHOICE"), TpdOrgParams::teComboBox, QStringLiteral("да,нет"));
    kind(QStringLiteral("FLAG"), TpdOrgParams::teCheckBox, QString());
    // The text after the kind names the book to pick from and the field to show. The card turns it
    // into a request to book 6026 with the key fields ID and Name, which the pick handler below
    // verifies.
    kind(QStringLiteral("PICK"), TpdOrgParams::teButton, QString(), QStringLiteral("6026;Name"));
    TpdOrg *org = NewOrg(QStringLiteral("Редакторная"));
    Refer(org->GetID(), group->GetID());
    session->Commit();
    SetOrgReferencePick([](int book, TSelectParams &params) {
        EXPECT_EQ(book, 6026);
        EXPECT_EQ(params.KeyField, QStringLiteral("ID;Name"));
        // The key comes back as a list in the order of KeyField, the ID first and the name second.
        // Returning true reports that something was picked.
        params.KeyValue = QVariantList{QVariant(qlonglong(-112)), QStringLiteral("Беларусь")};
        return true;
    });

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        QTableWidget *grid = card->ParamGrid();
        auto *combo = qobject_cast<QComboBox *>(grid->cellWidget(card->ParamRow(QStringLiteral("CHOICE")), 1));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 3) << "the empty entry and exactly the two items";
        // The empty entry has index 0, so the second item of the comma-separated list is found at
        // 2.
        EXPECT_EQ(combo->itemText(2), QStringLiteral("нет"));
        EXPECT_NE(qobject_cast<QCheckBox *>(grid->cellWidget(card->ParamRow(QStringLiteral("FLAG")), 1)), nullptr);

        const int pick = card->ParamRow(QStringLiteral("PICK"));
        card->PickValue(pick);
        EXPECT_EQ(card->ParamText(QStringLiteral("PICK")), QStringLiteral("Беларусь"));
        card->Org()->SetName(card->Org()->Name());
        card->btnOkClick();
    });
    TpdOrg *stored = TPDObject::CreateById<TpdOrg>(session, org->GetID());
    TpdOrgParamsValuesList *values = stored->GetParamsValues();
    // The flag guards the loop: if no row for PICK had been saved, the checks inside would never
    // run and the test would pass without having looked at anything.
    bool found = false;
    for (int i = 0; i < values->GetCount(); ++i)
        if (values->Item(i)->ParamKod() == QLatin1String("PICK")) {
            found = true;
            EXPECT_EQ(values->Item(i)->Fvalue(), QStringLiteral("Беларусь"));
            // The ID is stored beside the text, so the value still points to the picked record and
            // not only to its name.
            EXPECT_EQ(values->Item(i)->FvalueID(), TObjectID::fromInt(-112));
        }
    EXPECT_TRUE(found);
    stored->Free();
    org->Free();
    group->Free();
}

// Typing goes where the user expects: the card opens on its name, and Tab in
// the parameters goes from value to value, past captions and pick buttons.
TEST_F(OrgForms, TheCardOpensOnItsNameAndTabGoesFromValueToValue)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Клавиатура"));
    const QStringList kods{QStringLiteral("FIRST"), QStringLiteral("PICKED"), QStringLiteral("THIRD")};
    for (const QString &kod : kods) {
        auto *param = New<TpdOrgParams>();
        param->SetKod(kod);
        param->SetNameRus(kod);
        // The parameter edited with a button sits among the plain ones, so that Tab has a pick
        // button to pass over.
        param->TypeEdit()->SetValueIndex(kod == QLatin1String("PICKED") ? TpdOrgParams::teButton
                                                                        : TpdOrgParams::teText);
        param->Save();
        Attach(param->GetID(), group->GetID());
        param->Free();
    }
    TpdOrg *org = NewOrg(QStringLiteral("Клавишная"));
    Refer(org->GetID(), group->GetID());
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        EXPECT_EQ(card->focusWidget(), card->findChild<QWidget *>(QStringLiteral("edName")));
        QTableWidget *grid = card->ParamGrid();
        // Captions equal codes here, so the texts of the first column can be used later to ask for
        // the values, in whatever order the grid shows its rows.
        QStringList rows;
        for (int row = 0; row < grid->rowCount(); ++row)
            rows << grid->item(row, 0)->text();
        ASSERT_EQ(rows.size(), kods.size()) << rows.join(QLatin1Char(',')).toStdString();
        // Column 0 holds the captions and column 1 the editors; the walk begins in the first
        // editor.
        grid->cellWidget(0, 1)->setFocus();
        // The focused widget is asked for anew on each turn: v0 is typed, Tab moves on, v1 is
        // typed, and so on. If Tab stopped on a caption or a button, the next text would miss its
        // row and the comparison below would show it.
        for (int row = 0; row < rows.size(); ++row) {
            QWidget *focus = card->focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClicks(focus, QStringLiteral("v%1").arg(row));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        for (int row = 0; row < rows.size(); ++row)
            EXPECT_EQ(card->ParamText(rows.at(row)), QStringLiteral("v%1").arg(row)) << rows.at(row).toStdString();
        Discard(card);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    org->Free();
    group->Free();
}

// A city added right after the country is chosen belongs to that country,
// though the country field was not left yet.
TEST_F(OrgForms, TheCityAddedFromTheCardIsOfTheCountryJustChosen)
{
    auto *country = New<TpdCountry>();
    country->SetName(QStringLiteral("Выбранная"));
    country->SetModified(true);
    country->Save();
    TpdOrg *org = NewOrg(QStringLiteral("Странник"));
    Refer(org->GetID(), Root);
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        TqrbDBLookupEdit *countries = card->LookupOf(QStringLiteral("CountryID"));
        TqrbDBLookupEdit *city = card->LookupOf(QStringLiteral("CityID"));
        ASSERT_TRUE(countries && city);
        // The list is filled first, otherwise the new country could not be found in it by name.
        ReloadLookupEditList(countries);
        const int index = countries->findText(country->Name());
        ASSERT_GE(index, 0);
        countries->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test emits it itself. The country's exit handler is deliberately not called: the city
        // has to know the country already.
        emit countries->activated(index);
        EXPECT_EQ(IDFromValue(city->NewRecordValue), country->GetID());
        Discard(card);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    org->Free();
    country->Free();
}

TEST_F(OrgForms, AdministratorsLockValuesWhichThenCannotBeTyped)
{
    // The session user is set before the card opens, since the page with the administrators' grid
    // is visible only to such a user. The name of this user is what the lock is checked against
    // further down.
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(-3)));
    TpdOrg *org = NewOrg(QStringLiteral("Замок"));
    Refer(org->GetID(), Root);
    const TObjectID unn = InitialParam(QStringLiteral("UNN"));
    NewValue(org->GetID(), unn, QStringLiteral("190"));
    session->Commit();

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        const int row = card->ParamRow(QStringLiteral("UNN"));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(card->Pages()->isTabVisible(card->Pages()->indexOf(card->AdminGrid())));
        // The check box in column 2 locks the value, and column 3 then shows who locked it.
        card->AdminGrid()->item(row, 2)->setCheckState(Qt::Checked);
        // The row is looked up again after locking, and its editor fetched anew, so that the test
        // does not rely on a widget from before the change. The same row number is used in both
        // grids, which relies on their listing the parameters in the same order.
        const int after = card->ParamRow(QStringLiteral("UNN"));
        auto *edit = qobject_cast<QLineEdit *>(card->ParamGrid()->cellWidget(after, 1));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(card->AdminGrid()->item(after, 3)->text(), QStringLiteral("ADMINISTRATOR"));
        Discard(card);
    });
    auto *rows = TPDList::CreateByFilterValues<TpdOrgParamsValuesList>(
        session, {QVariant::fromValue(org->GetID()), QVariant::fromValue(unn)}, QStringLiteral("OrgId;OrgParamsId"),
        &TpdOrgParamsValues::Class());
    // The card was closed with No, yet the lock is still on the value row: it does not wait for OK
    // as an edited text does.
    ASSERT_EQ(rows->GetCount(), 1);
    EXPECT_EQ(rows->Item(0)->CommitUser(), QStringLiteral("ADMINISTRATOR"));
    rows->Free();
    org->Free();
}

TEST_F(OrgForms, LeavingTheCountryOffersTheCitiesOfTheCountryChosen)
{
    auto newCountry = [&](const QString &name) {
        auto *country = New<TpdCountry>();
        country->SetName(name);
        country->SetModified(true);
        country->Save();
        return country;
    };
    auto newCity = [&](const QString &name, TObjectID country) {
        auto *city = New<TpdCity>();
        city->SetName(name);
        city->SetCountryID(country);
        city->SetModified(true);
        city->Save();
        city->Free();
    };
    TpdCountry *first = newCountry(QStringLiteral("Первая"));
    TpdCountry *second = newCountry(QStringLiteral("Вторая"));
    newCity(QStringLiteral("Альфа"), first->GetID());
    newCity(QStringLiteral("Бета"), second->GetID());
    newCity(QStringLiteral("Гамма"), second->GetID());
    TpdOrg *org = NewOrg(QStringLiteral("Путник"));
    Refer(org->GetID(), Root);
    session->Commit();
    // Collects the names the city field offers, in capitals and sorted, or nothing when it has no
    // list yet. Reading them moves the list's own cursor to its end.
    auto cityNames = [](TqrbDBLookupEdit *city) {
        QStringList names;
        TDataSet *list = city->ListSource();
        if (!list)
            return names;
        for (list->First(); !list->Eof(); list->Next())
            names << list->FieldByName(QStringLiteral("Name"))->AsVariant().toString().toUpper();
        names.sort();
        return names;
    };

    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        TqrbDBLookupEdit *country = card->LookupOf(QStringLiteral("CountryID"));
        TqrbDBLookupEdit *city = card->LookupOf(QStringLiteral("CityID"));
        ASSERT_TRUE(country && city);
        ReloadLookupEditList(country);
        // The two countries are chosen one after the other in the same card, so the second pass
        // also proves that the filter of the first is replaced and not kept or added to.
        for (TpdCountry *chosen : {first, second}) {
            const int index = country->findText(chosen->Name());
            ASSERT_GE(index, 0);
            country->setCurrentIndex(index);
            emit country->activated(index);
            // Left twice over: the list is replaced while the old one may still be shown.
            city->showPopup();
            country->Core().OnExit(country);
            city->hidePopup();
            country->Core().OnExit(country);
            // The comparison is exact, including the space at the start of the condition.
            EXPECT_EQ(city->SelectFilter, QStringLiteral(" country_id=") + IDToStr(chosen->GetID()));
        }
        // The second country was chosen last, so its two cities are offered and the one of the
        // first country is not.
        EXPECT_EQ(cityNames(city), (QStringList{"БЕТА", "ГАММА"}));
        Discard(card);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    org->Free();
    first->Free();
    second->Free();
}

TEST_F(OrgForms, AdministratorsDeleteValueRowsThatAreNotLocked)
{
    TpdOrg *org = NewOrg(QStringLiteral("Чистка"));
    Refer(org->GetID(), Root);
    const TObjectID unn = InitialParam(QStringLiteral("UNN"));
    // This parameter is not attached to a group. Its row comes only from the value saved below, so
    // once deleted it has no reason to appear again.
    const TObjectID extra = NewParam(QStringLiteral("EXTRA"), QStringLiteral("Лишний"));
    NewValue(org->GetID(), unn, QStringLiteral("190"));
    NewValue(org->GetID(), extra, QStringLiteral("x"));
    session->Commit();

    // Finds a row of the administrators' grid by its caption, or gives -1 when there is none. Rows
    // are looked up again before each use, because a deletion shifts those below it.
    auto rowOf = [](TFormOrgDlg *card, const QString &name) {
        for (int i = 0; i < card->AdminGrid()->rowCount(); ++i)
            if (card->AdminGrid()->item(i, 0)->text() == name)
                return i;
        return -1;
    };
    // A user who is not the administrator deletes nothing.
    RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        EXPECT_FALSE(card->DeleteValueRow(rowOf(card, QStringLiteral("Лишний"))));
        Discard(card);
    });
    EXPECT_EQ(ValueRows(org->GetID(), extra), 1);

    // The same organisation is opened a second time, now as the administrator, so the two outcomes
    // differ only by the user.
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(-3)));
    const int result = RunCard(org, emEdit, [&](TFormOrgDlg *card) {
        // UNN appears in the grid under its caption УНП. Locking it first shows that the lock
        // holds even against the administrator's own deletion.
        card->SetValueLocked(rowOf(card, QStringLiteral("УНП")), true);
        EXPECT_FALSE(card->DeleteValueRow(rowOf(card, QStringLiteral("УНП")))) << "a locked value stays";
        const int row = rowOf(card, QStringLiteral("Лишний"));
        ASSERT_GE(row, 0);
        // The action takes no row of its own and works on the current one, so the cell has to be
        // selected before it is triggered.
        card->AdminGrid()->setCurrentCell(row, 1);
        auto *deleteRow = card->AdminGrid()->findChild<QAction *>(QStringLiteral("aAdminDelete"));
        ASSERT_NE(deleteRow, nullptr);
        EXPECT_EQ(deleteRow->shortcut(), QKeySequence(Qt::Key_Delete));
        deleteRow->trigger();
        EXPECT_EQ(rowOf(card, QStringLiteral("Лишний")), -1) << "no group of the organisation brings it back";
        EXPECT_GE(rowOf(card, QStringLiteral("УНП")), 0);
        card->btnOkClick();
    });
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    // OK was pressed this time, and the database agrees with the grid: the unlocked value is gone
    // and the locked one is still there.
    EXPECT_EQ(ValueRows(org->GetID(), extra), 0);
    EXPECT_EQ(ValueRows(org->GetID(), unn), 1);
    org->Free();
}

TEST_F(OrgForms, TheCardShowsEveryTextAndEditorInFullAtEitherFontSize)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // The larger font is created in the second pass only and is destroyed at the end of that
        // pass, after the card has been closed.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        TpdOrg *org = New<TpdOrg>();
        RunCard(org, emAdd, [&](TFormOrgDlg *card) {
            // An empty list means that no text or editor is cut off. The two passes use different
            // names, so their results can be told apart.
            EXPECT_EQ(LayoutProblems(card, larger ? QStringLiteral("org_card_large") : QStringLiteral("org_card")),
                      QStringList());
            // The country and the city with empty lists are as wide as the name.
            auto *name = card->findChild<QWidget *>(QStringLiteral("edName"));
            ASSERT_NE(name, nullptr);
            for (const char *lookup : {"lcCountryID", "lcCityID"}) {
                auto *edit = card->findChild<QWidget *>(QLatin1String(lookup));
                ASSERT_NE(edit, nullptr) << lookup;
                EXPECT_EQ(edit->width(), name->width()) << lookup;
            }
            Discard(card);
        });
        org->Free();
    }
}

TEST_F(OrgForms, AnOrganisationAddedFromTheListTakesTheInsertStateAndShowsItsPicture)
{
    // This record is created directly and not through the list, so it gets no state and serves as
    // the counterpart of the one added below.
    TpdOrg *plain = NewOrg(QStringLiteral("БЕЗ СОСТОЯНИЯ"));
    Refer(plain->GetID(), Root);
    session->Commit();
    TParamsCxGrid params;
    params.Session = session;
    TFormBaseDB *created = TFormBaseDB::CreateWithParams(TFormOrg::Class(), &params, QStringLiteral("DEF"), session);
    // The form would otherwise delete itself on closing, while the unique_ptr below also owns it
    // and would delete it a second time.
    created->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFormOrg> list(static_cast<TFormOrg *>(created));
    list->show();
    RunModal<TFormOrgDlg>(
        [&](TFormOrgDlg *card) {
            card->Org()->SetName(QStringLiteral("новая"));
            card->SetParamText(QStringLiteral("UNN"), QStringLiteral("191"));
            card->btnOkClick();
        },
        [&] {
            // InsertExecute opens the card and comes back when it closes. It yields no outcome to
            // check, so 0 is returned just to satisfy the runner, and the result is judged by the
            // database and the list.
            list->InsertExecute();
            return 0;
        });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(formMessages, QStringList());
    // The organisations' book gives added records its state "Добавлен".
    EXPECT_EQ(Scalar(QStringLiteral("select c.code from org o join flow_condition c on c.flow_condition_id = "
                                    "o.condition_id where o.name = 'НОВАЯ' and c.tree_num = 6001"))
                  .toString(),
              QStringLiteral("INSERTED"));
    // Adding through the list gives a state to the added record alone; the one that was there
    // before keeps a null.
    EXPECT_TRUE(Scalar(QStringLiteral("select condition_id from org where name = 'БЕЗ СОСТОЯНИЯ'")).isNull());

    // The list shows the state's picture, and nothing for a record without one.
    list->RefreshExecute(true);
    TGridView *grid = list->Grid();
    const int stateColumn = grid->FindColumn(QStringLiteral("ConditionIconIndex"));
    ASSERT_GE(stateColumn, 0);
    TGridModel *model = grid->Model();
    const int nameColumn = grid->FindColumn(QStringLiteral("Name"));
    ASSERT_GE(nameColumn, 0);
    // Counts the two rows of interest. Without it the test would pass even if the list showed
    // neither of them, as the checks in the loop would be skipped.
    int seen = 0;
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, nameColumn).data().toString();
        names << name;
        const QModelIndex state = model->index(row, stateColumn);
        if (name == QStringLiteral("НОВАЯ")) {
            ++seen;
            EXPECT_FALSE(grid->CellImage(state).isNull());
            EXPECT_EQ(state.data().toString(), QStringLiteral("Добавлен"));
        } else if (name == QStringLiteral("БЕЗ СОСТОЯНИЯ")) {
            ++seen;
            EXPECT_TRUE(grid->CellImage(state).isNull()) << "no state, no picture";
            EXPECT_EQ(state.data().toString(), QString()) << "and no state's name";
        }
    }
    EXPECT_EQ(seen, 2) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(LayoutProblems(list.get(), QStringLiteral("org_list")), QStringList());
    plain->Free();
}

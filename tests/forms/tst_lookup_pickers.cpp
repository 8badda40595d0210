// Picking from reference books by node number, the field pickers behind the
// button editors, resolving a typed value and their messages.
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "reference_pickers.h"
#include "tst_editors_fixture.h"

namespace {

// Form classes that consist of a name and a parent. The pickers judge a form by its ancestry, so
// OrgList and Nsi2 descend from the grid list, while PlainForm has no parent and is refused as a
// reference form. Each parent is defined above the class that points to it.
const NamedFormClass BaseDB(QStringLiteral("TFormBaseDB"), nullptr);
const NamedFormClass CxGrid(QStringLiteral("TFormBaseCxGrid"), &BaseDB);
const NamedFormClass OrgList(QStringLiteral("TFormOrgList"), &CxGrid);
const NamedFormClass Nsi2(QStringLiteral("TFormBaseNSI2"), &CxGrid);
const NamedFormClass PlainForm(QStringLiteral("TFormPlain"), nullptr);

// The list forms as a test answers them: a selection returns `choice` (or is
// cancelled), a finder finds `matches`.
class FakeListForms : public IReferenceFormServices
{
public:
    // The finder keeps a pointer to its owner and reads matches and added when it is called, so a
    // test may change the answers at any time. The owner has to outlive it.
    class Finder : public IReferenceFinder
    {
    public:
        explicit Finder(FakeListForms *owner) : m_owner(owner) {}
        QList<TObjectID> FindByValue(int, const QVariant &value) override
        {
            m_owner->log.append(QStringLiteral("find ") + value.toString());
            return m_owner->matches;
        }
        TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extra) override
        {
            m_owner->log.append(QStringLiteral("add ") + value.toString() + QLatin1Char(' ') + extra.toString());
            return m_owner->added;
        }

    private:
        FakeListForms *m_owner;
    };

    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        // The key is the number alone, or number and filter joined by a slash, as in "6000/VAL".
        // An unknown filter does not fall back to the plain number: 6000 with EUR finds nothing,
        // though 6000 exists.
        auto it = nodes.find(filterName.isEmpty() ? QString::number(num) : QString::number(num) + QLatin1Char('/') + filterName);
        return it == nodes.end() ? nullptr : it->second;
    }
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        log.append(QStringLiteral("select %1 %2 filter=%3 auto=%4")
                       .arg(formClass.ClassName(), params.KeyField, params.FilterValue.toString())
                       .arg(params.AutoCommit));
        // The parameters are copied before the choice is written into them, so lastParams shows
        // what the picker passed in and not what it got back.
        lastParams = params;
        // An invalid choice plays the user who closes the list without choosing; the parameters
        // then stay as they came.
        if (!choice.isValid())
            return false;
        params.KeyValue = choice;
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return std::make_unique<Finder>(this);
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return nullptr; }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override { log.append(QStringLiteral("edit")); }
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 2; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &text) override
    {
        log.append(text);
        return false;
    }

    std::map<QString, TFormTreeNode *> nodes;
    QVariant choice;
    QList<TObjectID> matches;
    TObjectID added;
    QStringList log;
    TSelectParams lastParams;
};

class Pickers : public EditorsTest
{
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        // Only these three classes are registered. TFormMissing, which a node below names, is left
        // out on purpose, so that book 8000 has a node but no form.
        for (const TFormClass *c : {&OrgList, &Nsi2, &PlainForm})
            RegisterFormClass(*c, c->ClassName());
        orgNode.form = QStringLiteral("TFormOrgList");
        nsiNode.form = QStringLiteral("TFormBaseNSI2");
        nsiCurrencies.form = QStringLiteral("TFormOrgList");
        plainNode.form = QStringLiteral("TFormPlain");
        emptyNode.form = QStringLiteral("TFormMissing");
        // Book 6000 appears twice, once plain with the NSI2 form and once under the filter VAL
        // with the organisations list. The pickers have to go from the first to the second when a
        // filter is given.
        forms.nodes = {{QStringLiteral("1005"), &orgNode},      {QStringLiteral("6000"), &nsiNode},
                       {QStringLiteral("6000/VAL"), &nsiCurrencies}, {QStringLiteral("7000"), &plainNode},
                       {QStringLiteral("8000"), &emptyNode}};
        SetReferenceFormServices(&forms);
        InstallReferencePickHook();
        card.SetFormSession(session.get());
    }
    void TearDown() override
    {
        // The hook and the services are removed before the form classes are unregistered, so
        // nothing can start a pick while the registry is being emptied.
        RemoveReferencePickHook();
        SetReferenceFormServices(nullptr);
        for (const TFormClass *c : {&OrgList, &Nsi2, &PlainForm})
            UnRegisterFormClass(*c);
        EditorsTest::TearDown();
    }

    FakeListForms forms;
    // The session of the card the pickers serve.
    TFWPtr<TDMSession> session{TFWObject::Create<TDMSession>(nullptr)};
    // Declared after the session, so it is destroyed first and does not hold a session that is
    // already gone.
    TFormBase card;
    FakeTreeNode orgNode{1, 1005, nullptr};
    FakeTreeNode nsiNode{2, 6000, nullptr};
    FakeTreeNode nsiCurrencies{3, 6000, nullptr};
    FakeTreeNode plainNode{4, 7000, nullptr};
    FakeTreeNode emptyNode{5, 8000, nullptr};
};

// The record comes from the editors fixture and starts on an organisation reference of 20 with the
// name Первая. Three picks follow, one after another on the same editor: a choice, a cancel, and a
// choice with reopening.
TEST_F(Pickers, ButtonEditorPicksIntoTheIdentifierAndRefreshes)
{
    record.Edit();
    TqrbcxDBButtonEdit edit(&card);
    edit.SetDataSource(&record);
    edit.SetSelectFieldID(QStringLiteral("OrgID"));
    edit.SetSelectFieldRefresh(QStringLiteral("Kod"));
    edit.SelectTreeNum = 1005;
    edit.SelectPDListValue = QStringLiteral("Name");
    edit.SelectTitle = QStringLiteral("Организации");

    // A multi-selection writes its first element.
    forms.choice = QVariantList{30, 40};
    edit.ButtonClick();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgID"))->AsInteger(), 30);
    // The refresh field is written once after the pick, which is how whatever depends on it learns
    // of the change. The count staying at 1 after the cancelled pick shows that a cancel does not
    // refresh either.
    EXPECT_EQ(Writes("Kod"), 1);
    EXPECT_EQ(forms.lastParams.KeyValue, QVariant(20.0)) << "the current value goes in";
    // The start filter of the list is the text of the field named in SelectPDListValue, here the
    // record's Name.
    EXPECT_EQ(forms.lastParams.FilterValue, QVariant(QStringLiteral("Первая")));
    EXPECT_EQ(forms.lastParams.Caption, QStringLiteral("Организации"));
    EXPECT_EQ(forms.lastParams.TreeNode, &orgNode);

    // Cancelled: nothing is written.
    forms.choice = QVariant();
    edit.ButtonClick();
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgID"))->AsInteger(), 30);
    EXPECT_EQ(Writes("Kod"), 1);

    // "1" reopens and edits again, keeping the value chosen.
    forms.choice = 50;
    edit.SetSelectFieldRefresh(QStringLiteral("1"));
    edit.ButtonClick();
    // The first opening belongs to the fixture, the second is the refresh. Reopening alone would
    // lose the value just picked and leave the record in browsing, so both are checked below.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(record.State(), TDataSetState::Edit);
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgID"))->AsInteger(), 50);
}

TEST_F(Pickers, AButtonEditorPicksInTheSessionOfTheFormItSitsIn)
{
    record.Edit();
    TFWPtr<TDMSession> second(TFWObject::Create<TDMSession>(nullptr));
    TFormBase otherCard;
    otherCard.SetFormSession(second.get());
    forms.choice = 30;
    // Both editors share one record, so the only thing that can make the sessions differ is the
    // form each of them sits in.
    for (QWidget *owner : {static_cast<QWidget *>(&card), static_cast<QWidget *>(&otherCard)}) {
        TqrbcxDBButtonEdit edit(owner);
        edit.SetDataSource(&record);
        edit.SetSelectFieldID(QStringLiteral("OrgID"));
        edit.SelectTreeNum = 1005;
        edit.ButtonClick();
        EXPECT_EQ(forms.lastParams.Session, owner == &card ? session.get() : second.get());
    }

    // An editor in no form has no session to pick in: it says so and picks nothing.
    forms.log.clear();
    TqrbcxDBButtonEdit loose;
    loose.SetDataSource(&record);
    loose.SetSelectFieldID(QStringLiteral("OrgID"));
    loose.SelectTreeNum = 1005;
    loose.ButtonClick();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Нет сессии базы данных")});
    EXPECT_TRUE(forms.log.isEmpty());
}

TEST_F(Pickers, UnavailableBooksAndFormsAreNamedInTheError)
{
    EXPECT_EQ(RaisedMessage([this] { PickReferenceValue(session.get(), &record, 77, "OrgID", {}, 0, {}, {}, false); }),
              QStringLiteral("Недоступен справочник №77"));
    // A node exists for 8000 but its form is not registered. The user gets the same message as for
    // a book without a node.
    EXPECT_EQ(
        RaisedMessage([this] { PickReferenceValue(session.get(), &record, 8000, "OrgID", {}, 0, {}, {}, false); }),
        QStringLiteral("Недоступен справочник №8000"));
    // Here the form is registered but descends from no list form, so the message names the form
    // class and not the book.
    EXPECT_EQ(
        RaisedMessage([this] { PickReferenceValue(session.get(), &record, 7000, "OrgID", {}, 0, {}, {}, false); }),
        QStringLiteral("Некорректная форма справочника TFormPlain"));
    // With a filter the message carries both number and filter, since the book as such is
    // available and only this part of it is not.
    EXPECT_EQ(RaisedMessage([this] {
                  PickReferenceValueFiltered(session.get(), &record, 6000, "OrgID", {}, 0, QStringLiteral("EUR"), {},
                                             false);
              }),
              QStringLiteral("Недоступен справочник №6000 Фильтр EUR"));
    // The direct selection has its own wording of the message, with a blank inside the second word
    // and after the number sign. Both texts are compared exactly.
    TSelectParams params;
    params.Session = session.get();
    EXPECT_EQ(RaisedMessage([&params] { SelectFromReferenceBook(77, params); }), QStringLiteral("Не доступен справочник № 77"));
    // Book 0 and forms of neither list kind pick nothing.
    PickReferenceValue(session.get(), &record, 0, "OrgID", {}, 0, {}, {}, false);
    // The pickers by key differ from the ones above: for the same two books they answer false and
    // raise nothing.
    EXPECT_FALSE(PickReferenceValueByKey(session.get(), &record, 8000, "ID", "OrgID", "1", 0, {}, {}, false));
    EXPECT_FALSE(PickReferenceValueByKey(session.get(), &record, 7000, "ID", "OrgID", "1", 0, {}, {}, false));
    // No call in this test got as far as opening a list.
    EXPECT_TRUE(forms.log.isEmpty());
}

TEST_F(Pickers, ByKeyPickersRelocateAndAnswerWhetherTheyRefreshed)
{
    // Two rows with the cursor on the second. Reopening puts a dataset on its first row, so
    // finding ID 2 afterwards can only come from relocating.
    record.SetRows({{1, QStringLiteral("Первая"), 20}, {2, QStringLiteral("Вторая"), 21}});
    record.Last();
    record.Edit();
    forms.choice = 99;
    EXPECT_TRUE(PickReferenceValueByKeyText(session.get(), &record, 6000, "OrgID", "OrgID", "1", 0,
                                            QStringLiteral("VAL"), {}, QStringLiteral("a.Kod > 0"), false));
    // The plain node of 6000 leads to the NSI2 form; the log names TFormOrgList, the form of the
    // node filed under VAL. The filter text itself is passed on as the filter value.
    EXPECT_TRUE(forms.log.first().startsWith(QStringLiteral("select TFormOrgList OrgID filter=VAL")))
        << "the NSI2 book is looked up again by its filter";
    EXPECT_EQ(forms.lastParams.Condition, QStringLiteral("a.Kod > 0"));
    EXPECT_EQ(record.FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << "relocated after reopening";
    EXPECT_EQ(record.State(), TDataSetState::Edit);

    // Without a refresh field the pick is written but the answer is false.
    forms.choice = 77;
    // The result tells whether the record was refreshed, not whether something was picked: 77 is
    // written and the answer is still false. A caller must not take false for a cancel.
    EXPECT_FALSE(PickReferenceValueByKey(session.get(), &record, 1005, "ID", "OrgID", {}, 0, {}, {}, false));
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgID"))->AsInteger(), 77);
}

TEST_F(Pickers, ResolvingATypedValue)
{
    // The default 5 differs from each identifier the fake can return, so every result below shows
    // which way it was reached.
    const TObjectID def = TObjectID::fromInt(5);
    // An empty text means that the user cleared the field, so the result is a null identifier and
    // not the default.
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, QString(), def, {}, true), TObjectID());
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, 12, def, {}, true), TObjectID())
        << "a number is no typed name";
    // Without a book there is nothing to search, and the default is returned before a finder is
    // created.
    EXPECT_EQ(ResolveReferenceValue(session.get(), 0, 0, QStringLiteral("Альфа"), def, {}, true), def);
    EXPECT_TRUE(forms.log.isEmpty());

    forms.matches = {TObjectID::fromInt(7)};
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, QStringLiteral("Альфа"), def, {}, false),
              TObjectID::fromInt(7));
    EXPECT_EQ(forms.log, QStringList{QStringLiteral("find Альфа")}) << "one match shows nothing";

    forms.log.clear();
    // Two matches leave the decision to the user: the list opens with the typed text as its filter
    // and with AutoCommit on, and the choice 8 becomes the result. When the choice is cancelled
    // the default comes back, not the first match.
    forms.matches = {TObjectID::fromInt(7), TObjectID::fromInt(8)};
    forms.choice = 8;
    EXPECT_EQ(ResolveReferenceID(session.get(), 1005, 0, QStringLiteral("Альфа"), def, {}, false),
              TObjectID::fromInt(8));
    EXPECT_EQ(forms.log.last(), QStringLiteral("select TFormOrgList ID filter=Альфа auto=1"));
    forms.choice = QVariant();
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, QStringLiteral("Альфа"), def, {}, false), def);

    forms.log.clear();
    // The last argument decides what happens to an unknown name. With false the search ends with
    // the default, and the log shows that no addition was tried.
    forms.matches.clear();
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, QStringLiteral("Гамма"), def, {}, false), def);
    EXPECT_EQ(forms.log, QStringList{QStringLiteral("find Гамма")});
    // With true the finder is asked to add the name and receives the extra value x along with it.
    // An addition that gives no identifier again ends with the default.
    forms.added = TObjectID::fromInt(11);
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, QStringLiteral("Гамма"), def, QStringLiteral("x"), true),
              TObjectID::fromInt(11));
    EXPECT_EQ(forms.log.last(), QStringLiteral("add Гамма x"));
    forms.added = TObjectID();
    EXPECT_EQ(ResolveReferenceValue(session.get(), 1005, 0, QStringLiteral("Гамма"), def, {}, true), def);
}

TEST_F(Pickers, EditingIdentifierZeroOpensNothing)
{
    // The session is null on purpose: the check for an empty identifier has to come before the
    // session is used.
    EditReferenceRecord(nullptr, 1005, TObjectID());
    EditObjectByDialogName(nullptr, 1005, QStringLiteral("TFormOrgDlg"), TObjectID());
    EXPECT_TRUE(forms.log.isEmpty());
}

} // namespace

// The chart of accounts, the entry accounts, the entry dictionary and the
// goods book as their list forms show and edit them.

#include "fin_forms_fixture.h"

#include "accounts/fin_account_forms.h"
#include "accounts/fin_tmc.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"

#include <QPushButton>

namespace {

// Runs the account, entry dictionary and goods list forms against rows kept in the test database.
// A test usually saves its rows through the persistent classes, opens a form on them, moves or
// edits the form's dataset, and then checks the grid, the questions asked and the stored rows.
// Rows have to be saved before the form that lists them is opened, and dialogs.answers has to be
// filled before the Post or list action that asks. What a form posted is read back with a query
// after the session is committed.
class AccountForms : public FinFormsTest
{
protected:
    // Saves one account and returns the object, so a caller can set more fields and save again.
    // pdClass must be TpdBalanceArticle or a class derived from it, because the created object is
    // cast without a check.
    TpdBalanceArticle *NewAccount(const QString &kod, const QString &glBookAcc = QString(), int typeZap = 0,
                                  TObjectID parent = TObjectID(), const TPDClass &pdClass = TpdBalanceArticle::Class())
    {
        auto *account = static_cast<TpdBalanceArticle *>(pdClass.Create(session));
        // The fields are filled in loading mode, and the row is then marked modified by hand
        // before Save. Callers that change a returned account outside this mode just call the
        // setter and Save.
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        // Without an explicit ledger account the row points to its own number: "60" gets "60". A
        // follower is made by passing another number, as with "60.1" pointing to "60".
        account->SetGlBookAcc(glBookAcc.isEmpty() ? kod : glBookAcc);
        account->SetTypeZap(typeZap);
        account->SetParentId(parent);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account;
    }

    // The chart's root folder and the accounts in it, as the list shows them.
    TObjectID Root()
    {
        // The folder is created on the first call and its ID reused, so a test can write Root() in
        // each NewAccount call and still get a single root. As an argument it is evaluated first,
        // so the parent is stored before its child.
        if (m_root.isNull())
            m_root = NewAccount(QStringLiteral("0"), QString(), 1)->GetID();
        return m_root;
    }

    // Committing comes first so that the query also sees saved rows when it runs outside the
    // session's transaction. The side effect is that pending work of the session becomes permanent
    // at this point.
    QString Scalar1(const QString &sql)
    {
        session->Commit();
        return Scalar(sql).toString();
    }

    // Reads the column's state at the moment of the call, so the answer belongs to the row the
    // dataset stands on. The field must have a column in the grid: the index found is used
    // unchecked.
    static bool Editable(TFormBaseCxGrid *form, const QString &field)
    {
        return !form->Grid()->Column(form->Grid()->FindColumn(field)).ReadOnly;
    }

    static QStringList Captions(TGridView *grid)
    {
        QStringList captions;
        // Counting starts at 1, so the caption of column 0 is left out; a grid with a single
        // column gives an empty list.
        for (int i = 1; i < grid->ColumnCount(); ++i)
            captions << grid->Column(i).Caption;
        return captions;
    }

    // Null until Root() is first called. GoogleTest builds a new fixture object for each test, so
    // the ID is not carried over into another test's data.
    TObjectID m_root;
};

} // namespace

// The forms are looked up by their text names, so renaming a class or dropping its registration
// fails here.
TEST_F(AccountForms, TheFormsAreRegisteredForTheirNodes)
{
    // The name is streamed into the message because the loop would otherwise not show which lookup
    // returned null.
    for (const char *name : {"TFormWireNSIDict", "TFormBalanceArticle", "TFormWireBalanceArticle", "TFormTmc"})
        EXPECT_NE(FindFormClass(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(TFormBalanceArticle::Class().GetPackageName(), QStringLiteral("fin_.bpl"));
    EXPECT_EQ(TFormWireBalanceArticle::Class().GetPackageName(), QStringLiteral("sprstd_fin_.bpl"));
}

// Root() is deliberately not called: the table has to be empty so that opening the form is what
// creates the root row.
TEST_F(AccountForms, AnEmptyChartGetsItsRootAndNewAccountsStartAtOne)
{
    auto *form = Open<TFormBalanceArticle>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("План счетов"));
    EXPECT_EQ(Scalar1(QStringLiteral("select kod || '|' || name || '|' || type_zap from fin_balance_article")),
              QStringLiteral("1|План счетов|1"));
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->IsEditing());
    // The proposed number 1 is the one the new root already has, which is what makes the first
    // Post below a duplicate.
    EXPECT_EQ(data->FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("1"));
    // The root folder has the number: the question comes first; No leaves the row in editing.
    dialogs.answers = {mrNo};
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Касса"));
    // Answering No makes Post throw instead of returning quietly, so code that posts must expect
    // an exception here. The row stays in editing and can be corrected and posted again.
    EXPECT_ANY_THROW(data->Post());
    EXPECT_EQ(dialogs.questions,
              QStringList({QStringLiteral("Вопрос: Данная запись уже сожержится в справочнике. Сохранить её?")}));
    EXPECT_TRUE(data->IsEditing());
    // The number is typed with a comma and stored with a point: "50,1" becomes "50.1". The ledger
    // account was left empty and receives the same converted number.
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("50,1"));
    data->Post();
    EXPECT_EQ(Scalar1(QStringLiteral("select kod || '|' || account_gl_book from fin_balance_article where name = "
                                     "'Касса'")),
              QStringLiteral("50.1|50.1"));
}

// Two accounts numbered 20 are saved on purpose, so that a ledger account of "20" matches more
// than one row. Account 30 is the one edited, and both refusals happen within the same edit.
TEST_F(AccountForms, TheGeneralLedgerAccountIsCheckedBeforeThePost)
{
    NewAccount(QStringLiteral("20"), QString(), 0, Root());
    NewAccount(QStringLiteral("20"), QString(), 0, Root());
    NewAccount(QStringLiteral("30"), QString(), 0, Root());
    auto *form = Open<TFormBalanceArticle>();
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->Locate(QStringLiteral("Kod"), QStringLiteral("30")));
    data->Edit();
    data->FieldByName(QStringLiteral("GlBookAcc"))->SetAsString(QString());
    // A try block is used instead of a throw macro because the message text is checked too.
    // ADD_FAILURE is needed in it: without that line a Post that succeeds would pass unnoticed.
    try {
        data->Post();
        ADD_FAILURE() << "posted without a general-ledger account";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не заполнен счет главной книги"));
    }
    data->FieldByName(QStringLiteral("GlBookAcc"))->SetAsString(QStringLiteral("20"));
    try {
        data->Post();
        ADD_FAILURE() << "posted an ambiguous general-ledger account";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Введенный счет главной книги не единичен"));
    }
    // The refused "20" does not stay in the field. It shows 30 again, which is both the row's own
    // number and the ledger account it was created with.
    EXPECT_EQ(data->FieldByName(QStringLiteral("GlBookAcc"))->AsString(), QStringLiteral("30"));
}

// Covers both ways the pair of columns changes state: moving to another row, and changing the
// currency flag while the row is still being edited.
TEST_F(AccountForms, RevaluationAccountsAreEditableOnlyOnACurrencyAccount)
{
    auto *currency = NewAccount(QStringLiteral("52"), QString(), 0, Root());
    // Flags of this kind are the strings "T" and "F", not booleans; the same values are written
    // through the dataset below.
    currency->SetCurency(QStringLiteral("T"));
    currency->Save();
    NewAccount(QStringLiteral("51"), QString(), 0, Root());
    auto *form = Open<TFormBalanceArticle>();
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->Locate(QStringLiteral("Kod"), QStringLiteral("52")));
    EXPECT_TRUE(Editable(form, QStringLiteral("KRDebetAcc")));
    EXPECT_TRUE(Editable(form, QStringLiteral("KRKreditAcc")));
    // Only the current row changes here, so the columns must be switched again on each move and
    // not just once when the form opens.
    ASSERT_TRUE(data->Locate(QStringLiteral("Kod"), QStringLiteral("51")));
    EXPECT_FALSE(Editable(form, QStringLiteral("KRDebetAcc")));
    EXPECT_FALSE(Editable(form, QStringLiteral("KRKreditAcc")));
    // Checking "Вал." opens them at once; unchecking closes them and clears the pair.
    data->Edit();
    data->FieldByName(QStringLiteral("Curency"))->SetAsString(QStringLiteral("T"));
    EXPECT_TRUE(Editable(form, QStringLiteral("KRDebetAcc")));
    // A value is entered first so that clearing can be seen: after the flag goes to "F" the field
    // must go from "90" to empty, with no Post in between.
    data->FieldByName(QStringLiteral("KRDebetAcc"))->SetAsString(QStringLiteral("90"));
    data->FieldByName(QStringLiteral("Curency"))->SetAsString(QStringLiteral("F"));
    EXPECT_FALSE(Editable(form, QStringLiteral("KRKreditAcc")));
    EXPECT_EQ(data->FieldByName(QStringLiteral("KRDebetAcc"))->AsString(), QString());
    QStringList bands;
    for (const TGridBand &band : form->Grid()->Bands())
        bands << band.Caption;
    EXPECT_EQ(bands, QStringList({"Счет", "Описание", "Прочее", "Дооценка"}));
    TGridView *grid = form->Grid();
    // Band indexes start at 0, so 3 is the fourth caption in the list above, "Дооценка".
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn(QStringLiteral("KRDebetAcc"))), 3);
    const TGridColumn kinds = grid->Column(grid->FindColumn(QStringLiteral("TypeBalName")));
    EXPECT_EQ(kinds.Caption, QStringLiteral("Тип"));
    ASSERT_EQ(kinds.Items.size(), 4);
    EXPECT_EQ(kinds.Items.at(3).Text, QStringLiteral("Забалансовый"));
    EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("ShortName"))).Visible);
}

// Each round starts with four rows: the root, 60, 60.1 and 70. Answering No to the second question
// cancels the whole delete, giving "4|60". Yes deletes 60 and turns the follower's ledger account
// into its own number, giving "3|60.1".
TEST_F(AccountForms, DeletingAnAccountOthersUseAsTheirsAsksFirst)
{
    struct Case
    {
        int answer;
        const char *left; // rows of the chart after the delete and the followers' general-ledger accounts
    };
    for (const Case c : {Case{mrNo, "4|60"}, Case{mrYes, "3|60.1"}}) {
        // Clears the accounts of the previous round but keeps the root, which has no parent. The
        // cached root ID must stay valid, because the new accounts are attached to it again.
        Direct(QStringLiteral("delete from fin_balance_article where parent_id is not null"));
        NewAccount(QStringLiteral("60"), QString(), 0, Root());
        const TObjectID follower = NewAccount(QStringLiteral("60.1"), QStringLiteral("60"), 0, Root())->GetID();
        NewAccount(QStringLiteral("70"), QString(), 0, Root());
        auto *form = Open<TFormBalanceArticle>();
        TDataSet *data = form->ListController().Dataset();
        ASSERT_TRUE(data->Locate(QStringLiteral("Kod"), QStringLiteral("60")));
        dialogs.questions.clear();
        // Answers are given in the order of the questions: the first confirms the delete itself,
        // the second decides about the followers' ledger accounts.
        dialogs.answers = {mrYes, c.answer};
        form->RunAction(TFormBaseCxGrid::TListAction::Delete, form);
        // value(1) yields an empty string if no second question was asked, so the check fails
        // cleanly where at(1) would go out of range.
        EXPECT_EQ(dialogs.questions.value(1),
                  QStringLiteral("Вопрос: Заменить ли счета главной книги у иных счетов на собственные коды?"));
        EXPECT_EQ(Scalar1(QStringLiteral("select count(*) from fin_balance_article")) + QLatin1Char('|') +
                      Scalar1(QStringLiteral("select account_gl_book from fin_balance_article where "
                                             "balance_article_id = %1")
                                  .arg(IDToStr(follower))),
                  QString::fromLatin1(c.left));
        forms.clear();
    }
    // An account only its own number points to goes with the ordinary question.
    auto *form = Open<TFormBalanceArticle>();
    // Account 70 is left over from the last round of the loop. Its ledger account is its own
    // number, so no other row depends on it.
    ASSERT_TRUE(form->ListController().Dataset()->Locate(QStringLiteral("Kod"), QStringLiteral("70")));
    dialogs.questions.clear();
    dialogs.answers = {mrYes};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(Scalar1(QStringLiteral("select count(*) from fin_balance_article where kod = '70'")),
              QStringLiteral("0"));
}

// The list number decides how the filter is read, so each case passes the filter in the form its
// list expects: IDs in brackets, a single ID, nothing, or an SQL condition.
TEST_F(AccountForms, PickerListsFollowTheirNumbers)
{
    const TObjectID cash = NewAccount(QStringLiteral("50"), QString(), 0, Root())->GetID();
    const TObjectID bank = NewAccount(QStringLiteral("51"), QString(), 0, Root())->GetID();
    // Account 52 is the only one with the currency flag and both revaluation accounts set, which
    // makes it the single row expected from list 7.
    auto *revalued = NewAccount(QStringLiteral("52"), QString(), 0, Root());
    revalued->SetCurency(QStringLiteral("T"));
    revalued->SetKRDebetAcc(QStringLiteral("90"));
    revalued->SetKRKreditAcc(QStringLiteral("91"));
    revalued->Save();
    // The services refer to the accounts, which another connection sees once committed.
    session->Commit();
    // Service 1 ties account 51 to bank account 7. Service 2 ties account 50 to no bank account
    // and has type_zap 1. Both have currency -933.
    Direct(QStringLiteral("insert into org_bank_acc (bank_acc_id, bank_acc) values (7, '3012000000007')"));
    Direct(QStringLiteral("insert into bank_service (bank_service_id, balance_article_id, bank_acc_id, type_zap, "
                          "currency_id, parent_id) values (1, %1, 7, 0, -933, 0)")
               .arg(IDToStr(bank)));
    Direct(QStringLiteral("insert into bank_service (bank_service_id, balance_article_id, bank_acc_id, type_zap, "
                          "currency_id, parent_id) values (2, %1, null, 1, -933, 0)")
               .arg(IDToStr(cash)));

    struct Case
    {
        int list;
        QVariant filter;
        QStringList kods;
        bool treeMode;
    };
    // List 2 leaves out the IDs it is given, so passing 51 leaves 50 and 52. List 3 goes from bank
    // account 7 to 51. List 6 finds just 50 for -933, although the service of 51 has that currency
    // too, and nothing for -840. In list 12 the root "0" fails the condition.
    const Case cases[] = {
        {2, QLatin1Char('(') + IDToStr(bank) + QLatin1Char(')'), {"50", "52"}, false},
        {3, IDToStr(TObjectID::fromInt(7)), {"51"}, true},
        {6, IDToStr(TObjectID::fromInt(-933)), {"50"}, true},
        {6, IDToStr(TObjectID::fromInt(-840)), {}, true},
        {7, QString(), {"52"}, false},
        {12, QStringLiteral("kod starting with '5'"), {"50", "51", "52"}, true},
    };
    for (const Case &c : cases) {
        auto *form = Open<TFormBalanceArticle>(c.list, c.filter);
        QStringList kods = Column(form, QStringLiteral("Kod"));
        // Sorted because the cases state which accounts are listed, not their order.
        kods.sort();
        EXPECT_EQ(kods, c.kods) << c.list << " " << c.filter.toString().toStdString();
        EXPECT_EQ(form->TreeMode(), c.treeMode) << c.list;
        if (c.list == 2)
            EXPECT_TRUE(form->OkButton()->isDefault());
        forms.clear();
    }
}

// Follows one analytics slot from the stored ID to the name shown in the grid, and then from the
// key press back to the database.
TEST_F(AccountForms, EntryAccountsPickAndClearTheirAnalytics)
{
    auto *kind = TFWObject::Create<TpdWireNsi>(session);
    kind->SetName(QStringLiteral("Контрагенты"));
    kind->Save();
    // The cast holds because this class is the one passed to NewAccount; with the default class
    // the object would not be a TpdWireBalanceArticle.
    auto *account = static_cast<TpdWireBalanceArticle *>(
        NewAccount(QStringLiteral("62"), QString(), 0, Root(), TpdWireBalanceArticle::Class()));
    account->SetAn2ID(kind->GetID());
    account->Save();
    auto *form = Open<TFormWireBalanceArticle>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("План счетов для проводок"));
    TGridView *grid = form->Grid();
    const int band = grid->FindBand(QStringLiteral("Аналитики"));
    ASSERT_GE(band, 0);
    // Slots are numbered from 1 to 5, and SlotOfColumn must lead from the column back to the same
    // number: "An3.Name" gives 3.
    for (int slot = 1; slot <= 5; ++slot) {
        const int column = grid->FindColumn(QStringLiteral("An%1.Name").arg(slot));
        ASSERT_GE(column, 0);
        EXPECT_EQ(grid->Column(column).Caption, QStringLiteral("Аналитика %1").arg(slot));
        EXPECT_EQ(grid->Column(column).Kind, TGridColumnKind::Button);
        EXPECT_EQ(form->SlotOfColumn(column), slot);
    }
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->Locate(QStringLiteral("Kod"), QStringLiteral("62")));
    EXPECT_EQ(data->FieldByName(QStringLiteral("An2.Name"))->AsString(), QStringLiteral("Контрагенты"));
    const int second = grid->FindColumn(QStringLiteral("An2.Name"));
    // Outside editing the key does nothing; in editing it clears the slot.
    EXPECT_FALSE(form->ClearSlotKey(Qt::Key_Delete, second));
    data->Edit();
    // The dataset is in editing now, so the refusal comes from the column: the number is not an
    // analytics slot.
    EXPECT_FALSE(form->ClearSlotKey(Qt::Key_Delete, grid->FindColumn(QStringLiteral("Kod"))));
    EXPECT_TRUE(form->ClearSlotKey(Qt::Key_Backspace, second));
    EXPECT_EQ(data->FieldByName(QStringLiteral("An2.Name"))->AsString(), QString());
    data->Post();
    // coalesce lets the check accept a cleared slot whether it is stored as null or as 0.
    EXPECT_EQ(Scalar1(QStringLiteral("select coalesce(an2_id, 0) from fin_balance_article where kod = '62'")),
              QStringLiteral("0"));
}

// One table holds both levels: a kind is a row without a parent, and its values are the rows below
// it. List 2 shows the values of one kind, list 1 the kinds.
TEST_F(AccountForms, TheDictionaryListsAKindsValuesAndFindsTypedText)
{
    auto newRow = [this](const QString &name, const QString &kod, TObjectID parent, const QString &table = QString(),
                         int linked = 0) {
        auto *row = TFWObject::Create<TpdWireNsi>(session);
        row->SetName(name);
        row->SetKod(kod);
        row->SetParentId(parent);
        row->SetTableName(table);
        row->SetLinkID(TObjectID::fromInt(linked));
        row->Save();
        return row->GetID();
    };
    const TObjectID orgs =
        newRow(QStringLiteral("Контрагенты"), QStringLiteral("K"), TObjectID(), QStringLiteral("ORG"));
    // The quotes in the name are intended: the search below looks for text that contains one. Link
    // ID 5 makes this the only linked row.
    newRow(QStringLiteral("ООО 'Альфа'"), QStringLiteral("A"), orgs, QString(), 5);
    newRow(QStringLiteral("Бета"), QStringLiteral("B"), orgs);

    auto *form = Open<TFormWireNSIDict>(2, QVariantList{IDToStr(orgs), QStringLiteral("ORG")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Справочник аналитик бухгалтерского учета"));
    // The rows come back in name order, the reverse of the order they were saved in, and the kind
    // itself is not listed. The next check relies on that order: no link gives 0, link 5 gives 1.
    EXPECT_EQ(Column(form, QStringLiteral("Name")), QStringList({"Бета", "ООО 'Альфа'"}));
    EXPECT_EQ(Column(form, QStringLiteral("IsLinked")), QStringList({"0", "1"}));
    TGridView *grid = form->Grid();
    const TGridColumn linked = grid->Column(grid->FindColumn(QStringLiteral("IsLinked")));
    EXPECT_EQ(linked.Caption, QStringLiteral("Удалена"));
    EXPECT_EQ(linked.Kind, TGridColumnKind::Image);
    ASSERT_EQ(linked.Items.size(), 1);
    EXPECT_EQ(linked.Items.at(0).Value.toInt(), 1);
    EXPECT_FALSE(grid->Image(linked.Items.at(0).ImageIndex).isNull());
    const TGridColumn closed = grid->Column(grid->FindColumn(QStringLiteral("NotActive")));
    EXPECT_EQ(closed.Caption, QStringLiteral("Закрыта"));
    ASSERT_EQ(closed.Items.size(), 1);
    EXPECT_FALSE(grid->Image(closed.Items.at(0).ImageIndex).isNull());
    EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("Owner"))).Focusable);
    // The administrator sees the owner.
    EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("Owner"))).Visible);
    // Parameters are added to the list flat, a name followed by its value.
    QStringList params;
    form->ListController().AddSQLParams(params);
    EXPECT_EQ(params, QStringList({QStringLiteral("ParentTableName"), QStringLiteral("ORG")}));

    // The typed text is lower case, starts with a quote and stands in the middle of the name. It
    // must still be found, so the search ignores case, matches inside the text and takes the quote
    // as an ordinary character.
    TFWPtr<TPDList> found(form->FindByValue(5, QStringLiteral("'альф")));
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(found->GetItem(0)->GetDisplayText(), QStringLiteral("ООО 'Альфа'"));
    forms.clear();

    auto *kinds = Open<TFormWireNSIDict>(1);
    EXPECT_EQ(Column(kinds, QStringLiteral("Name")), QStringList({"Контрагенты"}));
    QStringList none;
    kinds->ListController().AddSQLParams(none);
    // The parameter is still passed when no table was given, with an empty value, so the list
    // always holds a name and value pair here.
    EXPECT_EQ(none, QStringList({QStringLiteral("ParentTableName"), QString()}));
}

// All rows have the same AverageCost value, so the differences come from the row's place in the
// tree: the empty folder may be edited, while the folder with an item and the item itself may not.
TEST_F(AccountForms, TheAverageColumnFollowsTheFolderRule)
{
    auto newTmc = [this](const QString &name, int typeZap, TObjectID parent) {
        auto *tmc = TFWObject::Create<TpdTmc>(session);
        tmc->SetLoading(true);
        tmc->SetName(name);
        tmc->SetTypeZap(typeZap);
        tmc->SetParentId(parent);
        tmc->SetAverageCost(QStringLiteral("T"));
        tmc->SetLoading(false);
        tmc->SetModified(true);
        tmc->Save();
        return tmc->GetID();
    };
    const TObjectID store = newTmc(QStringLiteral("Склад"), 1, TObjectID());
    newTmc(QStringLiteral("Пустая"), 1, store);
    const TObjectID full = newTmc(QStringLiteral("Сырье"), 1, store);
    newTmc(QStringLiteral("Мука"), 0, full);
    // The logged-in administrator is no member of "ADMINISTRATORS" here.
    Direct(QStringLiteral("delete from user_group_members where group_id = -2"));
    // The session still holds a user object from before the delete, so the user is loaded again
    // and set anew. This must happen before the form is opened.
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, SessionUser()->GetID()));
    auto *form = Open<TFormTmc>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТМЦ"));
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Пустая")));
    EXPECT_TRUE(Editable(form, QStringLiteral("AverageCost")));
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Сырье")));
    EXPECT_FALSE(Editable(form, QStringLiteral("AverageCost")));
    // The list shows one folder at a time, so the item can be located only after its folder has
    // been opened.
    form->OpenCurrentFolder();
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Мука")));
    EXPECT_FALSE(Editable(form, QStringLiteral("AverageCost")));
    // A new row is an item: its flag comes from its folder.
    form->GoUp();
    // Starts from a row where the column is open, so the refusal after Insert shows that the state
    // follows the new row and is not left over from the previous one.
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Пустая")));
    EXPECT_TRUE(Editable(form, QStringLiteral("AverageCost")));
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
    ASSERT_TRUE(data->IsEditing());
    EXPECT_FALSE(Editable(form, QStringLiteral("AverageCost")));
    data->Cancel();
    // Only the presence of these captions is required; other columns and their order may change
    // freely.
    for (const char *caption : {"Артикул", "Сокращение", "Ед. изм.", "Код учета", "Среднее"})
        EXPECT_TRUE(Captions(form->Grid()).contains(QString::fromUtf8(caption))) << caption;
}

// The administrator has to come first: the second pass deletes the group membership, and nothing
// in the test restores it.
TEST_F(AccountForms, OnlyAnAdministratorSeesTheEntryChartsBandsOutsideAWindow)
{
    for (const bool admin : {true, false}) {
        if (!admin) {
            Direct(QStringLiteral("delete from user_group_members where group_id = -2"));
            SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, SessionUser()->GetID()));
        }
        auto *form = Open<TFormWireBalanceArticle>();
        // The expected bands hold just for a form that is not an MDI child, so the test stops here
        // if it was opened as one.
        ASSERT_FALSE(form->IsMdiChild());
        QList<bool> shown;
        for (const TGridBand &band : form->Grid()->Bands())
            shown << band.Visible;
        // The first band is visible to both users. The other four follow the administrator flag,
        // so the second pass expects true and then four times false.
        EXPECT_EQ(shown, QList<bool>({true, admin, admin, admin, admin})) << admin;
        forms.clear();
    }
}

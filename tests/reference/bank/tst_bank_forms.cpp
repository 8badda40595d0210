// The bank list and card, the correspondent accounts, the account list of
// organisations, the accounts frame on the organisation card and the accounts
// in the organisation XML exchange, offscreen on an embedded database.

#include "list_form_fixture.h"
#include "org_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_monitor.h"
#include "form_registry.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "modal_run.h"
#include "nsi_form_fixture.h"
#include "bank/ref_bank_acc.h"
#include "bank/ref_bank_forms.h"
#include "bank/ref_bank_frame.h"
#include "nsi/ref_id_variant.h"
#include "org/ref_org_dlg.h"
#include "org/ref_org_xml.h"
#include "script/shared_data.h"
#include "shell_schema.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// Fixture for the tests that open lists, cards and the accounts frame directly. It puts
// FakePickers in place of the reference form services: each pick is noted in pickers.asked and
// returns pickers.answer, so a test can play both a cancelled pick and a chosen record.
class BankForms : public ListFormTest
{
protected:
    void SetUp() override
    {
        // The base is set up before the pickers are installed, and TearDown goes the other way
        // round.
        ListFormTest::SetUp();
        pickers.book.form = QStringLiteral("TFormBanks");
        // The services keep a pointer to a member of this fixture, so TearDown has to reset it
        // before the fixture is destroyed.
        SetReferenceFormServices(&pickers);
    }
    void TearDown() override
    {
        // Forms are closed first, while the pickers and the session they may still use are in
        // place.
        CloseForms();
        SetReferenceFormServices(nullptr);
        ListFormTest::TearDown();
    }

    // Commits at once, so that a form reading through a session of its own sees the bank too. The
    // korr flag is what list 1 of TFormBanks selects by.
    TpdBanks *AddBank(const QString &kod, const QString &name, int korr = 0)
    {
        auto *bank = New<TpdBanks>();
        bank->SetKod(kod);
        bank->SetName(name);
        bank->SetIsKorrBank(korr);
        bank->Save();
        session->Commit();
        return bank;
    }

    TObjectID AddOrg(const QString &name)
    {
        auto *org = New<TpdOrg>();
        org->SetName(name);
        org->Save();
        session->Commit();
        return org->GetID();
    }

    // Currency and bank may be null identifiers; the tests use that for accounts that belong to no
    // currency or have no bank yet.
    TpdOrgBankAcc *AddAccount(TObjectID org, const QString &number, TObjectID currency, TObjectID bank)
    {
        auto *account = New<TpdOrgBankAcc>();
        account->SetOrgId(org);
        account->SetBankAcc(number);
        account->SetCurrencyId(currency);
        account->SetBankId(bank);
        account->Save();
        session->Commit();
        return account;
    }

    // The bank book every pick opens; nothing is chosen unless a test answers.
    FakePickers pickers;
};

} // namespace

TEST_F(BankForms, BankListsFindByCodeOrNameAndTheTaskTreeReachesTheBooks)
{
    AddBank(QStringLiteral("153001"), QStringLiteral("Банк 'Речь'"), 1);
    AddBank(QStringLiteral("153002"), QStringLiteral("Альфа"));
    AddBank(QStringLiteral("200"), QStringLiteral("Бета"));
    // List 1 takes no value and shows the banks flagged as correspondent, here the single one
    // added with korr = 1.
    EXPECT_EQ(SortedColumn(OpenList<TFormBanks>(1), QStringLiteral("Name")),
              QStringList{QStringLiteral("Банк 'Речь'")});
    // The part "1530" begins the codes 153001 and 153002 but does not occur in 200. SortedColumn
    // puts the names in order, so the test does not depend on the order of the rows.
    EXPECT_EQ(SortedColumn(OpenList<TFormBanks>(2, QStringLiteral("1530")), QStringLiteral("Name")),
              (QStringList{QStringLiteral("Альфа"), QStringLiteral("Банк 'Речь'")}));
    // The searched part lies inside the name, is written in lower case and holds an apostrophe, so
    // it checks the match within a name, the folding of Cyrillic case and the passing of quotes in
    // one go.
    EXPECT_EQ(SortedColumn(OpenList<TFormBanks>(3, QStringLiteral("'речь")), QStringLiteral("Name")),
              QStringList{QStringLiteral("Банк 'Речь'")});
    // List 9 takes a pair of code and name and searches by the code. The "2" finds 200 but not
    // 153002, which ends in a 2, so a digit further inside the code is no hit.
    EXPECT_EQ(
        SortedColumn(OpenList<TFormBanks>(9, QVariantList{QStringLiteral("2"), QString()}), QStringLiteral("Name")),
        QStringList{QStringLiteral("Бета")});
    // List 10 takes the same pair but searches by the name, so the empty code must not narrow the
    // result.
    EXPECT_EQ(
        SortedColumn(OpenList<TFormBanks>(10, QVariantList{QString(), QStringLiteral("альф")}), QStringLiteral("Name")),
        QStringList{QStringLiteral("Альфа")});

    struct Node
    {
        int num;
        const char *form;
    };
    for (const Node &node :
         {Node{6021, "TFormBanks"}, Node{6046, "TFormOrgBankAcc"}, Node{46007, "TFormBankAccCorr"}}) {
        // The form name stored in the tree and the registered class are checked apart: a node with
        // the right text still opens nothing if no class answers to that name.
        EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = %1").arg(node.num)).toString(),
                  QString::fromLatin1(node.form));
        EXPECT_NE(FindFormClass(QString::fromLatin1(node.form)), nullptr) << node.form;
    }
    EXPECT_EQ(Scalar(QStringLiteral("select dll from tree where num = 46007")).toString(), QStringLiteral("bank_.bpl"));
}

TEST_F(BankForms, AddingABankThatWasNotFoundAndCancellingItsCard)
{
    TFormBanks *list = OpenList<TFormBanks>();
    const QVariantList value{QStringLiteral("777"), QStringLiteral("Новый банк")};
    // The answers are set in advance, because the question is asked inside AddNotFoundValue() and
    // the test gets no chance to react in between.
    dialogs.answers = {mrNo};
    EXPECT_EQ(list->AddNotFoundValue(value, QVariant()), TObjectID());
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Банк 777Новый банк не найден. Добавить?"));
    // An empty value returns the null identifier before any question is asked, which is why the
    // count of questions below stays at 1 and no further answer is prepared.
    EXPECT_EQ(list->AddNotFoundValue(QVariant(), QVariant()), TObjectID());
    EXPECT_EQ(dialogs.questions.size(), 1) << "no question for an empty value";

    dialogs.answers = {mrYes};
    // After Yes the card opens from within AddNotFoundValue(), so the first function works on the
    // open card while the second one waits for its result. The bank is already saved when the card
    // appears, so Cancel has to delete it again and return a null identifier.
    const TObjectID cancelled = RunWithModal<TFormBankDlg, TObjectID>(
        [](TFormBankDlg *d) {
            EXPECT_EQ(d->GetEditMode(), int(emAdd));
            d->CancelButton()->click();
        },
        [&] { return list->AddNotFoundValue(value, QVariant()); });
    EXPECT_EQ(cancelled, TObjectID());
    // Counted in the list's own session: the bank saved for the card is not committed, so another
    // connection would not see it either way.
    EXPECT_EQ(MakeOwned(TPDList::CreateAll<TpdBanksList>(list->GetSession(), &TpdBanks::Class()))->GetCount(), 0)
        << "the bank saved for the card is taken away again";

    dialogs.answers = {mrYes};
    // OK is pressed without typing anything, so the code and the name read back below can only
    // come from the pair given to AddNotFoundValue().
    const TObjectID added = RunWithModal<TFormBankDlg, TObjectID>(
        [](TFormBankDlg *d) { d->OkButton()->click(); }, [&] { return list->AddNotFoundValue(value, QVariant()); });
    // A null identifier has no bank to load, so the test stops here rather than continue with an
    // empty object.
    ASSERT_FALSE(added.isNull());
    TFWPtr<TpdBanks> bank(Load<TpdBanks>(added));
    EXPECT_EQ(bank->Kod(), QStringLiteral("777"));
    EXPECT_EQ(bank->Name(), QStringLiteral("Новый банк"));
}

TEST_F(BankForms, TheCardsCityBringsItsCountry)
{
    auto *by = New<TpdCountry>();
    by->SetName(QStringLiteral("Беларусь"));
    by->SetNameLat(QStringLiteral("Belarus"));
    by->Save();
    // The city refers to the country, and that reference is the one way for the card to find it:
    // the test never sets a country on the bank itself.
    auto *minsk = New<TpdCity>();
    minsk->SetName(QStringLiteral("Минск"));
    minsk->SetCountryID(by->GetID());
    minsk->Save();
    session->Commit();
    TpdBanks *bank = AddBank(QStringLiteral("1"), QStringLiteral("Первый"));

    Run<TFormBankDlg>(bank, emEdit, [&](TFormBankDlg *d) {
        ASSERT_EQ(d->Pages()->count(), 2);
        EXPECT_EQ(d->Pages()->tabText(0), QStringLiteral("Реквизиты по русски"));
        EXPECT_EQ(d->Pages()->tabText(1), QStringLiteral("Реквизиты на латинице"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Карточка банка") + sfmEditCaption);
        // Choosing the city fills the country on both pages, the Russian name on one and the Latin
        // name on the other. Only the identifier is passed in; the names are read from the stored
        // records.
        d->SetCity(minsk->GetID());
        EXPECT_EQ(d->PageEdit(QStringLiteral("edCountryName"))->text(), QStringLiteral("Беларусь"));
        EXPECT_EQ(d->PageEdit(QStringLiteral("edCountryNameLat"))->text(), QStringLiteral("Belarus"));
        EXPECT_TRUE(d->PageEdit(QStringLiteral("edCityName"))->ReadOnly()) << "a typed city name is never stored";
        // A long name is written in the wider memo that drops down.
        QWidget *memo = d->DropDownMemo(d->PageEdit(QStringLiteral("edName")));
        // The memo is checked for null before its width and its text edit are used.
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->width(), TFormBankDlg::MemoDropDownWidth);
        memo->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Первый 'банк' с длинным именем"));
        // Closing the memo is what carries its text back to the name field. OK must come after
        // that, or the card would save the old name "Первый".
        memo->close();
        d->OkButton()->click();
    });
    session->Commit();
    // The queries need no condition because this test stores a single bank. They read the table
    // and not the object, so they show what the card really wrote.
    EXPECT_EQ(Scalar(QStringLiteral("select Name from bank")).toString(),
              QStringLiteral("Первый 'банк' с длинным именем"));
    // The country is stored with the bank although just the city was chosen on the card.
    EXPECT_EQ(Scalar(QStringLiteral("select country_id from bank")).toLongLong(), by->GetID().toInt());
    EXPECT_EQ(Scalar(QStringLiteral("select city_id from bank")).toLongLong(), minsk->GetID().toInt());
}

TEST_F(BankForms, CorrespondentAccountsByBankAndTheirInsertPresets)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *bank = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    TpdOrgBankAcc *account = AddAccount(org, QStringLiteral("ACC1"), USD, bank->GetID());
    auto *corr = New<TpdBankAccCorr>();
    // The correspondent account is linked to an account of the organisation and not to a bank. The
    // searches by bank below reach it through that account.
    corr->SetBankAccID(account->GetID());
    corr->SetAccCorr(QStringLiteral("400'1"));
    corr->Save();
    session->Commit();

    // List 1 takes a part of the number and a bank. The part "'1" stands at the end of 400'1, so
    // the number is matched anywhere and not just from its start.
    EXPECT_EQ(SortedColumn(
                  OpenList<TFormBankAccCorr>(1, QVariantList{QStringLiteral("'1"), QVariant::fromValue(bank->GetID())}),
                  QStringLiteral("AccCorr")),
              QStringList{QStringLiteral("400'1")});
    // List 3 narrows by the bank and the account together, list 2 below by the bank alone. With
    // one record stored, both must find exactly that one.
    EXPECT_EQ(OpenList<TFormBankAccCorr>(
                  3, QVariantList{QVariant::fromValue(bank->GetID()), QVariant::fromValue(account->GetID())})
                  ->ListController()
                  .GridDataSet()
                  ->RecordCount(),
              1);
    TFormBankAccCorr *byBank = OpenList<TFormBankAccCorr>(2, QVariant::fromValue(bank->GetID()));
    EXPECT_EQ(byBank->ListController().GridDataSet()->RecordCount(), 1);
    byBank->InsertExecute();
    auto *added = dynamic_cast<TpdBankAccCorr *>(byBank->ListController().CurrentObject());
    ASSERT_NE(added, nullptr);
    // The inserted row has no identifier yet, so it lives in the list alone and nothing has been
    // written. The bank it already carries is the value the list was opened with.
    EXPECT_FALSE(added->HasID());
    EXPECT_EQ(added->BankID(), bank->GetID());
}

TEST_F(BankForms, LookUpsBindNumbersCodesAndNamesWithApostrophes)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *bank = AddBank(QStringLiteral("Q'Z-1"), QStringLiteral("Банк Q'Z"));
    // AddBank() has already saved the bank without a SWIFT code, so it is changed and saved a
    // second time. The commit further down makes this visible to the lists.
    bank->SetSwift(QStringLiteral("Q'ZSWIFT"));
    bank->Save();
    TpdBanks *plain = AddBank(QStringLiteral("200"), QStringLiteral("Бета"));
    TpdOrgBankAcc *account = AddAccount(org, QStringLiteral("ACC-Q'Z"), USD, bank->GetID());
    AddAccount(org, QStringLiteral("ACC-2"), USD, plain->GetID());
    auto *corr = New<TpdBankAccCorr>();
    corr->SetBankAccID(account->GetID());
    corr->SetAccCorr(QStringLiteral("400-Q'Z"));
    corr->Save();
    session->Commit();

    // The searched texts travel as parameters: no SQL text carries them.
    QStringList sql;
    // The monitor is a global hook that receives the text of each statement. It writes into a
    // local list by reference and must therefore not outlive this test.
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *, TFWObject *) {
        sql << text;
    };
    // The guard removes the hook on every way out, including the early return of a failed ASSERT,
    // after which the captured list no longer exists.
    const auto stopMonitor = qScopeGuard([] { SQLMonitorProc = nullptr; });
    // The search is kept as a function and not as a finished list, so that each form is opened
    // inside the loop, after the collected statements have been cleared.
    struct Case
    {
        const char *what;
        std::function<TPDList *()> list;
        QString field;
        QString found;
    };
    // The stored values are in upper case and the searched parts mostly in lower case, so each
    // entry also checks that case is ignored. The name part "к q'z" spans the end of one word and
    // the start of the next, the number parts lie inside the number.
    const QList<Case> cases{
        {"bank code", [&] { return OpenList<TFormBanks>(2, QStringLiteral("q'z"))->ListController().LoadedList(); },
         QStringLiteral("Kod"), QStringLiteral("Q'Z-1")},
        {"bank name", [&] { return OpenList<TFormBanks>(3, QStringLiteral("к q'z"))->ListController().LoadedList(); },
         QStringLiteral("Kod"), QStringLiteral("Q'Z-1")},
        {"SWIFT", [&] { return OpenList<TFormBanks>(4, QStringLiteral("q'zs"))->ListController().LoadedList(); },
         QStringLiteral("Kod"), QStringLiteral("Q'Z-1")},
        {"code of a value",
         [&] {
             return OpenList<TFormBanks>(9, QVariantList{QStringLiteral("q'z"), QString()})
                 ->ListController()
                 .LoadedList();
         },
         QStringLiteral("Kod"), QStringLiteral("Q'Z-1")},
        {"correspondent number",
         [&] {
             return OpenList<TFormBankAccCorr>(1,
                                               QVariantList{QStringLiteral("-q'z"), QVariant::fromValue(bank->GetID())})
                 ->ListController()
                 .LoadedList();
         },
         QStringLiteral("AccCorr"), QStringLiteral("400-Q'Z")},
        {"account number and bank code",
         [&] {
             // The account search combines a part of the number, the bank code and the
             // organisation, and all three have to agree.
             return OpenList<TFormOrgBankAcc>(
                        6, QVariantList{QStringLiteral("c-q'z"), QStringLiteral("Q'Z-1"), QVariant::fromValue(org)})
                 ->ListController()
                 .LoadedList();
         },
         QStringLiteral("BankAcc"), QStringLiteral("ACC-Q'Z")},
    };
    for (const Case &c : cases) {
        // Statements of the previous case and of its form must not be counted against this one.
        sql.clear();
        TPDList *list = c.list();
        ASSERT_NE(list, nullptr) << c.what;
        // Exactly one hit is required: the second bank and the second account are there to show
        // that the filter really excludes something. It also makes item 0 below valid.
        ASSERT_EQ(list->GetCount(), 1) << c.what;
        EXPECT_EQ(GetPropValueByPath(list->GetItem(0), c.field).toString(), c.found) << c.what;
        // A text placed directly into SQL would need its apostrophe doubled, so "Q''Z" in any
        // statement would betray a literal. As a parameter the value stays out of the text.
        for (const QString &text : std::as_const(sql))
            EXPECT_FALSE(text.contains(QStringLiteral("Q''Z"), Qt::CaseInsensitive))
                << c.what << ": " << text.toStdString();
    }
    TFWPtr<TpdOrgBankAcc> byKod(New<TpdOrgBankAcc>());
    // The number is given in lower case with spaces around it and must still find ACC-Q'Z, so the
    // look-up trims and folds it. The bank code and the currency take part in the search as well.
    EXPECT_TRUE(byKod->LoadByBankAccAndBankKod(QStringLiteral(" acc-q'z "), QStringLiteral("Q'Z-1"), USD));
    EXPECT_EQ(byKod->GetID(), account->GetID());

    // The duplicates offered for linking: the other banks, not the bank itself.
    TFormBanks *link = OpenList<TFormBanks>(100, QVariant::fromValue(IDToStr(bank->GetID())));
    // Two banks are stored. List 100 is opened with the identifier of the first one as text and
    // leaves that bank out, so 200 remains.
    EXPECT_EQ(SortedColumn(link, QStringLiteral("Kod")), QStringList{QStringLiteral("200")});
}

TEST_F(BankForms, BankButtonsOfTheAccountListActOnTheCurrentRowsCode)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *first = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    TpdBanks *second = AddBank(QStringLiteral("BKB"), QStringLiteral("Второй"));
    AddAccount(org, QStringLiteral("ACC1"), USD, first->GetID());
    AddAccount(org, QStringLiteral("ACC2"), USD, second->GetID());

    TFormOrgBankAcc *list = OpenList<TFormOrgBankAcc>(1, QVariant::fromValue(org));
    TDataSet *data = list->ListController().GridDataSet();
    // Finds a row by its account number each time it is needed, because a row number kept from
    // before may no longer fit after edits and posts.
    const auto rowOf = [&](const char *number) {
        return data->FindRow(QStringLiteral("BankAcc"), QString::fromLatin1(number));
    };

    // The currency's look-up lists codes and names under their captions and the cell shows the code;
    // the organisation's lists names first.
    TGridView *grid = list->Grid();
    const int currency = grid->FindColumn(QStringLiteral("CurrencyId"));
    EXPECT_EQ(grid->Column(currency).ListCaptions,
              (QStringList{QStringLiteral("Код"), QStringLiteral("Наименование")}));
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("OrgId"))).ListCaptions,
              (QStringList{QStringLiteral("Наименование"), QStringLiteral("Код")}));
    ASSERT_TRUE(grid->SetCurrentSourceRow(rowOf("ACC1")));
    // The cell is taken from the row the view marks as current and not from the row number of the
    // dataset, since the order on screen may differ from the order of the source.
    const QModelIndex cell = grid->Model()->index(grid->Table()->currentIndex().row(), currency);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("USD"));
    // The delegate is asked for the editor directly, so the drop-down can be examined without
    // starting an edit in the grid. The unique_ptr deletes it, and Qt then takes it off its parent
    // by itself.
    const std::unique_ptr<QWidget> editor(grid->Table()->itemDelegateForIndex(cell)->createEditor(
        grid->Table()->viewport(), QStyleOptionViewItem(), cell));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    const QAbstractItemModel *choices = combo->view()->model();
    ASSERT_EQ(choices->columnCount(), 2);
    EXPECT_EQ(choices->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Код"));
    EXPECT_EQ(choices->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    // The entry is looked up by the identifier of the currency, while the cell and the first
    // column show its code. A negative index would mean that USD is not offered at all.
    const int usd = combo->findData(IDVar(USD));
    ASSERT_GE(usd, 0);
    EXPECT_EQ(choices->index(usd, 0).data().toString(), QStringLiteral("USD"));
    EXPECT_EQ(choices->index(usd, 1).data().toString(), QStringLiteral("Доллар США"));
    // Reads the current object anew at each call. The test moves between rows, and a pointer kept
    // from the first row would go on checking the wrong account.
    const auto account = [&] { return dynamic_cast<TpdOrgBankAcc *>(list->ListController().CurrentObject()); };
    ASSERT_TRUE(list->Grid()->SetCurrentSourceRow(rowOf("ACC1")));
    data->Edit();
    // Typing a code ends in EAbort on purpose: the field would otherwise write into the bank
    // record shared by its accounts. The text is kept aside and can be read from
    // BankKodCellText().
    EXPECT_THROW(data->FieldByName(QStringLiteral("Bank.Kod"))->SetAsString(QStringLiteral("NEW")), EAbort);
    EXPECT_EQ(list->BankKodCellText(), QStringLiteral("NEW"));

    // The pick pressed on the second row is filtered by that row's code, not
    // by what was typed on the first.
    const int kodColumn = list->Grid()->FindColumn(QStringLiteral("Bank.Kod"));
    // The signal is sent for the row of ACC2 while ACC1 is current and still holds the typed
    // "NEW". The form has to move to the clicked row first, so the picker is asked with BKB, the
    // code stored there.
    emit list->Grid()->columnButtonClicked(kodColumn, rowOf("ACC2"));
    EXPECT_EQ(pickers.asked.value(0), QStringLiteral("ID list 2 filter BKB commit no"));
    // The pick moved the current row, and the following steps all act on that row. If it were
    // still ACC1, they would change the wrong account.
    ASSERT_EQ(account()->BankAcc(), QStringLiteral("ACC2"));

    // "Редактировать банк" opens the row's own bank and keeps its code.
    RunWithModal<TFormBankDlg, int>(
        [&](TFormBankDlg *d) {
            EXPECT_EQ(d->GetEditMode(), int(emEdit));
            // The card must be opened for the bank found by the code of this row, here BKB, and in
            // edit mode, so no second bank comes into being.
            EXPECT_EQ(d->EditParams()->EditObject->GetID(), second->GetID());
            d->OkButton()->click();
        },
        [&] {
            list->EditBankByKod();
            return 0;
        });
    // OK on the bank card leaves the account linked to the same bank, and the code in the table is
    // unchanged.
    EXPECT_EQ(account()->BankId(), second->GetID());
    EXPECT_EQ(Scalar(QStringLiteral("select Kod from bank where bank_id = ") + IDToStr(second->GetID())).toString(),
              QStringLiteral("BKB"));

    // "Добавить банк" takes the code typed on this row for the new bank; a
    // cancelled card leaves no bank behind.
    EXPECT_THROW(data->FieldByName(QStringLiteral("Bank.Kod"))->SetAsString(QStringLiteral("CKB")), EAbort);
    // Cancel comes first so that both outcomes can be seen from the same typed code: nothing types
    // "CKB" again before the second run, which must still use it.
    RunWithModal<TFormBankDlg, int>([&](TFormBankDlg *d) { d->CancelButton()->click(); },
                                    [&] {
                                        list->AddBankByKod();
                                        return 0;
                                    });
    // Counted in the session of the list, where a bank saved for the card would show even before a
    // commit. The two are AKB and BKB.
    EXPECT_EQ(MakeOwned(TPDList::CreateAll<TpdBanksList>(list->GetSession(), &TpdBanks::Class()))->GetCount(), 2);
    EXPECT_EQ(account()->BankId(), second->GetID());
    RunWithModal<TFormBankDlg, int>(
        [&](TFormBankDlg *d) {
            EXPECT_EQ(d->GetEditMode(), int(emAdd));
            d->OkButton()->click();
        },
        [&] {
            list->AddBankByKod();
            return 0;
        });
    // The account is now linked to the new bank, and the code cell follows it. AKB and BKB keep
    // their own codes, since typing has created a bank and not renamed one.
    EXPECT_EQ(account()->Bank()->Kod(), QStringLiteral("CKB"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("Bank.Kod"))->AsString(), QStringLiteral("CKB"));
    // The row of ACC2 is posted before the next pick moves on to ACC1, so its new bank is saved as
    // a step of its own.
    data->Post();

    // A bank picked on the first row goes into that row.
    pickers.answer = QVariant::fromValue(second->GetID());
    emit list->Grid()->columnButtonClicked(kodColumn, rowOf("ACC1"));
    // The assertion makes sure that the pick went to the clicked row before its bank is compared.
    ASSERT_EQ(account()->BankAcc(), QStringLiteral("ACC1"));
    EXPECT_EQ(account()->BankId(), second->GetID());
    data->Post();
    session->Commit();
    // The joins read the codes through the stored links. ACC1 went from AKB to BKB by the pick and
    // ACC2 from BKB to CKB by the added bank, so a mix-up of the two rows would show in either
    // query.
    EXPECT_EQ(Scalar(QStringLiteral("select b.Kod from org_bank_acc a join bank b on b.bank_id = a.bank_id "
                                    "where a.bank_acc = 'ACC1'"))
                  .toString(),
              QStringLiteral("BKB"));
    EXPECT_EQ(Scalar(QStringLiteral("select b.Kod from org_bank_acc a join bank b on b.bank_id = a.bank_id "
                                    "where a.bank_acc = 'ACC2'"))
                  .toString(),
              QStringLiteral("CKB"));
}

TEST_F(BankForms, AccountListWarnsBeforePostButSavesAndLooksBanksUpByTypedName)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *first = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый банк"));
    AddBank(QStringLiteral("BKB"), QStringLiteral("Второй банк"));
    // Three accounts of one organisation that differ in what is missing: ACC1 has bank and
    // currency, ACC2 has neither, ACC3 has the same bank but another currency. The selections
    // below are told apart by these gaps.
    AddAccount(org, QStringLiteral("ACC1"), USD, first->GetID());
    AddAccount(org, QStringLiteral("ACC2"), TObjectID(), TObjectID());
    AddAccount(org, QStringLiteral("ACC3"), EUR, first->GetID());

    // List 2 selects by organisation and currency. ACC2 has no currency and is still offered for
    // USD, while ACC3 in EUR is left out.
    EXPECT_EQ(
        SortedColumn(OpenList<TFormOrgBankAcc>(2, QVariantList{QVariant::fromValue(org), QVariant::fromValue(USD)}),
                     QStringLiteral("BankAcc")),
        (QStringList{QStringLiteral("ACC1"), QStringLiteral("ACC2")}));
    EXPECT_EQ(
        SortedColumn(OpenList<TFormOrgBankAcc>(8, QVariant::fromValue(first->GetID())), QStringLiteral("BankAcc")),
        (QStringList{QStringLiteral("ACC1"), QStringLiteral("ACC3")}));
    // The 0 in place of an organisation means no restriction by it. ACC2 matches the part "acc"
    // but has no bank, so the code AKB rules it out.
    EXPECT_EQ(SortedColumn(OpenList<TFormOrgBankAcc>(6, QVariantList{QStringLiteral("acc"), QStringLiteral("AKB"), 0}),
                           QStringLiteral("BankAcc")),
              (QStringList{QStringLiteral("ACC1"), QStringLiteral("ACC3")}));

    TFormOrgBankAcc *all = OpenList<TFormOrgBankAcc>(5, 0);
    ASSERT_EQ(all->ListController().GridDataSet()->RecordCount(), 3);
    // The row without a bank is painted silver.
    TDataSet *data = all->ListController().GridDataSet();
    // The hook is an optional function, so it has to be set before the loop calls it.
    ASSERT_TRUE(all->Grid()->RowColorsHook());
    for (int row = 0; row < data->RecordCount(); ++row) {
        const bool noBank =
            data->ValueAt(row, data->FieldByName(QStringLiteral("BankAcc"))).toString() == QLatin1String("ACC2");
        // Comparing two truth values checks both directions: the row of ACC2 has to be silver and
        // every other row must not be.
        EXPECT_EQ(all->Grid()->RowColorsHook()(row).first == TFormOrgBankAcc::SilverColor, noBank) << row;
    }

    // A new row of list 2 takes the organisation and the currency; the three
    // warnings only inform.
    TFormOrgBankAcc *list =
        OpenList<TFormOrgBankAcc>(2, QVariantList{QVariant::fromValue(org), QVariant::fromValue(EUR)});
    list->InsertExecute();
    auto *account = dynamic_cast<TpdOrgBankAcc *>(list->ListController().CurrentObject());
    ASSERT_NE(account, nullptr);
    // The new row takes both values from the pair the list was opened with, before anything is
    // typed.
    EXPECT_EQ(account->OrgId(), org);
    EXPECT_EQ(account->CurrencyId(), EUR);
    // The preset organisation is removed so that all three warnings appear. Number and bank were
    // never filled, and the currency stays at EUR, for which no warning is expected.
    account->SetOrgId(TObjectID());
    list->ListController().GridDataSet()->Post();
    EXPECT_EQ(dialogs.messages, (QStringList{QStringLiteral("Предупреждение: Не заполнена организация"),
                                             QStringLiteral("Предупреждение: Не заполнен номер счета"),
                                             QStringLiteral("Предупреждение: Не заполнен банк")}));
    EXPECT_TRUE(account->HasID()) << "saved as entered";
    // The messages are emptied so that the next comparison sees the warning about the typed name
    // alone.
    dialogs.messages.clear();

    // Typing a bank name: none warns and keeps the bank, one hit takes it.
    list->ListController().GridDataSet()->Edit();
    list->BankNameTyped(QStringLiteral("нет'такого"));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Предупреждение: Банк нет'такого не найден")});
    // The row had no bank before the unknown name was typed, so null here means that nothing was
    // taken.
    EXPECT_TRUE(account->BankId().isNull());
    // The part "перв" fits "Первый банк" and not "Второй банк". With a single hit the bank is
    // taken at once, without a picker.
    list->BankNameTyped(QStringLiteral("перв"));
    EXPECT_EQ(account->BankId(), first->GetID());
    // What is typed into the code column never renames the bank.
    EXPECT_THROW(list->ListController()
                     .GridDataSet()
                     ->FieldByName(QStringLiteral("Bank.Kod"))
                     ->SetAsString(QStringLiteral("ZZZ")),
                 EAbort);
    EXPECT_EQ(list->BankKodCellText(), QStringLiteral("ZZZ"));
    // The text ZZZ is shown in the cell, but the bank it was typed over is still AKB.
    EXPECT_EQ(account->Bank()->Kod(), QStringLiteral("AKB"));
}

TEST_F(BankForms, FrameLooksBanksUpStatesNewAccountsAndRefusesBlockedStates)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *bank = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    // Both names begin with "Перв", so a search for that part has two hits and leads to the
    // picker. The codes differ in their first letter, which leaves "ak" with one hit.
    TpdBanks *second = AddBank(QStringLiteral("BKB"), QStringLiteral("Первая касса"));
    AddAccount(org, QStringLiteral("ACC1"), USD, bank->GetID());
    // Apart from identifier, name and code, this state differs from 902 by the single 1 near the
    // end of the arguments. The checks further down find that 901 refuses a change and 902 allows
    // one.
    Direct(ConditionInsertSQL(901, 6046, QStringLiteral("Закрыт"), QStringLiteral("CLOSED"), 3, 2, 0, 1, 0, 0)
               .trimmed()
               .chopped(1));
    Direct(ConditionInsertSQL(902, 6046, QStringLiteral("Открыт"), QStringLiteral("OPEN"), 3, 2, 0, 0, 0, 0)
               .trimmed()
               .chopped(1));
    // The state a new account starts in; a new database has none of that code.
    Direct(ConditionInsertSQL(903, 6046, QStringLiteral("Действует"), QStringLiteral("NSI_OK"), 3, 2, 0, 0, 0, 0)
               .trimmed()
               .chopped(1));

    // The frame reads the states in the session of the form it sits in.
    TFormBase host;
    host.SetFormSession(session);
    // The frame is declared after the host and so is destroyed before it, which keeps the host
    // from reaching a frame that its unique_ptr still owns.
    std::unique_ptr<TFrameBankParams> frame(TFrameBasecxGrid::Create<TFrameBankParams>(&host));
    host.show();
    frame->show();
    // The number is read from the table and not written as 3, because the column offers every
    // stored state and a new database may bring some of its own.
    const int states = Scalar(QStringLiteral("select count(*) from flow_condition")).toInt();
    const int icons = frame->Grid()->FindColumn(QStringLiteral("ConditionIconIndex"));
    EXPECT_EQ(frame->Grid()->Column(icons).Items.size(), states);
    for (const char *band : {"Описание счета", "Описание банка", "Корреспондентский банк", "Прочее"})
        EXPECT_GE(frame->Grid()->FindBand(QString::fromUtf8(band)), 0) << band;

    TFWPtr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrg(session, org));
    // After this the frame stands on ACC1, the one account of the organisation, and the object
    // returned below is the one the next steps change.
    frame->SetList(accounts.get());
    TpdOrgBankAcc *account = frame->CurrentAccount();
    ASSERT_NE(account, nullptr);

    frame->BankKodTyped(QStringLiteral("zz"));
    EXPECT_EQ(dialogs.messages.value(0), QStringLiteral("Предупреждение: Банк с кодом zz не найден"));
    EXPECT_EQ(account->BankId(), bank->GetID()) << "an unknown code keeps the bank";
    frame->BankNameTyped(QStringLiteral("zz"));
    EXPECT_EQ(dialogs.messages.value(1), QStringLiteral("Предупреждение: Банк zz не найден"));
    EXPECT_TRUE(account->BankId().isNull()) << "an unknown name leaves no bank";
    // One bank has a code with "ak", so it is taken directly. This also gives the account a bank
    // again, which the following cancelled pick must leave alone.
    frame->BankKodTyped(QStringLiteral("ak"));
    EXPECT_EQ(account->BankId(), bank->GetID());
    // A name of several banks: a cancelled pick keeps the bank.
    frame->BankNameTyped(QStringLiteral("перв"));
    // With two hits the frame opens list 3 with the typed part as its filter. No answer is set
    // yet, so the picker acts as if it was cancelled.
    EXPECT_EQ(pickers.asked.value(0), QStringLiteral("ID list 3 filter перв commit no"));
    EXPECT_EQ(account->BankId(), bank->GetID()) << "a cancelled pick keeps the bank";
    pickers.answer = QVariant::fromValue(second->GetID());
    frame->BankNameTyped(QStringLiteral("перв"));
    EXPECT_EQ(account->BankId(), second->GetID());
    EXPECT_EQ(dialogs.messages.size(), 2) << "a pick warns nothing";
    // Puts AKB back as the bank of the account, so that it differs from BKB, which is about to be
    // chosen as the correspondent bank.
    frame->BankKodTyped(QStringLiteral("ak"));
    // The correspondent: the chosen account is kept by its number, the bank
    // by its identifier; both survive the save.
    pickers.answer = QVariant::fromValue(
        AddAccount(AddOrg(QStringLiteral("КОРР")), QStringLiteral("KOR-1"), USD, second->GetID())->GetID());
    // This pick reads the answer as the identifier of an account, the next one as that of a bank.
    // That is why the answer has to be replaced between the two calls.
    frame->PickKorrAccount();
    pickers.answer = QVariant::fromValue(second->GetID());
    frame->PickKorrBank();
    EXPECT_EQ(account->BankAccKor(), QStringLiteral("KOR-1"));
    EXPECT_EQ(account->BankKorrId(), second->GetID());
    frame->Dataset()->Post();
    session->Commit();
    // The query names ACC1 because the correspondent account KOR-1 was stored in the same table
    // just before.
    EXPECT_EQ(Scalar(QStringLiteral("select bank_korr_id from org_bank_acc where bank_acc = 'ACC1'")).toLongLong(),
              second->GetID().toInt());

    // A blocked state refuses a change; nothing is saved.
    account->SetConditionID(TObjectID::fromInt(901));
    account->Save();
    session->Commit();
    // The account is in state 901, which blocks changes, so the request for 902 ends in a hint.
    // The hint holds several parts separated by "|", and the first two, title and text, are
    // compared.
    frame->ChangeState(TObjectID::fromInt(902));
    EXPECT_EQ(hints.value(0).section(QLatin1Char('|'), 0, 1),
              QStringLiteral("Изменение состояния|Изменение состояния запрещено"));
    EXPECT_EQ(Scalar(QStringLiteral("select condition_id from org_bank_acc")).toInt(), 901);
    account->SetConditionID(TObjectID::fromInt(902));
    account->Save();
    // The account now starts from 902 and may go to 901: what counts is whether the present state
    // blocks, not the one asked for. ChangeState() saves by itself, as no Save() stands before the
    // query.
    frame->ChangeState(TObjectID::fromInt(901));
    EXPECT_EQ(Scalar(QStringLiteral("select condition_id from org_bank_acc")).toInt(), 901);

    // A new account gets the state coded "NSI_OK".
    int changes = 0;
    frame->OnChanged = [&] { ++changes; };
    // The frame hands each new account to this function so that its surroundings can fill in the
    // owner, here the organisation.
    frame->OnNewAccount = [&](TpdOrgBankAcc *created) { created->SetOrgId(org); };
    ASSERT_TRUE(frame->RunHandler(QStringLiteral("aInsert")));
    TpdOrgBankAcc *created = frame->CurrentAccount();
    // The frame must have moved on to the inserted account; the old pointer still refers to ACC1
    // and serves for the comparison.
    ASSERT_NE(created, account);
    EXPECT_EQ(created->OrgId(), org);
    // The state is checked by its code, since a new account gets it by "NSI_OK" and not by the
    // number 903 used above.
    EXPECT_EQ(created->Condition()->Code(), QStringLiteral("NSI_OK"));
    // Any number of notifications is accepted. What matters is that an insert reports a change at
    // least once.
    EXPECT_GT(changes, 0);
}

namespace {

// Fixture for the organisation card and the XML exchange. Settings and form files are directed
// into a temporary folder, and messages of the exception handler are gathered in errors, which a
// test can check at its end.
class BankOrg : public OrgTest
{
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        ASSERT_TRUE(registryDir.isValid());
        // The registry is redirected before any form is opened, so that settings saved by the
        // forms stay in the temporary folder. The check above stops the set-up if that folder
        // could not be made.
        rsSetRegistryFolder(registryDir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        FormFolder = registryDir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        // The handler captures this fixture, so TearDown removes it before anything else.
        SetExceptionHandler([this](const QString &message) { errors << message; });
    }
    void TearDown() override
    {
        SetExceptionHandler(nullptr);
        // These are global settings and would otherwise still point to the temporary folder after
        // it has been deleted.
        FormFolder.clear();
        rsSetRegistryFolder(QString());
        OrgTest::TearDown();
    }

    // Takes the session as a parameter and does not commit, unlike the helper of the same name in
    // BankForms, so the caller has to.
    TpdBanks *AddBank(TDMSession *in, const QString &kod, const QString &name)
    {
        auto *bank = New<TpdBanks>(in);
        bank->SetKod(kod);
        bank->SetName(name);
        bank->Save();
        return bank;
    }

    // QTemporaryDir deletes its folder when the fixture is destroyed, which happens after TearDown
    // has turned the paths away from it.
    QTemporaryDir registryDir;
    QStringList errors;
};

} // namespace

TEST_F(BankOrg, TheCardsAccountsPageShowsEditsAndSavesTheAccounts)
{
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"));
    // The organisation is put into the root group because the accounts page is expected to show
    // for it; the check on the tab below relies on this.
    Refer(org->GetID(), Root);
    TpdBanks *bank = AddBank(session, QStringLiteral("AKB"), QStringLiteral("Первый"));
    auto *account = New<TpdOrgBankAcc>();
    account->SetOrgId(org->GetID());
    account->SetBankAcc(QStringLiteral("ACC1"));
    account->SetBankId(bank->GetID());
    account->Save();
    session->Commit();

    // The card receives these settings by address. That is sound because ExecuteEditDialog()
    // returns after the card is closed, while the structure is still in scope.
    TParamsEdit edit;
    edit.EditObject = org;
    edit.EditMode = emEdit;
    edit.Session = session;
    RunWithModal<TFormOrgDlg, int>(
        [&](TFormOrgDlg *d) {
            auto *frame = d->findChild<TFrameBankParams *>();
            ASSERT_NE(frame, nullptr);
            // The frame is itself the page of the tab widget, so its position can be found without
            // knowing the number of the tab.
            const int page = d->Pages()->indexOf(frame);
            EXPECT_EQ(d->Pages()->tabText(page), QStringLiteral("Банковские счета"));
            EXPECT_TRUE(d->Pages()->isTabVisible(page)) << "the root group keeps accounts";
            EXPECT_EQ(frame->Dataset()->RecordCount(), 1);
            ASSERT_TRUE(frame->RunHandler(QStringLiteral("aInsert")));
            TpdOrgBankAcc *added = frame->CurrentAccount();
            ASSERT_NE(added, nullptr);
            // The organisation of the new account comes from the card, which fills it in when the
            // frame inserts a row.
            EXPECT_EQ(added->OrgId(), d->Org()->GetID());
            added->SetBankAcc(QStringLiteral("ACC2"));
            added->SetBankAccKor(QStringLiteral("KOR-2"));
            // The new account is not posted by the test, so OK on the card has to save the pending
            // row together with the organisation. The count of 2 afterwards is ACC1 and this one.
            d->OkButton()->click();
        },
        [&] { return ExecuteEditDialog(TFormOrgDlg::Class(), &edit); });
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from org_bank_acc")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select bank_acc_kor from org_bank_acc where bank_acc = 'ACC2'")).toString(),
              QStringLiteral("KOR-2"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BankOrg, AccountsTravelWithTheirBanksThroughTheXmlExchange)
{
    auto *by = New<TpdCountry>();
    by->SetName(QStringLiteral("Беларусь"));
    by->Save();
    auto *minsk = New<TpdCity>();
    minsk->SetName(QStringLiteral("Минск"));
    minsk->SetCountryID(by->GetID());
    minsk->Save();
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"), QStringLiteral("100"));
    TpdOrg *plain = NewOrg(QStringLiteral("Бета"));
    TpdBanks *bank = AddBank(session, QStringLiteral("AKB"), QStringLiteral("Первый 'банк'"));
    // The bank gets a city but no country here, yet after the import its country is checked too,
    // so the country has to follow from the city.
    bank->SetCityId(minsk->GetID());
    bank->SetSwift(QStringLiteral("AKBBBY2X"));
    bank->SetBik(QStringLiteral("BIK7"));
    bank->Save();
    // The two accounts are opposites: ACC1 has a currency and a bank, ACC2 has neither, so the
    // export must cope with both missing values.
    for (const auto &[number, currency, withBank] :
         {std::tuple{"ACC1", USD, true}, std::tuple{"ACC2", TObjectID(), false}}) {
        auto *account = New<TpdOrgBankAcc>();
        account->SetOrgId(org->GetID());
        account->SetBankAcc(QString::fromLatin1(number));
        account->SetName(QStringLiteral("Счет ") + QString::fromLatin1(number));
        account->SetCurrencyId(currency);
        if (withBank)
            account->SetBankId(bank->GetID());
        account->Save();
    }
    session->Commit();

    // The second organisation has no accounts and is exported along with the first, so that the
    // count of 1 below shows its element being left out.
    QByteArray data = OrgsXmlData(ExportOrgsXml(session, {org->GetID(), plain->GetID()}));
    const QString text = QString::fromUtf8(data);
    EXPECT_TRUE(text.contains(QStringLiteral("<acc kod=\"ACC1\" name=\"Счет ACC1\" currency=\"USD\">")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Bik>BIK7</Bik>")));
    EXPECT_EQ(text.count(QStringLiteral("<bankacc>")), 1) << "none for an organisation without accounts";

    // Into another database, the second account's currency unknown there.
    data.replace("currency=\"\"", "currency=\"XXX\"");
    // The other database has its own identifiers, so nothing can be matched by number and the
    // import has to find country, city and currency by name or code.
    TSDSession *other = OpenOtherDatabase();
    auto *otherBy = New<TpdCountry>(other);
    // The name is stored in capitals, while the exported one is "Беларусь". The check of the
    // country further down passes only if case is ignored in the match.
    otherBy->SetName(QStringLiteral("БЕЛАРУСЬ"));
    otherBy->Save();
    auto *otherMinsk = New<TpdCity>(other);
    otherMinsk->SetName(QStringLiteral("Минск"));
    otherMinsk->SetCountryID(otherBy->GetID());
    otherMinsk->Save();
    other->Commit();
    ImportOrgsXml(other, data);
    TFWPtr<TpdOrgBankAcc> first(New<TpdOrgBankAcc>(other));
    ASSERT_TRUE(first->LoadByBankAcc(QStringLiteral("ACC1")));
    EXPECT_EQ(first->Currency()->Kod(), QStringLiteral("USD"));
    EXPECT_EQ(first->Bank()->Name(), QStringLiteral("Первый 'банк'"));
    EXPECT_EQ(first->Bank()->Bik(), QStringLiteral("BIK7"));
    EXPECT_EQ(first->Bank()->Swift(), QStringLiteral("AKBBBY2X"));
    // Comparing with the identifier of the city made here shows that the import used the existing
    // record and did not add a second "Минск".
    EXPECT_EQ(first->Bank()->CityId(), otherMinsk->GetID());
    EXPECT_EQ(first->Bank()->CountryId(), otherBy->GetID());
    TFWPtr<TpdOrgBankAcc> second(New<TpdOrgBankAcc>(other));
    ASSERT_TRUE(second->LoadByBankAcc(QStringLiteral("ACC2")));
    EXPECT_TRUE(second->CurrencyId().isNull()) << "an unknown currency code imports no currency";
    EXPECT_TRUE(second->BankId().isNull());

    // Present account numbers are skipped, hidden ones too; a known bank
    // code is reused.
    ImportOrgsXml(other, data);
    // The state and the update below go into the source database, so ACC1 is hidden there when the
    // file is read back into it. A search that passes over hidden accounts would add ACC1 a second
    // time.
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, name, icon_index, type_condition, "
                          "type_object) values (777, 'Скрыт', 1, 1, 2)"));
    Direct(QStringLiteral("update org_bank_acc set condition_id = 777 where bank_acc = 'ACC1'"));
    ImportOrgsXml(session, data);
    TSDSession *third = other;
    // The source database still has its two accounts and its one bank, so neither the hidden
    // number nor the known code AKB was added again.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from org_bank_acc")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from bank")).toInt(), 1);
    TFWPtr<TpdOrgBankAccList> imported(TPDList::CreateAll<TpdOrgBankAccList>(third, &TpdOrgBankAcc::Class()));
    // The other database has taken the same file twice and still holds two accounts, one for each
    // number.
    EXPECT_EQ(imported->GetCount(), 2);
}

// The list of accounting operation types and its card: insert and edit in
// their transactions, the settings grid with its pickers and formula editor.

#include "../orgs/org_forms_fixture.h"

#include "accounts/fin_balance_article.h"
#include "books/fin_small_books.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "modal_run.h"
#include "operations/fin_formula_form.h"
#include "operations/fin_type_calc.h"
#include "operations/fin_type_calc_forms.h"
#include "processes/fin_process.h"
#include "sql/sql_object.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>

// The list of a user who may not edit the current type.
class TFormTypeCalcNoRight : public TFormTypeCalc
{
    Q_OBJECT
    FORM_CLASS(TFormTypeCalcNoRight, TFormTypeCalc)

public:
    explicit TFormTypeCalcNoRight(QWidget *owner = nullptr) : TFormTypeCalc(owner) {}

protected:
    // Derives from the list's own behaviour, so the answer about the record right is the one thing
    // that differs. CreateBehaviour below gives it to the form in place of the inherited one.
    class TNoRight : public TFormBehaviour<TFormTypeCalcNoRight, TFormTypeCalc::TBehaviour>
    {
    public:
        using TFormBehaviour::TFormBehaviour;
        bool HasRecordRight() override { return false; }
    };
    std::unique_ptr<TListBehaviour> CreateBehaviour() override { return std::make_unique<TNoRight>(this); }
};

namespace {

// Seeds types, counts rows and drives the modal windows of these tests. A command that shows the
// card blocks until the card closes, so whatever a test does with the card happens in a callback.
// WithEditor is called from inside a WithCard callback, which nests the formula editor's loop in
// that of the card.
class TypeCalcForms : public FinPickerFormsTest
{
protected:
    // The short name is the first three characters of name: "Возврат" is stored with "Воз". The
    // identifier is read after Save, for use as a reference in other records.
    TObjectID NewType(double kod, const QString &name)
    {
        TFWPtr<TpdFinTypeCalc> type(TFWObject::Create<TpdFinTypeCalc>(session));
        type->SetKod(kod);
        type->SetName(name);
        type->SetShortName(name.left(3));
        type->Save();
        return type->GetID();
    }

    int Count(const QString &table, const QString &condition = QStringLiteral("0=0")) { return Rows(table, condition); }

    // Runs the list's command with the card, acted on by act once it is the
    // active modal window (a card still open after 5 s is hidden).
    static void WithCard(const std::function<void()> &command, const std::function<void(TFormTypeCalcDlg *)> &act)
    {
        // The timers' lambdas hold references to these locals. That works because command returns
        // after the card has closed, and the timers are destroyed together with the locals.
        bool acted = false;
        QTimer poll;
        // Polling, unlike a single shot, copes with a card that appears late or after some other
        // modal window: a tick that finds no card does nothing and the next one looks again.
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *card = qobject_cast<TFormTypeCalcDlg *>(QApplication::activeModalWidget());
            if (!card || acted)
                return;
            // Both the flag and the stop come before act, because act may open the formula editor,
            // whose nested loop goes on delivering timer events. Otherwise act could be started a
            // second time on the same card.
            acted = true;
            poll.stop();
            act(card);
        });
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            // Hides whichever modal window is on top, the formula editor included. Hiding a
            // running dialog ends its loop, so a step that leaves the window open does not block
            // the test run for good.
            if (QWidget *window = QApplication::activeModalWidget())
                window->hide();
        });
        poll.start();
        safety.start(5000);
        command();
        // Catches a command that came back without showing a card; the checks inside act would
        // then have been skipped unnoticed.
        EXPECT_TRUE(acted);
    }

    // The button of the column of field on the card's current row, with
    // the formula editor acted on by act.
    static void WithEditor(TFormTypeCalcDlg *card, const QString &field,
                           const std::function<void(TFormFormulaSum *)> &act)
    {
        // RunWithModal is used here in its form that returns a result, so the lambda gives back a
        // 0 that nobody reads. The click itself blocks until the editor is closed, so the cell can
        // be checked right after this call.
        RunWithModal<TFormFormulaSum, int>(act, [&] {
            ClickButton(card, field);
            return 0;
        });
    }

    static void Head(TFormTypeCalcDlg *card, const QString &field, const QString &text)
    {
        // Writes to the head dataset, not to the edit widget. The head holds the type itself,
        // while the rows of its settings are in the dataset returned by Settings.
        card->DatasetHead()->FieldByName(field)->SetAsString(text);
    }

    static TDataSet *Settings(TFormTypeCalcDlg *card) { return card->ListController().Dataset(); }
};

} // namespace

TEST_F(TypeCalcForms, TheNodeOpensTheListAndAProcessSeesItsOwnType)
{
    // The tree row names the form and its library as text, so the name must also be found in the
    // form registry, and the card's name among the dialogs, as the next two checks require.
    EXPECT_EQ(Scalar(QStringLiteral("select form || '|' || dll from tree where num = 12019")).toString(),
              QStringLiteral("TFormTypeCalc|finance"));
    EXPECT_NE(FindFormClass(QStringLiteral("TFormTypeCalc")), nullptr);
    EXPECT_NE(FindDialogForm(QStringLiteral("TFormTypeCalcDlg"), true), nullptr);

    NewType(1, QStringLiteral("Оплата"));
    const TObjectID sale = NewType(2, QStringLiteral("Продажа"));
    TFWPtr<TpdFinProcessIn> process(TFWObject::Create<TpdFinProcessIn>(session));
    process->SetKod(QStringLiteral("SALE"));
    process->SetName(QStringLiteral("Продажа"));
    process->SetTypeCalcId(sale);
    process->Save();
    // A process with no type: filtering by it has to give an empty list, not the unfiltered one.
    TFWPtr<TpdFinProcessIn> bare(TFWObject::Create<TpdFinProcessIn>(session));
    bare->SetKod(QStringLiteral("NONE"));
    bare->Save();

    auto *all = Open<TFormTypeCalc>();
    EXPECT_EQ(all->windowTitle(), QStringLiteral("Типы финансовых расчётов (учетные операции)"));
    EXPECT_EQ(VisibleCaptions(all->Grid()), QStringList({"Наименование", "Сокращение", "Код", "Описание"}));
    EXPECT_EQ(SortedColumn(all, QStringLiteral("Name")), QStringList({"Оплата", "Продажа"}));

    // The process's identifier as the opener's filter value, with or without a list number.
    struct Case
    {
        int list;
        QVariant filter;
        QStringList names;
    };
    // Two types are stored, so a filter that was ignored would show "Оплата" as well. The
    // identifier has to work both as plain text and as the single element of a list.
    const Case cases[] = {
        {0, IDToStr(process->GetID()), {QStringLiteral("Продажа")}},
        {2, IDToStr(process->GetID()), {QStringLiteral("Продажа")}},
        {0, QVariantList{IDToStr(process->GetID())}, {QStringLiteral("Продажа")}},
        {0, IDToStr(bare->GetID()), {}},
        // Text that is no identifier filters nothing into the statement.
        {0, QStringLiteral("1) or (1=1"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SortedColumn(Open<TFormTypeCalc>(c.list, c.filter), QStringLiteral("Name")), c.names)
            << c.filter.toString().toStdString() << " list " << c.list;

    // Picked by "id" with the process as the filter: the process's type comes back.
    QVariant picked;
    const auto pick = [&] {
        return TFormBaseDBGrid::SelectRecordEx(TFormTypeCalc::Class(), QStringLiteral("id"), picked, nullptr, 0,
                                               IDToStr(process->GetID()), QString(), true, false, QString(), session,
                                               true, nullptr);
    };
    // OK is pressed without moving to a row first. The filter leaves one row, "Продажа", so the
    // current row is the one expected back.
    const bool chosen =
        RunWithModal<TFormTypeCalc, bool>([](TFormTypeCalc *picker) { picker->OkButton()->click(); }, pick);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(IDFromValue(picked), sale);
}

// OK keeps the stored type with its settings; a closed card, and a lock
// that fails, leave no type behind (in a transaction of the list's own or
// in the opener's).
TEST_F(TypeCalcForms, InsertKeepsTheTypeOnlyWhenTheCardSaysOk)
{
    auto *list = Open<TFormTypeCalc>();
    for (bool autoCommit : {false, true}) {
        list->GridParams()->AutoCommit = autoCommit;
        WithCard([&] { list->InsertExecute(); }, [](TFormTypeCalcDlg *card) { card->reject(); });
        // Were the type still pending in this session, the commit would make it permanent. A count
        // of zero after it therefore shows that the type was taken back, not just left
        // uncommitted.
        session->Commit();
        EXPECT_EQ(Count(QStringLiteral("fin_type_calc")), 0) << autoCommit;
    }

    // AutoCommit is still true here, left so by the last pass of the loop, and the counts below
    // are taken with no session commit before them.
    WithCard([&] { list->InsertExecute(); },
             [&](TFormTypeCalcDlg *card) {
                 EXPECT_EQ(card->GetEditMode(), emAdd);
                 Head(card, QStringLiteral("Kod"), QStringLiteral("7"));
                 Head(card, QStringLiteral("Name"), QStringLiteral("Поступление"));
                 EXPECT_EQ(card->edName->maxLength(), 250);
                 EXPECT_EQ(card->edShortName->maxLength(), 20);
                 TDataSet *rows = Settings(card);
                 // The setting is posted while the type is still being added. Both must be in the
                 // database after OK, joined by the type's identifier.
                 rows->Append();
                 rows->FieldByName(QStringLiteral("FormulaOb"))->SetAsString(QStringLiteral("Сум"));
                 rows->Post();
                 card->OkButton()->click();
             });
    EXPECT_EQ(Count(QStringLiteral("fin_type_calc"), QStringLiteral("kod = 7 and name = 'Поступление'")), 1);
    // The formula is entered as "Сум" and stored as "psum". FormulaOb is the one filled here, and
    // the side becomes 2, which the card's side column shows as "Кт".
    EXPECT_EQ(Count(QStringLiteral("fin_balance_setting s join fin_type_calc t on t.type_calc_id = s.type_calc_id"),
                    QStringLiteral("t.kod = 7 and s.formula_ob = 'psum' and s.type_dk = 2")),
              1);
    // The list is not reopened: it must already show the new type and have it as the current row,
    // from which the code 7 is read.
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList({"Поступление"}));
    EXPECT_EQ(list->ListController().Dataset()->FieldByName(QStringLiteral("Kod"))->AsFloat(), 7);
}

// A lock that fails stops the insert before the card, and the stored type
// goes again, in a transaction of the list's own or in the opener's.
TEST_F(TypeCalcForms, AFailedLockLeavesNoTypeBehind)
{
    // Every stored type is dated tomorrow: the lock finds it changed since.
    session->Commit();
    // The trigger acts on the row that InsertExecute itself stores, so the conflict arises within
    // one session and needs no second user.
    Direct(QStringLiteral("create trigger fin_type_calc_late for fin_type_calc before insert as begin "
                          "new.changetime = dateadd(1 day to current_timestamp); end"));
    for (bool autoCommit : {true, false}) {
        // Messages pile up over the passes; without this the second pass would count two instead
        // of one.
        dialogs.messages.clear();
        auto *list = Open<TFormTypeCalc>();
        list->GridParams()->AutoCommit = autoCommit;
        // A card that shows is closed again; the watch ends with the loop.
        bool cardShown = false;
        // WithCard does not fit here, since it expects a card to show and this test passes when
        // none does. Rejecting a card that shows after all keeps InsertExecute from blocking the
        // test.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *card = qobject_cast<TFormTypeCalcDlg *>(QApplication::activeModalWidget())) {
                cardShown = true;
                card->reject();
            }
        });
        watch.start(10);
        list->InsertExecute();
        session->Commit();
        // The three results belong together: no card, one warning, and no type left after the
        // session's commit.
        EXPECT_FALSE(cardShown) << autoCommit;
        EXPECT_EQ(dialogs.messages.size(), 1) << autoCommit;
        EXPECT_TRUE(dialogs.messages.value(0).startsWith(QStringLiteral("Предупреждение: "))) << autoCommit;
        EXPECT_EQ(Count(QStringLiteral("fin_type_calc")), 0) << autoCommit;
    }
}

TEST_F(TypeCalcForms, EditNeedsTheRecordRightAndOkCommits)
{
    NewType(3, QStringLiteral("Возврат"));

    auto *list = Open<TFormTypeCalc>();
    // Closed with a change: the question answered "No".
    dialogs.answers = {mrNo};
    WithCard([&] { list->EditExecute(); },
             [](TFormTypeCalcDlg *card) {
                 EXPECT_EQ(card->GetEditMode(), emEdit);
                 EXPECT_EQ(card->edName->text(), QStringLiteral("Возврат"));
                 Head(card, QStringLiteral("Name"), QStringLiteral("Возврат товара"));
                 card->reject();
             });
    // The comparison is for the whole name, so a stored "Возврат товара" would not be counted.
    EXPECT_EQ(Count(QStringLiteral("fin_type_calc"), QStringLiteral("name = 'Возврат'")), 1);
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Сохранить изменения?"));

    // The same change again, this time confirmed with OK. It is looked for in the table and in the
    // open list, which has to show the new name without being opened anew.
    WithCard([&] { list->EditExecute(); },
             [](TFormTypeCalcDlg *card) {
                 Head(card, QStringLiteral("Name"), QStringLiteral("Возврат товара"));
                 card->OkButton()->click();
             });
    EXPECT_EQ(Count(QStringLiteral("fin_type_calc"), QStringLiteral("name = 'Возврат товара'")), 1);
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList({"Возврат товара"}));

    // The view shows the card read-only.
    WithCard([&] { list->ViewExecute(); },
             [](TFormTypeCalcDlg *card) {
                 EXPECT_EQ(card->GetEditMode(), emView);
                 EXPECT_TRUE(card->IsReadOnly());
                 card->reject();
             });

    // Without the record right: the warning, no card.
    auto *refused = Open<TFormTypeCalcNoRight>();
    // Makes sure the list stands on a record, so that the refusal below comes from the missing
    // right and not from an empty list.
    ASSERT_NE(refused->ListController().CurrentObject(), nullptr);
    // Called directly, not through WithCard, because no card may open; one that did would block
    // here with nothing to close it.
    refused->EditExecute();
    // The full list of messages is compared, so the edits and the view before this must not have
    // raised a warning either.
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Предупреждение: Нет прав на редактирование данной записи")});
}

// A setting needs a formula; the formula cells open the editor, which
// writes the cell whose button opened it; the pickers fill the accounts and
// the line type.
TEST_F(TypeCalcForms, TheCardsSettingsTakeFormulasAccountsAndLineTypes)
{
    NewType(4, QStringLiteral("Расход"));
    TFWPtr<TpdBalanceArticle> account(TFWObject::Create<TpdBalanceArticle>(session));
    account->SetKod(QStringLiteral("60.1"));
    account->SetName(QStringLiteral("Поставщики"));
    account->SetGlBookAcc(QStringLiteral("60.1"));
    account->SetModified(true);
    account->Save();
    TFWPtr<TpdPrimaryDocArticle> lineType(TFWObject::Create<TpdPrimaryDocArticle>(session));
    lineType->SetKod(12);
    lineType->SetShortName(QStringLiteral("ТОВ"));
    lineType->Save();

    auto *list = Open<TFormTypeCalc>();
    QString refusal;
    QStringList sides;
    bool stayedOpen = false;
    WithCard([&] { list->EditExecute(); },
             [&](TFormTypeCalcDlg *card) {
                 TDataSet *rows = Settings(card);
                 // The side is shown but not chosen by the user: its column is read-only, and the
                 // value follows from the formula that is filled, as the check for tdkDebet
                 // further down shows.
                 const TGridColumn side = card->Grid()->Column(card->Grid()->FindColumn(QStringLiteral("TypeDK")));
                 EXPECT_TRUE(side.ReadOnly);
                 for (const TGridLookupItem &item : side.Items)
                     sides << item.Value.toString() + QLatin1Char('=') + item.Text;
                 rows->Append();
                 rows->FieldByName(QStringLiteral("Sign"))->SetAsString(QStringLiteral("-"));
                 // The row has a sign and no formula, so the post is refused. It stays in editing,
                 // and the steps below go on filling this same row.
                 refusal = Refusal([&] { rows->Post(); });
                 EXPECT_TRUE(rows->IsEditing());
                 // OK with the refused row keeps the card open.
                 card->OkButton()->click();
                 // Has to be read inside the callback: by the time WithCard returns, the card is
                 // closed in any case.
                 stayedOpen = card->isVisible();

                 WithEditor(card, QStringLiteral("FormulaSr"), [](TFormFormulaSum *editor) {
                     editor->Edit()->setText(QStringLiteral("Сум-СумНДС"));
                     editor->OkButton()->click();
                 });
                 // Text typed before Cancel must not reach the cell, so FormulaOb stays empty and
                 // the side is decided by FormulaSr alone.
                 WithEditor(card, QStringLiteral("FormulaOb"), [](TFormFormulaSum *editor) {
                     editor->Edit()->setText(QStringLiteral("СумУч"));
                     editor->CancelButton()->click();
                 });
                 EXPECT_EQ(rows->FieldByName(QStringLiteral("FormulaSr"))->AsString(), QStringLiteral("Сум-СумНДС"));
                 EXPECT_EQ(rows->FieldByName(QStringLiteral("FormulaOb"))->AsString(), QString());
                 EXPECT_EQ(rows->FieldByName(QStringLiteral("TypeDK"))->AsInteger(), int(tdkDebet));

                 // The scripted picker hands out its answers in order, so the account has to be
                 // asked for first and the line type second. Swapping the two clicks would give
                 // each picker the other's identifier.
                 pickers->answers = {IDToStr(account->GetID()), IDToStr(lineType->GetID())};
                 ClickButton(card, QStringLiteral("BalanceArticleObKod"));
                 ClickButton(card, QStringLiteral("PrimaryDocArticleShortName"));
                 EXPECT_EQ(rows->FieldByName(QStringLiteral("BalanceArticleObKod"))->AsString(),
                           QStringLiteral("60.1"));
                 EXPECT_EQ(rows->FieldByName(QStringLiteral("PrimaryDocArticleShortName"))->AsString(),
                           QStringLiteral("ТОВ"));
                 // Nothing here posts the row after the refusal, so OK has to post it before
                 // storing, and now succeeds because a formula is there.
                 card->OkButton()->click();
             });
    EXPECT_EQ(refusal, QStringLiteral("Задайте формулу!"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(sides, QStringList({"0=", "1=Дт", "2=Кт"}));
    // Compares the tail of the record, which belongs to the two clicks: 12002 for the account,
    // then 12001 for the line type. Books asked for earlier do not matter.
    EXPECT_EQ(pickers->books.mid(pickers->books.size() - 2), QList<int>({12002, 12001}));
    // "Сум-СумНДС" is stored as "psum-psumnds", and the side tdkDebet as 1. The coalesce accepts
    // the cancelled formula either as null or as an empty string.
    EXPECT_EQ(Count(QStringLiteral("fin_balance_setting"),
                    QStringLiteral(
                        "formula_sr = 'psum-psumnds' and coalesce(formula_ob, '') = '' and znak = '-' and type_dk = 1 "
                        "and balance_article_ob_id = ") +
                        IDToStr(account->GetID()) + QStringLiteral(" and primary_doc_article_id = ") +
                        IDToStr(lineType->GetID())),
              1);
}

#include "tst_type_calc_forms.moc"

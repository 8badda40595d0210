// The expense budget's list and its dialog of one year: adding copies the
// last year, the dialog refuses duplicates and a cancel leaves the database
// as it was.

#include "fin_forms_fixture.h"

#include "articles/fin_smeta.h"
#include "articles/fin_smeta_forms.h"
#include "dataset/pd_list_dataset.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "modal_run.h"
#include "ref_fixture.h"

#include <QAction>
#include <QPushButton>

namespace {

// Checks the budget list and its modal dialog of one year, from seeded rows through the dialog to
// the table. Articles and budget rows are saved through the session, then the list's add or edit
// command opens the dialog. RunWithModal takes two callbacks: the second opens the dialog and the
// first works on it while it is open. The rows are counted after it has closed, so the tests judge
// what OK or a cancel left behind.
class SmetaForms : public FinFormsTest
{
protected:
    TObjectID Article(const QString &kod)
    {
        auto *article = TFWObject::Create<TpdArticle>(session);
        article->SetKod(kod);
        article->SetName(QStringLiteral("Статья ") + kod);
        article->Save();
        return article->GetID();
    }

    // Fills just the first quarter and does not commit. The tests that edit a dialog row put their
    // sums in the second quarter, which tells them apart from the seeded rows.
    void Row(int year, TObjectID article, TObjectID currency, double q1)
    {
        auto *row = TFWObject::Create<TpdFinSmeta>(session);
        row->SetYear(year);
        row->SetFinArticleID(article);
        row->SetCurrencyID(currency);
        row->SetPSum1(q1);
        row->Save();
    }

    // The commit would also make permanent anything a dialog had left pending in the session. A
    // count unchanged after a cancel therefore means the changes were really rolled back.
    int Count(const QString &condition)
    {
        session->Commit();
        return Rows(QStringLiteral("fin_smeta"), condition);
    }

    // Looks the action up by object name; findChild gives null when there is none.
    static QAction *MenuAction(TFormSmeta *form, const QString &name) { return form->findChild<QAction *>(name); }
};

} // namespace

TEST_F(SmetaForms, TheListShowsItsColumnsAndMenu)
{
    EXPECT_NE(FindFormClass(QStringLiteral("TFormSmeta")), nullptr);
    EXPECT_NE(FindDialogForm(QStringLiteral("TFormSmetaDlg"), true), nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("select form || '|' || parent_id from tree where num = 12082")).toString(),
              QStringLiteral("TFormSmeta|") + QString::number(FinanceFolderID));
    auto *form = Open<TFormSmeta>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Смета раходов"));
    // The full list is compared, so a moved, added or renamed column fails here.
    EXPECT_EQ(VisibleCaptions(form->Grid()),
              QStringList({"Вал.", "Код фин. статьи", "Наименование фин. статьи", "Год", "1 Квартал", "2 Квартал",
                           "3 Квартал", "4 Квартал", "Годовая"}));
    ASSERT_NE(MenuAction(form, QStringLiteral("aEditSmeta")), nullptr);
    EXPECT_EQ(MenuAction(form, QStringLiteral("aEditSmeta"))->text(), QStringLiteral("Редактировать смету"));
    EXPECT_EQ(MenuAction(form, QStringLiteral("aAddSmeta"))->text(), QStringLiteral("Добавить смету"));
}

TEST_F(SmetaForms, AddingCopiesTheLastYearAndOkCommitsIt)
{
    const TObjectID rent = Article(QStringLiteral("2:01"));
    const TObjectID tax = Article(QStringLiteral("2:02"));
    // 2023 has one row and 2024 has two, so the two rows expected in the new year can only match a
    // copy of 2024.
    Row(2023, rent, BYN, 1);
    Row(2024, rent, BYN, 5);
    Row(2024, tax, USD, 9);
    auto *form = Open<TFormSmeta>();

    // Cancel rolls the copy back.
    RunWithModal<TFormSmetaDlg, int>([](TFormSmetaDlg *dlg) { dlg->reject(); },
                                     [&] {
                                         form->AddSmeta();
                                         return 0;
                                     });
    EXPECT_EQ(Count(QStringLiteral("years = 2025")), 0);

    // The starting values differ from the expected ones, so the checks below fail if the dialog
    // callback never ran.
    QString shownYear;
    int shownRows = -1;
    RunWithModal<TFormSmetaDlg, int>(
        [&](TFormSmetaDlg *dlg) {
            shownYear = dlg->YearEdit()->text();
            shownRows = dlg->Rows()->GetCount();
            dlg->OkButton()->click();
        },
        [&] {
            form->AddSmeta();
            return 0;
        });
    // The new year is the last one with rows plus one: 2024 gives 2025.
    EXPECT_EQ(shownYear, QStringLiteral("2025"));
    EXPECT_EQ(shownRows, 2);
    EXPECT_EQ(Count(QStringLiteral("years = 2025")), 2);
    // The source year keeps both rows: they are copied, not moved.
    EXPECT_EQ(Count(QStringLiteral("years = 2024")), 2);
}

TEST_F(SmetaForms, TheDialogRefusesADuplicateAndTakesTheSameArticleInAnotherCurrency)
{
    const TObjectID rent = Article(QStringLiteral("2:01"));
    Row(2024, rent, BYN, 5);
    auto *form = Open<TFormSmeta>();
    // The list has to stand on a 2024 row, since the edit command opens the dialog for the current
    // row's year.
    ASSERT_TRUE(form->ListController().Dataset()->Locate(QStringLiteral("Year"), 2024));
    RunWithModal<TFormSmetaDlg, int>(
        [&](TFormSmetaDlg *dlg) {
            TDataSet *rows = dlg->ListController().Dataset();
            rows->Append();
            EXPECT_EQ(rows->FieldByName(QStringLiteral("Year"))->AsInteger(), 2024);
            // Article and currency are entered by their codes. With the year taken from the dialog
            // they repeat the seeded row 2024, 2:01, BYN.
            rows->FieldByName(QStringLiteral("FinArticleKod"))->SetAsString(QStringLiteral("2:01"));
            rows->FieldByName(QStringLiteral("CurrencyKod"))->SetAsString(QStringLiteral("BYN"));
            EXPECT_ANY_THROW(rows->Post());
            // The refused row stays in editing, so it can be corrected and posted again without a
            // second Append.
            EXPECT_TRUE(rows->IsEditing());
            EXPECT_EQ(dialogs.messages, QStringList({QStringLiteral("Ошибка: Такая запись уже существует.")}));
            // Changing just the currency is enough, so a duplicate means the same year, article
            // and currency together.
            rows->FieldByName(QStringLiteral("CurrencyKod"))->SetAsString(QStringLiteral("USD"));
            rows->FieldByName(QStringLiteral("PSum2"))->SetAsFloat(7);
            rows->Post();
            dlg->OkButton()->click();
        },
        [&] {
            form->EditSmeta();
            return 0;
        });
    // USD is stored under the id -840.
    EXPECT_EQ(Count(QStringLiteral("years = 2024 and currency_id = -840 and p_sum2 = 7")), 1);
    EXPECT_EQ(Count(QStringLiteral("years = 2024")), 2);
}

TEST_F(SmetaForms, AFailedSaveKeepsTheDialogOpenAndCancelLeavesTheDatabaseAsItWas)
{
    const TObjectID rent = Article(QStringLiteral("2:01"));
    Row(2023, rent, BYN, 1);
    Row(2024, rent, BYN, 5);
    session->Commit();
    // The seeded rows are committed before the table is altered. From here on the database refuses
    // a second-quarter sum of 1000 or more, a rule the dialog's own posting does not apply.
    Direct(QStringLiteral("alter table fin_smeta add constraint fin_smeta_small check (p_sum2 < 1000)"));
    auto *form = Open<TFormSmeta>();
    ASSERT_TRUE(form->ListController().Dataset()->Locate(QStringLiteral("Year"), 2024));
    bool stayedOpen = false;
    int otherYearRows = -1;
    const int result = RunWithModal<TFormSmetaDlg, int>(
        [&](TFormSmetaDlg *dlg) {
            // An exception is turned into a test failure here so that the reject below still runs
            // and closes the modal dialog.
            try {
                // Another year: the rows shown are saved and that year's loaded.
                dlg->YearEdit()->setText(QStringLiteral("2023"));
                // QLineEdit does not emit editingFinished for setText, so the signal is sent by
                // hand, as when the user leaves the field.
                emit dlg->YearEdit()->editingFinished();
                otherYearRows = dlg->Rows()->GetCount();
                TDataSet *rows = dlg->ListController().Dataset();
                rows->Append();
                EXPECT_EQ(rows->FieldByName(QStringLiteral("Year"))->AsInteger(), 2023);
                rows->FieldByName(QStringLiteral("FinArticleKod"))->SetAsString(QStringLiteral("2:01"));
                rows->FieldByName(QStringLiteral("CurrencyKod"))->SetAsString(QStringLiteral("USD"));
                rows->Post();
                // A sum the database refuses when OK saves the rows.
                dlg->Rows()->Item(dlg->Rows()->GetCount() - 1)->SetPSum2(5000);
                dlg->OkButton()->click();
                stayedOpen = dlg->isVisible();
            } catch (const Exception &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            dlg->reject();
        },
        [&] {
            // The dialog runs within this outer transaction, which is not committed here. The save
            // made by the change of year must not outlive the cancel.
            TTransactionGuard outer(session);
            return ShowGridDialog(TFormSmetaDlg::Class(), form->ListController().CurrentObject(), emEdit, session);
        });
    EXPECT_NE(result, erSaved);
    EXPECT_EQ(otherYearRows, 1);
    EXPECT_TRUE(stayedOpen);
    // The failed save is reported among the questions, not the messages.
    EXPECT_TRUE(dialogs.questions.contains(QStringLiteral("Ошибка: Ошибка при сохранении")))
        << dialogs.questions.join(QStringLiteral("; ")).toStdString();
    // The condition holds for every row, so the whole table is counted: the two seeded rows and
    // nothing of the new one.
    EXPECT_EQ(Count(QStringLiteral("0=0")), 2);
}

// "Настройка Банк/Касса" offscreen on an embedded database: the state of its
// buttons by the last rests, computing and deleting rests with the scripted
// question and the refusal, a database error rolled back, and the window's
// placement and date kept for the user.

#include "fin_forms_fixture.h"

#include "banksettings/fin_bank_kassa_form.h"
#include "editors/qrb_edits.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "scripted_dialogs.h"
#include "turnover/fin_money_oborot.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>

namespace {

// Drives the form that computes and deletes cash rests, and compares its buttons and dates with
// the rows committed to the turnover table. Turnovers and rests are written directly into the
// table, then the form is opened in a fresh transaction and worked through its date editor and
// buttons. Answers to its questions are scripted before the click, while database errors are
// collected separately by the fixture. Triggers that make the database refuse rows are added after
// the starting rows, or they would refuse those as well.
class BankKassaForm : public FinFormsTest
{
protected:
    // The base set-up runs first, so the scripted dialogs of this class are the ones in place when
    // the test body starts.
    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
    }

    // The form goes before the base class tears down the session it was created with. The dialogs
    // are withdrawn at the end, before the member they point to is destroyed.
    void TearDown() override
    {
        form.reset();
        FinFormsTest::TearDown();
        SetUserDialogs(nullptr);
    }

    // The year is fixed at 2026, the year of the rows written by the tests.
    static TDateTime Day(int month, int day) { return TDateTime::fromDate(QDate(2026, month, day)); }

    // A turnover (or a rest) of the national currency's cash.
    void Row(int id, int prOborot, const char *dat, double in, double out = 0)
    {
        // pr_oborot tells the two kinds of row apart: 1 is a turnover, 0 a rest. A rest carries
        // its amount in psum_in.
        Direct(QStringLiteral("insert into fin_money_oborot (money_oborot_id, currency_id, pr_oborot, dat, psum_in, "
                              "psum_out, status_mol) values (%1, -933, %2, '%3', %4, %5, 0)")
                   .arg(id)
                   .arg(prOborot)
                   .arg(QString::fromLatin1(dat))
                   .arg(in)
                   .arg(out));
    }

    // Turnovers of January to March and the rests of 01.03.
    void Arrange()
    {
        // The numbers agree with each other: 100 + 50 gives the rest of 150 on 01.03, and the 30
        // paid out on 15.03 leaves 120 for a rest on 01.04.
        Row(1, 1, "2026-01-10", 100);
        Row(2, 1, "2026-02-10", 50);
        Row(3, 0, "2026-03-01", 150);
        Row(4, 1, "2026-03-15", 0, 30);
    }

    TFormConstBankKassa *Open()
    {
        // Rows written behind the session's back are seen by its next transaction.
        session->Commit();
        // The form is owned by the member, and the pointer returned is just for use. Opening again
        // destroys the previous form.
        form.reset(
            static_cast<TFormConstBankKassa *>(TFormConstBankKassa::Class().CreateKeyed(nullptr, "DEF", session)));
        // The unique_ptr deletes the form, so Qt must not delete it on close as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return form.get();
    }

    // What another connection sees: the committed rests as "dd.MM=amount".
    QStringList CommittedRests()
    {
        QStringList rests;
        for (int i = 0;; ++i) {
            // Scalar gives one value, so the rests are fetched one by one with "rows n to n",
            // counted from 1, until nothing comes back. Day and month have no leading zeros: 1
            // February with 100 reads "1.2=100".
            const QVariant row = Scalar(QStringLiteral("select cast(extract(day from dat) as varchar(2)) || '.' || "
                                                       "cast(extract(month from dat) as varchar(2)) || '=' || "
                                                       "cast(psum_in as integer) from fin_money_oborot where "
                                                       "pr_oborot = 0 order by dat, money_oborot_id rows %1 to %1")
                                            .arg(i + 1));
            if (!row.isValid() || row.isNull())
                break;
            rests << row.toString();
        }
        return rests;
    }

    void Type(const QString &text)
    {
        // QLineEdit emits textEdited for the user's typing but not for setText, so it is sent by
        // hand. The state of the buttons follows from it.
        form->DateEdit()->setText(text);
        emit form->DateEdit()->textEdited(text);
    }

    // A trigger that refuses the rows of the condition.
    void Fail(const QString &when, const QString &condition)
    {
        // The exception and the trigger have fixed names, so this can be called once in a test.
        // The condition uses NEW or OLD to pick the rows refused, and rows the test itself writes
        // later are refused too.
        Direct(QStringLiteral("CREATE EXCEPTION test_no_rests 'остатки запрещены'"));
        Direct(QStringLiteral("CREATE TRIGGER test_no_rests FOR fin_money_oborot %1 AS BEGIN IF (%2) THEN "
                              "EXCEPTION test_no_rests; END")
                   .arg(when, condition));
    }

    // The database error dialog showed the refusal; the action ended silently.
    void ExpectShownOnce()
    {
        // Exactly one dialog is expected. The list is emptied at the end, so that a test can cause
        // a second error and check it in the same way.
        ASSERT_EQ(ui.dialogs.size(), 1);
        EXPECT_TRUE(ui.dialogs.first().contains(QStringLiteral("остатки запрещены")))
            << ui.dialogs.first().toStdString();
        EXPECT_TRUE(errors.isEmpty());
        ui.dialogs.clear();
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TFormConstBankKassa> form;
};

} // namespace

TEST_F(BankKassaForm, RegisteredWithItsNodeAndControls)
{
    const TFormClass *formClass = FindFormClass(QStringLiteral("TFormConstBankKassa"));
    ASSERT_NE(formClass, nullptr);
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormConstBankKassa")),
              QStringLiteral("Настройка Банк/Касса"));
    EXPECT_EQ(formClass->GetTreeID(), 12042);
    EXPECT_EQ(formClass->GetPackageName(), QStringLiteral("fin_.bpl"));
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from tree where num = 12042 and form = 'TFormConstBankKassa'")).toInt(),
        1)
        << "a new database has the node";

    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройка Банк/Касса"));
    auto *label = form->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Дата последних расчитанных остатков по Банк/Касса"));
    EXPECT_EQ(form->NewButton()->text(), QStringLiteral("Расчитать новые остатки"));
    EXPECT_EQ(form->NewButton()->objectName(), QStringLiteral("bbNew"));
    EXPECT_TRUE(form->NewButton()->isDefault());
    EXPECT_EQ(form->DeleteButton()->text(), QStringLiteral("Удаление последних остатков"));
    EXPECT_EQ(form->DeleteButton()->objectName(), QStringLiteral("bbDelete"));
}

TEST_F(BankKassaForm, WithoutRestsOnlyAnEnteredDateEnablesComputing)
{
    // There is a turnover but no rest, so the form has no last date to start from.
    Row(1, 1, "2026-01-10", 100);
    Open();
    // A date value of 0 stands for no date, both in the form and in its editor.
    EXPECT_EQ(form->LastDate().value(), 0);
    EXPECT_EQ(form->DateEdit()->Date().value(), 0);
    EXPECT_FALSE(form->DeleteButton()->isEnabled());
    EXPECT_FALSE(form->NewButton()->isEnabled());
    Type(QStringLiteral("01.02.2026"));
    EXPECT_TRUE(form->NewButton()->isEnabled());
    Type(QStringLiteral("01.02.20"));
    EXPECT_FALSE(form->NewButton()->isEnabled()) << "no whole date";

    Type(QStringLiteral("01.02.2026"));
    form->NewButton()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The rest on 01.02 takes in the turnover of 10.01, hence 100.
    EXPECT_EQ(CommittedRests(), QStringList{QStringLiteral("1.2=100")}) << "computed and committed";
    EXPECT_EQ(form->LastDate(), Day(2, 1));
    // The date in the editor is now that of the last rests, which disables computing again.
    EXPECT_FALSE(form->NewButton()->isEnabled());
    EXPECT_TRUE(form->DeleteButton()->isEnabled());
}

TEST_F(BankKassaForm, NewRestsOnALaterDateAndTheRefusalOfAnEarlierOne)
{
    Arrange();
    Open();
    EXPECT_EQ(form->LastDate(), Day(3, 1));
    EXPECT_EQ(form->DateEdit()->Date(), Day(3, 1)) << "the editor shows the last date";
    EXPECT_TRUE(form->DeleteButton()->isEnabled());
    EXPECT_FALSE(form->NewButton()->isEnabled()) << "the last date itself";

    // An earlier date does not disable the button. The refusal comes from the click, which
    // compares the date with that of the last rests.
    Type(QStringLiteral("01.02.2026"));
    EXPECT_TRUE(form->NewButton()->isEnabled());
    form->NewButton()->click();
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Ошибка: Введенная дата меньше даты последних расчитанных остатков: ") +
                          session->DateToStrSession(Day(3, 1))});
    EXPECT_EQ(CommittedRests(), QStringList{QStringLiteral("1.3=150")}) << "nothing computed";

    Type(QStringLiteral("01.04.2026"));
    form->NewButton()->click();
    // The count is still one: the later date brought no new message.
    EXPECT_EQ(dialogs.messages.size(), 1);
    // The new rest is the previous 150 less the 30 paid out on 15.03. The older rest stays beside
    // it.
    EXPECT_EQ(CommittedRests(), (QStringList{QStringLiteral("1.3=150"), QStringLiteral("1.4=120")}));
    EXPECT_EQ(form->LastDate(), Day(4, 1));
    EXPECT_EQ(form->DateEdit()->Date(), Day(4, 1));
    EXPECT_FALSE(form->NewButton()->isEnabled());
}

TEST_F(BankKassaForm, DeletingTheLastRestsAsksFirst)
{
    Arrange();
    // A second rest is written directly, so that deleting has an earlier one to fall back to.
    Row(5, 0, "2026-04-01", 120);
    Open();
    ASSERT_EQ(form->LastDate(), Day(4, 1));

    // The answer has to be set before the click, as the question is asked within it.
    dialogs.answers = {mrNo};
    form->DeleteButton()->click();
    const QString question = QStringLiteral("Вопрос: Удалить остатки на дату: ") + session->DateToStrSession(Day(4, 1));
    EXPECT_EQ(dialogs.questions, QStringList{question});
    EXPECT_EQ(CommittedRests(), (QStringList{QStringLiteral("1.3=150"), QStringLiteral("1.4=120")}));

    dialogs.answers = {mrYes};
    form->DeleteButton()->click();
    EXPECT_EQ(dialogs.questions, (QStringList{question, question}));
    EXPECT_EQ(CommittedRests(), QStringList{QStringLiteral("1.3=150")}) << "deleted and committed";
    // The form turns to the rest before the deleted one, so the next click would delete that of
    // 01.03.
    EXPECT_EQ(form->LastDate(), Day(3, 1));
    EXPECT_EQ(form->DateEdit()->Date(), Day(3, 1));
    EXPECT_TRUE(form->DeleteButton()->isEnabled());

    // With the last rest gone the form is back in the state without rests: no date and nothing to
    // delete.
    dialogs.answers = {mrYes};
    form->DeleteButton()->click();
    EXPECT_TRUE(CommittedRests().isEmpty());
    EXPECT_EQ(form->LastDate().value(), 0);
    EXPECT_FALSE(form->DeleteButton()->isEnabled());
    // The three left are the January, February and March turnovers.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_money_oborot")).toInt(), 3) << "turnovers stay";
}

TEST_F(BankKassaForm, ADatabaseErrorWhileComputingIsShownAndRolledBack)
{
    Arrange();
    // Called after Arrange, whose own rest would otherwise be refused. Turnovers can still be
    // inserted.
    Fail(QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.pr_oborot = 0"));
    Open();

    // Computed again on the day of the last rests, they are deleted before
    // the new ones fail to be written: the deletion is undone too.
    Type(QStringLiteral("01.03.2026"));
    // The button stays disabled on that day; the handler is run as a click runs it.
    EXPECT_FALSE(form->NewButton()->isEnabled());
    // Qt ignores click() on a disabled button, hence the direct call. The false result shows that
    // the handler did not run to its end.
    EXPECT_FALSE(Guarded([this] { form->NewClick(); }));
    ExpectShownOnce();
    // This commit would keep a deletion still pending in the session, so finding the rest of 01.03
    // afterwards proves the rollback.
    session->Commit();
    EXPECT_EQ(CommittedRests(), QStringList{QStringLiteral("1.3=150")}) << "nothing of the attempt stays";

    Type(QStringLiteral("01.04.2026"));
    form->NewButton()->click();
    ExpectShownOnce();
    session->Commit();
    EXPECT_EQ(CommittedRests(), QStringList{QStringLiteral("1.3=150")});
    // The failed attempt must not move the form on to 01.04.
    EXPECT_EQ(form->LastDate(), Day(3, 1));
}

TEST_F(BankKassaForm, ADatabaseErrorWhileDeletingIsShownAndKeepsTheRests)
{
    Arrange();
    // A delete trigger sees the row as OLD. Turnovers are not affected by the condition.
    Fail(QStringLiteral("BEFORE DELETE"), QStringLiteral("OLD.pr_oborot = 0"));
    Open();
    dialogs.answers = {mrYes};
    form->DeleteButton()->click();
    ExpectShownOnce();
    session->Commit();
    EXPECT_EQ(CommittedRests(), QStringList{QStringLiteral("1.3=150")});
    EXPECT_EQ(form->LastDate(), Day(3, 1));
}

TEST_F(BankKassaForm, PlacementAndDateAreKeptForTheUser)
{
    Arrange();
    Open();
    form->SetLeft(40);
    form->SetTop(50);
    form->resize(420, 170);
    // The date is just typed, with nothing computed, so what is restored later is the editor's
    // content and not the date of a rest.
    Type(QStringLiteral("05.04.2026"));
    form->close();
    form.reset();

    // The form is built by hand because Open also shows it, and showing replaces the restored date
    // with that of the last rests.
    form.reset(static_cast<TFormConstBankKassa *>(TFormConstBankKassa::Class().CreateKeyed(nullptr, "DEF", session)));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // The storage is loaded first, then the saver takes the properties from it.
    form->rsStorage->Load();
    form->rsPropSaver->LoadProperties();
    EXPECT_EQ(form->DateEdit()->Date(), Day(4, 5));
    EXPECT_TRUE(form->rsPropSaver->PlacementRestored());
    EXPECT_EQ(form->Width(), 420);
    EXPECT_EQ(form->Height(), 170);
    // Shown, the editor turns to the last rests again.
    form->show();
    // The typed 05.04 gives way to 01.03, the date of the only rest in the table.
    EXPECT_EQ(form->DateEdit()->Date(), Day(3, 1));
}

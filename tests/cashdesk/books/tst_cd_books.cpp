// The cash desk's reference books offscreen: their registration and
// columns, the numbered lists and searches by typed text (upper-cased and
// bound), the services' checks before a post, the payment types' columns
// for administrators, and the card transactions of the working period
// edited through the transaction card.

#include "fin_forms_fixture.h"

#include "books/cd_books_forms.h"
#include "form_registry.h"
#include "fw_pdlist.h"
#include "fw_user_dialogs.h"
#include "kassabooks/fin_kassa_books.h"
#include "cashdesk_module.h"
#include "shell_session.h"
#include "shell_users.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Opens the service, payment type and card transaction books over rows the tests write themselves,
// then checks their captions, found rows, refusals and modal card. CashBooksTest adds the cash
// desk module to the shared form fixture, swaps in a dialog object that keeps messages, and can
// change the user's membership of the administrators' group. Rows are committed before a book is
// opened on them, and rights or the working period are set before the form that should follow
// them. The list number given to Open and FindByValue selects how a book picks its rows.
const TObjectID BooksUsd = TObjectID::fromInt(-840);

// Keeps the messages a form shows.
class KeptMessages : public IUserDialogs
{
public:
    // Every question is answered No and leaves no trace in the kept texts, so a test here can
    // check messages but not questions.
    int Ask(const QString &, const QString &, TMsgKind, int, int) override { return mrNo; }
    void Message(const QString &caption, const QString &text, TMsgKind) override { texts << caption + '|' + text; }
    // A reference to the caller's list, so that list has to outlive this object. Each entry is
    // kept as "caption|text".
    QStringList &texts;
    explicit KeptMessages(QStringList &kept) : texts(kept) {}
};

class CashBooksTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        // The earlier dialog object is remembered so that TearDown can put it back while the
        // fixture's own one still exists.
        previous = UserDialogs();
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        SetUserDialogs(previous);
        FinFormsTest::TearDown();
    }

    QStringList messages;
    // Holds a reference to messages, which therefore has to stay declared before it: members are
    // built in declaration order and destroyed in reverse.
    KeptMessages dialogs{messages};
    IUserDialogs *previous = nullptr;

    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetAdministrator(bool member)
    {
        // The old membership goes first, so the insert below can reuse its fixed id 77 and calling
        // this twice with true gives no duplicate.
        Direct(QStringLiteral("delete from user_group_members where group_id = -2 and member_id = %1")
                   .arg(IDToStr(SessionUser()->GetID())));
        if (member)
            Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (77, -2, %1)")
                       .arg(IDToStr(SessionUser()->GetID())));
        session->Commit();
        // The session user is loaded again after the commit, so forms opened from now on work with
        // the new membership. A form that is already open is not touched.
        SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, SessionUser()->GetID()));
    }

    // Saves and commits one service and returns its id. Without a currency argument the service
    // gets a null currency id, which is the case of "T2" below.
    TObjectID NewService(const QString &kod, const QString &name, TObjectID currency = TObjectID())
    {
        auto service = MakeOwned(New<TpdScsSpUslugi>());
        service->SetKod(kod);
        service->SetName(name);
        service->SetCurrencyId(currency);
        service->Save();
        session->Commit();
        return service->GetID();
    }

    static QStringList Names(TPDList *list, const char *property)
    {
        // Takes ownership of the list, so the result of FindByValue can be passed in directly and
        // is released on return.
        TFWPtr<TPDList> owned(list);
        QStringList names;
        for (int i = 0; i < owned->GetCount(); ++i)
            names << GetPropValueByPath(owned->GetItem(i), QString::fromLatin1(property)).toString();
        return names;
    }
};

} // namespace

// The books are registered under their captions with their numbers,
// packages and revision texts.
TEST_F(CashBooksTest, BooksAreRegistered)
{
    EXPECT_EQ(FormClassRegistry().Caption(TFormScsSpUslugi::Class().ClassName()), QStringLiteral("Услуги"));
    EXPECT_EQ(FormClassRegistry().Caption(TFormTypePay::Class().ClassName()), QStringLiteral("Типы оплат"));
    EXPECT_EQ(FormClassRegistry().Caption(TFormScsSpCreditCheck::Class().ClassName()), QStringLiteral("Карты"));
    EXPECT_EQ(TFormScsSpUslugi::GetTreeID(), 11001);
    EXPECT_EQ(TFormTypePay::GetTreeID(), 6037);
    EXPECT_EQ(TFormScsSpCreditCheck::GetTreeID(), 11008);
    EXPECT_EQ(TFormTypePay::GetPackageName(), QStringLiteral("scs_.bpl"));
    EXPECT_EQ(TFormScsSpUslugi::GetPackageName(), QStringLiteral("scs_sp_.bpl"));
    EXPECT_EQ(TFormTypePay::GetRevision(), QStringLiteral("1"));
    const QString revision = TFormScsSpUslugi::GetRevision();
    EXPECT_TRUE(revision.endsWith(QStringLiteral("1.3"))) << revision.toStdString();
    EXPECT_FALSE(revision.contains(QLatin1Char('$')));
    EXPECT_FALSE(revision.contains(QStringLiteral("revision"), Qt::CaseInsensitive));
    EXPECT_TRUE(TFormScsSpCreditCheck::GetRevision().endsWith(QStringLiteral("$Revision:1.2$")));
}

// "Услуги": the columns, the lists 1, 8 and 9 and the typed searches; a
// priced service needs its currency, a duplicate code only warns.
TEST_F(CashBooksTest, ServicesListsSearchesAndChecks)
{
    NewService(QStringLiteral("S1"), QStringLiteral("Abc service"), BooksUsd);
    NewService(QStringLiteral("T2"), QStringLiteral("Other"));
    auto *list = Open<TFormScsSpUslugi>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Услуги"));
    const QStringList own{"Название", "НДС, %", "Ед. изм.", "Сумма", "Вал.", "Ком., %"};
    QStringList captions = VisibleCaptions(list->Grid());
    // Captions outside the expected set are dropped and the rest keep their order, so this checks
    // that the six columns are visible and in sequence, while further columns do not fail the
    // test.
    captions.removeIf([&](const QString &caption) { return !own.contains(caption); });
    EXPECT_EQ(captions, own);
    EXPECT_EQ(Names(list->FindByValue(8, QStringLiteral("abc")), "Name"), QStringList{"Abc service"});
    // List 9 searches the code and not the name: "t" finds the service with the code T2, whose
    // name is "Other".
    EXPECT_EQ(Names(list->FindByValue(9, QStringLiteral("t")), "Name"), QStringList{"Other"});
    // The quote is part of the searched value. Were the text pasted into the statement, the
    // condition 1=1 would return rows; as a bound value it matches no name.
    EXPECT_EQ(Names(list->FindByValue(8, QStringLiteral("x' or 1=1 --")), "Name"), QStringList());
    // List 1 takes a currency id, so only the service saved with BooksUsd appears and the one
    // without a currency is left out.
    EXPECT_EQ(SortedColumn(Open<TFormScsSpUslugi>(1, QVariant::fromValue(BooksUsd)), QStringLiteral("Name")),
              QStringList{"Abc service"});
    EXPECT_EQ(SortedColumn(Open<TFormScsSpUslugi>(9, QStringLiteral("s")), QStringLiteral("Name")),
              QStringList{"Abc service"});

    list->RunAction(TFormBaseCxGrid::TListAction::Insert, list);
    TDataSet *data = list->ListController().GridDataSet();
    ASSERT_TRUE(data->IsEditing());
    // The code repeats the one of the first service on purpose, to bring up the warning once the
    // sum is in order.
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("S1"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Priced"));
    data->FieldByName(QStringLiteral("PSum"))->SetAsFloat(5);
    EXPECT_EQ(Refusal([&] { data->Post(); }), QStringLiteral("Укажите валюту услуги"));
    // The refused post keeps the row in edit mode, so the same row can be corrected and posted
    // again below.
    EXPECT_TRUE(data->IsEditing());
    // With a sum of 0 the currency is no longer required, so this post goes through although the
    // currency is still empty and the code is a duplicate.
    data->FieldByName(QStringLiteral("PSum"))->SetAsFloat(0);
    EXPECT_EQ(Refusal([&] { data->Post(); }), QString());
    EXPECT_TRUE(messages.contains(QStringLiteral("Внимание|Код не уникален.")));
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_uslugi"), QStringLiteral("kod = 'S1'")), 2);
}

// "Типы оплат": the six items of "Доп. информация"; the administrators'
// columns for administrators only; list 3 and its typed search.
TEST_F(CashBooksTest, PaymentTypesShowTheirAdministratorsColumnsToThemOnly)
{
    auto cash = MakeOwned(New<TpdTypePay>());
    cash->SetShortName(QStringLiteral("CASH"));
    cash->SetName(QStringLiteral("Наличные"));
    cash->Save();
    session->Commit();
    // Set explicitly, so the first half does not depend on the rights the base fixture gives its
    // user.
    SetAdministrator(false);
    auto *list = Open<TFormTypePay>();
    QStringList captions = VisibleCaptions(list->Grid());
    EXPECT_FALSE(captions.contains(QStringLiteral("Тип чека")));
    EXPECT_FALSE(captions.contains(QStringLiteral("Доп. информация")));
    EXPECT_FALSE(captions.contains(QStringLiteral("Созд. инвойс")));
    EXPECT_TRUE(captions.contains(QStringLiteral("в XML")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Доб. в инвойс")));
    // The column is looked up in the grid itself, where it exists with its items even though its
    // caption was not visible to this user.
    const TGridColumn addInf = list->Grid()->Column(list->Grid()->FindColumn(QStringLiteral("TypeAddInf.ValueIndex")));
    QStringList items;
    for (const TGridLookupItem &item : addInf.Items)
        items << item.Text;
    EXPECT_EQ(items,
              (QStringList{"", "Номер БСО", "Фин. документ", "Кредитная карточка", "Банковский чек", "Доп. документ"}));
    // The typed text may stand inside the short name: "as" finds CASH although the name does not
    // begin with it.
    EXPECT_EQ(Names(list->FindByValue(3, QStringLiteral("as")), "ShortName"), QStringList{"CASH"});
    EXPECT_EQ(SortedColumn(Open<TFormTypePay>(3, QStringLiteral("ca")), QStringLiteral("ShortName")),
              QStringList{"CASH"});

    SetAdministrator(true);
    // A new form is opened, since the user was replaced after the first one had been built.
    captions = VisibleCaptions(Open<TFormTypePay>()->Grid());
    for (const char *caption : {"Тип чека", "Не подтв. оплату по типам", "Созд. инвойс", "Доп. информация"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
}

// "Карты": only the transactions of the working period are listed; list 1
// gives the open ones of a currency; insert opens the transaction card.
TEST_F(CashBooksTest, CardTransactionsOfTheWorkingPeriod)
{
    // Saves a transaction of 10 in BooksUsd. The last argument is the amount still left, which
    // decides whether list 1 counts the transaction as open.
    const auto transaction = [&](const char *number, QDate date, double rest) {
        auto check = MakeOwned(New<TpdScsSpCreditCheck>());
        check->SetNumCreditCheck(QString::fromLatin1(number));
        check->SetDatOper(TDateTime::fromDate(date));
        check->SetCurrencyId(BooksUsd);
        check->SetPsumCurr(10);
        check->SetPsumOstCurr(rest);
        check->Save();
    };
    transaction("IN", QDate(2026, 3, 10), 10);
    transaction("LAST", QDate(2026, 3, 31), 0);
    transaction("OUT", QDate(2026, 4, 2), 10);
    session->Commit();
    SetDateWPeriod(TDateTime::fromDate(QDate(2026, 3, 1)), TDateTime::fromDate(QDate(2026, 3, 31)));
    auto *list = Open<TFormScsSpCreditCheck>();
    // Both ends of the period count: LAST lies on 31 March, the last day, and is listed, while OUT
    // on 2 April is not.
    EXPECT_EQ(SortedColumn(list, QStringLiteral("NumCreditCheck")), (QStringList{"IN", "LAST"}));
    // List 1 goes by the remaining amount and not by the period: OUT returns with its rest of 10,
    // and LAST drops out with a rest of 0.
    EXPECT_EQ(SortedColumn(Open<TFormScsSpCreditCheck>(1, IDToStr(BooksUsd)), QStringLiteral("NumCreditCheck")),
              (QStringList{"IN", "OUT"}));

    QStringList groups;
    QString title;
    // The second function opens the card and blocks in it; the first one runs on the open card and
    // must close it, or the call would not return.
    RunWithModal<TFormScsSpCreditCheckDlg, int>(
        [&](TFormScsSpCreditCheckDlg *card) {
            title = card->windowTitle();
            for (const char *group : {"Описание", "Данные ассист", "Карта"})
                if (card->Group(QString::fromUtf8(group)))
                    groups << QString::fromUtf8(group);
            card->reject();
        },
        [&] {
            list->RunAction(TFormBaseCxGrid::TListAction::Insert, list);
            return 0;
        });
    EXPECT_TRUE(title.startsWith(QStringLiteral("Транзакция"))) << title.toStdString();
    EXPECT_EQ(groups, (QStringList{"Описание", "Данные ассист", "Карта"}));

    // The form action shows the current transaction, read-only.
    ASSERT_TRUE(list->ListController().LocateRecord(QStringLiteral("NumCreditCheck"), QStringLiteral("IN")));
    bool readOnly = false;
    QString number;
    RunWithModal<TFormScsSpCreditCheckDlg, int>(
        [&](TFormScsSpCreditCheckDlg *card) {
            readOnly = card->IsReadOnly();
            // The edit is found by its object name. If it were missing, number would stay empty
            // and the comparison after the card closes would fail.
            if (auto *edit = card->findChild<QLineEdit *>(QStringLiteral("edNumCreditCheck")))
                number = edit->text();
            card->reject();
        },
        [&] {
            list->RunAction(TFormBaseCxGrid::TListAction::Form, list);
            return 0;
        });
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(number, QStringLiteral("IN"));
}

// The exchange-rate forms on the offscreen platform: the current rates with
// their blank rows, a currency's rate history and the rate types.

#include "list_form_fixture.h"
#include "nsi_form_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "rates/ref_rate_forms.h"
#include "rates/ref_rates.h"
#include "ref_test_dates.h"
#include "session/shell_constants.h"
#include "shell_constants_list.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

class RateForms : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // The rate forms are opened without the books' list services.
        SetListServices(nullptr);
        Direct(QStringLiteral("insert into kurs_types (id, name, currency_id, kod) "
                              "values (1, 'USD НБ', -840, 2)"));
        Direct(QStringLiteral("insert into kurs_types (id, name, currency_id, kod) "
                              "values (2, 'EUR НБ', -978, 2)"));
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, "
                              "koef, kurs_type_kod, "
                              "kurs_type_id) values (900001, '2026-03-05', -840, 3.3, 1, 1, 2, 1)"));
    }
    void TearDown() override
    {
        CloseForms();
        SetSessionConstants(nullptr);
        ListFormTest::TearDown();
    }
};

} // namespace

TEST_F(RateForms, CurrentRatesShowABlankRowPerTypeWithoutARate)
{
    TFormCurrencyKurs *list = OpenList<TFormCurrencyKurs>();
    QStringList codes = Column(list, QStringLiteral("CurrencyKod"));
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("EUR"), QStringLiteral("USD")}));
    EXPECT_EQ(Column(list, QStringLiteral("KursType.Name")).size(), 2);
    EXPECT_FALSE(list->ListAction(TFormBaseCxGrid::TListAction::Edit)->isEnabled());
    EXPECT_FALSE(list->ListAction(TFormBaseCxGrid::TListAction::Delete)->isEnabled());
    EXPECT_EQ(list->ListAction(TFormBaseCxGrid::TListAction::Form)->text(), QStringLiteral("Курсы по валюте"));
    QStringList menu;
    for (QAction *action : list->MainMenu()->actions())
        menu << action->text();
    EXPECT_TRUE(menu.contains(QStringLiteral("Импорт курсов")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RateForms, HistoryOfOneCurrencyInsertsTheNextDayAndRefusesADuplicate)
{
    SetConstant(QStringLiteral("BASE_CURRENCY"), QStringLiteral("-840"));
    SetSessionConstants(TpdConstantsList::CreateCommon(session));
    TFormCurrencyDetails *list = OpenList<TFormCurrencyDetails>(1, QVariantList{QStringLiteral("-840"), 2});
    EXPECT_EQ(Column(list, QStringLiteral("Kurs")), (QStringList{QStringLiteral("3.3")}));
    // The type of code 2 for USD is its own (id 1): its latest rate is the 5th.
    EXPECT_EQ(list->NextKursDate(), Day(2026, 3, 6));

    TPDListDataset *data = list->ListController().Dataset();
    data->Insert();
    auto *rate = dynamic_cast<TpdCurrencyKurs *>(list->ListController().CurrentObject());
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->Dat(), Day(2026, 3, 6));
    EXPECT_EQ(rate->CurrencyID(), USD);
    EXPECT_EQ(rate->KursTypeKod(), 2);
    EXPECT_EQ(rate->KursTypeID(), TObjectID::fromInt(1));
    EXPECT_DOUBLE_EQ(rate->KursBase(), 1); // the base currency
    EXPECT_TRUE(data->IsEditing());        // posted at once, left in edit state
    data->FieldByName(QStringLiteral("Dat"))->SetAsVariant(QVariant::fromValue(Day(2026, 3, 5)));
    QString refused;
    try {
        data->Post();
    } catch (const Exception &e) {
        refused = e.message();
    }
    EXPECT_EQ(refused, QStringLiteral("На эту дату найден курс"));
    data->Cancel();

    // Opened another way, the history is read-only.
    TFormCurrencyDetails *other = OpenList<TFormCurrencyDetails>(0);
    EXPECT_TRUE(other->IsReadOnly() || other->Grid()->Column(0).ReadOnly);
}

TEST_F(RateForms, RateTypesOfferTheirPickLists)
{
    TFormKursType *list = OpenList<TFormKursType>();
    const int column = list->Grid()->FindColumn(QStringLiteral("TypeOperFin.Name"));
    ASSERT_GE(column, 0);
    const TGridColumn pick = list->Grid()->Column(column);
    QStringList names;
    for (const TGridLookupItem &item : pick.Items)
        names << item.Text;
    EXPECT_EQ(names, TpdKursType::TypeOperFinNames());
    EXPECT_EQ(Column(list, QStringLiteral("Name")).size(), 2);
}

// The day's rates as a person enters them from the current rates: the date
// is required, the type button sets every row's type, typed rates are
// stored, a rate already stored for the date asks before it is replaced, a
// rate left at 0 stores nothing, and only OK commits.
TEST_F(RateForms, DayRatesAreTypedIntoTheGridAndStoredOnOk)
{
    Direct(QStringLiteral("insert into kurs_types (id, name, kod) values (3, 'Коммерческий', 1)"));
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod, "
                          "kurs_type_id) values (900002, '2026-03-05', -978, 3.9, 1, 1, 1, 3)"));
    SetConstant(QStringLiteral("DEFAULT_KURS_TYPE"), QStringLiteral("1"));
    FakePickers pickers;
    pickers.book.form = QStringLiteral("TFormKursType");
    SetReferenceFormServices(&pickers);
    TFormCurrencyKurs *list = OpenList<TFormCurrencyKurs>();

    // Types a rate into the row of a currency, as the grid's cell editor does.
    const auto type = [](TFormCurrencyKursDayAdd *d, const QString &kod, double kurs) {
        const int row = Column(d, QStringLiteral("CurrencyKod")).indexOf(kod);
        ASSERT_GE(row, 0) << kod.toStdString();
        TGridView *grid = d->Grid();
        const QModelIndex cell = grid->Model()->index(row, grid->FindColumn(QStringLiteral("Kurs")));
        ASSERT_TRUE(grid->Model()->flags(cell) & Qt::ItemIsEditable);
        ASSERT_TRUE(grid->Model()->setData(cell, kurs, Qt::EditRole));
    };
    const auto enter = [&](const std::function<void(TFormCurrencyKursDayAdd *)> &act) {
        RunWithModal<TFormCurrencyKursDayAdd, int>(act, [&] {
            list->InsertExecute();
            return 0;
        });
    };
    // "KOD kurs*100 type" of the committed rates of a day.
    const auto committed = [&](const char *date) {
        return Scalar(QStringLiteral("select list(r, ', ') from (select c.kod || ' ' || cast(k.kurs * 100 as integer) "
                                     "|| ' ' || k.kurs_type_id as r from currency_kurs k join currency c on "
                                     "c.currency_id = k.currency_id where k.dat = '%1' order by 1)")
                          .arg(QString::fromLatin1(date)))
            .toString();
    };

    enter([&](TFormCurrencyKursDayAdd *d) {
        EXPECT_EQ(d->edKursType->text(), QStringLiteral("USD НБ")) << "the constant's type";
        EXPECT_EQ(Column(d, QStringLiteral("CurrencyKod")).size(), 2) << "the model currencies";
        pickers.answer = QVariantList{QStringLiteral("3")};
        d->edKursTypeButton->click();
        EXPECT_EQ(pickers.books, QList<int>{6065});
        EXPECT_EQ(d->edKursType->text(), QStringLiteral("Коммерческий"));
        type(d, QStringLiteral("USD"), 3.45);
        type(d, QStringLiteral("EUR"), 4.1);
        EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("*Ежедневные")));
        // Without a date the dialog stays.
        d->OkButton()->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Error: Не введена дата!")});

        d->EdDat->SetDate(Day(2026, 3, 5));
        dialogs.answers = {mrYes};
        d->OkButton()->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(dialogs.questions, (QStringList{QStringLiteral("Подтверждение: По валюте Евро\r\n найден курс на "
                                                             "указанную дату. Заменить?")}));
    EXPECT_EQ(committed("2026-03-05"), QStringLiteral("EUR 410 3, USD 330 1, USD 345 3"));

    // A new day with EUR left at 0: only USD is stored, nothing is asked.
    dialogs.questions.clear();
    enter([&](TFormCurrencyKursDayAdd *d) {
        d->EdDat->SetDate(Day(2026, 3, 6));
        type(d, QStringLiteral("USD"), 3.5);
        d->OkButton()->click();
    });
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(committed("2026-03-06"), QStringLiteral("USD 350 1"));

    // Cancel rolls back.
    enter([&](TFormCurrencyKursDayAdd *d) {
        d->EdDat->SetDate(Day(2026, 3, 7));
        type(d, QStringLiteral("USD"), 3.6);
        dialogs.answers = {mrNo}; // "save the changes?"
        d->CancelButton()->click();
    });
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs"), QStringLiteral("dat = '2026-03-07'")), 0);
    SetReferenceFormServices(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

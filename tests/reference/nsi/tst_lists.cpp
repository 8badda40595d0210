// List forms of the books: rows, adding and editing through the record
// dialogs, list numbers, duplicates hidden from ordinary users, and the
// task-tree nodes of a new database.

#include "list_form_fixture.h"
#include "nsi_form_fixture.h"

#include "form_ref_grid.h"
#include "form_registry.h"
#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/folder_tree_model.h"
#include "list/list_params.h"
#include "rates/ref_currency_dlg.h"
#include "geo/ref_geo.h"
#include "geo/ref_geo_dlg.h"
#include "geo/ref_geo_list.h"
#include "staff/ref_posts.h"
#include "units/ref_units.h"
#include "units/ref_units_list.h"
#include "shell_schema.h"

#include <QCheckBox>
#include <QDir>

namespace {

// Countries, cities and units are saved as objects, posts mostly through the list and its dialog,
// and states by plain SQL. A test thus passes through the user's path just where that path is
// under test.
class ListTest : public ListFormTest
{
protected:
    // A shown list form of the class with a list number and filter value.
    // The texts of a column over the grid's rows.
    TpdCountry *AddCountry(const char *kod, const char *name, TObjectID link = TObjectID())
    {
        // Saved and committed before returning, so a list opened afterwards finds the row. Callers
        // use the returned object for its identifier, as a link target or a filter value. The
        // default link is an empty identifier, which makes a main record.
        auto *country = New<TpdCountry>();
        country->SetKod(QString::fromUtf8(kod));
        country->SetName(QString::fromUtf8(name));
        country->SetLinkID(link);
        country->Save();
        session->Commit();
        return country;
    }

    // Adds a post through the list's insert command and its dialog.
    static void AddPost(TFormPost *list, const QString &name)
    {
        // The second function opens the dialog and waits in it, while the first one works the
        // dialog in the meantime. If the first function did not get the dialog closed,
        // InsertExecute would not return.
        RunWithModal<TFormPostDlg, int>(
            [&](TFormPostDlg *d) {
                Type(d->EditOf(QStringLiteral("Name")), name);
                d->OkButton()->click();
            },
            [&] {
                list->InsertExecute();
                // The zero just satisfies the int result of RunWithModal; nothing reads it.
                return 0;
            });
    }

    // A record state of the posts' node: kind (1 hidden, 2 given to new
    // records), then the flags that forbid (blocked, delete, edit).
    void PostState(qint64 id, const char *name, int kind, int blocked = 0, int noDelete = 0, int noEdit = 0)
    {
        // The object is fixed at 2, as for the posts' states in the grid tests. The statement
        // loses its outer white space and then its last character before it is run. Mind the flag
        // order: delete comes before edit, in the parameters as in the call.
        Direct(ConditionInsertSQL(id, 6023, QString::fromUtf8(name), QString(), kind, 2, 0, blocked, noDelete, noEdit)
                   .trimmed()
                   .chopped(1));
    }
};

} // namespace

TEST_F(ListTest, PostsAreAddedAndEditedThroughTheirDialog)
{
    TFormPost *list = OpenList<TFormPost>();
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 0);
    AddPost(list, QStringLiteral("Кассир"));
    ASSERT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Кассир")});
    EXPECT_EQ(Rows(QStringLiteral("post")), 1) << "committed by the list";
    // The empty code became the identifier.
    const QString kod = Scalar(QStringLiteral("select Kod from post")).toString();
    // An identifier counts in ten-thousandths, so the number from the table is multiplied by 10000
    // before fromRaw: a post_id of 5 gives the raw value 50000. The text of that identifier is
    // what the empty code must have turned into.
    EXPECT_EQ(kod, IDToStr(TObjectID::fromRaw(
                       qint64(Scalar(QStringLiteral("select post_id from post")).toDouble() * 10000))));

    // No row is located first, since the list holds a single post and that is the current one.
    RunWithModal<TFormPostDlg, int>(
        [&](TFormPostDlg *d) {
            Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Старший кассир"));
            d->OkButton()->click();
        },
        [&] {
            list->EditExecute();
            return 0;
        });
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Старший кассир")});
    EXPECT_EQ(Scalar(QStringLiteral("select Name from post")).toString(), QStringLiteral("Старший кассир"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListTest, DuplicateCountriesAreForAdministratorsOnly)
{
    TpdCountry *belarus = AddCountry("BY", "Беларусь");
    AddCountry("BY", "Белоруссия", belarus->GetID());
    EXPECT_EQ(Column(OpenList<TFormCountry>(), QStringLiteral("Name")), QStringList{QStringLiteral("Беларусь")});
    // Set before the second list is opened: the rights are changed between two forms here, not
    // under an open one. The row that appears is "Белоруссия", hidden so far by its link to the
    // main record.
    services.admin = true;
    EXPECT_EQ(OpenList<TFormCountry>()->ListController().GridDataSet()->RecordCount(), 2);
}

TEST_F(ListTest, ListNumbersChooseTheRows)
{
    TpdCountry *belarus = AddCountry("BY", "Беларусь");
    TpdCountry *poland = AddCountry("PL", "Польша");
    // Two cities of one country and one of another, so that a list filtered by country has
    // something to leave out.
    for (const auto &[name, country] :
         {std::pair{"Минск", belarus}, std::pair{"Брест", belarus}, std::pair{"Краков", poland}}) {
        auto *city = New<TpdCity>();
        city->SetName(QString::fromUtf8(name));
        city->SetCountryID(country->GetID());
        city->Save();
    }
    session->Commit();
    // List 3 takes a country's identifier as its filter. The names are sorted before comparing, so
    // the test does not depend on the order in which the list returns them.
    QStringList cities = Column(OpenList<TFormCity>(3, QVariant::fromValue(belarus->GetID())), QStringLiteral("Name"));
    cities.sort();
    EXPECT_EQ(cities, (QStringList{QStringLiteral("Брест"), QStringLiteral("Минск")}));
    // List 2 searches by text: a lower-case part of the name finds "Краков". For the countries
    // below, "pl" occurs in the code PL and not in the name "Польша", so there the code is what
    // matches.
    EXPECT_EQ(Column(OpenList<TFormCity>(2, QStringLiteral("крак")), QStringLiteral("Name")),
              QStringList{QStringLiteral("Краков")});
    EXPECT_EQ(Column(OpenList<TFormCountry>(2, QStringLiteral("pl")), QStringLiteral("Name")),
              QStringList{QStringLiteral("Польша")});
}

TEST_F(ListTest, RatiosOfAUnit)
{
    auto unit = [&](const char *shortName) {
        auto *u = New<TpdEDIZ>();
        u->SetNameShort(QString::fromUtf8(shortName));
        u->SetNameFull(QString::fromUtf8(shortName));
        u->Save();
        return u;
    };
    TpdEDIZ *piece = unit("шт");
    TpdEDIZ *box = unit("кор");
    // The same pair is stored in both directions, so a filter on one unit has to tell the
    // nominator from the denominator. The values are 1 to 1 because the lists are tested, not the
    // arithmetic.
    for (const auto &[nom, denom] : {std::pair{piece, box}, std::pair{box, piece}}) {
        auto *ratio = New<TpdEDIZRecalc>();
        ratio->SetNominatorID(nom->GetID());
        ratio->SetDeNominatorID(denom->GetID());
        ratio->SetNom(1);
        ratio->SetDeNom(1);
        ratio->Save();
    }
    session->Commit();
    EXPECT_EQ(OpenList<TFormEdizRecalc>()->ListController().GridDataSet()->RecordCount(), 2);
    // List 1 keeps the ratios whose nominator is the given unit. For "шт" that is the first pair,
    // with "кор" as denominator; filtering on the wrong side would show "шт".
    EXPECT_EQ(Column(OpenList<TFormEdizRecalc>(1, QVariant::fromValue(piece->GetID())), QStringLiteral("DeNomName")),
              QStringList{QStringLiteral("кор")});
    EXPECT_EQ(OpenList<TFormEDIZ>()->ListController().GridDataSet()->RecordCount(), 2);
}

TEST_F(ListTest, TaskTreeReachesEveryList)
{
    struct Node
    {
        int num;
        const char *form;
    };
    // The tree stores a form's class name as text, so nothing at compile time ties it to the
    // class. Both ends are checked: the node names the form, and the registry can find a class of
    // that name. Renaming a form means changing the tree's data too.
    for (const Node &node : {Node{6009, "TFormCurrency"}, Node{6023, "TFormPost"}, Node{6026, "TFormCountry"},
                             Node{6028, "TFormCity"}, Node{7011, "TFormEDIZ"}, Node{7012, "TFormEdizRecalc"}}) {
        EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = %1").arg(node.num)).toString(),
                  QString::fromLatin1(node.form));
        EXPECT_NE(FindFormClass(QString::fromLatin1(node.form)), nullptr) << node.form;
    }
    EXPECT_EQ(Scalar(QStringLiteral("select parent_id from tree where num = 6023")).toInt(), -1000001);
}

TEST_F(ListTest, CurrenciesKeepTheirCodesUnique)
{
    TFormCurrency *list = OpenList<TFormCurrency>();
    // A new database already has three currencies, USD and EUR among them. The counts below build
    // on that: four after RUB is added.
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 3);
    RunWithModal<TFormCurrencyDlg, int>(
        [&](TFormCurrencyDlg *d) {
            // Typed in lower case on purpose: the warning names USD, so the duplicate is found
            // whatever the case.
            Type(d->EditOf(QStringLiteral("Kod")), QStringLiteral("usd"));
            Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Второй доллар"));
            d->OkButton()->click();
            // A refused OK leaves the dialog open with its fields. The name typed above is not
            // entered again, which is why the ruble ends up as "Второй доллар" further down.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(dialogs.messages.value(0),
                      QStringLiteral("Предупреждение: Валюта USD уже содержится в справочнике"));
            Type(d->EditOf(QStringLiteral("Kod")), QStringLiteral("RUB"));
            Type(d->EditOf(QStringLiteral("KodDigital")), QStringLiteral("643"));
            Type(d->EditOf(QStringLiteral("RoundTo")), QStringLiteral("2"));
            d->findChild<QCheckBox *>(QStringLiteral("cbIsModel"))->setChecked(true);
            d->OkButton()->click();
        },
        [&] {
            list->InsertExecute();
            return 0;
        });
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 4);
    TpdCurrency *rub = TpdCurrency::CreateByKod(session, QStringLiteral("RUB"));
    // A lookup that finds nothing still returns an object, one without an identifier, so this is
    // what tells a found currency from a missing one.
    ASSERT_TRUE(rub->HasID());
    EXPECT_EQ(rub->KodDigital(), 643);
    EXPECT_EQ(rub->IsModel(), 1);
    EXPECT_EQ(rub->Name(), QStringLiteral("Второй доллар"));
    // The nearest binary double to 1.005 lies slightly below it, so plain rounding to two places
    // would give 1.00. RoundSum must return 1.01 with the two places entered in the dialog.
    EXPECT_DOUBLE_EQ(rub->RoundSum(1.005), 1.01);

    // The numbered lists: 1 leaves out the filter's identifiers, 2 is all, 9 the find by value.
    struct Case
    {
        int list;
        QVariant filter;
        int rows;
    };
    // With RUB there are four currencies. List 1 drops the two in the comma-separated filter and
    // leaves two, and list 2 gives the whole four.
    for (const Case &c : {Case{1, IDToStr(USD) + QLatin1Char(',') + IDToStr(EUR), 2}, Case{2, QVariant(), 4},
                          Case{9, QStringLiteral("Евро"), 0}}) {
        TFormCurrency *numbered = OpenList<TFormCurrency>(c.list, c.filter);
        EXPECT_EQ(numbered->ListController().GridDataSet()->RecordCount(), c.rows) << c.list;
        // Checked besides the row count because list 9 returns no rows here: an empty result must
        // still have its columns.
        EXPECT_GE(numbered->ListController().GridDataSet()->FieldCount(), 2) << c.list;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListTest, StatesOfRecordsGuideTheList)
{
    // New posts are "Новая"; a "Закрыта" post may be neither edited nor deleted;
    // a "Удален" post is hidden.
    PostState(901, "Новая", 2);
    // Kind 0 makes an ordinary visible state, and the flags 0, 1, 1 mean not blocked, no deleting,
    // no editing.
    PostState(902, "Закрыта", 0, 0, 1, 1);
    PostState(903, "Удален", 1);
    // Saved through the object and not through the dialog, so that a post can start in a chosen
    // state. The commit follows after both are saved.
    auto post = [&](const char *name, qint64 condition) {
        auto *p = New<TpdPost>();
        p->SetName(QString::fromUtf8(name));
        p->SetConditionID(TObjectID::fromInt(condition));
        p->Save();
    };
    post("Кладовщик", 902);
    post("Уволенный", 903);
    session->Commit();

    TFormPost *list = OpenList<TFormPost>();
    ASSERT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Кладовщик")});
    // Called without RunWithModal, because a refused edit gives a hint and opens no dialog.
    list->EditExecute();
    list->DeleteExecute();
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Редактирование|Редактирование запрещено|3"),
                                  QStringLiteral("Удаление|Удаление запрещено|3")}));
    EXPECT_EQ(Rows(QStringLiteral("post")), 2);
    list->SetShowAllRecords(true);
    EXPECT_EQ(Column(list, QStringLiteral("Name")).size(), 2) << "\"Показать все\" shows the deleted post too";
    list->SetShowAllRecords(false);

    // Nobody chooses a state in the dialog, so the one on the new post comes from the list. The
    // query below joins to the state and expects kind 2, which in node 6023 is state 901.
    AddPost(list, QStringLiteral("Кассир"));
    // The first state of kind 2 (inserted) of the node.
    EXPECT_EQ(
        Scalar(QStringLiteral("select c.type_condition from post p join flow_condition c on "
                              "c.flow_condition_id = p.condition_id where p.Name = 'Кассир' and c.tree_num = 6023"))
            .toInt(),
        2);
}

TEST_F(ListTest, EveryBookHasTheReferenceGridColumnsAndCommands)
{
    // Puts at least one row into flow_condition, so the icon count below is not satisfied by two
    // zeros.
    PostState(911, "Действующая", 0);
    const auto check = [&](TFormBaseCxGrid *list, const char *name) {
        SCOPED_TRACE(name);
        // ASSERT returns from the lambda and not from the test, so the remaining books are still
        // checked after a failure. It also guards the static_cast on the next line.
        ASSERT_NE(dynamic_cast<TFormBaseCxGridNSI *>(list), nullptr);
        auto *book = static_cast<TFormBaseCxGridNSI *>(list);
        TGridView *grid = list->Grid();
        int codes = 0;
        for (int column = 0; column < grid->ColumnCount(); ++column)
            codes += grid->Column(column).FieldName == QLatin1String("Kod");
        EXPECT_EQ(codes, 1) << "one code column, the base's";
        const int icons = grid->FindColumn(QStringLiteral("ConditionIconIndex"));
        ASSERT_GE(icons, 0);
        EXPECT_EQ(grid->Column(icons).Kind, TGridColumnKind::Image);
        EXPECT_EQ(grid->Column(icons).Items.size(),
                  Scalar(QStringLiteral("select count(*) from flow_condition")).toInt());
        EXPECT_NE(book->ShowAllAction(), nullptr);
        EXPECT_NE(book->ConditionAction(), nullptr);
        book->SetShowAllRecords(true);
        EXPECT_TRUE(list->ListController().GridDataSet()->Active())
            << "the hidden-state condition fits the book's table";
    };
    check(OpenList<TFormPost>(), "TFormPost");
    check(OpenList<TFormCountry>(), "TFormCountry");
    check(OpenList<TFormCity>(), "TFormCity");
    check(OpenList<TFormEDIZ>(), "TFormEDIZ");
    check(OpenList<TFormEdizRecalc>(), "TFormEdizRecalc");
    check(OpenList<TFormCurrency>(), "TFormCurrency");
    TGridView *countries = OpenList<TFormCountry>()->Grid();
    // The countries put their own caption on the inherited code column; with one code column per
    // book, this cannot be a second one.
    EXPECT_EQ(countries->Column(countries->FindColumn(QStringLiteral("Kod"))).Caption, QStringLiteral("Код Alpha2*"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListTest, DuplicateCountriesAreListedForLinkingAndLinkedIntoTheMainOne)
{
    TpdCountry *belarus = AddCountry("BY", "Беларусь");
    TpdCountry *copy = AddCountry("BY2", "Белоруссия");
    AddCountry("PL", "Польша");
    AddCountry("BLR", "Беларусь (старая)", belarus->GetID());
    // List 100: the other countries not linked anywhere yet.
    QStringList candidates =
        Column(OpenList<TFormCountry>(100, QVariant(qlonglong(belarus->GetID().toInt()))), QStringLiteral("Name"));
    candidates.sort();
    EXPECT_EQ(candidates, (QStringList{QStringLiteral("Белоруссия"), QStringLiteral("Польша")}));

    TFormCountry *list = OpenList<TFormCountry>();
    // AddLink links into the current row, so the main country has to be located first; without it
    // the check of link_id would test some other record.
    ASSERT_TRUE(list->ListController().LocateID(QVariant(qlonglong(belarus->GetID().toInt()))));
    list->AddLink(copy->GetID());
    EXPECT_EQ(Scalar(QStringLiteral("select link_id from country where kod = 'BY2'")).toLongLong(),
              belarus->GetID().toInt());
    EXPECT_EQ(Column(list, QStringLiteral("Name")), (QStringList{QStringLiteral("Беларусь"), QStringLiteral("Польша")}))
        << "a linked country leaves the list of an ordinary user";
    // The duplicate has left the list by now, so it is named by its identifier and not by a row.
    list->RemoveLink(copy->GetID());
    EXPECT_TRUE(Scalar(QStringLiteral("select link_id from country where kod = 'BY2'")).isNull());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

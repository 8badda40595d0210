// Record dialogs of posts, countries, cities, units and ratios: adding and
// editing through them, the city's code rules and administrator rows, and
// the unit dialog with its ratios.

#include "dlg_fixture.h"
#include "nsi_form_fixture.h"

#include "grid/grid_view.h"
#include "layout_check.h"
#include "test_print.h"
#include "rates/ref_currency.h"
#include "rates/ref_currency_dlg.h"
#include "geo/ref_geo.h"
#include "geo/ref_geo_dlg.h"
#include "staff/ref_posts.h"
#include "units/ref_units.h"
#include "units/ref_units_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <optional>
#include <type_traits>

using DialogTest = DlgTest;

// Run gives its lambda the dialog while it is open, so checks inside see live editors and checks
// after Run see the result code and the database. The test ends the transaction itself: Commit
// after erSaved, Rollback after erCancelled.
TEST_F(DialogTest, PostIsAddedEditedAndLeftAloneOnCancel)
{
    TpdPost *post = New<TpdPost>();
    EXPECT_EQ(Run<TFormPostDlg>(post, emAdd,
                                [&](TFormPostDlg *d) {
                                    // Type emits textEdited as well as setting the text, because
                                    // QLineEdit::setText emits only textChanged and a listener for
                                    // user edits would miss the value.
                                    Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Кассир"));
                                    Type(d->EditOf(QStringLiteral("Rem")), QStringLiteral("смена"));
                                    d->OkButton()->click();
                                }),
              erSaved);
    session->Commit();
    ASSERT_TRUE(post->HasID());
    EXPECT_EQ(Scalar(QStringLiteral("select Name from post")).toString(), QStringLiteral("Кассир"));

    EXPECT_EQ(Run<TFormPostDlg>(post, emEdit,
                                [&](TFormPostDlg *d) {
                                    EXPECT_EQ(d->EditOf(QStringLiteral("Name"))->text(), QStringLiteral("Кассир"));
                                    Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Старший кассир"));
                                    // The answer must be queued before the click: Cancel asks
                                    // about the changed name within click() itself, and the dialog
                                    // is already hidden on the next line. mrNo drops the change.
                                    dialogs.answers = {mrNo};
                                    d->CancelButton()->click();
                                    EXPECT_FALSE(d->isVisible());
                                }),
              erCancelled);
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select Name from post")).toString(), QStringLiteral("Кассир"));
    // The caller's object keeps "Кассир" too, so the text typed into a cancelled dialog must not
    // reach the object handed to Run.
    EXPECT_EQ(post->Name(), QStringLiteral("Кассир"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The country is never entered in the dialog: it comes only from the last argument of Run, the
// identifier as text, which becomes ParamValue of the edit parameters. The second half opens the
// stored city again as an administrator.
TEST_F(DialogTest, CityTakesTheCountryOfItsContextAndCapitalCodes)
{
    auto *belarus = New<TpdCountry>();
    belarus->SetKod(QStringLiteral("BY"));
    belarus->SetName(QStringLiteral("Belarus"));
    belarus->Save();
    session->Commit();

    TpdCity *city = New<TpdCity>();
    const int result = Run<TFormCityDlg>(
        city, emAdd,
        [&](TFormCityDlg *d) {
            EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("Город")));
            EXPECT_FALSE(d->AdminRowsShown());
            TqrbDBEdit *code = d->EditOf(QStringLiteral("CodeSim"));
            EXPECT_EQ(code->toolTip(), QStringLiteral("Вводятся только латинские прописные символы"));
            Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Minsk"));
            code->setFocus();
            // keyClicks sends one key at a time through the editor's own input handling, which
            // Type would bypass with setText. Of "m1s-" the digit and the hyphen are dropped and
            // the letters are raised, leaving "MS".
            QTest::keyClicks(code, QStringLiteral("m1s-"));
            EXPECT_EQ(code->text(), QStringLiteral("MS"));
            emit code->textEdited(code->text());
            d->OkButton()->click();
        },
        IDToStr(belarus->GetID()));
    EXPECT_EQ(result, erSaved);
    session->Commit();
    TpdCity *stored = Load<TpdCity>(city->GetID());
    EXPECT_EQ(stored->CountryID(), belarus->GetID());
    EXPECT_EQ(stored->CodeSim(), QStringLiteral("MS"));
    // Kod equals the symbolic code here because the code was entered after the name. Setting the
    // name last would make it the name plus the country, such as "MinskBelarus".
    EXPECT_EQ(stored->Kod(), QStringLiteral("MS"));

    // Set before the dialog is opened, so that it comes up with the administrator's rows, which
    // the first dialog of this test had to hide. TearDown resets the flag, so it does not leak
    // into other tests.
    DeveloperMode = true;
    Run<TFormCityDlg>(stored, emView, [&](TFormCityDlg *d) {
        EXPECT_TRUE(d->AdminRowsShown());
        EXPECT_EQ(d->EditOf(QStringLiteral("ID"))->text(), IDToStr(stored->GetID()));
        // No answer is queued here, since nothing was edited and there are no changes to ask
        // about.
        d->CancelButton()->click();
    });
}

// "Код симв.*" is required: a city without it is not saved.
TEST_F(DialogTest, ACityWithoutItsCodeIsNotSaved)
{
    // The refused and the accepted save happen in one run of the dialog: the first OK leaves it
    // open, so the same lambda can fill in the code and click again.
    TpdCity *city = New<TpdCity>();
    const int result = Run<TFormCityDlg>(city, emAdd, [&](TFormCityDlg *d) {
        Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Minsk"));
        d->OkButton()->click();
        EXPECT_TRUE(d->isVisible()) << "the card stays open";
        // The refusal arrives through the exception handler that SetUp installs, not as a result
        // code. Comparing the whole list also shows that just one error was raised.
        EXPECT_EQ(errors, QStringList{QStringLiteral("Заполните сначала \"Код симв.\"")});
        // Emptied so that the failure text printed after Run holds only errors of the second
        // attempt.
        errors.clear();
        Type(d->EditOf(QStringLiteral("CodeSim")), QStringLiteral("MSQ"));
        d->OkButton()->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    session->Commit();
    EXPECT_EQ(Load<TpdCity>(city->GetID())->CodeSim(), QStringLiteral("MSQ"));
}

// A card hands the country of the city it adds as an identifier, a list as
// its text: either way the new city is of that country.
TEST_F(DialogTest, ANewCityTakesTheCountryHandedAsIdentifierOrText)
{
    auto *belarus = New<TpdCountry>();
    belarus->SetKod(QStringLiteral("BY"));
    belarus->SetName(QStringLiteral("Belarus"));
    belarus->Save();
    session->Commit();
    // The same country in two variant types: the identifier object itself and its text.
    // SCOPED_TRACE prints the type name, which tells the two passes apart in a failure.
    for (const QVariant &handed : {QVariant::fromValue(belarus->GetID()), QVariant(IDToStr(belarus->GetID()))}) {
        SCOPED_TRACE(handed.typeName());
        TpdCity *city = New<TpdCity>();
        Run<TFormCityDlg>(
            city, emAdd,
            [&](TFormCityDlg *d) {
                // The working copy is checked before anything is typed or saved, so the country
                // must be set while the dialog opens, not during OK.
                auto *shown = dynamic_cast<TpdCity *>(d->WorkingCopy());
                // A failed ASSERT leaves only the lambda, not the test, so the code after Run
                // still executes.
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->CountryID(), belarus->GetID());
                dialogs.answers = {mrNo};
                d->CancelButton()->click();
            },
            handed);
        // Each pass ends without a stored city, so the second one starts from the same data as the
        // first.
        session->Rollback();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A record dialog opens with its first field focused, so that typing goes
// into it; Tab reaches OK and Cancel only after the fields.
TEST_F(DialogTest, ARecordDialogOpensOnItsFirstFieldWithTheButtonsLast)
{
    TpdPost *post = New<TpdPost>();
    Run<TFormPostDlg>(post, emAdd, [&](TFormPostDlg *d) {
        // QWidget::focusWidget gives the child that holds or would get the focus in this window,
        // so the check does not depend on the window being active on the desktop.
        EXPECT_EQ(d->focusWidget(), d->EditOf(QStringLiteral("Name")));
        QList<QWidget *> stops;
        // The focus chain is a ring, so the walk starts after the dialog and ends on coming back
        // to it. Hidden, disabled and non-Tab widgets are skipped, and so are those with a focus
        // proxy, which pass the focus to another widget and are no stops of their own.
        for (QWidget *w = d->nextInFocusChain(); w != d; w = w->nextInFocusChain()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                stops << w;
        }
        QStringList names;
        for (QWidget *w : stops)
            names << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName();
        SCOPED_TRACE(names.join(QLatin1Char(' ')).toStdString());
        // At least one field, OK and Cancel. With fewer stops the first could coincide with one of
        // the buttons, and size() - 2 could fall below zero.
        ASSERT_GE(stops.size(), 3);
        EXPECT_EQ(stops.first(), d->EditOf(QStringLiteral("Name")));
        EXPECT_EQ(stops.at(stops.size() - 2), d->OkButton());
        EXPECT_EQ(stops.last(), d->CancelButton());
        // Space in the first field is a character, not a press of OK.
        QTest::keyClicks(d->focusWidget(), QStringLiteral("Senior cashier"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->EditOf(QStringLiteral("Name"))->text(), QStringLiteral("Senior cashier"));
        dialogs.answers = {mrNo};
        d->CancelButton()->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The words and the rounding by sum are framed groups; the link to another
// currency is an administrator's row whose button picks from the currencies.
// A currency saved under its own code again is no duplicate.
TEST_F(DialogTest, CurrencyDialogGroupsItsFieldsAndShowsTheLinkToAdministratorsOnly)
{
    // Stands in for the real selection forms: a pick returns the USD identifier at once and the
    // number of the requested book is recorded. It is a local object, so the services must be
    // reset before the test returns.
    FakePickers pickers;
    pickers.book.form = QStringLiteral("TFormCurrency");
    pickers.answer = QVariantList{IDToStr(USD)};
    SetReferenceFormServices(&pickers);
    InstallReferencePickHook();
    // The order matters: the administrator's pass runs last, so its name and link are what the
    // final queries find. Nothing is committed between the passes.
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        DeveloperMode = admin;
        TpdCurrency *eur = Load<TpdCurrency>(EUR);
        const int result = Run<TFormCurrencyDlg>(eur, emEdit, [&](TFormCurrencyDlg *d) {
            QHash<QString, QGroupBox *> groups;
            for (QGroupBox *group : d->findChildren<QGroupBox *>())
                groups.insert(group->title(), group);
            // Both titles are asserted first because operator[] of QHash inserts a null pointer
            // for a missing key, and the loops below would then call isAncestorOf through it.
            ASSERT_TRUE(groups.contains(QStringLiteral("Прописью")));
            ASSERT_TRUE(groups.contains(QStringLiteral("Округлять по сумме")));
            for (const char *field : {"Inword1", "Inword5_100", "InwordSum", "InwordSum_100"})
                EXPECT_TRUE(groups[QStringLiteral("Прописью")]->isAncestorOf(d->EditOf(QString::fromLatin1(field))))
                    << field;
            for (const char *field : {"RoundD1", "RoundBound", "RoundD2"})
                EXPECT_TRUE(
                    groups[QStringLiteral("Округлять по сумме")]->isAncestorOf(d->EditOf(QString::fromLatin1(field))))
                    << field;
            EXPECT_EQ(d->EditOf(QStringLiteral("KodDigital"))->text(), QStringLiteral("978"));

            auto *link = qobject_cast<TqrbDBButtonEdit *>(d->EditOf(QStringLiteral("LinkID")));
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(d->AdminRowsShown(), admin);
            // isVisible also needs every parent to be shown, so it can be checked only here, while
            // the dialog is open.
            EXPECT_EQ(link->isVisible(), admin);
            // The pick puts the USD identifier into the link, which the query on link_id finds
            // after the commit.
            if (admin)
                link->ButtonClick();
            // Retyping the same code counts as an edit, so the duplicate check has to leave out
            // the currency being edited. Otherwise OK would find the euro itself and keep the
            // dialog open.
            Type(d->EditOf(QStringLiteral("Kod")), QStringLiteral("EUR"));
            Type(d->EditOf(QStringLiteral("Name")), admin ? QStringLiteral("Евро ЕС") : QStringLiteral("Евро (EUR)"));
            d->OkButton()->click();
            EXPECT_FALSE(d->isVisible()) << "its own code is no duplicate";
        });
        EXPECT_EQ(result, erSaved);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    }
    session->Commit();
    // One entry for two passes: the button is pressed only in the administrator's pass.
    EXPECT_EQ(pickers.books, QList<int>{6009});
    // The euro's identifier is -978, the negative of the digital code 978 shown in the dialog.
    EXPECT_EQ(Scalar(QStringLiteral("select link_id from currency where currency_id = -978")).toInt(), USD.toInt());
    EXPECT_EQ(Scalar(QStringLiteral("select name from currency where currency_id = -978")).toString(),
              QStringLiteral("Евро ЕС"));
    RemoveReferencePickHook();
    SetReferenceFormServices(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogTest, CountryChoosesItsCurrencyFromTheList)
{
    TpdCountry *country = New<TpdCountry>();
    const int result = Run<TFormCountryDlg>(country, emAdd, [&](TFormCountryDlg *d) {
        Type(d->EditOf(QStringLiteral("Kod")), QStringLiteral("DE"));
        Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Германия"));
        // Choose finds the row by the currency's ID, not by its position or text, so the order of
        // the list does not matter. If the row is missing, its ASSERT leaves only Choose, and OK
        // is still clicked.
        Choose(d->LookupOf(QStringLiteral("CurrencyID")), EUR);
        d->OkButton()->click();
    });
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    session->Commit();
    EXPECT_EQ(Load<TpdCountry>(country->GetID())->CurrencyID(), EUR);
}

namespace {

// Saves a unit and leaves the commit to the caller, which must come before the dialog opens if a
// later Rollback is to keep the unit. The divisible mark is stored as the text "1" or "0".
TpdEDIZ *Unit(TFWObject *session, const char *shortName, const char *fullName, bool divisible)
{
    auto *unit = TFWObject::Create<TpdEDIZ>(session);
    unit->SetNameShort(QString::fromUtf8(shortName));
    unit->SetNameFull(QString::fromUtf8(fullName));
    unit->SetFlagDel(divisible ? QStringLiteral("1") : QStringLiteral("0"));
    unit->Save();
    return unit;
}

} // namespace

// The piece starts indivisible with one ratio of 10 to 1 against the box. The ratio is listed but
// locked, ticking the mark unlocks it, and only then is it deleted and the unit saved.
TEST_F(DialogTest, UnitRatiosFollowTheDivisibleMark)
{
    TpdEDIZ *piece = Unit(session, "шт", "штука", false);
    TpdEDIZ *box = Unit(session, "кор", "коробка", true);
    auto *ratio = New<TpdEDIZRecalc>();
    ratio->SetNominatorID(piece->GetID());
    ratio->SetDeNominatorID(box->GetID());
    ratio->SetNom(10);
    ratio->SetDeNom(1);
    ratio->Save();
    session->Commit();

    FakePickers units;
    units.book.form = QStringLiteral("TFormEDIZ");
    SetReferenceFormServices(&units);
    // The guard is declared after the pickers and so is destroyed before them: the services are
    // reset while the object still exists, even if an ASSERT ends the test early.
    auto restore = qScopeGuard([] { SetReferenceFormServices(nullptr); });
    // Runs the filter that the dialog gave the picker as part of a query on one unit: 1 means the
    // unit would be offered, 0 that it is left out. The condition is read at call time, so the
    // base unit button must be clicked first.
    const auto offered = [this, &units](TpdEDIZ *unit) {
        return Scalar(QStringLiteral("select count(*) from ediz where ediz_id = %1 and %2")
                          .arg(unit->GetID().toInt())
                          .arg(units.conditions.value(0)))
            .toInt();
    };
    const int result = Run<TFormEDIZDlg>(piece, emEdit, [&](TFormEDIZDlg *d) {
        EXPECT_EQ(d->RatioGrid()->Model()->rowCount(), 1);
        EXPECT_FALSE(d->DivisibleBox()->isChecked());
        EXPECT_FALSE(d->RatiosEditable());
        // A unit is never its own base.
        d->BaseUnitEdit()->ButtonClick();
        EXPECT_EQ(offered(piece), 0);
        EXPECT_EQ(offered(box), 1);

        // QCheckBox::setChecked emits toggled but not clicked, so the dialog has to react to the
        // state itself. The flag of its unit changes at once, before any save.
        d->DivisibleBox()->setChecked(true);
        EXPECT_TRUE(d->RatiosEditable());
        EXPECT_EQ(d->Unit()->FlagDel(), QStringLiteral("1"));
        d->DeleteRatio();
        EXPECT_EQ(d->RatioGrid()->Model()->rowCount(), 0);
        d->OkButton()->click();
    });
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ediz_recalc")).toInt(), 0);
    EXPECT_EQ(Load<TpdEDIZ>(piece->GetID())->FlagDel(), QStringLiteral("1"));
}

TEST_F(DialogTest, NewUnitGetsARatioThroughTheRatioDialog)
{
    TpdEDIZ *box = Unit(session, "кор", "коробка", true);
    session->Commit();
    TpdEDIZ *unit = New<TpdEDIZ>();
    // Set inside the timer callback and checked at the end. Without it, a callback that never met
    // the ratio dialog could go unnoticed.
    bool ratioShown = false;
    const int result = Run<TFormEDIZDlg>(unit, emAdd, [&](TFormEDIZDlg *d) {
        Type(d->EditOf(QStringLiteral("NameShort")), QStringLiteral("шт"));
        Type(d->EditOf(QStringLiteral("NameFull")), QStringLiteral("штука"));
        d->DivisibleBox()->setChecked(true);
        // Queued before AddRatio, which does not return until the ratio dialog closes. The zero
        // timer fires in the event loop of that nested dialog, when it is the active modal widget;
        // at this point that is still the unit dialog.
        QTimer::singleShot(0, [&] {
            auto *r = qobject_cast<TFormEdizRecalcDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(r, nullptr);
            ratioShown = true;
            Choose(r->LookupOf(QStringLiteral("DeNominatorID")), box->GetID());
            Type(r->EditOf(QStringLiteral("Nom")), QStringLiteral("12"));
            // The first OK must refuse the zero and keep the dialog open. The refusal is shown as
            // a message, which is why the test later looks for "нулю" in dialogs.messages rather
            // than in errors.
            Type(r->EditOf(QStringLiteral("DeNom")), QStringLiteral("0"));
            r->OkButton()->click();
            EXPECT_TRUE(r->isVisible()) << "a zero denominator is refused";
            Type(r->EditOf(QStringLiteral("DeNom")), QStringLiteral("1"));
            r->OkButton()->click();
        });
        d->AddRatio();
        EXPECT_EQ(d->RatioGrid()->Model()->rowCount(), 1);
        d->OkButton()->click();
    });
    EXPECT_TRUE(ratioShown);
    EXPECT_EQ(result, erSaved) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.messages.join(QLatin1Char('\n')).contains(QStringLiteral("нулю")));
    session->Commit();
    ASSERT_TRUE(unit->HasID());
    // Only the box was chosen in the ratio dialog, so the new unit must have become the nominator
    // by itself. With the ratio 12 to 1 a price of 2 becomes 2 * 12 / 1 = 24.
    EXPECT_DOUBLE_EQ(TpdEDIZRecalcList::ConvertPrice(session, unit->GetID(), box->GetID(), 2), 24);
}

TEST_F(DialogTest, CancelledNewUnitLeavesNothing)
{
    Unit(session, "кор", "коробка", true);
    session->Commit();
    TpdEDIZ *unit = New<TpdEDIZ>();
    const int result = Run<TFormEDIZDlg>(unit, emAdd, [&](TFormEDIZDlg *d) {
        Type(d->EditOf(QStringLiteral("NameShort")), QStringLiteral("уп"));
        d->DivisibleBox()->setChecked(true);
        QTimer::singleShot(0, [&] {
            if (auto *r = qobject_cast<TFormEdizRecalcDlg *>(QApplication::activeModalWidget()))
                r->CancelButton()->click();
        });
        // Both answers are queued up front because AddRatio returns only after the ratio dialog
        // has closed, and they are used in this order.
        dialogs.answers = {mrNo, mrNo}; // "Сохранить изменения?" of the ratio, then of the unit
        d->AddRatio(); // saves the new unit first
        d->CancelButton()->click();
        EXPECT_FALSE(d->isVisible());
    });
    // Differs from erCancelled because adding the ratio had already saved the unit. The code tells
    // the caller that the transaction still holds that row, and Rollback is what removes it.
    EXPECT_EQ(result, erCancelledAfterSave);
    session->Rollback();
    // The one row left is the box, which was committed before the dialog opened.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ediz")).toInt(), 1);
}

TEST_F(DialogTest, EveryRecordDialogShowsItsTextsAndEditorsInFullAtEitherFontSize)
{
    DeveloperMode = true; // the administrator's rows show as well
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // Lives for one pass of the loop, so the larger font object is gone before the next pass
        // or test begins. It stays empty in the first pass.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        // The tag is a null pointer that only carries the dialog type: D is deduced from it and it
        // is never dereferenced. One generic lambda can so serve six pairs of record and dialog.
        const auto check = [&](auto *object, auto dialogTag, const char *name) {
            using D = std::remove_pointer_t<decltype(dialogTag)>;
            Run<D>(object, emAdd, [&](D *d) {
                EXPECT_EQ(LayoutProblems(d, QString::fromLatin1(name) + (larger ? "_large" : "")), QStringList())
                    << name;
                // Assigned, not appended, so an answer left unused by one dialog cannot reach the
                // next.
                dialogs.answers = {mrNo};
                d->CancelButton()->click();
            });
            // Freed only after Run has returned, when the dialog no longer works with the object.
            object->Free();
        };
        check(New<TpdPost>(), static_cast<TFormPostDlg *>(nullptr), "post_dialog");
        check(New<TpdCountry>(), static_cast<TFormCountryDlg *>(nullptr), "country_dialog");
        check(New<TpdCity>(), static_cast<TFormCityDlg *>(nullptr), "city_dialog");
        check(New<TpdCurrency>(), static_cast<TFormCurrencyDlg *>(nullptr), "currency_dialog");
        check(New<TpdEDIZ>(), static_cast<TFormEDIZDlg *>(nullptr), "unit_dialog");
        check(New<TpdEDIZRecalc>(), static_cast<TFormEdizRecalcDlg *>(nullptr), "ratio_dialog");
        session->Rollback();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Works and price lists on a new database: the seeded nodes and process,
// the amounts of a line and of a price entry, publishing a price list by
// closing it and the refusal to re-open an older one, the copy, the
// selections, the books and the printed price list.

#include "works_fixture.h"

#include "discounts/inv_discount_forms.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "prices/inv_price_forms.h"
#include "print/print_preview.h"
#include "works/inv_work_forms.h"

#include <QFormLayout>
#include <QLabel>

namespace {

using PriceLists = WorksTest;

} // namespace

TEST_F(PriceLists, ANewDatabaseGivesTheNodesTheirFormsAndThePriceListItsProcess)
{
    using Node = std::pair<int, const TFormClass *>;
    for (const auto &[num, formClass] :
         {Node{18000, &TFormFinEntTypeRaboty::Class()}, Node{18001, &TFormFinEntRaboty::Class()},
          Node{19100, &TFormFinEntTypeCost::Class()}, Node{18003, &TFormFinEntPrice::Class()},
          Node{18005, &TFormFinEntPriceDoc::Class()}, Node{18015, &TFormFinEntPriceDocReport::Class()},
          Node{18009, &TFormFinEntOrgDiscount::Class()}}) {
        TFormTreeNode *node = tree.FindByNum(num);
        ASSERT_NE(node, nullptr) << num;
        // The class is compared by address with what Class() returns, so the node must resolve to
        // that very form class; the streamed number tells which pass of the loop failed.
        EXPECT_EQ(FindTreeFormClass(node), formClass) << num;
    }
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFinEntTypeCost")), QStringLiteral("Тип цены"));
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFinEntPrice")), QStringLiteral("Прайс - лист"));
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinEntPriceDocDlg"), true), nullptr);
    EXPECT_NE(FindReportForm(QStringLiteral("TFormFinEntPriceDocReport")), nullptr);
    // All conditions sit in one query, so a row with the right id but another class or form, or
    // with an empty sequences_id, counts as 0. The id is the fixture's PriceDocProcess, which
    // PriceList() writes into each document it makes.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in where id = -1800501 and pd_class = "
                                     "'TpdFinEntPriceDoc' and form = 'TFormFinEntPriceDocDlg' and sequences_id is "
                                     "not null")),
              1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_out where process_in_id = -1800501 and "
                                     "proc_export = 'TFormFinEntPriceDocReport'")),
              1);
}

TEST_F(PriceLists, ALineAndAPriceEntryComputeTheirVatFromPriceAndRate)
{
    const TObjectID unit = Unit(QStringLiteral("час"));
    const TObjectID work = Work(QStringLiteral("01"), QStringLiteral("Оформление"), unit);
    auto line = MakeOwned(New<TpdFinEntPriceLine>());
    line->SetCostNde(100);
    line->SetPercentNds(20);
    // 20% of 100 is 20, and the price with VAT is 100 + 20 = 120.
    EXPECT_DOUBLE_EQ(line->PsumNds(), 20);
    EXPECT_DOUBLE_EQ(line->PsumSNds(), 120);
    // Amounts are rounded to the national currency.
    line->SetCostNde(10.126);
    EXPECT_DOUBLE_EQ(line->CostNde(), 10.13);
    // The rate is still 20 from above, so setting the price alone has to bring a new VAT: 20% of
    // 10.13 is 2.026, rounded to 2.03.
    EXPECT_DOUBLE_EQ(line->PsumNds(), 2.03);

    auto price = MakeOwned(New<TpdFinEntPrice>());
    price->SetFinEntRabotyId(work);
    // The rate is set before the price here, the reverse of the line above. The amounts must come
    // out the same whichever of the two is set last.
    price->SetPercentNds(20);
    price->SetCostNde(100);
    EXPECT_DOUBLE_EQ(price->PsumNds(), 20);
    EXPECT_DOUBLE_EQ(price->PsumSNds(), 120);
    // The unit is always the work's.
    EXPECT_EQ(price->EdizId(), unit);
    // Setting another unit by hand has no effect while the work stays the same. Changing the work,
    // as done next, is what moves the unit from "час" to "км".
    price->SetEdizId(Unit(QStringLiteral("шт")));
    EXPECT_EQ(price->EdizId(), unit);
    const TObjectID other = Unit(QStringLiteral("км"));
    price->SetFinEntRabotyId(Work(QStringLiteral("02"), QStringLiteral("Перевозка"), other));
    EXPECT_EQ(price->EdizId(), other);
}

TEST_F(PriceLists, ClosingPublishesTheLinesAndOnlyTheLatestReopens)
{
    const TObjectID hour = Unit(QStringLiteral("час"));
    const TObjectID km = Unit(QStringLiteral("км"));
    const TObjectID a = Work(QStringLiteral("A"), QStringLiteral("Оформление"), hour);
    const TObjectID b = Work(QStringLiteral("B"), QStringLiteral("Перевозка"), km);
    TFWPtr<TpdFinEntPriceDoc> first = PriceList(Day(2026, 3, 1), {{a, 100, 20}, {b, 50, 0}});
    ASSERT_TRUE(first->Close());
    session->Commit();
    // The last part is the end date as year * 10000 + month * 100 + day, so 30000101 is 1 January
    // 3000. For work A the two numbers 20 are the rate and the VAT amount; work B has the rate 0
    // and so no VAT.
    EXPECT_EQ(PriceTable(), (QStringList{"A:час:100:20:20:30000101", "B:км:50:0:0:30000101"}));

    // A later price list replaces every entry; a line without a work is published too.
    TFWPtr<TpdFinEntPriceDoc> second = PriceList(Day(2026, 3, 15), {{a, 110, 20}, {TObjectID(), 7, 0}});
    ASSERT_TRUE(second->Close());
    session->Commit();
    // Work B is gone although the second list never mentions it, because closing replaces the
    // table as a whole. The line without a work finds nothing in the left joins and shows "-" for
    // code and unit. For A, 20% of 110 gives 22.
    EXPECT_EQ(PriceTable(), (QStringList{"-:-:7:0:0:30000101", "A:час:110:20:22:30000101"}));

    EXPECT_FALSE(first->IsLatest());
    EXPECT_TRUE(second->IsLatest());
    EXPECT_EQ(Refusal([&] { first->Open(); }), QStringLiteral("Открытие невозможно, существует более поздний прайс"));
    // The second price list was committed before the refused Open(), so this rollback can take
    // back what that attempt began but not the published entries. The two rows counted next are
    // the ones from the second closing.
    session->Rollback();
    EXPECT_EQ(PriceTable().size(), 2);
    second->Open();
    session->Commit();
    // Re-opening the latest list empties the table. The entries of the first list, which is still
    // closed, do not come back in their place.
    EXPECT_TRUE(PriceTable().isEmpty());
}

TEST_F(PriceLists, ACopyTakesTheNextNumberAndTheLinesWithAWork)
{
    const TObjectID a = Work(QStringLiteral("A"), QStringLiteral("Оформление"), Unit(QStringLiteral("час")));
    TFWPtr<TpdFinEntPriceDoc> source = PriceList(Day(2026, 3, 1), {{a, 100, 20}, {TObjectID(), 5, 0}});
    auto copy = MakeOwned(New<TpdFinEntPriceDoc>());
    copy->CopyFrom(source.get());
    // The source took its number from GetNextNumber() and is already stored, so the next free
    // number is one higher. The copy has that number before it is saved itself.
    EXPECT_DOUBLE_EQ(copy->Num(), source->Num() + 1);
    // The source has two lines and the one with a null work is dropped. The assertion also
    // protects Item(0) below from an empty list.
    ASSERT_EQ(copy->GetLines()->GetCount(), 1);
    auto *line = static_cast<TpdFinEntPriceLine *>(copy->GetLines()->Item(0));
    EXPECT_EQ(line->FinEntRabotyId(), a);
    EXPECT_DOUBLE_EQ(line->PsumSNds(), 120);
    // Only the document is saved here, while PriceList() has to call SaveAll() on its lines. The
    // count after the commit therefore shows that saving a copied document writes its lines as
    // well.
    copy->Save();
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_price_line where fin_ent_price_doc_id = ") +
                      IDToStr(copy->GetID())),
              1);
}

TEST_F(PriceLists, TheSelectionsTakeTheirDatesAsTheSessionWritesThem)
{
    const TObjectID a = Work(QStringLiteral("A"), QStringLiteral("Оформление"), Unit(QStringLiteral("час")));
    TFWPtr<TpdFinEntPriceDoc> march = PriceList(Day(2026, 3, 1), {{a, 100, 20}});
    TFWPtr<TpdFinEntPriceDoc> april = PriceList(Day(2026, 4, 1), {{a, 120, 20}});
    TFWPtr<TpdFinEntPriceDocList> effective(TpdFinEntPriceDocList::CreateEffectiveOn(session, Day(2026, 3, 20)));
    // On 20 March the list starting on 1 April is not yet in force, which leaves the March one.
    // Neither list has been closed at this point, so the selection does not depend on publishing.
    ASSERT_EQ(effective->GetCount(), 1);
    EXPECT_EQ(effective->Item(0)->GetID(), march->GetID());
    effective.reset(TpdFinEntPriceDocList::CreateEffectiveOn(session, Day(2026, 5, 1)));
    ASSERT_EQ(effective->GetCount(), 2);
    // By 1 May both lists have started and the later one comes first, so a caller that takes item
    // 0 gets the price list in force.
    EXPECT_EQ(effective->Item(0)->GetID(), april->GetID());

    // Closing fills the price table that the next selection reads. The entry ends on 1 January
    // 3000, so a query for 31 December 2999 finds it and one for 2 January 3000 does not.
    ASSERT_TRUE(april->Close());
    session->Commit();
    TFWPtr<TpdFinEntPriceList> valid(TpdFinEntPriceList::CreateValidFor(session, a, Day(2999, 12, 31)));
    EXPECT_EQ(valid->GetCount(), 1);
    valid.reset(TpdFinEntPriceList::CreateValidFor(session, a, Day(3000, 1, 2)));
    EXPECT_EQ(valid->GetCount(), 0);
}

TEST_F(PriceLists, TwoWorksMayShareACodeAndTheShortNameListFindsThem)
{
    const TObjectID unit = Unit(QStringLiteral("час"));
    Work(QStringLiteral("K"), QStringLiteral("Оформление"), unit, 1, QStringLiteral("Оформ"));
    Work(QStringLiteral("K"), QStringLiteral("Обработка"), unit, 0, QStringLiteral("Обраб"));
    Work(QStringLiteral("L"), QStringLiteral("Хранение"), unit, 1, QStringLiteral("Хран"));
    session->Commit();
    // Two rows with the code "K" must both be stored: the code is no unique key of a work, and a
    // look-up by code has to expect several hits.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_raboty where kod = 'K'")), 2);

    auto *registered = Open<TFormFinEntRaboty>(1);
    EXPECT_EQ(SortedColumn(registered, QStringLiteral("Name")), (QStringList{"Оформление", "Хранение"}));
    // A user who does not administer the node sees no unregistered work.
    auto *byShortName = Open<TFormFinEntRaboty>(2, QStringLiteral("о"));
    // The lower-case "о" finds "Оформ", so case does not matter. "Обраб" has the letter too but
    // was stored with IsReg 0, and "Хран" lacks it.
    EXPECT_EQ(Column(byShortName, QStringLiteral("ShortName")), (QStringList{"Оформ"}));
    // The list by short name shows neither code, name, unit, type nor registration.
    for (const char *field : {"Kod", "Name", "Ediz.NameShort", "FinEntTypeRaboty.Name", "IsReg"})
        EXPECT_FALSE(byShortName->Grid()->Column(byShortName->Grid()->FindColumn(QString::fromLatin1(field))).Visible)
            << field;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PriceLists, ThePriceTypesOfferTheThreeKindsAndAPickerShowsNamesOnly)
{
    session->Commit();
    // The book is created from its tree node and owned by the test. The form opened further down
    // through Open() is the picker, and the same captions are checked on both: "Наценка" is
    // visible here and hidden there.
    std::unique_ptr<TFormFinEntTypeCost> book(static_cast<TFormFinEntTypeCost *>(
        TFormFinEntTypeCost::Class().CreateMDI(nullptr, tree.FindByNum(19100), session)));
    book->show();
    const int kind = book->Grid()->FindColumn(QStringLiteral("TypeCost.Name"));
    // FindColumn() gives a negative number for an unknown field, which must not reach Column()
    // below.
    ASSERT_GE(kind, 0);
    QStringList names;
    for (const TGridLookupItem &item : book->Grid()->Column(kind).Items)
        names << item.Text;
    EXPECT_EQ(names, (QStringList{"Опт", "Мелкий опт", "Розница"}));
    EXPECT_TRUE(VisibleCaptions(book->Grid()).contains(QStringLiteral("Наценка")));

    auto *types = Open<TFormFinEntTypeCost>();
    const QStringList captions = VisibleCaptions(types->Grid());
    for (const char *caption : {"Тип", "Наценка", "Опорная", "Примечание"})
        EXPECT_FALSE(captions.contains(QString::fromUtf8(caption))) << caption;
    // These two captions must be present, so the loop above cannot pass merely because the picker
    // shows no columns.
    EXPECT_TRUE(captions.contains(QStringLiteral("Наименование")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Группа")));
}

TEST_F(PriceLists, ThePriceListPrintsItsLinesByCode)
{
    const TObjectID unit = Unit(QStringLiteral("час"));
    const TObjectID late = Work(QStringLiteral("B2"), QStringLiteral("Хранение"), unit);
    const TObjectID early = Work(QStringLiteral("A1"), QStringLiteral("Оформление"), unit);
    // The lines are added with "B2" before "A1", so the order found on the page at the end must
    // come from sorting by code and not from the order of entry.
    TFWPtr<TpdFinEntPriceDoc> doc = PriceList(Day(2026, 3, 2), {{late, 50, 0}, {early, 100, 20}});
    QString page;
    RunWithModal<TFormFinEntPriceDocReport, bool>(
        [&](TFormFinEntPriceDocReport *form) {
            // The text has to be copied out while the form is open. Without a page the string
            // stays empty and the checks below fail with a readable message.
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            // The printing call in the second function does not return until the report form is
            // closed, so the test would wait here without this line.
            form->close();
        },
        [&] {
            PrintFlowDocByEntries(doc.get(), false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &expected : {QStringLiteral("Действует с 02.03.2026"), QStringLiteral("Оформление"),
                                    QStringLiteral("120,00"), QStringLiteral("Хранение")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
    EXPECT_LT(page.indexOf(QStringLiteral("A1")), page.indexOf(QStringLiteral("B2"))) << page.toStdString();
}

TEST_F(PriceLists, TheCardShowsTheOrderNumberAndTheLinesOfWorks)
{
    const TObjectID a = Work(QStringLiteral("A"), QStringLiteral("Оформление"), Unit(QStringLiteral("час")));
    TFWPtr<TpdFinEntPriceDoc> doc = PriceList(Day(2026, 3, 1), {{a, 100, 20}});
    QStringList captions;
    // It starts as true, the opposite of what is expected, and kodPicks starts as false. If the
    // card never opened, both checks at the end would fail instead of passing unnoticed.
    bool processShown = true;
    bool kodPicks = false;
    QString numberLabel;
    RunDocCard<TFormFinEntPriceDocDlg>(
        doc.get(), emEdit,
        [&](TFormFinEntPriceDocDlg *card) {
            captions = VisibleCaptions(card->Grid());
            // Visibility must be read while the card is on screen, since every widget of a closed
            // window reports itself as not visible. A card without the edit counts as not showing
            // the process.
            processShown = card->ProcessEdit() && card->ProcessEdit()->isVisible();
            const int kod = card->Grid()->FindColumn(QStringLiteral("FinEntRaboty.Kod"));
            kodPicks = kod >= 0 && card->Grid()->Column(kod).Kind == TGridColumnKind::Button;
            // The caption belongs to the form layout and not to the edit, so it is looked up
            // through the layout of the parent widget. Another kind of layout leaves numberLabel
            // empty and fails the comparison below.
            auto *layout = qobject_cast<QFormLayout *>(card->NumberEdit()->parentWidget()->layout());
            if (auto *label = layout ? qobject_cast<QLabel *>(layout->labelForField(card->NumberEdit())) : nullptr)
                numberLabel = label->text();
            EXPECT_EQ(card->PdrEdit()->SelectTreeNum, 6002);
            card->close();
        },
        [](TFormFinEntPriceDocDlg *card) { card->close(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(processShown);
    EXPECT_TRUE(kodPicks);
    EXPECT_EQ(numberLabel, QStringLiteral("Приказ №"));
    for (const char *caption : {"Код", "Работа", "Тип работы", "Ед изм", "Цена", "% НДС", "Сумма НДС", "Цена с НДС"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
}

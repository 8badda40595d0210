// The inventory's book forms offscreen: a new database's task tree opens
// them from the inventory folder, they report their package and captions,
// and rows typed into their grids are stored.

#include "tmc_forms_fixture.h"

#include "books/tmc_books.h"
#include "cardfile/tmc_cardfile_forms.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "forms/tmc_book_forms.h"
#include "forms/tmc_card_forms.h"
#include "dataset/fw_mem_dataset.h"
#include "scripted_dialogs.h"
#include "units/ref_units.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include "grid/grid_view.h"
#include "inventory_module.h"
#include "modal_run.h"

namespace {

// Opens the inventory's books as forms and compares what they show with what reaches the tables.
// Rows are entered through the datasets behind the grids or in the card dialog, committed, and
// then counted with SQL conditions. NewCard stores a card without any dialog, as a starting point;
// WithCard runs a list command and acts on the modal dialog it raises. Answers for pickers and
// user questions are queued before the click that asks for them, so the order of those lines
// matters.
class TmcForms : public TmcFormsTest
{
protected:
    // Stores a card for one unit of the product with a single material line; kol is the material's
    // quantity, not the card's. The product or the work may be a null ID, and callers use both.
    // Nothing is committed here, so callers commit before they open a list.
    TObjectID NewCard(TObjectID tmc, TObjectID work, TObjectID material, double kol)
    {
        auto card = MakeOwned(TFWObject::Create<TpdTmcTechKartDoc>(session));
        card->SetTmcId(tmc);
        card->SetFinEntRabotyId(work);
        card->SetKol(1);
        // Append adds the line to the card's own list. It is not saved separately: card->Save()
        // below stores it along with the head.
        auto *line = static_cast<TpdTmcTechKartLine *>(card->Lines()->Append());
        line->SetTmcId(material);
        line->SetKol(kol);
        card->Save();
        return card->GetID();
    }

    // Runs the command with the card dialog, acted on once it is the active
    // modal window.
    static void WithCard(const std::function<void()> &command, const std::function<void(TFormTmcTechKartDocDlg *)> &act)
    {
        // The command does not return while its dialog is open, so act must end by closing it,
        // with reject or the OK button. The 0 just supplies the int result the template asks for.
        RunWithModal<TFormTmcTechKartDocDlg, int>(act, [&] {
            command();
            return 0;
        });
    }
};

} // namespace

// Runs the action and returns the message of the Exception it throws, or an empty string when it
// passes. Other exception types are not caught and go on to the test.
inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

TEST_F(TmcForms, TreeNodesOpenTheBooksForms)
{
    const struct
    {
        int num;
        // The class object itself is kept, so the lookup from the tree is compared by address and
        // a different class with the same name would not pass.
        const TFormClass *formClass;
        const char *caption;
    } books[] = {
        {13008, &TFormTmcReasonWoff::Class(), "Причины списания ТМЦ"},
        {13016, &TFormTmcKoefDopParams::Class(), "Доп. потери"},
        {13017, &TFormTmcTechKartDoc::Class(), "Технологическая карта"},
        {13012, &TFormTmcKartoteka::Class(), "Картотека ТМЦ"},
        {13009, &TFormConstTMC::Class(), "Настройка ТМЦ"},
    };
    for (const auto &book : books) {
        SCOPED_TRACE(book.num);
        TFormTreeNode *node = tree.FindByNum(book.num);
        // The node is passed on to FindTreeFormClass, so a missing number stops the test here.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(FindTreeFormClass(node), book.formClass);
        EXPECT_EQ(FormClassRegistry().Caption(book.formClass->ClassName()), QString::fromUtf8(book.caption));
        EXPECT_EQ(book.formClass->GetPackageName(), QStringLiteral("tmc_.bpl"));
        EXPECT_EQ(book.formClass->GetTreeID(), book.num);
    }
    // The two names differ on purpose of the check: the tree row holds "inventory", while the form
    // classes go on reporting the package "tmc_.bpl".
    EXPECT_EQ(Scalar(QStringLiteral("select dll from tree where num = 13008")).toString(), QStringLiteral("inventory"));
    EXPECT_EQ(TFormTmcReasonWoff::GetPackageName(), QStringLiteral("tmc_.bpl"));
    EXPECT_EQ(TFormTmcKoefDopParams::GetPackageName(), QStringLiteral("tmc_.bpl"));
}

TEST_F(TmcForms, ReasonsAreTypedIntoTheGrid)
{
    TFormTmcReasonWoff *list = Open<TFormTmcReasonWoff>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Причины списания ТМЦ"));
    // Compares just the first three visible columns and their order; further columns may follow
    // without failing the test.
    EXPECT_EQ(VisibleCaptions(list->Grid()).mid(0, 3),
              (QStringList{QStringLiteral("Код"), QStringLiteral("Сокращение"), QStringLiteral("Название")}));
    TPDListDataset *data = list->ListController().Dataset();
    data->Insert();
    data->FieldByName(QStringLiteral("Kod"))->SetAsFloat(4);
    data->FieldByName(QStringLiteral("ShortName"))->SetAsString(QStringLiteral("Бой"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Бой при перевозке"));
    data->Post();
    // The row is posted and committed before the table is counted. The count checks the code and
    // the short name, and the long name is read back through the form.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tmc_reason_woff"), QStringLiteral("kod = 4 and short_name = 'Бой'")), 1);
    EXPECT_EQ(Column(Open<TFormTmcReasonWoff>(), QStringLiteral("Name")),
              QStringList{QStringLiteral("Бой при перевозке")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcForms, CoefficientsShowCodeNameAndValue)
{
    auto coefficient = MakeOwned(TFWObject::Create<TpdTmcKoefDopParams>(session));
    coefficient->SetKod(QStringLiteral("2"));
    coefficient->SetName(QStringLiteral("Обрезка"));
    coefficient->SetFvalues(1.1);
    coefficient->Save();
    session->Commit();
    TFormTmcKoefDopParams *list = Open<TFormTmcKoefDopParams>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Доп. потери"));
    const QStringList captions = VisibleCaptions(list->Grid());
    // The captions may stand anywhere in the grid, so neither their order nor extra columns matter
    // here.
    for (const char *caption : {"Код", "Наименование", "Значение"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Обрезка")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcForms, CardsListShowsDetailsOnFirstEntryAndOffersCardsForPosting)
{
    const TObjectID product = NewTmc(QStringLiteral("Стул"));
    // The unit keeps 3 places because the line below uses 0.75 of it; the default of 0 places is
    // meant for whole pieces.
    const TObjectID wood = NewTmc(QStringLiteral("Доска"), 3);
    NewCard(product, NewWork(QStringLiteral("07"), QStringLiteral("Сборка")), wood, 0.75);
    // A card without a product. It gives the empty name in the full list and is the one that list
    // 1 must leave out.
    NewCard(TObjectID(), NewWork(QStringLiteral("08"), QStringLiteral("Распил")), wood, 2);
    session->Commit();
    TFormTmcTechKartDoc *list = Open<TFormTmcTechKartDoc>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Технологическая карта"));
    EXPECT_EQ(list->Pages()->tabText(0), QStringLiteral("Кратко"));
    EXPECT_EQ(list->Pages()->tabText(1), QStringLiteral("Подробно"));
    // The values are sorted before comparing, so the order of the rows in the list does not matter
    // and the empty name comes first.
    EXPECT_EQ(SortedColumn(list, QStringLiteral("TmcShortName")), (QStringList{QString(), QStringLiteral("Стул")}));
    EXPECT_EQ(SortedColumn(list, QStringLiteral("RabotyKod")),
              (QStringList{QStringLiteral("07"), QStringLiteral("08")}));
    const QStringList captions = VisibleCaptions(list->Grid());
    for (const char *caption : {"Продукция", "Примечание", "Работа", "Кол-во", "Ед. изм.", "Откл."})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_FALSE(captions.contains(QStringLiteral("Пользователь")));
    // The lines are loaded on demand: none while the first page is shown, then 2 after the switch,
    // one from each of the two cards.
    EXPECT_FALSE(list->LinesLoaded());
    EXPECT_EQ(list->LinesFrame()->Rows()->RecordCount(), 0);
    list->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(list->LinesLoaded());
    EXPECT_EQ(list->LinesFrame()->Rows()->RecordCount(), 2);
    EXPECT_EQ(Column(Open<TFormTmcTechKartDoc>(1), QStringLiteral("TmcShortName")), QStringList{QStringLiteral("Стул")})
        << "list 1: the cards that name a product";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcForms, NewCardStartsAtOneIsCheckedAndToldAboutOtherCardsOfItsWork)
{
    const TObjectID product = NewTmc(QStringLiteral("Стол"));
    const TObjectID wood = NewTmc(QStringLiteral("Брус"), 3);
    const TObjectID work = NewWork(QStringLiteral("9"), QStringLiteral("Покраска"));
    // An earlier card of the same work, needed for the message that the second dialog must bring
    // up.
    NewCard(product, work, wood, 1);
    // Stored before the dialogs open, so that the coefficients frame of a new card has exactly one
    // row to show. The object is held by a plain pointer and has to be freed by hand.
    auto *coefficient = TFWObject::Create<TpdTmcKoefDopParams>(session);
    coefficient->SetKod(QStringLiteral("1"));
    coefficient->SetName(QStringLiteral("Усушка"));
    coefficient->SetFvalues(1.02);
    coefficient->Save();
    coefficient->Free();
    session->Commit();
    TFormTmcTechKartDoc *list = Open<TFormTmcTechKartDoc>();

    // A card with a zero quantity is refused and stays open.
    WithCard([&] { list->InsertExecute(); },
             [&](TFormTmcTechKartDocDlg *card) {
                 EXPECT_EQ(card->GetEditMode(), emAdd);
                 EXPECT_DOUBLE_EQ(card->DatasetHead()->FieldByName(QStringLiteral("Kol"))->AsFloat(), 1);
                 EXPECT_EQ(card->Coefficients()->Rows()->RecordCount(), 1);
                 card->DatasetHead()->FieldByName(QStringLiteral("Kol"))->SetAsFloat(0);
                 pickers->answers << QVariant(IDToStr(product));
                 card->findChild<QPushButton *>(QStringLiteral("btProduct"))->click();
                 // ApplyChanges is called directly, so that its exception reaches ErrorOf and the
                 // text can be compared.
                 EXPECT_EQ(ErrorOf([&] { card->ApplyChanges(); }), QStringLiteral("Документ не заполнен."));
                 EXPECT_TRUE(card->isVisible());
                 // Answers the question that leaving a changed card brings up. With No the card is
                 // dropped, which the count of 1 below confirms: just the card stored by NewCard
                 // is there.
                 dialogs.answers << mrNo;
                 card->reject();
             });
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tmc_tech_kart_doc")), 1);

    WithCard([&] { list->InsertExecute(); },
             [&](TFormTmcTechKartDocDlg *card) {
                 pickers->answers << QVariant(IDToStr(product));
                 card->findChild<QPushButton *>(QStringLiteral("btProduct"))->click();
                 pickers->asked.clear();
                 // Just the ID is answered. The work's name in the head must then be filled in
                 // from the stored work.
                 pickers->answers << QVariant(IDToStr(work));
                 card->findChild<QPushButton *>(QStringLiteral("btWork"))->click();
                 EXPECT_TRUE(pickers->books.contains(18001));
                 EXPECT_EQ(card->Card()->FinEntRabotyId(), work);
                 EXPECT_EQ(card->DatasetHead()->FieldByName(QStringLiteral("RabotyName"))->AsString(),
                           QStringLiteral("Покраска"));
                 card->DatasetHead()->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("вторая"));
                 TDataSet *rows = card->ListController().Dataset();
                 rows->Append();
                 pickers->answers << QVariant(IDToStr(wood));
                 // Stands for a press on the button in the material cell of row 0. The row has to
                 // be appended and the answer queued before it.
                 emit card->Grid()->columnButtonClicked(card->MaterialColumn(), 0);
                 rows->FieldByName(QStringLiteral("Kol"))->SetAsFloat(0.5);
                 rows->Post();
                 EXPECT_EQ(rows->FieldByName(QStringLiteral("TmcName"))->AsString(), QStringLiteral("Товар Брус"));
                 // The packings offered are the conversions of the product's unit.
                 pickers->asked.clear();
                 // An invalid QVariant stands for a picking given up. The test is about what the
                 // picker was asked, so no packing is chosen.
                 pickers->answers << QVariant();
                 card->findChild<QPushButton *>(QStringLiteral("btPacking"))->click();
                 // The unit is taken from the card's product, not from the material, and its ID
                 // has to be the filter at the end of the request.
                 const TObjectID unit = card->Card()->Tmc()->EdizId();
                 ASSERT_EQ(pickers->asked.size(), 1);
                 EXPECT_TRUE(pickers->asked[0].endsWith(QStringLiteral(" filter ") + QString::number(unit.toDouble())))
                     << pickers->asked[0].toStdString();
                 EXPECT_TRUE(pickers->books.contains(7012));
                 card->OkButton()->click();
             });
    session->Commit();
    // The whole list is compared, so the message must have come exactly once over both dialogs.
    // The first card was dropped before a work was picked.
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Информация: На данную работу существуют действующие тех. карты")});
    // The quantity was never typed in the second dialog, so kol = 1 is the starting value carried
    // through to the table.
    EXPECT_EQ(Rows(QStringLiteral("tmc_tech_kart_doc"), QStringLiteral("Info = 'вторая' and kol = 1")), 1);
    // The join ties the line to the card by its note; the earlier card has a line too, with
    // quantity 1.
    EXPECT_EQ(Rows(QStringLiteral("tmc_tech_kart_line l join tmc_tech_kart_doc d on d.tmc_tech_kart_doc_id = "
                                  "l.tmc_tech_kart_doc_id"),
                   QStringLiteral("d.Info = 'вторая' and l.kol = 0.5")),
              1);
    EXPECT_TRUE(pickers->books.contains(6045));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcForms, ACardIsEditedAndShownInItsDialog)
{
    const TObjectID product = NewTmc(QStringLiteral("Шкаф"));
    const TObjectID wood = NewTmc(QStringLiteral("Щит"), 3);
    // The card has no work, which does not keep it from being shown, edited and saved.
    const TObjectID id = NewCard(product, TObjectID(), wood, 2);
    session->Commit();
    TFormTmcTechKartDoc *list = Open<TFormTmcTechKartDoc>();
    // The Form action opens the dialog for viewing, where the card's single line must be listed
    // too; the Edit action below opens the same dialog for changes.
    WithCard([&] { list->RunAction(TFormBaseCxGrid::TListAction::Form, list); },
             [&](TFormTmcTechKartDocDlg *card) {
                 EXPECT_EQ(card->GetEditMode(), emView);
                 EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 1);
                 card->reject();
             });
    WithCard([&] { list->RunAction(TFormBaseCxGrid::TListAction::Edit, list); },
             [&](TFormTmcTechKartDocDlg *card) {
                 EXPECT_EQ(card->GetEditMode(), emEdit);
                 EXPECT_DOUBLE_EQ(card->DatasetHead()->FieldByName(QStringLiteral("Kol"))->AsFloat(), 1)
                     << "a stored card keeps its quantity";
                 TDataSet *rows = card->ListController().Dataset();
                 // The card has one line, so Edit works on it without moving to a row first. The
                 // head is left untouched on purpose.
                 rows->Edit();
                 rows->FieldByName(QStringLiteral("Kol"))->SetAsFloat(3.5);
                 rows->Post();
                 card->OkButton()->click();
             });
    session->Commit();
    // Narrowed to this card's ID, so the count proves that the old line was changed from 2 to 3.5
    // in place in its own card.
    EXPECT_EQ(Rows(QStringLiteral("tmc_tech_kart_line"),
                   QStringLiteral("kol = 3.5 and tmc_tech_kart_doc_id = %1").arg(IDToStr(id))),
              1)
        << "a changed material alone saves the card";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

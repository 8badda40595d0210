// The inventory's book forms offscreen: a new database's task tree opens
// them from the inventory folder, they report their package and captions,
// and rows typed into their grids are stored.

#include "fin_forms_fixture.h"

#include "books/tmc_books.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "forms/tmc_book_forms.h"
#include "grid/grid_view.h"
#include "inventory_module.h"

namespace {

class TmcForms : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterInventoryModule();
    }
};

} // namespace

TEST_F(TmcForms, TreeNodesOpenTheBooksForms)
{
    const struct
    {
        int num;
        const TFormClass *formClass;
        const char *caption;
    } books[] = {
        {13008, &TFormTmcReasonWoff::Class(), "Причины списания ТМЦ"},
        {13016, &TFormTmcKoefDopParams::Class(), "Доп. потери"},
    };
    for (const auto &book : books) {
        SCOPED_TRACE(book.num);
        TFormTreeNode *node = tree.FindByNum(book.num);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(FindTreeFormClass(node), book.formClass);
        EXPECT_EQ(FormClassRegistry().Caption(book.formClass->ClassName()), QString::fromUtf8(book.caption));
    }
    EXPECT_EQ(Scalar(QStringLiteral("select dll from tree where num = 13008")).toString(), QStringLiteral("inventory"));
    EXPECT_EQ(TFormTmcReasonWoff::GetPackageName(), QStringLiteral("tmc_.bpl"));
    EXPECT_EQ(TFormTmcKoefDopParams::GetPackageName(), QStringLiteral("tmc_.bpl"));
}

TEST_F(TmcForms, ReasonsAreTypedIntoTheGrid)
{
    TFormTmcReasonWoff *list = Open<TFormTmcReasonWoff>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Причины списания ТМЦ"));
    EXPECT_EQ(VisibleCaptions(list->Grid()).mid(0, 3),
              (QStringList{QStringLiteral("Код"), QStringLiteral("Сокращение"), QStringLiteral("Название")}));
    TPDListDataset *data = list->ListController().Dataset();
    data->Insert();
    data->FieldByName(QStringLiteral("Kod"))->SetAsFloat(4);
    data->FieldByName(QStringLiteral("ShortName"))->SetAsString(QStringLiteral("Бой"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Бой при перевозке"));
    data->Post();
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
    for (const char *caption : {"Код", "Наименование", "Значение"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Обрезка")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

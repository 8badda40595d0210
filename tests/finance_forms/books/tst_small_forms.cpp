// The list forms of the small finance books offscreen: the task tree opens
// them, the discount types' kind column, its refusal of a type without kind
// and its numbered lists, the foundations' hidden code and centred window,
// and the line types' tree whose first folder is numbered.

#include "fin_forms_fixture.h"

#include "books/fin_small_books.h"
#include "books/fin_small_forms.h"
#include "dataset/pd_list_dataset.h"
#include "form_fit.h"
#include "form_registry.h"
#include "grid/grid_view.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class SmallFinanceForms : public FinFormsTest
{
protected:
    TObjectID NewDiscount(int kind, const QString &description, TObjectID group = TObjectID())
    {
        TFWPtr<TpdFinDiscountType> type(TFWObject::Create<TpdFinDiscountType>(session));
        type->DiscountType()->SetValueIndex(kind);
        type->SetDescription(description);
        type->SetOrgTreeId(group);
        type->Save();
        return type->GetID();
    }
};

} // namespace

// Each book's node of a new database opens its list form; the forms are
// registered with their captions and report their package and revision.
TEST_F(SmallFinanceForms, TreeNodesOpenTheBooksForms)
{
    const struct
    {
        int num;
        const TFormClass *formClass;
        const char *caption;
    } books[] = {
        {19137, &TFormFinDiscountType::Class(), ""},
        {12014, &TFormFinFoundation::Class(), "Основания"},
        {12001, &TFormPrimaryDocArticle::Class(), "Типы линий П/Д"},
    };
    for (const auto &book : books) {
        SCOPED_TRACE(book.num);
        TFormTreeNode *node = tree.FindByNum(book.num);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(FindTreeFormClass(node), book.formClass);
        EXPECT_EQ(FormClassRegistry().Caption(book.formClass->ClassName()), QString::fromUtf8(book.caption));
    }
    EXPECT_EQ(TFormFinDiscountType::GetPackageName(), QStringLiteral("fin_.bpl"));
    EXPECT_TRUE(TFormFinFoundation::GetRevision().endsWith(QStringLiteral("$Revision:1.3$")));
}

// The kind column leads the grid with its five texts, the empty one first;
// the sum shows as money.
TEST_F(SmallFinanceForms, DiscountTypesShowTheKindColumn)
{
    NewDiscount(4, QStringLiteral("срочно"));
    TFormFinDiscountType *list = Open<TFormFinDiscountType>();
    TGridView *grid = list->Grid();
    EXPECT_EQ(VisibleCaptions(grid).mid(0, 4), (QStringList{QStringLiteral("Тип"), QStringLiteral("Описание"),
                                                            QStringLiteral("Сумма"), QStringLiteral("%")}));
    const TGridColumn kind = grid->Column(grid->FindColumn(QStringLiteral("DiscountType.Name")));
    EXPECT_EQ(kind.Kind, TGridColumnKind::Lookup);
    QStringList items;
    for (const TGridLookupItem &item : kind.Items)
        items << item.Text;
    EXPECT_EQ(items, TpdFinDiscountType::DiscountTypeNames());
    EXPECT_TRUE(items.first().isEmpty());
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("PSum"))).Format, QStringLiteral(",0.######"));
    EXPECT_EQ(Column(list, QStringLiteral("DiscountType.Name")), QStringList{QStringLiteral("Наценка")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A row without kind is refused before the book's own checks (no code is
// handed out, nothing is stored); with a kind chosen it is stored by index.
TEST_F(SmallFinanceForms, DiscountTypeWithoutKindIsRefused)
{
    TFormFinDiscountType *list = Open<TFormFinDiscountType>();
    TPDListDataset *data = list->ListController().Dataset();
    data->Insert();
    data->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Без типа"));
    data->FieldByName(QStringLiteral("PSum"))->SetAsFloat(100);
    EXPECT_EQ(Refusal([&] { data->Post(); }), QStringLiteral("Поле тип не может быть пустым"));
    EXPECT_TRUE(data->IsEditing());
    EXPECT_EQ(Rows(QStringLiteral("fin_discount_type")), 0);

    data->FieldByName(QStringLiteral("DiscountType.Name"))->SetAsString(QStringLiteral("На тираж"));
    EXPECT_EQ(Refusal([&] { data->Post(); }), QString());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_discount_type"), QStringLiteral("discount_type = 3 and PSum = 100")), 1);
}

// List 2: the organisation's groups' types; list 3: the types of a kind a
// work grants; list 4: the types of a kind; without a filter the lists are
// empty.
TEST_F(SmallFinanceForms, DiscountTypeNumberedLists)
{
    TFWPtr<TpdOrgTree> group(NewGroup(QStringLiteral("Постоянные")));
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("O'Brien")));
    Refer(org->GetID(), group->GetID());
    NewDiscount(1, QStringLiteral("клиентам-1"), group->GetID());
    NewDiscount(1, QStringLiteral("клиентам-2"));
    const TObjectID urgent = NewDiscount(2, QStringLiteral("на заказ"));
    NewDiscount(3, QStringLiteral("на тираж"));
    Direct(QStringLiteral("create table fin_ent_discount_ref (fin_ent_discount_ref_id numeric(18,0) not null primary "
                          "key, fin_discount_type_id numeric(18,0), fin_ent_raboty_id numeric(18,0))"));
    Direct(QStringLiteral("insert into fin_ent_discount_ref values (1, %1, 55)").arg(IDToStr(urgent)));

    EXPECT_EQ(Column(Open<TFormFinDiscountType>(2, IDToStr(org->GetID())), QStringLiteral("Description")),
              QStringList{QStringLiteral("клиентам-1")});
    EXPECT_EQ(Column(Open<TFormFinDiscountType>(3, QVariantList{2, IDToStr(TObjectID::fromInt(55))}),
                     QStringLiteral("Description")),
              QStringList{QStringLiteral("на заказ")});
    EXPECT_EQ(Column(Open<TFormFinDiscountType>(3, QVariantList{1, IDToStr(TObjectID::fromInt(55))}),
                     QStringLiteral("Description")),
              QStringList());
    EXPECT_EQ(SortedColumn(Open<TFormFinDiscountType>(4, 1), QStringLiteral("Description")),
              (QStringList{QStringLiteral("клиентам-1"), QStringLiteral("клиентам-2")}));
    EXPECT_EQ(Column(Open<TFormFinDiscountType>(4, QStringLiteral("3")), QStringLiteral("Description")),
              QStringList{QStringLiteral("на тираж")});
    EXPECT_EQ(Column(Open<TFormFinDiscountType>(2), QStringLiteral("Description")), QStringList());
    EXPECT_EQ(Column(Open<TFormFinDiscountType>(4), QStringLiteral("Description")), QStringList());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The foundations open from their node showing their name without the code
// column; a window of their own opens in the middle of the screen.
TEST_F(SmallFinanceForms, FoundationsHideTheCodeAndOpenCentred)
{
    TFWPtr<TpdFinFoundation> foundation(TFWObject::Create<TpdFinFoundation>(session));
    foundation->SetName(QStringLiteral("Договор поставки"));
    foundation->SetKod(QStringLiteral("D1"));
    foundation->Save();
    session->Commit();

    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    TFormTreeNode *node = tree.FindByNum(12014);
    ASSERT_NE(node, nullptr);
    std::unique_ptr<TFormBase> form(TFormFinFoundation::Class().CreateMDI(&area, node, session));
    auto *list = qobject_cast<TFormFinFoundation *>(form.get());
    ASSERT_NE(list, nullptr);
    form->show();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Основания"));
    EXPECT_FALSE(list->Grid()->Column(list->Grid()->FindColumn(QStringLiteral("Kod"))).Visible);
    EXPECT_TRUE(VisibleCaptions(list->Grid()).contains(QStringLiteral("Наименование")));
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Договор поставки")});
    form.reset();

    // Opened as a picker, a window of its own, it stands in the middle of the
    // screen wherever it was put before.
    TParamsCxGrid params;
    std::unique_ptr<TFormBaseDB> picker(
        TFormBaseDB::CreateWithParams(TFormFinFoundation::Class(), &params, QStringLiteral("DEF"), session));
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->move(0, 0);
    picker->show();
    ASSERT_TRUE(picker->isWindow());
    const QPoint centre = WindowWorkArea(picker.get()).center();
    const QPoint middle = picker->frameGeometry().center();
    EXPECT_LE((centre - middle).manhattanLength(), 2) << middle.x() << "," << middle.y();
}

// An empty book of line types gets its root folder, named as the form and
// numbered 1; the dataset's fields carry the book's labels.
TEST_F(SmallFinanceForms, LineTypesRootFolderGetsCodeOne)
{
    TFormPrimaryDocArticle *list = Open<TFormPrimaryDocArticle>();
    session->Commit();
    ASSERT_EQ(Rows(QStringLiteral("fin_primary_doc_article")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc_article"),
                   QStringLiteral("kod = 1 and type_zap = 1 and name = 'Типы линий П/Д' and parent_id is null")),
              1);
    TDataSet *data = list->ListController().Dataset();
    const struct
    {
        const char *field;
        const char *label;
    } labels[] = {{"ID", "ИД"},
                  {"Kod", "Код"},
                  {"ShortName", "Сокращение"},
                  {"Name", "Название"},
                  {"ParentId", "Родитель"},
                  {"Owner", "Владелец"},
                  {"ChangeTime", "Время изменения"}};
    for (const auto &each : labels) {
        SCOPED_TRACE(each.field);
        TField *field = data->FindField(QString::fromLatin1(each.field));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->DisplayLabel(), QString::fromUtf8(each.label));
    }
    EXPECT_EQ(data->FindField(QStringLiteral("Name"))->Size(), 250);
    EXPECT_EQ(data->FindField(QStringLiteral("Owner"))->Size(), 32);
    EXPECT_TRUE(VisibleCaptions(list->Grid()).contains(QStringLiteral("Сокращение")));

    // Opened again the book keeps its one folder.
    Open<TFormPrimaryDocArticle>();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc_article")), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

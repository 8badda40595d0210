// The small finance books on an embedded database: their columns as the
// schema has them, the discount kinds stored as their index, the price types
// of both sides, the line types found by a code written in any number form,
// the named queries of the discount types, the shared texts and routines,
// and the books' nodes in a new database.

#include "fin_fixture.h"

#include "books/fin_common.h"
#include "books/fin_small_books.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "sql/sql_file_list.h"

namespace {

class SmallFinanceBooks : public FinTest
{
protected:
    template<class T>
    TFWPtr<T> Read(TObjectID id)
    {
        return TFWPtr<T>(TPDObject::CreateById<T>(session, id));
    }

    TObjectID NewDiscount(int kind, const QString &description, double psum, TObjectID group = TObjectID())
    {
        auto *type = New<TpdFinDiscountType>();
        type->DiscountType()->SetValueIndex(kind);
        type->SetDescription(description);
        type->SetPSum(psum);
        type->SetOrgTreeId(group);
        type->Save();
        return type->GetID();
    }

    TObjectID NewLineType(double kod, const QString &shortName, TObjectID parent = TObjectID(), int typeZap = 0)
    {
        auto *type = New<TpdPrimaryDocArticle>();
        type->SetKod(kod);
        type->SetShortName(shortName);
        type->SetName(shortName + QStringLiteral(" (полное)"));
        type->SetParentId(parent);
        type->SetTypeZap(typeZap);
        type->Save();
        return type->GetID();
    }

    static QStringList Descriptions(TpdFinDiscountTypeList *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->Description();
        return result;
    }
};

} // namespace

// Every declared column of the books' mappers is in the new database's
// tables as declared.
TEST_F(SmallFinanceBooks, MappersAgreeWithTheSchema)
{
    for (const TPDClass *pdClass : {&TpdFinDiscountType::Class(), &TpdFinFoundation::Class(), &TpdFinTypeCost::Class(),
                                    &TpdFinEntTypeCost::Class()}) {
        SCOPED_TRACE(pdClass->ClassName().toStdString());
        EXPECT_EQ(StructureProposals(*pdClass), QStringList());
    }
}

// A mark-up of 5 % is stored with its kind's index 4 and read back with its
// name; the kind texts are the five of the book, the first empty.
TEST_F(SmallFinanceBooks, DiscountTypeKeepsItsKindAsTheIndex)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Постоянные клиенты"));
    auto *type = New<TpdFinDiscountType>();
    type->DiscountType()->SetName(QStringLiteral("Наценка"));
    type->SetPercent(5);
    type->SetPSum(1500.25);
    type->SetDescription(QStringLiteral("Срочный заказ"));
    type->SetOrgTreeId(group->GetID());
    type->SetKod(QStringLiteral("N'5"));
    type->Save();
    session->Commit();

    EXPECT_EQ(Scalar(QStringLiteral("select discount_type from fin_discount_type")).toInt(), 4);
    TFWPtr<TpdFinDiscountType> read = Read<TpdFinDiscountType>(type->GetID());
    EXPECT_EQ(read->DiscountType()->GetName(), QStringLiteral("Наценка"));
    EXPECT_DOUBLE_EQ(read->Percent(), 5);
    EXPECT_DOUBLE_EQ(read->PSum(), 1500.25);
    EXPECT_EQ(read->Description(), QStringLiteral("Срочный заказ"));
    EXPECT_EQ(read->OrgTree()->Name(), QStringLiteral("Постоянные клиенты"));
    EXPECT_EQ(TpdFinDiscountType::DiscountTypeNames(),
              (QStringList{QString(), QStringLiteral("Клиентам"), QStringLiteral("На заказ"),
                           QStringLiteral("На тираж"), QStringLiteral("Наценка")}));
    // The code with a quote finds its row through the book's look-up.
    auto *byKod = New<TpdFinDiscountType>();
    ASSERT_TRUE(byKod->LoadByKeyValue(QStringLiteral("N'5")));
    EXPECT_EQ(byKod->GetID(), type->GetID());

    // The same values again change nothing.
    read->SetPercent(5.0000001);
    read->SetPSum(1500.25);
    read->SetDescription(QStringLiteral("Срочный заказ"));
    read->SetOrgTreeId(group->GetID());
    read->DiscountType()->SetValueIndex(4);
    EXPECT_FALSE(read->GetModified());
    read->SetPercent(7);
    EXPECT_TRUE(read->GetModified());
}

// The types of one kind, by threshold sum; the list's current item is typed.
TEST_F(SmallFinanceBooks, DiscountTypesOfAKind)
{
    NewDiscount(1, QStringLiteral("от 500"), 500);
    NewDiscount(2, QStringLiteral("заказ"), 0);
    NewDiscount(1, QStringLiteral("от 100"), 100);
    session->Commit();

    TFWPtr<TpdFinDiscountTypeList> clients(TpdFinDiscountTypeList::CreateByKind(session, 1));
    EXPECT_EQ(Descriptions(clients.get()), (QStringList{QStringLiteral("от 100"), QStringLiteral("от 500")}));
    clients->First();
    clients->Next();
    TpdFinDiscountType *current = clients->GetCurrent();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Description(), QStringLiteral("от 500"));
    TFWPtr<TpdFinDiscountTypeList> none(TpdFinDiscountTypeList::CreateByKind(session, 3));
    EXPECT_EQ(none->GetCount(), 0);
    EXPECT_EQ(none->GetCurrent(), nullptr);
}

// "CreateByOrgID": the types of the groups the organisation is in;
// "CreateByRaboty": the types of a kind that a work's discount references
// grant (the references' table belongs to the works; made here as far as
// the query reads it).
TEST_F(SmallFinanceBooks, NamedQueriesOfTheDiscountTypes)
{
    TpdOrgTree *regular = NewGroup(QStringLiteral("Постоянные"));
    TpdOrgTree *other = NewGroup(QStringLiteral("Прочие"));
    TpdOrg *org = NewOrg(QStringLiteral("ООО \"Ромашка\""));
    Refer(org->GetID(), regular->GetID());
    const TObjectID own = NewDiscount(1, QStringLiteral("свои"), 0, regular->GetID());
    NewDiscount(1, QStringLiteral("чужие"), 0, other->GetID());
    const TObjectID urgent = NewDiscount(2, QStringLiteral("срочно"), 10);
    const TObjectID bulk = NewDiscount(3, QStringLiteral("тираж"), 10);
    session->Commit();

    TFWPtr<TpdFinDiscountTypeList> byOrg(
        ListBySQLFile<TpdFinDiscountTypeList>(session, TpdFinDiscountType::Class(), QStringLiteral("CreateByOrgID"),
                                              {{QStringLiteral("aOrgID"), IDValue(org->GetID())}}, true));
    EXPECT_EQ(Descriptions(byOrg.get()), QStringList{QStringLiteral("свои")});
    ASSERT_EQ(byOrg->GetCount(), 1);
    EXPECT_EQ(byOrg->Item(0)->GetID(), own);

    Direct(QStringLiteral("create table fin_ent_discount_ref (fin_ent_discount_ref_id numeric(18,0) not null primary "
                          "key, fin_discount_type_id numeric(18,0), fin_ent_raboty_id numeric(18,0))"));
    Direct(QStringLiteral("insert into fin_ent_discount_ref values (1, %1, 77)").arg(IDToStr(urgent)));
    Direct(QStringLiteral("insert into fin_ent_discount_ref values (2, %1, 77)").arg(IDToStr(bulk)));
    Direct(QStringLiteral("insert into fin_ent_discount_ref values (3, %1, 78)").arg(IDToStr(own)));
    session->Commit();
    TFWPtr<TpdFinDiscountTypeList> byWork(ListBySQLFile<TpdFinDiscountTypeList>(
        session, TpdFinDiscountType::Class(), QStringLiteral("CreateByRaboty"),
        {{QStringLiteral("TypeID"), 2}, {QStringLiteral("RabotyID"), IDValue(TObjectID::fromInt(77))}}, true));
    EXPECT_EQ(Descriptions(byWork.get()), QStringList{QStringLiteral("срочно")});
}

// A foundation keeps a name of 500 characters; its code takes the length a
// code declared without one gets.
TEST_F(SmallFinanceBooks, FoundationKeepsALongName)
{
    auto *foundation = New<TpdFinFoundation>();
    foundation->SetName(QString(500, QLatin1Char('x')));
    foundation->SetKod(QString(250, QLatin1Char('7')));
    foundation->Save();
    session->Commit();
    TFWPtr<TpdFinFoundation> read = Read<TpdFinFoundation>(foundation->GetID());
    EXPECT_EQ(read->Name().size(), 500);
    EXPECT_EQ(read->Kod().size(), 250);
    EXPECT_EQ(read->GetDisplayText(), read->Name());
    EXPECT_EQ(TpdFinFoundation::GetClassCaption(), QStringLiteral("Основания"));
}

// A price type of the service rates: the name goes through the hand-written
// column besides the common ones, and every row is read by opening all.
TEST_F(SmallFinanceBooks, PriceTypeOfTheServiceRates)
{
    auto *retail = New<TpdFinTypeCost>();
    retail->SetName(QStringLiteral("Розничная"));
    retail->SetKod(QStringLiteral("R"));
    retail->Save();
    auto *wholesale = New<TpdFinTypeCost>();
    wholesale->SetName(QStringLiteral("Оптовая"));
    wholesale->Save();
    session->Commit();

    EXPECT_EQ(Scalar(QStringLiteral("select name from fin_type_cost where kod = 'R'")).toString(),
              QStringLiteral("Розничная"));
    TFWPtr<TpdFinTypeCost> read = Read<TpdFinTypeCost>(retail->GetID());
    EXPECT_EQ(read->Name(), QStringLiteral("Розничная"));
    EXPECT_EQ(read->Kod(), QStringLiteral("R"));
    read->SetName(QStringLiteral("Розница"));
    read->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select name from fin_type_cost where kod = 'R'")).toString(),
              QStringLiteral("Розница"));

    TFWPtr<TpdFinTypeCostList> all(
        TPDList::CreateByFilter<TpdFinTypeCostList>(session, QString(), &TpdFinTypeCost::Class()));
    QStringList names;
    for (int i = 0; i < all->GetCount(); ++i)
        names << all->Item(i)->Name();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Оптовая"), QStringLiteral("Розница")}));
    EXPECT_EQ(TpdFinTypeCost::GetClassCaption(), QStringLiteral("Типы цен"));
    EXPECT_TRUE(TpdFinTypeCost::GetRevision().endsWith(QStringLiteral(".$Revision:1.0$")));
}

// The retail price type keeps its fields: the kind as its index, the
// mark-up to two decimals.
TEST_F(SmallFinanceBooks, RetailPriceTypeKeepsItsFields)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Розничные сети"));
    auto *type = New<TpdFinEntTypeCost>();
    type->SetKod(QStringLiteral("RT"));
    type->SetName(QStringLiteral("Розница"));
    type->SetInfo(QStringLiteral("для магазинов"));
    type->SetPercentUp(12.345);
    type->TypeCost()->SetName(QStringLiteral("Розница"));
    type->SetIsBase(1);
    type->SetOrgTreeId(group->GetID());
    type->SetRoundTo(2);
    type->Save();
    session->Commit();

    EXPECT_EQ(Scalar(QStringLiteral("select type_cost from fin_ent_type_cost")).toInt(), 2);
    TFWPtr<TpdFinEntTypeCost> read = Read<TpdFinEntTypeCost>(type->GetID());
    EXPECT_EQ(read->Kod(), QStringLiteral("RT"));
    EXPECT_EQ(read->Name(), QStringLiteral("Розница"));
    EXPECT_EQ(read->Info(), QStringLiteral("для магазинов"));
    EXPECT_NEAR(read->PercentUp(), 12.35, 0.006);
    EXPECT_EQ(read->TypeCost()->GetName(), QStringLiteral("Розница"));
    EXPECT_EQ(read->IsBase(), 1);
    EXPECT_EQ(read->OrgTreeId(), group->GetID());
    EXPECT_EQ(read->RoundTo(), 2);
    EXPECT_EQ(TpdFinEntTypeCost::TypeCostNames(),
              (QStringList{QStringLiteral("Опт"), QStringLiteral("Мелкий опт"), QStringLiteral("Розница")}));
}

// A line type is found by its code written as a number in any form; a text
// that is no number finds the type of code 0. The key value is the code in
// general number form.
TEST_F(SmallFinanceBooks, LineTypeIsFoundByItsCodeAsANumber)
{
    NewLineType(0, QStringLiteral("Без типа"));
    const TObjectID twelve = NewLineType(12, QStringLiteral("НДС"));
    NewLineType(12.5, QStringLiteral("Половина"));
    session->Commit();

    const struct
    {
        const char *text;
        const char *shortName;
    } cases[] = {
        {"12", "НДС"},        {"12.0", "НДС"},      {" 12 ", "НДС"},     {"12,0", "НДС"},  {"1.2e1", "НДС"},
        {"12.5", "Половина"}, {"12,5", "Половина"}, {"abc", "Без типа"}, {"", "Без типа"}, {"12 шт", "Без типа"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.text);
        auto *found = New<TpdPrimaryDocArticle>();
        ASSERT_TRUE(found->LoadByKeyValue(QString::fromUtf8(each.text)));
        EXPECT_EQ(found->ShortName(), QString::fromUtf8(each.shortName));
    }
    EXPECT_FALSE(New<TpdPrimaryDocArticle>()->LoadByKeyValue(QStringLiteral("13")));

    TFWPtr<TpdPrimaryDocArticle> read = Read<TpdPrimaryDocArticle>(twelve);
    EXPECT_EQ(read->GetKeyValue().toString(), QStringLiteral("12"));
    read->SetKod(12.5);
    EXPECT_EQ(read->GetKeyValue().toString(), QStringLiteral("12.5"));
    EXPECT_EQ(read->GetKodFieldName(), QStringLiteral("Kod"));
    EXPECT_EQ(TpdPrimaryDocArticle::GetClassCaption(), QStringLiteral("Статьи первичного документа"));
}

// The hand-written mapper keeps every column, the owner and the change time
// included, and its tree finders give a folder's children and the folders.
TEST_F(SmallFinanceBooks, LineTypesFormATree)
{
    const TObjectID root = NewLineType(1, QStringLiteral("Все"), TObjectID(), 1);
    const TObjectID vat = NewLineType(2, QStringLiteral("НДС"), root);
    const TObjectID sub = NewLineType(3, QStringLiteral("Услуги"), root, 1);
    NewLineType(4, QStringLiteral("Работы"), sub);
    session->Commit();

    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc_article"),
                   QStringLiteral("owner = 'ANNA' and changetime is not null and parent_id = %1").arg(IDToStr(root))),
              2);
    TFWPtr<TpdPrimaryDocArticle> read = Read<TpdPrimaryDocArticle>(vat);
    EXPECT_EQ(read->ShortName(), QStringLiteral("НДС"));
    EXPECT_EQ(read->Name(), QStringLiteral("НДС (полное)"));
    EXPECT_EQ(read->ParentId(), root);
    EXPECT_EQ(read->TypeZap(), 0);
    EXPECT_EQ(read->GetOwner(), QStringLiteral("ANNA"));
    EXPECT_EQ(read->ParentName(), QStringLiteral("Все (полное)"));

    TFWPtr<TpdPrimaryDocArticle> top = Read<TpdPrimaryDocArticle>(root);
    QStringList children;
    for (int i = 0; i < top->GetChildren()->GetCount(); ++i)
        children << static_cast<TpdPrimaryDocArticle *>(top->GetChildren()->GetItem(i))->ShortName();
    children.sort();
    EXPECT_EQ(children, (QStringList{QStringLiteral("НДС"), QStringLiteral("Услуги")}));
    TFWPtr<TpdObjectParentedList> folders(
        TpdObjectParentedList::CreateWhere(session, QStringLiteral("kod > 1"), &TpdPrimaryDocArticle::Class()));
    ASSERT_EQ(folders->GetCount(), 1);
    EXPECT_EQ(folders->GetItem(0)->GetID(), sub);

    // Deleting the top folder takes its subtree along.
    top->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc_article")), 0);
}

TEST(FinanceCommon, SharedTextsAndRoutines)
{
    EXPECT_EQ(DkTypeCode(1), 1);
    EXPECT_EQ(DkTypeCode(2), 2);
    EXPECT_EQ(DkTypeCode(0x81), 1);
    EXPECT_EQ(DkTypeCode(0x82), 2);
    EXPECT_EQ(DkTypeCode(0x7F), 0x7F);
    static_assert(DkTypeCode(0x80) == 0);
    EXPECT_EQ(ContractPayKindNames(), (QStringList{QStringLiteral("По факту"), QStringLiteral("Предоплата")}));
    EXPECT_EQ(ContractPayKindNames().at(int(TContractPayKind::Prepay)), QStringLiteral("Предоплата"));
    EXPECT_EQ(NoSumMessage, QStringLiteral("Не введено суммы"));
    EXPECT_EQ(BalanceInUseMessage, QStringLiteral("Записи таблицы баланса используются."));
    EmptyProc();
}

// A new database has the books' nodes under "Справочники", each naming the
// finance module as its library and its list form.
TEST_F(SmallFinanceBooks, NewDatabaseHasTheBooksNodes)
{
    const struct
    {
        int num;
        const char *name;
        const char *form;
    } nodes[] = {
        {19137, "Типы скидок", "TFormFinDiscountType"},
        {12014, "Основания", "TFormFinFoundation"},
        {12001, "Типы линий П/Д", "TFormPrimaryDocArticle"},
    };
    for (const auto &node : nodes) {
        SCOPED_TRACE(node.num);
        EXPECT_EQ(Rows(QStringLiteral("tree"),
                       QStringLiteral("num = %1 and parent_id = %2 and name = '%3' and "
                                      "dll = '%4' and form = '%5'")
                           .arg(node.num)
                           .arg(ReferenceBooksFolderID)
                           .arg(QString::fromUtf8(node.name), QLatin1String(FinanceLibrary), QLatin1String(node.form))),
                  1);
    }
}

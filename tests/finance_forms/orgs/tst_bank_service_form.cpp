// The bank-service list offscreen: its node, caption and columns, the
// bank-account button's steps and the checks before a post in their order.

#include "org_forms_fixture.h"

#include "../../finance/orgs/bank_serv_fixture.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "orgs/fin_org_forms.h"

namespace {

class BankServiceForm : public BankServFixture<FinPickerFormsTest>
{
protected:
    void SetUp() override
    {
        BankServFixture<FinPickerFormsTest>::SetUp();
        form = Open<TFormBankService>();
        data = form->ListController().Dataset();
    }

    void Set(const char *field, const QVariant &value)
    {
        data->FieldByName(QString::fromLatin1(field))->SetAsVariant(value);
    }

    TFormBankService *form = nullptr;
    TPDListDataset *data = nullptr;
};

} // namespace

TEST_F(BankServiceForm, NodeOpensTheListWithItsColumns)
{
    TFormTreeNode *node = tree.FindByNum(1244);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormBankService::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormBankService")), QStringLiteral("Настройка банка"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройка банка"));
    EXPECT_EQ(TFormBankService::GetPackageName(), QStringLiteral("sprstd_fin_.bpl"));
    EXPECT_TRUE(TFormBankService::GetRevision().endsWith(QStringLiteral("$Revision:1.2$")));
    EXPECT_EQ(VisibleCaptions(form->Grid()).mid(0, 6),
              (QStringList{"Организация", "Р/c", "Валюта", "Бух. счет", "Тип", "Сотрудник"}));
    ASSERT_NE(form->ListSet(), nullptr);
    EXPECT_EQ(form->ListSet()->tabText(0), QStringLiteral("Все"));
    TGridView *grid = form->Grid();
    const TGridColumn kind = grid->Column(grid->FindColumn(QStringLiteral("TypeZapDataSet.Name")));
    EXPECT_EQ(kind.Kind, TGridColumnKind::Lookup);
    QStringList items;
    for (const TGridLookupItem &item : kind.Items)
        items << item.Text;
    EXPECT_EQ(items, (QStringList{"Касса", "Банк"}));
}

// Each post below fails the checks from the one named on, and is refused
// with the first of them; the row stays in editing and nothing is written
// until all pass.
TEST_F(BankServiceForm, ChecksRunInTheirOrder)
{
    data->Insert();
    const struct
    {
        std::function<void()> change;
        const char *refusal;
    } steps[] = {
        {[] {}, "Выбран неправильный тип"},
        {[&] { Set("TypeZapDataSet.Name", QStringLiteral("Касса")); }, "Не заполнено поле Бух.Счет"},
        {[&] { Set("BalanceArticleKod", QStringLiteral("51")); }, "Не указана валюта"},
        // The account brings its currency; the kind is still "Касса".
        {[&] { Set("BankAccId", IDToStr(usdAccount)); }, "Выбран неправильный тип"},
        {[&] {
             Set("TypeZapDataSet.Name", QStringLiteral("Банк"));
             Set("CurrencyID", IDToStr(byn));
         },
         "Указанной валюты нет в списке расчетного счета"},
        {[&] { Set("CurrencyID", IDToStr(usd)); }, "Не указана организация"},
        {[&] { Set("OrgID", IDToStr(org)); }, ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.refusal);
        step.change();
        EXPECT_EQ(Refusal([&] { data->Post(); }), QString::fromUtf8(step.refusal));
        if (*step.refusal) {
            EXPECT_TRUE(data->IsEditing());
            EXPECT_EQ(Rows(QStringLiteral("bank_service")), 0);
        }
    }
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bank_service"),
                   QStringLiteral("type_zap = 0 and bank_acc_id = %1 and CURRENCY_ID = -840").arg(IDToStr(usdAccount))),
              1);
}

// Without an organisation the button refuses; with one it offers the
// organisation's accounts (list 1), sets "Банк" and the account's currency
// for a chosen account, and leaves "Касса" after a cancelled pick.
TEST_F(BankServiceForm, BankAccountButtonSetsTheKind)
{
    data->Insert();
    errors.clear();
    ClickButton(form, QStringLiteral("BankAcc.BankAcc"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Не указана организация")});
    EXPECT_TRUE(pickers->asked.isEmpty());

    Set("OrgID", IDToStr(org));
    pickers->answers = {QVariant()};
    ClickButton(form, QStringLiteral("BankAcc.BankAcc"));
    EXPECT_EQ(pickers->books, QList<int>{6046});
    EXPECT_EQ(pickers->asked, QStringList{QStringLiteral("ID list 1 filter ") + IDToStr(org)});
    EXPECT_EQ(data->FieldByName(QStringLiteral("TypeZapDataSet.Name"))->AsString(), QStringLiteral("Касса"));

    pickers->answers = {IDToStr(usdAccount)};
    ClickButton(form, QStringLiteral("BankAcc.BankAcc"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("TypeZapDataSet.Name"))->AsString(), QStringLiteral("Банк"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("BankAcc.BankAcc"))->AsString(), QStringLiteral("3012000000840"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("Currency.Kod"))->AsString(), QStringLiteral("USD"));
    Set("BalanceArticleKod", QStringLiteral("51"));
    EXPECT_EQ(Refusal([&] { data->Post(); }), QString());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bank_service"),
                   QStringLiteral("type_zap = 0 and bank_acc_id = %1").arg(IDToStr(usdAccount))),
              1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Не указана организация")});
}

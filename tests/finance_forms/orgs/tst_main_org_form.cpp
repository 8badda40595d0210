// The list of own organisations offscreen: its node and columns, the
// organisation and sequence pickers, and the check before every post.

#include "org_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "orgs/fin_main_org.h"
#include "orgs/fin_org_forms.h"
#include "settings/ref_sequences.h"

namespace {

// Drives the list of own organisations from code. SetUp opens the form once per test and keeps its
// dataset, so a test can fill and post a row through data or press a cell button, with the answers
// of the picker queued in pickers beforehand. Refusal turns a refused post into its text, and what
// was really written is counted in main_org after a commit.
class MainOrgForm : public FinPickerFormsTest
{
protected:
    void SetUp() override
    {
        FinPickerFormsTest::SetUp();
        form = Open<TFormMainOrg>();
        data = form->ListController().Dataset();
    }

    TFormMainOrg *form = nullptr;
    TPDListDataset *data = nullptr;
};

} // namespace

TEST_F(MainOrgForm, NodeOpensTheListWithItsColumns)
{
    TFormTreeNode *node = tree.FindByNum(12086);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormMainOrg::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormMainOrg")), QStringLiteral("Собственные организации"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Собственные организации"));
    EXPECT_EQ(TFormMainOrg::GetPackageName(), QStringLiteral("sprstd_fin_.bpl"));
    EXPECT_EQ(VisibleCaptions(form->Grid()),
              (QStringList{"Организация", "№ склада", "НДС", "Валюта", "Несовпадение типов Б/Ч", "Прейскурант",
                           "Прейскурант опт", "Курс", "Доставка (дней)", "ВЭД"}));
    TGridView *grid = form->Grid();
    for (const char *field : {"ID", "ChangeTime", "Owner"}) {
        const TGridColumn column = grid->Column(grid->FindColumn(QString::fromLatin1(field)));
        EXPECT_FALSE(column.Visible) << field;
        EXPECT_FALSE(column.Focusable) << field;
    }
    for (const char *field : {"UseNds", "TypeMessage", "UseVed"})
        EXPECT_EQ(grid->Column(grid->FindColumn(QString::fromLatin1(field))).Kind, TGridColumnKind::Check) << field;
    for (const char *field : {"Org.Name", "Currency.Kod", "NumPrice", "NumPriceOpt"})
        EXPECT_EQ(grid->Column(grid->FindColumn(QString::fromLatin1(field))).Kind, TGridColumnKind::Button) << field;
    // Both outcomes pass here: no ListSet at all, or one that exists but is hidden.
    EXPECT_FALSE(form->ListSet() && form->ListSet()->isVisible());
    EXPECT_FALSE(grid->ShowFooter());
}

// A row without organisation, then one repeating an organisation, stay in
// editing and write nothing; the picked organisation is shown by name.
TEST_F(MainOrgForm, EveryPostIsChecked)
{
    // The apostrophes in the name would show up any place that pastes it into a statement
    // unescaped.
    TpdOrg *ownOrg = NewOrg(QStringLiteral("ООО 'Своя'"));
    const TObjectID own = ownOrg->GetID();
    data->Insert();
    data->FieldByName(QStringLiteral("StorageNum"))->SetAsInteger(12);
    EXPECT_EQ(Refusal([&] { data->Post(); }), MainOrgNoOrgMessage);
    // The refused row is still open, so the picker below fills this same row and storage number 12
    // survives until the count that looks for it.
    EXPECT_TRUE(data->IsEditing());

    pickers->answers = {IDToStr(own)};
    ClickButton(form, QStringLiteral("Org.Name"));
    // One press must ask one book exactly once; a repeated request would make the list longer.
    EXPECT_EQ(pickers->books, QList<int>{6001});
    EXPECT_EQ(data->FieldByName(QStringLiteral("Org.Name"))->AsString(), ownOrg->Name());
    // The unchecked flag is stored as 0.
    data->FieldByName(QStringLiteral("UseNds"))->SetAsInteger(0);
    // An empty text from Refusal means that Post went through.
    EXPECT_EQ(Refusal([&] { data->Post(); }), QString());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("main_org"), QStringLiteral("storage_num = 12 and use_nds = 0")), 1);

    data->Insert();
    // OrgId is set directly, past the picker, so the duplicate has to be caught by the post
    // itself.
    data->FieldByName(QStringLiteral("OrgId"))->SetAsString(IDToStr(own));
    EXPECT_EQ(Refusal([&] { data->Post(); }), MainOrgNotUniqueMessage);
    EXPECT_TRUE(data->IsEditing());
    // Cancel drops the refused row before the commit, which is why the count below stays at 1.
    data->Cancel();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("main_org")), 1);

    // Editing the row itself without changing its organisation passes.
    ASSERT_TRUE(data->Locate(QStringLiteral("OrgId"), IDToStr(own)));
    // The check for duplicates must leave out the row being edited, otherwise this post would find
    // its own organisation and be refused.
    data->Edit();
    data->FieldByName(QStringLiteral("Dostavka"))->SetAsInteger(3);
    EXPECT_EQ(Refusal([&] { data->Post(); }), QString());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("main_org"), QStringLiteral("dostavka = 3")), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The sequence book is asked for a name; the name is stored as text and a
// cancelled pick leaves the field as it was.
TEST_F(MainOrgForm, SequencePickersStoreTheName)
{
    const TObjectID own = NewOrg(QStringLiteral("Своя"))->GetID();
    data->Insert();
    data->FieldByName(QStringLiteral("OrgId"))->SetAsString(IDToStr(own));
    pickers->answers = {QStringLiteral("Прайс 'розница'")};
    ClickButton(form, QStringLiteral("NumPrice"));
    EXPECT_EQ(pickers->books, QList<int>{6040});
    ASSERT_EQ(pickers->asked.size(), 1);
    EXPECT_TRUE(pickers->asked.first().startsWith(QStringLiteral("Name list 0")))
        << pickers->asked.first().toStdString();
    EXPECT_EQ(data->FieldByName(QStringLiteral("NumPrice"))->AsString(), QStringLiteral("Прайс 'розница'"));

    pickers->answers = {QStringLiteral("Опт")};
    ClickButton(form, QStringLiteral("NumPriceOpt"));
    // An empty QVariant stands for a cancelled pick. NumPrice already holds a name by now, so a
    // pick that cleared the field would be noticed.
    pickers->answers = {QVariant()};
    ClickButton(form, QStringLiteral("NumPrice"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("NumPrice"))->AsString(), QStringLiteral("Прайс 'розница'"));
    data->Post();
    session->Commit();
    // Inside an SQL literal each apostrophe is doubled, so 'Прайс ''розница''' matches the stored
    // text Прайс 'розница'.
    EXPECT_EQ(
        Rows(QStringLiteral("main_org"), QStringLiteral("num_price = 'Прайс ''розница''' and num_price_opt = 'Опт'")),
        1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The contracts' list, card and filter frame offscreen: the node and its
// columns, the numbered lists, the value a new record gets, and the card's
// counterparty rules, Enter and its refusal.

#include "fin_forms_fixture.h"

#include "../../finance/contracts/contract_fixture.h"
#include "contracts/fin_contract_forms.h"
#include "form_registry.h"
#include "fw_user_dialogs.h"
#include "scripted_dialogs.h"
#include "list/list_folders.h"
#include "modal_run.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class ContractForms : public ContractFixture<FinFormsTest>
{
protected:
    void SetUp() override
    {
        ContractFixture::SetUp();
        // A card's message is kept, never shown in a window the test cannot close.
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        SetUserDialogs(nullptr);
        ContractFixture::TearDown();
    }

    // A stored contract valid from beg up to end (0: without end).
    TpdContract *Valid(const QString &number, TObjectID counterparty, TObjectID parent, TObjectID org, TDateTime beg,
                       TDateTime end = TDateTime())
    {
        TpdContract *contract = Stored(number, counterparty, parent, org);
        contract->SetDatEnd(end);
        contract->SetDatBeg(beg);
        contract->Save();
        return contract;
    }

    // The card on a contract, acted on once it shows.
    int RunCard(TpdContract *contract, int mode, const std::function<void(TFormFinContractParentedDlg *)> &act,
                const QVariant &value = QVariant())
    {
        TParamsEdit edit;
        edit.EditObject = contract;
        edit.EditMode = mode;
        edit.ParamValue = value;
        edit.Session = session;
        return RunWithModal<TFormFinContractParentedDlg, int>(
            act, [&] { return ExecuteEditDialog(TFormFinContractParentedDlg::Class(), &edit); });
    }

    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ContractForms, NodeOpensTheHierarchicalList)
{
    TFormTreeNode *node = tree.FindByNum(12003);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormFinContractParented::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFinContractParented")), QStringLiteral("Основания"));
    EXPECT_EQ(DialogFormRegistry().Caption(QStringLiteral("TFormFinContractParentedDlg")), QStringLiteral("Договор"));
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFormFinContractParentedDlg")), &TFormFinContractParentedDlg::Class());

    TpdContract *root = Stored(QStringLiteral("R"), kontr);
    Stored(QStringLiteral("R-1"), kontr, root->GetID());
    Stored(QStringLiteral("S"), other);
    auto *list = Open<TFormFinContractParented>();
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Основания")));
    const QStringList captions = VisibleCaptions(list->Grid());
    for (const char *caption :
         {"Код", "Название", "Клиент", "Тип", "№", "Дата", "Валюта", "Сумма", "Окончание", "Закрытие", "Фин. статья"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    ASSERT_NE(list->Folders(), nullptr);
    // The root level shows the contracts; the appendix is inside its contract.
    EXPECT_EQ(SortedColumn(list, QStringLiteral("NumContract")), (QStringList{"R", "S"}));
}

// Each list number adds its condition; one the list does not know lists nothing.
TEST_F(ContractForms, NumberedListsSelectByTheirFilter)
{
    TpdContract *root = Valid(QStringLiteral("R"), kontr, TObjectID(), own, Day(2024, 1, 1), Day(2024, 6, 30));
    Valid(QStringLiteral("R-1"), kontr, root->GetID(), TObjectID(), Day(2024, 2, 1));
    Valid(QStringLiteral("S"), other, TObjectID(), kontr, Day(2024, 3, 1));
    Valid(QStringLiteral("T"), other, TObjectID(), TObjectID(), Day(2025, 1, 1));
    const QVariant date = QVariant::fromValue(Day(2024, 4, 1));
    struct Case
    {
        int number;
        QVariant filter;
        QStringList numbers;
    };
    const Case cases[] = {
        {2, IDToStr(kontr), {"R", "R-1", "S"}},
        {3, QVariantList{IDToStr(own), 5}, {"R"}},
        {4, QVariantList{IDToStr(kontr)}, {"R", "R-1", "S"}},
        {5, IDToStr(other), {"S", "T"}},
        {13, QVariant(), {"R"}},
        {14, QVariantList{IDToStr(kontr), date}, {"R", "R-1", "S"}},
        {14, QVariantList{IDToStr(kontr), QVariant::fromValue(Day(2024, 7, 1))}, {"R-1", "S"}},
        {7, IDToStr(kontr), {}},
        // A filter that is no number selects nothing rather than reaching the statement.
        {5, QStringLiteral("0 or 1=1"), {}},
    };
    for (const Case &c : cases) {
        auto *list = Open<TFormFinContractParented>(c.number, c.filter);
        EXPECT_EQ(SortedColumn(list, QStringLiteral("NumContract")), c.numbers) << c.number;
        // In list 2 (and 16) the filter value goes to a new record.
        EXPECT_EQ(list->Folders()->EditValue, c.number == 2 ? c.filter : QVariant()) << c.number;
    }
    auto *sixteen = Open<TFormFinContractParented>(16, IDToStr(other));
    EXPECT_EQ(sixteen->Folders()->EditValue, QVariant(IDToStr(other)));
}

// OK without a counterparty is refused and the dialog stays; a numeric
// initial value becomes the counterparty of a new contract, and Enter
// presses OK.
TEST_F(ContractForms, CardNeedsACounterpartyAndEnterPressesOk)
{
    auto *contract = New<TpdContract>();
    bool stayed = false;
    const int refused = RunCard(contract, emAdd, [&](TFormFinContractParentedDlg *card) {
        card->btnOkClick();
        stayed = card->isVisible();
        card->reject();
    });
    EXPECT_EQ(refused, int(erCancelled));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Организация не заполнена.")});

    dialogs.messages.clear();
    auto *fresh = New<TpdContract>();
    QString shown;
    bool readOnly = true;
    const int saved = RunCard(
        fresh, emAdd,
        [&](TFormFinContractParentedDlg *card) {
            shown = card->OrgLine()->Edit()->text();
            readOnly = card->OrgLine()->Edit()->isReadOnly();
            auto *name = card->findChild<QLineEdit *>(QStringLiteral("edName"));
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Return);
        },
        IDToStr(kontr));
    EXPECT_EQ(saved, int(erSaved));
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(shown, fresh->OrgKontrName());
    EXPECT_EQ(fresh->OrgKontrID(), kontr);
    EXPECT_EQ(fresh->Num(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// An appendix belongs to its contract's counterparty: the field is read-only;
// the card button opens the organisation's card.
TEST_F(ContractForms, AppendixKeepsItsCounterparty)
{
    TpdContract *root = Stored(QStringLiteral("R"), kontr);
    TpdContract *appendix = Stored(QStringLiteral("R-1"), kontr, root->GetID());
    session->Commit();
    bool appendixReadOnly = false;
    bool pickEnabled = true;
    RunCard(appendix, emEdit, [&](TFormFinContractParentedDlg *card) {
        appendixReadOnly = card->OrgLine()->Edit()->isReadOnly();
        pickEnabled = card->OrgLine()->PickButton()->isEnabled();
        EXPECT_EQ(card->OrgLine()->Edit()->toolTip(), QStringLiteral("Введите шаблон для поиска"));
        card->reject();
    });
    EXPECT_TRUE(appendixReadOnly);
    EXPECT_FALSE(pickEnabled);
    bool rootReadOnly = true;
    RunCard(root, emEdit, [&](TFormFinContractParentedDlg *card) {
        rootReadOnly = card->OrgLine()->Edit()->isReadOnly();
        card->reject();
    });
    EXPECT_FALSE(rootReadOnly);
}

TEST_F(ContractForms, FilterFrameNamesContracts)
{
    TFinFrameContract frame;
    EXPECT_EQ(frame.GetTreeID(), 12003);
    EXPECT_EQ(frame.GetKeyFieldName(), QStringLiteral("contract_id"));
    EXPECT_EQ(&frame.GetPDObjectClass(), &TpdContract::Class());
    EXPECT_EQ(&frame.GetPDListClass(), &TpdContractList::Class());
    TpdContract *contract = Stored(QStringLiteral("7"), kontr);
    contract->SetRem(QStringLiteral("Договор"));
    EXPECT_EQ(frame.GetDisplayText(contract), contract->ContractName());
}

// A typed counterparty is looked up among the organisations' names as a
// bound value; text that names none leaves the counterparty as it was.
TEST_F(ContractForms, TypedCounterpartyIsLookedUp)
{
    auto *contract = New<TpdContract>();
    contract->SetOrgKontrID(kontr);
    TObjectID typed;
    TObjectID injected;
    RunCard(contract, emEdit, [&](TFormFinContractParentedDlg *card) {
        QLineEdit *edit = card->OrgLine()->Edit();
        edit->setText(QStringLiteral("друг"));
        emit edit->editingFinished();
        typed = card->Contract()->OrgKontrID();
        edit->setText(QStringLiteral("x' or '1'='1"));
        emit edit->editingFinished();
        injected = card->Contract()->OrgKontrID();
        card->reject();
    });
    EXPECT_EQ(typed, other);
    EXPECT_EQ(injected, other);
}

// A contract added in list 2 gets the list's organisation as its
// counterparty and the next root number.
TEST_F(ContractForms, NewRecordOfListTwoTakesTheFilterValue)
{
    Stored(QStringLiteral("R"), other);
    auto *list = Open<TFormFinContractParented>(2, IDToStr(kontr));
    dialogs.answers = {mrYes};
    TObjectID shown;
    RunWithModal<TFormFinContractParentedDlg, int>(
        [&](TFormFinContractParentedDlg *card) {
            shown = card->Contract()->OrgKontrID();
            card->btnOkClick();
        },
        [&] {
            list->RunAction(TFormBaseCxGrid::TListAction::Insert, list);
            return 0;
        });
    EXPECT_EQ(shown, kontr);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_Contract"),
                   QStringLiteral("org_kontr_id = %1 and num = 2 and parent_id is null").arg(IDToStr(kontr))),
              1);
}

// The order card: the X check box's toggle, the private client's fields
// locked by an organisation, "Применить" by mode, the file chosen from the
// constant's folder, the requirement a card may switch off, the typed
// receiving employee and the discount amount kept for the node's
// administrators.

#include "orders/cd_order_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_console.h"
#include "staff/ref_employes_lookup.h"
#include "list/list_services.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

class OrderCardTest : public OrderFormsTest
{
protected:
    void TearDown() override
    {
        SetFileNameHook({});
        OrderFormsTest::TearDown();
    }

    static void ToggleX(TFormFinOrderDlg *card)
    {
        QAction *toggle = card->findChild<QAction *>(QStringLiteral("aX"));
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
    }
};

} // namespace

// The box is there on opening; the first Ctrl+Alt+P keeps it, the second hides it.
TEST_F(OrderCardTest, TheXBoxStaysOnTheFirstToggleAndHidesOnTheSecond)
{
    auto order = Loaded(NewOrder(10, [](TpdFinOrder *o) { o->SetX(1); }));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        EXPECT_TRUE(card->XCheck()->isVisibleTo(card));
        EXPECT_TRUE(card->XCheck()->isChecked());
        ToggleX(card);
        EXPECT_TRUE(card->XCheck()->isVisibleTo(card));
        ToggleX(card);
        EXPECT_FALSE(card->XCheck()->isVisibleTo(card));
        ToggleX(card);
        EXPECT_TRUE(card->XCheck()->isVisibleTo(card));
        // Unticking it clears the order's mark.
        card->XCheck()->click();
        EXPECT_EQ(card->Order()->X(), 0);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The client's name and phone are for a private client: an organisation or
// the view mode locks them. "Применить" works unless viewing.
TEST_F(OrderCardTest, PrivateClientFieldsAndApplyFollowTheClientAndTheMode)
{
    struct Case
    {
        const char *name;
        bool withOrg;
        int mode;
        bool locked;
        bool apply;
    };
    for (const Case &c : {Case{"private", false, emEdit, false, true}, Case{"organisation", true, emEdit, true, true},
                          Case{"view", false, emView, true, false}}) {
        SCOPED_TRACE(c.name);
        const TObjectID org = orgId;
        auto order = Loaded(NewOrder(10, [&](TpdFinOrder *o) {
            if (c.withOrg)
                o->SetOrgID(org);
        }));
        RunCard(order.get(), c.mode, [&](TFormFinOrderDlg *card) {
            EXPECT_EQ(card->ClientNameEdit()->ReadOnly(), c.locked);
            EXPECT_EQ(card->ClientPhoneEdit()->ReadOnly(), c.locked);
            EXPECT_EQ(card->DiscountButton()->isEnabled(), c.apply);
        });
    }
    // Leaving the organisation's field after clearing it unlocks them.
    auto order = Loaded(NewOrder(10, [&](TpdFinOrder *o) { o->SetOrgID(orgId); }));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        card->Order()->SetOrgID(TObjectID());
        card->OrgExit();
        EXPECT_FALSE(card->ClientNameEdit()->ReadOnly());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The file dialog starts in the constant's folder; the chosen file becomes
// the order's; a cancelled dialog changes nothing.
TEST_F(OrderCardTest, TheFileButtonStartsInTheConstantsFolder)
{
    SetConstStr(QString::fromLatin1(TFormFinOrderDlg::FileDirConstant), QStringLiteral("D:\\Заказы"));
    QStringList folders;
    QString answer = QStringLiteral("D:\\Заказы\\смета.xls");
    SetFileNameHook([&](TFileDialogKind, const QString &, const QString &folder) {
        folders << folder;
        return answer;
    });
    auto order = Loaded(NewOrder(10));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        card->FolderEdit()->Buttons().first()->trigger();
        EXPECT_EQ(card->Order()->Folder(), QStringLiteral("D:\\Заказы\\смета.xls"));
        EXPECT_EQ(card->FolderEdit()->text(), QStringLiteral("D:\\Заказы\\смета.xls"));
        EXPECT_TRUE(card->Order()->GetModified());
        answer.clear();
        card->FolderEdit()->Buttons().first()->trigger();
        EXPECT_EQ(card->Order()->Folder(), QStringLiteral("D:\\Заказы\\смета.xls"));
    });
    EXPECT_EQ(folders, (QStringList{QStringLiteral("D:\\Заказы"), QStringLiteral("D:\\Заказы")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A card that switches the requirement off saves an order nobody took yet.
TEST_F(OrderCardTest, ACardWithoutTheRequirementSavesWithoutReceiverOrDate)
{
    auto order = MakeOwned(New<TpdFinOrder>());
    order->SetFlowProcessInID(process);
    order->SetProcessStatusID(FlowStatus::InWork);
    RunCard(order.get(), emAdd, [&](TFormFinOrderDlg *card) {
        EXPECT_TRUE(card->RequiresReceiver());
        card->SetRequiresReceiver(false);
        card->Order()->SetPSumPrice(75);
        card->btnOkClick();
        EXPECT_FALSE(card->isVisible());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_order where member_id is null and psum_opl = 75")), 1);
}

// The discount amount is the node administrator's to change; viewing
// leaves it as the view has it. The orders have no lines: "Работы" is off.
TEST_F(OrderCardTest, DiscountAmountIsReadOnlyForAnyoneButTheNodeAdministrator)
{
    auto order = Loaded(NewOrder(10));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        const bool admin = ListServices().IsTreeNodeAdmin(card->ListNode());
        EXPECT_EQ(card->DiscountSumEdit()->ReadOnly(), !admin);
        EXPECT_FALSE(card->Pages()->isTabEnabled(0));
        EXPECT_EQ(card->Pages()->tabText(0), QStringLiteral("Работы"));
        EXPECT_EQ(card->Pages()->tabText(1), QStringLiteral("Расчет"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A typed name of the receiving employee is found among the department's
// employees; the order takes him and is changed.
TEST_F(OrderCardTest, ATypedReceivingEmployeeIsFoundInTheDepartment)
{
    const TObjectID other = NewEmployee(QStringLiteral("Козлов Иван"));
    session->Commit();
    auto order = Loaded(NewOrder(10));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        card->MemberTyped(QStringLiteral("Козлов"));
        EXPECT_EQ(card->Order()->MemberID(), other);
        EXPECT_TRUE(card->Order()->GetModified());
    });
    // Only shown, the order takes no typed name.
    RunCard(order.get(), emView,
            [&](TFormFinOrderDlg *card) { EXPECT_TRUE(card->MemberEdit()->lineEdit()->isReadOnly()); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A typed organisation name is found in the organisations' book; leaving
// the field then locks the private client's fields. A name found nowhere
// leaves the order as it was.
TEST_F(OrderCardTest, ATypedOrganisationIsFoundAndLocksThePrivateClient)
{
    auto order = Loaded(NewOrder(10));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        card->OrgTyped(QStringLiteral("Нет такой"));
        EXPECT_TRUE(card->Order()->OrgID().isNull());
        EXPECT_FALSE(card->Order()->GetModified());
        card->OrgTyped(QStringLiteral("ООО Ромашка"));
        EXPECT_EQ(card->Order()->OrgID(), orgId);
        EXPECT_TRUE(card->Order()->GetModified());
        card->OrgExit();
        EXPECT_TRUE(card->ClientNameEdit()->ReadOnly());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Принял" lists only the employees still employed, by their names; one
// chosen there takes the order.
TEST_F(OrderCardTest, TheReceiverIsChosenAmongTheEmployeesStillEmployed)
{
    const TObjectID gone = NewEmployee(QStringLiteral("Уволенный Олег"));
    const TObjectID other = NewEmployee(QStringLiteral("Козлов Иван"));
    session->Commit();
    Direct(QStringLiteral("update employes set dat_out = '2026-02-01' where id = ") + IDToStr(gone));
    session->Commit();
    auto order = Loaded(NewOrder(10));
    RunCard(order.get(), emEdit, [&](TFormFinOrderDlg *card) {
        TEmployesLookupEdit *edit = card->MemberEdit();
        EXPECT_EQ(edit->currentText(), QStringLiteral("Сидоров Пётр"));
        EXPECT_FALSE(edit->lineEdit()->isReadOnly());
        edit->showPopup();
        edit->hidePopup();
        TDataSet *list = edit->ListSource();
        ASSERT_FALSE(edit->ListIsPlaceholder());
        QStringList names;
        for (list->First(); !list->Eof(); list->Next())
            names << list->FieldByName(QStringLiteral("Name"))->AsString();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Козлов Иван"), QStringLiteral("Сидоров Пётр")}));
        emit edit->activated(int(names.indexOf(QStringLiteral("Козлов Иван"))));
        EXPECT_EQ(card->Order()->MemberID(), other);
        EXPECT_TRUE(card->Order()->GetModified());
    });
    // Only shown, the order takes no typed name.
    RunCard(order.get(), emView,
            [&](TFormFinOrderDlg *card) { EXPECT_TRUE(card->MemberEdit()->lineEdit()->isReadOnly()); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The service payment card on an embedded database: a settled payment
// closes on OK, an under-paid one is split on Yes into a committed first
// payment and a new "Доплата" for the rest, No keeps the card, a main
// payment locks its sums and moves to its part and back, the commission
// follows the count, and the payment data open only when the register
// does not take the payment.

#include "fin_forms_fixture.h"

#include "cashdesk_module.h"
#include "editors/qrb_reference_edits.h"
#include "finpay/fin_pay.h"
#include "kassabooks/fin_kassa_books.h"
#include "orgs/org_forms_fixture.h"
#include "payments/cd_fin_pay_dlg.h"
#include "payments/cd_fin_pay_list.h"
#include "scripted_dialogs.h"
#include "shell_session.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const TObjectID PayNational = TObjectID::fromInt(-933);

class FinPayDlgTest : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        auto card = MakeOwned(New<TpdTypePay>());
        card->SetShortName(QStringLiteral("CC"));
        card->SetName(QStringLiteral("Карта"));
        card->SetTypeKassaCheck(1);
        card->Save();
        cardType = card->GetID();
        auto service = MakeOwned(New<TpdScsSpUslugi>());
        service->SetName(QStringLiteral("Экскурсия"));
        service->SetCurrencyId(PayNational);
        service->SetPercentTax(10);
        service->Save();
        serviceId = service->GetID();
        session->Commit();
    }

    void TearDown() override
    {
        SetExceptionHandler({});
        SetUserDialogs(nullptr);
        FinFormsTest::TearDown();
    }

    // A stored payment of the service at cost, psum of it settled.
    TObjectID NewPay(double cost, double psum, TObjectID parent = TObjectID())
    {
        auto pay = MakeOwned(New<TpdFinPay>());
        pay->SetTypePayId(cardType);
        pay->SetScsSpUslugiId(serviceId);
        pay->SetCurFareId(PayNational);
        pay->SetPCount(1);
        pay->SetPCost(cost);
        pay->SetPsum(psum);
        pay->SetParentId(parent);
        pay->Save();
        session->Commit();
        return pay->GetID();
    }

    TFWPtr<TpdFinPay> Loaded(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdFinPay>(session, id)); }

    // Runs the card on the payment; act gets it; the dialog's result.
    int RunCard(TpdFinPay *pay, int mode, const std::function<void(TFormFinPayDlg *)> &act,
                const QVariant &value = QVariant())
    {
        TParamsEdit params;
        params.EditObject = pay;
        params.EditMode = mode;
        params.ParamValue = value;
        params.Session = session;
        return RunWithModal<TFormFinPayDlg, int>(
            [&](TFormFinPayDlg *card) {
                act(card);
                if (card->isVisible()) {
                    dialogs.answers = {mrNo};
                    card->reject();
                    dialogs.answers.clear();
                }
            },
            [&] { return ExecuteEditDialog(TFormFinPayDlg::Class(), &params); });
    }

    static bool ReadOnly(TFormFinPayDlg *card, const char *field)
    {
        QWidget *editor = card->Editor(QString::fromLatin1(field));
        if (auto *lookup = qobject_cast<TqrbDBLookupEdit *>(editor))
            return lookup->ReadOnly();
        auto *edit = qobject_cast<QLineEdit *>(editor);
        return edit ? edit->isReadOnly() : !editor->isEnabled();
    }

    ScriptedDialogs dialogs;
    QStringList errors;
    TObjectID cardType;
    TObjectID serviceId;
};

} // namespace

TEST_F(FinPayDlgTest, SettledPaymentClosesOnOkWithoutAQuestion)
{
    auto pay = Loaded(NewPay(100, 100));
    const int result = RunCard(pay.get(), emEdit, [](TFormFinPayDlg *card) {
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Форма оплаты услуги Экскурсия")));
        card->OkButton()->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Yes commits the first payment as it stands and leaves the card on a new
// payment "Доплата" for the rest, in add mode, which OK stores.
TEST_F(FinPayDlgTest, UnderPaidPaymentIsSplitIntoAnAdditionalPayment)
{
    const TObjectID firstId = NewPay(100, 100);
    auto pay = Loaded(firstId);
    TObjectID secondId;
    dialogs.answers = {mrYes};
    const int result = RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        card->Pay()->SetPsum(60);
        card->OkButton()->click();
        ASSERT_TRUE(card->isVisible());
        TpdFinPay *second = card->Pay();
        secondId = second->GetID();
        EXPECT_NE(secondId, firstId);
        EXPECT_EQ(card->GetEditMode(), emAdd);
        EXPECT_EQ(second->ParentId(), firstId);
        EXPECT_EQ(second->Info(), QStringLiteral("Доплата"));
        EXPECT_EQ(second->PCost(), 40);
        EXPECT_EQ(second->Psum(), 40);
        EXPECT_EQ(second->PCount(), 1);
        EXPECT_TRUE(second->AddDat().isEmpty());
        EXPECT_EQ(card->AddPayButton()->text(), QStringLiteral("<<"));
        EXPECT_EQ(card->AddPayButton()->toolTip(), QStringLiteral("Перейти к оплате"));
        // The rest settled in full: OK closes.
        card->OkButton()->click();
    });
    ASSERT_FALSE(dialogs.questions.isEmpty());
    EXPECT_EQ(dialogs.questions.first(), QStringLiteral("Внимание: ") + TFormFinPayDlg::SplitQuestion);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(secondId.isNull());
    session->Commit();
    EXPECT_EQ(Loaded(firstId)->Psum(), 60);
    EXPECT_EQ(Loaded(secondId)->ParentId(), firstId);
    EXPECT_EQ(Loaded(secondId)->Info(), QStringLiteral("Доплата"));
    EXPECT_TRUE(Loaded(firstId)->CheckIsMain());
}

// A Cancel on the additional payment keeps the first payment as committed
// by the split and drops the additional one.
TEST_F(FinPayDlgTest, CancelAfterTheSplitKeepsTheCommittedFirstPayment)
{
    const TObjectID firstId = NewPay(100, 100);
    auto pay = Loaded(firstId);
    dialogs.answers = {mrYes};
    const int result = RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        card->Pay()->SetPsum(60);
        card->OkButton()->click();
    });
    EXPECT_EQ(result, 9);
    session->Rollback();
    EXPECT_EQ(Loaded(firstId)->Psum(), 60);
    EXPECT_EQ(Rows(QStringLiteral("fin_pay"), QStringLiteral("parent_id = %1").arg(IDToStr(firstId))), 0);
}

TEST_F(FinPayDlgTest, NoToTheSplitKeepsTheCardWithThePaymentSaved)
{
    const TObjectID id = NewPay(100, 100);
    auto pay = Loaded(id);
    dialogs.answers = {mrNo};
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        card->Pay()->SetPsum(70);
        card->OkButton()->click();
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->Pay()->GetID(), id);
    });
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_pay"), QStringLiteral("parent_id = %1").arg(IDToStr(id))), 0);
}

// Ctrl+Enter is the card's own OK: an under-paid payment asks the split
// question instead of closing.
TEST_F(FinPayDlgTest, CtrlEnterAsksTheSplitQuestionAsOkDoes)
{
    const TObjectID id = NewPay(100, 100);
    auto pay = Loaded(id);
    dialogs.answers = {mrNo};
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        card->Pay()->SetPsum(70);
        card->activateWindow();
        card->ServiceEdit()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == card->ServiceEdit());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(card->PreviewKey(&press));
        EXPECT_TRUE(card->isVisible());
    });
    ASSERT_FALSE(dialogs.questions.isEmpty());
    EXPECT_EQ(dialogs.questions.first(), QStringLiteral("Внимание: ") + TFormFinPayDlg::SplitQuestion)
        << dialogs.questions.join('|').toStdString();
}

// A payment with a part fixes its document, count, payer and sum, never
// asks to split, and ">>" moves to its part, "<<" back.
TEST_F(FinPayDlgTest, MainPaymentIsLockedAndSwitchesToItsPartAndBack)
{
    const TObjectID mainId = NewPay(100, 60);
    const TObjectID partId = NewPay(40, 40, mainId);
    auto pay = Loaded(mainId);
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        for (const char *field : {"DatDoc", "PCount", "AddInf", "Psum", "NumDoc"})
            EXPECT_TRUE(ReadOnly(card, field)) << field;
        EXPECT_EQ(card->AddPayButton()->text(), QStringLiteral(">>"));
        EXPECT_EQ(card->AddPayButton()->toolTip(), QStringLiteral("Перейти к доплате"));
        EXPECT_TRUE(card->AddPayButton()->isEnabled());
        card->AddPayButton()->click();
        EXPECT_EQ(card->Pay()->GetID(), partId);
        EXPECT_EQ(card->GetEditMode(), emEdit);
        EXPECT_EQ(card->AddPayButton()->text(), QStringLiteral("<<"));
        // A part of a payment keeps its price and count.
        EXPECT_TRUE(ReadOnly(card, "PCost"));
        EXPECT_TRUE(ReadOnly(card, "PCount"));
        card->AddPayButton()->click();
        EXPECT_EQ(card->Pay()->GetID(), mainId);
        card->OkButton()->click();
    });
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Leaving the count takes the commission off the cost; leaving the service
// takes the service's percent first.
TEST_F(FinPayDlgTest, CommissionFollowsTheCountAndTheService)
{
    auto pay = Loaded(NewPay(100, 100));
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        TpdFinPay *shown = card->Pay();
        shown->SetCom(5);
        shown->SetPCount(2);
        card->RecalcCommission();
        EXPECT_EQ(shown->PsumCom(), 10);
        EXPECT_EQ(shown->Psum(), 190);
        card->ServiceLeft();
        EXPECT_EQ(shown->Com(), 10);
        EXPECT_EQ(shown->PsumCom(), 20);
        EXPECT_EQ(shown->Psum(), 180);
    });
}

// The payment data are typed by hand unless the register takes a payment
// of a type that prints receipts.
TEST_F(FinPayDlgTest, PaymentDataOpenOnlyWhenTheRegisterDoesNotTakeThePayment)
{
    auto pay = Loaded(NewPay(100, 100));
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        EXPECT_TRUE(card->PayButton()->isEnabled());
        EXPECT_FALSE(ReadOnly(card, "AddDat"));
        card->PayButton()->click();
        EXPECT_EQ(card->Pay()->AddDat(), TDateTime::fromDate(QDate::currentDate()));
        card->ClearButton()->click();
        EXPECT_TRUE(card->Pay()->AddDat().isEmpty());
    });
    SetConstValue(QStringLiteral("SCS_USE_KASSA"), QStringLiteral("1"));
    session->Commit();
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        EXPECT_FALSE(card->PayButton()->isEnabled());
        EXPECT_FALSE(card->ClearButton()->isEnabled());
        EXPECT_TRUE(ReadOnly(card, "AddDat"));
        EXPECT_TRUE(ReadOnly(card, "PsumCurrOpl"));
    });
}

// The remark list holds the remarks given before, each once; a chosen one
// becomes the payment's remark.
TEST_F(FinPayDlgTest, RemarkListOffersTheRemarksGivenBefore)
{
    for (const char *reason : {"Скидка", "Скидка", "Детский"}) {
        auto other = Loaded(NewPay(10, 10));
        other->SetReason(QString::fromUtf8(reason));
        other->Save();
    }
    session->Commit();
    auto pay = Loaded(NewPay(100, 100));
    RunCard(pay.get(), emEdit, [&](TFormFinPayDlg *card) {
        QStringList items;
        for (int i = 0; i < card->ReasonCombo()->count(); ++i)
            items << card->ReasonCombo()->itemText(i);
        EXPECT_EQ(items, (QStringList{QStringLiteral("Детский"), QStringLiteral("Скидка")}));
        emit card->ReasonCombo()->textActivated(QStringLiteral("Скидка"));
        EXPECT_EQ(card->Pay()->Reason(), QStringLiteral("Скидка"));
    });
}

// "Оплаты" opens from its node under the cash desk's folder, adds, deletes
// and copies nothing, and edits a payment in its card: after OK the list
// shows it changed and stands on it.
TEST_F(FinPayDlgTest, PaymentsListEditsThroughTheCard)
{
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(102021);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 102021 and parent_id = -1000900")), 1);
    NewPay(50, 50);
    const TObjectID id = NewPay(100, 100);
    auto *list = Journal<TFormFinPay>();
    for (const auto action : {TFormBaseCxGrid::TListAction::Insert, TFormBaseCxGrid::TListAction::Delete,
                              TFormBaseCxGrid::TListAction::Copy}) {
        QAction *item = list->ListAction(action);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isVisible());
    }
    const QStringList captions = VisibleCaptions(list->Grid());
    for (const char *caption : {"Вал. документа", "Сумма оплаты", "Владелец", "Время изменения", "Дата оплаты"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    list->PayAction()->trigger();
    EXPECT_EQ(Rows(QStringLiteral("fin_pay")), 2);

    ASSERT_TRUE(list->ListController().LocateID(id.toDouble()));
    RunWithModal<TFormFinPayDlg, int>(
        [&](TFormFinPayDlg *card) {
            EXPECT_EQ(card->GetEditMode(), emEdit);
            EXPECT_EQ(card->Pay()->GetID(), id);
            card->InfoEdit()->setText(QStringLiteral("до пятницы"));
            card->OkButton()->click();
        },
        [&] {
            list->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
            return 0;
        });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    session->Rollback();
    EXPECT_EQ(Loaded(id)->Info(), QStringLiteral("до пятницы"));
    ASSERT_NE(list->ListController().CurrentObject(), nullptr);
    EXPECT_EQ(list->ListController().CurrentObject()->GetID(), id);
}

// Value "2" asks for the service of a new payment at once, in the fare
// currency, and prices the payment by the pick; value "1" fixes the service
// and the fare currency.
TEST_F(FinPayDlgTest, ParameterValuesAskForTheServiceOrFixIt)
{
    IReferenceFormServices *real = &ReferenceFormServices();
    ScriptedPicks picks(*real);
    SetReferenceFormServices(&picks);
    picks.answers = {QVariantList{IDToStr(serviceId), 25.0}};
    auto fresh = MakeOwned(New<TpdFinPay>());
    fresh->SetCurFareId(PayNational);
    RunCard(
        fresh.get(), emAdd,
        [&](TFormFinPayDlg *card) {
            EXPECT_EQ(card->Pay()->ScsSpUslugiId(), serviceId);
            EXPECT_EQ(card->Pay()->PCount(), 1);
            EXPECT_EQ(card->Pay()->PCost(), 25);
            EXPECT_EQ(card->ServiceEdit()->text(), QStringLiteral("Экскурсия"));
            EXPECT_TRUE(card->ServiceButtonEnabled());
        },
        QStringLiteral("2"));
    EXPECT_EQ(picks.asked, QStringList{QStringLiteral("id;psum list 0 filter ") + IDToStr(PayNational)});

    auto pay = Loaded(NewPay(100, 100));
    RunCard(
        pay.get(), emEdit,
        [&](TFormFinPayDlg *card) {
            EXPECT_TRUE(card->ServiceEdit()->isReadOnly());
            EXPECT_FALSE(card->ServiceButtonEnabled());
            EXPECT_TRUE(ReadOnly(card, "CurFareId"));
            card->ChooseService();
        },
        QStringLiteral("1"));
    EXPECT_EQ(picks.asked.size(), 1);
    SetReferenceFormServices(real);
}

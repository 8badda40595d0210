// The blank type list with its three lists and the airline pick, and the
// settings form "Настройка БСО" offscreen.

#include "bso_fixture.h"

#include "book_forms/bso_book_forms.h"
#include "book_forms/bso_const_form.h"
#include "form_constants.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "settings/bso_settings.h"
#include "settings/ref_settings_forms.h"
#include "shell_session.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using BsoForms = BsoTest;

// Opens the blank forms offscreen and drives them by calling their handlers, emitting grid signals
// or sending keys. Selection dialogs are replaced by a recorder: answers queued beforehand are
// returned to the form, and the requests it made can be read as text afterwards. Picks act on the
// current row of the list, so tests position the list or keep a single row in it. Results are
// checked in the form and, where storing matters, by a query after a commit.
TEST_F(BsoForms, TypeFormListsByConditionByOrganisationAndBySale)
{
    auto airline = MakeOwned(NewOrg(QStringLiteral("Белавиа"), QStringLiteral("B2")));
    auto a = MakeOwned(NewType(1, QStringLiteral("A"), QStringLiteral("555"), airline->GetID()));
    auto b = MakeOwned(NewType(2, QStringLiteral("B"), QStringLiteral("777")));
    b->SetCountCoupon(2);
    b->Save();
    auto c = MakeOwned(NewType(3, QStringLiteral("C"), QStringLiteral("777")));

    auto *all = OpenList<TFormBsoType>();
    EXPECT_EQ(all->ListController().ListNumber, 10);
    EXPECT_EQ(Column(all, QStringLiteral("CodeSim")), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Column(OpenList<TFormBsoType>(11, IDToStr(airline->GetID())), QStringLiteral("CodeSim")),
              QStringList{"A"});
    // A paper sale of airline 777 takes both its types, an electronic one
    // only the type without coupons; the sale's own type always.
    const auto sale = [](const QVariant &ids, const QString &sabre, int eticket) {
        return QVariant(QVariantList{ids, sabre, eticket});
    };
    EXPECT_EQ(Column(OpenList<TFormBsoType>(9, sale(0, QStringLiteral("777"), 0)), QStringLiteral("CodeSim")),
              (QStringList{"B", "C"}));
    EXPECT_EQ(Column(OpenList<TFormBsoType>(9, sale(0, QStringLiteral("777"), 1)), QStringLiteral("CodeSim")),
              QStringList{"C"});
    // The quote and the words after it are treated as part of the airline code, which matches no
    // type, so only the sale's own type A is left. Had they become part of the condition, all
    // three types would be listed.
    EXPECT_EQ(Column(OpenList<TFormBsoType>(9, sale(a->GetID().toInt(), QStringLiteral("' or 1=1 --"), 0)),
                     QStringLiteral("CodeSim")),
              QStringList{"A"});
}

TEST_F(BsoForms, AirlinePickFillsTheCodeAndStoresTheTypeAtOnce)
{
    auto group = MakeOwned(NewGroup(QStringLiteral("Авиакомпании")));
    // The airline's digital code is not a field of the organisation but a parameter value attached
    // to it. Only the first organisation gets one, so the second shows what a pick without a code
    // does.
    const TObjectID param = NewParam(QStringLiteral("KODDIGITAL"), QStringLiteral("Цифровой код"), group->GetID());
    auto withCode = MakeOwned(NewOrg(QStringLiteral("Белавиа"), QStringLiteral("B2")));
    Refer(withCode->GetID(), group->GetID());
    NewValue(withCode->GetID(), param, QStringLiteral("628"));
    auto without = MakeOwned(NewOrg(QStringLiteral("Без кода"), QStringLiteral("NN")));
    auto type = MakeOwned(NewType(5, QStringLiteral("MCO"), QStringLiteral("111")));

    auto *form = OpenList<TFormBsoType>();
    // The pick changes the current row, so the test stops here if the type with code 5 cannot be
    // found.
    ASSERT_TRUE(form->ListController().Dataset()->Locate(QStringLiteral("Code"), 5));
    // The grid's button of the airline column asks for the airline.
    pickers->answers = {QVariant()};
    emit form->Grid()->columnButtonClicked(form->Grid()->FindColumn(QStringLiteral("KodAvia")), 0);
    EXPECT_EQ(pickers->asked.value(0), QStringLiteral("list 6 key  Авиакомпании"));
    auto *current = static_cast<TpdBSOType *>(form->ListController().CurrentObject());
    EXPECT_EQ(current->KodAvia(), QStringLiteral("111"));

    // The order matters: the first pick sets 628, and the second, an airline without a code, must
    // clear it again instead of leaving the old one beside the new organisation.
    for (const auto &[org, code] :
         {std::pair{withCode->GetID(), QStringLiteral("628")}, std::pair{without->GetID(), QString()}}) {
        pickers->answers = {IDToStr(org)};
        form->TableView1KodAviaPropertiesButtonClick();
        EXPECT_EQ(current->KodAvia(), code);
        session->Commit();
        // Joining null to text gives null in SQL, so without coalesce a type with no airline code
        // would lose its organisation from the result as well.
        EXPECT_EQ(Scalar(QStringLiteral("select coalesce(kod_avia, '') || '|' || org_id from bso_type"
                                        " where code = 5"))
                      .toString(),
                  code + QStringLiteral("|") + IDToStr(org));
    }
}

// Adds helpers that write a setting as the form will read it and read one back directly from the
// table, past the form and the constants store.
class BsoConstForm : public BsoTest
{
protected:
    // Takes the setting number from 1 to 5, not the form's row. The store is told after the commit
    // so that a form opened next sees the value.
    void Store(int number, TObjectID id)
    {
        SetBSOSetting(session, number, id);
        session->Commit();
        ConstantsStore().Committed();
    }
    // Commits first, then returns the text of the common row, so a cleared setting comes back as
    // "0".
    QString Stored(int number)
    {
        session->Commit();
        return Scalar(QStringLiteral("select fvalue from constants where kod = 'BSO%1' and indication = 0").arg(number))
            .toString();
    }
};

TEST_F(BsoConstForm, ShowsTheRowsAndSavesPickedAndClearedTypes)
{
    const TObjectID in = NewFlowType(QStringLiteral("Приход"), 1);
    const TObjectID move = NewFlowType(QStringLiteral("Перемещение"), 2);
    const TObjectID off = NewFlowType(QStringLiteral("Списание"), 3);
    Store(1, in);
    Store(2, move);

    auto *form = OpenForm<TFormBsoConst>();
    const QStringList labels{"Внешнее поступление БСО", "Поступление БСО от внутреннего перемещения",
                             "Выбытие БСО на внутреннее перемещение", "Списание БСО", "Прочее выбытие БСО"};
    // Rows count from 0 while settings count from 1, so row 3 belongs to BSO4; the picks and
    // stored values below rely on this shift.
    for (int row = 0; row < TFormBsoConst::RowCount; ++row)
        EXPECT_EQ(form->RowLabel(row)->text(), labels[row]);
    EXPECT_EQ(form->RowEdit(0)->text(), QStringLiteral("Приход"));
    EXPECT_EQ(form->RowEdit(1)->text(), QStringLiteral("Перемещение"));
    EXPECT_TRUE(form->RowEdit(3)->text().isEmpty());
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    EXPECT_FALSE(form->Modified());

    // Picking nothing changes nothing; the current type is preselected.
    pickers->answers = {QVariant()};
    form->PickRow(0);
    EXPECT_EQ(pickers->asked.value(0), QStringLiteral("list 0 key ") + IDToStr(in) + QStringLiteral(" "));
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    pickers->answers = {IDToStr(off)};
    form->PickRow(3);
    EXPECT_EQ(form->RowEdit(3)->text(), QStringLiteral("Списание"));
    EXPECT_TRUE(form->BtnSave()->isEnabled());

    // The key event goes directly to the edit of the second row, which clears the type in BSO2
    // without opening a dialog.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(form->RowEdit(1), &del);
    EXPECT_TRUE(form->RowEdit(1)->text().isEmpty());
    form->SaveExecute();
    EXPECT_EQ(Stored(1), IDToStr(in));
    EXPECT_EQ(Stored(2), QStringLiteral("0"));
    EXPECT_EQ(Stored(4), IDToStr(off));
    // Nobody touched the fifth row, yet saving stores "0" for it too: an empty row is written, not
    // skipped.
    EXPECT_EQ(Stored(5), QStringLiteral("0"));
    EXPECT_FALSE(form->BtnSave()->isEnabled());

    // The test does not tell the constants store about the save itself, so the second form shows
    // that the saved values can be read without that.
    auto *again = OpenForm<TFormBsoConst>();
    EXPECT_EQ(again->RowEdit(3)->text(), QStringLiteral("Списание"));
    EXPECT_TRUE(again->RowEdit(1)->text().isEmpty());
    EXPECT_FALSE(again->BtnSave()->isEnabled());
}

TEST_F(BsoConstForm, SetModifiedSwitchesSaveOnlyWhenTheFlagChanges)
{
    auto *form = OpenForm<TFormBsoConst>();
    // The button is set against the flag by hand to see whether SetModified touches it. Repeating
    // the current value must leave the button alone: enabled with false first, then disabled with
    // true.
    form->BtnSave()->setEnabled(true);
    form->SetModified(false);
    EXPECT_TRUE(form->BtnSave()->isEnabled());
    form->SetModified(true);
    form->BtnSave()->setEnabled(false);
    form->SetModified(true);
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    form->SetModified(false);
    EXPECT_FALSE(form->BtnSave()->isEnabled());
}

TEST_F(BsoConstForm, ASettingNamingAMissingTypeFailsOnLoad)
{
    Store(3, TObjectID::fromInt(987654));
    // Stays empty if the form opens without an error, so the check at the end fails in that case
    // as well as on a different message.
    QString message;
    try {
        OpenForm<TFormBsoConst>();
    } catch (const Exception &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("object not found"))) << message.toStdString();
}

TEST_F(BsoForms, BlankFormListIgnoresTheCallersConditionTheTypeListDoesNot)
{
    for (const char *name : {"Бланк А", "Бланк Б"}) {
        auto form = MakeOwned(New<TpdBSOForm>());
        form->SetName(QString::fromUtf8(name));
        form->Save();
    }
    auto type = MakeOwned(NewType(1, QStringLiteral("A"), QStringLiteral("555")));
    // The condition "1=0" holds for no row. The blank form list still shows both blanks, whereas
    // the type list applies it and comes out empty although a type exists.
    EXPECT_EQ(Column(OpenList<TFormBsoForm>(0, QVariant(), QStringLiteral("1=0")), QStringLiteral("Name")),
              (QStringList{"Бланк А", "Бланк Б"}));
    EXPECT_TRUE(
        Column(OpenList<TFormBsoType>(0, QVariant(), QStringLiteral("1=0")), QStringLiteral("CodeSim")).isEmpty());
}

TEST_F(BsoForms, TypeColumnsPrintedFormPickAndCoupons)
{
    auto blank = MakeOwned(New<TpdBSOForm>());
    blank->SetName(QStringLiteral("Авиабилет"));
    blank->Save();
    auto type = MakeOwned(NewType(7, QStringLiteral("MCO"), QStringLiteral("555")));
    auto *form = OpenList<TFormBsoType>();
    const QStringList captions = VisibleCaptions(form->Grid());
    const QStringList own{
        "Форма ввода",    "Название",        "Код", "Краткое", "Купоны", "А/К", "Название", "Начальный номер",
        "Конечный номер", "Дата ввода стока"};
    // One caption, "Название", stands twice, for the blank form and for the airline. Searching on
    // from just after the last match finds the second one and also fixes the order, while other
    // columns may stand in between.
    int from = 0;
    for (const QString &caption : own) {
        const int at = captions.indexOf(caption, from);
        EXPECT_GE(at, 0) << caption.toStdString() << " in " << captions.join(QLatin1Char('|')).toStdString();
        from = at + 1;
    }

    pickers->answers = {QVariant()};
    emit form->Grid()->columnButtonClicked(form->Grid()->FindColumn(QStringLiteral("BSOForm.Name")), 0);
    EXPECT_EQ(pickers->asked.size(), 1);
    auto *current = static_cast<TpdBSOType *>(form->ListController().CurrentObject());
    EXPECT_TRUE(current->BSOFormID().isNull());
    pickers->answers = {IDToStr(blank->GetID())};
    form->TableView1BSOFormNamePropertiesButtonClick();
    EXPECT_EQ(current->BSOFormID(), blank->GetID());
    // The name is a field of the linked blank form, so the grid row must follow the newly picked
    // identifier without the list being reopened.
    EXPECT_EQ(form->ListController().GridDataSet()->FieldByName(QStringLiteral("BSOForm.Name"))->AsString(),
              QStringLiteral("Авиабилет"));

    TDataSet *data = form->ListController().GridDataSet();
    data->Edit();
    data->FieldByName(QStringLiteral("CountCoupon"))->SetAsInteger(5);
    // Five coupons can be typed into the field; the refusal comes only when the row is posted.
    // Cancel then drops the edit that the failed Post left open.
    EXPECT_THROW(data->Post(), Exception);
    data->Cancel();
}

// The registry is shared by the whole process, so the forms must be registered again before the
// test ends. The checks in between use EXPECT, which carries on after a failure, so the
// registration is still restored.
TEST_F(BsoForms, ModuleFormsLeaveTheRegistryAndComeBack)
{
    UnregisterBlanksForms();
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBsoType")), nullptr);
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBsoConst")), nullptr);
    RegisterBlanksModule();
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBsoType")), &TFormBsoType::Class());
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBsoForm")), &TFormBsoForm::Class());
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBsoConst")), &TFormBsoConst::Class());
}

TEST_F(BsoForms, AirlineFilterPicksSeveralFromTheAirlineList)
{
    auto first = MakeOwned(NewOrg(QStringLiteral("Белавиа"), QStringLiteral("B2")));
    auto second = MakeOwned(NewOrg(QStringLiteral("Аэрофлот"), QStringLiteral("SU")));
    session->Commit();
    // The frame works in the session of the form it sits in.
    auto *frame = new TFrameBsoAkFilter(OpenList<TFormBsoForm>());
    EXPECT_EQ(frame->title(), QStringLiteral("Бланки а/к"));
    // One answer holding a list stands for several airlines chosen in a single dialog.
    pickers->answers = {QVariant(QVariantList{IDToStr(first->GetID()), IDToStr(second->GetID())})};
    frame->pmInsertClick();
    EXPECT_EQ(pickers->asked.value(0), QStringLiteral("list 6 key  "));
    // The identifiers come in the order they were picked, separated by commas and in brackets, a
    // form that fits after "in" in a condition.
    EXPECT_EQ(frame->GetIDList(),
              QStringLiteral("(") + IDToStr(first->GetID()) + QStringLiteral(",") + IDToStr(second->GetID()) + ")");
}

} // namespace

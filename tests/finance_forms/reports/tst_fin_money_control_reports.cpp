// The reports on the debt records: the operative balance (its period check,
// rows, caption and printed form) and the money-control table (its rows with
// and without dates, its title and the national-currency columns).

#include "balance_forms_fixture.h"

#include "contracts/fin_contract_forms.h"
#include "fw_pdlist.h"
#include "grid/grid_view.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "reports/fin_money_control_reps.h"
#include "reports/fin_rep_mcosv_form.h"

#include <QCheckBox>
#include <QDateEdit>

namespace {

// Gives the ids in ascending order, so that the comparisons below do not depend on the order in
// which a report lists its records. A null list gives an empty result, the same as a list with no
// rows.
QList<qint64> RecordIds(TPDList *list)
{
    QList<qint64> ids;
    for (int i = 0; list && i < list->GetCount(); ++i)
        ids << list->GetItem(i)->GetID().toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The table as the program opens it: its settings kept under its class.
class KeyedMoneyControl : public TFormFinRepMoneyControl
{
public:
    // Each object of this class is opened under the same key, so a second one finds the settings
    // that the first one left.
    KeyedMoneyControl() { InitKeyed(QStringLiteral("DEF")); }
};

} // namespace

TEST_F(FinBalanceForms, OperativeBalanceChecksItsPeriodAndPrintsTheDebts)
{
    // The print step at the end of the test needs this template.
    ShippedReports({QStringLiteral("TFormRepFinMoneyControlOperBalance.frf")});
    // A second, later payment of the March debt.
    Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, money_control_id, "
                        "currency_id, psum_in, psum_out, psum_cur, dat) values (13, 11, 2, -933, 7, 0, 7, "
                        "'2026-03-25')"));
    session->Commit();
    auto form = std::make_unique<TFormRepFinMoneyControlOperBalance>();
    form->SetSessions(session);
    // The period is first reversed, 31 March to 1 March, then shrunk to the single day 31 March,
    // and at last widened to the whole month. The lists below are built with the whole month.
    SetReportDate(form->DatBegEdit(), Day(2026, 3, 31));
    SetReportDate(form->DatEndEdit(), Day(2026, 3, 1));
    EXPECT_FALSE(form->CheckSettings());
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Некоректный период.")});
    SetReportDate(form->DatEndEdit(), Day(2026, 3, 31));
    EXPECT_TRUE(form->CheckSettings()) << "equal dates run";
    SetReportDate(form->DatBegEdit(), Day(2026, 3, 1));

    // An organisation that does not exist narrows nothing.
    EXPECT_NO_THROW(form->SetOrg(TObjectID::fromInt(999999)));
    // The unknown id is dropped rather than kept: OrgID() stays null and the contract list gets no
    // condition, so it is not narrowed to an organisation that has no contracts.
    EXPECT_TRUE(form->OrgID().isNull());
    EXPECT_TRUE(form->Contracts()->Condition.isEmpty());
    form->SetOrg(alpha);
    // The condition is compared as exact text, the leading blank included.
    EXPECT_EQ(form->Contracts()->Condition, QStringLiteral(" org_kontr_id = ") + IDToStr(alpha));
    form->BuildReportList();
    // The debt of March and the one still open from February.
    EXPECT_EQ(RecordIds(form->ReportList.get()), (QList<qint64>{1, 2}));
    // The payment lines of the records, newest first.
    ASSERT_NE(form->DetailLines(), nullptr);
    // Read in the order of the list and not through RecordIds, whose sorting would hide it:
    // payment 13 of 25 March must stand before payment 11.
    QList<qint64> lines;
    for (int i = 0; i < form->DetailLines()->GetCount(); ++i)
        lines << form->DetailLines()->GetItem(i)->GetID().toInt();
    EXPECT_EQ(lines, (QList<qint64>{13, 11}));
    // Neither debt counts as paid, even with the added payment of 7, so the list must come out
    // empty.
    form->OnlyPaidBox()->setChecked(true);
    form->BuildReportList();
    EXPECT_EQ(RecordIds(form->ReportList.get()), QList<qint64>());
    // The box takes effect when the list is built, so the debts are brought back by another
    // BuildReportList before the page is printed.
    form->OnlyPaidBox()->setChecked(false);
    form->BuildReportList();

    QVariant caption;
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("Caption"), caption));
    EXPECT_EQ(caption.toString(), QStringLiteral("Балансовый отчет с 01.03.2026 по 31.03.2026 по организации АЛЬФА"));

    // The message about the reversed period is still in the list and would fail the check for no
    // messages at the end.
    dialogs.messages.clear();
    form->show();
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate));
    ASSERT_GE(form->Preview()->Report().PageCount(), 1);
    const QString page = form->Preview()->Report().PageText(0);
    // Amounts are printed with a decimal comma and two decimals; 7,00 is the payment inserted at
    // the top of the test.
    for (const QString &expected : {caption.toString(), QStringLiteral("100,00"), QStringLiteral("40,00"),
                                    QStringLiteral("25,00"), QStringLiteral("7,00")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FinBalanceForms, MoneyControlTableListsTheRecordsOfItsSettings)
{
    // Beta's supplier debt is settled in full.
    Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, org_id, x) values (12, '2026-03-20', %1, 0)")
             .arg(IDToStr(beta)));
    // The 30 paid out against record 3 leaves nothing open on it. That is why the record appears
    // in the full list below but not among the open ones.
    Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, money_control_id, "
                        "currency_id, psum_in, psum_out, psum_cur) values (12, 12, 3, -933, 0, 30, 30)"));
    session->Commit();
    auto form = std::make_unique<TFormFinRepMoneyControl>();
    form->SetSessions(session);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Таблица баланса"));
    // Empty dates on both sides stand for no period at all, which CheckSettings must accept here.
    SetReportDate(form->DatBegEdit(), TDateTime());
    SetReportDate(form->DatEndEdit(), TDateTime());
    form->OnlyOpenBox()->setChecked(false);
    EXPECT_TRUE(form->CheckSettings()) << "no check";
    form->BuildReportList();
    EXPECT_EQ(RecordIds(form->ReportList.get()), (QList<qint64>{1, 2, 3})) << "no date: every record";
    form->OnlyOpenBox()->setChecked(true);
    form->BuildReportList();
    EXPECT_EQ(RecordIds(form->ReportList.get()), (QList<qint64>{1, 2})) << "every open one";
    // The grid names the counterparty and the currency of each record.
    form->Dataset()->SetPDList(form->ReportList.get());
    // The dotted field names below reach through the record to its linked objects: currency -933
    // is shown by its code, BYN.
    form->Dataset()->Open();
    EXPECT_EQ(form->Dataset()->FieldByName(QStringLiteral("Org.Name"))->AsString(), QStringLiteral("АЛЬФА"));
    EXPECT_EQ(form->Dataset()->FieldByName(QStringLiteral("Currency.Kod"))->AsString(), QStringLiteral("BYN"));
    form->Dataset()->Close();
    // The dataset was handed a plain pointer to the list that the form's ReportList owns, so it is
    // closed and detached as soon as the fields are read.
    form->Dataset()->SetPDList(nullptr);

    SetReportDate(form->DatBegEdit(), Day(2026, 3, 1));
    SetReportDate(form->DatEndEdit(), Day(2026, 3, 31));
    EXPECT_EQ(form->ExpandTitle(), QStringLiteral("Контроль задолженности за период с 01.03.2026 по 31.03.2026"));
    EXPECT_EQ(form->GetTitleValue(QStringLiteral("datbeg")), QStringLiteral("01.03.2026"));

    TGridView *grid = form->Grid();
    // FindBand and FindColumn give a negative index for a name that is not there, hence the
    // comparisons with 0.
    for (const char *band : {"Описание операции", "Сумма оплаты", "Сумма по проформе", "Сальдо", "Примечание"})
        EXPECT_GE(grid->FindBand(QString::fromUtf8(band)), 0) << band;
    EXPECT_LT(grid->FindColumn(QStringLiteral("PsumAccountNde")), 0);
    // No session is set for this form: its columns must be there right after construction.
    auto nde = std::make_unique<TFormFinRepMoneyControlNde>();
    for (const char *field : {"KursAccount", "KursOpl", "PsumAccountNde", "PsumOplNde", "SaldoDNde", "SaldoKNde"})
        EXPECT_GE(nde->Grid()->FindColumn(QString::fromLatin1(field)), 0) << field;
    EXPECT_EQ(nde->Grid()->Column(nde->Grid()->FindColumn(QStringLiteral("PsumAccountNde"))).Caption,
              QStringLiteral("Сумма в НДЕ"));
}

// The dates and "Только незакрытые" are kept for the user between openings.
TEST_F(FinBalanceForms, MoneyControlTableKeepsItsSettingsForTheUser)
{
    {
        // The block ends the first form's life before the second is made, so the values checked
        // below have to come from what was kept.
        KeyedMoneyControl form;
        form.SetSessions(session);
        SetReportDate(form.DatBegEdit(), Day(2026, 3, 1));
        SetReportDate(form.DatEndEdit(), Day(2026, 3, 31));
        form.OnlyOpenBox()->setChecked(true);
        EXPECT_TRUE(form.CheckSettings());
    }
    KeyedMoneyControl again;
    again.SetSessions(session);
    // The editors are read after show(), by which time the kept values must be in them.
    again.show();
    EXPECT_EQ(ReportDateOf(again.DatBegEdit()), Day(2026, 3, 1));
    EXPECT_EQ(ReportDateOf(again.DatEndEdit()), Day(2026, 3, 31));
    EXPECT_TRUE(again.OnlyOpenBox()->isChecked());
}

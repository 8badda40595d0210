// Contracts on an embedded database: every column stored and read back, the
// money, date and list setters, the texts, the numbering per level, the
// refused move to another counterparty, the look-up by printed number and
// the mapper's finders.

#include "fin_fixture.h"

#include "balance/fin_balance.h"
#include "contract_fixture.h"
#include "fw_errors.h"
#include "nsi/ref_nsi_books.h"

namespace {

// Works on the three organisations that the base SetUp has stored before a test body runs, so
// kontr, other and own are usable ids from the first line. Contracts come from Stored, and the
// helpers here load a contract again by id or reduce a finder's result to something comparable.
class Contracts : public ContractFixture<FinTest>
{
protected:
    TFWPtr<TpdContract> Reload(TObjectID id)
    {
        return TFWPtr<TpdContract>(TPDObject::CreateById<TpdContract>(session, id));
    }

    // The printed numbers of a list, sorted.
    static QStringList Numbers(TPDList *list)
    {
        // Sorting takes the finder's own order out of the comparison, so a test checks which
        // contracts came back and how often: a duplicate stays in the list and breaks the match.
        // The cast below is unchecked, so the list passed in must hold contracts.
        QStringList numbers;
        for (int i = 0; i < list->GetCount(); ++i)
            numbers << static_cast<TpdContract *>(list->GetItem(i))->NumContract();
        numbers.sort();
        return numbers;
    }
};

} // namespace

// Compares the class with the database itself: an empty proposal list means the mapper and the
// table structure agree, and the tree must hold exactly one matching entry in the reference books
// folder. The revision is compared by its ending, so the text in front of it may vary.
TEST_F(Contracts, MapperAgreesWithTheSchema)
{
    EXPECT_EQ(StructureProposals(TpdContract::Class()), QStringList());
    EXPECT_EQ(TpdContract::GetClassCaption(), QStringLiteral("Договор"));
    EXPECT_TRUE(TpdContract::GetRevision().endsWith(QStringLiteral(".$Revision:1.1$")));
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 12003 and form = 'TFormFinContractParented' and "
                                                          "parent_id = %1")
                                               .arg(ReferenceBooksFolderID)),
              1);
}

// Every column goes to the database and comes back as it was; loading keeps
// the stored invoiced total whatever the sum and VAT say.
TEST_F(Contracts, EveryColumnIsStoredAndRead)
{
    auto *contract = New<TpdContract>();
    // Loading mode makes the setters store plain values without their side effects. Without it
    // SetPSumNds(200), which comes after SetPSumAccount(7777), would raise the invoiced total by
    // 200 to 7977, and the check for 7777 would fail.
    contract->SetLoading(true);
    contract->SetNum(4);
    contract->SetDat(Day(2024, 3, 1));
    contract->SetName(QStringLiteral("Поставка"));
    contract->SetOrgID(own);
    contract->SetOrgKontrID(kontr);
    contract->SetText(QString(1990, QLatin1Char('x')));
    contract->SetDatEnd(Day(2024, 12, 31));
    contract->SetConditionPay(2);
    contract->SetDayPay(15);
    contract->SetCurrencyID(USD);
    contract->SetPSum(1000);
    contract->SetDatClose(Day(2025, 1, 10));
    contract->SetRem(QStringLiteral("Договор"));
    contract->SetNumContract(QStringLiteral("A-17"));
    contract->SetFormulaOrg(QStringLiteral("Покупатель"));
    contract->SetDatBeg(Day(2024, 1, 1));
    contract->SetDeliveDat(Day(2024, 4, 1));
    contract->SetDelivePeriod(3);
    contract->SetDeliveDayAfterPay(5);
    contract->SetDeliveShtraf(0.5);
    contract->SetPayDat(Day(2024, 5, 1));
    contract->SetPayPeriod(4);
    contract->SetPayDayAfterDelive(10);
    contract->SetPayShtraf(0.25);
    contract->SetPSumAccount(7777);
    contract->SetPSumOpl(300);
    contract->SetPSumNds(200);
    contract->SetPercentNds(20);
    contract->SetPSumAccountPodtv(50);
    contract->SetTypeOpl(1);
    contract->SetLoading(false);
    // Set explicitly, so that Save does not depend on whether the setters marked the record while
    // loading was on.
    contract->SetModified(true);
    contract->Save();
    session->Commit();
    // Looks at the raw row, without the mapper's reading side, so a column swapped the same way in
    // writing and reading still shows up. The column names differ from the properties: PSumAccount
    // is psum_doc, the Delive properties are in post_ columns and the Pay ones in opl_ columns.
    // The conditions are joined by "and", so one wrong column turns the count from 1 into 0.
    EXPECT_EQ(Rows(QStringLiteral("fin_Contract"),
                   QStringLiteral("num = 4 and psum = 1000 and psum_doc = 7777 and psum_opl = 300 and psum_nds = 200 "
                                  "and percent_nds = 20 and psum_doc_podtv = 50 and type_opl = 1 and post_period = 3 "
                                  "and opl_period = 4 and post_day_posle_opl = 5 and opl_day_posle_post = 10 and "
                                  "post_fine = 0.5 and opl_fine = 0.25 and condition_pay = 2 and day_pay = 15 and "
                                  "num_contract = 'A-17' and rem = 'Договор' and formula_org = 'Покупатель' and "
                                  "currency_id = -840 and type_zap = 0 and parent_id is null and "
                                  "char_length(text) = 1990")),
              1);

    // The second half of the round trip: the mapper now fills an object from the row checked
    // above. The names, the currency code and the period texts were not set on the contract; they
    // have to be derived from the stored ids and indexes.
    TFWPtr<TpdContract> read = Reload(contract->GetID());
    EXPECT_EQ(read->PSumAccount(), 7777);
    EXPECT_EQ(read->PSumNds(), 200);
    EXPECT_EQ(read->OrgKontrName(), TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, kontr))->Name());
    EXPECT_EQ(read->OrgName(), TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, own))->Name());
    EXPECT_EQ(read->CurrencyKod(), QStringLiteral("USD"));
    EXPECT_EQ(read->DatEnd(), Day(2024, 12, 31));
    EXPECT_EQ(read->DatBeg(), Day(2024, 1, 1));
    EXPECT_EQ(read->DeliveDat(), Day(2024, 4, 1));
    EXPECT_EQ(read->PayDat(), Day(2024, 5, 1));
    EXPECT_EQ(read->DatClose(), Day(2025, 1, 10));
    EXPECT_EQ(GetPropValueByPath(read.get(), QStringLiteral("Content")).toString(), QString(1990, QLatin1Char('x')));
    // The balance is the paid sum minus the invoiced total, 300 - 7777 = -7477, so it is negative
    // while more is invoiced than paid.
    EXPECT_EQ(read->PSumOst(), 300 - 7777);
    EXPECT_EQ(read->TypeOplDataSet()->GetName(), QStringLiteral("Предоплата"));
    // Filling the object from the database must not leave it marked as changed, although values
    // were put into it.
    EXPECT_FALSE(read->GetModified());
    EXPECT_EQ(read->ConditionPayName(), QStringLiteral("По факту"));
    EXPECT_EQ(read->DelivePeriodText(), QStringLiteral("ежемесячно"));
    EXPECT_EQ(read->PayPeriodText(), QStringLiteral("ежеквартально"));
}

// The sum and the VAT move the invoiced total by their change: a fresh
// contract ends with sum + VAT, a stored one keeps what invoices added.
TEST_F(Contracts, MoneySettersMoveTheInvoicedTotal)
{
    // nds and account are the values expected after the setter has run. Steps of one case work on
    // the same contract, so each starts from the result of the one before.
    struct Step
    {
        const char *setter;
        double value;
        double nds;
        double account;
    };
    struct Case
    {
        const char *name;
        double startAccount;
        std::vector<Step> steps;
    };
    // In "fresh" 20% of nothing is 0, then the sum 1000 brings VAT 200 and a total of 1200, and
    // 10% lowers both by 100. In "invoiced kept" the sum rises by 1000 and the VAT from 200 to
    // 400, so 5000 becomes 6200; typing VAT 300 takes 100 off, giving 6100. In "vat typed" 250
    // instead of 200 adds 50, and writing the unchanged sum 1000 again does not recalculate the
    // VAT back to 200.
    const Case cases[] = {
        {"fresh", 0, {{"PercentNds", 20, 0, 0}, {"PSum", 1000, 200, 1200}, {"PercentNds", 10, 100, 1100}}},
        {"sum first", 0, {{"PSum", 1000, 0, 1000}, {"PercentNds", 20, 200, 1200}}},
        {"invoiced kept", 5000, {{"PSum", 2000, 400, 6200}, {"PSumNds", 300, 300, 6100}}},
        {"vat typed", 1200, {{"PSumNds", 250, 250, 1250}, {"PSum", 1000, 250, 1250}}},
    };
    for (const Case &c : cases) {
        auto *contract = New<TpdContract>();
        contract->SetLoading(true);
        // A case with an invoiced total starts as a contract already holding sum 1000, 20% and VAT
        // 200. The steps measure their change against these values; without them the sum 2000
        // would count as a rise of 2000 instead of 1000.
        if (c.startAccount != 0) {
            contract->SetPSum(1000);
            contract->SetPercentNds(20);
            contract->SetPSumNds(200);
        }
        contract->SetPSumAccount(c.startAccount);
        // Loading has to end before the steps, since the setters move the VAT and the total only
        // outside loading mode.
        contract->SetLoading(false);
        for (const Step &step : c.steps) {
            // Setting by property name lets one table drive three different setters and also
            // covers the path by which the property is reached from outside.
            SetPropValueByPath(contract, QString::fromLatin1(step.setter), step.value);
            EXPECT_DOUBLE_EQ(contract->PSumNds(), step.nds) << c.name << " " << step.setter;
            EXPECT_DOUBLE_EQ(contract->PSumAccount(), step.account) << c.name << " " << step.setter;
        }
    }
}

TEST_F(Contracts, DateSettersCheckTheRange)
{
    // beg and end are the state before the call, error is the expected message with an empty
    // string for no exception, and stored is what the property must read afterwards, also when the
    // setter has thrown.
    struct Case
    {
        const char *name;
        TDateTime beg, end;
        const char *setter;
        TDateTime value;
        QString error;
        TDateTime stored;
    };
    const QString endError = QStringLiteral("Конечная дата должна быть больше начальной");
    const QString begError = QStringLiteral("Начальная дата должна быть меньше конечной");
    // The check comes after the assignment: an end of 1 April against a beginning of 1 May throws,
    // yet 1 April is what the property then holds. A zero date on either side means "not set" and
    // switches the comparison off. A negative value is turned into the zero date first, which is
    // why -1 as the beginning raises no error.
    const Case cases[] = {
        {"end before beg", Day(2024, 5, 1), TDateTime(), "DatEnd", Day(2024, 4, 1), endError, Day(2024, 4, 1)},
        {"end zero", Day(2024, 5, 1), TDateTime(), "DatEnd", TDateTime(), QString(), TDateTime()},
        {"end after beg", Day(2024, 5, 1), TDateTime(), "DatEnd", Day(2024, 6, 1), QString(), Day(2024, 6, 1)},
        {"end negative", Day(2024, 5, 1), TDateTime(), "DatEnd", TDateTime(-3), QString(), TDateTime()},
        {"beg after end", TDateTime(), Day(2024, 5, 1), "DatBeg", Day(2024, 6, 1), begError, Day(2024, 6, 1)},
        {"beg without end", TDateTime(), TDateTime(), "DatBeg", Day(2024, 6, 1), QString(), Day(2024, 6, 1)},
        {"beg negative", TDateTime(), Day(2024, 5, 1), "DatBeg", TDateTime(-1), QString(), TDateTime()},
        {"close negative", TDateTime(), TDateTime(), "DatClose", TDateTime(-10), QString(), TDateTime()},
    };
    for (const Case &c : cases) {
        auto *contract = New<TpdContract>();
        contract->SetLoading(true);
        contract->SetDatBeg(c.beg);
        contract->SetDatEnd(c.end);
        contract->SetLoading(false);
        QString error;
        // With no exception error stays empty and is compared with the empty text of the case, so
        // a missing and an unexpected exception both fail. The stored value is read after the
        // catch, because a refused date has to be checked too.
        try {
            SetPropValueByPath(contract, QString::fromLatin1(c.setter), QVariant::fromValue(c.value));
        } catch (const Exception &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(GetPropValueByPath(contract, QString::fromLatin1(c.setter)).value<TDateTime>(), c.stored) << c.name;
    }
    // A loading contract takes any range.
    auto *loading = New<TpdContract>();
    loading->SetLoading(true);
    loading->SetDatEnd(Day(2024, 1, 1));
    EXPECT_NO_THROW(loading->SetDatBeg(Day(2025, 1, 1)));
}

// Covers two rules for a text that is not in its list: the payment condition keeps its former
// value, while the two periods fall to -1 and then read as an empty text.
TEST_F(Contracts, ListTextsAndDayOfPayment)
{
    auto *contract = New<TpdContract>();
    struct Case
    {
        const char *property;
        const char *text;
        const char *reads;
        const char *index;
        QVariant stored;
    };
    // The cases share one contract, so their order matters: "неизвестно" reads back as
    // "Ежемесячно" with index 3 only because the case before it set that. An empty condition,
    // unlike an unknown one, clears the index to 0.
    const Case cases[] = {
        {"ConditionPayName", "Ежемесячно", "Ежемесячно", "ConditionPay", 3.0},
        {"ConditionPayName", "неизвестно", "Ежемесячно", "ConditionPay", 3.0},
        {"ConditionPayName", "", "", "ConditionPay", 0.0},
        {"DelivePeriodText", "еженедельно", "еженедельно", "DelivePeriod", 2},
        {"DelivePeriodText", "никогда", "", "DelivePeriod", -1},
        {"PayPeriodText", "ежегодно", "ежегодно", "PayPeriod", 5},
        {"PayPeriodText", "раз", "", "PayPeriod", -1},
    };
    for (const Case &c : cases) {
        SetPropValueByPath(contract, QString::fromLatin1(c.property), QString::fromUtf8(c.text));
        EXPECT_EQ(GetPropValueByPath(contract, QString::fromLatin1(c.property)).toString(), QString::fromUtf8(c.reads))
            << c.property << " " << c.text;
        EXPECT_EQ(GetPropValueByPath(contract, QString::fromLatin1(c.index)), c.stored) << c.property << " " << c.text;
    }
    // The first choice is a single space, not an empty string, so code that compares against this
    // list must keep the blank.
    EXPECT_EQ(contract->FormulaOrgList(), (QStringList{" ", "Поставщик", "Покупатель"}));
    EXPECT_EQ(contract->PeriodTextList().size(), 6);
    // The data set works in both directions: choosing a name in it writes the matching index, here
    // 1, back into the contract.
    contract->TypeOplDataSet()->SetName(QStringLiteral("Предоплата"));
    EXPECT_EQ(contract->TypeOpl(), 1);

    // A number of payment days other than zero clears the paid sum: 500 survives SetDayPay(0) and
    // becomes 0 with SetDayPay(10). Outside loading mode a caller who wants both values therefore
    // has to set the days first.
    contract->SetPSumOpl(500);
    contract->SetDayPay(0);
    EXPECT_EQ(contract->PSumOpl(), 500);
    contract->SetDayPay(10);
    EXPECT_EQ(contract->PSumOpl(), 0);
}

// The texts of a contract and of its appendix, as reports and lists show them.
TEST_F(Contracts, TextsComposeNumberDateAndParent)
{
    const TDateTime dat = Day(2024, 3, 5);
    const QString datText = DateTimeToStr(dat);
    TpdContract *root = Stored(QStringLiteral("12/A"), kontr, TObjectID(), own, dat);
    root->SetRem(QStringLiteral("Договор"));
    // Saved again so that the stored parent carries the Rem with which the appendix's ContractName
    // begins.
    root->Save();
    TpdContract *appendix = Stored(QStringLiteral("3"), kontr, root->GetID(), own, Day(2024, 4, 1));
    appendix->SetRem(QStringLiteral("Приложение"));
    appendix->SetName(QStringLiteral("Поставка"));
    // Has neither number nor date, which shows that the "№" and "от" parts drop out together with
    // their values instead of leaving empty labels.
    TpdContract *bare = Stored(QString(), kontr);
    bare->SetRem(QStringLiteral("Счет"));
    bare->SetName(QStringLiteral("Без номера"));
    const QString appText = DateTimeToStr(Day(2024, 4, 1));

    struct Case
    {
        const char *name;
        QString actual;
        QString expected;
    };
    // The spaces are part of the expected texts: GetInfoText ends with one after the date, and a
    // root's ContractName begins with one where an appendix has its parent's text. Kod runs from
    // the root down, "1.1", while GetContractNumberPath runs from the appendix up, "№ 3 ..."
    // before "№ 12/A ...". ContractInfo formats its date with DateToStr, the other dated texts
    // with DateTimeToStr.
    const Case cases[] = {
        {"Kod root", root->Kod(), QStringLiteral("1")},
        {"Kod appendix", appendix->Kod(), QStringLiteral("1.1")},
        {"ContractInfo", root->ContractInfo(), QStringLiteral("Договор № 12/A от ") + DateToStr(dat)},
        {"ContractInfo bare", bare->ContractInfo(), QStringLiteral("Счет")},
        {"EnclosureOnlyInfo", appendix->EnclosureOnlyInfo(), QStringLiteral("№ 3 от ") + appText},
        {"EnclosureOnlyInfo bare", bare->EnclosureOnlyInfo(), QString()},
        {"GetInfoText", root->GetInfoText(), QStringLiteral("Договор 12/A № 12/A от ") + datText + ' '},
        {"GetInfoText bare", bare->GetInfoText(), QStringLiteral("Без номера")},
        {"ContractName root", root->ContractName(), QStringLiteral(" Договор № 12/A от ") + datText + " Договор 12/A"},
        {"ContractName appendix", appendix->ContractName(),
         QStringLiteral("Договор № 12/A от ") + datText + "  Приложение № 3 от " + appText + " Поставка"},
        {"ContractName bare", bare->ContractName(), QStringLiteral(" Без номера")},
        {"ContractEnclosureName", appendix->ContractEnclosureName(), QStringLiteral("Поставка. Договор 12/A")},
        {"GetParentNumberInfo", appendix->GetParentNumberInfo(), QStringLiteral("№ 12/A от ") + datText},
        {"GetParentInfoText", appendix->GetParentInfoText(), QStringLiteral("№ 12/A от ") + datText + " Договор 12/A"},
        {"GetParentNumberInfo root", bare->GetParentNumberInfo(), QString()},
        {"GetContractNumberPath", appendix->GetContractNumberPath(),
         QStringLiteral("№ 3 от ") + appText + "/№ 12/A от " + datText},
        {"GetContractNumberPath root", root->GetContractNumberPath(), QStringLiteral("№ 12/A от ") + datText},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Numbers count per level; the first appendix turns its contract into a
// group and deleting it turns it back.
TEST_F(Contracts, NumberingPerLevelAndGroupFlag)
{
    TpdContract *first = Stored(QStringLiteral("1"), kontr);
    EXPECT_EQ(first->Num(), 1);
    for (int i = 2; i <= 7; ++i)
        Stored(QString::number(i), kontr);
    // The seventh contract is taken from a list of roots, so the appendices below go under an
    // object loaded by a finder. The pointer leads into this list, which therefore has to stay
    // alive while seventh is used.
    TFWPtr<TpdContractList> roots(TpdContractList::CreateRoots(session));
    TpdContract *seventh = nullptr;
    for (int i = 0; i < roots->GetCount(); ++i)
        if (roots->Item(i)->Num() == 7)
            seventh = roots->Item(i);
    // An assertion that ends the test, since the next line dereferences the pointer.
    ASSERT_NE(seventh, nullptr);
    // Stored does not use the counterparty argument when a parent is given, so passing other here
    // proves that kontr, checked below, comes from the parent.
    TpdContract *appendix = Stored(QStringLiteral("7-1"), other, seventh->GetID());
    EXPECT_EQ(appendix->Num(), 1);
    EXPECT_EQ(appendix->Kod(), QStringLiteral("7.1"));
    // A new appendix takes its contract's counterparty.
    EXPECT_EQ(appendix->OrgKontrID(), kontr);
    EXPECT_EQ(Stored(QStringLiteral("7-2"), kontr, seventh->GetID())->Num(), 2);
    // The two appendices of the seventh contract use up no root number: the next root gets 8, not
    // 10.
    EXPECT_EQ(Stored(QStringLiteral("8"), kontr)->Num(), 8);
    session->Commit();
    // type_zap is the group flag in the row: 1 once a contract has an appendix, 0 without one.
    EXPECT_EQ(Rows(QStringLiteral("fin_Contract"), QStringLiteral("num = 7 and type_zap = 1 and parent_id is null")),
              1);
    TFWPtr<TpdContract> lone = Reload(first->GetID());
    TpdContract *only = Stored(QStringLiteral("1-1"), kontr, lone->GetID());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_Contract"), QStringLiteral("num = 1 and type_zap = 1 and parent_id is null")),
              1);
    // This was the sole appendix of the first contract, so its deletion has to reset the parent's
    // flag from 1 to 0 in the database, as the next count shows.
    only->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_Contract"), QStringLiteral("num = 1 and type_zap = 0 and parent_id is null")),
              1);
    // A saved record keeps the number it had when its dialog initialises it again.
    TFWPtr<TpdContract> again = Reload(first->GetID());
    again->InitNew();
    EXPECT_EQ(again->Num(), 1);
}

// A stored contract moved under a contract of another counterparty keeps
// its parent; a move under its own counterparty's contract or to the root
// renumbers it.
TEST_F(Contracts, ParentChangeChecksTheCounterparty)
{
    TpdContract *mine = Stored(QStringLiteral("M"), kontr);
    TpdContract *foreign = Stored(QStringLiteral("F"), other);
    TpdContract *appendix = Stored(QStringLiteral("M-1"), kontr, mine->GetID());
    session->Commit();
    TFWPtr<TpdContract> moved = Reload(appendix->GetID());
    // Cleared beforehand so that the check after the refused move means something: a modified flag
    // found there could only come from SetParentId.
    moved->SetModified(false);
    QString error;
    try {
        moved->SetParentId(foreign->GetID());
    } catch (const Exception &e) {
        error = e.message();
    }
    // A refusal has to leave the object as it was. Parent, number and modified flag are checked
    // besides the message, because a setter that assigned first and threw afterwards would give
    // the same text.
    EXPECT_EQ(error, QStringLiteral("Не совпадает организация."));
    EXPECT_EQ(moved->ParentId(), mine->GetID());
    EXPECT_EQ(moved->Num(), 1);
    EXPECT_FALSE(moved->GetModified());

    TpdContract *second = Stored(QStringLiteral("M2"), kontr);
    // Takes number 1 under the second contract, so the moved appendix must get 2 there; without it
    // the old number 1 would also be right and renumbering would go unnoticed.
    Stored(QStringLiteral("M2-1"), kontr, second->GetID());
    moved->SetParentId(second->GetID());
    EXPECT_EQ(moved->Num(), 2);
    moved->SetParentId(TObjectID());
    // M, F and M2 hold the root numbers 1 to 3, so the appendix becomes root number 4.
    EXPECT_EQ(moved->Num(), 4);
    // A new record has no counterparty to keep yet.
    auto *fresh = New<TpdContract>();
    EXPECT_NO_THROW(fresh->SetParentId(foreign->GetID()));
    EXPECT_EQ(fresh->Num(), 1);
}

// The key is looked up among appendix-free records by the printed number,
// letter case aside; the text is a bound value.
TEST_F(Contracts, KeyLookUpByNumber)
{
    // Having an appendix is what takes this contract out of the look-up: "ab-1" finds nothing
    // below although "Ab-1" is stored, while its appendix is found in either letter case.
    TpdContract *group = Stored(QStringLiteral("Ab-1"), kontr);
    TpdContract *leaf = Stored(QStringLiteral("ab-2"), kontr, group->GetID());
    TpdContract *quoted = Stored(QStringLiteral("O'Neil"), kontr);
    session->Commit();
    struct Case
    {
        QString key;
        TObjectID found;
    };
    // A null id stands for "not found". The keys with an apostrophe show the bound value at work:
    // "o'neil" matches its contract, and the last key is compared as a plain number that no
    // contract has, so its "or 1=1" selects nothing.
    const Case cases[] = {
        {QStringLiteral("AB-2"), leaf->GetID()},
        {QStringLiteral("ab-2"), leaf->GetID()},
        {QStringLiteral("ab-1"), TObjectID()},
        {QStringLiteral("o'neil"), quoted->GetID()},
        {QStringLiteral("x' or 1=1 or num_contract='"), TObjectID()},
    };
    for (const Case &c : cases) {
        // An object comes back even when no record matches; its null id is the sign of a miss, so
        // callers have to test the id, not the pointer.
        TFWPtr<TpdContract> loaded(TPDObject::CreateByKeyValue<TpdContract>(session, c.key));
        EXPECT_EQ(loaded->GetID(), c.found) << c.key.toStdString();
    }
    // The key value read from the contract is 1, not the printed number "ab-2" by which
    // CreateByKeyValue looks it up, so the two do not form a round trip.
    EXPECT_EQ(leaf->GetKeyValue().toDouble(), 1);
}

// The twelve finders on Firebird.
TEST_F(Contracts, Finders)
{
    // Two contracts with appendices and one without, spread over two counterparties. Dates and
    // currencies differ so that each condition of a finder has a record to leave out: A1 and A2
    // differ in both, and B1 shares its currency with A1 but not its counterparty.
    TpdContract *a = Stored(QStringLiteral("A"), kontr, TObjectID(), own, Day(2024, 1, 1));
    TpdContract *a1 = Stored(QStringLiteral("A1"), kontr, a->GetID(), own, Day(2024, 2, 1), USD);
    TpdContract *a2 = Stored(QStringLiteral("A2"), kontr, a->GetID(), own, Day(2024, 3, 1), BYN);
    TpdContract *b = Stored(QStringLiteral("B"), other, TObjectID(), own, Day(2024, 1, 1));
    TpdContract *b1 = Stored(QStringLiteral("B1"), other, b->GetID(), own, Day(2024, 3, 1), USD);
    Stored(QStringLiteral("C"), other, TObjectID(), own);
    session->Commit();
    // Links A1 in the enclosure table directly, without going through the contract class.
    // HasNoEnclosures below looks at this table: false for A1, true for A2, which has no row
    // there.
    Direct(QStringLiteral("insert into fin_contract_enclosure (contract_enclosure_id, contract_id) values (1, %1)")
               .arg(IDToStr(a1->GetID())));
    session->Commit();

    TFWPtr<TpdContractList> ofOrg(TpdContract::CreateContractListOfOrg(session, kontr));
    EXPECT_EQ(Numbers(ofOrg.get()), (QStringList{"A", "A1", "A2"}));
    // The same finder matches an organisation on either side of the contract: kontr is found as
    // counterparty, own as the own organisation of all six records.
    TFWPtr<TpdContractList> ofOwn(TpdContract::CreateContractListOfOrg(session, own));
    EXPECT_EQ(ofOwn->GetCount(), 6);
    // The latest appendix is decided by date: A2 of 1 March wins over A1 of 1 February, and the
    // contract A itself is not an appendix.
    TFWPtr<TpdContractList> latest(TpdContractList::CreateLatestEnclosuresOfOrg(session, kontr));
    EXPECT_EQ(Numbers(latest.get()), (QStringList{"A2"}));
    // C belongs to the same counterparty but has no appendix, so it is no group.
    TFWPtr<TpdContractList> groups(TpdContractList::CreateGroupsOfKontr(session, other));
    EXPECT_EQ(Numbers(groups.get()), (QStringList{"B"}));
    TFWPtr<TpdContractList> inUsd(TpdContractList::CreateEnclosuresOfKontrInCurrency(session, kontr, USD));
    EXPECT_EQ(Numbers(inUsd.get()), (QStringList{"A1"}));
    TFWPtr<TpdContractList> ofParents(TpdContractList::CreateEnclosuresOfParents(session, {b->GetID()}));
    EXPECT_EQ(Numbers(ofParents.get()), (QStringList{"B1"}));
    // More parents than one "in" list of the database takes.
    QList<TObjectID> many;
    // The 1600 made-up ids match nothing and the real parent follows as item 1601. If the finder
    // dropped or mishandled the last portion of a divided list, A1 and A2 would be missing.
    for (int i = 1; i <= 1600; ++i)
        many << TObjectID::fromInt(900000 + i);
    many << a->GetID();
    TFWPtr<TpdContractList> ofMany(TpdContractList::CreateEnclosuresOfParents(session, many));
    EXPECT_EQ(Numbers(ofMany.get()), (QStringList{"A1", "A2"}));
    // An empty parent list does not give an empty result: it selects the records without
    // appendices at any level, so the root C appears next to the appendices. A caller with no
    // parents to ask for has to avoid the call.
    TFWPtr<TpdContractList> leaves(TpdContractList::CreateEnclosuresOfParents(session, {}));
    EXPECT_EQ(Numbers(leaves.get()), (QStringList{"A1", "A2", "B1", "C"}));
    TFWPtr<TpdContractList> roots(TpdContractList::CreateRoots(session));
    EXPECT_EQ(Numbers(roots.get()), (QStringList{"A", "B", "C"}));

    // The number queries belong to the mapper's interface, not to the contract. The cast gives
    // null if the mapper does not implement it, and the assertion then stops the test before the
    // first call.
    auto *dm = dynamic_cast<IDMContract *>(session->GetDMObjectForClass(&TpdContract::Class()));
    ASSERT_NE(dm, nullptr);
    EXPECT_FALSE(dm->HasNoEnclosures(a1->GetID()));
    EXPECT_TRUE(dm->HasNoEnclosures(a2->GetID()));
    EXPECT_TRUE(dm->NumExists(1, b1->GetID(), -1));
    EXPECT_TRUE(dm->NumExists(1, a->GetID(), 0));
    EXPECT_FALSE(dm->NumExists(3, a->GetID(), 1));
    EXPECT_FALSE(dm->NumExists(9, TObjectID(), -1));
    // A, B and C hold the root numbers 1 to 3, so 4 is next. Under A the numbers 1 and 2 are
    // taken, and B1 has no children, so its first would be 1. The group number is 3, because the
    // groups are A and B with 1 and 2, and C with number 3 does not count.
    EXPECT_EQ(dm->NextRootNum(), 4);
    EXPECT_EQ(dm->NextChildNum(a->GetID()), 3);
    EXPECT_EQ(dm->NextChildNum(b1->GetID()), 1);
    EXPECT_EQ(dm->NextGroupNum(), 3);
    // Looking up takes two steps: the select positions the mapper, then FetchObject fills an
    // object from the row found. The object fetches through its own mapper interface and must see
    // the selection made through dm, so no other select may come between.
    dm->SelectByNumContract(QStringLiteral("b1"));
    TFWPtr<TpdContract> found(New<TpdContract>());
    EXPECT_TRUE(found->GetDMInterface()->FetchObject(found.get()));
    EXPECT_EQ(found->GetID(), b1->GetID());
}

// SetUp stores organisations but no contracts, so the next number is computed over no rows. It has
// to come out as 1 in that case too, and InitNew must give a first contract the same number.
TEST_F(Contracts, FirstNumbersOfAnEmptyTable)
{
    auto *dm = dynamic_cast<IDMContract *>(session->GetDMObjectForClass(&TpdContract::Class()));
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->NextRootNum(), 1);
    EXPECT_EQ(dm->NextGroupNum(), 1);
    auto *contract = New<TpdContract>();
    contract->InitNew();
    EXPECT_EQ(contract->Num(), 1);
}

// The article's short name written as text: the same text changes nothing,
// a code takes that article, an unknown one keeps the article, empty clears.
TEST_F(Contracts, ArticleSetByItsCode)
{
    auto *article = New<TpdArticle>();
    article->SetKod(QStringLiteral("A-7"));
    article->SetShortName(QStringLiteral("Налоги"));
    article->SetName(QStringLiteral("Налоги и сборы"));
    article->Save();
    auto *contract = New<TpdContract>();
    struct Case
    {
        QString text;
        TObjectID article;
    };
    // One contract goes through the cases in order. "a-7" takes the article by its code "A-7",
    // letter case aside; "Налоги" is then the short name already shown and changes nothing; the
    // unknown text meets an article that is set and leaves it there; the empty text finally clears
    // it.
    const Case cases[] = {
        {QStringLiteral("a-7"), article->GetID()},
        {QStringLiteral("Налоги"), article->GetID()},
        {QStringLiteral("нет такой"), article->GetID()},
        {QString(), TObjectID()},
    };
    for (const Case &c : cases) {
        contract->SetFinArticleShortName(c.text);
        EXPECT_EQ(contract->FinArticleID(), c.article) << c.text.toStdString();
    }
}

// A balance row shows the texts of its stored contract and appendix as the
// contracts compose them; a contract that is gone gives no text.
TEST_F(Contracts, BalanceRowsShowTheContractsTexts)
{
    const TDateTime dat = Day(2024, 3, 5);
    TpdContract *root = Stored(QStringLiteral("12/A"), kontr, TObjectID(), own, dat);
    TpdContract *appendix = Stored(QStringLiteral("3"), kontr, root->GetID(), own, Day(2024, 4, 1));
    session->Commit();

    TFWPtr<TpdBalanceExt> row(TFWObject::Create<TpdBalanceExt>(session));
    // Both ids are set because the row's texts about the contract are compared with what the
    // appendix says about its parent, not with the root's own texts. The names do not correspond:
    // the row's ContractInfo equals the appendix's GetParentNumberInfo, not TpdContract's
    // ContractInfo.
    row->SetContractID(root->GetID());
    row->SetEnclosureID(appendix->GetID());
    EXPECT_EQ(row->ContractInfo(), appendix->GetParentNumberInfo());
    EXPECT_EQ(row->ContractInfoReport(), appendix->GetParentInfoText());
    EXPECT_EQ(row->EnclosureInfoReport(), appendix->GetInfoText());
    EXPECT_EQ(row->EnclosureName(), appendix->ContractEnclosureName());
    // Guards the comparisons above, which two empty texts would also pass.
    EXPECT_FALSE(row->ContractInfoReport().isEmpty());

    TFWPtr<TpdBalanceExt> orphan(TFWObject::Create<TpdBalanceExt>(session));
    // An id for which the test has stored no contract: the row must answer with an empty text
    // rather than fail on the missing record.
    orphan->SetContractID(TObjectID::fromInt(987654));
    EXPECT_EQ(orphan->ContractName(), QString());
}

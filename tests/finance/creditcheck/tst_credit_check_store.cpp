// The hand-written mapper of the invoices side's credit check on an embedded
// database, through a small class publishing the properties it stores: its
// eight columns, identifiers 0 as NULL and trimmed strings, and its three
// finders.

#include "fin_fixture.h"

#include "creditcheck/fin_credit_check_store.h"
#include "money/fin_money_control.h"

namespace {

// The properties the mapper reads and writes, as the invoices side's class
// publishes them.
class TpdTestCreditCheck : public TPDObject
{
    // The mapper reaches the values through these published property names. Renaming or dropping
    // one makes Save() fail with an error naming the property, as the last test shows with
    // DatOper.
    Q_GADGET
    FW_PD_CLASS(TpdTestCreditCheck, TPDObject)
    Q_PROPERTY(QString NumCreditCheck READ NumCreditCheck WRITE SetNumCreditCheck)
    Q_PROPERTY(TDateTime DatOper READ DatOper WRITE SetDatOper)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double PsumOstCurr READ PsumOstCurr WRITE SetPsumOstCurr)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)

public:
    QString NumCreditCheck() const { return m_num; }
    void SetNumCreditCheck(const QString &value) { SetStringValue(m_num, value); }
    TDateTime DatOper() const { return m_dat; }
    void SetDatOper(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double PsumCurr() const { return m_psum; }
    void SetPsumCurr(double value) { SetFloatValue(m_psum, value); }
    double PsumOstCurr() const { return m_rest; }
    void SetPsumOstCurr(double value) { SetFloatValue(m_rest, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    TObjectID MoneyControlId() const { return m_moneyControlId; }
    void SetMoneyControlId(TObjectID value) { SetIDValue(m_moneyControlId, value); }

protected:
    // Protected, so code outside the class cannot construct an instance directly; the tests get
    // theirs from New<>() or CreateById().
    TpdTestCreditCheck() = default;

private:
    QString m_num;
    TDateTime m_dat;
    // A plain double member has no value of its own, so the initialisers keep a sum that was never
    // set from being saved as garbage.
    double m_psum = 0;
    double m_rest = 0;
    TObjectID m_currencyId;
    // Left at its default this means "no debt record", and the save turns it into NULL in
    // money_control_id.
    TObjectID m_moneyControlId;
};

// Gives Found() a list whose Item() already yields TpdTestCreditCheck, so the number can be read
// without a cast.
class TpdTestCreditCheckList : public TTypedPDList<TpdTestCreditCheck>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTestCreditCheckList, TPDList)

protected:
    TpdTestCreditCheckList() = default;
};

// A class lacking one of the stored properties.
class TpdTestHalfCheck : public TPDObject
{
    // Only the number is published. DatOper is among the missing names, and it is the one the
    // refusal test looks for in the message.
    Q_GADGET
    FW_PD_CLASS(TpdTestHalfCheck, TPDObject)
    Q_PROPERTY(QString NumCreditCheck READ NumCreditCheck WRITE SetNumCreditCheck)

public:
    QString NumCreditCheck() const { return m_num; }
    void SetNumCreditCheck(const QString &value) { SetStringValue(m_num, value); }

protected:
    TpdTestHalfCheck() = default;

private:
    QString m_num;
};

// Every test starts with two currencies and two money_control rows. NewCheck() writes through the
// mapper under test and Found() reads through its finders, while Rows() looks at the table itself,
// so the two directions can be checked apart.
class CreditCheckStore : public FinTest
{
protected:
    void RegisterModules() override
    {
        FinTest::RegisterModules();
        // The flag lives as long as the test process, so the classes are registered once however
        // many fixtures run through here. The base registrations stay outside the guard.
        static bool registered = false;
        if (!registered) {
            registered = true;
            RegisterPDClass(TpdTestCreditCheck::Class(), QStringLiteral("Кредитные чеки"));
            RegisterPDClass(TpdTestHalfCheck::Class(), QString());
            TSQLObjectFactory::Instance()->RegisterClasses(TpdTestCreditCheck::Class(), TdmFinCreditCheck::Class());
            // The incomplete class is tied to the same mapper on purpose: its Save() has to reach
            // TdmFinCreditCheck for the refusal to come from there.
            TSQLObjectFactory::Instance()->RegisterClasses(TpdTestHalfCheck::Class(), TdmFinCreditCheck::Class());
        }
    }

    void SetUp() override
    {
        // The base set-up goes first because the currency saves and the direct inserts below
        // already work on the session and database.
        FinTest::SetUp();
        usd = NewCurrency(QStringLiteral("USD"));
        eur = NewCurrency(QStringLiteral("EUR"));
        debt = TObjectID::fromInt(501);
        // Fixed identifiers let the tests name these rows without reading them back: 501 is kept
        // in debt, and 502 is used as the other debt record in the finder test.
        Direct(QStringLiteral("insert into money_control (money_control_id) values (501)"));
        Direct(QStringLiteral("insert into money_control (money_control_id) values (502)"));
    }

    TObjectID NewCurrency(const QString &kod)
    {
        // The code doubles as the name, so the "EUR" expected in the Info() text does not tell
        // which of the two was printed.
        auto *currency = New<TpdCurrency>();
        currency->SetKod(kod);
        currency->SetName(kod);
        currency->Save();
        return currency->GetID();
    }

    // A day of June 2026: Day(3) is the date that the reference book prints as 03.06.2026.
    static TDateTime Day(int day) { return TDateTime::fromDate(QDate(2026, 6, day)); }

    // Saves one check and returns its identifier without committing. The first test commits after
    // its saves; the finder test makes no commit and queries through the same session. Omitting
    // moneyControl leaves the check without a debt record.
    TObjectID NewCheck(const QString &number, int day, TObjectID currency, double amount, double rest,
                       TObjectID moneyControl = TObjectID())
    {
        auto *check = New<TpdTestCreditCheck>();
        check->SetNumCreditCheck(number);
        check->SetDatOper(Day(day));
        check->SetPsumCurr(amount);
        check->SetPsumOstCurr(rest);
        check->SetCurrencyId(currency);
        check->SetMoneyControlId(moneyControl);
        check->Save();
        return check->GetID();
    }

    // The argument is a callable that receives the mapper interface and runs one finder on it;
    // CreateListFromMapper() fills the list from that selection. The unique_ptr frees the list
    // once the numbers have been copied out.
    template<class Select>
    QStringList Found(Select &&select)
    {
        std::unique_ptr<TpdTestCreditCheckList> list(CreateListFromMapper<IDMCreditCheck, TpdTestCreditCheckList>(
            session, &TpdTestCreditCheck::Class(), select));
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->NumCreditCheck();
        // Sorting makes the expected lists independent of the order in which a finder returns its
        // rows. When nothing is found the result is an empty list.
        result.sort();
        return result;
    }

    TObjectID usd;
    TObjectID eur;
    TObjectID debt;
};

} // namespace

// The eight values go to their columns and come back into the properties;
// an absent debt record is NULL and trailing blanks of the number are
// dropped; the reference book reads the same row.
TEST_F(CreditCheckStore, StoresItsEightColumns)
{
    // The two trailing blanks are deliberate, to be trimmed on the way to the table. The sums
    // 120.5 and 20.25 have exact binary forms, so they can come back without rounding.
    const TObjectID withDebt = NewCheck(QStringLiteral("A-1  "), 2, usd, 120.5, 20.25, debt);
    const TObjectID without = NewCheck(QStringLiteral("A-2"), 3, eur, 10, 10);
    session->Commit();

    // Only A-2 was saved without a debt record, hence one row.
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check"), QStringLiteral("money_control_id is null")), 1);
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check"), QStringLiteral("num_credit_check = 'A-1'")), 1);
    // Owner and change time are not properties of the test class; saving fills them in, so both
    // rows must have them.
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check"), QStringLiteral("owner = 'ANNA' and changetime is not null")),
              2);

    TFWPtr<TpdTestCreditCheck> back(TPDObject::CreateById<TpdTestCreditCheck>(session, withDebt));
    // An SQL comparison may ignore trailing blanks, so this one, made on the string read back, is
    // the stricter check of the trimming.
    EXPECT_EQ(back->NumCreditCheck(), QStringLiteral("A-1"));
    EXPECT_EQ(back->DatOper(), Day(2));
    EXPECT_DOUBLE_EQ(back->PsumCurr(), 120.5);
    EXPECT_DOUBLE_EQ(back->PsumOstCurr(), 20.25);
    EXPECT_EQ(back->CurrencyId(), usd);
    EXPECT_EQ(back->MoneyControlId(), debt);
    EXPECT_EQ(back->GetOwner(), QStringLiteral("ANNA"));
    EXPECT_GT(back->GetChangeTime().value(), 0);

    // The reference book's own class loads the row that the mapper wrote. Its text is built from
    // the number, Day(3) and the code of the currency, so a value in the wrong column would show
    // here.
    TFWPtr<TpdScsSpCreditCheck> book(TPDObject::CreateById<TpdScsSpCreditCheck>(session, without));
    EXPECT_EQ(book->Info(), QStringLiteral("№ A-2 на 03.06.2026 EUR"));
    EXPECT_TRUE(book->MoneyControlId().isNull());

    // A second save of a loaded object has to update its row. The count of NULL debt records rises
    // from 1 to 2, because A-1 joins A-2, and exactly one row has a zero rest, because A-2 keeps
    // its 10. A zero sum is stored as 0, while an empty identifier becomes NULL.
    back->SetPsumOstCurr(0);
    back->SetMoneyControlId(TObjectID());
    back->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check"), QStringLiteral("money_control_id is null")), 2);
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check"), QStringLiteral("psum_ost_curr = 0")), 1);
}

// The three finders, each as a table of what it must and must not find.
TEST_F(CreditCheckStore, FindersSelectByTheirConditions)
{
    // The rests decide what is open: 100, 0 and -1 in dollars, 50 in euros, and 0 again for the
    // number with an apostrophe. Checks 1 and 2 share a debt record, 4 has another, and the
    // remaining two have none.
    NewCheck(QStringLiteral("1"), 5, usd, 100, 100, debt);
    NewCheck(QStringLiteral("2"), 5, usd, 100, 0, debt);
    NewCheck(QStringLiteral("3"), 6, usd, 100, -1);
    NewCheck(QStringLiteral("4"), 5, eur, 100, 50, TObjectID::fromInt(502));
    NewCheck(QStringLiteral("o'1"), 5, usd, 100, 0);

    // Check 3 with its rest of -1 is found, so open means a rest other than zero, not a rest above
    // zero. Checks 2 and o'1 are left out because their rest is 0.
    EXPECT_EQ(Found([&](IDMCreditCheck *dm) { dm->SelectOpenByCurrency(usd); }),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(Found([&](IDMCreditCheck *dm) { dm->SelectOpenByCurrency(eur); }), QStringList{QStringLiteral("4")});
    // The rest plays no part in this finder: check 2 has nothing left and is still found by its
    // debt record.
    EXPECT_EQ(Found([&](IDMCreditCheck *dm) { dm->SelectByMoneyControl(debt); }),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    struct Case
    {
        const char *number;
        int day;
        bool dollars;
        QStringList expected;
    };
    // Date, number and currency must all match: check 1 is found on the 5th in dollars, but not on
    // the 6th and not in euros. In the last two rows the apostrophe has to be treated as part of
    // the number: o'1 finds its own check, and a text that would read as a condition if pasted
    // into the statement finds none.
    const Case cases[] = {{"1", 5, true, {QStringLiteral("1")}},
                          {"1", 6, true, {}},
                          {"1", 5, false, {}},
                          {"4", 5, false, {QStringLiteral("4")}},
                          {"o'1", 5, true, {QStringLiteral("o'1")}},
                          {"1' or '1'='1", 5, true, {}}};
    for (const Case &c : cases) {
        // All cases share one expectation, so the trace adds the number of the failing one to the
        // message.
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Found([&](IDMCreditCheck *dm) {
                      dm->SelectByDatNumCurrency(Day(c.day), QString::fromUtf8(c.number), c.dollars ? usd : eur);
                  }),
                  c.expected);
    }
}

// A class without one of the properties is refused by name, before any row
// is written.
TEST_F(CreditCheckStore, AClassWithoutThePropertiesIsRefused)
{
    auto *half = New<TpdTestHalfCheck>();
    half->SetNumCreditCheck(QStringLiteral("9"));
    QString error;
    // If Save() raises nothing, error stays empty and the check for DatOper fails, so a missing
    // refusal is noticed too.
    try {
        half->Save();
    } catch (const Exception &e) {
        error = e.message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("DatOper"))) << error.toStdString();
    session->Rollback();
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check")), 0);
}

#include "tst_credit_check_store.moc"

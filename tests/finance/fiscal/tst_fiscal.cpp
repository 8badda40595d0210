// The fiscal registers' records on an embedded database: every column of an
// operation and of a rest, the operation kind stored as its index, the
// operations table brought up to date before its first statement, and the
// named queries of both tables with their values bound.

#include "fin_fixture.h"

#include "fiscal/fin_fiscal.h"
#include "fw_ptr.h"
#include "fwobject.h"
#include "sql/sql_file_list.h"

namespace {

// Checks that fiscal operations and rests survive storage, that the operations table gains absent
// columns, and that the named queries return the right records in the right order. The New helpers
// save one record each and hand back its id, and later records refer to earlier ones by that id,
// so shifts come before receipts, and rests and receipts before operations. The query tests commit
// their rows, run a named query through Found and compare lists of ids. The structure test works
// with sessions of its own, because it alters the table that the fixture's session also uses.
class FiscalRecords : public FinTest
{
protected:
    // Fixes the month to June 2026, so At(3, 10) is 3 June at 10:00. Whole hours leave no
    // fractions of a second to lose when a stored time is compared for equality.
    static TDateTime At(int day, int hour = 0)
    {
        return TDateTime::fromQDateTime(QDateTime(QDate(2026, 6, day), QTime(hour, 0)));
    }

    // Rests made here share one FrDat, so a query's result can differ by register, currency,
    // section, amount or id, but not by date.
    TObjectID NewRest(const QString &registerNum, const QString &currency, int section = 1, double amount = 0)
    {
        auto *rest = New<TpdFiscalRest>();
        rest->SetRegisterNum(registerNum);
        rest->SetCurrencyKod(currency);
        rest->SetSection(section);
        rest->SetPSumm(amount);
        rest->SetFrDat(At(1));
        rest->Save();
        return rest->GetID();
    }

    // A receipt (in the shift when given); a shift of register FR1.
    TObjectID NewCheck(TObjectID shift)
    {
        TFWPtr<TpdFinCheck> check(New<TpdFinCheck>());
        // An empty shift id leaves the receipt outside any shift, as the storage test does when it
        // needs just a receipt to refer to.
        check->SetFinCheckReportId(shift);
        check->Save();
        return check->GetID();
    }

    TObjectID NewShift()
    {
        TFWPtr<TpdFinCheckReport> shift(New<TpdFinCheckReport>());
        shift->SetFrNum(QStringLiteral("FR1"));
        shift->Save();
        return shift->GetID();
    }

    // The report is stored on the operation itself, while a shift is reached through the
    // operation's receipt. The two are independent: an operation can carry report 900 and have no
    // receipt at all.
    TObjectID NewOperation(TObjectID rest, int typeOpl, TObjectID check = TObjectID(), TObjectID report = TObjectID())
    {
        auto *operation = New<TpdFiscalOperations>();
        // Index 1 is the sale, the same for each operation made here, so the kind plays no part in
        // telling query results apart.
        operation->TypeOper()->SetValueIndex(1);
        operation->SetFiscalRestID(rest);
        operation->SetTypeOpl(typeOpl);
        operation->SetFinCheckId(check);
        operation->SetReportID(report);
        operation->SetFrDat(At(2));
        operation->Save();
        return operation->GetID();
    }

    // L is the list type and pdClass the matching record class; the two must belong together. Ids
    // are collected in list order, so a comparison with the result checks the sorting as well as
    // the membership.
    template<class L>
    QList<TObjectID> Found(const TPDClass &pdClass, const char *query, const QVariantMap &values)
    {
        TFWPtr<L> list(ListBySQLFile<L>(session, pdClass, QString::fromLatin1(query), values, true));
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->Item(i)->GetID();
        return ids;
    }

    QList<TObjectID> Operations(const char *query, const QVariantMap &values)
    {
        return Found<TpdFiscalOperationsList>(TpdFiscalOperations::Class(), query, values);
    }

    QList<TObjectID> Rests(const char *query, const QVariantMap &values = {})
    {
        return Found<TpdFiscalRestList>(TpdFiscalRest::Class(), query, values);
    }
};

} // namespace

// Every property goes to its column and comes back; the kind is stored as
// its index, index 0 has no name, and the last kind keeps its inner blank.
TEST_F(FiscalRecords, StoresEveryColumnAndTheKindByIndex)
{
    auto *rest = New<TpdFiscalRest>();
    rest->SetFrDat(At(3, 10));
    rest->SetFiscalDat(At(3));
    // The amounts are exact binary fractions and differ from field to field, so a mix-up of two
    // columns shows up as a wrong value and not as rounding.
    rest->SetPSumm(150.25);
    rest->SetPSummNde(451.5);
    rest->SetSection(2);
    rest->SetCurrencyKod(QStringLiteral("USD"));
    rest->SetRegisterNum(QStringLiteral("FR-0001"));
    rest->SetScsReportID(TObjectID::fromInt(4242));
    rest->SetRegCount(7);
    rest->SetIncAmount1(1.5);
    rest->SetIncAmount2(-2.25);
    rest->Save();

    auto *operation = New<TpdFiscalOperations>();
    EXPECT_EQ(operation->TypeOper()->GetName(), QString());
    // The name is matched to the letter, including the blank after the bracket. It is the last of
    // the thirteen names, counted from 0, hence index 12 below.
    operation->TypeOper()->SetName(QStringLiteral("Операция без чека ( изъятие)"));
    operation->SetFrDat(At(3, 11));
    operation->SetPSumm(-20);
    operation->SetPSummNde(-60);
    operation->SetCourse(3);
    operation->SetCurrencyKod(QStringLiteral("USD"));
    operation->SetRegisterNum(QStringLiteral("FR-0001"));
    operation->SetNumCheck(-15);
    operation->SetFiscalRestID(rest->GetID());
    operation->SetReportID(TObjectID::fromInt(4242));
    // A saved receipt is needed here, unlike the bare report number 4242, because FinCheck() is
    // later asked for the receipt object and not just its id.
    const TObjectID check = NewCheck(TObjectID());
    operation->SetFinCheckId(check);
    operation->SetTypeOpl(1);
    operation->SetTypeRec(2);
    operation->SetInfo(QStringLiteral("исправление"));
    operation->SetRegCount(3);
    operation->Save();
    session->Commit();

    EXPECT_EQ(operation->TypeOper()->ValueIndex(), 12);
    // Looks at the columns by name, past the getters. A round trip alone would still succeed if
    // two properties were swapped both on writing and on reading. TypeRec is kept in ftype.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("type_oper = 12 and ftype = 2 and num_check = -15 and psumm_nde = -60")),
              1);
    // The test sets neither owner nor changetime, so both must have been filled in by saving.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("owner = 'ANNA' and changetime is not null")),
              1);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"), QStringLiteral("psumm_nde = 451.5 and inc_amount_2 = -2.25")), 1);

    TFWPtr<TpdFiscalOperations> back(TPDObject::CreateById<TpdFiscalOperations>(session, operation->GetID()));
    EXPECT_EQ(back->TypeOper()->ValueIndex(), 12);
    EXPECT_EQ(back->TypeOper()->GetName(), QStringLiteral("Операция без чека ( изъятие)"));
    EXPECT_EQ(back->FrDat(), At(3, 11));
    EXPECT_DOUBLE_EQ(back->PSumm(), -20);
    EXPECT_DOUBLE_EQ(back->PSummNde(), -60);
    EXPECT_DOUBLE_EQ(back->Course(), 3);
    EXPECT_EQ(back->CurrencyKod(), QStringLiteral("USD"));
    EXPECT_EQ(back->RegisterNum(), QStringLiteral("FR-0001"));
    EXPECT_EQ(back->NumCheck(), -15);
    EXPECT_EQ(back->FiscalRestID(), rest->GetID());
    EXPECT_EQ(back->ReportID(), TObjectID::fromInt(4242));
    EXPECT_EQ(back->FinCheckId(), check);
    EXPECT_EQ(back->FinCheck()->GetID(), check);
    EXPECT_EQ(back->TypeOpl(), 1);
    EXPECT_EQ(back->TypeRec(), 2);
    EXPECT_EQ(back->Info(), QStringLiteral("исправление"));
    EXPECT_EQ(back->RegCount(), 3);
    EXPECT_EQ(back->GetOwner(), QStringLiteral("ANNA"));

    TFWPtr<TpdFiscalRest> restBack(TPDObject::CreateById<TpdFiscalRest>(session, rest->GetID()));
    EXPECT_EQ(restBack->FrDat(), At(3, 10));
    EXPECT_EQ(restBack->FiscalDat(), At(3));
    EXPECT_DOUBLE_EQ(restBack->PSumm(), 150.25);
    EXPECT_DOUBLE_EQ(restBack->PSummNde(), 451.5);
    EXPECT_EQ(restBack->Section(), 2);
    EXPECT_EQ(restBack->CurrencyKod(), QStringLiteral("USD"));
    EXPECT_EQ(restBack->RegisterNum(), QStringLiteral("FR-0001"));
    EXPECT_EQ(restBack->ScsReportID(), TObjectID::fromInt(4242));
    EXPECT_EQ(restBack->RegCount(), 7);
    EXPECT_DOUBLE_EQ(restBack->IncAmount1(), 1.5);
    EXPECT_DOUBLE_EQ(restBack->IncAmount2(), -2.25);
}

// The thirteen kinds in their order; an operation without a receipt takes
// the deposit for a non-negative amount and the withdrawal otherwise.
TEST_F(FiscalRecords, OperationKinds)
{
    // The position in this list is what type_oper stores, so adding a name in the middle or
    // reordering the names would change the meaning of rows already saved.
    const QStringList &names = TpdFiscalOperations::TypeOperNames();
    // Stops the test on a wrong size, since the at() calls below need these indexes to exist.
    ASSERT_EQ(names.size(), 13);
    EXPECT_EQ(names.at(1), QStringLiteral("Продажа"));
    EXPECT_EQ(names.at(8), QStringLiteral("Отмена возврата выплаты"));
    EXPECT_EQ(names.at(11), QStringLiteral("Операция без чека (внесение)"));
    // Zero sits on the deposit side: 0 and 5 give 11, while -0.01 already gives 12.
    EXPECT_EQ(TpdFiscalOperations::TypeOperWithoutCheck(0), 11);
    EXPECT_EQ(TpdFiscalOperations::TypeOperWithoutCheck(5), 11);
    EXPECT_EQ(TpdFiscalOperations::TypeOperWithoutCheck(-0.01), 12);
    auto *operation = New<TpdFiscalOperations>();
    // Differs from the stored name by the missing blank alone. An unknown name must throw and not
    // fall back to the unnamed index 0.
    EXPECT_THROW(operation->TypeOper()->SetName(QStringLiteral("Операция без чека (изъятие)")), Exception);
}

// A new database matches both mappers' declarations; one whose operations
// table lacks later columns gets them before the first statement of a
// session, and the record is stored whole.
TEST_F(FiscalRecords, TheOperationsTableIsBroughtUpToDateFirst)
{
    // Ends the fixture session's transaction before other sessions examine and alter the tables;
    // in Firebird a transaction still using a table can hold up changes to its structure.
    session->Commit();
    for (const TPDClass *pdClass : {&TpdFiscalOperations::Class(), &TpdFiscalRest::Class()}) {
        TSDSession *fresh = OpenSession(QStringLiteral("ANNA"));
        // The cast is unchecked, so it relies on the class being mapped by an SQL mapper, which is
        // what offers SyncStructure.
        auto *mapper = static_cast<TSQLObjectBase *>(fresh->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        EXPECT_EQ(ddl, QStringList()) << pdClass->ClassName().toStdString();
        fresh->Free();
    }
    // Puts the table into an earlier shape. Both dropped columns are ones the record saved below
    // fills.
    Direct(QStringLiteral("alter table fiscal_operations drop reg_count"));
    Direct(QStringLiteral("alter table fiscal_operations drop info"));
    // Firebird keeps unquoted names in upper case in its system tables, so the column name must be
    // passed in upper case.
    auto hasColumn = [this](const char *name) {
        return Scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                     "'FISCAL_OPERATIONS' and rdb$field_name = '%1'")
                          .arg(QString::fromLatin1(name)))
                   .toInt() == 1;
    };
    // If the drop had not taken effect, the checks for the column after the save would pass
    // without proving anything.
    ASSERT_FALSE(hasColumn("REG_COUNT"));

    // Opened after the drop, so this session meets the table with the columns absent, and the save
    // below depends on their being added first.
    TSDSession *user = OpenSession(QStringLiteral("ANNA"));
    TFWPtr<TpdFiscalOperations> operation(TFWObject::Create<TpdFiscalOperations>(user));
    operation->SetRegCount(9);
    operation->SetInfo(QStringLiteral("после смены"));
    operation->Save();
    user->Commit();
    EXPECT_TRUE(hasColumn("REG_COUNT"));
    EXPECT_TRUE(hasColumn("INFO"));
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("reg_count = 9 and info = 'после смены'")), 1);

    // hasColumn proves just that the names exist; a further comparison by a new session shows that
    // nothing about the columns is left to alter.
    TSDSession *later = OpenSession(QStringLiteral("ANNA"));
    auto *mapper = static_cast<TSQLObjectBase *>(later->GetDMObjectForClass(&TpdFiscalOperations::Class()));
    QStringList ddl, info;
    mapper->SyncStructure(&ddl, &info);
    EXPECT_EQ(ddl, QStringList()) << "the added columns match their declaration";
    later->Free();
    // The record was created in the user session, so it is released before that session is freed;
    // left to the end of the scope, it would outlive it.
    operation.reset();
    user->Free();
}

// The operations' queries: a receipt counts as printed once an operation
// names it; the operations of a rest within a cash report or a sales report.
TEST_F(FiscalRecords, OperationQueriesFindByReceiptRestAndReport)
{
    // Receipts 71 and 72 in the shift 500, 73 in the shift 501.
    const TObjectID shift500 = NewShift();
    const TObjectID shift501 = NewShift();
    const TObjectID c71 = NewCheck(shift500);
    const TObjectID c72 = NewCheck(shift500);
    const TObjectID c73 = NewCheck(shift501);
    // No operation names this receipt, which makes it the unprinted case, although it is in a
    // shift like the others.
    const TObjectID c74 = NewCheck(shift501);
    const TObjectID usd = NewRest(QStringLiteral("FR1"), QStringLiteral("USD"));
    const TObjectID eur = NewRest(QStringLiteral("FR1"), QStringLiteral("EUR"));
    // The operations overlap on purpose: sale and euros share a receipt and report but not a rest,
    // while sale and otherShift share a rest and report but not a shift.
    const TObjectID sale = NewOperation(usd, 0, c71, TObjectID::fromInt(900));
    const TObjectID secondSale = NewOperation(usd, 1, c72, TObjectID::fromInt(901));
    const TObjectID otherShift = NewOperation(usd, 0, c73, TObjectID::fromInt(900));
    const TObjectID euros = NewOperation(eur, 0, c71, TObjectID::fromInt(900));
    const TObjectID withoutCheck = NewOperation(usd, 0, TObjectID(), TObjectID::fromInt(900));
    session->Commit();

    auto printed = [&](TObjectID check) {
        return Operations("FinCheckIsPrinted", {{QStringLiteral("CheckID"), IDValue(check)}});
    };
    EXPECT_EQ(printed(c71), (QList<TObjectID>{sale, euros}));
    EXPECT_EQ(printed(c73), QList<TObjectID>{otherShift});
    EXPECT_TRUE(printed(c74).isEmpty());

    struct Case
    {
        const char *query;
        TObjectID rest;
        // Both queries call the parameter ReportID, but one expects the id of a shift and the
        // other the report number on the operation, so the value is held as a variant.
        QVariant report;
        QList<TObjectID> expected;
    };
    // For the USD rest, shift 500 gives sale and secondSale through receipts c71 and c72, though
    // their reports are 900 and 901. Report 900 gives sale, otherShift and withoutCheck, crossing
    // shifts and including the operation without a receipt.
    const Case cases[] = {
        {"CreateInFinCheckReportByRestID", usd, IDValue(shift500), {sale, secondSale}},
        {"CreateInFinCheckReportByRestID", usd, IDValue(shift501), {otherShift}},
        {"CreateInFinCheckReportByRestID", eur, IDValue(shift500), {euros}},
        {"CreateInFinCheckReportByRestID", eur, IDValue(shift501), {}},
        {"CreateInReportByRestID", usd, 900, {sale, otherShift, withoutCheck}},
        {"CreateInReportByRestID", usd, 901, {secondSale}},
        {"CreateInReportByRestID", eur, 901, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + c.report.toString().toStdString());
        EXPECT_EQ(
            Operations(c.query, {{QStringLiteral("RestID"), IDValue(c.rest)}, {QStringLiteral("ReportID"), c.report}}),
            c.expected);
    }
}

// The rests' queries: one register in one currency, the register's rests by
// currency and at its Z report, and one record per register, currency and
// payment type; texts are bound, so a quote finds nothing.
TEST_F(FiscalRecords, RestQueriesGroupByRegisterCurrencyAndPaymentType)
{
    const TObjectID usd1 = NewRest(QStringLiteral("FR1"), QStringLiteral("USD"), 1, 10);
    // Same register and currency as usd1, differing in section and amount, so queries that keep
    // one record per group have to choose between the two.
    const TObjectID usd2 = NewRest(QStringLiteral("FR1"), QStringLiteral("USD"), 2, 20);
    const TObjectID byn1 = NewRest(QStringLiteral("FR1"), QStringLiteral("BYN"), 1, 30);
    const TObjectID usdOther = NewRest(QStringLiteral("FR2"), QStringLiteral("USD"), 1, 40);
    const TObjectID quoted = NewRest(QStringLiteral("FR'3"), QStringLiteral("EUR"), 1, 50);
    // Payment type 1 goes to usd2 and usdOther, type 0 to byn1 and usd1. The quoted rest gets no
    // operation and so has no payment type.
    NewOperation(usd2, 1);
    NewOperation(byn1, 0);
    NewOperation(usd1, 0);
    NewOperation(usdOther, 1);
    session->Commit();

    auto byRegisterCur = [&](const char *registerNum, const char *cur) {
        return Rests("CreateByRegisterNumCur", {{QStringLiteral("RegisterNum"), QString::fromUtf8(registerNum)},
                                                {QStringLiteral("Cur"), QString::fromUtf8(cur)}});
    };
    EXPECT_EQ(byRegisterCur("FR1", "USD"), (QList<TObjectID>{usd1, usd2}));
    EXPECT_EQ(byRegisterCur("FR2", "USD"), QList<TObjectID>{usdOther});
    // The register whose number contains a quote is found by its exact text, so quotes are matched
    // as data and not merely refused.
    EXPECT_EQ(byRegisterCur("FR'3", "EUR"), QList<TObjectID>{quoted});
    EXPECT_TRUE(byRegisterCur("FR1' or '1'='1", "USD").isEmpty());

    auto ofRegister = [&](const char *query, const char *registerNum) {
        return Rests(query, {{QStringLiteral("RegisterNum"), QString::fromUtf8(registerNum)}});
    };
    // The currency list keeps usd1 for the two USD rests, while the Z report keeps both. BYN comes
    // first although byn1 was created after them, so the order follows the currency.
    EXPECT_EQ(ofRegister("CreateCurList", "FR1"), (QList<TObjectID>{byn1, usd1}));
    EXPECT_EQ(ofRegister("CreateByZReport", "FR1"), (QList<TObjectID>{byn1, usd1, usd2}));
    EXPECT_EQ(ofRegister("CreateByZReport", "FR2"), QList<TObjectID>{usdOther});
    EXPECT_TRUE(ofRegister("CreateCurList", "FR9").isEmpty());

    // One rest per register, sorted by its number: the quote in FR'3 sorts before the digit in
    // FR1. Of the three FR1 rests, the earliest created stands for the register.
    EXPECT_EQ(Rests("CreateFRNumList"), (QList<TObjectID>{quoted, usd1, usdOther}));
    EXPECT_EQ(Rests("CreateFRCurList"), (QList<TObjectID>{byn1, quoted, usd1}));
    // Type 0 has usd1 and byn1 and yields usd1; type 1 has usd2 and usdOther and yields usd2. The
    // earliest rest represents each type, whatever the order in which the operations were saved.
    EXPECT_EQ(Rests("CreateFRTypeOplList"), (QList<TObjectID>{usd1, usd2}));
}

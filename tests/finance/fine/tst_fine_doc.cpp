// Penalty documents on Firebird: the computed penalty, the rounding setters,
// storage and finders, closing into a debt, re-opening, deleting documents
// and lines, and the routines that form and recompute them from overdue
// debts.

#include "moneydoc/moneydoc_fixture.h"

#include "fine/fin_fine_doc.h"
#include "fine/fin_fine_fee.h"
#include "model/flow_registry.h"
#include "fw_errors.h"
#include "sql/sql_object.h"
#include "script/shared_data.h"
#include "shell_session.h"

namespace {

// Runs the action and returns the text of the Exception it throws, or an empty string when it
// finishes. An exception of another type is not caught and fails the test.
QString Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

// One tray hint as the handler received it, without its integer argument.
struct Hint
{
    QString title;
    QString text;
};

// Penalty documents are tested against a fixed working date, the seeded process and a recorder of
// tray hints. Debt() stores a debt, NewFine() builds an unsaved document and AddLine() appends a
// line that may refer to the debt. Closing, re-opening, deleting and the forming routines then
// change documents and debts together, so the tests read both sides back through Loaded() and
// Record().
class FineDocTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        // Penalty days run up to the working date, so a fixed one keeps the expected sums the same
        // on whatever day the tests run.
        SetDateWork(Day(2026, 3, 20));
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << Hint{title, text}; });
        TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinePenaltyProcessKod)));
        process = seeded->GetID();
    }

    void TearDown() override
    {
        // The handler captures this fixture. If it stayed installed, a hint shown in a later test
        // would write to a destroyed object.
        SetTrayHintHandler(nullptr);
        MoneyDocTest::TearDown();
    }

    // A receivable of the counterparty with a daily penalty, invoiced on
    // the date; its rest is -sum until paid.
    TObjectID Debt(double sum, TDateTime invoiced, double fine, double fineMax = 0, TDateTime fineDatEnd = TDateTime(),
                   TObjectID org = TObjectID())
    {
        auto record = MakeOwned(New<TpdMoneyControl>());
        record->SetTypeDKFull(1);
        // A null organisation stands for the fixture's counterparty.
        record->SetOrgID(org.isNull() ? counterparty : org);
        record->SetCurrencyId(BYN);
        record->SetDatInvoice(invoiced);
        // Callers pass a positive sum. A limit taken as a percentage of the rest is negative as
        // well: 20 % of a debt of 1000 is -200.
        record->SetPsumAccount(-sum);
        record->SetFine(fine);
        record->SetFineMax(fineMax);
        // An empty date means that the debt was never charged, and its days then run from the
        // invoice date.
        record->SetFineDatEnd(fineDatEnd);
        record->SetNumDoc(QStringLiteral("С-1"));
        record->Save();
        return record->GetID();
    }

    // Reads the debt by its ID, for checks after a routine has changed it and for edits between
    // two runs.
    TFWPtr<TpdMoneyControl> Record(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, id));
    }

    // Gives an unsaved document in work. Passing number 0 or an empty date makes one that Close()
    // refuses.
    TFWPtr<TpdFinMoneyFineDoc> NewFine(double num = 7, TDateTime dat = Day(2026, 3, 20))
    {
        auto doc = MakeOwned(New<TpdFinMoneyFineDoc>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetOrgId(counterparty);
        doc->SetCurrencyId(BYN);
        doc->SetDat(dat);
        doc->SetNum(num);
        return doc;
    }

    TFWPtr<TpdFinMoneyFineDoc> Loaded(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, id));
    }

    // Appends a line without saving it. The returned pointer belongs to the document's list, so
    // use it only while the document lives. A null debt is allowed and leaves the line without
    // one.
    TpdFinMoneyFineLine *AddLine(TpdFinMoneyFineDoc *doc, TObjectID debt, double psumFine, TDateTime datFineBeg)
    {
        auto *line = static_cast<TpdFinMoneyFineLine *>(doc->GetLines()->Append());
        line->SetCurrencyId(BYN);
        line->SetMoneyControlId(debt);
        line->SetPsumFine(psumFine);
        line->SetDatFineBeg(datFineBeg);
        return line;
    }

    // The default condition holds for each row, so without a second argument the whole table is
    // counted.
    int Count(const QString &table, const QString &where = QStringLiteral("0=0"))
    {
        return Value(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }

    TObjectID process;
    // Filled by the handler in the order the hints are shown.
    QList<Hint> hints;
};

// The base is invoice less paid; fine is a percentage of it per day, and fineMax a percentage of
// it that caps the total, with 0 for no cap.
struct CalcCase
{
    const char *what;
    QDate work;
    double invoice;
    double paid;
    double fine;
    double fineMax;
    double expected;
};

// The header's penalty: days since FineDat times the daily percentage of
// the unpaid invoice, limited only when a limit is set, none up to FineDat.
TEST_F(FineDocTest, ComputedPenaltyCountsDaysRateAndLimit)
{
    // From 1 to 11 March is 10 days: 1000 × 0.1 % × 10 = 10, and with 400 paid the base of 600
    // gives 6. Three days at 0.0331 % give 0.993, rounded to 0.99. On 1 May, 61 days at 0.5 % give
    // 305, cut to 10 % of 1000 = 100 unless the maximum is 0.
    const CalcCase cases[] = {
        {"ten days at 0.1 % of 1000", QDate(2026, 3, 11), 1000, 0, 0.1, 0, 10},
        {"the paid part is not charged", QDate(2026, 3, 11), 1000, 400, 0.1, 0, 6},
        {"rounded to the currency", QDate(2026, 3, 4), 1000, 0, 0.0331, 0, 0.99},
        {"limited by the maximum", QDate(2026, 5, 1), 1000, 0, 0.5, 10, 100},
        {"below the limit the limit is idle", QDate(2026, 3, 5), 1000, 0, 0.5, 10, 20},
        {"a zero maximum limits nothing", QDate(2026, 5, 1), 1000, 0, 0.5, 0, 305},
        {"nothing on the penalty date itself", QDate(2026, 3, 1), 1000, 0, 0.5, 0, 0},
        {"nothing before it", QDate(2026, 2, 10), 1000, 0, 0.5, 0, 0},
    };
    for (const CalcCase &c : cases) {
        auto doc = NewFine();
        doc->SetFineDat(Day(2026, 3, 1));
        doc->SetPsumInvoice(c.invoice);
        doc->SetPsumOpl(c.paid);
        doc->SetFine(c.fine);
        doc->SetFineMax(c.fineMax);
        // Changed only after the fields are set, so the result has to be computed from the working
        // date in force at the time of the call.
        SetDateWork(TDateTime::fromDate(c.work));
        EXPECT_NEAR(doc->PSumFineCalc(), c.expected, 1e-9) << c.what;
    }
}

TEST_F(FineDocTest, MoneySettersRoundAndStateIsPicked)
{
    auto doc = NewFine();
    // The setters round to hundredths, so 10.456 is kept as 10.46 and no later step sees the
    // longer value.
    doc->SetPsumFine(10.456);
    doc->SetPsumInvoice(1.004);
    EXPECT_DOUBLE_EQ(doc->PsumFine(), 10.46);
    EXPECT_DOUBLE_EQ(doc->PsumInvoice(), 1.0);
    auto *line = AddLine(doc.get(), TObjectID(), 3.14159, TDateTime());
    EXPECT_DOUBLE_EQ(line->PsumFine(), 3.14);
    // Slightly past the half, so the nearest hundredth is clearly -2.01. A plain -2.005 has no
    // exact binary form and could go either way.
    line->SetPsumRest(-2.005001);
    EXPECT_DOUBLE_EQ(line->PsumRest(), -2.01);

    // The position in this list is the index that the document keeps, so putting the names in
    // another order would change the meaning of stored documents.
    EXPECT_EQ(doc->PrDoc()->Names(), (QStringList{QStringLiteral("Предъявить"), QStringLiteral("Аннулировать"),
                                                  QStringLiteral("Пусто"), QStringLiteral("Уведомить")}));
    // The state can be set from either side: the name gives index 3 here, and index 1 gives the
    // name back below.
    doc->PrDoc()->SetName(QStringLiteral("Уведомить"));
    EXPECT_EQ(doc->PrDocIndex(), 3);
    doc->SetPrDocIndex(1);
    EXPECT_EQ(doc->PrDoc()->GetName(), QStringLiteral("Аннулировать"));
}

TEST_F(FineDocTest, StoredWithLinesAndFoundByNumber)
{
    const TObjectID debt = Debt(500, Day(2026, 2, 1), 0.2);
    auto doc = NewFine(41);
    doc->SetInfo(QStringLiteral("примечание"));
    doc->SetPsumInvoice(500);
    doc->SetDatInvoice(Day(2026, 2, 1));
    doc->SetFine(0.2);
    doc->SetFineDat(Day(2026, 2, 10));
    doc->SetFineMax(15);
    doc->SetNumInvoice(QStringLiteral("С-1"));
    doc->SetDocId(TObjectID::fromInt(777));
    doc->SetPrDocIndex(3);
    doc->Save();
    // Added after the document was saved and then saved on its own; the loaded document must still
    // find it among its lines.
    auto *line = AddLine(doc.get(), debt, 12.5, Day(2026, 2, 1));
    line->SetFineDay(19);
    line->SetFine(0.2);
    line->SetPsumRest(-500);
    line->SetPsumFineMax(75);
    line->SetDatOpl(Day(2026, 3, 2));
    line->SetPsumOpl(40);
    line->Save();
    session->Commit();

    auto loaded = Loaded(doc->GetID());
    EXPECT_EQ(loaded->Info(), QStringLiteral("примечание"));
    EXPECT_DOUBLE_EQ(loaded->FineMax(), 15);
    EXPECT_EQ(loaded->FineDat(), Day(2026, 2, 10));
    EXPECT_EQ(loaded->NumInvoice(), QStringLiteral("С-1"));
    EXPECT_EQ(loaded->DocId(), TObjectID::fromInt(777));
    EXPECT_EQ(loaded->PrDoc()->GetName(), QStringLiteral("Уведомить"));
    // ASSERT, because FineLine(0) below needs a line to exist.
    ASSERT_EQ(loaded->FineLineCount(), 1);
    TpdFinMoneyFineLine *stored = loaded->FineLine(0);
    EXPECT_EQ(stored->MoneyControlId(), debt);
    EXPECT_DOUBLE_EQ(stored->PsumFine(), 12.5);
    EXPECT_DOUBLE_EQ(stored->FineDay(), 19);
    EXPECT_DOUBLE_EQ(stored->PsumRest(), -500);
    EXPECT_DOUBLE_EQ(stored->PsumOpl(), 40);
    EXPECT_EQ(stored->DatOpl(), Day(2026, 3, 2));
    // The line must refer back to the very object through which it was loaded.
    EXPECT_EQ(stored->DocFine(), loaded.get());

    // The totals follow the lines.
    loaded->RecalcTotals();
    // The test never set the header's penalty or paid sum, so 12.5 and 40 can only come from the
    // line.
    EXPECT_DOUBLE_EQ(loaded->PsumFine(), 12.5);
    EXPECT_DOUBLE_EQ(loaded->PsumOpl(), 40);

    // The number text is bound: a text that is no number finds nothing.
    const auto byNum = [&](const QString &number) {
        // Runs the finder on the mapper of the class and reduces the resulting list to IDs, which
        // makes the comparison below a plain one.
        return Ids(CreateListFromMapper<IdmFlowDocDatNum, TpdFlowDocDatNumList>(
            session, &TpdFinMoneyFineDoc::Class(), [&](IdmFlowDocDatNum *dm) { dm->SelectByNum(number); }));
    };
    EXPECT_EQ(byNum(QStringLiteral("41")), QList<TObjectID>{doc->GetID()});
    EXPECT_EQ(byNum(QStringLiteral("41 or 1=1")), QList<TObjectID>());
}

TEST_F(FineDocTest, LineListsByOrganisationPeriodAndFree)
{
    const TObjectID other = Saved(NewOrg(QStringLiteral("Другая")));
    // Stores a document with one line in the same currency. It returns the ID of the line, because
    // the finders below list lines and not documents.
    const auto fineDoc = [&](TObjectID org, TDateTime invoiced, TObjectID currency) {
        auto doc = NewFine();
        doc->SetOrgId(org);
        doc->SetCurrencyId(currency);
        doc->SetDatInvoice(invoiced);
        doc->Save();
        auto *line = AddLine(doc.get(), TObjectID(), 1, TDateTime());
        line->SetCurrencyId(currency);
        line->Save();
        return line->GetID();
    };
    const TObjectID marchUsd = fineDoc(counterparty, Day(2026, 3, 5), USD);
    const TObjectID marchByn = fineDoc(counterparty, Day(2026, 3, 25), BYN);
    // This document and the next must be filtered out: the first is invoiced after the period, the
    // second belongs to another organisation.
    fineDoc(counterparty, Day(2026, 4, 2), BYN);
    fineDoc(other, Day(2026, 3, 5), BYN);
    // A line that belongs to no document, the only kind that CreateFree() may return.
    auto free = MakeOwned(New<TpdFinMoneyFineLine>());
    free->SetCurrencyId(BYN);
    free->Save();

    // Sorted by currency first: BYN (-933) before USD (-840).
    EXPECT_EQ(Ids(TpdFinMoneyFineLineList::CreateByOrgPeriod(session, counterparty, Day(2026, 3, 1), Day(2026, 3, 31))),
              (QList<TObjectID>{marchByn, marchUsd}));
    EXPECT_EQ(Ids(TpdFinMoneyFineLineList::CreateFree(session)), QList<TObjectID>{free->GetID()});
}

// A presented document needs its number and date, and becomes a debt of
// the counterparty of its penalty total; the other states write no debt.
TEST_F(FineDocTest, ClosingPresentedDocumentMakesDebt)
{
    // Number 0 and an empty date each count as not filled in. Both documents are saved first
    // without trouble, so the refusal comes from Close().
    auto unnumbered = NewFine(0);
    unnumbered->Save();
    EXPECT_EQ(Message([&] { unnumbered->Close(); }), QStringLiteral("Не заполнены обязательные параметры документа."));
    auto undated = NewFine(3, TDateTime());
    undated->Save();
    EXPECT_EQ(Message([&] { undated->Close(); }), QStringLiteral("Не заполнены обязательные параметры документа."));

    const TObjectID debt = Debt(1000, Day(2026, 2, 1), 0.1);
    auto doc = NewFine(12);
    doc->Save();
    // The lines hold 20.5 + 4.5 = 25 and the header's total is not set, so Close() has to add them
    // up before it writes the debt of -25.
    AddLine(doc.get(), debt, 20.5, Day(2026, 2, 1))->Save();
    AddLine(doc.get(), debt, 4.5, Day(2026, 2, 1))->Save();
    ASSERT_TRUE(doc->Close());
    EXPECT_DOUBLE_EQ(doc->PsumFine(), 25);
    ASSERT_FALSE(doc->MoneyControlId().isNull());
    auto record = Record(doc->MoneyControlId());
    EXPECT_EQ(record->TypeDKFull(), 1);
    EXPECT_DOUBLE_EQ(record->PsumAccount(), -25);
    EXPECT_EQ(record->OrgID(), counterparty);
    // The debt refers back to the document, while the document keeps the ID of the debt: the link
    // runs both ways.
    EXPECT_EQ(record->IdAccount(), doc->GetID());
    EXPECT_EQ(record->NumDoc(), QStringLiteral("12"));
    EXPECT_EQ(record->DatInvoice(), Day(2026, 3, 20));
    EXPECT_EQ(record->Info(), doc->FlowProcessName());
    // With a zero rate the new debt is not due when penalties are formed, so no penalty is charged
    // on a penalty.
    EXPECT_DOUBLE_EQ(record->Fine(), 0);
    // Reads the column itself: Close() must store the link and not only set it in memory.
    EXPECT_EQ(Value(QStringLiteral("select money_control_id from fin_money_fine_doc where fin_money_fine_doc_id = %1")
                        .arg(IDToStr(doc->GetID())))
                  .toLongLong(),
              doc->MoneyControlId().toInt());

    // Counted after the presented document has made its debt, so the three closings below must
    // leave this number as it is.
    const int records = Count(QStringLiteral("money_control"));
    for (int state : {int(fdsCancel), int(fdsEmpty), int(fdsNotify)}) {
        // Each document needs a number other than 0, or Close() would refuse it before its state
        // matters.
        auto other = NewFine(20 + state);
        other->SetPrDocIndex(state);
        other->Save();
        AddLine(other.get(), debt, 3, Day(2026, 2, 1))->Save();
        EXPECT_TRUE(other->Close()) << state;
        EXPECT_TRUE(other->MoneyControlId().isNull()) << state;
    }
    EXPECT_EQ(Count(QStringLiteral("money_control")), records);
}

TEST_F(FineDocTest, ClosingWithoutTaskWritesNothing)
{
    // A process without a task makes Close() throw. The count of debts taken before and after
    // shows that the failed attempt leaves none behind.
    Exec(QStringLiteral("update flow_process_in set task_id = null where id = %1").arg(IDToStr(process)));
    session->Commit();
    auto doc = NewFine();
    doc->Save();
    const int records = Count(QStringLiteral("money_control"));
    EXPECT_FALSE(Message([&] { doc->Close(); }).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("money_control")), records);
}

TEST_F(FineDocTest, ReopenTakesTheDebtOffOrRefusesLeavingAllAsItWas)
{
    auto doc = NewFine();
    doc->Save();
    AddLine(doc.get(), Debt(100, Day(2026, 2, 1), 0.1), 8, Day(2026, 2, 1))->Save();
    ASSERT_TRUE(doc->Close());
    const TObjectID record = doc->MoneyControlId();

    // A document's debt continuing the penalty's keeps it on the balance.
    auto child = MakeOwned(New<TpdMoneyControl>());
    child->SetTypeDKFull(1);
    child->SetOrgID(counterparty);
    child->SetParentID(record);
    child->SetIdAccount(TObjectID::fromInt(999));
    child->Save();
    // CanReopen() is more than a question: when it succeeds, it deletes the debt and clears the
    // link and the total. A refusal must therefore change nothing, which is checked on the object,
    // on the stored document and on the debt.
    EXPECT_FALSE(doc->CanReopen());
    EXPECT_EQ(doc->MoneyControlId(), record);
    EXPECT_DOUBLE_EQ(doc->PsumFine(), 8);
    auto stored = Loaded(doc->GetID());
    EXPECT_EQ(stored->MoneyControlId(), record);
    EXPECT_DOUBLE_EQ(stored->PsumFine(), 8);
    // The refusal is shown as a single tray hint and not thrown. ASSERT guards the access to
    // hints[0].
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].title, QStringLiteral("Внимание"));
    EXPECT_EQ(hints[0].text, QStringLiteral("Возобновление работы невозможно."));
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(record)), 1);

    // Once the continuing debt is gone, the same call succeeds: the link becomes null, the total
    // 0, and the debt's row is deleted.
    child->Delete();
    EXPECT_TRUE(doc->CanReopen());
    EXPECT_TRUE(doc->MoneyControlId().isNull());
    EXPECT_DOUBLE_EQ(doc->PsumFine(), 0);
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(record)), 0);
}

TEST_F(FineDocTest, DeletingDocumentRepointsThePenaltyOnItsDebt)
{
    auto first = NewFine(1);
    first->SetDocId(TObjectID::fromInt(4242));
    first->Save();
    auto second = NewFine(2);
    second->SetDocId(first->GetID());
    second->Save();
    auto unrelated = NewFine(3);
    unrelated->SetDocId(TObjectID::fromInt(55));
    unrelated->Save();
    // The second document refers to the first, and the first to 4242. Deleting the first passes
    // 4242 on to the second, so no reference to a deleted document remains; the unrelated one
    // keeps its 55.
    first->Delete();
    EXPECT_EQ(Loaded(second->GetID())->DocId(), TObjectID::fromInt(4242));
    EXPECT_EQ(Loaded(unrelated->GetID())->DocId(), TObjectID::fromInt(55));
}

TEST_F(FineDocTest, DeletingLineOnlyFromTheNewestPenaltyMovesTheDateBack)
{
    // The debt is charged up to 20 March in two steps: the older document's line starts on 1
    // February, the newer one's on 1 March.
    const TObjectID debt = Debt(100, Day(2026, 1, 10), 0.1, 0, Day(2026, 3, 20));
    auto older = NewFine(1, Day(2026, 3, 1));
    older->Save();
    auto *old = AddLine(older.get(), debt, 2, Day(2026, 2, 1));
    old->Save();
    auto newer = NewFine(2, Day(2026, 3, 20));
    newer->Save();
    auto *line = AddLine(newer.get(), debt, 2, Day(2026, 3, 1));
    line->Save();

    // The newer penalty carries on from the older one, so the older line cannot be taken out from
    // under it. The row is counted afterwards to show that the refusal came before any deletion.
    EXPECT_EQ(Message([&] { old->Delete(); }), QStringLiteral("Удаление невозможно. Есть более новый документ пени."));
    EXPECT_EQ(Count(QStringLiteral("fin_money_fine_line"),
                    QStringLiteral("fin_money_fine_line_id = ") + IDToStr(old->GetID())),
              1);
    // Taken before Delete(), so the count below does not depend on the line object.
    const TObjectID lineId = line->GetID();
    line->Delete();
    // The debt goes back from 20 March to the start of the deleted line, so a later penalty counts
    // those days again.
    EXPECT_EQ(Record(debt)->FineDatEnd(), Day(2026, 3, 1));
    EXPECT_EQ(
        Count(QStringLiteral("fin_money_fine_line"), QStringLiteral("fin_money_fine_line_id = ") + IDToStr(lineId)), 0);
}

TEST_F(FineDocTest, TablesMatchTheirMappers)
{
    for (const TPDClass *pdClass : {&TpdFinMoneyFineDoc::Class(), &TpdFinMoneyFineLine::Class()}) {
        auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        // No statements proposed means that the tables already fit both mappers.
        mapper->SyncStructure(&ddl, &info);
        EXPECT_TRUE(ddl.isEmpty()) << pdClass->ClassName().toStdString() << ": "
                                   << ddl.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(FineDocTest, NewDatabaseHasJournalAndProcess)
{
    ASSERT_FALSE(process.isNull());
    // The code is spelled out instead of taken from FinePenaltyProcessKod, which pins the value a
    // new database gets.
    TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QStringLiteral("12061-1")));
    EXPECT_EQ(seeded->PDSClass(), QStringLiteral("TpdFinMoneyFineDoc"));
    EXPECT_EQ(seeded->Form(), QStringLiteral("TFormFinMoneyFineDlg"));
    // Close() fails when its process has no task, so the seeded one must bring a task along.
    EXPECT_FALSE(seeded->TaskID().isNull());
    EXPECT_EQ(Value(QStringLiteral("select form from tree where num = 12061")).toString(),
              QStringLiteral("TFormFinMoneyFine"));
}

// One overdue debt and the line it must give. Each case gets an organisation of its own, and with
// it a document of its own.
struct FeeCase
{
    const char *what;
    double sum;
    QDate invoiced;
    QDate charged; // the penalty date of the debt, invalid: never charged
    double fine;
    double fineMax;
    double days;
    double penalty;
    double limit; // a percentage of the rest, signed as the rest
};

// One document per overdue group at the working date, numbered by the
// process, each debt a line counted from its penalty date (or its invoice)
// and moved to the working date; the limit is kept, not applied.
TEST_F(FineDocTest, FormingDocumentsChargesOverdueDebts)
{
    // From 10 to 20 March is 10 days: 1000 × 0.1 % × 10 = 10. Charged up to 15 March, 5 days
    // remain: 2000 × 0.5 % × 5 = 50. From 20 January it is 59 days at 1 % of 1000, so 590; the
    // limit, 20 % of the rest of -1000, is stored beside it as -200.
    const FeeCase cases[] = {
        {"never charged counts from the invoice", 1000, QDate(2026, 3, 10), QDate(), 0.1, 0, 10, 10, 0},
        {"charged before counts from that date", 2000, QDate(2026, 1, 1), QDate(2026, 3, 15), 0.5, 0, 5, 50, 0},
        {"the limit is not applied", 1000, QDate(2026, 1, 20), QDate(), 1, 20, 59, 590, -200},
    };
    QList<TObjectID> debts;
    QList<TObjectID> orgs;
    for (const FeeCase &c : cases) {
        const TObjectID org = Saved(NewOrg(QString::fromUtf8(c.what)));
        orgs << org;
        debts << Debt(c.sum, TDateTime::fromDate(c.invoiced), c.fine, c.fineMax,
                      c.charged.isValid() ? TDateTime::fromDate(c.charged) : TDateTime(), org);
    }
    // Not due: charged up to the working date, no penalty rate, settled.
    Debt(500, Day(2026, 1, 1), 0.1, 0, Day(2026, 3, 20));
    Debt(500, Day(2026, 1, 1), 0);
    session->Commit();

    CreatePenaltyFeeDocs(session);

    auto docs = MakeOwned(TpdFinMoneyFineDocList::CreateWhere(session, QStringLiteral("0=0")));
    // The debts that are not due belong to the counterparty, so charging either of them would add
    // a fourth document.
    ASSERT_EQ(docs->GetCount(), 3);
    QList<double> numbers;
    for (int i = 0; i < 3; ++i) {
        const FeeCase &c = cases[i];
        // Documents are matched by organisation, because the list need not follow the order of the
        // cases.
        TpdFinMoneyFineDoc *doc = nullptr;
        for (int k = 0; k < docs->GetCount(); ++k)
            if (docs->Item(k)->OrgId() == orgs[i])
                doc = docs->Item(k);
        ASSERT_NE(doc, nullptr) << c.what;
        numbers << doc->Num();
        EXPECT_EQ(doc->Dat(), Day(2026, 3, 20)) << c.what;
        EXPECT_EQ(doc->FlowProcessInID(), process) << c.what;
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork) << c.what;
        ASSERT_EQ(doc->FineLineCount(), 1) << c.what;
        TpdFinMoneyFineLine *line = doc->FineLine(0);
        EXPECT_EQ(line->MoneyControlId(), debts[i]) << c.what;
        EXPECT_DOUBLE_EQ(line->FineDay(), c.days) << c.what;
        EXPECT_NEAR(line->PsumFine(), c.penalty, 1e-9) << c.what;
        EXPECT_NEAR(line->PsumFineMax(), c.limit, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(line->PsumRest(), -c.sum) << c.what;
        EXPECT_NEAR(doc->PsumFine(), c.penalty, 1e-9) << c.what;
        // Moving the date forward marks the days as charged; the second run below finds nothing
        // due because of it.
        EXPECT_EQ(Record(debts[i])->FineDatEnd(), Day(2026, 3, 20)) << c.what;
    }
    // Which organisation gets which number is left open, but together they must be 1, 2 and 3,
    // without gaps or repeats.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<double>{1, 2, 3}));

    // Formed again the same day: nothing is due any more.
    CreatePenaltyFeeDocs(session);
    EXPECT_EQ(Count(QStringLiteral("fin_money_fine_doc")), 3);
}

TEST_F(FineDocTest, FormingWithoutTheProcessStopsAndWritesNothing)
{
    // This debt is due, so only the process that cannot be found keeps it from being charged.
    Debt(1000, Day(2026, 3, 10), 0.1);
    // The routine looks its process up by code, so another code hides it. The error has to name
    // the code that was looked for.
    Exec(QStringLiteral("update flow_process_in set kod = 'other' where id = %1").arg(IDToStr(process)));
    session->Commit();
    const QString message = Message([&] { CreatePenaltyFeeDocs(session); });
    EXPECT_TRUE(message.contains(QStringLiteral("12061-1"))) << message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("fin_money_fine_doc")), 0);
    // A moved date without a document would lose the days in between, so the debt must keep its
    // empty date.
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("fine_dat_end is not null")), 0);
}

// Recomputing follows the debts as they stand now, from each line's start.
TEST_F(FineDocTest, RecomputingFollowsTheDebts)
{
    const TObjectID debt = Debt(1000, Day(2026, 3, 10), 0.1, 5);
    {
        auto record = Record(debt);
        record->SetFlowProcessInId(process);
        record->Save();
    }
    auto doc = NewFine();
    doc->Save();
    // The test does not save the document after this call, yet the loaded copy has the line and
    // the total: the routine writes both itself.
    FillPenaltyFeeLines(session, doc.get(), Record(debt).get());
    auto loaded = Loaded(doc->GetID());
    ASSERT_EQ(loaded->FineLineCount(), 1);
    EXPECT_NEAR(loaded->PsumFine(), 10, 1e-9);
    EXPECT_EQ(loaded->Info(), QStringLiteral("Начисление пени"));

    auto record = Record(debt);
    // The rate doubles while the rest halves, so the penalty stays at 500 × 0.2 % × 10 = 10. The
    // limit is what reveals the recomputation: 5 % of -500 is -25, where the first run was based
    // on -1000.
    record->SetFine(0.2);
    record->SetPsumAccount(-500);
    record->Save();
    // The days run from the line's own start, 10 March, to the working date, so they stay at 10.
    // The existing line is updated and no second one is added.
    RecalcPenaltyFeeLines(loaded.get());
    auto again = Loaded(doc->GetID());
    ASSERT_EQ(again->FineLineCount(), 1);
    EXPECT_DOUBLE_EQ(again->FineLine(0)->FineDay(), 10);
    EXPECT_NEAR(again->FineLine(0)->PsumFine(), 10, 1e-9);
    EXPECT_NEAR(again->FineLine(0)->PsumFineMax(), -25, 1e-9);
    EXPECT_NEAR(again->PsumFine(), 10, 1e-9);
}

} // namespace

// Posting a penalty document makes one primary document of the next process
// for the whole document, named after the invoice, with a detail per line.
TEST_F(FineDocTest, ExportMakesOnePrimaryDocumentWithADetailPerLine)
{
    // The process that the primary document will belong to; its ID is handed to the export as the
    // target.
    auto *primary = NewProcess(QStringLiteral("PD"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
    primary->SetProcCreate(QStringLiteral("DefaultProcCreate"));
    primary->Save();
    const TObjectID target = Saved(primary);
    const TObjectID debt = Debt(1000, Day(2026, 3, 1), 0.1);
    auto doc = NewFine();
    doc->SetNumInvoice(QStringLiteral("С-1"));
    doc->SetDatInvoice(Day(2026, 3, 1));
    doc->SetPsumInvoice(1000);
    doc->SetFineDat(Day(2026, 3, 5));
    // These lines are not saved one by one, because doc->Save() stores them together with the new
    // document.
    AddLine(doc.get(), debt, 12.5, Day(2026, 3, 5));
    AddLine(doc.get(), debt, 7.5, Day(2026, 3, 5));
    doc->Save();
    session->Commit();

    // The export is called directly, without closing the document. It is given only the ID, hence
    // the save and the commit before it.
    TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportFinMoneyFine"), session, QString(), nullptr,
                                                  doc->GetID(), target, nullptr);
    session->Commit();
    ASSERT_EQ(Count(QStringLiteral("fin_primary_doc")), 1);
    const QString processName =
        Value(QStringLiteral("select name from flow_process_in where id = %1").arg(IDToStr(process))).toString();
    // The remark is put together from the header: invoice number, date and sum, then the start of
    // the penalty. The name in brackets is that of the penalty document's process, not of the
    // target.
    EXPECT_EQ(Value(QStringLiteral("select rem from fin_primary_doc")).toString(),
              QStringLiteral("Пеня по счету (") + processName +
                  QStringLiteral(") №С-1 от 01.03.2026 на сумму 1000. Дата начала пени 05.03.2026"));
    EXPECT_EQ(Value(QStringLiteral("select doc_id from fin_primary_doc")).toString(), IDToStr(doc->GetID()));
    EXPECT_EQ(Value(QStringLiteral("select org_sup_id from fin_primary_doc")).toString(), IDToStr(counterparty));
    EXPECT_EQ(Count(QStringLiteral("fin_primary_doc_detail")), 2);
    // 12.5 + 7.5 = 20, and together with the count of two this rules out one merged detail.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select sum(psum) from fin_primary_doc_detail")).toDouble(), 20.0);
}

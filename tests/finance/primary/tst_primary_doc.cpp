/*
 * Checks what a primary document and its lines do: columns, texts built from parties and
 * contracts, report values, the list constructors, the rule for editing, and the steps of
 * re-opening and deleting. Tests that need stored rows make them through the fixture, commit, and
 * compare a freshly loaded object or the tables with expected values. The counterparty, the
 * contract texts and the editing rule are checked on documents that are never saved, since setting
 * their properties is enough.
 */
#include "primary_fixture.h"

#include "balance/fin_balance.h"
#include "sql/sql_session.h"

// Every column of both tables goes out and comes back.
TEST_F(PrimaryTest, EveryColumnIsWrittenAndReadBack)
{
    TpdOrg *sup = NewOrg(QStringLiteral("Поставщик"));
    TpdOrg *rec = NewOrg(QStringLiteral("Получатель"));
    auto *account = New<TpdBalanceArticle>();
    account->SetKod(QStringLiteral("60"));
    account->Save();
    TpdPrimaryDoc *doc = NewDoc();
    doc->SetDocID(TObjectID::fromInt(4321));
    doc->SetOrgSupID(sup->GetID());
    doc->SetOrgRecID(rec->GetID());
    doc->SetRem(QStringLiteral("Примечание"));
    doc->SetTypeDoc(7);
    doc->Save();
    TpdPrimaryDocDetail *line = AddLine(doc, 100);
    line->SetBalanceArticleSrID(account->GetID());
    // Each sum column gets its own value, 10.5 plus its index, so two columns written to each
    // other's place show up. psum3_nde has index 17, hence the 27.5 below.
    for (int i = 0; i < TpdPrimaryDocDetail::sSumCount; ++i)
        line->SetSumValue(i, 10.5 + i);
    line->SetTypeDK(tdkCredit);
    line->SetInfo(QStringLiteral("строка"));
    line->Save();
    session->Commit();

    EXPECT_EQ(Scalar(QStringLiteral("select type_doc from fin_primary_doc")).toInt(), 7);
    EXPECT_EQ(Scalar(QStringLiteral("select type_dk from fin_primary_doc_detail")).toInt(), 2);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select psum3_nde from fin_primary_doc_detail")).toDouble(), 27.5);

    // A second session reads the committed rows, so the values come from the tables and not from
    // the objects above.
    TDMSession *other = OpenSession(QStringLiteral("BORIS"));
    TFWPtr<TpdPrimaryDoc> loaded(TPDObject::CreateById<TpdPrimaryDoc>(other, doc->GetID()));
    EXPECT_EQ(loaded->DocID(), TObjectID::fromInt(4321));
    EXPECT_EQ(loaded->OrgSupID(), sup->GetID());
    EXPECT_EQ(loaded->OrgRecID(), rec->GetID());
    EXPECT_EQ(loaded->Rem(), QStringLiteral("Примечание"));
    EXPECT_EQ(loaded->TypeDoc(), 7);
    EXPECT_EQ(loaded->NumReg(), doc->NumReg());
    EXPECT_EQ(DateToStr(loaded->DatReg()), QStringLiteral("10.03.2026"));
    EXPECT_EQ(loaded->ProcessStatusID(), FlowStatus::InWork);
    // The caption takes the number 1; the registration number would be 101.
    EXPECT_EQ(loaded->GetDocCaption(), QStringLiteral("№ 1 от 10.03.2026"));
    ASSERT_EQ(loaded->PrimaryDocDetail()->GetCount(), 1);
    TpdPrimaryDocDetail *back = loaded->PrimaryDocDetail()->Item(0);
    for (int i = 0; i < TpdPrimaryDocDetail::sSumCount; ++i)
        EXPECT_DOUBLE_EQ(back->SumValue(i), 10.5 + i) << TpdPrimaryDocDetail::SumColumns[i];
    EXPECT_EQ(back->TypeDK(), tdkCredit);
    EXPECT_EQ(back->BalanceArticleSrKod(), QStringLiteral("60"));
    EXPECT_EQ(back->CurrencyID(), BYN);
    EXPECT_EQ(back->Info(), QStringLiteral("строка"));
    EXPECT_EQ(back->DocNum(), QStringLiteral("1"));
    EXPECT_EQ(back->DocProcess(), process->Name());
    EXPECT_FALSE(back->GetModified());

    // Saving the loaded line again keeps the four further sums.
    back->SetInfo(QStringLiteral("снова"));
    back->Save();
    other->Commit();
    // A Save that dropped one of the four would change the total of 104.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select psum2 + psum2_nde + psum3 + psum3_nde from "
                                           "fin_primary_doc_detail"))
                         .toDouble(),
                     24.5 + 25.5 + 26.5 + 27.5);
}

// A line inside a document's list takes the document's identifier over.
TEST_F(PrimaryTest, ALineInTheListTakesTheDocumentsIdentifier)
{
    auto *doc = New<TpdPrimaryDoc>();
    doc->SetFlowProcessInID(process->GetID());
    auto *line = TFWObject::Create<TpdPrimaryDocDetail>(doc->PrimaryDocDetail());
    line->SetPSum(5);
    // The line has no Save of its own: saving the document must give it the identifier and store
    // it too, or the select below finds no row.
    doc->Save();
    EXPECT_EQ(line->PrimaryDocID(), doc->GetID());
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select primary_doc_id from fin_primary_doc_detail")).toLongLong(),
              doc->GetID().toInt());

    line->SetModified(false);
    // A foreign identifier is put in, and a flag this may raise is cleared again. The line must
    // still answer with its document's identifier and count as changed, so the flag seen in the
    // last check comes from the takeover and not from the setter.
    line->SetPrimaryDocID(TObjectID::fromInt(999));
    line->SetModified(false);
    EXPECT_EQ(line->PrimaryDocID(), doc->GetID());
    EXPECT_TRUE(line->GetModified());
}

TEST_F(PrimaryTest, TheCounterpartyIsTheForeignPartyAndTheSupplierWins)
{
    TpdOrg *own = NewOrg(QStringLiteral("Своя"));
    TpdOrg *alpha = NewOrg(QStringLiteral("Альфа"));
    TpdOrg *beta = NewOrg(QStringLiteral("Бета"));
    SetOrg(session, own);
    struct Case
    {
        // The recipient comes first in each row. {alpha, beta} has two foreign parties and gives
        // beta, the supplier; {own, own} has none and gives an empty text; with one party missing
        // the other counts.
        TpdOrg *rec, *sup;
        QString expected;
    } cases[] = {
        {alpha, own, alpha->Name()}, {own, beta, beta->Name()},       {alpha, beta, beta->Name()},
        {own, own, QString()},       {nullptr, alpha, alpha->Name()}, {alpha, nullptr, alpha->Name()},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdPrimaryDoc> doc(TpdPrimaryDoc::CreateNew(session));
        doc->SetOrgRecID(c.rec ? c.rec->GetID() : TObjectID());
        doc->SetOrgSupID(c.sup ? c.sup->GetID() : TObjectID());
        EXPECT_EQ(doc->OrgKontrName(), c.expected) << c.expected.toStdString();
    }
}

TEST_F(PrimaryTest, ContractTextsOfContractsAndAppendices)
{
    const TObjectID main = Contract(1, 2, QStringLiteral("Д-1"), "2026-01-15");
    const TObjectID appendix = Contract(2, 0, QStringLiteral("П-2"), "2026-02-20", 1);
    // Spaces alone count as no number. A blank appendix empties the contract text too, though its
    // contract has a number, and a blank contract empties the text of the numbered appendix under
    // it.
    const TObjectID blankAppendix = Contract(3, 0, QStringLiteral("  "), "2026-02-21", 1);
    const TObjectID blankMain = Contract(4, 2, QStringLiteral(" "), "2026-01-16");
    const TObjectID underBlank = Contract(5, 0, QStringLiteral("П-5"), "2026-02-22", 4);
    struct Case
    {
        TObjectID contract;
        QString contractInfo, enclosureInfo;
    } cases[] = {
        {main, QStringLiteral(" № Д-1 от 15.01.2026"), QString()},
        {appendix, QStringLiteral(" № Д-1 от 15.01.2026"), QStringLiteral(" № П-2 от 20.02.2026")},
        {blankAppendix, QString(), QString()},
        {blankMain, QString(), QString()},
        {underBlank, QString(), QString()},
        {TObjectID(), QString(), QString()},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdPrimaryDoc> doc(TpdPrimaryDoc::CreateNew(session));
        doc->SetContractID(c.contract);
        EXPECT_EQ(doc->OnlyContractInfo(), c.contractInfo) << c.contract.toInt();
        EXPECT_EQ(doc->OnlyEnclosureInfo(), c.enclosureInfo) << c.contract.toInt();
    }
}

TEST_F(PrimaryTest, ReportValuesOfALine)
{
    // The role stands on the contract, the fines on its appendix. Under "Покупатель" a document
    // with a recipient has its 200 in SumDelive and one with a supplier in SumPay; under
    // "Поставщик" it is the other way round.
    Contract(1, 2, QStringLiteral("Д-1"), "2026-01-15", 0, QStringLiteral("Покупатель"));
    Contract(2, 0, QStringLiteral("П-2"), "2026-03-20", 1, QString(), 0.5, 0.25);
    Contract(3, 2, QStringLiteral("Д-3"), "2026-01-15", 0, QStringLiteral("Поставщик"));
    Contract(4, 0, QStringLiteral("П-4"), "2026-03-20", 3, QString(), 0, 0.25);
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"));

    struct Case
    {
        qint64 contract;
        bool recipient; // else the supplier is set
        // The expected rates are days times daily fine: 10 * 0.5 = 5 and 10 * 0.25 = 2.5. Peni is
        // that percentage of the claimed 40, so 5 * 40 / 100 = 2, and 2.5 * 40 / 100 = 1 when the
        // delivery fine is 0.
        double deliveRate, recipeRate, peni, sumDelive, sumPay;
    } cases[] = {
        // 10 days between the registration (10.03) and the appendix (20.03).
        {2, true, 5, 2.5, 5 * 40 / 100.0, 200, 0},
        {2, false, 5, 2.5, 5 * 40 / 100.0, 0, 200},
        // Without a delivery rate the payment rate counts.
        {4, true, 0, 2.5, 2.5 * 40 / 100.0, 0, 200},
        {4, false, 0, 2.5, 2.5 * 40 / 100.0, 200, 0},
    };
    for (const Case &c : cases) {
        TpdPrimaryDoc *doc = NewDoc();
        doc->SetContractID(TObjectID::fromInt(c.contract));
        (c.recipient ? doc->SetOrgRecID(org->GetID()) : doc->SetOrgSupID(org->GetID()));
        doc->Save();
        AddLine(doc, 200);
        // The list serves to find the stored line's identifier; the same row is then loaded as the
        // report class.
        TFWPtr<TpdPrimaryDocDetailList> lines(TpdPrimaryDocDetailList::CreateByDoc(session, doc->GetID()));
        TFWPtr<TpdPrimaryDocDetailRep> line(
            TPDObject::CreateById<TpdPrimaryDocDetailRep>(session, lines->Item(0)->GetID()));
        line->SetPretenzSum(40);
        const QString label = QStringLiteral("%1/%2").arg(c.contract).arg(c.recipient);
        // The document names the appendix. The line reports the appendix's parent as the contract,
        // and the identifiers were chosen so that the parent is one less: 1 for 2, 3 for 4.
        EXPECT_EQ(line->ContractID(), TObjectID::fromInt(c.contract - 1)) << label.toStdString();
        EXPECT_EQ(line->EnclosureID(), TObjectID::fromInt(c.contract)) << label.toStdString();
        EXPECT_DOUBLE_EQ(line->DeliveDayRate(), c.deliveRate) << label.toStdString();
        EXPECT_DOUBLE_EQ(line->RecipeDayRate(), c.recipeRate) << label.toStdString();
        EXPECT_DOUBLE_EQ(line->Peni(), c.peni) << label.toStdString();
        EXPECT_DOUBLE_EQ(line->SumDelive(), c.sumDelive) << label.toStdString();
        EXPECT_DOUBLE_EQ(line->SumPay(), c.sumPay) << label.toStdString();
        EXPECT_EQ(line->OrgName(), org->Name());
        EXPECT_EQ(DateToStr(line->DatOperation()), QStringLiteral("10.03.2026"));
        EXPECT_EQ(line->FlowProcessName(), process->Name());
    }
    TFWPtr<TpdPrimaryDocDetailRepList> all(
        TpdPrimaryDocDetailRepList::CreateForSupplyDebts(session, QString(), TObjectID(), Day(2026, 3, 10)));
    // One line from each of the four cases. The documents are registered on the limiting day
    // itself, so the limit includes that day.
    ASSERT_EQ(all->GetCount(), 4);
    EXPECT_EQ(all->Item(0)->WholeInfoContract().left(7), QStringLiteral("Договор"));
    // Nothing here fixes which line comes first, so the expected text is built from that line's
    // own appendix.
    TpdPrimaryDocDetailRep *first = all->Item(0);
    EXPECT_EQ(first->WholeInfoEnclosure(),
              QStringLiteral("Договор %1 № %2 от 20.03.2026 в валюте: BYN на сумму: 1500")
                  .arg(first->EnclosureID().toInt())
                  .arg(first->EnclosureID().toInt() == 2 ? QStringLiteral("П-2") : QStringLiteral("П-4")));
}

TEST_F(PrimaryTest, ListConstructors)
{
    Contract(1, 2, QStringLiteral("Д-1"), "2026-01-15", 0, QStringLiteral("Покупатель"));
    Contract(2, 2, QStringLiteral("Д-2"), "2026-01-15", 0, QStringLiteral("Поставщик"));
    TpdPrimaryDoc *early = NewDoc(FlowStatus::Imported, Day(2026, 2, 1));
    TpdPrimaryDoc *inMarch = NewDoc(FlowStatus::Imported, Day(2026, 3, 10));
    TpdPrimaryDoc *inWork = NewDoc(FlowStatus::InWork, Day(2026, 3, 11));
    early->SetDocID(TObjectID::fromInt(77));
    early->SetContractID(TObjectID::fromInt(1));
    early->Save();
    inMarch->SetContractID(TObjectID::fromInt(2));
    inMarch->Save();
    AddLine(early, 1);
    AddLine(inMarch, 2);
    AddLine(inWork, 3);

    // Sorted, so that the checks do not depend on the order in which a list loads.
    auto ids = [](TPDList *list) {
        QList<qint64> result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->GetItem(i)->GetID().toInt();
        std::sort(result.begin(), result.end());
        return result;
    };
    TFWPtr<TpdPrimaryDocList> ofDoc(TpdPrimaryDocList::CreateOfDocument(session, TObjectID::fromInt(77)));
    EXPECT_EQ(ids(ofDoc.get()), QList<qint64>{early->GetID().toInt()});
    // The end of the range comes before its start in the arguments. The February document lies
    // outside it and inWork has another status, which leaves one.
    TFWPtr<TpdPrimaryDocList> queued(TpdPrimaryDocList::CreatePrimaryDocListFiltered(
        session, FlowStatus::Imported, Day(2026, 3, 31), Day(2026, 3, 1)));
    EXPECT_EQ(ids(queued.get()), QList<qint64>{inMarch->GetID().toInt()});

    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    TFWPtr<TpdPrimaryDocList> period(TpdPrimaryDocList::CreatePrimaryDocList(session));
    EXPECT_EQ(ids(period.get()), (QList<qint64>{inMarch->GetID().toInt(), inWork->GetID().toInt()}));
    // An empty period sets no limit, so the February document is listed again.
    SetDateWPeriod(TDateTime(), TDateTime());
    TFWPtr<TpdPrimaryDocList> open(TpdPrimaryDocList::CreatePrimaryDocList(session));
    EXPECT_EQ(open->GetCount(), 3);

    // Only documents with a contract up to the date; the role in any case,
    // and a role text with a quote is only a text.
    struct Case
    {
        // Up to 31 March both documents with a contract count; up to 28 February just the one of 1
        // February. The lower-case role finds the contract with "Поставщик", and inWork is missing
        // throughout as it has no contract.
        QString role;
        TDateTime dat;
        int count;
    } cases[] = {
        {QString(), Day(2026, 3, 31), 2},
        {QString(), Day(2026, 2, 28), 1},
        {QStringLiteral("поставщик"), Day(2026, 3, 31), 1},
        {QStringLiteral("Покупатель"), Day(2026, 3, 31), 1},
        {QStringLiteral("x' or '1'='1"), Day(2026, 3, 31), 0},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdPrimaryDocDetailRepList> lines(
            TpdPrimaryDocDetailRepList::CreateForSupplyDebts(session, c.role, TObjectID::fromInt(1), c.dat));
        EXPECT_EQ(lines->GetCount(), c.count) << c.role.toStdString();
    }
}

TEST_F(PrimaryTest, EditableOnlyInWorkOnOrAfterTheClosingDate)
{
    struct Case
    {
        // A missing closing date and EmptyDateValue both mean no limit. Otherwise the registration
        // date must not be earlier than the closing date: 10 March passes with 10 March and fails
        // with 11 March. Another status refuses the edit even where the dates would allow it.
        TObjectID status;
        TDateTime datReg, dateClose;
        bool editable;
    } cases[] = {
        {FlowStatus::InWork, Day(2026, 3, 10), TDateTime(), true},
        {FlowStatus::InWork, Day(2026, 3, 10), TDateTime(EmptyDateValue), true},
        {FlowStatus::InWork, Day(2026, 3, 10), Day(2026, 3, 10), true},
        {FlowStatus::InWork, Day(2026, 3, 10), Day(2026, 3, 11), false},
        {FlowStatus::Imported, Day(2026, 3, 10), TDateTime(), false},
        {FlowStatus::Closed, Day(2026, 3, 10), Day(2026, 1, 1), false},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdPrimaryDoc> doc(TpdPrimaryDoc::CreateNew(session));
        doc->SetProcessStatusID(c.status);
        doc->SetDatReg(c.datReg);
        EXPECT_EQ(IsPrimaryDocEditable(doc.get(), c.dateClose), c.editable)
            << c.status.toInt() << " " << DateToStr(c.dateClose).toStdString();
    }
}

TEST_F(PrimaryTest, ReopeningDeletesTheBalanceRowsOfTheLines)
{
    TpdPrimaryDoc *doc = NewDoc(FlowStatus::Closed);
    TpdPrimaryDocDetail *a = AddLine(doc, 1);
    TpdPrimaryDocDetail *b = AddLine(doc, 2);
    TpdPrimaryDoc *otherDoc = NewDoc(FlowStatus::Closed);
    TpdPrimaryDocDetail *c = AddLine(otherDoc, 3);
    session->Commit();
    SeedBalance(1, a->GetID());
    // Line a has two rows, so deleting one row per line would not be enough; row 4 belongs to
    // another document and must stay.
    SeedBalance(2, a->GetID());
    SeedBalance(3, b->GetID());
    SeedBalance(4, c->GetID());

    TFWPtr<TpdPrimaryDoc> loaded(TPDObject::CreateById<TpdPrimaryDoc>(session, doc->GetID()));
    loaded->Open();
    session->Commit();
    EXPECT_EQ(loaded->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(BalanceRows(a->GetID()) + BalanceRows(b->GetID()), 0);
    EXPECT_EQ(BalanceRows(c->GetID()), 1);

    // A document without lines re-opens and touches no row.
    TpdPrimaryDoc *empty = NewDoc(FlowStatus::Closed);
    empty->Open();
    session->Commit();
    EXPECT_EQ(empty->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_balance")).toInt(), 1);
}

TEST_F(PrimaryTest, ABalanceRowThatCannotGoStopsTheReopen)
{
    TpdPrimaryDoc *doc = NewDoc(FlowStatus::Closed);
    doc->SetNumReg(15);
    // Half a day is added, which makes 12:00:00, and the registration number is now 15. The error
    // text must show both, whereas Num is still 1.
    doc->SetDatReg(TDateTime(Day(2026, 3, 10).value() + 0.5));
    doc->Save();
    TpdPrimaryDocDetail *line = AddLine(doc, 1);
    session->Commit();
    SeedBalance(1, line->GetID());

    // Another session holds the row.
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    TFWPtr<TpdBalance> held(TPDObject::CreateById<TpdBalance>(other, TObjectID::fromInt(1)));
    // Without the lock nothing would stop the delete and the test would prove nothing, so it ends
    // here.
    ASSERT_EQ(held->Lock(), lrLocked);

    TFWPtr<TpdPrimaryDoc> loaded(TPDObject::CreateById<TpdPrimaryDoc>(session, doc->GetID()));
    try {
        loaded->Open();
        FAIL() << "re-opened";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Ошибка открытия документа - № 15 от 10.03.2026 12:00:00"));
    }
    // Both sessions give up their work before the tables are read: the first drops the failed
    // re-opening, the second lets go of the row.
    session->Rollback();
    other->Rollback();
    // 2 is the stored value of FlowStatus::Closed, with which the document was made.
    EXPECT_EQ(
        Scalar(QStringLiteral("select status from fin_primary_doc where primary_doc_id = ") + IDToStr(doc->GetID()))
            .toInt(),
        2);
    EXPECT_EQ(BalanceRows(line->GetID()), 1);
}

TEST_F(PrimaryTest, DeletingGoesLinesFirstAndKeepsASharedAnalyticsValue)
{
    auto analitica = [this](const QString &kod) {
        auto *value = New<TpdFinAnalitica>();
        value->SetKod(kod);
        value->SetName(kod);
        value->Save();
        return value->GetID();
    };
    // own is named by the deleted document alone, shared also by a line of keeper; the first must
    // go with its line and the second must stay.
    const TObjectID own = analitica(QStringLiteral("A1"));
    const TObjectID shared = analitica(QStringLiteral("A2"));
    TpdPrimaryDoc *doc = NewDoc();
    AddLine(doc, 1)->SetFinAnaliticaId(own);
    AddLine(doc, 2)->SetFinAnaliticaId(shared);
    // AddLine saved the lines before the values were set, so they need this second save.
    doc->PrimaryDocDetail()->SaveAll();
    TpdPrimaryDoc *keeper = NewDoc();
    TpdPrimaryDocDetail *kept = AddLine(keeper, 3);
    kept->SetFinAnaliticaId(shared);
    kept->Save();
    session->Commit();

    TFWPtr<TpdPrimaryDoc> loaded(TPDObject::CreateById<TpdPrimaryDoc>(session, doc->GetID()));
    loaded->Delete();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc_detail")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select list(kod) from fin_analitica")).toString(), QStringLiteral("A2"));
}

/*
 * Checks the exchange-difference document from its lines to the entries made from them. FillLines
 * compares booked balances with their value at the document's rate; closing then makes entries
 * through the objects, through a database script or as a separate statement. Most tests commit and
 * read the document again before closing it, so posting works from stored data. TransferBalances
 * is the other use of the document and moves balances between analytic values.
 */
#include "wire_kurs_razn_fixture.h"

// An expected text holds the booked sum, the revalued sum and the difference, then the debit and
// credit accounts. For Гамма, 10 EUR booked at 30 are worth 31.23, so the gain of 1.23 debits 52
// and credits 91.1. A loss goes the other way, debiting 91.2 and crediting 52.
TEST_F(WireKursRazn, LinesRevalueTheEntriesBalancesAndPlaceTheDifferenceBySide)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    doc->FillLines();
    // 100 EUR at 3.1234567 is 312.35 against 300; -50 EUR is -156.17 against
    // -150, a loss booked as a positive difference on the credit side.
    EXPECT_EQ(Lines(doc->GetID()), (std::map<QString, QString>{{QStringLiteral("Альфа"), "300/312.35/12.35 52 91.1"},
                                                               {QStringLiteral("Бета"), "-150/-156.17/6.17 91.2 52"},
                                                               {QStringLiteral("Гамма"), "30/31.23/1.23 52 91.1"}}));
}

TEST_F(WireKursRazn, ThePostedDocumentHasOneEntryPerLineAndRefusesDeletionUntilTheyGo)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    doc->FillLines();
    session->Commit();
    // A second object is read from the database, so the entries come from the stored lines and not
    // from those held by doc.
    TFWPtr<TpdWireKursRaznDoc> read(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc->GetID()));
    bool abort = false;
    ASSERT_TRUE(WireCloseKursRaznToWire(read.get(), abort, process));
    EXPECT_EQ(read->ProcessStatusID(), FlowStatus::Posted);
    const QString overview = QStringLiteral("Расчет курсовой разницы №7 от ") + DateToStr(Day(2026, 3, 10));
    // Each text gives the accounts, the currency sum, the national sum and the analytics of both
    // sides, with a dash for a side without one. The currency sum is 0 because revaluation changes
    // only the national value.
    EXPECT_EQ(EntriesOf(read.get()),
              (QStringList{"52-91.1 0 1.23 Гамма>- " + overview, "52-91.1 0 12.35 Альфа>- " + overview,
                           "91.2-52 0 6.17 ->Бета " + overview}));
    EXPECT_EQ(hints, QStringList{"Формирование проводок: Проводки успешно сформированы"});

    TFWPtr<TpdWireKursRaznDoc> again(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc->GetID()));
    try {
        again->Delete();
        // Reached only if Delete returns normally, which would mean that the entries did not hold
        // the document back.
        ADD_FAILURE() << "deleted with entries";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Удалить документ невозможно. Удалите проводки."));
    }
    // Undoes whatever the refused deletion had begun, before the entries are removed by SQL and a
    // newly read document is deleted.
    session->Rollback();
    Direct(QStringLiteral("delete from wire where doc_in_id = ") + IDToStr(doc->GetID()));
    TFWPtr<TpdWireKursRaznDoc> unposted(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc->GetID()));
    unposted->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_kurs_razn_doc")), 0);
    EXPECT_EQ(Rows(QStringLiteral("fin_kurs_razn_line")), 0);
}

TEST_F(WireKursRazn, ADocumentWithoutLinesPostsNothingButStillSaysSo)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    bool abort = false;
    ASSERT_TRUE(WireCloseKursRaznToWire(doc.get(), abort, process));
    // The call succeeds and shows the usual hint, yet the status must not become Posted, since
    // there are no entries behind it.
    EXPECT_NE(doc->ProcessStatusID(), FlowStatus::Posted);
    EXPECT_EQ(EntriesOf(doc.get()), QStringList());
    EXPECT_EQ(hints, QStringList{"Формирование проводок: Проводки успешно сформированы"});
}

TEST_F(WireKursRazn, TheTransferMovesOnlyLinkedActiveValuesToTheirSuccessors)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc(partners->GetID()));
    doc->TransferBalances();
    // Beta has no successor and Gamma belongs to another book.
    EXPECT_EQ(EntriesOf(doc.get()), QStringList{"52-52 100 300 Альфа новая>Альфа "});
    EXPECT_EQ(Scalar(QStringLiteral("select not_active from wire_nsi where wire_nsi_id = ") + IDToStr(alpha->GetID()))
                  .toInt(),
              1);
    // Counting the retired values of the whole table shows that none besides Альфа was touched.
    EXPECT_EQ(Rows(QStringLiteral("wire_nsi"), QStringLiteral("not_active = 1")), 1);

    // A document that names no book has no values to go through, so its transfer makes no entries.
    TFWPtr<TpdWireKursRaznDoc> plain(NewDoc());
    plain->TransferBalances();
    EXPECT_EQ(EntriesOf(plain.get()), QStringList());
}

TEST_F(WireKursRazn, TheDatabaseScriptMakesTheSameEntriesAsTheObjects)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    doc->FillLines();
    session->Commit();
    TFWPtr<TpdWireKursRaznDoc> read(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc->GetID()));
    bool abort = false;
    ASSERT_TRUE(WireCloseRateDifToWire(read.get(), abort, process));
    EXPECT_EQ(read->ProcessStatusID(), FlowStatus::Posted);
    const QString overview = QStringLiteral("Расчет курсовой разницы №7 от ") + DateToStr(Day(2026, 3, 10));
    // The same texts as for posting through the objects; a change of the posting rules has to be
    // made in both ways and in both expectations.
    EXPECT_EQ(EntriesOf(read.get()),
              (QStringList{"52-91.1 0 1.23 Гамма>- " + overview, "52-91.1 0 12.35 Альфа>- " + overview,
                           "91.2-52 0 6.17 ->Бета " + overview}));
    EXPECT_EQ(hints, QStringList{"Формирование проводок: Проводки успешно сформированы"});
    // The rows' identifiers never meet those of entries saved afterwards.
    auto *later = New<TpdWire>();
    later->SetdtID(cash->GetID());
    later->SetktID(gain->GetID());
    later->SetPsummCurr(1);
    later->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("wire"), QStringLiteral("doc_in_id = ") + IDToStr(doc->GetID())), 3);
}

TEST_F(WireKursRazn, TheStatementOfTheDocumentHoldsAnEntryPerLineAndLeavesTheDocumentAsItWas)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    doc->FillLines();
    session->Commit();
    TFWPtr<TpdWireKursRaznDoc> read(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc->GetID()));
    // Kept for comparison, as making a statement must leave the status alone, unlike posting.
    const TObjectID status = read->ProcessStatusID();
    bool abort = false;
    ASSERT_TRUE(WireCloseKursRaznToSpravka(read.get(), abort, process));
    EXPECT_EQ(read->ProcessStatusID(), status);
    EXPECT_EQ(hints, QStringList{"Создание справки по документу: Справка создана"});
    EXPECT_EQ(EntriesOf(read.get()), QStringList());
    ASSERT_EQ(Rows(QStringLiteral("fin_spravka_doc"), QStringLiteral("num = 7")), 1);
    // The statement takes over the document's number 7, by which it is found here.
    const TObjectID spravka =
        StrToID(Scalar(QStringLiteral("select spravka_doc_id from fin_spravka_doc where num = 7")).toString());
    TFWPtr<TpdWireSpravkaDoc> statement(TPDObject::CreateById<TpdWireSpravkaDoc>(session, spravka));
    EXPECT_EQ(statement->Info(), QStringLiteral("Расчет курсовой разницы №7 от ") + DateToStr(Day(2026, 3, 10)));
    QStringList sums;
    for (int i = 0; i < statement->GetLines()->GetCount(); ++i) {
        auto *entry = static_cast<TpdWire *>(statement->GetLines()->GetItem(i));
        sums << QString::number(entry->PSumNde()) + " " + entry->Dt()->Kod() + "-" + entry->Kt()->Kod();
        // The entries belong to the statement, which is why EntriesOf finds none for the document
        // itself.
        EXPECT_EQ(entry->DocInId(), spravka);
    }
    // Sorted as text so that the order of the lines does not matter: "1.23" comes before "12.35"
    // because a full stop sorts before a digit.
    sums.sort();
    EXPECT_EQ(sums, (QStringList{"1.23 52-91.1", "12.35 52-91.1", "6.17 91.2-52"}));
}

TEST_F(WireKursRazn, ANewDatabasePostsTheDocumentsOnCloseAndTakesTheEntriesAwayOnReopening)
{
    // A piece of an SQL condition here, not the process that the other tests pass to the closing
    // functions.
    const QString process = QStringLiteral("process_in_id = ") + QString::number(WireKursRaznProcessID);
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"),
                   QStringLiteral("pd_class = 'TpdWireKursRaznDoc' and sequences_id = id and id = ") +
                       QString::number(WireKursRaznProcessID)),
              1);
    // The process rows tie closing and opening to procedures by name; the engine calls further
    // down depend on them.
    EXPECT_EQ(Rows(QStringLiteral("flow_process_out"),
                   process + QStringLiteral(" and proc_export = 'CloseKursRaznToWire' and type_object = ") +
                       QString::number(fekClose)),
              1);
    EXPECT_EQ(Rows(QStringLiteral("flow_process_out"),
                   process + QStringLiteral(" and proc_export = 'OpenForWire' and type_object = ") +
                       QString::number(fekOpen)),
              1);

    // Closed and re-opened through the engine under that process.
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    // Process and status are saved with the document, because Close() is called on a copy read
    // back from the database.
    doc->SetFlowProcessInID(TObjectID::fromInt(WireKursRaznProcessID));
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->Save();
    doc->FillLines();
    session->Commit();
    TFWPtr<TpdWireKursRaznDoc> read(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc->GetID()));
    ASSERT_TRUE(read->Close());
    session->Commit();
    EXPECT_EQ(read->ProcessStatusID(), FlowStatus::Posted);
    EXPECT_EQ(Rows(QStringLiteral("wire"), QStringLiteral("doc_in_id = ") + IDToStr(doc->GetID())), 3);
    // Opening undoes the posting: the 3 entries made by Close() must be gone after the commit.
    read->Open();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("wire"), QStringLiteral("doc_in_id = ") + IDToStr(doc->GetID())), 0);
}

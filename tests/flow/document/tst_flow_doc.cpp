// Documents and lines: saving, loading and deleting with their lines, the
// number text, the document text of the log, and identifier 0 as NULL.

#include "flow_doc_fixture.h"

namespace {

// Append returns the list's general item type, so the cast relies on the document's list holding
// TpdTestFlowLine items. The line stays in the document's list, and callers use the pointer
// without deleting it.
TpdTestFlowLine *AddLine(TpdTestFlowDoc *doc, const QString &name)
{
    auto *line = static_cast<TpdTestFlowLine *>(doc->GetLines()->Append());
    line->SetName(name);
    return line;
}

} // namespace

TEST_F(FlowDocTest, NewDocumentSavesItsLinesWithItsIdentifier)
{
    TFWPtr<TpdTestFlowDoc> doc(New<TpdTestFlowDoc>());
    doc->SetDat(Day(2026, 3, 1));
    doc->SetNum(15);
    EXPECT_EQ(doc->NumStr(), QStringLiteral("15"));
    EXPECT_EQ(doc->GetDocInfo(), QString()) << "a new document has no log text";
    // The list of a new document knows its line class before the first save.
    TpdTestFlowLine *line = AddLine(doc.get(), QStringLiteral("первая"));
    line->GetSum()->SetKol(2);
    // Only the document is saved here. Its line is written by the same call, which the checks on
    // test_flow_line below depend on.
    doc->Save();
    session->Commit();

    ASSERT_TRUE(doc->HasID());
    EXPECT_EQ(Scalar(QStringLiteral("select test_flow_doc_id from test_flow_line")).toLongLong(), doc->GetID().toInt())
        << "the lines of a new document refer to it after one save";
    EXPECT_EQ(line->GetDocId(), doc->GetID());
    EXPECT_EQ(doc->GetDocInfo(), QStringLiteral("№ 15 от 01.03.2026"));

    // A line added later takes the identifier when saved after the document.
    TpdTestFlowLine *second = AddLine(doc.get(), QStringLiteral("вторая"));
    EXPECT_TRUE(doc->GetModified()) << "a line's change marks its document";
    doc->Save();
    session->Commit();
    // Exactly two rows means that the second save inserted the new line and did not insert the
    // first one again.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_line"), QStringLiteral("test_flow_doc_id = ") + IDToStr(doc->GetID())), 2);
    EXPECT_FALSE(second->GetModified());

    // Loaded again: the lines come with the document as their owner.
    TFWPtr<TpdTestFlowDoc> loaded(TPDObject::CreateById<TpdTestFlowDoc>(session, doc->GetID()));
    ASSERT_EQ(loaded->GetLines()->GetCount(), 2);
    auto *loadedLine = static_cast<TpdTestFlowLine *>(loaded->GetLines()->GetItem(0));
    EXPECT_EQ(loadedLine->Doc(), loaded.get());
    EXPECT_DOUBLE_EQ(loadedLine->GetSum()->Kol(), 2);

    // A reload drops the lines: rows written meanwhile appear.
    Direct(QStringLiteral("insert into test_flow_line (test_flow_line_id, test_flow_doc_id, name) values (77, %1, 'x')")
               .arg(IDToStr(doc->GetID())));
    session->Commit();
    EXPECT_EQ(loaded->GetLines()->GetCount(), 2) << "loaded once per loaded document";
    // Loading the same identifier again makes the next GetLines read the table, so the count goes
    // from 2 to 3. The pointer loadedLine came from the earlier list and is not used past this
    // point.
    loaded->Load(doc->GetID());
    EXPECT_EQ(loaded->GetLines()->GetCount(), 3);

    // A line alone loads its document by DocId as the line's document class.
    TFWPtr<TpdTestFlowLine> alone(TPDObject::CreateById<TpdTestFlowLine>(session, TObjectID::fromInt(77)));
    ASSERT_NE(alone->Doc(), nullptr);
    EXPECT_EQ(alone->Doc()->GetID(), doc->GetID());
    EXPECT_EQ(alone->Doc()->GetClass().ClassName(), QStringLiteral("TpdTestFlowDoc"));
}

TEST_F(FlowDocTest, NumberTextFollowsTheNumberOnlyWhileEdited)
{
    TFWPtr<TpdTestFlowDoc> doc(New<TpdTestFlowDoc>());
    using Case = std::pair<double, const char *>;
    // Each number is edited in turn on the same document, so every step must replace the text of
    // the step before. Whole numbers get no decimal part, fractions use a point, and 100000001
    // must keep all nine digits: a format with six significant digits would turn it into 1e+08.
    for (const auto &[num, text] :
         {Case{15.0, "15"}, Case{2.5, "2.5"}, Case{-3.0, "-3"}, Case{100000001.0, "100000001"}}) {
        doc->SetNum(num);
        EXPECT_EQ(doc->NumStr(), QString::fromLatin1(text)) << num;
    }
    doc->SetLoading(true);
    // The text is set before the number on purpose. Outside loading, SetNum(7) would rewrite the
    // text to "7" and the letter would be lost.
    doc->SetNumStr(QStringLiteral("7а"));
    doc->SetNum(7);
    doc->SetLoading(false);
    EXPECT_EQ(doc->NumStr(), QStringLiteral("7а")) << "a load keeps the stored text";
    EXPECT_FALSE(doc->AllowsDuplicateNumber());
}

TEST_F(FlowDocTest, IdentifierZeroIsStoredAsNullAndReadBackAsZero)
{
    TFWPtr<TpdTestFlowDoc> doc(New<TpdTestFlowDoc>());
    doc->SetInfo(QStringLiteral("пусто"));
    // Neither the document nor the line gets a status, process, condition or currency, so those
    // identifiers go into the save as zero.
    AddLine(doc.get(), QStringLiteral("строка"));
    doc->Save();
    session->Commit();
    // A stored 0 would not satisfy "is null", so the count of 1 proves that real NULLs were
    // written.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("status is null and flow_process_in_id is null and "
                                                                   "condition_id is null and currency_id is null")),
              1);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_line"), QStringLiteral("line_condition_id is null")), 1);

    TFWPtr<TpdTestFlowDoc> loaded(TPDObject::CreateById<TpdTestFlowDoc>(session, doc->GetID()));
    EXPECT_TRUE(loaded->ProcessStatusID().isNull());
    EXPECT_TRUE(loaded->FlowProcessInID().isNull());
    EXPECT_TRUE(loaded->CurrencyId().isNull());
    EXPECT_EQ(loaded->Info(), QStringLiteral("пусто"));
    EXPECT_TRUE(loaded->GetLines()->GetItem(0)->ConditionID().isNull());

    // The hand-written kind registered for the base class does the same.
    Direct(QStringLiteral("create table SQLpdFlowDoc (ID NUMERIC(18,0) NOT NULL PRIMARY KEY, OWNER VARCHAR(250), "
                          "CHANGETIME TIMESTAMP, status NUMERIC(18,0), flow_process_in_id NUMERIC(18,0))"));
    TDMObject *base = session->GetDMObjectForClass(&TpdFlowDoc::Class());
    // The cast gives null if the session made a mapper of another kind for the base class, and the
    // test stops there instead of checking the wrong one.
    ASSERT_NE(dynamic_cast<TSQLpdFlowDoc *>(base), nullptr);
    TFWPtr<TpdFlowDoc> plain(New<TpdFlowDoc>());
    // The status is set and the process is left at zero, so one row shows both cases: Closed is
    // stored as 2 and the process as NULL.
    plain->SetProcessStatusID(FlowStatus::Closed);
    plain->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("SQLpdFlowDoc"), QStringLiteral("status = 2 and flow_process_in_id is null")), 1);
    TFWPtr<TpdFlowDoc> back(TPDObject::CreateById<TpdFlowDoc>(session, plain->GetID()));
    EXPECT_EQ(back->ProcessStatusID(), FlowStatus::Closed);
    EXPECT_TRUE(back->FlowProcessInID().isNull());
}

TEST_F(FlowDocTest, DeletingTakesTheOwnedLinesAndGivesTheNumberBack)
{
    // The sequence starts at 10, so the first number taken from it is 11. It has to exist before
    // the process, which is created with its identifier.
    const TObjectID sequence = NewSequence(QStringLiteral("ПКО"), Day(2026, 1, 1), Day(2026, 12, 31), 10);
    const TObjectID process = NumberingProcess(QStringLiteral("PKO"), sequence);

    TFWPtr<TpdTestFlowDoc> doc(New<TpdTestFlowDoc>());
    doc->SetFlowProcessInID(process);
    // The process must be set first, because the next number is taken from the sequence that the
    // process names.
    doc->SetNum(doc->GetNextNumber());
    EXPECT_DOUBLE_EQ(doc->Num(), 11) << "the sequence named by the process, a Cyrillic name";
    AddLine(doc.get(), QStringLiteral("a"));
    AddLine(doc.get(), QStringLiteral("b"));
    doc->Save();
    session->Commit();

    // Number 11 is the last one the sequence gave out, so deleting its document moves the sequence
    // from 11 back to 10. The two lines are not deleted explicitly; they go with the document.
    doc->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 0);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_line")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'ПКО'")).toInt(), 10)
        << "the sequence ended at the number";

    // A number the sequence has moved past stays taken.
    TFWPtr<TpdTestFlowDoc> other(New<TpdTestFlowDoc>());
    other->SetFlowProcessInID(process);
    // After the return to 10 this document receives 11 again, and that is the number it keeps.
    other->SetNum(other->GetNextNumber());
    other->Save();
    // This call takes 12 from the sequence without putting it into the document, so the sequence
    // is now one ahead of the document's own 11.
    EXPECT_DOUBLE_EQ(other->GetNextNumber(), 12);
    // Releasing 11 must leave the sequence at 12. Stepping back to 11 would make it hand out 12 a
    // second time.
    other->ReleaseNumber();
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'ПКО'")).toInt(), 12);
}

TEST_F(FlowDocTest, DocumentThatDoesNotOwnItsLinesLeavesThem)
{
    // With the constraint gone, a line row can outlive the document row it refers to.
    Direct(QStringLiteral("alter table test_flow_line drop constraint test_flow_line_doc"));
    // The switch is a static member, so it applies to the whole class and not to one document.
    TpdTestFlowDoc::OwnsItsLines = false;
    TFWPtr<TpdTestFlowDoc> doc(New<TpdTestFlowDoc>());
    AddLine(doc.get(), QStringLiteral("c"));
    doc->Save();
    session->Commit();
    doc->Delete();
    session->Commit();
    // The document row is gone while its line row stays, in contrast to the test above, where the
    // lines go too.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 0);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_line")), 1);
}

TEST_F(FlowDocTest, SequenceNamesAreTextsNeverStatement)
{
    // The sum covers every sequence except the one used here. It is taken before and after, so a
    // change to any single other row would show, whichever it is. In the SQL text the quote inside
    // the name is doubled.
    const QString others = QStringLiteral("select sum(fvalue) from sequences where name <> 'X'' OR 1=1 --'");
    const QVariant before = Scalar(others);
    // If this name were pasted into a statement as it stands, its quote would end the text, the
    // condition 1=1 would match every row and the dashes would comment out the rest.
    const QString hostile = QStringLiteral("X' or 1=1 --");
    // The first call for a new name gives 1 and the next gives 2. Releasing 2, the last value,
    // takes the sequence back to 1, which the query below reads using the name in capitals.
    EXPECT_EQ(session->GetSequenceValue(hostile, 1), TObjectID::fromInt(1));
    EXPECT_EQ(session->GetSequenceValue(hostile, 1), TObjectID::fromInt(2));
    session->ReleaseSequenceValue(hostile, TObjectID::fromInt(2), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'X'' OR 1=1 --'")).toInt(), 1);
    EXPECT_EQ(Scalar(others), before) << "no other sequence moved";
}

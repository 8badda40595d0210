// The document and line mapper bases: declared columns and their switches,
// the selections through the mapper interfaces, the working period and the
// number-uniqueness statement, as text and by its result.

#include "flow_doc_fixture.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace {

// Gives the session's mapper for a class as type M, or null if the mapper is of another kind.
// Callers do not delete the result.
template<class M>
M *MapperOf(TDMSession *session, const TPDClass &pdClass)
{
    return dynamic_cast<M *>(session->GetDMObjectForClass(&pdClass));
}

// Looks for the column as a whole word in any letter case. Letters, digits and underscores belong
// to a word, so "Num" is not found inside "NumStr" or "num_reg". The name goes into the pattern
// unescaped and must therefore be a plain identifier.
bool HasColumn(const QString &sql, const QString &column)
{
    return sql.contains(QRegularExpression(QStringLiteral("\\b") + column + QStringLiteral("\\b"),
                                           QRegularExpression::CaseInsensitiveOption));
}

// Counts parameters whose names differ at most in letter case, so a column declared twice would
// show up as 2.
int ParamsNamed(TSQLObjectBase *mapper, const QString &name)
{
    int count = 0;
    for (int i = 0; i < mapper->Params.Count(); ++i)
        count += mapper->Params.GetItem(i)->Name().compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

} // namespace

TEST_F(FlowDocTest, DeclaredColumnsAgreeWithTheTables)
{
    // An empty list means that the comparison of declared columns with the real table has nothing
    // to propose.
    EXPECT_EQ(StructureProposals(TpdTestFlowDoc::Class()), QStringList());
    EXPECT_EQ(StructureProposals(TpdTestFlowLine::Class()), QStringList());

    auto *doc = MapperOf<TdmTestFlowDoc>(session, TpdTestFlowDoc::Class());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetProcessColumn(), QStringLiteral("flow_process_in_id"));
    EXPECT_EQ(doc->GetDocIdColumn(), QStringLiteral("doc_id"));
    EXPECT_EQ(doc->GetNumRegColumn(), QStringLiteral("num"));
    EXPECT_EQ(doc->GetDatRegColumn(), QStringLiteral("dat"));
    // The base class's mapper names its number and date columns num_reg and dat_reg, while the
    // test document's mapper has num and dat. Code that builds statements therefore has to ask the
    // mapper for these names.
    auto *base = MapperOf<TSQLpdFlowDoc>(session, TpdFlowDoc::Class());
    ASSERT_NE(base, nullptr) << "the base class has the hand-written kind";
    EXPECT_EQ(base->GetNumRegColumn(), QStringLiteral("num_reg"));
    EXPECT_EQ(base->GetDatRegColumn(), QStringLiteral("dat_reg"));

    auto *line = MapperOf<TdmTestFlowLine>(session, TpdTestFlowLine::Class());
    EXPECT_EQ(line->Params.FindParam(QStringLiteral("test_flow_doc_id"))->RefTable, QStringLiteral("TEST_FLOW_DOC"));
    // The quantity belongs to the line's calculator, so its column is tied to a path through Sum
    // and not to a property of the line itself.
    EXPECT_EQ(line->Params.FindParam(QStringLiteral("kol"))->PropertyName, QStringLiteral("Sum.Kol"));

    // A line mapper without its document column cannot be made at all; an
    // empty document table gives the column no reference.
    EXPECT_TRUE(std::is_abstract_v<TdmFlowLineDatNum3>);
    // This mapper is made directly from its class and not fetched from the session, so the test
    // owns it and the smart pointer frees it.
    std::unique_ptr<TDMObject> plain(TdmTestPlainLine::Class().Create(session));
    auto *plainLine = static_cast<TdmTestPlainLine *>(plain.get());
    ASSERT_NE(plainLine->Params.FindParam(QStringLiteral("doc_ref")), nullptr);
    EXPECT_TRUE(plainLine->Params.FindParam(QStringLiteral("doc_ref"))->RefTable.isEmpty());
    EXPECT_EQ(plainLine->Params.FindParam(QStringLiteral("doc_ref"))->PropertyName, QStringLiteral("DocId"));

    // Asking for the mapper is what creates its parameters, so the unpublished path is reported
    // here, before any statement is run. The message names the mapper class, the method and the
    // property.
    try {
        session->GetDMObjectForClass(&TpdTestBrokenDoc::Class());
        ADD_FAILURE() << "a path the class does not publish";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TdmTestBrokenDoc.CreateParam. NoSuchProperty is not published!"));
    }
}

TEST_F(FlowDocTest, SwitchesDecideTheColumnsOfInsertAndUpdate)
{
    // The two mappers stand for opposite settings: one stores the number as Num together with the
    // rate, the other stores it as NumStr without a rate.
    auto *plain = MapperOf<TdmTestFlowDoc>(session, TpdTestFlowDoc::Class());
    auto *text = MapperOf<TdmTestTextDoc>(session, TpdTestTextDoc::Class());
    for (const QString &sql : {plain->GetInsertSQL(), plain->GetUpdateSQL()}) {
        EXPECT_TRUE(HasColumn(sql, QStringLiteral("Num"))) << sql.toStdString();
        EXPECT_TRUE(HasColumn(sql, QStringLiteral("course"))) << sql.toStdString();
        EXPECT_FALSE(HasColumn(sql, QStringLiteral("NumStr"))) << sql.toStdString();
    }
    for (const QString &sql : {text->GetInsertSQL(), text->GetUpdateSQL()}) {
        // The statement does contain NumStr, so this check works only because HasColumn compares
        // whole words.
        EXPECT_FALSE(HasColumn(sql, QStringLiteral("Num"))) << sql.toStdString();
        EXPECT_FALSE(HasColumn(sql, QStringLiteral("course"))) << sql.toStdString();
        EXPECT_TRUE(HasColumn(sql, QStringLiteral("NumStr"))) << sql.toStdString();
        // Leaving out the rate does not leave out the currency column.
        EXPECT_TRUE(HasColumn(sql, QStringLiteral("currency_id"))) << sql.toStdString();
    }
    // A column declared again, in other letters, replaces the earlier one.
    EXPECT_EQ(ParamsNamed(text, QStringLiteral("owner")), 1);
    // The lookup is by name, and the property found is the one from the later declaration.
    EXPECT_EQ(text->Params.FindParam(QStringLiteral("Owner"))->PropertyName, QStringLiteral("GUID"));
    EXPECT_EQ(text->GetNumRegColumn(), QStringLiteral("NumStr"));

    // The derived mapper's own interface and the base ones are all reached.
    TFWPtr<TpdTestTextDoc> doc(New<TpdTestTextDoc>());
    EXPECT_NO_THROW(MapperInterface<IdmTestTextDoc>(doc.get()));
    EXPECT_NO_THROW(MapperInterface<IdmFlowDoc>(doc.get()));
    EXPECT_NO_THROW(MapperInterface<IdmFlowDocDatNum>(doc.get()));
}

TEST_F(FlowDocTest, NumberUniquenessStatementAsTextAndByItsResult)
{
    const TObjectID pko = NewSequence(QStringLiteral("ПКО"), Day(2026, 1, 1), Day(2026, 12, 31));
    const TObjectID other = NewSequence(QStringLiteral("РКО"), Day(2026, 1, 1), Day(2026, 12, 31));
    // P1 and P2 number from the same sequence and P3 from another. Uniqueness is counted per
    // sequence, so documents of P1 and P2 compete for numbers and those of P3 do not.
    const TObjectID first = NumberingProcess(QStringLiteral("P1"), pko);
    const TObjectID second = NumberingProcess(QStringLiteral("P2"), pko);
    const TObjectID third = NumberingProcess(QStringLiteral("P3"), other);
    // The arguments are identifier, process, date and number. Each document has its own number, so
    // every case below can match one document at most.
    StoredDoc(1, first, "2026-03-01", 5);
    StoredDoc(2, second, "2026-03-02", 6);
    StoredDoc(3, third, "2026-03-03", 7);
    // The date is one day before the sequence's period begins, so number 8 counts as free in 2026.
    StoredDoc(4, first, "2025-12-31", 8);
    StoredDoc(5, first, "2026-05-05", 9);

    auto *mapper = MapperOf<TdmTestFlowDoc>(session, TpdTestFlowDoc::Class());
    // The common beginning of the four statements below. They are compared letter by letter, so
    // the doubled spaces belong to the expected text.
    const QString head =
        QStringLiteral(
            "SELECT * FROM test_flow_doc where flow_process_in_id in  (select id from flow_process_in where "
            " sequences_id=%1) and test_flow_doc_id<>0 and dat between '01.01.2026' and '31.12.2026' and num")
            .arg(IDToStr(pko));
    const auto statement = [&](const QVariant &number) {
        // The empty identifier stands for a document not yet saved. It appears in the text as
        // test_flow_doc_id<>0, which excludes none of the documents stored here.
        return mapper->BuildListWhere(session, mapper->GetProcessColumn(), mapper->GetDatRegColumn(),
                                      mapper->GetNumRegColumn(), mapper->GetIDFieldName(), Day(2026, 1, 1),
                                      Day(2026, 12, 31), number, TObjectID(), pko, mapper->GetSelectAllSQL());
    };
    // The type of the value decides how it is written: a double goes in bare as 6 or 2.5, and a
    // string goes in quotes with its inner quotes doubled, so it remains one text.
    EXPECT_EQ(statement(QVariant(6.0)), head + QStringLiteral("=6"));
    EXPECT_EQ(statement(QVariant(2.5)), head + QStringLiteral("=2.5"));
    EXPECT_EQ(statement(QStringLiteral("6")), head + QStringLiteral("='6'"));
    EXPECT_EQ(statement(QStringLiteral("6' or '1'='1")), head + QStringLiteral("='6'' or ''1''=''1'"));

    TFWPtr<TpdTestFlowDoc> doc(New<TpdTestFlowDoc>());
    // NumberExists takes no sequence as an argument, so the process must be set on the document
    // first; the sequence and its period are reached through it.
    doc->SetFlowProcessInID(first);
    struct Case
    {
        QVariant number;
        bool exists;
        const char *why;
    };
    // Number 6 belongs to document 2 under P2 and is still taken for P1, because both share a
    // sequence. Number 7 exists only under P3, so it is free here.
    for (const Case &c : {Case{5.0, true, "same process"}, Case{6.0, true, "another process of the sequence"},
                          Case{7.0, false, "another sequence"}, Case{8.0, false, "outside the period"},
                          Case{9.0, true, "any status"}, Case{QStringLiteral("6"), true, "the number as text"}}) {
        EXPECT_EQ(doc->NumberExists(c.number, Day(2026, 3, 1)), c.exists) << c.why;
    }

    // A table that keeps its number as text compares texts.
    Direct(QStringLiteral("create table test_text_doc (id NUMERIC(18,0) NOT NULL PRIMARY KEY, status NUMERIC(18,0), "
                          "flow_process_in_id NUMERIC(18,0), condition_id NUMERIC(18,0), changetime TIMESTAMP, "
                          "Owner VARCHAR(250), Dat TIMESTAMP, NumStr VARCHAR(250), currency_id NUMERIC(18,0), "
                          "psum_curr NUMERIC(18,6), psum_nds_curr NUMERIC(18,6), psum_s_nds_curr NUMERIC(18,6))"));
    using Row = std::tuple<int, TObjectID, const char *, const char *>;
    // The rows repeat the documents above with the number as text. The quote in O''Neil is doubled
    // because the value is pasted into the insert, and the table holds O'Neil.
    for (const auto &[id, process, dat, num] :
         {Row{1, first, "2026-03-01", "5"}, Row{2, second, "2026-03-02", "6"}, Row{3, third, "2026-03-03", "7"},
          Row{4, first, "2025-12-31", "8"}, Row{5, second, "2026-03-04", "O''Neil"}}) {
        Direct(QStringLiteral("insert into test_text_doc (id, flow_process_in_id, dat, NumStr) values (%1, %2, '%3', "
                              "'%4')")
                   .arg(id)
                   .arg(IDToStr(process), QString::fromLatin1(dat), QString::fromLatin1(num)));
    }
    // This class's number column is NumStr, so the same call now compares texts.
    TFWPtr<TpdTestTextDoc> textDoc(New<TpdTestTextDoc>());
    textDoc->SetFlowProcessInID(first);
    // The whole text has to match: "O" does not find O'Neil, while the full name with its quote
    // does.
    for (const Case &c :
         {Case{QStringLiteral("6"), true, "another process of the sequence"},
          Case{QStringLiteral("7"), false, "another sequence"}, Case{QStringLiteral("8"), false, "outside the period"},
          Case{QStringLiteral("6' or '1'='1"), false, "a quote in the text"},
          Case{QStringLiteral("O'Neil"), true, "a quote that is part of the number"},
          Case{QStringLiteral("O"), false, "no prefix"}}) {
        EXPECT_EQ(textDoc->NumberExists(c.number, Day(2026, 3, 1)), c.exists) << c.why;
    }
    // Number 6 is held by document 2 of the other process, so the check turns the answer of
    // NumberExists into an exception.
    EXPECT_THROW(CheckDocNumberUnique(doc.get(), 6.0, Day(2026, 3, 1)), Exception);
    try {
        CheckDocNumberUnique(doc.get(), 5.0, Day(2026, 3, 1));
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Номер документа должен быть уникален"));
    }
    // Number 7 is used only in the other sequence, so the check lets it pass.
    EXPECT_NO_THROW(CheckDocNumberUnique(doc.get(), 7.0, Day(2026, 3, 1)));

    // A sequence without a period counts every date.
    const TObjectID open = NumberingProcess(QStringLiteral("P4"), NewSequence(QStringLiteral("БЕЗ"), {}, {}));
    // The date lies years outside the other sequences' period and is still counted, because this
    // sequence has no bounds.
    StoredDoc(6, open, "2031-07-01", 11);
    TFWPtr<TpdTestFlowDoc> unbounded(New<TpdTestFlowDoc>());
    unbounded->SetFlowProcessInID(open);
    EXPECT_TRUE(unbounded->NumberExists(11.0, Day(2031, 7, 1)));
    // Number 5 is taken in the first sequence only, so a missing period does not widen the search
    // to other sequences.
    EXPECT_FALSE(unbounded->NumberExists(5.0, Day(2031, 7, 1)));

    // The document itself does not count.
    TFWPtr<TpdTestFlowDoc> stored(TPDObject::CreateById<TpdTestFlowDoc>(session, TObjectID::fromInt(1)));
    EXPECT_FALSE(stored->NumberExists(5.0, Day(2026, 3, 1)));
    EXPECT_TRUE(stored->NumberExists(6.0, Day(2026, 3, 1)));
}

TEST_F(FlowDocTest, SelectionsThroughTheMapperInterfaces)
{
    const TObjectID process = NumberingProcess(QStringLiteral("P1"), TObjectID());
    // The dates sit on and just outside the borders of March, so a bound that wrongly left out its
    // own day would change the results below. The last argument, where given, is the identifier
    // stored in doc_id.
    StoredDoc(1, process, "2026-02-28", 5);
    StoredDoc(2, process, "2026-03-01", 6, 1);
    StoredDoc(3, process, "2026-03-31", 6, 1);
    StoredDoc(4, process, "2026-04-01", 7, 2);
    Direct(
        QStringLiteral("insert into test_flow_line (test_flow_line_id, test_flow_doc_id, name) values (10, 2, 'a')"));
    Direct(
        QStringLiteral("insert into test_flow_line (test_flow_line_id, test_flow_doc_id, name) values (11, 2, 'b')"));
    Direct(
        QStringLiteral("insert into test_flow_line (test_flow_line_id, test_flow_doc_id, name) values (12, 3, 'c')"));

    // Reads the identifiers and then frees the list, so a list may be passed in only once. Sorting
    // makes the comparison independent of the order in which the database returns the rows.
    const auto ids = [](TPDList *list) {
        QList<qint64> result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->GetItem(i)->GetID().toInt();
        std::sort(result.begin(), result.end());
        TFWPtr<TPDList> owned(list);
        return result;
    };
    // The list is made for the document class, and the callback chooses which selection of the
    // mapper interface fills it.
    const auto byNum = [&](const QString &number) {
        return ids(CreateListFromMapper<IdmFlowDocDatNum, TpdFlowDocDatNumList>(
            session, &TpdTestFlowDoc::Class(), [&](IdmFlowDocDatNum *dm) { dm->SelectByNum(number); }));
    };
    // Documents 2 and 3 share number 6, and the selection returns both.
    EXPECT_EQ(byNum(QStringLiteral("6")), (QList<qint64>{2, 3}));
    EXPECT_EQ(byNum(QStringLiteral("6' or '1'='1")), QList<qint64>()) << "the number is bound";

    EXPECT_EQ(ids(TpdFlowDocList::Create(session, TObjectID::fromInt(1), TpdTestFlowDoc::Class())),
              (QList<qint64>{2, 3}));
    EXPECT_EQ(ids(TpdFlowLineDatNumList::CreateByDoc(session, TpdTestFlowLine::Class(), TObjectID::fromInt(2))),
              (QList<qint64>{10, 11}));

    // The working period, exactly as the two conditions are written.
    const auto inPeriod = [&](const QString &where) {
        return ids(TpdFlowDocSumList::CreateByWhere(session, where, TpdTestFlowDoc::Class()));
    };
    // The two builders differ in form: the first gives a whole clause with its own "where", the
    // second only a condition to which the caller's part is joined. Without a period both use a
    // condition that is always true.
    EXPECT_EQ(BuildWorkPeriodFilter(session, QStringLiteral("Dat")), QStringLiteral(" where 0 = 0 "));
    EXPECT_EQ(BuildWorkPeriodWhere(session, QStringLiteral("Dat"), QStringLiteral("x=1")),
              QStringLiteral("0=0 and x=1"));
    EXPECT_EQ(inPeriod(QStringLiteral("0=0")), (QList<qint64>{1, 2, 3, 4}));

    // The period is set apart from any list, and CreateByWhere applies it by itself, so the
    // condition 0=0 shows the effect of the period alone. Both bounds count: documents 2 and 3 lie
    // exactly on them.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_EQ(BuildWorkPeriodFilter(session, QStringLiteral("Dat")),
              QStringLiteral(" where 0 = 0  and Dat >= '01.03.2026' and Dat <= '31.03.2026'"));
    EXPECT_EQ(BuildWorkPeriodWhere(session, QStringLiteral("Dat"), QStringLiteral("x=1")),
              QStringLiteral("Dat >= '01.03.2026' and  Dat <= '31.03.2026' and x=1"));
    EXPECT_EQ(inPeriod(QStringLiteral("0=0")), (QList<qint64>{2, 3}));
    // The caller's own condition is joined with the period. Documents 2 and 3 meet both parts.
    EXPECT_EQ(inPeriod(QStringLiteral("num = 6 and doc_id = 1")), (QList<qint64>{2, 3}));

    // An empty date leaves that side open, and its comparison disappears from the text. Documents
    // up to and including 1 March remain, which are 1 and 2.
    SetDateWPeriod(TDateTime(), Day(2026, 3, 1));
    EXPECT_EQ(BuildWorkPeriodFilter(session, QStringLiteral("Dat")),
              QStringLiteral(" where 0 = 0  and Dat <= '01.03.2026'"));
    EXPECT_EQ(BuildWorkPeriodWhere(session, QStringLiteral("Dat"), QStringLiteral("x=1")),
              QStringLiteral("Dat <= '01.03.2026' and x=1"));
    EXPECT_EQ(inPeriod(QStringLiteral("0=0")), (QList<qint64>{1, 2}));

    // Each call replaces both bounds, so the earlier end date no longer applies. From 31 March on,
    // documents 3 and 4 remain.
    SetDateWPeriod(Day(2026, 3, 31), TDateTime());
    EXPECT_EQ(BuildWorkPeriodWhere(session, QStringLiteral("Dat"), QStringLiteral("x=1")),
              QStringLiteral("Dat >= '31.03.2026' and x=1"));
    EXPECT_EQ(inPeriod(QStringLiteral("0=0")), (QList<qint64>{3, 4}));
}

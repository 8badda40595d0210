// The pack statements of the second generation: their texts with fixed
// identifiers and dates, and their rows on packs the test makes (free as
// NULL and as 0, neighbours of another line, touching and overlapping
// ranges); the tables made and widened by structure synchronisation.

#include "bso_gen2_fixture.h"

#include "sql/sql_session.h"

namespace {

// Adds to the base fixture the two data modules that hold the statements, and helpers that store
// lines and packs directly, without applying documents. A test can so build states that applying
// would not give, such as overlapping packs on one line. The modules come from the session and are
// held as plain pointers that nothing here deletes.
class BsoGen2Queries : public BsoGen2Test
{
protected:
    void SetUp() override
    {
        // The base part is set up first, because the modules are fetched from its session.
        BsoGen2Test::SetUp();
        dm = static_cast<TdmBsoObjNew *>(session->GetDMObjectForClass(&TpdBSOObjNew::Class()));
        lineDm = static_cast<TdmBSODocLine *>(session->GetDMObjectForClass(&TpdBSODocLine::Class()));
    }

    // A stored pack of the line with DocOutID written as given (0 stays 0).
    TObjectID RawPack(TpdBSODocLine *line, double start, double end, const QString &docOut = QStringLiteral("null"))
    {
        // The pack is first saved through its class and committed, then its issuing document is
        // overwritten by SQL. The 0 or null thus reaches the column exactly as given, untouched by
        // the class's own rules.
        auto pack = MakeOwned(New<TpdBSOObjNew>());
        pack->SetBSOLineID(line->GetID());
        pack->SetStartNum(start);
        pack->SetEndNum(end);
        pack->Save();
        session->Commit();
        // Older rows say "free" with a 0, which only a row 0 lets the key take.
        if (docOut == QLatin1String("0") && !Scalar("select count(*) from bso_doc_new where bso_doc_id = 0").toInt())
            Direct(QStringLiteral("insert into bso_doc_new (bso_doc_id) values (0)"));
        Direct(QStringLiteral("update bso_obj_new set doc_out_id = %1 where obj_id = %2")
                   .arg(docOut, IDToStr(pack->GetID())));
        return pack->GetID();
    }

    // A saved document of status with one line start .. end and no packs.
    TpdBSODocLine *BareLine(double start, double end, TObjectID status = FlowStatus::Closed, TDateTime date = Day(1))
    {
        // The status is given at creation and no close is run, so a document can count as closed
        // and still have no packs.
        auto *doc = NewGen2<TpdBSODocNew>(date, status);
        doc->SetMolTgtID(keeper);
        TpdBSODocLine *line = AddLine(doc, start, end);
        line->SetMolID(keeper);
        line->SetPdrID(store);
        doc->Save();
        return line;
    }

    // Runs open, which must put its query on dm, and loads the rows found there into a new list.
    // The fixture keeps the list in lists, so the returned pointer stays valid to the end of the
    // test and the caller must not delete it.
    TpdBSOObjNewList *Opened(const std::function<void()> &open)
    {
        open();
        auto *list = TFWObject::Create<TpdBSOObjNewList>(session);
        lists.emplace_back(list);
        list->LoadItems(&TpdBSOObjNew::Class(), dm);
        return list;
    }

    TdmBsoObjNew *dm = nullptr;
    TdmBSODocLine *lineDm = nullptr;
    std::vector<TFWPtr<TpdBSOObjNewList>> lists;
};

TEST_F(BsoGen2Queries, TextsAreBuiltAsWritten)
{
    // The texts are compared character by character, so doubled spaces and the mix of upper and
    // lower case are part of what is expected.
    const TObjectID d = TObjectID::fromInt(12);
    const TObjectID l = TObjectID::fromInt(34);
    const QString all = QStringLiteral("SELECT * FROM bso_obj_new");
    EXPECT_EQ(dm->ByChildSQL(d), all + " where child_id=12");
    // The neighbour is looked for one number away: 1000 - 1 = 999 on the left. On the right the
    // argument is not rounded first, so 1000.4 + 1 goes into the text as 1001.4.
    EXPECT_EQ(dm->LeftNeighbourSQL(l, 1000),
              all + " where round(end_num)=999 and bso_line_id =34 and (doc_out_id is null or doc_out_id=0)");
    EXPECT_EQ(dm->RightNeighbourSQL(l, 1000.4),
              all + " where round(start_num)=1001.4 and bso_line_id =34 and (doc_out_id is null or doc_out_id=0)");
    EXPECT_EQ(dm->FreeSQL(), all + " where doc_out_id is null or doc_out_id=0");
    // This condition takes NULL alone as free, while the neighbour and FreeSQL texts also take 0.
    // It also ties the pack to its line and document, which must have status 2, 4 or 6.
    const QString joined = "bso_obj_new.bso_line_id=bso_doc_line.bso_line_id and "
                           "bso_doc_line.doc_id=bso_doc_new.bso_doc_id and bso_obj_new.doc_out_id is null  and "
                           "bso_doc_new.status in(2,4,6)";
    EXPECT_EQ(dm->FreeByMolPdrSQL(TObjectID::fromInt(5), TObjectID::fromInt(6), Day(2)),
              all + ",bso_doc_line, bso_doc_new where " + joined +
                  " and bso_doc_line.mol_id=5 and bso_doc_line.pdr_id=6 and bso_doc_new.dat_reg<='02.03.2024'");
    // A null id or an unset date leaves its condition out, so the search widens to all values of
    // that column.
    EXPECT_EQ(dm->FreeByMolPdrSQL(TObjectID(), TObjectID::fromInt(6), TDateTime()),
              all + ",bso_doc_line, bso_doc_new where " + joined + " and bso_doc_line.pdr_id=6");
    EXPECT_EQ(dm->FreeByOrgSQL(TObjectID::fromInt(7), Day(31, 12)),
              all + ", bso_doc_line, bso_doc_new where " + joined +
                  " and bso_doc_line.org_id=7 and bso_doc_new.dat_reg<='31.12.2024'");
    EXPECT_EQ(dm->FreeByOrgSQL(TObjectID(), TDateTime()), all + ", bso_doc_line, bso_doc_new where " + joined);
    const QString ofLines = " where bso_line_id in (select bso_line_id from bso_doc_line where doc_id=12)";
    EXPECT_EQ(dm->ByDocLinesSQL(d), all + ofLines);
    EXPECT_EQ(dm->ByLineSQL(l), all + " where bso_line_id=34");
    EXPECT_EQ(dm->ByDocOutSQL(d), all + " where doc_out_id=12");
    // UNION drops repeated rows, so a pack that is on a line of the document and also issued by it
    // comes back once.
    EXPECT_EQ(dm->ByDocOutOrLinesSQL(d), all + " where doc_out_id=12 union " + all + ofLines);
    // A pack is stale when no line of the document has both its start and its end. Each bound is
    // looked up among the lines that share the other bound, so a line agreeing in one of them is
    // not enough.
    EXPECT_EQ(dm->StaleIssuedSQL(d),
              all +
                  " a where doc_out_id=12 and (round(start_num) not in (select round(start_num) from "
                  "bso_doc_line where doc_id=12 and round(end_num)=round(a.end_num)) or round(end_num) not in "
                  "(select round(end_num) from bso_doc_line where doc_id=12 and round(start_num)=round(a.start_num)))");
    // Two ranges overlap when the pack starts inside the asked range or the asked range starts
    // inside the pack; the two halves of the condition cover both. The series is a parameter to be
    // bound, while the numbers and ids stand in the text.
    EXPECT_EQ(dm->OverlappingSQL(100, 199.5, l, TObjectID::fromInt(9)),
              all + " where ((round(start_num) between 100 and 199.5) or (100 between round(start_num) and "
                    "round(end_num))) and bso_line_id in (select bso_line_id from bso_doc_line where "
                    "series=:series and type_id=9)  and bso_line_id<>34");

    const QString head = "select a.* from bso_obj_new a, bso_doc_line b, bso_doc_new c where c.BSO_DOC_ID =b.DOC_ID  "
                         "and b.BSO_LINE_ID=a.BSO_LINE_ID  and (a.doc_out_id is null or a.doc_out_id=0 or "
                         "a.doc_out_id in(select d.DOC_ID from bso_doc_line d where d.BSO_LINE_ID=34)) ";
    // The department comes before the person here (6, then 5), the reverse of FreeByMolPdrSQL
    // above. Numbers are written with at most four decimals, so 100.123456 becomes 100.1235.
    EXPECT_EQ(lineDm->NoSourcePackSQL("555", 100.123456, 200, Day(2), TObjectID::fromInt(6), TObjectID::fromInt(5),
                                      TObjectID::fromInt(7), l, TObjectID::fromInt(9)),
              head + " and round(a.start_num)<=100.1235 and round(a.end_num)>=200 and b.org_id=7 and b.pdr_id=6 "
                     "and b.mol_id=5 and c.dat_reg<='02.03.2024' and b.series=:series and b.type_id=9");
    EXPECT_EQ(lineDm->NoSourcePackSQL(QString(), 1, 2, TDateTime(), {}, {}, {}, l, {}),
              head + " and round(a.start_num)<=1 and round(a.end_num)>=2");

    auto docs = MakeOwned(New<TpdBSODocNew>());
    // The condition begins with " and", so it has to be appended to an existing where clause.
    EXPECT_EQ(static_cast<TdmBsoDocNew *>(docs->GetDMObject())->GetTreeCondition(TObjectID::fromInt(10003)),
              " and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = 10003)");
}

TEST_F(BsoGen2Queries, DatesAreDayFirstWhateverTheLocale)
{
    // A default-constructed QLocale copies the current default, which is put back before the
    // check. The United States locale writes the month first, so a text built from the locale
    // would swap 2 March into 3 February.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text = BsoNewDateSQL(Day(2));
    QLocale::setDefault(saved);
    EXPECT_EQ(text, "02.03.2024");
}

TEST_F(BsoGen2Queries, FreeStockTellsNullFromZero)
{
    TpdBSODocLine *line = BareLine(100, 399);
    RawPack(line, 100, 199);
    RawPack(line, 200, 299, QStringLiteral("0"));
    // This line is there for its document, whose id marks 300-399 as issued.
    TpdBSODocLine *issuing = BareLine(1, 1);
    RawPack(line, 300, 399, IDToStr(issuing->GetDocId()));
    TpdBSODocLine *inWork = BareLine(500, 599, FlowStatus::InWork);
    RawPack(inWork, 500, 599);
    TpdBSODocLine *later = BareLine(700, 799, FlowStatus::Closed, Day(20));
    RawPack(later, 700, 799);
    session->Commit();

    // The plain free list looks at neither status nor date, so the pack of the document in work
    // and the later one are both in it, as is the pack marked 0.
    EXPECT_EQ(Rows(Opened([&] { dm->OpenFree(); })), (QStringList{"100-199", "200-299", "500-599", "700-799"}));
    // NULL only, documents in status 2, 4 or 6, up to the date.
    EXPECT_EQ(Rows(Opened([&] { dm->OpenFreeByMolPdr({}, {}, {}); })), (QStringList{"100-199", "700-799"}));
    // The date limit of Day(10) drops 700-799, whose document is dated Day(20).
    EXPECT_EQ(Rows(Opened([&] { dm->OpenFreeByMolPdr(keeper, store, Day(10)); })), (QStringList{"100-199"}));
    EXPECT_EQ(Rows(Opened([&] { dm->OpenFreeByMolPdr(other, {}, {}); })), QStringList());
    EXPECT_EQ(Rows(Opened([&] { dm->OpenFreeByOrg(ownOrg->GetID(), Day(10)); })), (QStringList{"100-199"}));
    // The pack is read from its own columns (its line runs to 399).
    TpdBSOObjNewList *byOrg = Opened([&] { dm->OpenFreeByOrg({}, Day(31)); });
    ASSERT_EQ(byOrg->GetCount(), 2);
    // The joined statement selects the columns of three tables, and bso_line_id is in two of them.
    // A pack read from the wrong one would not agree with the line it loads.
    EXPECT_EQ(byOrg->Item(0)->BSOLineID(), byOrg->Item(0)->BSOLine()->GetID());
}

TEST_F(BsoGen2Queries, NeighboursAndOverlapsStayWithTheirLines)
{
    // Both lines have the same range, and each gets a pack 900-999, so a neighbour search that
    // ignored the line could return the wrong one.
    TpdBSODocLine *a = BareLine(1, 3000);
    TpdBSODocLine *b = BareLine(1, 3000);
    RawPack(a, 900, 999, QStringLiteral("0"));
    RawPack(b, 900, 999);
    RawPack(a, 1001, 1100);
    TpdBSODocLine *issuing = BareLine(1, 1);
    RawPack(a, 1101, 1200, IDToStr(issuing->GetDocId()));
    RawPack(b, 50, 100);
    RawPack(b, 150, 300);
    RawPack(b, 200, 300);
    session->Commit();

    // The left neighbour has 0 as its issuing document, so this also shows that 0 counts as free
    // when packs are joined.
    auto left = MakeOwned(TpdBSOObjNew::CreateLeftNeighbour(session, a, 1000));
    EXPECT_EQ(left->BSOLineID(), a->GetID());
    EXPECT_EQ(left->EndNum(), 999);
    auto right = MakeOwned(TpdBSOObjNew::CreateRightNeighbour(session, a, 1000));
    EXPECT_EQ(right->StartNum(), 1001);
    // The pack starting at 1101 is issued and so is no neighbour. A search without a result
    // returns an object that has no id, so callers test HasID.
    auto none = MakeOwned(TpdBSOObjNew::CreateRightNeighbour(session, a, 1100));
    EXPECT_FALSE(none->HasID());

    // Of line b for 100-199, seen from line a: 50-100 and 150-300, not 200-300.
    auto overlapping =
        MakeOwned(TpdBSOObjNewList::CreateOverlapping(session, "555", type->GetID(), a->GetID(), 100, 199));
    // For 100-199, 50-100 counts because it contains 100, and 150-300 because it starts inside.
    // 200-300 starts one past the end.
    EXPECT_EQ(Rows(overlapping.get()), (QStringList{"50-100", "150-300"}));
    a->SetStartNum(100);
    a->SetEndNum(199);
    // OverlapText works from the line's present range, set in memory just above, and ends each
    // pack with a carriage return.
    EXPECT_EQ(a->OverlapText(), "50-100\r150-300\r");
    auto ownLine = MakeOwned(TpdBSOObjNewList::CreateOverlapping(session, "555", type->GetID(), b->GetID(), 100, 199));
    // Seen from line b its own packs are left out, and the packs of line a start at 900 or later,
    // so nothing remains.
    EXPECT_TRUE(Rows(ownLine.get()).isEmpty());
    auto otherSeries =
        MakeOwned(TpdBSOObjNewList::CreateOverlapping(session, "777", type->GetID(), a->GetID(), 100, 199));
    EXPECT_TRUE(Rows(otherSeries.get()).isEmpty());
}

TEST_F(BsoGen2Queries, IssuedPacksByDocumentStaleAndUnion)
{
    auto *doc = NewGen2<TpdBSODocOutNew>(Day(2));
    doc->SetMolSrcID(keeper);
    TpdBSODocLine *line = AddLine(doc, 100, 199);
    doc->Save();
    TpdBSODocLine *source = BareLine(1, 999);
    const QString out = IDToStr(doc->GetID());
    RawPack(source, 100, 150, out);
    RawPack(source, 100, 199, out);
    RawPack(line, 500, 510, out);
    RawPack(line, 600, 610);
    session->Commit();

    EXPECT_EQ(Rows(Opened([&] { dm->OpenStaleIssued(doc->GetID()); })), (QStringList{"100-150*", "500-510*"}));
    EXPECT_EQ(Rows(Opened([&] { dm->OpenByDocOut(doc->GetID()); })), (QStringList{"100-150*", "100-199*", "500-510*"}));
    EXPECT_EQ(Rows(Opened([&] { dm->OpenByDocLines(doc->GetID()); })), (QStringList{"500-510*", "600-610"}));
    EXPECT_EQ(Rows(Opened([&] { dm->OpenByLine(line->GetID()); })), (QStringList{"500-510*", "600-610"}));
    EXPECT_EQ(Rows(Opened([&] { dm->OpenByDocOutOrLines(doc->GetID()); })),
              (QStringList{"100-150*", "100-199*", "500-510*", "600-610"}));

    doc->ReleaseStale(nullptr);
    // Just the stale pack 100-150 is freed; 100-199 matches the line and stays issued. The filter
    // leaves out the packs from 500 up.
    EXPECT_EQ(Packs(QStringLiteral("start_num < 200")), (QStringList{"100-150", "100-199*"}));
}

TEST_F(BsoGen2Queries, NoSourcePackLooksAtTheHolderAndRange)
{
    TpdBSODocLine *stock = BareLine(100, 199);
    RawPack(stock, 100, 199, QStringLiteral("0"));
    session->Commit();
    // NoSourcePack answers true when no pack fits. The empty ids leave department and organisation
    // out of the search, and the pack is free, so the line id passed here has no effect on the
    // result.
    const auto none = [&](double start, double end, TObjectID mol, TDateTime date, const QString &series) {
        return lineDm->NoSourcePack(series, start, end, date, {}, mol, {}, TObjectID::fromInt(1), type->GetID());
    };
    EXPECT_FALSE(none(120, 129, keeper, Day(5), "555"));
    EXPECT_FALSE(none(100, 199, {}, {}, QString()));
    // One pack must cover the whole range: 190-200 runs one past 199 and finds no source, although
    // nearly all of its blanks are there.
    EXPECT_TRUE(none(190, 200, keeper, Day(5), "555"));
    EXPECT_TRUE(none(120, 129, other, Day(5), "555"));
    EXPECT_TRUE(none(120, 129, keeper, Day(5), "556"));
    EXPECT_TRUE(none(120, 129, keeper, Day(1, 1), "555"));
}

TEST_F(BsoGen2Queries, TablesAreMadeAndWidenedOnFirstUse)
{
    // Reads a column's length in characters from Firebird's system tables. Unquoted names are
    // stored there in upper case, so table and column must be passed in upper case.
    const auto size = [&](const char *table, const char *column) {
        return Scalar(QStringLiteral("select f.rdb$character_length from rdb$relation_fields r join rdb$fields f on "
                                     "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = '%1' and "
                                     "r.rdb$field_name = '%2'")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(column)))
            .toInt();
    };
    session->Commit();
    // The column is made narrower than the class needs and the pack table is removed, giving the
    // two states that synchronisation must repair: a short column and a missing table.
    Direct(QStringLiteral("alter table bso_doc_line drop series"));
    Direct(QStringLiteral("alter table bso_doc_line add series varchar(5)"));
    Direct(QStringLiteral("drop table bso_obj_new"));
    ASSERT_EQ(size("BSO_DOC_LINE", "SERIES"), 5);

    // Collected, the changes name the missing table.
    {
        std::unique_ptr<TSDSession> probe(OpenSession());
        auto *packs = static_cast<TSQLObjectBase *>(probe->GetDMObjectForClass(&TpdBSOObjNew::Class()));
        QStringList ddl;
        QStringList info;
        // Given the two lists, the comparison collects its statements, and the loop below runs
        // them. Only the pack table is compared here, so the short series column is left for the
        // second session.
        probe->SyncTableStructure(packs, &ddl, &info);
        ASSERT_EQ(ddl.size(), 1);
        EXPECT_TRUE(ddl.first().contains(QStringLiteral("CREATE TABLE bso_obj_new"), Qt::CaseInsensitive))
            << ddl.first().toStdString();
        for (QString statement : ddl) {
            // The first character of a collected entry is cut off before the entry is split at
            // semicolons, as one entry may hold several statements. Blank pieces are skipped. The
            // loop variable is a copy because remove changes it.
            statement.remove(0, 1);
            for (const QString &single : statement.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!single.trimmed().isEmpty())
                    Direct(single);
        }
    }

    // A session of its own compares the tables on its first use of them.
    std::unique_ptr<TSDSession> second(OpenSession());
    // Document, line and pack are saved in this order because each of the later two stores the id
    // of the one before.
    auto doc = MakeOwned(TFWObject::Create<TpdBSODocNew>(second.get()));
    doc->SetDatReg(Day(1));
    doc->Save();
    auto line = MakeOwned(TFWObject::Create<TpdBSODocLine>(second.get()));
    // Twenty characters would not fit the column of five made above, so reading the text back
    // whole shows that the column was widened before the line was written.
    line->SetSeries(QStringLiteral("12345678901234567890"));
    line->SetDocId(doc->GetID());
    line->Save();
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObjNew>(second.get()));
    pack->SetBSOLineID(line->GetID());
    pack->Save();
    second->Commit();
    EXPECT_EQ(size("BSO_DOC_LINE", "SERIES"), 20);
    EXPECT_EQ(size("BSO_OBJ_NEW", "START_NUM_STR"), 20);
    EXPECT_EQ(size("BSO_DOC_NEW", "OWNER"), 32);
    EXPECT_EQ(Scalar(QStringLiteral("select series from bso_doc_line where bso_line_id = ") + IDToStr(line->GetID()))
                  .toString(),
              QStringLiteral("12345678901234567890"));
}

} // namespace

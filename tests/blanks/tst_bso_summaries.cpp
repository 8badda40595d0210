// The two blank summaries: the folding of movement rows per blank type and
// of written-off rows per holder, as tables of rows; the statements with the
// blank settings set and unset; and both lists loaded from packs received,
// split and written off over two periods.

#include "bso_pack_fixture.h"

#include "reports/bso_summary_rows.h"
#include "model/flow_process.h"
#include "settings/bso_settings.h"

namespace {

// Joins the rows with line breaks into one std::string, so a failed EXPECT_EQ prints readable rows
// and a missing or extra row shows up as well as a changed one.
std::string Text(const QStringList &rows)
{
    return rows.join(QLatin1Char('\n')).toStdString();
}

std::string Text(const QString &text)
{
    return text.toStdString();
}

// Holds what the folding tests build by hand. The helpers hand out plain pointers and ids, while
// the fixture keeps the objects themselves until TearDown.
class BsoSummaries : public BsoPackTest
{
protected:
    // One movement row as the statement would load it. The kind is 1 for the opening balance, 2
    // for a receipt, 3 for a disposal and 4 for the closing balance. The parent has a default, so
    // rows whose origin does not matter are written with four values.
    struct MoveRow
    {
        int kind;
        double start;
        double end;
        TObjectID type;
        TObjectID parent = TObjectID();
    };

    // Builds an unfolded list in memory, without running a statement. The rows keep the given
    // order, which matters because folding works from row to row; the caller must pass them sorted
    // as the statement sorts them.
    TpdBsoObjMoveResultList *MoveList(const std::vector<MoveRow> &rows)
    {
        auto *list = static_cast<TpdBsoObjMoveResultList *>(
            TpdBsoObjMoveResultList::Class().Create(session, &TpdBsoObjMoveResult::Class()));
        // The fixture takes ownership before the rows are filled in, so the returned pointer must
        // not be freed by the test and is valid until TearDown.
        owned.emplace_back(list);
        for (const MoveRow &row : rows) {
            auto *item = static_cast<TpdBsoObjMoveResult *>(list->Append());
            item->SetDocTypeForRep(row.kind);
            item->SetStartNum(row.start);
            item->SetEndNum(row.end);
            // Both ends belong to the range, hence the added one: 100 to 199 gives 100 blanks, and
            // 199 to 199 gives 1.
            item->SetPcount(int(row.end - row.start + 1));
            item->SetBSOTypeId(row.type);
            item->SetParentId(row.parent);
        }
        return list;
    }

    // "open | in | out | end" of every row, ranges as "start-end/count".
    static QStringList Folded(TpdBsoObjMoveResultList *list)
    {
        // A count of zero decides that a column is empty, whatever its start and end numbers hold.
        // The numbers are doubles printed in Qt's default format of six significant digits, enough
        // for the three-digit numbers used here.
        const auto range = [](double start, double end, int count) {
            return count == 0 ? QStringLiteral("-") : QStringLiteral("%1-%2/%3").arg(start).arg(end).arg(count);
        };
        QStringList rows;
        // The count is read from the list after folding, so rows merged into another one must
        // really be gone from the list to be absent here.
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdBsoObjMoveResult *r = list->Item(i);
            rows << QStringList{range(r->StartNum(), r->EndNum(), r->Pcount()),
                                range(r->StartNumIn(), r->EndNumIn(), r->PcountIn()),
                                range(r->StartNumOut(), r->EndNumOut(), r->PcountOut()),
                                range(r->StartNumEnd(), r->EndNumEnd(), r->PcountEnd())}
                        .join(QStringLiteral(" | "));
        }
        return rows;
    }

    // Creates a further blank type next to the fixture's own one and keeps it alive until
    // TearDown; the rows only need its id.
    TObjectID NewTypeID(int code, const QString &codeSim)
    {
        types.emplace_back(NewType(code, codeSim, QStringLiteral("555")));
        return types.back()->GetID();
    }

    // The lists and types go first, because they were made for the session and fixture that the
    // base class then takes down.
    void TearDown() override
    {
        owned.clear();
        types.clear();
        BsoPackTest::TearDown();
    }

    std::vector<TFWPtr<TPDList>> owned;
    std::vector<TFWPtr<TpdBSOType>> types;
};

// Each case feeds unfolded rows to FoldRows and compares the whole table that is left.
TEST_F(BsoSummaries, MovementRowsFoldPerBlankType)
{
    const TObjectID a = type->GetID();
    const TObjectID b = NewTypeID(43, QStringLiteral("AWB"));
    // In the first case the opening 100-199 starts a row, and the disposal 100-109 and the closing
    // 110-199 fill its other columns: 100 less 10 leaves 90. Disposals join only if the next
    // starts one after the last ends: 104 and 105 become 100-109/10, while 104 and 106 open a
    // second row with dashes elsewhere. A receipt moves to the receipt columns when more rows
    // follow, but a list of one row is left untouched.
    const struct
    {
        // Printed with a failed comparison, since all cases share one EXPECT_EQ.
        const char *name;
        std::vector<MoveRow> rows;
        QStringList folded;
    } cases[] = {
        {"opening, disposal and closing side by side",
         {{1, 100, 199, a}, {3, 100, 109, a}, {4, 110, 199, a}},
         {"100-199/100 | - | 100-109/10 | 110-199/90"}},
        {"adjacent disposals of one received pack join",
         {{1, 100, 199, a}, {3, 100, 104, a}, {3, 105, 109, a}, {4, 110, 199, a}},
         {"100-199/100 | - | 100-109/10 | 110-199/90"}},
        {"a gap keeps two disposals apart",
         {{1, 100, 199, a}, {3, 100, 104, a}, {3, 106, 109, a}, {4, 110, 199, a}},
         {"100-199/100 | - | 100-104/5 | 110-199/90", "- | - | 106-109/4 | -"}},
        {"a new type starts again at its own first row",
         {{1, 100, 199, a}, {4, 100, 199, a}, {2, 500, 549, b}, {4, 500, 549, b}},
         {"100-199/100 | - | - | 100-199/100", "- | 500-549/50 | - | 500-549/50"}},
        {"a receipt first goes into the receipt columns",
         {{2, 100, 199, a}, {4, 100, 199, a}},
         {"- | 100-199/100 | - | 100-199/100"}},
        {"a single receipt stays as loaded", {{2, 100, 199, a}}, {"100-199/100 | - | - | -"}},
    };
    for (const auto &c : cases) {
        TpdBsoObjMoveResultList *list = MoveList(c.rows);
        // Folding rewrites the list in place, so every case needs a list of its own.
        list->FoldRows();
        EXPECT_EQ(Text(Folded(list)), Text(c.folded)) << c.name;
    }
}

TEST_F(BsoSummaries, DisposalsJoinOnlyWithinOneRoot)
{
    // Two roots; a part split from the first one leads back to it.
    Receive(100, 199, 100, Day(1), pdr, mol);
    Receive(200, 299, 100, Day(1), pdr, mol);
    // Both packs are read back by range, because the test needs their ids as parents and the first
    // one as the object to split.
    auto first = Stored(100, 199);
    auto second = Stored(200, 299);
    ASSERT_TRUE(first && second);
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(2));
    issue->SetMolSrcID(mol);
    issue->SetPdrTgtID(TObjectID::fromInt(7101));
    issue->Save();
    // Splitting takes 100-149 out of the first pack. The new part has that pack as its parent,
    // which is why it is looked up below with the pack's id.
    first->SplitByRange(issue, QStringLiteral("100-149"), ownOrg->GetID());
    auto part = Stored(100, 149, first->GetID());
    ASSERT_TRUE(part);

    const TObjectID a = type->GetID();
    // The part's parent leads up to the root the second disposal's parent is.
    TpdBsoObjMoveResultList *same = MoveList(
        {{1, 100, 199, a}, {3, 100, 104, a, part->GetID()}, {3, 105, 109, a, first->GetID()}, {4, 110, 199, a}});
    // The first disposal's parent is the split part and the second's is the pack itself. Climbing
    // from the part ends at the same pack, so 100-104 and 105-109 count as one origin and join to
    // ten blanks.
    same->FoldRows();
    EXPECT_EQ(Text(Folded(same)), Text(QStringList{"100-199/100 | - | 100-109/10 | 110-199/90"}));
    // The merged row remembers the top of the chain, not the part its first disposal named.
    EXPECT_EQ(same->Item(0)->RootID(), first->GetID());

    // Numbers 199 and 200 are neighbours and the type is the same, so only the different roots can
    // keep these two disposals apart.
    TpdBsoObjMoveResultList *apart =
        MoveList({{1, 150, 299, a}, {3, 199, 199, a, first->GetID()}, {3, 200, 209, a, second->GetID()}});
    apart->FoldRows();
    EXPECT_EQ(Text(Folded(apart)), Text(QStringList{"150-299/150 | - | 199-199/1 | -", "- | - | 200-209/10 | -"}));

    // A list that starts with a disposal keeps that row as loaded.
    TpdBsoObjMoveResultList *leading = MoveList({{3, 100, 104, a}, {3, 105, 109, a}});
    // The first row stays in the opening columns although it is a disposal, so the second finds no
    // earlier disposal to join and fills the disposal columns of that row: 5 and 5 side by side,
    // not 10.
    leading->FoldRows();
    EXPECT_EQ(Text(Folded(leading)), Text(QStringList{"100-104/5 | - | 105-109/5 | -"}));
}

TEST_F(BsoSummaries, WrittenOffRowsFoldPerHolder)
{
    // The column is found regardless of letter case: this spelling leads to the same column as the
    // type "MCO 2к" below.
    EXPECT_EQ(BsoOutColumnOf(QStringLiteral("mco 2К")), TBsoOutColumn::MCO);
    // The Cyrillic form of the type is its own column; the Latin look-alike is none.
    EXPECT_EQ(BsoOutColumnOf(QStringLiteral("ТКТ 4к(н)")), TBsoOutColumn::TKT4h);
    EXPECT_EQ(BsoOutColumnOf(QStringLiteral("TKT 4к(н)")), TBsoOutColumn::None);
    // The alphabet is part of each column's own key: this column is found by the Latin spelling
    // that fails for the one above.
    EXPECT_EQ(BsoOutColumnOf(QStringLiteral("TKT 4к(а)")), TBsoOutColumn::TKT4a);

    const TObjectID mco = NewTypeID(50, QStringLiteral("MCO 2к"));
    const TObjectID awb = NewTypeID(51, QStringLiteral("AWB"));
    // A type code without a column of its own, to show what happens to blanks that cannot be
    // placed.
    const TObjectID other = NewTypeID(52, QStringLiteral("XYZ"));
    const TObjectID m1 = TObjectID::fromInt(8001);
    const TObjectID m2 = TObjectID::fromInt(8002);
    auto *list = static_cast<TpdBsoObjOutResultList *>(
        TpdBsoObjOutResultList::Class().Create(session, &TpdBsoObjOutResult::Class()));
    owned.emplace_back(list);
    // One holder with two known types and an unknown one, one holder with an unknown type only,
    // and one row with no person at all.
    const struct
    {
        TObjectID mol;
        TObjectID type;
        int count;
    } rows[] = {{m1, mco, 3}, {m1, awb, 2}, {m1, other, 7}, {m2, other, 4}, {TObjectID(), awb, 5}};
    for (const auto &row : rows) {
        auto *item = static_cast<TpdBsoObjOutResult *>(list->Append());
        item->SetMolID(row.mol);
        item->SetBSOTypeID(row.type);
        item->SetPCount(row.count);
    }
    // The three rows of 8001 become one with 3 under MCO and 2 under AWB; its 7 blanks of the
    // unknown type are added to no column shown here.
    list->FoldRows();
    QStringList folded;
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdBsoObjOutResult *r = list->OutItem(i);
        // EXB is printed as a control: no row has that type, so it must stay zero. An empty person
        // id prints as 0.
        folded << QStringLiteral("%1 MCO %2 AWB %3 EXB %4")
                      .arg(IDToStr(r->MolID()))
                      .arg(r->MCO())
                      .arg(r->AWB())
                      .arg(r->EXB());
    }
    // The person of an unknown type alone is dropped; the holder without a
    // person stays under AWB.
    EXPECT_EQ(Text(folded), Text(QStringList{"8001 MCO 3 AWB 2 EXB 0", "0 MCO 0 AWB 5 EXB 0"}));
}

// Adds the two data modules that build the statements, so their text can be compared without
// running it, and the blank settings that this text depends on.
class BsoSummaryStatements : public BsoSummaries
{
protected:
    void SetUp() override
    {
        BsoSummaries::SetUp();
        // Both modules come from the session and are not put into the owned lists, so the fixture
        // does not free them. They are fetched after the base SetUp, which has to provide the
        // session.
        out = static_cast<TdmBsoObjOutResult *>(session->GetDMObjectForClass(&TpdBsoObjOutResult::Class()));
        move = static_cast<TdmBsoObjMoveResult *>(session->GetDMObjectForClass(&TpdBsoObjMoveResult::Class()));
    }
    // Gives each setting a value that tells its number: setting 1 becomes 101, 4 becomes 104 and 5
    // becomes 105. The expected statements below can thus show which setting went where.
    void SetAll()
    {
        for (int number = 1; number <= BsoSettingCount; ++number)
            SetBSOSetting(session, number, TObjectID::fromInt(100 + number));
    }
    // Makes a filter list whose objects carry nothing but an id. That is enough for conditions
    // built from ids; filters that read more from the object need a loaded one. An empty set of
    // ids gives an empty list, not null.
    TPDList *IdList(const TPDClass &pdClass, std::initializer_list<int> ids)
    {
        auto *list = TPDList::CreateFromDM<TPDList>(session, nullptr, &pdClass);
        owned.emplace_back(list);
        for (int id : ids)
            list->Append()->SetID(TObjectID::fromInt(id));
        return list;
    }

    TdmBsoObjOutResult *out = nullptr;
    TdmBsoObjMoveResult *move = nullptr;
};

TEST_F(BsoSummaryStatements, WrittenOffStatementKeepsTheProcessTableOnlyWithItsTest)
{
    TPDList *orgs = IdList(TpdOrg::Class(), {5});
    TPDList *mols = IdList(TpdMol::Class(), {7, 8});
    // The expected text is cut at the places that vary: the process table goes between head and
    // where, and its condition between where and the holders.
    const QString head = "select a.obj_id, a.PCount, a.type_id, d.MOL_ID mol_id, d.PDR_ID pdr_id, d.org_id from "
                         "BSO_OBJ a, BSO_DOC b";
    const QString where = ", bso_obj d where a.doc_create_id = b.doc_id and b.status <> 1 and a.doc_out_id is null "
                          "and (a.pdr_id is null and a.mol_id is null and a.org_id is null) and b.dat_reg >= "
                          "'01.03.2024' and b.dat_reg <= '31.03.2024' and a.parent_id=d.obj_id  and a.kod_avia in "
                          "(:kod_avia0)";
    // Organisations and persons are alternatives joined by "or" inside one pair of brackets, so
    // the date and state conditions still apply to both. The null filter in the middle adds
    // nothing.
    const QString holders = " and ( d.org_id in ( 5 )  or  d.mol_id in ( 7,8 ) )";
    const QString order = " order by d.org_id, d.pdr_id, d.mol_id, a.type_id";
    SetAll();
    EXPECT_EQ(out->OutResultSQL(orgs, nullptr, mols, " and a.kod_avia in (:kod_avia0)", Day(1), Day(31)),
              head + ", FLOW_PROCESS_IN c" + where + " and b.flow_process_in_id=c.ID and c.flow_type_id in (104,105)" +
                  holders + order);
    // With one of the two settings cleared the list shrinks to the other value, without an empty
    // place or a stray comma.
    SetBSO5(session, TObjectID());
    EXPECT_EQ(out->OutResultSQL(orgs, nullptr, mols, " and a.kod_avia in (:kod_avia0)", Day(1), Day(31)),
              head + ", FLOW_PROCESS_IN c" + where + " and b.flow_process_in_id=c.ID and c.flow_type_id in (104)" +
                  holders + order);
    // Without either setting the process table is left out, not joined
    // without a condition.
    SetBSO4(session, TObjectID());
    EXPECT_EQ(out->OutResultSQL(nullptr, nullptr, nullptr, QString(), Day(1), Day(31)),
              head +
                  ", bso_obj d where a.doc_create_id = b.doc_id and b.status <> 1 and a.doc_out_id is null and "
                  "(a.pdr_id is null and a.mol_id is null and a.org_id is null) and b.dat_reg >= '01.03.2024' "
                  "and b.dat_reg <= '31.03.2024' and a.parent_id=d.obj_id " +
                  order);
}

TEST_F(BsoSummaryStatements, MovementStatementHasFourSections)
{
    TPDList *orgs = IdList(TpdOrg::Class(), {5});
    TPDList *types = IdList(TpdBSOType::Class(), {9});
    const QString columns = "select a.obj_id, a.start_num, a.end_num, a.pcount, a.type_id, a.parent_id,";
    // The balance on a date takes blanks created before it that either have no disposal document
    // or left on that date or later. The same text serves the opening, kind 1, and the closing,
    // kind 4.
    const auto balance = [&](int kind, const QString &date) {
        return columns + QString::number(kind) +
               " doc_type_for_rep from bso_obj a, bso_doc b where a.doc_create_id = b.doc_id  AND (( b.status <> "
               "1 AND a.doc_out_id IS NULL) OR (a.dat_out >= '" +
               date +
               "')) AND (NOT ( a.mol_id IS NULL AND a.pdr_id IS NULL AND a.org_id IS NULL )) AND a.dat_create < '" +
               date + "'  and  a.org_id in ( 5 )  K and  a.type_id in ( 9 )  Q";
    };
    SetAll();
    // The closing balance is taken on 01.04.2024, the day after the last day of the period, so
    // that day's movements are included. In the disposal section the organisation is tested on the
    // parent blank d, since the written-off blank itself has no holder. The final order is type,
    // start number and kind, the order in which FoldRows expects its rows.
    const QString withSettings =
        balance(1, "01.03.2024") + " union " + columns +
        "2 doc_type_for_rep from bso_obj a, bso_doc b, flow_process_in c where a.doc_create_id = b.doc_id AND "
        "b.status <> 1 and b.dat_reg >= '01.03.2024' and b.dat_reg <= '31.03.2024' and "
        "b.flow_process_in_id=c.ID and c.flow_type_id=101  and  a.org_id in ( 5 )  K and  a.type_id in ( 9 )  Q" +
        " union " + columns +
        "3 doc_type_for_rep from bso_obj a, bso_doc b, flow_process_in c, bso_obj d where a.doc_create_id = "
        "b.doc_id and b.status <> 1 and a.doc_out_id is null and (a.pdr_id is null and a.mol_id is null and "
        "a.org_id is null) and b.dat_reg >= '01.03.2024' and b.dat_reg <= '31.03.2024' and "
        "b.flow_process_in_id=c.ID and c.flow_type_id in (104,105) and  a.type_id in ( 9 )   Q and "
        "a.parent_id=d.obj_id and  d.org_id in ( 5 )  K" +
        " union " + balance(4, "01.04.2024") + " order by 5, 2, 7";
    // " Q" and " K" are markers, not SQL: they show where the two extra condition texts land. K
    // follows the organisation filter and Q the type filter, also in the disposal section, where
    // the two swap places.
    EXPECT_EQ(Text(move->MoveResultSQL(orgs, nullptr, Day(1), Day(31), types, " Q", " K")), Text(withSettings));

    // Unset: neither the receipts nor the disposals keep the process table.
    SetBSO1(session, TObjectID());
    SetBSO4(session, TObjectID());
    SetBSO5(session, TObjectID());
    const QString sql = move->MoveResultSQL(nullptr, nullptr, Day(1), Day(31), nullptr, QString(), QString());
    EXPECT_FALSE(sql.contains("flow_process_in")) << sql.toStdString();
    // The word "where" right after bso_doc shows that the table list ends there. For the disposals
    // this also means that the parent table is left out when no holder filter needs it.
    EXPECT_TRUE(sql.contains("2 doc_type_for_rep from bso_obj a, bso_doc b where")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("3 doc_type_for_rep from bso_obj a, bso_doc b where")) << sql.toStdString();
}

TEST_F(BsoSummaryStatements, AirlinesAreBoundByTheirDigitalCode)
{
    // No list and an empty list both mean no restriction on airlines, rather than a condition that
    // nothing could meet.
    EXPECT_TRUE(TdmBsoObjOutResult::KodAviaCondition(nullptr).text.isEmpty());
    EXPECT_TRUE(TdmBsoObjOutResult::KodAviaCondition(IdList(TpdOrg::Class(), {})).text.isEmpty());

    // The code is not a field of the organisation but a value of this parameter, so the parameter
    // has to be saved before its id can be used in the values.
    auto param = MakeOwned(New<TpdOrgParams>());
    param->SetKod(QStringLiteral("KODDIGITAL"));
    param->SetNameRus(QStringLiteral("Цифровой код"));
    param->Save();
    // A code that would end the statement if it were pasted into it.
    const QStringList codes{QStringLiteral("555"), QStringLiteral("1') or ('1'='1")};
    auto *airlines = TPDList::CreateFromDM<TPDList>(session, nullptr, &TpdOrg::Class());
    owned.emplace_back(airlines);
    for (const TpdOrg *org : {ownOrg.get(), supplier.get()}) {
        auto value = MakeOwned(New<TpdOrgParamsValues>());
        value->SetOrgId(org->GetID());
        value->SetOrgParamsId(param->GetID());
        value->SetFvalue(codes.at(org == ownOrg.get() ? 0 : 1));
        value->Save();
        // Loaded by id, unlike the id-only objects of IdList, so the list holds the real
        // organisations.
        airlines->Append()->Load(org->GetID());
    }
    session->Commit();
    // The text holds only numbered placeholders in list order, and the codes travel separately:
    // kod_avia0 carries "555" and kod_avia1 the second code unchanged, quotes included.
    const TBoundCondition condition = TdmBsoObjOutResult::KodAviaCondition(airlines);
    EXPECT_EQ(condition.text, QStringLiteral(" and a.kod_avia in (:kod_avia0, :kod_avia1)"));
    EXPECT_EQ(condition.values.value(QStringLiteral("kod_avia0")).toString(), codes.at(0));
    EXPECT_EQ(condition.values.value(QStringLiteral("kod_avia1")).toString(), codes.at(1));

    // Bound in every section of the movement statement: the blanks of code
    // 555 only.
    Receive(100, 199, 100, Day(1), pdr, mol);
    session->Commit();
    SetAll();
    auto list = MakeOwned(TpdBsoObjMoveResultList::CreateByFilter(session, nullptr, nullptr, nullptr, airlines,
                                                                  QString(), Day(2), Day(31)));
    EXPECT_EQ(Text(Folded(list.get())), Text(QStringList{"100-199/100 | - | - | 100-199/100"}));
    // The same period with the other airline alone: its code matches none of the received blanks,
    // so all four sections come back empty.
    TPDList *onlyOther = TPDList::CreateFromDM<TPDList>(session, nullptr, &TpdOrg::Class());
    owned.emplace_back(onlyOther);
    onlyOther->Append()->Load(supplier->GetID());
    auto none = MakeOwned(TpdBsoObjMoveResultList::CreateByFilter(session, nullptr, nullptr, nullptr, onlyOther,
                                                                  QString(), Day(2), Day(31)));
    EXPECT_EQ(none->GetCount(), 0);
}

// Two periods: in March two receipts and two write-offs of adjacent parts
// of one pack, in April one more write-off; the receipts and write-offs run
// in processes of the flow types the blank settings name.
class BsoSummaryData : public BsoSummaryStatements
{
protected:
    // Saves a process of the given flow type and returns only its id; the object itself is
    // released here, as documents refer to the process by id.
    TObjectID Process(const QString &kod, TObjectID flowType)
    {
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(kod);
        process->SetName(kod);
        process->SetFlowTypeId(flowType);
        process->Save();
        return process->GetID();
    }

    void MakeHistory()
    {
        const TObjectID receiptType = NewFlowType(QStringLiteral("Приход"), 1);
        const TObjectID writeOffType = NewFlowType(QStringLiteral("Списание"), 4);
        const TObjectID receipts = Process(QStringLiteral("BSO_IN"), receiptType);
        const TObjectID writeOffs = Process(QStringLiteral("BSO_WOFF"), writeOffType);
        // A process no document uses. It makes three in the table, so a join without a condition
        // would return each row three times.
        Process(QStringLiteral("OTHER"), NewFlowType(QStringLiteral("Прочее"), 9));
        // All settings are filled first so that none is missing and asked for; then 1 and 4 are
        // replaced by the real flow types. The other way round SetAll would overwrite them.
        SetAll();
        SetBSO1(session, receiptType);
        SetBSO4(session, writeOffType);
        // The receipts are saved by Receive without this process, so it is set afterwards and each
        // document is saved again.
        for (auto *doc : {Receive(100, 199, 100, Day(1), pdr, mol), Receive(300, 349, 50, Day(20), pdr, mol)}) {
            doc->SetFlowProcessInID(receipts);
            doc->Save();
        }
        // Writes off one range of a pack in a document of its own, run in the write-off process,
        // so that the flow type condition finds it.
        const auto writeOff = [&](TDateTime day, TpdBSOObj *pack, const char *range) {
            auto *doc = NewDoc<TpdBSODocOutWOffPdr>(day);
            doc->SetMolSrcID(mol);
            doc->SetFlowProcessInID(writeOffs);
            doc->Save();
            pack->SplitByRange(doc, QString::fromLatin1(range), ownOrg->GetID());
        };
        auto pack = Stored(100, 199);
        writeOff(Day(10), pack.get(), "100-104");
        // Each split leaves a remainder whose parent is the pack just split: 100-199 leaves
        // 105-199, and that leaves 110-199. The next write-off must start from the newest
        // remainder.
        auto rest = Stored(105, 199, pack->GetID());
        writeOff(Day(12), rest.get(), "105-109");
        // The pointer returned by Stored is a temporary that lives until the end of this
        // statement, long enough for the call.
        writeOff(Day(5, 4), Stored(110, 199, rest->GetID()).get(), "110-119");
        session->Commit();
    }
};

TEST_F(BsoSummaryData, MovementSummaryOfEachPeriod)
{
    MakeHistory();
    // The write-offs of the 10th and the 12th have different direct parents but one root, so
    // 100-104 and 105-109 join to ten. Nothing existed before the first, so the opening is empty.
    auto march = MakeOwned(TpdBsoObjMoveResultList::CreateByFilter(session, nullptr, nullptr, nullptr, nullptr,
                                                                   QString(), Day(1), Day(31)));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(Text(Folded(march.get())),
              Text(QStringList{"- | 100-199/100 | 100-109/10 | 110-199/90", "- | 300-349/50 | - | 300-349/50"}));

    // April opens with what March closed with, 110-199/90. The remainder was split only on the
    // 5th, so it still counts on the 1st; ten blanks leave and 80 stay. The untouched pack repeats
    // its balance.
    auto april = MakeOwned(TpdBsoObjMoveResultList::CreateByFilter(session, nullptr, nullptr, nullptr, nullptr,
                                                                   QString(), Day(1, 4), Day(30, 4)));
    EXPECT_EQ(Text(Folded(april.get())),
              Text(QStringList{"110-199/90 | - | 110-119/10 | 120-199/80", "300-349/50 | - | - | 300-349/50"}));

    // Only the chosen types count.
    TPDList *otherType = IdList(TpdBSOType::Class(), {9999});
    auto none = MakeOwned(TpdBsoObjMoveResultList::CreateByFilter(session, nullptr, nullptr, otherType, nullptr,
                                                                  QString(), Day(1), Day(31)));
    EXPECT_EQ(none->GetCount(), 0);

    // A missing setting asks before each section; declining at the second
    // runs nothing.
    SetBSO2(session, TObjectID());
    // The answers are used up in order: yes at the first question, no at the second. Refusing
    // gives an empty list, not null.
    dialogs.answers = {mrYes, mrNo};
    auto declined = MakeOwned(TpdBsoObjMoveResultList::CreateByFilter(session, nullptr, nullptr, nullptr, nullptr,
                                                                      QString(), Day(1), Day(31)));
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(declined->GetCount(), 0);
}

TEST_F(BsoSummaryData, WrittenOffSummaryPerHolder)
{
    MakeHistory();
    // The blanks refer to the type by id, so renaming it after the history is enough to move them
    // to the MCO column.
    type->SetCodeSim(QStringLiteral("MCO 2к"));
    type->Save();
    session->Commit();
    auto march =
        MakeOwned(TpdBsoObjOutResultList::CreateByFilter(session, nullptr, nullptr, nullptr, nullptr, Day(1), Day(31)));
    // Both March write-offs, five blanks each, fall into one row for the person who held the pack;
    // the April one lies outside the period.
    ASSERT_EQ(march->GetCount(), 1);
    EXPECT_EQ(march->OutItem(0)->MolID(), mol);
    EXPECT_EQ(march->OutItem(0)->MCO(), 10);
    EXPECT_EQ(march->OutItem(0)->AWB(), 0);

    TPDList *others = IdList(TpdMol::Class(), {9999});
    auto nobody =
        MakeOwned(TpdBsoObjOutResultList::CreateByFilter(session, nullptr, nullptr, others, nullptr, Day(1), Day(31)));
    EXPECT_EQ(nobody->GetCount(), 0);

    // Without the disposal settings the rows are not multiplied by the
    // number of processes.
    SetBSO4(session, TObjectID());
    SetBSO5(session, TObjectID());
    // One yes is enough to let the report run with both disposal settings cleared.
    dialogs.answers = {mrYes};
    auto unset =
        MakeOwned(TpdBsoObjOutResultList::CreateByFilter(session, nullptr, nullptr, nullptr, nullptr, Day(1), Day(31)));
    ASSERT_EQ(unset->GetCount(), 1);
    EXPECT_EQ(unset->OutItem(0)->MCO(), 10);

    // The questions of the run before are still recorded, so they are cleared for the count below
    // to cover this run alone.
    dialogs.questions.clear();
    dialogs.answers = {mrNo};
    auto declined =
        MakeOwned(TpdBsoObjOutResultList::CreateByFilter(session, nullptr, nullptr, nullptr, nullptr, Day(1), Day(31)));
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(declined->GetCount(), 0);
}

} // namespace

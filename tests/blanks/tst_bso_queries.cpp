// The pack statements: their texts with fixed identifiers and dates, and
// their rows on a small history: two receipts, an issue between two persons
// and a write-off, with presence at the edges of the period, the movement
// sections, the written-off parts by selector and the holder lists.

#include "bso_pack_fixture.h"

namespace {

// Checks the statement builders of the pack data module and the lists loaded through them. The
// text test compares SQL without any history; the other tests call MakeHistory, which leaves packs
// split by an issue and a write-off, and compare the loaded rows as the short strings Rows makes.
// Day(n) appears in the expected texts as the nth of March 2024, so the edges of a period can be
// read from the dates. Filter lists come from ListOf and live in lists until the fixture goes.
class BsoQueries : public BsoPackTest
{
protected:
    void SetUp() override
    {
        BsoPackTest::SetUp();
        dm = static_cast<TSQLpdBSOObj *>(session->GetDMObjectForClass(&TpdBSOObj::Class()));
    }

    // Receipt R1 (day 1, 100-199 to P1/M1), receipt R2 (day 10, 300-399 to
    // the organisation only), issue I1 (day 5, 110-119 from M1 to P2/M2),
    // write-off W (day 15, 150-154 out of 120-199).
    void MakeHistory()
    {
        r1 = Receive(100, 199, 100, Day(1), pdr, mol);
        r2 = Receive(300, 399, 50, Day(10));
        auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, r1));
        auto *issue = NewDoc<TpdBSODocOutPdr>(Day(5));
        issue->SetMolSrcID(mol);
        issue->SetPdrTgtID(TObjectID::fromInt(7101));
        issue->SetMolTgtID(TObjectID::fromInt(7102));
        issue->Save();
        // Cutting 110-119 out of 100-199 closes the parent and leaves three children: 100-109,
        // 110-119 and 120-199.
        packs->Item(0)->SplitByRange(issue, QStringLiteral("110-119"), ownOrg->GetID());
        // The remainder is a record of its own only after the first split, so it is fetched by
        // range and parent before it is split again into 120-149, 150-154 and 155-199.
        auto rest = Stored(120, 199, packs->Item(0)->GetID());
        auto *writeOff = NewDoc<TpdBSODocOutWOffPdr>(Day(15));
        writeOff->SetMolSrcID(mol);
        writeOff->Save();
        rest->SplitByRange(writeOff, QStringLiteral("150-154"), ownOrg->GetID());
    }

    // "label start-end" of the rows, in their order.
    static QStringList Rows(TpdBSOObjList *list)
    {
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdBSOObj *pack = list->Item(i);
            const QString numbers = QStringLiteral("%1-%2").arg(pack->StartNum()).arg(pack->EndNum());
            const QString label = pack->DocTypeForRep().trimmed();
            rows << (label.isEmpty() ? numbers : label + QLatin1Char(' ') + numbers);
        }
        return rows;
    }

    TPDList *ListOf(TPDObject *item)
    {
        auto *list = TPDList::CreateFromDM<TPDList>(session, nullptr, &item->GetClass());
        // The caller gets a bare pointer; without this entry nothing here would own the list.
        lists.emplace_back(list);
        list->AppendObject(item);
        return list;
    }

    TSQLpdBSOObj *dm = nullptr;
    TpdBSODocIn *r1 = nullptr;
    TpdBSODocIn *r2 = nullptr;
    std::vector<TFWPtr<TPDList>> lists;
};

TEST_F(BsoQueries, TextsAreBuiltAsWritten)
{
    // Shared head of the pack statements, cut off with mid() where only the tail matters. Its
    // first column is the constant 0 in place of a key, which is why the presence test finds a
    // null ID on a loaded row.
    const QString columns =
        "select 0  obj_id, a.kod_avia, a.start_num, a.end_num, a.dat_in dat_in, a.dat_create, a.dat_create, "
        "a.dat_out, a.pcount, a.type_id type_id, a.psum_nde, a.currency_id, a.psum_cur, a.kurs, a.doc_in_id, "
        "a.doc_create_id, a.doc_out_id, a.nds, a.range, a.owner, a.changetime, ";
    // The holder columns come from c, the parent pack. Disposals need this because the part that
    // left may have no holder itself.
    EXPECT_EQ(dm->SelectColumns(true, true, "'x'"),
              columns + "c.org_id, c.pdr_id, c.mol_id mol_id, a.parent_id , 'x' doc_type_for_rep ");
    // The Firebird session is of the InterBase kind: labels are cast.
    EXPECT_EQ(dm->Label("'4'"), " cast('4' as varchar(50))");
    // A pack is present if it was created strictly before the date and is still open, or was
    // closed on the date or later. The caller's condition is appended as it stands, so it brings
    // its own leading "and".
    EXPECT_EQ(dm->PresenceSQL(QString(), " and a.org_id = 5", Day(2)),
              columns + "a.org_id, a.pdr_id, a.mol_id mol_id, a.parent_id from bso_obj a, bso_doc b where "
                        "a.doc_create_id = b.doc_id and (( b.status <> 1 and a.doc_out_id is null) or (a.dat_out >= "
                        "'02.03.2024'))and (not ( a.mol_id is null and a.pdr_id is null and a.org_id is null )) and "
                        "a.dat_create < '02.03.2024'  and a.org_id = 5");
    // Both edges of the period count. The test doc_in_id = doc_create_id leaves out the remainders
    // of a split: in MakeHistory 120-199 is created on day 5 but is no receipt.
    EXPECT_EQ(dm->ReceiptsPdrSQL(QString(), Day(1), Day(31)).mid(columns.size()),
              "a.org_id, a.pdr_id, a.mol_id mol_id, a.parent_id ,  cast('2. Поступление' as varchar(50)) "
              "doc_type_for_rep from bso_obj a, bso_doc b where a.doc_create_id = b.doc_id and (( b.status <> 1) or "
              "(a.doc_create_id = b.doc_id and a.dat_out >= '31.03.2024'))and (not ( a.mol_id is null and a.pdr_id "
              "is not null and a.org_id is null )) and a.dat_create <= '31.03.2024' and a.dat_create >= "
              "'01.03.2024' and pdr_id is not null and a.doc_in_id = a.doc_create_id ");
    // A disposal is a part joined to its parent: the parent must be closed and the part created
    // within the period, and the holder tested is the parent's.
    EXPECT_EQ(dm->DisposalsOrgSQL(QString(), Day(1), Day(31)).mid(columns.size()),
              "c.org_id, c.pdr_id, c.mol_id mol_id, a.parent_id ,  cast('3. Выбытие' as varchar(50)) "
              "doc_type_for_rep from bso_obj a, bso_doc b, bso_obj c where a.doc_create_id = b.doc_id and b.status "
              "<> 1 and a.parent_id = c.obj_id and c.dat_out <= '31.03.2024' and c.dat_out >= '01.03.2024' and "
              "c.pdr_id is null and a.dat_create <= '31.03.2024' and a.dat_create >= '01.03.2024' and a.doc_in_id = "
              "a.doc_create_id ");

    auto *org = ownOrg.get();
    const QString written = dm->WrittenOffSQL(nullptr, ListOf(org), 1, ListOf(type.get()), Day(1), Day(31));
    EXPECT_TRUE(written.endsWith(
        "a.parent_id from bso_obj a, bso_doc b, bso_obj c where a.doc_create_id = b.doc_id and b.status <> 1 and "
        "((a.doc_out_id is null and a.doc_create_id = a.doc_in_id) or (a.dat_out >=  '31.03.2024' and "
        "a.doc_create_id = a.doc_in_id ))and a.parent_id = c.obj_id  and c.mol_id is not null and c.mol_id <> 0  and "
        "c.org_id in (" +
        IDToStr(org->GetID()) + ") and c.type_id in (" + IDToStr(type->GetID()) +
        ") and (b.doc_type_id = -3 or b.doc_type_id = -4 or b.doc_type_id = -5 or  b.doc_type_id = -6 or "
        "b.doc_type_id = -7) and a.dat_create >= '01.03.2024' and a.dat_create <= '31.03.2024' "))
        << written.toStdString();
    // Selector 0 keeps only the person list.
    EXPECT_FALSE(
        dm->WrittenOffSQL(nullptr, ListOf(org), 0, ListOf(type.get()), Day(1), Day(31)).contains("c.org_id in"));

    // The holder condition of the caller names the parent in disposals.
    const QString movement = dm->MovementSQL(" and A.mol_id in (7) and a.org_id in (8)", 0, Day(1), Day(31));
    // The condition was passed with a capital A and reaches the disposals as c.mol_id; the
    // lower-case spelling in the movement test is redirected too.
    EXPECT_TRUE(movement.contains("a.doc_in_id = a.doc_create_id  and c.mol_id in (7) and a.org_id in (8) and not "
                                  "(b.mol_src_id is not null and b.mol_tgt_id is not null) "));
    // The bound is the day after the period, 31.03 plus one, so that packs created on the last day
    // stay in the end balance.
    EXPECT_TRUE(movement.contains("a.dat_create < '01.04.2024'  and A.mol_id in (7)"));
    // Sorted by column position: counted along SelectColumns, 3 is a.start_num and 26 the label,
    // so rows with the same start number follow in section order.
    EXPECT_TRUE(movement.endsWith(" order by 3, 26 "));
    EXPECT_EQ(movement.count(" union "), 4);
    EXPECT_EQ(dm->MovementSQL(QString(), 1, Day(1), Day(31)).count("b.mol_tgt_id is not null"), 0);

    const QString byTypes = dm->MovementByTypesSQL(ListOf(type.get()), mol, Day(1), Day(31));
    const QString types = " and a.type_id in (" + IDToStr(type->GetID()) + ")";
    EXPECT_TRUE(byTypes.contains(types + " and a.mol_id = 7002 "));
    EXPECT_TRUE(byTypes.contains(types + " and c.mol_id = 7002 "));
    EXPECT_TRUE(
        byTypes.contains("a.dat_create < '31.03.2024' " + types + " and a.mol_id = 7002  and pdr_id is not null"));
    EXPECT_TRUE(byTypes.endsWith(" order by 21, 5 "));
    // A null list means no restriction, hence an empty text.
    EXPECT_TRUE(TSQLpdBSOObj::MakeInCondition(nullptr, "a.x").isEmpty());
}

TEST_F(BsoQueries, PresenceAtTheEdgesOfItsDate)
{
    MakeHistory();
    const auto presence = [&](TDateTime date) {
        auto list = MakeOwned(TpdBSOObjList::CreateByPresence(session, QString(), date));
        list->Sort("StartNum");
        return Rows(list.get());
    };
    // Created on the day: not yet held on it; split on the day: still held.
    EXPECT_EQ(presence(Day(1)), QStringList());
    EXPECT_EQ(presence(Day(2)), QStringList({"100-199"}));
    // Day 5 is the day of the split. The parent has dat_out 05.03 and passes dat_out >= date,
    // while the children fail dat_create < date; on day 6 both results turn over. The switch
    // therefore lists no blank twice and loses none.
    EXPECT_EQ(presence(Day(5)), QStringList({"100-199"}));
    EXPECT_EQ(presence(Day(6)), QStringList({"100-109", "110-119", "120-199"}));
    // Written-off blanks have no holder.
    EXPECT_EQ(presence(Day(16)), QStringList({"100-109", "110-119", "120-149", "155-199", "300-399"}));
    auto org = MakeOwned(TpdBSOObjList::CreatePresenceOrg(session, QString(), Day(16)));
    EXPECT_EQ(Rows(org.get()), QStringList({"300-399"}));
    auto pdrs = MakeOwned(TpdBSOObjList::CreatePresencePdr(session, " and a.mol_id = 7102", Day(16)));
    EXPECT_EQ(Rows(pdrs.get()), QStringList({"110-119"}));
    EXPECT_TRUE(pdrs->Item(0)->GetID().isNull());
    // A receipt still in work holds nothing.
    Receive(500, 599, 0, Day(1), pdr, mol, FlowStatus::InWork);
    EXPECT_EQ(presence(Day(16)).size(), 5);
}

TEST_F(BsoQueries, MovementSectionsAndPersonMoves)
{
    MakeHistory();
    auto detailed = MakeOwned(TpdBSOObjList::CreateMovement(session, QString(), 1, Day(2), Day(20)));
    // 100-199 was received before the period and opens as a balance; 110-119 is a receipt for one
    // person and a disposal for the other. 120-199 appears nowhere: created on day 5 and split on
    // day 15, it belongs to neither balance.
    EXPECT_EQ(
        Rows(detailed.get()),
        QStringList({"1. Остаток на начало периода 100-199", "4. Остаток на конец периода 100-109",
                     "2. Поступление 110-119", "3. Выбытие 110-119", "4. Остаток на конец периода 110-119",
                     "4. Остаток на конец периода 120-149", "3. Выбытие 150-154", "4. Остаток на конец периода 155-199",
                     "2. Поступление 300-399", "4. Остаток на конец периода 300-399"}));
    // Without the person detail the issue from one person to another is left out.
    auto plain = MakeOwned(TpdBSOObjList::CreateMovement(session, QString(), 0, Day(2), Day(20)));
    EXPECT_FALSE(Rows(plain.get()).contains("2. Поступление 110-119"));
    EXPECT_FALSE(Rows(plain.get()).contains("3. Выбытие 110-119"));
    // The write-off names a source person but no target, so the person-to-person exclusion does
    // not touch it.
    EXPECT_TRUE(Rows(plain.get()).contains("3. Выбытие 150-154"));
    // A holder condition applies to the parent in disposals.
    auto ofMol =
        MakeOwned(TpdBSOObjList::CreateMovement(session, " and a.mol_id = " + IDToStr(mol), 1, Day(2), Day(20)));
    EXPECT_TRUE(Rows(ofMol.get()).contains("3. Выбытие 150-154"));
    EXPECT_FALSE(Rows(ofMol.get()).contains("2. Поступление 110-119"));
    // The document section's edges: the end balance counts the last day.
    auto lastDay = MakeOwned(TpdBSOObjList::CreateMovement(session, QString(), 1, Day(2), Day(15)));
    EXPECT_TRUE(Rows(lastDay.get()).contains("4. Остаток на конец периода 155-199"));
    EXPECT_TRUE(Rows(lastDay.get()).contains("3. Выбытие 150-154"));

    auto byTypes =
        MakeOwned(TpdBSOObjList::CreateMovementByTypes(session, ListOf(type.get()), TObjectID(), Day(2), Day(20)));
    EXPECT_TRUE(Rows(byTypes.get()).contains("3. Выбытие 150-154"));
    EXPECT_TRUE(Rows(byTypes.get()).contains("4 155-199"));

    // Receipts and disposals are listed separately for the organisation's stock and for
    // departments. R1 falls on day 1, outside the period, and nothing was split from 300-399, so
    // the last list is empty.
    auto inOrg = MakeOwned(TpdBSOObjList::CreateInOrgByMol(session, nullptr, Day(2), Day(20)));
    EXPECT_EQ(Rows(inOrg.get()), QStringList({"2. Поступление 300-399"}));
    auto inPdr = MakeOwned(TpdBSOObjList::CreateInPdrByOrg(session, ListOf(ownOrg.get()), Day(2), Day(20)));
    EXPECT_EQ(Rows(inPdr.get()), QStringList({"2. Поступление 110-119"}));
    auto outPdr = MakeOwned(TpdBSOObjList::CreateOutPdrByOrg(session, nullptr, Day(2), Day(20)));
    outPdr->Sort("StartNum");
    EXPECT_EQ(Rows(outPdr.get()), QStringList({"3. Выбытие 110-119", "3. Выбытие 150-154"}));
    auto outOrg = MakeOwned(TpdBSOObjList::CreateOutOrgByMol(session, nullptr, Day(2), Day(20)));
    EXPECT_EQ(outOrg->GetCount(), 0);
}

TEST_F(BsoQueries, WrittenOffPartsBySelector)
{
    MakeHistory();
    const auto written = [&](int selector, TPDList *orgs) {
        auto list =
            MakeOwned(TpdBSOObjList::CreateWrittenOff(session, nullptr, orgs, selector, nullptr, Day(2), Day(20)));
        return Rows(list.get());
    };
    EXPECT_EQ(written(0, nullptr), QStringList({"150-154"}));
    EXPECT_EQ(written(1, nullptr), QStringList({"150-154"}));
    // The parent of 150-154 is held by a person, as selector 1 demands; selector 2 finds no row in
    // this history.
    EXPECT_EQ(written(2, nullptr), QStringList());
    // The organisation list counts only with a selector.
    EXPECT_EQ(written(0, ListOf(supplier.get())), QStringList({"150-154"}));
    EXPECT_EQ(written(1, ListOf(supplier.get())), QStringList());
}

} // namespace

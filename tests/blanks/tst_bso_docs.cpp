// Blank documents of the first generation: the kinds with their fixed types
// and descriptions, numbering through the document type's sequence, the
// re-open refusal, the pack lists and totals, and the period lists of
// receipts and issues with their select texts.

#include "bso_pack_fixture.h"

namespace {

using BsoDocs = BsoPackTest;

// Exercises the blank documents from their fixed type numbers up to the select texts of their
// lists. A document hands out its number from a sequence, holds packs through its object lists and
// passes organisations on to them, while its totals follow those packs. Issues and write-offs get
// their packs by splitting stored ones, so those tests first receive a range and then cut it. The
// sign of the type number decides whether a document belongs to the receipt list or the issue
// list.
struct KindCase
{
    const TPDClass &pdClass;
    // Above zero for receipts, below zero for issues and write-offs, and 0 for the three general
    // kinds, which have no fixed type.
    int type;
    const char *caption;
};

TEST_F(BsoDocs, EveryKindCarriesItsTypeAndCaption)
{
    const KindCase kinds[] = {
        {TpdBSODocInOrg::Class(), 1, "Поступление на организацию"},
        {TpdBSODocInPdr::Class(), 2, "Поступление на подразделение"},
        {TpdBSODocInLievePdr::Class(), 3, "Начальные остатки БСО по подразделению"},
        {TpdBSODocInLieveOrg::Class(), 4, "Начальные остатки БСО по организации"},
        {TpdBSODocInComPdr::Class(), 5, "Оприходование БСО на внутреннее подразделение"},
        {TpdBSODocInComOrg::Class(), 6, "Оприходование на организацию"},
        {TpdBSODocOutPdr::Class(), -1, "Выбытие БСО с подразделения"},
        {TpdBSODocOutOrg::Class(), -2, "Выбытие БСО с организации"},
        {TpdBSODocOutWOffPdr::Class(), -3, "Списание БСО с подразделения"},
        {TpdBSODocOutWOffOrg::Class(), -4, "Списание БСО с организации"},
        {TpdBSODocOutWOffPdrAuto::Class(), -5, "Списание БСО с подразделения"},
        {TpdBSODocOutWOffOrgAuto::Class(), -6, "Списание БСО с организации"},
        {TpdBSODocOutWOffByNum::Class(), -7, "Списание БСО по номерам"},
        {TpdBSODocOutPdrOrg::Class(), -8, "Выбитие БСО на подразделение другой организации"},
        {TpdBSODocIn::Class(), 0, "Поступление БСО"},
        {TpdBSODocOut::Class(), 0, "Выбытие БСО"},
        {TpdBSODoc::Class(), 0, "БСО"},
    };
    for (const KindCase &kind : kinds) {
        // Some captions repeat: -3 and -5 share one, and so do -4 and -6. Only the type number
        // tells the manual write-off from the automatic one.
        auto doc = MakeOwned(static_cast<TpdBSODoc *>(kind.pdClass.Create(session)));
        EXPECT_EQ(doc->DocTypeID(), kind.type) << kind.caption;
        EXPECT_EQ(GetPDClassCaption(kind.pdClass.ClassName()), QString::fromUtf8(kind.caption));
        EXPECT_NE(FindPDClass(kind.pdClass.ClassName()), nullptr);
    }
}

TEST_F(BsoDocs, DescriptionsFollowTheKind)
{
    // Both texts start as "as given", so a kind that leaves its arguments alone can be told from
    // one that clears them. The write-off by numbers below does the former, while the ordinary
    // write-off empties its target.
    auto describe = [](TpdBSODoc *doc) {
        QString src = QStringLiteral("as given");
        QString tgt = QStringLiteral("as given");
        doc->Describe(src, tgt);
        return src + QLatin1Char('|') + tgt;
    };
    auto receipt = MakeOwned(New<TpdBSODocInOrg>());
    receipt->SetOrgID(supplier->GetID());
    // The organisation is the source here and the unset holder shows as "()". The opening balance
    // below puts the same organisation on the target side and leaves the source empty.
    EXPECT_EQ(describe(receipt.get()), supplier->Name() + QStringLiteral("|()"));
    auto lieve = MakeOwned(New<TpdBSODocInLieveOrg>());
    lieve->SetOrgID(supplier->GetID());
    EXPECT_EQ(describe(lieve.get()), QStringLiteral("|") + supplier->Name());
    // Without a target holder the other organisation is the target.
    auto issue = MakeOwned(New<TpdBSODocOutPdr>());
    issue->SetOrgDopID(supplier->GetID());
    EXPECT_EQ(describe(issue.get()), QStringLiteral("()|") + supplier->Name());
    auto writeOff = MakeOwned(New<TpdBSODocOutWOffOrg>());
    writeOff->SetOrgID(ownOrg->GetID());
    EXPECT_EQ(describe(writeOff.get()), ownOrg->Name() + QStringLiteral("|"));
    auto byNumbers = MakeOwned(New<TpdBSODocOutWOffByNum>());
    EXPECT_EQ(byNumbers->DocTypeID(), -7);
    EXPECT_EQ(describe(byNumbers.get()), QStringLiteral("as given|as given"));
    // The trailing space belongs to the expected name of a write-off, which has no target.
    EXPECT_EQ(writeOff->NameIn(), ownOrg->Name() + QStringLiteral(" "));
}

TEST_F(BsoDocs, NumbersComeFromTheDocumentTypesSequence)
{
    auto *doc = NewDoc<TpdBSODocOutWOffPdr>(Day(4));
    const int first = doc->TakeNextNumReg();
    EXPECT_EQ(doc->TakeNextNumReg(), first + 1);
    // ReleaseNumber works on the number the document currently holds, so that number is set first.
    // If the first call gave 5, the second gives 6; after 6 is released the next call gives 6
    // again instead of 7.
    doc->SetNumReg(first + 1);
    doc->ReleaseNumber();
    EXPECT_EQ(doc->TakeNextNumReg(), first + 1);
    doc->SetNumReg(7);
    EXPECT_EQ(doc->GetDocCaption(), QStringLiteral("Списание БСО с подразделения номер 7 от 04.03.2024"));
}

TEST_F(BsoDocs, AutomaticWriteOffsCannotBeReopened)
{
    auto automatic = MakeOwned(New<TpdBSODocOutWOffOrgAuto>());
    EXPECT_FALSE(automatic->CanReopen());
    // The refusal shows an information message, which the fixture records along with the
    // questions. The count is still 1 after the manual write-off, so that one reopens silently.
    EXPECT_EQ(dialogs.questions,
              QStringList({QStringLiteral("Информация: Документ создан автоматически и не может быть открыт.")}));
    auto manual = MakeOwned(New<TpdBSODocOutWOffOrg>());
    EXPECT_TRUE(manual->CanReopen());
    EXPECT_EQ(dialogs.questions.size(), 1);
}

TEST_F(BsoDocs, ReceiptPacksTakeTheirOrganisationByKind)
{
    auto *own = NewDoc<TpdBSODocInPdr>(Day(2));
    own->SetOrgID(supplier->GetID());
    AddPack(own, 100, 109, 0);
    // The same call treats the two kinds differently: packs of the first take the organisation
    // passed in, while packs of the second keep the document's own, the supplier. Both are read
    // back from the database below, so the stored value is what counts.
    ASSERT_TRUE(own->ApplyToPacks(ownOrg->GetID()));
    auto *held = NewDoc<TpdBSODocInComOrg>(Day(2));
    held->SetOrgID(supplier->GetID());
    AddPack(held, 200, 209, 0);
    ASSERT_TRUE(held->ApplyToPacks(ownOrg->GetID()));
    EXPECT_EQ(MakeOwned(TpdBSOObjList::CreateByDocCreate(session, own))->Item(0)->OrgID(), ownOrg->GetID());
    EXPECT_EQ(MakeOwned(TpdBSOObjList::CreateByDocCreate(session, held))->Item(0)->OrgID(), supplier->GetID());
    // A pack without numbers stops the saving.
    auto *incomplete = NewDoc<TpdBSODocInOrg>(Day(2));
    auto *pack = static_cast<TpdBSOObj *>(incomplete->VisibleObjects()->Append());
    pack->SetBSOTypeID(type->GetID());
    // The pack has a type but no start or end number. ApplyToPacks reports this by returning
    // false, and the pack stays without an identifier, so nothing was saved for it.
    EXPECT_FALSE(incomplete->ApplyToPacks(ownOrg->GetID()));
    EXPECT_FALSE(pack->HasID());
}

TEST_F(BsoDocs, ShownPacksReachTheDocumentAndItsTotals)
{
    auto *receipt = NewDoc<TpdBSODocInOrg>(Day(2));
    receipt->SetPCount(77);
    receipt->Save();
    // After the reset no packs are at hand, and the count comes from the stored 77. Once a pack is
    // added the total is worked out from the packs: 100 to 109 makes 10.
    receipt->ResetObjects();
    EXPECT_EQ(receipt->PCount(), 77);
    // The flag is cleared so that only adding the pack can raise it again.
    receipt->SetModified(false);
    TpdBSOObj *pack = AddPack(receipt, 100, 109, 30);
    EXPECT_TRUE(receipt->GetModified());
    EXPECT_EQ(receipt->Objects()->GetCount(), 1);
    EXPECT_EQ(receipt->PCount(), 10);
    EXPECT_DOUBLE_EQ(receipt->PSumCur(), 30);
    // The tax is added on top of the sum: 20 percent of 30 is 6, which makes 36 with tax.
    pack->SetNds(20);
    EXPECT_DOUBLE_EQ(receipt->PSumWithNdsCur(), 36);
    EXPECT_DOUBLE_EQ(receipt->Objects()->Item(0)->PSumNdsCur(), 6);
    ASSERT_TRUE(receipt->ApplyToPacks(ownOrg->GetID()));
    receipt->Save();
    receipt->RefreshObjects();
    EXPECT_EQ(receipt->VisibleObjects()->GetCount(), 1);
    // Deleting from the visible list must also take the pack out of the document's full list,
    // otherwise the totals would go on counting it.
    receipt->VisibleObjects()->DeleteAt(0);
    EXPECT_EQ(receipt->Objects()->GetCount(), 0);

    // An issue shows only its issued parts, and gives them the organisation.
    auto stored = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, Receive(300, 399, 0, Day(2))));
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(3));
    issue->SetPCount(5);
    issue->Save();
    issue->ResetObjects();
    EXPECT_EQ(issue->PCount(), 5);
    // Builds the visible list before the split, so the check after it covers a list that was
    // already open when the parts appeared.
    issue->VisibleObjects();
    // The text cuts two parts out of 300 to 399: 310 to 319 with ten blanks and the single 330,
    // eleven in all. The numbers around them remain as separate parts of the same parent, such as
    // 320 to 329 used below.
    stored->Item(0)->SplitByRange(issue, QStringLiteral("310-319,330"), ownOrg->GetID());
    EXPECT_EQ(issue->VisibleObjects()->GetCount(), 2);
    EXPECT_EQ(issue->PCount(), 11);
    issue->SetIssuedOrg(supplier->GetID());
    auto parts = MakeOwned(TpdBSOObjList::CreateByParent(session, stored->Item(0)));
    int ofSupplier = 0;
    // All parts of the parent are looked at, the remainders too, so a result of 2 shows that only
    // the issued parts changed hands.
    for (int i = 0; i < parts->GetCount(); ++i)
        ofSupplier += parts->Item(i)->OrgID() == supplier->GetID() ? 1 : 0;
    EXPECT_EQ(ofSupplier, 2);
    auto *writeOff = NewDoc<TpdBSODocOutWOffOrg>(Day(4));
    auto rest = Stored(320, 329, stored->Item(0)->GetID());
    rest->SplitByRange(writeOff, QStringLiteral("320"), ownOrg->GetID());
    writeOff->SetIssuedOrg(supplier->GetID());
    // On a write-off SetIssuedOrg does not hand the blanks to the given organisation: the part
    // with number 320 ends up with none at all.
    EXPECT_TRUE(Stored(320, 320, rest->GetID())->OrgID().isNull());
}

TEST_F(BsoDocs, PeriodListsKeepToTheirSign)
{
    auto *early = Receive(100, 109, 0, Day(1));
    auto *late = Receive(200, 209, 0, Day(20));
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(10));
    // A document of the general kind has type 0. It lies inside the period but must turn up in
    // neither list, since one wants types above zero and the other below.
    auto *neither = NewDoc<TpdBSODoc>(Day(10));
    const auto ids = [](TPDList *list) {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << IDToStr(list->GetItem(i)->GetID());
        result.sort();
        return result;
    };
    // The condition is joined to the select text with "and", so a caller that wants no filter
    // still has to pass one that holds for all rows.
    const QString all = QStringLiteral("0=0");
    auto both = MakeOwned(TpdBsoDocInList::CreateByFilter(session, all, TDateTime(), TDateTime()));
    QStringList expected{IDToStr(early->GetID()), IDToStr(late->GetID())};
    expected.sort();
    EXPECT_EQ(ids(both.get()), expected);
    // An empty date leaves that end of the period open. With only the upper bound of day 10 the
    // receipt of day 20 drops out, and with only the lower bound the one of day 1 does.
    auto upTo = MakeOwned(TpdBsoDocInList::CreateByFilter(session, all, TDateTime(), Day(10)));
    EXPECT_EQ(ids(upTo.get()), QStringList({IDToStr(early->GetID())}));
    auto from = MakeOwned(TpdBsoDocInList::CreateByFilter(session, all, Day(10), TDateTime()));
    EXPECT_EQ(ids(from.get()), QStringList({IDToStr(late->GetID())}));
    auto byOrg = MakeOwned(TpdBsoDocInList::CreateByFilter(
        session, QStringLiteral("org_id = ") + IDToStr(ownOrg->GetID()), Day(1), Day(31)));
    // Both receipts lie within the period but carry the supplier as organisation, so the added
    // condition leaves none.
    EXPECT_EQ(byOrg->GetCount(), 0);
    auto out = MakeOwned(TpdBsoDocOutList::CreateByFilter(session, all, Day(1), Day(31)));
    EXPECT_EQ(ids(out.get()), QStringList({IDToStr(issue->GetID())}));
    EXPECT_NE(neither->GetID(), issue->GetID());

    // A receipt loads by identifier whatever its kind's select text filters.
    auto loaded = MakeOwned(New<TpdBSODocInOrg>());
    loaded->Load(late->GetID());
    EXPECT_EQ(loaded->DatReg(), Day(20));
    EXPECT_EQ(loaded->DocTypeID(), 1);
    EXPECT_EQ(loaded->OrgID(), supplier->GetID());

    auto *dm = static_cast<TSQLpdBSODocIn *>(session->GetDMObjectForClass(&TpdBSODocIn::Class()));
    // The texts are compared character by character, including the two spaces after the type
    // condition. An empty start date drops its whole clause instead of leaving a blank date in the
    // text.
    EXPECT_EQ(
        dm->PeriodSQL(QStringLiteral("org_id = 5"), TDateTime(), Day(2)),
        QStringLiteral("SELECT * FROM bso_doc where doc_type_id > 0  and dat_reg <= '02.03.2024' and org_id = 5"));
    EXPECT_EQ(dm->PeriodSQL(QStringLiteral("org_id = 5"), Day(1), Day(2)),
              QStringLiteral("SELECT * FROM bso_doc where doc_type_id > 0  and dat_reg >= '01.03.2024' and dat_reg <= "
                             "'02.03.2024' and org_id = 5"));
    EXPECT_EQ(dm->GetSelectByIDSQL(), QStringLiteral("SELECT * FROM bso_doc where doc_id=:id"));
    // Only the beginning is compared: the flow process condition has to follow the list's own type
    // condition, not replace it.
    EXPECT_TRUE(dm->BuildListWhere(session, "flow_process_in_id", "dat_reg", "num_reg", "doc_id", Day(1), Day(2), 5,
                                   TObjectID(), TObjectID(), dm->GetSelectAllSQL())
                    .startsWith("SELECT * FROM bso_doc where doc_type_id > 0  and flow_process_in_id in "));
}

} // namespace

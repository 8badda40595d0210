// Second-generation lines, packs and documents: the line setters over the
// range edges, the number texts, the receipt, issue and movement applied to
// the packs with their refusals, deleting lines and documents, and the three
// close procedures run through the engine's close.

#include "bso_gen2_fixture.h"

#include "fw_errors.h"
#include "model/flow_registry.h"

namespace {

using BsoGen2Docs = BsoGen2Test;

// Returns the message of the Exception that act throws, or a null QString when act returns
// normally. Comparing the result with a non-empty text therefore proves both that the call was
// refused and by which rule. An exception of another type passes through and fails the test.
QString Failure(const std::function<void()> &act)
{
    try {
        act();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

TEST_F(BsoGen2Docs, LineSettersFollowTheRangeEdges)
{
    // The cases start from the range 100-150, and the count follows as end - start + 1. A start of
    // 148 keeps the end, giving 150 - 148 + 1 = 3, while 149 already pulls the end down to itself.
    // Fractions are rounded (120.6 to 121, 199.4 to 199), a count of 10 sets the end to 100 + 10 -
    // 1 = 109, and a count of 0 or less becomes 1.
    struct Case
    {
        const char *what;
        std::function<void(TpdBSODocLine *)> act;
        double start, end, count;
    };
    const Case cases[] = {
        {"start one below the end", [](TpdBSODocLine *l) { l->SetStartNum(149); }, 149, 149, 1},
        {"start two below the end", [](TpdBSODocLine *l) { l->SetStartNum(148); }, 148, 150, 3},
        {"start beyond the end", [](TpdBSODocLine *l) { l->SetStartNum(170); }, 170, 170, 1},
        {"start rounded", [](TpdBSODocLine *l) { l->SetStartNum(120.6); }, 121, 150, 30},
        {"end", [](TpdBSODocLine *l) { l->SetEndNum(199.4); }, 100, 199, 100},
        {"count", [](TpdBSODocLine *l) { l->SetPCount(10); }, 100, 109, 10},
        {"count 0", [](TpdBSODocLine *l) { l->SetPCount(0); }, 100, 100, 1},
        {"count below 0", [](TpdBSODocLine *l) { l->SetPCount(-5); }, 100, 100, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new document and line per case keep one setter's result from becoming the next one's
        // starting point.
        auto *doc = NewGen2<TpdBSODocNew>(Day(1));
        TpdBSODocLine *line = AddLine(doc, 100, 150);
        ASSERT_EQ(line->PCount(), 51);
        c.act(line);
        EXPECT_EQ(line->StartNum(), c.start);
        EXPECT_EQ(line->EndNum(), c.end);
        EXPECT_EQ(line->PCount(), c.count);
    }
}

TEST_F(BsoGen2Docs, NumberTextsSetLengthAndNumbers)
{
    // A character that is not a digit becomes 0 in its place, so the text keeps its length: the A
    // in "12A4" gives "1204", and the space and the dash in " 0-9" give "0009".
    EXPECT_EQ(NormalizeNumText(QStringLiteral("12A4")), QStringLiteral("1204"));
    EXPECT_EQ(NormalizeNumText(QStringLiteral(" 0-9")), QStringLiteral("0009"));
    auto *doc = NewGen2<TpdBSODocNew>(Day(1));
    doc->SetMolTgtID(keeper);
    auto *line = static_cast<TpdBSODocLine *>(doc->GetLines()->Append());
    line->SetDocTypeID(type->GetID());
    EXPECT_EQ(line->Series(), QStringLiteral("555"));
    // The text sets two things at once: its four characters become the line's number length and
    // its value becomes the number 12. The text read back is the number padded with zeros to that
    // length.
    line->SetStartNumStr(QStringLiteral("0012"));
    EXPECT_EQ(line->LengthNum(), 4);
    EXPECT_EQ(line->StartNum(), 12);
    EXPECT_EQ(line->StartNumStr(), QStringLiteral("0012"));
    line->SetEndNumStr(QStringLiteral("0x20"));
    EXPECT_EQ(line->EndNum(), 20);
    EXPECT_EQ(line->EndNumStr(), QStringLiteral("0020"));
    // "0x20" is normalized to "0020" before it is read, so the end is 20 and the count is 20 - 12
    // + 1 = 9.
    EXPECT_EQ(line->PCount(), 9);
    EXPECT_EQ(line->LengthNum(), 4);
    doc->Save();
    ApplyAll(doc);
    auto packs = MakeOwned(TpdBSOObjNewList::CreateByLine(session, line));
    ASSERT_EQ(packs->GetCount(), 1);
    EXPECT_EQ(packs->Item(0)->StartNumStr(), QStringLiteral("0012"));
    EXPECT_EQ(packs->Item(0)->EndNumStr(), QStringLiteral("0020"));
    EXPECT_EQ(packs->Item(0)->PCount(), 9);
    // A pack's own texts go through its line's length too.
    packs->Item(0)->SetEndNumStr(QStringLiteral("1x"));
    // "1x" normalizes to "10", and the line's length of 4 pads it to "0010".
    EXPECT_EQ(packs->Item(0)->EndNum(), 10);
    EXPECT_EQ(packs->Item(0)->EndNumStr(), QStringLiteral("0010"));
    // The pack does not pull its range together as the line's setters do: with the end below the
    // start the count is simply 10 - 12 + 1 = -1.
    EXPECT_EQ(packs->Item(0)->PCount(), -1);
    // Loading runs no rule: the stored texts and count come back as stored.
    auto loaded = MakeOwned(New<TpdBSODocLine>());
    loaded->Load(line->GetID());
    EXPECT_EQ(loaded->StartNumStr(), QStringLiteral("0012"));
    EXPECT_EQ(loaded->PCount(), 9);
    EXPECT_EQ(loaded->OrgID(), ownOrg->GetID());
    EXPECT_EQ(loaded->PdrID(), store);
}

TEST_F(BsoGen2Docs, HoldersFollowPersonAndDepartmentAndDatRegFillsDatWire)
{
    auto *doc = NewGen2<TpdBSODocMoveNew>(Day(3));
    EXPECT_EQ(doc->DatWire(), Day(3));
    // Setting the person alone fills in the department, the organisation and the holder text of
    // the source side.
    doc->SetMolSrcID(keeper);
    EXPECT_EQ(doc->PdrSrcID(), store);
    EXPECT_EQ(doc->OrgSrcID(), ownOrg->GetID());
    EXPECT_EQ(doc->Src(), QStringLiteral("Склад"));
    // Here the target is given as an organisation without a person, so its text is the
    // organisation's name and the department stays null.
    doc->SetOrgTgtID(supplier->GetID());
    EXPECT_EQ(doc->Tgt(), supplier->Name());
    EXPECT_TRUE(doc->PdrTgtID().isNull());
    doc->SetNumReg(12);
    doc->Save();
    EXPECT_EQ(doc->GetDocInfo(), QStringLiteral("№ 12 от ") + DateToStr(Day(3)));
    EXPECT_EQ(doc->GetNumberValue(), 12);
    // The movement was saved as TpdBSODocMoveNew but is read back through TpdBSODocNew, so its
    // holders and DatWire must survive a load through the other class.
    auto loaded = MakeOwned(New<TpdBSODocNew>());
    loaded->Load(doc->GetID());
    EXPECT_EQ(loaded->DatWire(), Day(3));
    EXPECT_EQ(loaded->MolSrcID(), keeper);
    EXPECT_EQ(loaded->OrgTgtID(), supplier->GetID());
    EXPECT_EQ(TpdBSODocMoveNew::Class().GetClassCaption(), QStringLiteral("Перемещение БСО новое"));
    EXPECT_EQ(TpdBSODocOutNew::Class().GetClassCaption(), QStringLiteral("Выбытие БСО новое"));
    EXPECT_EQ(TpdBSODocNew::Class().GetClassCaption(), QStringLiteral("БСО новое"));
}

TEST_F(BsoGen2Docs, ReceiptLinesMakeExtendAndCutTheirPacks)
{
    TpdBSODocNew *doc = Receive(100, 199);
    // Packs() gives the stored packs as "start-end", with a star on a pack that has an issuing
    // document.
    EXPECT_EQ(Packs(), (QStringList{"100-199"}));
    TpdBSODocLine *line = LineOf(doc);
    EXPECT_EQ(line->MolID(), keeper);

    // Both ends move outwards on a line that already has its pack. Applying again must stretch
    // that pack to 90-210 and not add packs for 90-99 and 200-210.
    line->SetStartNum(90);
    line->SetEndNum(210);
    doc->Save();
    ApplyAll(doc);
    EXPECT_EQ(Packs(), (QStringList{"90-210"}));
    line->SetEndNum(150);
    ApplyAll(doc);
    EXPECT_EQ(Packs(), (QStringList{"90-150"}));

    // Two packs of the line (one issued) cut from the left: the issued one
    // refuses, and nothing of the change stays.
    Issue(95, 99);
    EXPECT_EQ(Packs(), (QStringList{"90-94", "95-99*", "100-150"}));
    // The commit fixes these three packs as the state that the refused change below must leave
    // behind.
    session->Commit();
    // Narrowing to 120-150 would remove 90-94 and 95-99 and cut 100-150 to 120-150. The pack 95-99
    // is issued, so the whole change is refused, including the parts that touch free packs.
    line->SetStartNum(120);
    line->SetEndNum(150);
    EXPECT_EQ(Failure([&] { ApplyAll(doc); }), QStringLiteral("неправильный диапазон, существует движение по №№95-99"));
    EXPECT_EQ(Packs(), (QStringList{"90-94", "95-99*", "100-150"}));
    // A cut that leaves the issued pack alone goes through.
    line->SetStartNum(95);
    line->SetEndNum(140);
    // The line is now 95-140: the free pack 90-94 lies outside it and goes, 95-99 lies inside and
    // stays issued, and 100-150 is cut to 100-140.
    ApplyAll(doc);
    EXPECT_EQ(Packs(), (QStringList{"95-99*", "100-140"}));
}

TEST_F(BsoGen2Docs, IssueCutsThePackAndFreesTheRest)
{
    Receive(100, 199);
    // The issued range lies inside the free pack, so one pack becomes three: the free part on the
    // left, the issued part, and the free part on the right.
    TpdBSODocOutNew *issue = Issue(120, 129);
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "130-199"}));
    TpdBSODocLine *line = LineOf(issue);
    EXPECT_EQ(line->MolID(), keeper);
    // The issued pack can be reached from both sides: through the document that issued it and
    // through the BSOObjOutID of the line that asked for it.
    auto issued = MakeOwned(TpdBSOObjNewList::CreateByDocOut(session, issue));
    ASSERT_EQ(issued->GetCount(), 1);
    EXPECT_EQ(line->BSOObjOutID(), issued->Item(0)->GetID());
    EXPECT_EQ(issued->Item(0)->DocOutDescription(), QStringLiteral(" №%1 от 05.03.2024").arg(issue->NumReg()));
    // Applying again changes nothing.
    ApplyAll(issue);
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "130-199"}));

    Issue(130, 149);
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "130-149*", "150-199"}));

    // Issued or another holder's blanks are no source.
    auto *again = NewGen2<TpdBSODocOutNew>(Day(6));
    again->SetMolSrcID(keeper);
    AddLine(again, 125, 126);
    again->Save();
    EXPECT_EQ(Failure([&] { ApplyAll(again); }), QStringLiteral("Неправильный диапазон №№125 - 126"));
    auto *foreign = NewGen2<TpdBSODocOutNew>(Day(6));
    // The blanks 160-170 are free in pack 150-199, but that pack belongs to keeper, so a document
    // with other as its source person finds nothing.
    foreign->SetMolSrcID(other);
    AddLine(foreign, 160, 170);
    foreign->Save();
    EXPECT_EQ(Failure([&] { ApplyAll(foreign); }), QStringLiteral("Неправильный диапазон №№160 - 170"));
    // Before the receipt's date there is nothing either.
    auto *early = NewGen2<TpdBSODocOutNew>(TDateTime::fromDate(QDate(2024, 2, 1)));
    early->SetMolSrcID(keeper);
    AddLine(early, 160, 170);
    early->Save();
    EXPECT_EQ(Failure([&] { ApplyAll(early); }), QStringLiteral("Неправильный диапазон №№160 - 170"));
    // A line without a series passes the check of any series, but the
    // source pack must be of the line's own series.
    auto *noSeries = NewGen2<TpdBSODocOutNew>(Day(6));
    noSeries->SetMolSrcID(keeper);
    AddLine(noSeries, 160, 170)->SetSeries(QString());
    noSeries->Save();
    // The message differs from the refusals above: this line gets past the range check, which
    // skips an unset series, and fails at the later step that looks up the pack itself.
    EXPECT_EQ(Failure([&] { ApplyAll(noSeries); }), QStringLiteral("Пачка  160-170 не найдена"));
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "130-149*", "150-199"}));
}

TEST_F(BsoGen2Docs, IssueFromTheStartLeavesOneRemainder)
{
    Receive(100, 199);
    // The issue begins where the pack begins, so there is one free remainder on the right and no
    // empty pack on the left. The issue of 170-199 below is the mirror case, with its remainder
    // 130-169 on the left.
    Issue(100, 129);
    EXPECT_EQ(Packs(), (QStringList{"100-129*", "130-199"}));
    Issue(170, 199);
    EXPECT_EQ(Packs(), (QStringList{"100-129*", "130-169", "170-199*"}));
    // A document without a date looks at every date.
    Issue(130, 139, TDateTime());
    EXPECT_EQ(Packs(), (QStringList{"100-129*", "130-139*", "140-169", "170-199*"}));
}

TEST_F(BsoGen2Docs, MovementLeavesTheIssuedPackAndLinksATargetPack)
{
    Receive(100, 199);
    auto *move = Issue<TpdBSODocMoveNew>(120, 129);
    // The range 120-129 appears twice: once as the source pack issued by the movement, and once as
    // a new free pack on the movement's own line.
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "120-129", "130-199"}));
    TpdBSODocLine *line = LineOf(move);
    // A movement's line takes the receiving person as its holder, whereas an issue's line takes
    // the person giving the blanks out.
    EXPECT_EQ(line->MolID(), other);
    auto target = MakeOwned(TpdBSOObjNewList::CreateByLine(session, line));
    ASSERT_EQ(target->GetCount(), 1);
    auto source = MakeOwned(New<TpdBSOObjNew>());
    // The link is held by the target pack: its ChildID is the id of the issued source pack.
    // CreateByChild goes the other way and finds the target from the source.
    source->Load(target->Item(0)->ChildID());
    EXPECT_EQ(source->DocOutID(), move->GetID());
    auto linked = MakeOwned(TpdBSOObjNew::CreateByChild(session, source.get()));
    EXPECT_EQ(linked->GetID(), target->Item(0)->GetID());
    // The target holds the blanks now: the other person can issue them.
    auto *onward = NewGen2<TpdBSODocOutNew>(Day(7));
    onward->SetMolSrcID(other);
    AddLine(onward, 120, 124);
    onward->Save();
    ApplyAll(onward);
    // Filtering by the movement's line leaves the receipt's packs out. Both halves of the split
    // target pack stay on that line.
    EXPECT_EQ(Packs(QStringLiteral("bso_line_id = ") + IDToStr(line->GetID())), (QStringList{"120-124*", "125-129"}));
    // Applying the movement once more makes no second target pack.
    ApplyAll(move);
    // By now the target pack is split and partly issued, so the repeated apply must recognise the
    // range as already delivered even though no single pack 120-129 is left on the line.
    EXPECT_EQ(Packs(QStringLiteral("bso_line_id = ") + IDToStr(line->GetID())), (QStringList{"120-124*", "125-129"}));
}

TEST_F(BsoGen2Docs, DeletingLinesGivesRangesBackAndMerges)
{
    TpdBSODocNew *receipt = Receive(100, 199);
    TpdBSODocOutNew *issue = Issue(120, 129);
    // Two different refusals: the receipt cannot go while it has lines, and its line cannot go
    // while one of its packs is issued.
    EXPECT_EQ(Failure([&] { receipt->Delete(); }), TpdBSODocNew::LinesExistMessage());
    EXPECT_EQ(Failure([&] { LineOf(receipt)->Delete(); }), QStringLiteral("Удаление невозможно"));
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "130-199"}));

    // Deleting the issue's line frees 120-129, which then joins the free packs on both sides,
    // 100-119 and 130-199, into the original pack.
    LineOf(issue)->Delete();
    EXPECT_EQ(Packs(), (QStringList{"100-199"}));
    // This copy is read after the line is gone, so it holds no lines and can be deleted where the
    // receipt above was refused.
    auto reread = MakeOwned(New<TpdBSODocOutNew>());
    reread->Load(issue->GetID());
    reread->Delete();

    // A movement's line: its target pack goes, the source is freed.
    auto *move = Issue<TpdBSODocMoveNew>(150, 159);
    EXPECT_EQ(Packs(), (QStringList{"100-149", "150-159*", "150-159", "160-199"}));
    LineOf(move)->Delete();
    EXPECT_EQ(Packs(), (QStringList{"100-199"}));
}

TEST_F(BsoGen2Docs, DeletingAnIssueFreesAndMergesWhatItIssued)
{
    Receive(100, 199);
    TpdBSODocOutNew *issue = Issue(120, 129);
    session->Commit();
    // The issue's line goes by itself, its pack still issued.
    Direct(QStringLiteral("delete from bso_doc_line where doc_id = ") + IDToStr(issue->GetID()));
    auto reread = MakeOwned(New<TpdBSODocOutNew>());
    reread->Load(issue->GetID());
    reread->Delete();
    EXPECT_EQ(Packs(), (QStringList{"100-199"}));
}

TEST_F(BsoGen2Docs, NarrowingAnIssueLineGivesTheRestBack)
{
    Receive(100, 199);
    TpdBSODocOutNew *issue = Issue(120, 139);
    TpdBSODocLine *line = LineOf(issue);
    line->SetEndNum(129);
    // No explicit apply follows the narrowing: BeforeSave and Save have to hand 130-139 back,
    // which joins 140-199 to give 130-199, and total the document anew to 10 blanks.
    issue->BeforeSave();
    issue->Save();
    EXPECT_EQ(Packs(), (QStringList{"100-119", "120-129*", "130-199"}));
    EXPECT_EQ(issue->PCount(), 10);
}

TEST_F(BsoGen2Docs, BeforeSaveTotalsTheLinesAndDropsEmptyOnes)
{
    auto *doc = NewGen2<TpdBSODocNew>(Day(1));
    doc->SetMolTgtID(keeper);
    AddLine(doc, 100, 109, 2)->SetCostOld(1.5);
    doc->GetLines()->Append();
    AddLine(doc, 200, 204, 3);
    // The first Save stores the lines, so that BeforeSave has stored lines to apply. The second
    // Save writes the document with the totals that BeforeSave worked out.
    doc->Save();
    doc->BeforeSave();
    doc->Save();
    EXPECT_EQ(doc->GetLines()->GetCount(), 2);
    // The count is 10 + 5 = 15 and the sum 10 * 2 + 5 * 3 = 35. The old sum is 10 * 1.5 = 15,
    // since the second line was given no old cost.
    EXPECT_EQ(doc->PCount(), 15);
    EXPECT_EQ(doc->PSum(), 35);
    EXPECT_EQ(doc->PSumOld(), 15);
    // The stored lines with numbers were applied.
    EXPECT_EQ(Packs(), (QStringList{"100-109", "200-204"}));
    session->Commit();
    EXPECT_EQ(Scalar("select count(*) from bso_doc_line where doc_id = " + IDToStr(doc->GetID())).toInt(), 2);
}

TEST_F(BsoGen2Docs, OnlyLinesTakingBlanksOutKeepARangeFromJoining)
{
    Receive(100, 199);
    session->Commit();
    // The receipt's own line covers 100-119 but brings blanks in, so it does not count.
    EXPECT_TRUE(NoLinesInRange(session, 100, 119));
    auto *issue = NewGen2<TpdBSODocOutNew>(Day(5));
    issue->SetMolSrcID(keeper);
    AddLine(issue, 100, 119);
    issue->Save();
    session->Commit();
    EXPECT_FALSE(NoLinesInRange(session, 100, 119));
    EXPECT_FALSE(NoLinesInRange(session, 105, 110));
    EXPECT_TRUE(NoLinesInRange(session, 115, 125));
}

TEST_F(BsoGen2Docs, PickingAPackTakesItsRangeAndIssuesIt)
{
    Receive(100, 199);
    Issue(150, 159);
    auto free = MakeOwned(TpdBSOObjNewList::CreateFreeByMolPdr(session, Day(5), store, keeper));
    ASSERT_EQ(Rows(free.get()), (QStringList{"100-149", "160-199"}));
    auto *issue = NewGen2<TpdBSODocOutNew>(Day(6));
    issue->SetMolSrcID(keeper);
    // Picking a pack issues it at once, and a pack can name only a stored document as its issuer,
    // so the document is saved before the line picks.
    issue->Save();
    auto *line = static_cast<TpdBSODocLine *>(issue->GetLines()->Append());
    line->SetStartNum(170);
    line->SetEndNum(250);
    // The line's 170-250 is fitted to the picked pack 160-199: the start lies inside and stays,
    // the end is cut to 199. The series and the document type come over from the pack.
    line->SetBSOObjID(free->Item(1)->GetID());
    EXPECT_EQ(line->StartNum(), 170);
    EXPECT_EQ(line->EndNum(), 199);
    EXPECT_EQ(line->Series(), QStringLiteral("555"));
    EXPECT_EQ(line->DocTypeID(), type->GetID());
    // Until the document is saved, the whole picked pack counts as issued. BeforeSave and Save
    // then cut it to the line's 170-199 and free 160-169.
    EXPECT_EQ(Packs(), (QStringList{"100-149", "150-159*", "160-199*"}));
    issue->BeforeSave();
    issue->Save();
    EXPECT_EQ(Packs(), (QStringList{"100-149", "150-159*", "160-169", "170-199*"}));
}

TEST_F(BsoGen2Docs, CloseProceduresAreRegistered)
{
    TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
    // Processes refer to these procedures by name, as the Process calls in the next test do, so a
    // changed name would cut a process off from its procedure.
    const struct
    {
        const char *name;
        const char *caption;
        const TPDClass *pdClass;
    } procs[] = {
        {"CreateBsoObj", "Создание пачек БСО приход", &TpdBSODocNew::Class()},
        {"CreateBsoObjOut", "Создание пачек БСО списание", &TpdBSODocOutNew::Class()},
        {"CreateBsoObjMove", "Создание пачек БСО перемещение", &TpdBSODocMoveNew::Class()},
    };
    for (const auto &proc : procs) {
        const int index = factory->IndexOf(QString::fromUtf8(proc.name));
        ASSERT_GE(index, 0) << proc.name;
        EXPECT_EQ(factory->Item(index)->Caption, QString::fromUtf8(proc.caption));
        EXPECT_EQ(factory->Item(index)->PDClass, proc.pdClass);
        EXPECT_EQ(factory->Item(index)->Revision, QStringLiteral("$Revision:1.0$"));
    }
}

TEST_F(BsoGen2Docs, ClosingThroughTheEngineAppliesEveryLine)
{
    TFWPtr<TpdProcessIn> in(Process("BSOIN", "TpdBSODocNew", "CreateBsoObj"));
    TFWPtr<TpdProcessIn> out(Process("BSOOUT", "TpdBSODocOutNew", "CreateBsoObjOut"));
    TFWPtr<TpdProcessIn> move(Process("BSOMOVE", "TpdBSODocMoveNew", "CreateBsoObjMove"));

    auto *receipt = NewGen2<TpdBSODocNew>(Day(1), FlowStatus::InWork);
    receipt->SetFlowProcessInID(in->GetID());
    receipt->SetMolTgtID(keeper);
    AddLine(receipt, 100, 199);
    AddLine(receipt, 300, 349);
    receipt->Save();
    session->Commit();
    // Saving alone makes no packs; they come from the procedure that the close runs.
    EXPECT_TRUE(Packs().isEmpty());
    ASSERT_TRUE(receipt->Close());
    EXPECT_EQ(Packs(), (QStringList{"100-199", "300-349"}));
    // Re-opened and closed again, the receipt keeps one pack per line.
    receipt->Open();
    EXPECT_EQ(receipt->ProcessStatusID(), FlowStatus::InWork);
    ASSERT_TRUE(receipt->Close());
    EXPECT_EQ(Packs(), (QStringList{"100-199", "300-349"}));

    // The issue closes through a document loaded as the base class.
    auto *issue = NewGen2<TpdBSODocOutNew>(Day(2), FlowStatus::InWork);
    issue->SetFlowProcessInID(out->GetID());
    issue->SetMolSrcID(keeper);
    AddLine(issue, 110, 119);
    issue->Save();
    session->Commit();
    auto asBase = MakeOwned(New<TpdBSODocNew>());
    asBase->Load(issue->GetID());
    // The object is a TpdBSODocNew, yet the blanks are issued: the procedure named by the
    // document's process decides what the close does, not the C++ class of the object.
    ASSERT_TRUE(asBase->Close());
    EXPECT_EQ(Packs(), (QStringList{"100-109", "110-119*", "120-199", "300-349"}));

    // This movement is even created as a TpdBSODocNew and becomes one through its process alone.
    // Its range starts where the pack starts, so one free remainder, 310-349, is left.
    auto *moving = NewGen2<TpdBSODocNew>(Day(3), FlowStatus::InWork);
    moving->SetFlowProcessInID(move->GetID());
    moving->SetMolSrcID(keeper);
    moving->SetMolTgtID(other);
    AddLine(moving, 300, 309);
    moving->Save();
    session->Commit();
    ASSERT_TRUE(moving->Close());
    EXPECT_EQ(Packs(QStringLiteral("start_num >= 300")), (QStringList{"300-309*", "300-309", "310-349"}));

    // A failing line fails the close; the lines before it are undone with it.
    auto *bad = NewGen2<TpdBSODocOutNew>(Day(4), FlowStatus::InWork);
    bad->SetFlowProcessInID(out->GetID());
    bad->SetMolSrcID(keeper);
    // The first line could be issued from 120-199, but no pack holds 500-509. After the rollback
    // the packs must equal the list taken before, which shows that nothing of the good line was
    // kept.
    AddLine(bad, 120, 129);
    AddLine(bad, 500, 509);
    bad->Save();
    session->Commit();
    const QStringList before = Packs();
    EXPECT_EQ(Failure([&] { bad->Close(); }), QStringLiteral("Неправильный диапазон №№500 - 509"));
    session->Rollback();
    EXPECT_EQ(Packs(), before);

    // Without lines nothing changes.
    auto *empty = NewGen2<TpdBSODocNew>(Day(5), FlowStatus::InWork);
    empty->SetFlowProcessInID(in->GetID());
    empty->Save();
    session->Commit();
    ASSERT_TRUE(empty->Close());
    EXPECT_EQ(Packs(), before);
}

} // namespace

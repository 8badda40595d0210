// The inventory tables and their mappers on Firebird: a new database's
// tables match the declarations, the statements the mappers build (their
// exact texts and the rows they find), documents and lines stored and read
// back, the display texts, and the holder pairs of an idle document.

#include "inventory_fixture.h"

#include "sql/sql_object.h"
#include "sql/sql_session.h"

namespace {

// Checks the inventory mappers from both ends: the SQL text they build, and the rows and objects
// that come back after a save. Mappers are reached through a probe object of the document class,
// while the behaviour tests work on documents made by the base fixture. Where the database itself
// matters, a test commits and then reads or changes the tables with plain SQL, past the setters of
// the objects. The working period is a shared setting that both filters lists and blocks saves, so
// the moment at which a test sets it matters.
class TmcStorage : public InventoryTest
{
protected:
    template<class M>
    M *MapperOf(const TPDClass &pdClass)
    {
        // The probe object is kept until the test ends, because the mapper returned here is
        // obtained from it and is used after this call.
        probes.push_back(MakeOwned(pdClass.Create(session)));
        // The result is null when the class is served by a mapper of another type, and the tests
        // use this to check the pairing.
        return dynamic_cast<M *>(probes.back()->GetDMObject());
    }

    // Saves a contract of the counterparty and returns its ID. As the display test shows, type 2
    // is worded as a contract and type 0 as an appendix, which may name a parent contract.
    TObjectID NewContract(int typeZap, const QString &num, TDateTime dat, TObjectID parent = TObjectID(),
                          TObjectID currency = BYN)
    {
        auto contract = MakeOwned(New<TpdContract>());
        contract->SetTypeZap(typeZap);
        contract->SetNumContract(num);
        contract->SetDat(dat);
        contract->SetParentId(parent);
        contract->SetOrgID(counterparty);
        contract->SetCurrencyID(currency);
        contract->Save();
        return contract->GetID();
    }

    std::vector<TFWPtr<TPDObject>> probes;
};

} // namespace

TEST_F(TmcStorage, NewDatabaseTablesMatchTheMappersDeclarations)
{
    for (const TPDClass *pdClass : {&TpdTmcDoc::Class(), &TpdTmcDocOutPostingOrder::Class(), &TpdTmcDocDetail::Class(),
                                    &TpdTmcOborot::Class(), &TpdTmcReasonWoff::Class(), &TpdTmcKoefDopParams::Class(),
                                    &TpdTmcTechKartDoc::Class(), &TpdTmcTechKartLine::Class()}) {
        auto object = MakeOwned(pdClass->Create(session));
        auto *mapper = dynamic_cast<TSQLObjectBase *>(object->GetDMObject());
        // A null mapper has to stop the test here, before the structure check uses it.
        ASSERT_NE(mapper, nullptr) << pdClass->ClassName().toStdString();
        QStringList ddl;
        QStringList info;
        // The synchronisation lists the statements needed to bring the table in line with the
        // declaration. An empty list means that they already agree; otherwise the statements are
        // printed as the failure text.
        static_cast<TSQLSession *>(session)->SyncTableStructure(mapper, &ddl, &info);
        EXPECT_TRUE(ddl.isEmpty()) << ddl.join(QLatin1Char('\n')).toStdString();
    }
    // One mapper serves the document classes, another the production orders.
    EXPECT_NE(MapperOf<TdmTmcDoc>(TpdTmcDocOut::Class()), nullptr);
    EXPECT_NE(MapperOf<TdmTmcDoc>(TpdTmcDocOutPosting::Class()), nullptr);
    // The production order has a mapper type of its own, although its lines use the same detail
    // mapper as other documents.
    EXPECT_NE(MapperOf<TdmTmcDocOrder>(TpdTmcDocOutPostingOrder::Class()), nullptr);
    EXPECT_NE(MapperOf<TdmTmcDocDetail>(TpdTmcDocOutDetail::Class()), nullptr);
    EXPECT_NE(MapperOf<TdmTmcDocDetail>(TpdTmcDocOutPostingDetail::Class()), nullptr);
}

TEST_F(TmcStorage, MappersBuildTheirStatementsAsWritten)
{
    auto *docs = MapperOf<TdmTmcDoc>(TpdTmcDoc::Class());
    // The select part is taken from the mapper, so the comparisons below fix only the conditions
    // that are added to it.
    const QString select = docs->GetSelectAllSQL();
    // The period must be set before the statement is built, as its two dates end up in the text.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_EQ(docs->OpenInWorkPeriodSQL(QStringLiteral("x = 1")),
              select +
                  QStringLiteral(" where 0=0 and dat_reg >= '%1' and  dat_reg <= '%2' and x = 1")
                      .arg(session->DateToStrSession(Day(2026, 3, 1)), session->DateToStrSession(Day(2026, 3, 31))));
    EXPECT_EQ(docs->OpenByPeriodStatusSQL(Day(2026, 3, 1), Day(2026, 3, 31)),
              select +
                  QStringLiteral(" where dat_reg <= '%2' and  dat_reg >= '%1' and (  process_status_id = 4"
                                 " or process_status_id = 3)")
                      .arg(session->DateToStrSession(Day(2026, 3, 1)), session->DateToStrSession(Day(2026, 3, 31))));
    // The condition begins with "and", so it can only be appended to an existing condition;
    // callers with none of their own put 0=0 in front.
    EXPECT_EQ(TpdTmcDocList::GetTreeCondition(session, TObjectID::fromInt(-13017)),
              QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = -13017)"));
    auto *lines = MapperOf<TdmTmcDocDetail>(TpdTmcDocDetail::Class());
    // The flag decides whether consumed lines are included: true lists all lines of the document,
    // false only those with a quantity above zero.
    EXPECT_EQ(lines->OpenByDocSQL(TObjectID::fromInt(7), true),
              lines->GetSelectAllSQL() + QStringLiteral(" where tmc_doc_id = 7"));
    EXPECT_EQ(lines->OpenByDocSQL(TObjectID::fromInt(7), false),
              lines->GetSelectAllSQL() + QStringLiteral(" where tmc_doc_id = 7 and kol>0 "));
    auto *reasons = MapperOf<TdmTmcReasonWoff>(TpdTmcReasonWoff::Class());
    EXPECT_EQ(reasons->OpenByKodSQL(12), reasons->GetSelectAllSQL() + QStringLiteral(" where kod = 12"));
}

TEST_F(TmcStorage, DocumentListsFindByPeriodStatusAndWorkPeriod)
{
    struct Row
    {
        TDateTime datReg;
        TObjectID status;
    };
    // Only the first two rows fit both the period and the status, the second lying on the last day
    // of March. The third has the wrong status, and the last two fall one day outside on either
    // side.
    const Row rows[] = {
        {Day(2026, 3, 5), FlowStatus::Exported}, {Day(2026, 3, 31), FlowStatus::Queued},
        {Day(2026, 3, 6), FlowStatus::InWork},   {Day(2026, 4, 1), FlowStatus::Exported},
        {Day(2026, 2, 28), FlowStatus::Queued},
    };
    QList<TObjectID> ids;
    for (const Row &row : rows) {
        auto doc = NewDoc();
        // The written date is set first. A registration date earlier than the written one would
        // raise a warning and move the written date.
        doc->SetDat(row.datReg);
        doc->SetDatReg(row.datReg);
        doc->SetProcessStatusID(row.status);
        doc->Save();
        ids << doc->GetID();
    }
    auto found = MakeOwned(TpdTmcDocList::CreateByPeriodStatus(session, Day(2026, 3, 1), Day(2026, 3, 31)));
    QList<TObjectID> got;
    for (int i = 0; i < found->GetCount(); ++i)
        got << found->Item(i)->GetID();
    // Sorting by ID makes the comparison independent of the order in which the rows come. The
    // expected list relies on IDs growing as the documents are saved.
    std::sort(got.begin(), got.end(), [](TObjectID a, TObjectID b) { return a.raw() < b.raw(); });
    EXPECT_EQ(got, (QList<TObjectID>{ids[0], ids[1]}));

    // The working period is narrowed only after all rows are stored, because saving a document
    // registered outside it is refused.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    auto inPeriod = MakeOwned(TpdTmcDocList::CreateInWorkPeriod(
        session, QStringLiteral("0=0") + TpdTmcDocList::GetTreeCondition(session, TObjectID::fromInt(-1))));
    EXPECT_EQ(inPeriod->GetCount(), 0) << "no process of these hangs under the root";
    auto all = MakeOwned(TpdTmcDocList::CreateInWorkPeriod(session, QStringLiteral("0=0")));
    // The work period list ignores the status, so the document in work counts too: 5, 6 and 31
    // March give 3.
    EXPECT_EQ(all->GetCount(), 3);
}

TEST_F(TmcStorage, DocumentAndLinesAreStoredAndReadBack)
{
    auto doc = NewDoc(11);
    doc->SetOrgId(counterparty);
    doc->SetNumReg(QStringLiteral("R-1"));
    doc->SetSubRepTgt(QStringLiteral("T"));
    doc->TypeOpl()->SetValueIndex(2);
    doc->SetX(3);
    doc->SetCourse(1.5);
    TpdTmcDocDetail *line = AddLine(doc.get(), copper, 2, 10);
    // With this mark the VAT is added to the sum: 20 percent of 20 is 4. The bolt line has no
    // rate, so the totals are 25 without VAT and 29 with it.
    line->SetRedirect(1);
    line->SetRateNDS(20);
    AddLine(doc.get(), bolt, 1, 5);
    doc->RecalcTotals();
    doc->Save();
    session->Commit();
    // Course 1.5 times the copper line's sum of 20 gives 30.
    EXPECT_EQ(
        Scalar(QStringLiteral("select psum_nde from tmc_doc_detail where tmc_id = %1").arg(IDToStr(copper))).toDouble(),
        30)
        << "the rate times the sum";
    // References that were not set must be stored as null, not as zero.
    EXPECT_EQ(
        Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_id = %1 and tmc_doc_detail_id_id is null and "
                                                              "fin_ent_account_line_id is null")
                                                   .arg(IDToStr(doc->GetID()))),
        2);

    auto back = Reloaded(doc->GetID());
    EXPECT_EQ(back->NumReg(), QStringLiteral("R-1"));
    EXPECT_EQ(back->OrgId(), counterparty);
    EXPECT_EQ(back->SubRepTgt(), QStringLiteral("T"));
    EXPECT_EQ(back->TypeOpl()->ValueIndex(), 2);
    EXPECT_EQ(back->X(), 3);
    EXPECT_DOUBLE_EQ(back->PSum(), 25);
    EXPECT_DOUBLE_EQ(back->PSumNDS(), 4);
    EXPECT_DOUBLE_EQ(back->PSumTotal(), 29);
    EXPECT_DOUBLE_EQ(back->GetListDetail()->SumPsum(), 25);
    EXPECT_DOUBLE_EQ(back->GetListDetail()->SumPSumTotal(), 29);
    // The order of the lines read back is not assumed, so the marks are added up: one line has 1,
    // the other 0.
    EXPECT_EQ(back->GetListDetail()->Item(0)->Redirect() + back->GetListDetail()->Item(1)->Redirect(), 1);

    // A consumed line appears among the issue lines only.
    auto *out = static_cast<TpdTmcDocDetail *>(back->GetListDetail()->Append());
    // The line is filled in loading mode and then marked as modified by hand, so that Save writes
    // it with its quantity of -1.
    out->SetLoading(true);
    out->SetTmcId(bolt);
    out->SetKol(-1);
    out->SetLoading(false);
    out->SetModified(true);
    back->Save();
    // The cached lists are dropped, so the next calls read the lines from the database. Without
    // this the appended line would still be in the list in memory.
    back->FreeDetailLists();
    EXPECT_EQ(back->GetListDetail()->GetCount(), 2);
    EXPECT_EQ(back->ListDetailIn()->GetCount(), 2);
    ASSERT_EQ(back->ListDetailOut()->GetCount(), 1);
    EXPECT_NE(dynamic_cast<TpdTmcDocOutDetail *>(back->ListDetailOut()->Item(0)), nullptr);
    // The same row is loaded as an issue here. This class does not filter by quantity, so 2
    // received lines and 1 consumed line give 3.
    auto issue = Reloaded<TpdTmcDocOut>(doc->GetID());
    EXPECT_EQ(issue->GetListDetail()->GetCount(), 3) << "an issue lists every line";
}

TEST_F(TmcStorage, DisplayTextsNameTheHoldersAndTheContract)
{
    auto doc = NewDoc();
    doc->SetNum(15);
    EXPECT_EQ(doc->GetDocCaption(), QStringLiteral("№ 15 от 10.03.2026"));
    EXPECT_EQ(doc->GetSupplierName(), QString());
    doc->SetMolSrcId(cashier);
    EXPECT_EQ(doc->GetSupplierName(), QStringLiteral("Касса(Иванов)"));
    doc->SetMolTgtId(keeper);
    EXPECT_EQ(doc->GetRecipientName(), QStringLiteral("Склад(Петров)"));
    doc->SetOrgId(counterparty);
    // Once an organisation is set, it replaces the source holder as the supplier of a receipt. The
    // recipient remains the target holder.
    EXPECT_EQ(doc->GetSupplierName(), doc->Org()->Name());
    EXPECT_FALSE(doc->Org()->Name().isEmpty());
    EXPECT_EQ(doc->GetRecipientName(), QStringLiteral("Склад(Петров)"));

    EXPECT_EQ(doc->ContractName(), QString());
    const TObjectID contract = NewContract(2, QStringLiteral("Д-7"), Day(2026, 1, 15));
    const TObjectID appendix = NewContract(0, QStringLiteral("3"), Day(2026, 2, 1), contract);
    // An appendix without a parent, for the case where there is no contract text to put in front.
    const TObjectID loose = NewContract(0, QStringLiteral("4"), Day(2026, 2, 2));
    doc->SetContractId(contract);
    EXPECT_EQ(doc->ContractName(), QStringLiteral("Дог.№ Д-7 от 15.01.2026"));
    doc->SetContractId(appendix);
    EXPECT_EQ(doc->ContractName(), QStringLiteral("Дог.№ Д-7 от 15.01.2026 Прил.№ 3 от 01.02.2026"));
    doc->SetContractId(loose);
    EXPECT_EQ(doc->ContractName(), QStringLiteral("Прил.№ 4 от 02.02.2026"));
    // The name is derived from the contract, so assigning a text has no effect on the link. Only
    // an empty text does something: it clears the contract.
    doc->SetContractName(QStringLiteral("x"));
    EXPECT_EQ(doc->ContractId(), loose);
    doc->SetContractName(QString());
    EXPECT_TRUE(doc->ContractId().isNull());
    // The contract is set again because the empty name has just removed it; otherwise the last
    // check would pass without testing anything.
    doc->SetContractId(contract);
    doc->SetOrgId(own);
    EXPECT_TRUE(doc->ContractId().isNull()) << "another organisation drops the contract";
}

TEST_F(TmcStorage, HolderPairsFollowOnAnIdleDocumentOnly)
{
    auto doc = NewDoc();
    doc->SetMolSrcId(cashier);
    // Choosing a person fills in that person's department.
    EXPECT_EQ(doc->PdrSrcId(), department);
    // Setting the department the person already belongs to must not clear the person.
    doc->SetPdrSrcId(department);
    EXPECT_EQ(doc->MolSrcId(), cashier);
    doc->SetPdrSrcId(store);
    EXPECT_TRUE(doc->MolSrcId().isNull()) << "a department that is not the person's";
    // The target side follows the same rules: the keeper brings the store, and another department
    // then drops the keeper.
    doc->SetMolTgtId(keeper);
    EXPECT_EQ(doc->PdrTgtId(), store);
    doc->SetPdrTgtId(department);
    EXPECT_TRUE(doc->MolTgtId().isNull());
    EXPECT_EQ(doc->PdrTgtId(), department);

    // A stored mismatch is read as it is.
    doc->SetMolSrcId(cashier);
    doc->Save();
    // The commit makes the saved row available to the direct update that follows.
    session->Commit();
    // Plain SQL goes round the setters, which would never leave such pairs: the cashier with the
    // store, and the keeper with the other department.
    Direct(QStringLiteral("update tmc_doc set pdr_src_id = %1, mol_tgt_id = %2 where tmc_doc_id = %3")
               .arg(IDToStr(store), IDToStr(keeper), IDToStr(doc->GetID())));
    // Loading must not apply the pairing rules, or opening an old document would silently change
    // its holders.
    auto back = Reloaded(doc->GetID());
    EXPECT_EQ(back->PdrSrcId(), store);
    EXPECT_EQ(back->MolSrcId(), cashier);
    EXPECT_EQ(back->MolTgtId(), keeper);
    EXPECT_EQ(back->PdrTgtId(), department);
}

TEST_F(TmcStorage, RegistrationDateMovesTheWrittenDateBackWithAWarning)
{
    auto doc = NewDoc();
    // The new document is written on 10 March, so registration on the 12th is in order: no
    // warning, and only the wire date follows.
    doc->SetDatReg(Day(2026, 3, 12));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(doc->Dat(), Day(2026, 3, 10));
    EXPECT_EQ(doc->DatWire(), Day(2026, 3, 12));
    // The 8th is before the written date of the 10th, so the user is warned and both the written
    // and the wire date move back to the 8th.
    doc->SetDatReg(Day(2026, 3, 8));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].endsWith(
        QStringLiteral("Дата регистрации не может быть меньше даты выписки \r\nдокумента ")));
    EXPECT_EQ(doc->Dat(), Day(2026, 3, 8));
    EXPECT_EQ(doc->DatWire(), Day(2026, 3, 8));

    auto issue = NewDoc<TpdTmcDocOut>(12);
    issue->SetDatReg(Day(2026, 3, 1));
    EXPECT_EQ(issue->Dat(), Day(2026, 3, 10)) << "an issue only stores the date";
    EXPECT_EQ(issue->DatReg(), Day(2026, 3, 1));
    // The count is still 1, the warning from the receipt above, so the issue added none.
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(TmcStorage, SavingOutsideTheWorkingPeriodIsRefused)
{
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    // An empty date passes as being within the period, and the last day of the period still
    // belongs to it.
    EXPECT_TRUE(TpdTmcDoc::IsInWorkPeriod(TDateTime()));
    EXPECT_TRUE(TpdTmcDoc::IsInWorkPeriod(Day(2026, 3, 31)));
    EXPECT_FALSE(TpdTmcDoc::IsInWorkPeriod(Day(2026, 4, 1)));
    EXPECT_FALSE(TpdTmcDoc::IsInWorkPeriod(Day(2026, 2, 28)));
    auto doc = NewDoc();
    // It is the registration date that decides: the written date of 10 March lies within the
    // period, yet the save is refused.
    doc->SetDatReg(Day(2026, 4, 2));
    EXPECT_EQ(ErrorOf([&] { doc->Save(); }), QStringLiteral("Документ не попадает в рабочий период"));
    // A refused save leaves no trace, neither an ID on the object nor a row in the table.
    EXPECT_FALSE(doc->HasID());
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc"), QStringLiteral("0=0")), 0);
    // A date of -1 stands for an end that is not set. The same document, unchanged, can then be
    // saved, which shows that the refusal did not spoil the object.
    SetDateWPeriod(Day(2026, 3, 1), TDateTime(-1));
    EXPECT_TRUE(TpdTmcDoc::IsInWorkPeriod(Day(2030, 1, 1))) << "an unset end is open";
    doc->Save();
    EXPECT_TRUE(doc->HasID());
}

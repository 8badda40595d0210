// The first-generation exports: a primary document per organisation and
// contract, a detail per currency and article, the VAT detail only when the
// VAT article is set and the procedure asks for it, the balance accounts of
// the "New" variants, and the whole-document cash exports.

#include "exports_fixture.h"

#include "moneyold/fin_avans_report.h"

// Looks each export up by name in the factory singleton and compares three registered fields. A
// changed caption, document class or revision string therefore fails with the name of the export
// in the message.
TEST_F(ExportsTest, RegistrationsCarryCaptionClassAndRevision)
{
    struct Case
    {
        const char *name;
        // Cyrillic text, so it is decoded with fromUtf8 below, while the name and the revision are
        // plain ASCII and go through fromLatin1.
        const char *caption;
        // Compared as a pointer: the check passes only when the item holds the very class object
        // that Class() returns.
        const TPDClass *pdClass;
        const char *revision;
    };
    // The "New" bank and cash exports are registered for the DK classes, while both advance report
    // exports share TpdAvansReport. Captions are compared to the last character, so the full stop
    // that ends the caption of ExportKassaOutOnOrg, and is absent from its "New" twin, counts.
    const Case cases[] = {
        {"ExportBankIn", "Создание п/д для разноски банка", &TpdBank::Class(), "$Revision:1.6$"},
        {"ExportBankOut", "Создание п/д для разноски банка", &TpdBank::Class(), "$Revision:1.6$"},
        {"ExportBankInNew", "Создание п/д для разноски банка", &TpdBankDK::Class(), "$Revision:1.6$"},
        {"ExportBankOutNew", "Создание п/д для разноски банка", &TpdBankDK::Class(), "$Revision:1.6$"},
        {"ExportPayAccount", "Создание п/д для счета", &TpdBank::Class(), "$Revision:1.6$"},
        {"ExportKassaInOnOrgNew", "Создание п/д для кассы пост. на орг", &TpdKassaDK::Class(), "$Revision:1.6$"},
        {"ExportKassaOutOnOrgNew", "Создание п/д для кассы выбытие на орг", &TpdKassaDK::Class(), "$Revision:1.6$"},
        {"ExportKassaOnMolNew", "Создание п/д для кассы с МОЛ", &TpdKassaDK::Class(), "$Revision:1.6$"},
        {"ExportAvansReport", "Создание п/д для авансового отчета", &TpdAvansReport::Class(), "$Revision:1.6$"},
        {"ExportAvansReportNew", "Создание п/д для авансового отчета", &TpdAvansReport::Class(), "$Revision:1.6$"},
        {"ExportKassaInOnOrg", "Создание п/д для кассы пост. на орг", &TpdKassa::Class(), "$Revision:1.1$"},
        {"ExportKassaOutOnOrg", "Создание п/д для кассы выбытие на орг.", &TpdKassa::Class(), "$Revision:1.1$"},
        {"ExportKassaOnMol", "Создание п/д для кассы с МОЛ", &TpdKassa::Class(), "$Revision:1.1$"},
    };
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
    for (const Case &c : cases) {
        const int index = factory->IndexOf(QString::fromLatin1(c.name));
        // ASSERT leaves the test here, because a name that is not registered gives a negative
        // index, which must not reach Item().
        ASSERT_GE(index, 0) << c.name;
        const TFlowItem *item = factory->Item(index);
        EXPECT_EQ(item->Caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(item->PDClass, c.pdClass) << c.name;
        EXPECT_EQ(item->Revision, QString::fromLatin1(c.revision)) << c.name;
    }
}

// Two contracts of one organisation give two documents; two articles of one
// contract give two details; without the VAT article there is no VAT detail.
TEST_F(ExportsTest, BankStatementGroupsByContractAndArticle)
{
    // Belongs to the same organisation as contractByn, so only the contract can separate the
    // second primary document from the first.
    const TObjectID otherContract = NewContract(3, BYN);
    auto doc = OldDoc<TpdBank>();
    doc->SetNum(12);
    doc->SetRem(QStringLiteral("Выписка"));
    doc->SetDatWire(Day(2026, 3, 11));
    // AddLine takes the incoming sum first and the outgoing one second. This line and the next
    // share contract and article, so they merge into one detail: 100 + 50 = 150, with VAT 20 + 10
    // = 30.
    auto *a1 = AddLine(doc.get(), 100, 0, contractByn);
    a1->SetFinArticleId(articleA);
    a1->SetPSumNDS(20);
    auto *a2 = AddLine(doc.get(), 50, 0, contractByn);
    a2->SetFinArticleId(articleA);
    a2->SetPSumNDS(10);
    // Same contract, other article: a second detail under the same primary document.
    auto *b = AddLine(doc.get(), 30, 0, contractByn);
    b->SetFinArticleId(articleB);
    // The article of the first lines under the other contract, so its 7 must not be added to their
    // 150.
    auto *other = AddLine(doc.get(), 7, 0, otherContract);
    other->SetFinArticleId(articleA);
    doc->Save();
    const TObjectID docID = doc->GetID();

    // The export hands back the ID of the source document, not of a primary document; here it
    // makes two of those.
    EXPECT_EQ(RunExport("ExportBankIn", docID), docID);
    const QString org = Id(counterparty);
    // Each string starts with number, supplier, receiver, contract and source document. An
    // incoming statement puts the line's organisation on both sides. The lists are compared in
    // order, so the document of contractByn has to come first.
    EXPECT_EQ(Docs(), (QStringList{QStringLiteral("12:%1:%1:%2:%3:5").arg(org, Id(contractByn), Id(docID)),
                                   QStringLiteral("12:%1:%1:%2:%3:5").arg(org, Id(otherContract), Id(docID))}));
    // Article, sum and VAT sum come first, and the last two fields are the balance accounts, which
    // stay 0 for this export.
    EXPECT_EQ(Details(), (QStringList{QStringLiteral("%1:150:30:0:0:0").arg(Id(articleA)),
                                      QStringLiteral("%1:30:0:0:0:0").arg(Id(articleB)),
                                      QStringLiteral("%1:7:0:0:0:0").arg(Id(articleA))}));
    // Distinct folds the two documents into one value, which shows that both carry the same remark
    // and dates. The registration date is the wire date of 11 March, a day after the document's
    // own date.
    EXPECT_EQ(Value(QStringLiteral("select list(distinct rem || '/' || cast(dat as date) || '/' || cast(dat_reg as "
                                   "date)) from fin_primary_doc"))
                  .toString(),
              QStringLiteral("Выписка/2026-03-10/2026-03-11"));
}

// The outgoing variants sum the outgoing amounts; the payment of an account
// names only the receiver, the document's organisation after payment.
TEST_F(ExportsTest, PartiesAndSumsByExporter)
{
    struct Case
    {
        const char *proc;
        // Selects the source class below: TpdKassa when true, TpdBank when false.
        bool cash;
        int sup; // 1 the counterparty, 2 the own organisation, 0 none
        int rec;
        int psum;
    };
    const Case cases[] = {
        {"ExportBankOut", false, 1, 1, 40},
        {"ExportPayAccount", false, 0, 2, 40},
        {"ExportKassaInOnOrg", true, 1, 0, 15},
        {"ExportKassaOutOnOrg", true, 0, 1, 40},
    };
    for (const Case &c : cases) {
        // Details go before the documents they refer to. The expected lists hold only the rows of
        // the current case, so those of the previous one have to be gone.
        Exec(QStringLiteral("delete from fin_primary_doc_detail"));
        Exec(QStringLiteral("delete from fin_primary_doc"));
        // A pointer to the common base lets both kinds share the code below. release() passes
        // ownership on from the typed pointer, so the document still has exactly one owner.
        TFWPtr<TpdFinMoneyDoc> doc;
        if (c.cash)
            doc.reset(OldDoc<TpdKassa>().release());
        else
            doc.reset(OldDoc<TpdBank>().release());
        // Only ExportPayAccount may show this organisation, as its receiver; in the other three
        // cases it must not turn up as a party.
        doc->SetOrgAfterId(own);
        // Both sums are set and differ, so an export that read the wrong direction would give 15
        // instead of 40, or the reverse.
        AddLine(doc.get(), 15, 40, contractByn)->SetFinArticleId(articleA);
        doc->Save();
        RunExport(c.proc, doc->GetID());
        // Turns the codes of the table into the expected text; a missing party reads as "0".
        auto party = [&](int which) {
            return which == 1 ? Id(counterparty) : which == 2 ? Id(own) : QStringLiteral("0");
        };
        EXPECT_EQ(
            Docs(),
            QStringList{
                QStringLiteral("0:%1:%2:%3:%4:5").arg(party(c.sup), party(c.rec), Id(contractByn), Id(doc->GetID()))})
            << c.proc;
        EXPECT_EQ(Details(), QStringList{QStringLiteral("%1:%2:0:0:0:0").arg(Id(articleA)).arg(c.psum)}) << c.proc;
    }
}

// With the VAT article set the bank exports add the VAT detail; the "New"
// variants post both details between the statement's and the line's accounts.
TEST_F(ExportsTest, VatDetailAndBalanceAccountsOfTheNewVariants)
{
    // Without this setting the bank exports write no VAT detail, and each case would find one row
    // instead of two.
    SetVatArticle();
    struct Case
    {
        const char *proc;
        QStringList details;
    };
    const QString a = Id(articleA);
    const QString vat = Id(vatArticle);
    const QString d = Id(ledgerDoc);
    const QString l = Id(ledgerLine);
    // ExportBankIn puts the VAT of 8 on the VAT article with a sum of 0 and no accounts. The
    // incoming "New" export repeats article, sum 40 and VAT 8 in both details, from the
    // statement's account to the line's. The outgoing one swaps the accounts and shows a sum of 0,
    // because the line has only an incoming sum.
    const Case cases[] = {
        {"ExportBankIn", {QStringLiteral("%1:0:8:77:0:0").arg(vat), QStringLiteral("%1:40:8:0:0:0").arg(a)}},
        {"ExportBankInNew",
         {QStringLiteral("%1:40:8:0:%2:%3").arg(a, d, l), QStringLiteral("%1:40:8:77:%2:%3").arg(a, d, l)}},
        {"ExportBankOutNew",
         {QStringLiteral("%1:0:8:0:%2:%3").arg(a, l, d), QStringLiteral("%1:0:8:77:%2:%3").arg(a, l, d)}},
    };
    for (const Case &c : cases) {
        Exec(QStringLiteral("delete from fin_primary_doc_detail"));
        Exec(QStringLiteral("delete from fin_primary_doc"));
        // The DK class carries the balance accounts. It also serves the older ExportBankIn, whose
        // details must leave those accounts at 0 although they are set.
        auto doc = OldDoc<TpdBankDK>();
        doc->SetBalanceArticleId(ledgerDoc);
        auto *line = AddLine<TpdBankDKContract>(doc.get(), 40, 0, contractByn);
        line->SetFinArticleId(articleA);
        line->SetPSumNDS(8);
        line->SetBalanceArticleId(ledgerLine);
        doc->Save();
        RunExport(c.proc, doc->GetID());
        // Both lists are sorted before they are compared, so the order in which the two details
        // are written does not matter.
        QStringList details = Details();
        details.sort();
        QStringList expected = c.details;
        expected.sort();
        EXPECT_EQ(details, expected) << c.proc;
    }
}

// The advance report never gets a VAT detail; its "New" variant posts from
// the line's account to the report's.
TEST_F(ExportsTest, AdvanceReportHasNoVatDetail)
{
    // The article is set and the line below has a VAT of 5, so the single expected detail shows
    // that the export itself leaves the VAT detail out.
    SetVatArticle();
    for (const char *proc : {"ExportAvansReport", "ExportAvansReportNew"}) {
        Exec(QStringLiteral("delete from fin_primary_doc_detail"));
        Exec(QStringLiteral("delete from fin_primary_doc"));
        auto doc = OldDoc<TpdAvansReportNew>();
        doc->SetBalanceArticleID(ledgerDoc);
        auto *line = AddLine<TpdAvansReportNewContract>(doc.get(), 0, 25, contractByn);
        line->SetFinArticleId(articleA);
        line->SetPSumCur(25);
        line->SetPSumNDS(5);
        line->SetBalanceArticleId(ledgerLine);
        doc->Save();
        RunExport(proc, doc->GetID());
        // The suffix decides which accounts are expected: from the line's to the report's for the
        // "New" export, zeros for the older one.
        const bool isNew = QByteArray(proc).endsWith("New");
        EXPECT_EQ(Details(), QStringList{QStringLiteral("%1:25:5:0:%2:%3")
                                             .arg(Id(articleA), isNew ? Id(ledgerLine) : QStringLiteral("0"),
                                                  isNew ? Id(ledgerDoc) : QStringLiteral("0"))})
            << proc;
        // The supplier stays empty and the counterparty is the receiver, in both variants.
        EXPECT_EQ(
            Docs(),
            QStringList{QStringLiteral("0:0:%1:%2:%3:5").arg(Id(counterparty), Id(contractByn), Id(doc->GetID()))})
            << proc;
    }
}

// A cash document by the whole-document export gives one primary document
// with one detail whatever its lines; the "New" one adds cashiers and accounts.
TEST_F(ExportsTest, WholeCashDocumentMakesOneDocumentWithOneDetail)
{
    SetVatArticle();
    for (const char *proc : {"ExportKassaOnMol", "ExportKassaOnMolNew"}) {
        Exec(QStringLiteral("delete from fin_primary_doc_detail"));
        Exec(QStringLiteral("delete from fin_primary_doc"));
        auto doc = OldDoc<TpdKassaDK>();
        doc->SetNum(5);
        doc->SetMolTgtId(cashier);
        // The detail takes its sums from the header. The lines also add up to 60 + 30 = 90 but set
        // no VAT, so the expected 15 can only come from here.
        doc->SetPsum(90);
        doc->SetPsumNds(15);
        doc->SetBalanceArticleId(ledgerDoc);
        // Expected as the first account of the "New" detail, with the document's own account as
        // the second.
        doc->SetBalanceArticleMolId(ledgerLine);
        // Two contracts and two articles, which would split a grouping export; here contract and
        // article both end up as 0 in the result.
        AddLine(doc.get(), 60, 0, contractByn)->SetFinArticleId(articleA);
        AddLine(doc.get(), 30, 0, contractUsd)->SetFinArticleId(articleB);
        doc->Save();
        EXPECT_EQ(RunExport(proc, doc->GetID()), doc->GetID());
        const bool isNew = QByteArray(proc).endsWith("New");
        EXPECT_EQ(Docs(), QStringList{QStringLiteral("5:0:0:0:%1:5").arg(Id(doc->GetID()))}) << proc;
        EXPECT_EQ(Details(), QStringList{QStringLiteral("0:90:15:0:%1:%2")
                                             .arg(isNew ? Id(ledgerLine) : QStringLiteral("0"),
                                                  isNew ? Id(ledgerDoc) : QStringLiteral("0"))})
            << proc;
        // The older export leaves the cashier empty, and coalesce makes that "0". There is just
        // one row, so max only picks its value.
        EXPECT_EQ(Value(QStringLiteral("select coalesce(max(mol_tgt_id), 0) from fin_primary_doc")).toString(),
                  isNew ? Id(cashier) : QStringLiteral("0"))
            << proc;
    }
}

// Two edges of the same export: a stored document without lines gives no primary document, yet
// returns its ID without an error, while an ID that finds no document raises one.
TEST_F(ExportsTest, NoLinesNoDocumentAndMissingDocumentFails)
{
    auto doc = OldDoc<TpdBank>();
    doc->Save();
    EXPECT_EQ(RunExport("ExportBankIn", doc->GetID()), doc->GetID());
    EXPECT_TRUE(Docs().isEmpty());
    EXPECT_TRUE(ErrorOf([&] {
                    RunExport("ExportBankIn", TObjectID::fromInt(987654));
                }).contains(QStringLiteral("object not found")));
}

// The storage the invoices side stands on, on an embedded database: every
// column of invoices, sales and their lines, of the purchases book and its
// lines, of service contracts and their price agreements written and read
// back; their tables as their mappers declare them; the finders' texts and
// results, with and without a working period.

#include "invoicestore/invoice_basis_fixture.h"

#include "entcontracts/fin_ent_contract.h"
#include "invoicestore/fin_account_store.h"
#include "purchases/fin_book_purch.h"
#include "services/fin_raboty.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_object.h"
#include "sql/sql_query.h"

namespace {

using Column = InvoiceBasisTest::Column;

// The position in this list picks the value RoundTrip writes: Num, fifth, gets 1004.25 and Dat,
// sixth, gets 6 January 2026. OrgFromId and OrgToId each get a row of their own in org, so
// swapping the two would show when read back. The invoice, its By variant and, with one more
// column, the sale share this list.
const QList<Column> AccountColumns{
    {"FinArticleID", "fin_article"},
    {"FlowProcessInID", "flow_process_in"},
    {"ProcessStatusID", "process_status"},
    {"NumReg", "S"},
    {"Num", "D"},
    {"Dat", "T"},
    {"DatWire", "T"},
    {"OrgFromId", "org"},
    {"OrgToId", "org"},
    {"ContractId", "fin_contract"},
    {"CurrencyId", "currency"},
    {"Psum", "D"},
    {"PsumNde", "D"},
    {"RateNds", "D"},
    {"PsumNds", "D"},
    {"PsumNdsNde", "D"},
    {"Rem", "S"},
    {"Owner", "O"},
    {"BlankSeries", "S"},
    {"BlankNum", "S"},
    {"MoneyControlID", "money_control"},
    {"FinBalanceID", "fin_balance_article"},
    {"FinBalanceKtID", "fin_balance_article"},
    {"FinAnalyticsID", "fin_analytics"},
    {"MolId", "employes"},
    {"PdrId", "pdr"},
};

// PrimaryDocArticleId is bound to no table and gets the bare number 700008. DocId names
// fin_account, so storing a line first inserts an invoice row holding nothing but its key.
const QList<Column> AccountLineColumns{
    {"FinArticleID", "fin_article"},
    {"Kol", "D"},
    {"PSumUch", "D"},
    {"PsumNdsNde", "D"},
    {"PsumNds", "D"},
    {"Psum", "D"},
    {"PsumNde", "D"},
    {"RateNds", "D"},
    {"PrimaryDocArticleId", "-"},
    {"JobName", "S"},
    {"FinBalanceID", "fin_balance_article"},
    {"FinRabotyId", "fin_Raboty"},
    {"FinUslugiId", "fin_uslugi"},
    {"DocId", "fin_account"},
};

// A dotted path reaches into an object the book holds: TypeBook.ValueIndex sets the index of the
// pick, and kind "I" makes it 1.
const QList<Column> BookColumns{
    {"Dat", "T"},
    {"Num", "D"},
    {"FlowProcessInID", "flow_process_in"},
    {"NumAll", "I"},
    {"Info", "S"},
    {"TypeBook.ValueIndex", "I"},
    {"ShemaID", "BASE_NSI"},
};

// DocId is "-" here, so the round-trip line gets document 700000 and belongs to no book the test
// stores. The later count of a book's lines depends on that.
const QList<Column> BookLineColumns{
    {"DocId", "-"},         {"KodOper.ValueIndex", "I"}, {"BuyDat", "T"},  {"DocDat", "T"},    {"DocNum", "S"},
    {"CustomDat", "T"},     {"CustomNum", "S"},          {"NdsDat", "T"},  {"NdsPayDat", "T"}, {"NdsNum", "S"},
    {"SalerName", "S"},     {"SalerUnn", "S"},           {"PsumAll", "D"}, {"PsumNds10", "D"}, {"PsumNds20", "D"},
    {"PsumNdsRetail", "D"}, {"SchemaName", "S"},
};

// ParentContractId refers to the table of the contract itself, so one round trip leaves two rows
// in fin_ent_contract: a bare parent, then the full contract.
const QList<Column> ContractColumns{
    {"Owner", "O"},
    {"Num", "D"},
    {"PdrId", "pdr"},
    {"OrgId", "org"},
    {"MailAddressFact", "S"},
    {"InfoContact", "S"},
    {"Address", "S"},
    {"Name", "S"},
    {"Rem", "S"},
    {"DatBeg", "T"},
    {"DatEnd", "T"},
    {"DatReg", "T"},
    {"BankAccId", "org_bank_acc"},
    {"PersonalInfo", "S"},
    {"ReasonContract.ValueIndex", "I"},
    {"DocOsnNum", "S"},
    {"DocOsnDat", "T"},
    {"DocOsnDatBeg", "T"},
    {"DocOsnDatEnd", "T"},
    {"ContractId", "fin_contract"},
    {"ParentContractId", "fin_ent_contract"},
    {"Director", "S"},
    {"ContractTypeID", "BASE_NSI"},
    {"Attachment", "S"},
};

// Used as it stands for the general agreement and extended with FinUslugiId for the one tied to a
// service, so a column added here is checked in both.
const QList<Column> AgreementColumns{
    {"Owner", "O"},
    {"Quantity", "D"},
    {"FixedPrice", "D"},
    {"DateFrom", "T"},
    {"DateTo", "T"},
    {"FinEntContractId", "fin_ent_contract"},
    {"TypeCostId", "fin_ent_type_cost"},
    {"EdizId", "ediz"},
    {"CurrencyId", "currency"},
    {"DiscountTypeId", "fin_discount_type"},
    {"Discount", "D"},
    {"Price", "D"},
    {"PSum", "D"},
    {"X", "I"},
    {"Name", "S"},
};

// Adds to the round trips small builders that store invoices and contracts with chosen dates, and
// readers for what a finder returned and which statement it ran.
class InvoiceStoreTest : public InvoiceBasisTest
{
protected:
    void TearDown() override
    {
        // The working period is set without naming a session, so it could outlast this test's
        // session. Clearing both bounds keeps one test's period from filtering the finders of the
        // next.
        SetDateWPeriod(TDateTime(), TDateTime());
        InvoiceBasisTest::TearDown();
    }

    // Stores an invoice of the given class and commits it. The status goes in as a bare number; no
    // status row is created for it.
    TObjectID Account(const TPDClass &docClass, TDateTime dat, TDateTime datWire, int status, double psum = 0)
    {
        TFWPtr<TPDObject> account(docClass.Create(session));
        // Valid only while docClass is TpdFinAccount or derives from it, because nothing checks
        // the cast.
        auto *doc = static_cast<TpdFinAccount *>(account.get());
        doc->SetLoading(true);
        doc->SetDat(dat);
        doc->SetDatWire(datWire);
        doc->SetProcessStatusID(TObjectID::fromInt(status));
        doc->SetPsum(psum);
        doc->SetLoading(false);
        // Marked by hand, as RoundTrip does, so that saving does not depend on whether the setters
        // mark the object while it is loading.
        doc->SetModified(true);
        doc->Save();
        session->Commit();
        return doc->GetID();
    }

    // Unlike Account, this sets the properties without the loading mark. An empty org or parent
    // identifier means that the contract has none.
    TObjectID Contract(TDateTime beg, TDateTime end, const QString &name, TObjectID org = TObjectID(),
                       TObjectID parent = TObjectID())
    {
        TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
        contract->SetDatBeg(beg);
        contract->SetDatEnd(end);
        contract->SetName(name);
        contract->SetOrgId(org);
        contract->SetParentContractId(parent);
        contract->Save();
        session->Commit();
        return contract->GetID();
    }

    // Takes over the list and frees it on return, so a finder's result can be passed straight in
    // but must not be used afterwards. The names keep the finder's order; a caller that does not
    // care about order sorts them itself.
    static QStringList Names(TPDList *list, const char *property)
    {
        TFWPtr<TPDList> owned(list);
        QStringList names;
        for (int i = 0; i < list->GetCount(); ++i)
            names << GetPropValueByPath(list->GetItem(i), QString::fromLatin1(property)).toString();
        return names;
    }

    // The statement a finder left in the mapper of a class.
    QString LastSQL(const TPDClass &pdClass)
    {
        // The session hands out the mapper by class, and the mapper's query holds the text of its
        // latest use. Read it right after the finder, before anything else queries the same class.
        return static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&pdClass))->Query()->SQL();
    }
};

} // namespace

TEST_F(InvoiceStoreTest, TablesMatchTheirMappers)
{
    // An empty proposal list means that the structure check would alter nothing in the table. The
    // works and services classes are checked only here; the other tests need just bare rows of
    // their tables.
    for (const TPDClass *pdClass :
         {&TpdFinAccount::Class(), &TpdFinAccountBy::Class(), &TpdFinAccountSale::Class(), &TpdFinAccountLine::Class(),
          &TpdFinAccountByLine::Class(), &TpdFinEntBookPurchasesDoc::Class(), &TpdFinEntBookPurchasesDocLine::Class(),
          &TpdFinEntContract::Class(), &TpdFinEntAgreementPricing::Class(), &TpdFinEntAgreementPricingUslugi::Class(),
          &TpdRaboty::Class(), &TpdFinUslugi::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
}

TEST_F(InvoiceStoreTest, InvoicesSalesAndLinesStoreEveryColumn)
{
    RoundTrip<TpdFinAccount>(AccountColumns);
    RoundTrip<TpdFinAccountBy>(AccountColumns);
    QList<Column> sale = AccountColumns;
    // Appended at position 26, after the 26 shared columns, so the sale's proforma becomes 700026,
    // an identifier with no row behind it.
    sale << Column{"ProformaId", "-"};
    const TObjectID saleId = RoundTrip<TpdFinAccountSale>(sale);
    const QString proforma =
        Scalar(QStringLiteral("select fin_proforma_id from fin_account where acc_id = %1").arg(IDToStr(saleId)))
            .toString();
    EXPECT_FALSE(proforma.isEmpty()) << "a sale is an invoice row with its proforma";
    // The three invoice classes share one table. This count has to come before the line round
    // trips, since each of those adds another bare invoice through DocId.
    EXPECT_EQ(Rows(QStringLiteral("fin_account")), 3);

    // The base's documents-by-source query finds the sales of a proforma.
    TFWPtr<TpdFlowDocList> sales(
        TpdFlowDocList::Create(session, IDFromValue(QVariant(proforma.toLongLong())), TpdFinAccountSale::Class()));
    ASSERT_EQ(sales->GetCount(), 1);
    EXPECT_EQ(sales->GetItem(0)->GetID(), saleId);

    const TObjectID lineId = RoundTrip<TpdFinAccountLine>(AccountLineColumns);
    RoundTrip<TpdFinAccountByLine>(AccountLineColumns);
    // Both line classes write to fin_account_line, one row from each round trip.
    EXPECT_EQ(Rows(QStringLiteral("fin_account_line"), QStringLiteral("lines_accounts is not null and psum_uh > 0")),
              2);
    // The invoice's identifier is read from the stored row, not from the object. Each line was
    // given its own new invoice, so the finder must return exactly one line.
    const TObjectID account = IDFromValue(
        Scalar(QStringLiteral("select acc_id from fin_account_line where acc_line_id = %1").arg(IDToStr(lineId))));
    TFWPtr<TpdFinAccountLineList> lines(
        TpdFinAccountLineList::CreateByAccount(session, account, TpdFinAccountLine::Class()));
    ASSERT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(lines->GetItem(0)->GetID(), lineId);
    // The whole statement is compared: the mapper's select, then the condition with no spaces
    // around the equals sign and nothing after it. An added order or filter would fail here.
    EXPECT_EQ(
        LastSQL(TpdFinAccountLine::Class()),
        static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&TpdFinAccountLine::Class()))->GetSelectAllSQL() +
            QStringLiteral(" where acc_id=") + IDToStr(account));
}

TEST_F(InvoiceStoreTest, InvoiceFindersByWorkPeriodStatusAndTree)
{
    // The amounts 5, 7, 5 and the statuses 4, 3, 1 let each finder below pick a different subset.
    // The wire dates differ from the invoice dates because one finder goes by the former and
    // another by the latter.
    const TObjectID january = Account(TpdFinAccount::Class(), Day(2026, 1, 10), Day(2026, 1, 12), 4, 5);
    const TObjectID february = Account(TpdFinAccount::Class(), Day(2026, 2, 10), Day(2026, 2, 11), 3, 7);
    const TObjectID march = Account(TpdFinAccount::Class(), Day(2026, 3, 10), Day(2026, 3, 15), 1, 5);

    // Without a working period every invoice matching the condition.
    const auto ids = [this](TPDList *list) {
        TFWPtr<TPDList> owned(list);
        QList<TObjectID> result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->GetItem(i)->GetID();
        // Sorting removes the finder's order from the comparison. The expected lists are written
        // in creation order, so this relies on later invoices getting greater identifiers.
        std::sort(result.begin(), result.end());
        return result;
    };
    SetDateWPeriod(TDateTime(), TDateTime());
    EXPECT_EQ(ids(TpdFinAccountList::CreateByWorkPeriod(session, QStringLiteral("psum = 5"), TpdFinAccount::Class())),
              (QList<TObjectID>{january, march}));
    // With no period the statement keeps two neutral 0=0 terms before the caller's condition, so
    // the chain of "and" stays valid.
    EXPECT_TRUE(LastSQL(TpdFinAccount::Class()).endsWith(QStringLiteral(" where 0=0 and 0=0 and psum = 5")))
        << LastSQL(TpdFinAccount::Class()).toStdString();

    // The period bounds the invoice date, either bound alone.
    SetDateWPeriod(Day(2026, 2, 1), Day(2026, 3, 31));
    // February lies in the period but has amount 7, and January has amount 5 but lies before it;
    // March alone meets both.
    EXPECT_EQ(ids(TpdFinAccountList::CreateByWorkPeriod(session, QStringLiteral("psum = 5"), TpdFinAccount::Class())),
              QList<TObjectID>{march});
    SetDateWPeriod(TDateTime(), Day(2026, 2, 28));
    // The condition is joined with "and", so a caller with nothing to ask passes 0=0 rather than
    // an empty text.
    EXPECT_EQ(ids(TpdFinAccountList::CreateByWorkPeriod(session, QStringLiteral("0=0"), TpdFinAccount::Class())),
              (QList<TObjectID>{january, february}));

    // Registered within the dates in status 4 or 3.
    EXPECT_EQ(ids(TpdFinAccountList::CreateByPeriodStatus(session, Day(2026, 1, 1), Day(2026, 3, 31),
                                                          TpdFinAccount::Class())),
              (QList<TObjectID>{january, february}));
    // Starting on 13 January drops the invoice wired on the 12th. March is wired within the dates,
    // but its status is 1.
    EXPECT_EQ(ids(TpdFinAccountList::CreateByPeriodStatus(session, Day(2026, 1, 13), Day(2026, 3, 31),
                                                          TpdFinAccount::Class())),
              QList<TObjectID>{february});
    const QString statusSQL = LastSQL(TpdFinAccount::Class());
    // Both bounds are inclusive and the end comes first. The dates are formatted by the session,
    // so the expected text follows its date format instead of fixing one.
    EXPECT_TRUE(
        statusSQL.contains(QStringLiteral(" where dat_wire <= '") + session->DateToStrSession(Day(2026, 3, 31)) +
                           QStringLiteral("' and  dat_wire >= '") + session->DateToStrSession(Day(2026, 1, 13)) +
                           QStringLiteral("' and (  status = 4 or status = 3)")))
        << statusSQL.toStdString();

    // The journal's node keeps the invoices of its processes.
    auto *mapper = dynamic_cast<IDMFinAccount *>(session->GetDMObjectForClass(&TpdFinAccount::Class()));
    // The lines below call through the pointer, so a mapper without this interface has to stop the
    // test here.
    ASSERT_NE(mapper, nullptr);
    // The text begins with " and", so it can only follow an existing condition; the query below
    // puts 0=0 in front of it.
    EXPECT_EQ(mapper->TreeCondition(TObjectID::fromInt(-12345)),
              QStringLiteral(" and process_in_id in (select ID from FLOW_PROCESS_IN where tree_id = -12345)"));
    // The end bound of 28 February is still set from above. Clearing it leaves the tree condition
    // as the only reason for an empty result.
    SetDateWPeriod(TDateTime(), TDateTime());
    EXPECT_TRUE(ids(TpdFinAccountList::CreateByWorkPeriod(
                        session, QStringLiteral("0=0") + mapper->TreeCondition(TObjectID::fromInt(-12345)),
                        TpdFinAccount::Class()))
                    .isEmpty());
}

TEST_F(InvoiceStoreTest, PurchasesBookStoresEveryColumnAndCutsTexts)
{
    const TObjectID book = RoundTrip<TpdFinEntBookPurchasesDoc>(BookColumns);
    // The query has no condition because the table holds a single book at this point. The line
    // stored next adds none, as its DocId creates no row.
    EXPECT_EQ(Scalar(QStringLiteral("select type_book from fin_book_purch")).toInt(), 1) << "the pick's index";
    RoundTrip<TpdFinEntBookPurchasesDocLine>(BookLineColumns);

    // A seller's tax number longer than its column is cut when written.
    TFWPtr<TpdFinEntBookPurchasesDoc> doc = MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(session, book));
    // The new line belongs to the document's list and is stored by saving the document, so it is
    // neither saved nor freed separately.
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(doc->GetLines()->Append());
    // Thirteen digits are stored as the first ten, 1234567890, and the 200-letter document number
    // below as 150 letters. Joining the columns into one text lets a single query check both cuts
    // and the operation code.
    line->SetSalerUnn(QStringLiteral("1234567890123"));
    line->SetDocNum(QString(200, QLatin1Char('N')));
    line->KodOper()->SetValueIndex(3);
    doc->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select saler_unn || '|' || char_length(doc_num) || '|' || kod_oper "
                                    "from fin_book_purch_line where doc_id = %1")
                         .arg(IDToStr(book)))
                  .toString(),
              QStringLiteral("1234567890|150|3"));
    TFWPtr<TpdFlowLineDatNumList> lines(
        TpdFlowLineDatNumList::CreateByDoc(session, TpdFinEntBookPurchasesDocLine::Class(), book));
    // The round-trip line carries document 700000, so the appended line is the only one of this
    // book.
    ASSERT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(static_cast<TpdFinEntBookPurchasesDocLine *>(lines->GetItem(0))->KodOper()->GetName(),
              QStringLiteral("3"));
}

TEST_F(InvoiceStoreTest, ContractsAndPriceAgreementsStoreEveryColumn)
{
    const TObjectID contract = RoundTrip<TpdFinEntContract>(ContractColumns);
    // A contract refers to another one of its own table as its parent.
    const TObjectID parent = IDFromValue(
        Scalar(QStringLiteral("select parent_contract_id from fin_ent_contract where fin_ent_contract_id = %1")
                   .arg(IDToStr(contract))));
    // The parent is the bare row inserted before the contract was saved. Finding it by its key
    // shows that the stored reference points into the same table.
    EXPECT_EQ(Rows(QStringLiteral("fin_ent_contract"), QStringLiteral("fin_ent_contract_id = ") + IDToStr(parent)), 1);

    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdFinEntContract")), QStringLiteral("Договор на услуги"));

    RoundTrip<TpdFinEntAgreementPricing>(AgreementColumns);
    QList<Column> uslugi = AgreementColumns;
    uslugi << Column{"FinUslugiId", "fin_uslugi"};
    const TObjectID priced = RoundTrip<TpdFinEntAgreementPricingUslugi>(uslugi);
    // The row is looked up by its own identifier, so the agreement stored just before it, which
    // has no service, cannot satisfy the check.
    EXPECT_EQ(Rows(QStringLiteral("fin_agreement_pricing"),
                   QStringLiteral("fin_uslugi_id is not null and fin_agreement_pricing_id = ") + IDToStr(priced)),
              1);
}

TEST_F(InvoiceStoreTest, ContractFindersByPeriodAndNewestOther)
{
    // The three contracts cover separate, successive years and are created in date order. The
    // cases below and the search for the newest one both depend on this.
    const TObjectID old = Contract(Day(2025, 1, 1), Day(2025, 12, 31), QStringLiteral("Старый"));
    const TObjectID current = Contract(Day(2026, 1, 1), Day(2026, 12, 31), QStringLiteral("Текущий"));
    const TObjectID future = Contract(Day(2027, 1, 1), Day(2027, 12, 31), QStringLiteral("Будущий"));

    struct Case
    {
        const char *what;
        TDateTime begin;
        TDateTime end;
        const char *condition;
        QStringList names;
    };
    // A start bound tests only the contract's end and an end bound only its beginning. From 1 June
    // 2026 alone, the 2027 contract is kept though it has not begun; up to that day alone, the
    // 2025 one is kept though it is over. Both bounds together select contracts overlapping the
    // period: for March 2026, the 2025 one ended too early and the 2027 one begins too late.
    const Case cases[] = {
        {"no period: every contract under the condition",
         TDateTime(),
         TDateTime(),
         "Name <> 'Старый'",
         {"Текущий", "Будущий"}},
        {"valid in the period", Day(2026, 3, 1), Day(2026, 3, 31), "0=0", {"Текущий"}},
        {"only a start: ended after it", Day(2026, 6, 1), TDateTime(), "0=0", {"Текущий", "Будущий"}},
        {"only an end: begun before it", TDateTime(), Day(2026, 6, 1), "0=0", {"Старый", "Текущий"}},
    };
    for (const Case &c : cases) {
        SetDateWPeriod(c.begin, c.end);
        QStringList names =
            Names(TpdFinEntContractList::CreateByPeriodFilter(session, QString::fromUtf8(c.condition)), "Name");
        // Both sides are sorted, so these cases say nothing about the order in which the finder
        // returns contracts.
        names.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(names, expected) << c.what;
    }
    // The last case left only an end bound, so the full period is set again to get both date terms
    // into the statement.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    // The list itself is not looked at; the call is made for the statement it leaves in the
    // mapper, and the temporary owner frees the result.
    TFWPtr<TpdFinEntContractList>(TpdFinEntContractList::CreateByPeriodFilter(session, QStringLiteral("0=0")));
    // Both comparisons are strict: a contract ending on 1 March 2026 itself would not count as
    // valid in the period.
    EXPECT_TRUE(LastSQL(TpdFinEntContract::Class())
                    .endsWith(QStringLiteral(" where 0=0 and dat_end>'") + session->DateToStrSession(Day(2026, 3, 1)) +
                              QStringLiteral("'  and dat_beg<'") + session->DateToStrSession(Day(2026, 3, 31)) +
                              QStringLiteral("'  and 0=0")))
        << LastSQL(TpdFinEntContract::Class()).toStdString();

    // The newest contract other than the given one.
    TFWPtr<TpdFinEntContract> other = MakeOwned(New<TpdFinEntContract>());
    // Leaving out the 2027 contract makes the 2026 one the newest. Leaving out the oldest, below,
    // changes nothing and gives the 2027 one. The found contract is loaded into the object the
    // call is made on.
    ASSERT_TRUE(other->LoadLastOther(future));
    EXPECT_EQ(other->GetID(), current);
    TFWPtr<TpdFinEntContract> newest = MakeOwned(New<TpdFinEntContract>());
    ASSERT_TRUE(newest->LoadLastOther(old));
    EXPECT_EQ(newest->GetID(), future);
}

TEST_F(InvoiceStoreTest, ParentContractsOfAnOrganisation)
{
    TFWPtr<TpdOrg> org = MakeOwned(NewOrg(QStringLiteral("Заказчик")));
    TFWPtr<TpdOrg> stranger = MakeOwned(NewOrg(QStringLiteral("Чужой")));
    const TObjectID main = Contract(Day(2026, 1, 1), Day(2026, 12, 31), QStringLiteral("Основной"), org->GetID());
    // Same organisation, but with a parent, so it must be missing from the list of parent
    // contracts.
    Contract(Day(2026, 2, 1), Day(2026, 12, 31), QStringLiteral("Приложение"), org->GetID(), main);
    Contract(Day(2026, 3, 1), Day(2026, 12, 31), QStringLiteral("Второй"), org->GetID());
    // Has the same dates as the second contract and no parent either, so only the organisation can
    // keep it out.
    Contract(Day(2026, 3, 1), Day(2026, 12, 31), QStringLiteral("Чужой договор"), stranger->GetID());
    // The names are compared unsorted, so the order set by the named query is part of the check:
    // the contract beginning in March comes before the one from January.
    EXPECT_EQ(Names(ListBySQLFile<TpdFinEntContractList>(session, TpdFinEntContract::Class(),
                                                         QStringLiteral("CreateParentByOrgID"),
                                                         {{QStringLiteral("OrgID"), IDValue(org->GetID())}}, true),
                    "Name"),
              (QStringList{QStringLiteral("Второй"), QStringLiteral("Основной")}));
}

// The balance carry-over on a new embedded database: its journal node below
// the entries, its process naming the dialog, its numbering, closing and
// re-opening in that process, and the printed form "Печать" of its journal
// prepares with the entries moving a retired value's balance.

#include "wire_print_fixture.h"

#include "accounts/fin_wire_nsi.h"
#include "document/flow_pd_doc.h"
#include "exchange/wire_kurs_razn.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "spravka_forms/wire_spravka_forms.h"
#include "wire/wire.h"

using WireBalanceTransferPrint = WirePrintTest;

TEST_F(WireBalanceTransferPrint, ACarryOverIsNumberedClosedReopenedAndPrintedFromItsNode)
{
    // Reads the first column of the first row as an integer, so the query passed in has to return
    // a row; count(*) does so even when nothing matches.
    const auto rows = [&](const QString &sql) {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        query->First();
        return query->RawValue(0).toInt();
    };
    EXPECT_EQ(rows(QStringLiteral("select count(*) from tree where num = %1 and form = 'TFormWireKursRaznDoc'")
                       .arg(WireTransferTreeNum)),
              1);
    // The process keeps the node's number negated in tree_id, hence the minus here, while tree.num
    // above holds it as it is.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from flow_process_in where id = %1 and form = "
                                  "'TWireSpravkaDocDlg1' and tree_id = %2 and sequences_id is not null")
                       .arg(WireTransferProcessID)
                       .arg(-WireTransferTreeNum)),
              1);
    ExpectPrintEntry(WireTransferProcessID, QStringLiteral("TFormWireBalanceTransferPrint"));

    // Saves the row at once and returns its ID, so that a later row can name it as parent or link.
    auto value = [&](const QString &name, TObjectID parent, TObjectID link = TObjectID()) {
        auto *row = New<TpdWireNsi>();
        row->SetName(name);
        row->SetParentId(parent);
        row->SetLinkID(link);
        row->Save();
        return row->GetID();
    };
    const TObjectID partners = value(QStringLiteral("Контрагенты"), TObjectID());
    const TObjectID successor = value(QStringLiteral("Альфа новая"), partners);
    // The retired value links to its successor, which therefore has to be created first.
    const TObjectID retired = value(QStringLiteral("Альфа"), partners, successor);
    const TObjectID cash = Account(QStringLiteral("52"));

    TFWPtr<TpdWireKursRaznDoc> doc = MakeOwned(New<TpdWireKursRaznDoc>());
    doc->SetFlowProcessInID(TObjectID::fromInt(WireTransferProcessID));
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetWireNsiId(partners);
    // The two dates differ so that the printed form can be checked for each: Dat goes into the
    // heading as 10.03.2026, DatAccount into the closing line as 09.03.2026.
    doc->SetDat(Day(2026, 3, 10));
    doc->SetDatAccount(Day(2026, 3, 9));
    doc->SetNum(doc->GetNextNumber());
    EXPECT_GT(doc->Num(), 0);
    doc->Save();
    // Both sides use account 52, so its total stays the same while the amount moves from the
    // retired value on credit to the successor on debit. The two sums give the printed total, 100
    // + 20.5 = 120,50.
    for (double sum : {100.0, 20.5}) {
        TFWPtr<TpdWire> entry = MakeOwned(New<TpdWire>());
        entry->SetDocInId(doc->GetID());
        entry->SetFlowProcessInID(doc->FlowProcessInID());
        entry->SetdtID(cash);
        entry->SetktID(cash);
        entry->Setad1(successor);
        entry->Setak1(retired);
        entry->SetCurrencyId(GetCurrencyId());
        entry->SetDat(doc->Dat());
        entry->SetPsummCurr(sum);
        entry->SetPSumNde(sum);
        entry->Save();
    }
    // Closing freezes the document and keeps its entries; re-opening too.
    ASSERT_TRUE(doc->Close());
    doc->Save();
    doc->Open();
    doc->Save();
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    session->Commit();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wire where doc_in_id = ") + IDToStr(doc->GetID())), 2);

    auto params = std::make_unique<TParamsCxGrid>();
    params->TreeNode = FormServices()->FindTreeNodeByNum(WireTransferTreeNum);
    ASSERT_NE(params->TreeNode, nullptr);
    auto *journal = Keep<TFormWireKursRaznDoc>(std::move(params));
    journal->show();
    // PrintFrom gets the journal and no document, so the journal has to stand on the right row
    // first.
    ASSERT_TRUE(Locate(journal, doc->GetID()));
    const QString text = PrintFrom(journal, "TFormWireBalanceTransferPrint");
    EXPECT_PRINTED(text, QStringLiteral("Бухгалтерская справка № %1 от 10.03.2026").arg(doc->Num()));
    EXPECT_PRINTED(text, QStringLiteral("Закрыто сальдо по аналитике: Контрагенты на 09.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Альфа новая"));
    // Amounts are printed with a decimal comma and two places, so 20.5 is looked for as 20,50.
    EXPECT_PRINTED(text, QStringLiteral("20,50"));
    EXPECT_PRINTED(text, QStringLiteral("Итого в НДЕ: 120,50"));
}

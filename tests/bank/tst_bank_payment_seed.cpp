// A new database's payment documents: the task-tree nodes, the processes of
// orders and requests with their sequences and cards, an order of the
// seeded process closing into a free statement line and re-opening, and
// the print entry of the payment order.

#include "bank_fixture.h"

#include "form_registry.h"
#include "report/flow_report_forms.h"

TEST_F(BankTest, ANewDatabaseHasThePaymentDocumentNodesProcessesAndEntries)
{
    for (int node : {46000, 46002, 46003, 46004})
        EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = %1").arg(node)), 1) << node;
    struct Case
    {
        const char *kod;
        int tree;
        const char *pdClass;
        const char *card;
    };
    // The national and the currency order share node 46003 and the class TpdBankPdDocCur and
    // differ in the card alone.
    const Case cases[] = {
        {"BANK_PP", 46003, "TpdBankPdDocCur", "TFormBankDocDlg"},
        {"BANK_PP_CUR", 46003, "TpdBankPdDocCur", "TFormBankDocCurrDlg"},
        {"BANK_PT", 46004, "TpdBankPdDocPT", "TFormBankDocDlgTr"},
        {"BANK_REESTR", 46002, "TpdBankReestr", "TFormBankReestrDlg"},
    };
    // All the columns are tested in one count, so a single wrong value turns the 1 into 0. With
    // sequences_id = id each process numbers its documents from a sequence under its own id, apart
    // from the other processes.
    for (const Case &c : cases)
        EXPECT_EQ(Rows(QStringLiteral("flow_process_in"),
                       QStringLiteral("kod = '%1' and tree_num = %2 and pd_class = '%3' and form = '%4' and "
                                      "sequences_id = id")
                           .arg(QString::fromLatin1(c.kod))
                           .arg(c.tree)
                           .arg(QString::fromLatin1(c.pdClass), QString::fromLatin1(c.card))),
                  1)
            << c.kod;
    const QString entries = QStringLiteral("flow_process_out o join flow_process_in p on p.id = o.process_in_id");
    // Two processes with two exports each: 2 x 2 = 4 rows.
    EXPECT_EQ(Rows(entries, QStringLiteral("p.kod in ('BANK_PP', 'BANK_PP_CUR') and o.proc_export in "
                                           "('CreateMoneyBankLine', 'DeleteMoneyBankLine')")),
              4);
    // The prefix BANK_P takes in BANK_PP, BANK_PP_CUR and BANK_PT but not BANK_REESTR, hence 3.
    EXPECT_EQ(Rows(entries, QStringLiteral("p.kod starting with 'BANK_P' and o.proc_export = 'TFormBankRepPP' and "
                                           "o.file_path = 'TFormBankRepPP.frf' and o.type_object = 8")),
              3);
    // The print entry holds its form as a text, so the name must also be found among the
    // registered report forms.
    EXPECT_NE(FindReportForm(QStringLiteral("TFormBankRepPP")), nullptr);
    EXPECT_NE(FindFormClass(QStringLiteral("TFormBankDocPP")), nullptr);
}

TEST_F(BankTest, AnOrderOfTheSeededProcessClosesIntoAFreeLineAndReopens)
{
    const TObjectID process =
        TObjectID::fromInt(Scalar(QStringLiteral("select id from flow_process_in where kod = 'BANK_PP'")).toLongLong());
    auto order = NationalOrder();
    order->SetProcessStatusID(FlowStatus::InWork);
    order->SetFlowProcessInID(process);
    // The process is set before the number is asked for, since the 1 expected below is the first
    // number of that process's sequence.
    order->SetNum(QString::number(order->GetNextNumber()));
    order->Save();
    session->Commit();
    EXPECT_EQ(order->Num(), QStringLiteral("1")) << "the process's own sequence";
    ASSERT_TRUE(order->Close());
    session->Commit();
    EXPECT_EQ(order->ProcessStatusID(), FlowStatus::Closed);
    // The line made by Close points back to the order through parent_id.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"),
                   QStringLiteral("parent_id = %1 and psum_ob_kt = 1234.5").arg(IDToStr(order->GetID()))),
              1);
    order->Open();
    session->Commit();
    EXPECT_EQ(order->ProcessStatusID(), FlowStatus::InWork);
    // Counted without a condition: re-opening must leave no line at all, not even one cut loose
    // from the order.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line")), 0);
}

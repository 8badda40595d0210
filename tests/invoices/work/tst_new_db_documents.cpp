// What an accountant does with each document kind of works on a new
// database, from its task-tree node: the journal opens, a document entered
// through its card with one line is numbered and stored, the journal closes
// it through its process, re-opens it and prints it on its printed form.

#include "work_invoices_fixture.h"

#include "contracts/inv_contract_forms.h"
#include "contracts/inv_contracts.h"
#include "entcontracts/fin_ent_contract.h"
#include "entcontracts/fin_ent_contract_forms.h"
#include "flow_pickers.h"
#include "form_registry.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "modal_run.h"
#include "prices/inv_price_forms.h"
#include "print/print_preview.h"
#include "process/proc_operations.h"
#include "workinvoices/inv_work_invoice_forms.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {

class NewDbDocuments : public WorkInvoicesTest
{
protected:
    void SetUp() override
    {
        WorkInvoicesTest::SetUp();
        previousBooks = &ReferenceFormServices();
        books.node.form = TFormFinEntAccountsDocBN::Class().ClassName();
        SetReferenceFormServices(&books);
        savedWork = GetDateWork();
        SetDateWork(Day(2026, 3, 12));
        work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    }

    void TearDown() override
    {
        SetDateWork(savedWork);
        SetReferenceFormServices(previousBooks);
        WorkInvoicesTest::TearDown();
    }

    // One document kind: where it lives and what its card needs.
    struct TKind
    {
        const char *name;
        const char *table;
        qint64 process;
        // The column of the number a new document gets: the process's
        // sequence, or the blank after the previous one.
        const char *number;
        // The table of the lines the card enters; none when the card takes
        // its lines elsewhere.
        const char *lineTable;
        // The head and line fields a user fills in the card (no line
        // without a line table).
        std::function<void(TPDObject *doc, TDataSet *line)> fill;
        // What the printed form must show of the document.
        QStringList printed;
    };

    // The journal J of its node: a document entered in card C, closed,
    // re-opened and printed on form P; the document's id.
    template<class J, class C, class P>
    TObjectID EnterCloseReopenPrint(const TKind &kind)
    {
        SCOPED_TRACE(kind.name);
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(J::GetTreeID());
        EXPECT_NE(node, nullptr) << "node " << J::GetTreeID();
        if (!node)
            return TObjectID();
        EXPECT_EQ(FindTreeFormClass(node), &J::Class());
        auto *journal = Journal<J>();
        RunWithModal<C, bool>(
            [&](C *card) {
                TDataSet *line = nullptr;
                if constexpr (std::is_base_of_v<TFormFlowCxDocNumDatDlg, C>) {
                    if (kind.lineTable) {
                        ASSERT_TRUE(card->ListController().Insert(false));
                        line = card->ListController().Dataset();
                    }
                    kind.fill(card->GetDocument(), line);
                } else {
                    kind.fill(card->Contract(), line);
                }
                if (line)
                    line->Post();
                card->btnOkClick();
                EXPECT_FALSE(card->isVisible()) << errors.join('\n').toStdString();
            },
            [&] {
                journal->RunOperation(pkAdd, false);
                return true;
            });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        session->Rollback();
        const QString key = QString::fromLatin1(kind.table) + QStringLiteral("_id");
        const QString stored = QStringLiteral("select %1 from %2 where flow_process_in_id = %3")
                                   .arg(key, QString::fromLatin1(kind.table))
                                   .arg(kind.process);
        const TObjectID id = IDFromValue(Scalar(stored));
        EXPECT_FALSE(id.isNull()) << "nothing stored";
        if (id.isNull())
            return id;
        EXPECT_EQ(Row(kind, id), QStringLiteral("1:1"));
        if (kind.lineTable)
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from %1 where %2 = %3")
                                  .arg(QString::fromLatin1(kind.lineTable), key, IDToStr(id))),
                      1);

        journal->RefreshExecute(true);
        const auto run = [&](int operation) {
            ASSERT_TRUE(journal->ListController().LocateID(IDToStr(id)));
            journal->RunOperation(operation, true);
        };
        run(pkClose);
        EXPECT_EQ(Row(kind, id), QStringLiteral("2:1"));
        run(pkReopen);
        EXPECT_EQ(Row(kind, id), QStringLiteral("1:1"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

        EXPECT_TRUE(journal->ListController().LocateID(IDToStr(id)));
        const QString text = Printed<P>([&] { journal->PrintDocuments(false, 0, false); });
        for (const QString &part : kind.printed)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        return id;
    }

    // "status:number" of the stored document.
    QString Row(const TKind &kind, TObjectID id)
    {
        return Scalar(QStringLiteral("select status || ':' || %3 from %1 where %1_id = %2")
                          .arg(QString::fromLatin1(kind.table), IDToStr(id), QString::fromLatin1(kind.number)))
            .toString();
    }

    // The first page of the print form P that print opens, modal or not.
    template<class P>
    QString Printed(const std::function<void()> &print)
    {
        QString page;
        bool seen = false;
        const auto take = [&](P *form) {
            seen = true;
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            form->close();
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *modal = qobject_cast<P *>(QApplication::activeModalWidget()); modal && !seen)
                take(modal);
        });
        watch.start(10);
        print();
        watch.stop();
        if (!seen)
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<P *>(widget); form && form->isVisible() && !seen)
                    take(form);
        EXPECT_TRUE(seen) << "no " << P::staticMetaObject.className();
        return page;
    }

    // The line of a work invoice: the work and a quantity of two.
    void WorkLine(TDataSet *line)
    {
        line->FieldByName(QStringLiteral("FinEntRabotyId"))->SetAsVariant(IDValue(work));
        line->FieldByName(QStringLiteral("Kol"))->SetAsVariant(2);
    }

    FlowPickers books;
    IReferenceFormServices *previousBooks = nullptr;
    TDateTime savedWork;
    TObjectID work;
};

} // namespace

// Every node of the works' books, journals, settings and printed forms is
// in a new database's tree and opens its form as the tree opens it.
TEST_F(NewDbDocuments, EveryNodeOfTheWorksOpensItsForm)
{
    session->Commit();
    for (const int num :
         {18000, 18001, 18003, 18005, 18008, 18009, 18011, 18012, 18013, 18014, 18015, 18016, 19100, 12054}) {
        SCOPED_TRACE(num);
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(num);
        ASSERT_NE(node, nullptr);
        const TFormClass *formClass = FindTreeFormClass(node);
        ASSERT_NE(formClass, nullptr) << node->Form().toStdString();
        std::unique_ptr<TFormBase> form(formClass->CreateMDI(nullptr, node, session));
        ASSERT_NE(form, nullptr);
        form->show();
        EXPECT_FALSE(form->windowTitle().isEmpty());
        form->close();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A price list publishes its line on closing and takes it back on re-opening.
TEST_F(NewDbDocuments, APriceListIsEnteredClosedReopenedAndPrintedFromItsNode)
{
    const TKind kind{
        "price list",
        "fin_ent_price_doc",
        PriceDocProcess,
        "cast(num as integer)",
        "fin_ent_price_line",
        [&](TPDObject *edited, TDataSet *line) {
            auto *doc = dynamic_cast<TpdFinEntPriceDoc *>(edited);
            ASSERT_NE(doc, nullptr);
            doc->SetDatBeg(Day(2026, 3, 1));
            line->FieldByName(QStringLiteral("FinEntRabotyId"))->SetAsVariant(IDValue(work));
            line->FieldByName(QStringLiteral("CostNde"))->SetAsVariant(100);
            line->FieldByName(QStringLiteral("PercentNds"))->SetAsVariant(20);
        },
        {QStringLiteral("Действует с 01.03.2026"), QStringLiteral("Оформление"), QStringLiteral("120,00")}};
    EnterCloseReopenPrint<TFormFinEntPriceDoc, TFormFinEntPriceDocDlg, TFormFinEntPriceDocReport>(kind);
    EXPECT_TRUE(PriceTable().isEmpty()) << "re-opening takes the prices back";
}

// A client's invoice for works books its debt on closing and takes it back
// on re-opening; the process offers the act and the VAT invoice.
TEST_F(NewDbDocuments, AWorkInvoiceIsEnteredClosedReopenedAndPrintedFromItsNode)
{
    TFWPtr<TpdFinEntPriceDoc> prices = PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    ASSERT_TRUE(prices->Close());
    session->Commit();
    books.answers.insert(6110, QVariantList{QStringLiteral("TFormFinEntAccountsDocRepAct"),
                                            QStringLiteral("TFormFinEntAccountsDocRepAct.frf"), QString()});
    const TKind kind{"work invoice",
                     "fin_ent_accounts_doc",
                     WorkInvoiceProcessID,
                     "cast(num as integer)",
                     "fin_ent_accounts_line",
                     [&](TPDObject *edited, TDataSet *line) {
                         auto *invoice = dynamic_cast<TpdFinEntAccountsDocBn *>(edited);
                         ASSERT_NE(invoice, nullptr);
                         invoice->SetOrgId(counterparty);
                         WorkLine(line);
                     },
                     {QStringLiteral("Акт выполненных работ"), QStringLiteral("Оформление"), QStringLiteral("240")}};
    const TObjectID id =
        EnterCloseReopenPrint<TFormFinEntAccountsDocBN, TFormFinEntAccountsDocDlgBn, TFormFinEntAccountsDocRepAct>(
            kind);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_line where cost = 100 and psum = 200 and "
                                     "psum_nds = 40 and fin_ent_accounts_doc_id = ") +
                      IDToStr(id)),
              1)
        << "the line is priced from the price list";
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from money_control")), 0) << "re-opening takes the debt back";
    EXPECT_EQ(books.asked.filter(QStringLiteral("6110")).size(), 1) << books.asked.join('\n').toStdString();
}

// A write-off of works has a journal and process of its own.
TEST_F(NewDbDocuments, AWriteOffIsEnteredClosedReopenedAndPrintedFromItsNode)
{
    const TKind kind{"write-off",
                     "fin_ent_accounts_doc",
                     WriteOffProcessID,
                     "blank_num",
                     "fin_ent_accounts_line",
                     [&](TPDObject *edited, TDataSet *line) {
                         auto *doc = dynamic_cast<TpdFinEntAccountsDoc *>(edited);
                         ASSERT_NE(doc, nullptr);
                         EXPECT_EQ(doc->GetClass().ClassName(), QStringLiteral("TpdFinEntAccountsDoc"));
                         doc->SetInfo(QStringLiteral("Списано"));
                         WorkLine(line);
                     },
                     {QStringLiteral("Акт выполненных работ"), QStringLiteral("Оформление")}};
    EnterCloseReopenPrint<TFormFinEntAccountsDoc, TFormFinEntAccountsDocDlg, TFormFinEntAccountsDocRepAct>(kind);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in where id = %1 and kod = '%2' and "
                                     "sequences_id is not null")
                          .arg(WriteOffProcessID)
                          .arg(QLatin1String(WriteOffProcessKod))),
              1);
}

// A service contract is paired with its finance contract on closing; its
// price lines are entered on a page of their own.
TEST_F(NewDbDocuments, AServiceContractIsEnteredClosedReopenedAndPrintedFromItsNode)
{
    const TKind kind{"service contract",
                     "fin_ent_contract",
                     -1800401,
                     "cast(num as integer)",
                     nullptr,
                     [&](TPDObject *edited, TDataSet *) {
                         auto *contract = dynamic_cast<TpdFinEntContract *>(edited);
                         ASSERT_NE(contract, nullptr);
                         contract->SetDatReg(Day(2026, 3, 2));
                         contract->SetDatBeg(Day(2026, 3, 2));
                         contract->SetDatEnd(Day(2026, 12, 31));
                         contract->SetOrgId(counterparty);
                         contract->SetPersonalInfo(QStringLiteral("Петрова П.П."));
                     },
                     {QStringLiteral("Договор на услуги"), QStringLiteral("Петрова П.П.")}};
    const TObjectID id =
        EnterCloseReopenPrint<TFormFinEntContract, TFormFinEntContractNewDlg, TFormFinEntContractReport>(kind);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_contract e join fin_contract c on "
                                     "c.contract_id = e.contract_id where c.org_kontr_id = e.org_id and "
                                     "e.fin_ent_contract_id = ") +
                      IDToStr(id)),
              1)
        << "paired with its finance contract";
}

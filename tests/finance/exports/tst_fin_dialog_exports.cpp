// The exports that end in a dialog: the transfer card and the card-number
// allocation, answered by a scripted interface; a cancelled dialog, or no
// interface at all, aborts and so takes back the documents made.

#include "exports_fixture.h"

#include "exports/fin_finance_ui.h"
#include "fw_errors.h"
#include "moneydoc/fin_money_line.h"
#include "processes/fin_process.h"

namespace {

// Takes the place of the user: each dialog returns accept at once and notes what it was given, so
// a test can check both that a dialog was opened and for which document.
class ScriptedFinanceUI : public IFinanceUI
{
public:
    bool EditTransfer(TpdFinMoneyDoc2Transfer *doc, int treeNum) override
    {
        transferParent = doc->MoneyDocParentId();
        shownTreeNum = treeNum;
        ++calls;
        return accept;
    }
    bool EditCardNumbers(TpdFinMoneyDoc2CrCheck *doc) override
    {
        shownDoc = doc->GetID();
        ++calls;
        return accept;
    }

    bool accept = true;
    int calls = 0;
    int shownTreeNum = 0;
    TObjectID transferParent;
    TObjectID shownDoc;
};

// Adds a process for transfer documents and installs the scripted interface for the length of one
// test.
class DialogExportsTest : public ExportsTest
{
protected:
    void SetUp() override
    {
        ExportsTest::SetUp();
        auto *process = New<TpdFinProcessIn>();
        process->SetKod(QStringLiteral("TR"));
        process->SetName(QStringLiteral("Переброска"));
        process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2Transfer"));
        // The node alone, without the data form it would name.
        process->SetLoading(true);
        process->SetTreeNum(12085);
        process->SetLoading(false);
        // The tree number was set in loading mode, so the object is marked as changed by hand
        // before it is saved.
        process->SetModified(true);
        process->Save();
        transferProcess = Saved(process);
        SetFinanceUI(&ui);
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        SetFinanceUI(nullptr);
        ExportsTest::TearDown();
    }

    // Like RunExport(), but the test chooses the next process, since the transfer goes to
    // transferProcess and not to target.
    TObjectID Run(const char *name, TObjectID docID, TObjectID targetID)
    {
        return TFlowExportFactory::Instance()->RunExportProc(QString::fromLatin1(name), session, QString(), nullptr,
                                                             docID, targetID, nullptr);
    }

    // Whether the procedure ended silently, as a cancelled dialog does.
    bool Aborts(const std::function<void()> &action)
    {
        // Only EAbort counts as a cancelled dialog. Any other exception leaves this method and
        // fails the test, so a real error is not taken for a refusal.
        try {
            action();
        } catch (const EAbort &) {
            return true;
        }
        return false;
    }

    // Each pair is the incoming and the outgoing sum of one line: {100, 0} is a receipt and {0,
    // 30} a return.
    TObjectID CardDoc(const QList<QPair<double, double>> &lines)
    {
        auto doc = Doc<TpdFinMoneyDoc2CrCheck>(1);
        doc->SetNum(3);
        doc->SetOrgId(counterparty);
        for (const auto &sums : lines) {
            auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
            line->SetPsumIn(sums.first);
            line->SetPsumOut(sums.second);
            line->SetCurrencyId(BYN);
        }
        doc->Save();
        return doc->GetID();
    }

    int Count(const QString &sql) { return Value(sql).toInt(); }

    ScriptedFinanceUI ui;
    TObjectID transferProcess;
};

} // namespace

TEST_F(DialogExportsTest, TransferOpensTheCardOnANewDocumentOfTheNextProcess)
{
    auto source = Doc<TpdFinMoneyDoc2Transfer>();
    source->Save();
    const TObjectID made = Run("FinTransferMoneyControl", source->GetID(), transferProcess);
    EXPECT_EQ(ui.calls, 1);
    // The dialog is given the new document, which already refers to its source, together with the
    // tree number of the next process.
    EXPECT_EQ(ui.transferParent, source->GetID());
    EXPECT_EQ(ui.shownTreeNum, 12085);
    TFWPtr<TpdFinMoneyDoc2Transfer> transfer(TPDObject::CreateById<TpdFinMoneyDoc2Transfer>(session, made));
    EXPECT_EQ(transfer->FlowProcessInID(), transferProcess);

    // The same export is repeated with a refusing user and then with no interface; both must end
    // in EAbort.
    ui.accept = false;
    EXPECT_TRUE(Aborts([&] { Run("FinTransferMoneyControl", source->GetID(), transferProcess); }));
    SetFinanceUI(nullptr);
    EXPECT_TRUE(Aborts([&] { Run("FinTransferMoneyControl", source->GetID(), transferProcess); }))
        << "without an interface the dialog counts as cancelled";
}

TEST_F(DialogExportsTest, OldAssistWithoutReturnsMakesNothing)
{
    // The only line is a receipt, so there is nothing to move: the result is a null identifier,
    // the number of documents stays the same and no dialog is opened.
    const TObjectID docID = CardDoc({{100, 0}});
    const int before = Count(QStringLiteral("select count(*) from fin_money_doc"));
    EXPECT_EQ(Run("ExportOldAssist", docID, target), TObjectID());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc")), before);
    EXPECT_EQ(ui.calls, 0);
}

// The returns move to a new document of the next process; both documents
// take their sums from their lines, and the new one is shown for allocation.
TEST_F(DialogExportsTest, OldAssistMovesTheReturnsIntoANewDocument)
{
    // One receipt of 100 and returns of 30 and 15. The new document gets both returns, 45 in all,
    // and the source keeps one line and a sum of 100.
    const TObjectID docID = CardDoc({{100, 0}, {0, 30}, {0, 15}});
    const TObjectID made = Run("ExportOldAssist", docID, target);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(ui.shownDoc, made);
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, made));
    EXPECT_EQ(doc->Rem(), QStringLiteral("Возвраты из старой системы"));
    EXPECT_EQ(doc->FlowProcessInID(), target);
    EXPECT_EQ(doc->OrgId(), counterparty);
    EXPECT_DOUBLE_EQ(doc->Psum(), 45);
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") + IDToStr(made)), 2);
    // The source is read again from the database, because the export changed its lines and its sum
    // there.
    TFWPtr<TpdFinMoneyDoc2CrCheck> source(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, docID));
    EXPECT_DOUBLE_EQ(source->Psum(), 100);
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") + IDToStr(docID)), 1);

    ui.accept = false;
    // A single return is enough to reach the dialog, and refusing it must end the export with
    // EAbort.
    const TObjectID again = CardDoc({{0, 5}});
    EXPECT_TRUE(Aborts([&] { Run("ExportOldAssist", again, target); }));
}

// The settlement sheet on an embedded database: it opens on the payable item
// itself with the documents paying it, a new row takes the item's defaults,
// a posted row becomes a closed money document with one line on the item's
// side, a cash row that leaves the desk below zero may be taken back (its
// saving undone, the row left in editing), and a deleted row is gone.

#include "moneycards/money_cards_fixture.h"

#include "cashdesk_module.h"
#include "fw_errors.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "money/fin_money_control.h"
#include "paysheet/cd_doc_pay_dlg.h"
#include "processes/fin_process.h"
#include "settings/fin_settings.h"
#include "staff/ref_people.h"
#include "txt/fw_pd_txt.h"

#include <QLabel>

namespace {

// A payable item of the test: every answer is a value the test sets.
class TpdSheetTestItem : public TpdFinMoneyDocPay
{
    // The gadget is declared in a .cpp file, so its meta-object code reaches the build through the
    // .moc include at the end of the file; the two have to stay together.
    Q_GADGET
    FW_PD_CLASS(TpdSheetTestItem, TpdFinMoneyDocPay)

public:
    QString GetExtraMesage() override { return extra; }
    bool GetOnlyMol() override { return onlyMol; }
    int GetTypeOpl() override { return typeOpl; }
    TObjectID GetFinArticleID() override { return article; }
    // A null identifier gives a null reference, so a test removes a party from the item by
    // clearing the field. Any other identifier is loaded through Ref on demand.
    TPDObject *GetMolSrc() override { return molSrc.isNull() ? nullptr : Ref(m_molSrc, molSrc); }
    TPDObject *GetMolTgt() override { return molTgt.isNull() ? nullptr : Ref(m_molTgt, molTgt); }
    TObjectID GetProcessID() override { return TObjectID(); }
    TPDObject *GetOrgSobstv() override { return own.isNull() ? nullptr : Ref(m_own, own); }
    double GetPSumMoneyRest() override { return rest; }
    void SetPSumMoneyRest(double value) override { rest = value; }
    TDateTime GetDat() override { return TDateTime(); }
    double GetCourse() override { return course; }
    // Unlike the other references, the currency has no null check, so a test must keep a currency
    // set while a sheet is open. SetUp starts with BYN.
    TPDObject *GetCurrency() override { return Ref(m_currency, currency); }
    TPDObject *GetMoneyControl() override { return nullptr; }
    TPDObject *GetOrg() override { return org.isNull() ? nullptr : Ref(m_org, org); }
    double GetPSumMoneyAll() override { return all; }
    double GetPSumMoneyOpl() override { return paid; }
    void SetPSumMoneyAll(double value) override { all = value; }
    void SetPSumMoneyOpl(double value) override { paid = value; }
    // Shares the field all with GetPSumMoneyAll, so setting either sum through its setter changes
    // both.
    double GetPsumSNdsCurr() override { return all; }
    void SetPsumSNdsCurr(double value) override { all = value; }
    QString GetMoneyDocInfo(TpdFinMoneyDoc2 *doc) override
    {
        // The posting test expects this text in the document's rem column: a sum of 100 gives
        // "Выдано деньгами: 100".
        return QStringLiteral("Выдано деньгами: ") + FloatToStrG(doc->Psum());
    }
    // The flag is seen from the item and not from the cash desk: with true the posted line carries
    // its sum in psum_out, with false in psum_in.
    bool UseMoneyDocIn() override { return incoming; }
    int GetDirection() override { return 2; }

    QString extra;
    bool onlyMol = false;
    int typeOpl = 1;
    TObjectID article;
    TObjectID molSrc;
    TObjectID molTgt;
    TObjectID own;
    TObjectID org;
    TObjectID currency;
    double course = 1;
    double rest = 0;
    double all = 0;
    double paid = 0;
    bool incoming = true;

protected:
    TpdSheetTestItem() = default;

private:
    // The record of the identifier the test set last.
    template<class T>
    T *Ref(T *&ref, TObjectID id)
    {
        // Tests change the identifiers between sheets, so a cached record of another identifier is
        // freed and its pointer cleared before the lookup. With currency going from BYN to USD,
        // the BYN record is dropped and USD is fetched; without this the old record could be
        // handed out again.
        if (ref && ref->GetID() != id) {
            ref->Free();
            ref = nullptr;
        }
        return GetRefObject(ref, id);
    }

    // Each reference has its own slot. The two employees share a type, but one slot for both would
    // make them push each other out on alternate calls.
    TpdEmployes *m_molSrc = nullptr;
    TpdEmployes *m_molTgt = nullptr;
    TpdOrg *m_own = nullptr;
    TpdOrg *m_org = nullptr;
    TpdCurrency *m_currency = nullptr;
};

// The raw SQL in DocsOfItem and in the tests spells this identifier as 700, so a change here has
// to be made there too.
const TObjectID ItemId = TObjectID::fromInt(700);
const TObjectID USD = TObjectID::fromInt(-840);

// Adds to the money fixture what the sheet needs: two money processes on one number sequence, an
// article, an own organisation, an employee and the payable item. RunSheet opens the sheet on that
// item, NewRow fills a row in it, and StoredDoc, Text and DocsOfItem work on the database around
// it.
class DocPaySheetTest : public MoneyCardsTest
{
protected:
    void RegisterModules() override
    {
        MoneyCardsTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        // Comes first because the session, cashier, counterparty and currency used below belong to
        // the base fixture.
        MoneyCardsTest::SetUp();
        auto sequence = MakeOwned(New<TpdSequences>());
        sequence->SetName(QStringLiteral("ЗП"));
        // The next number after 40 is 41, which the test of a new row's defaults expects. Both
        // processes draw on this sequence.
        sequence->SetVal(40);
        sequence->Save();
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(QStringLiteral("ZP"));
        process->SetName(QStringLiteral("Выдача денег"));
        process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2Out"));
        process->SetSequenceID(sequence->GetID());
        process->Save();
        payProcess = process->GetID();
        auto incoming = MakeOwned(New<TpdProcessIn>());
        incoming->SetKod(QStringLiteral("ZPV"));
        incoming->SetName(QStringLiteral("Возврат денег"));
        incoming->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
        incoming->SetSequenceID(sequence->GetID());
        incoming->Save();
        // The sides look crossed but are meant so: the process set as "In" makes
        // TpdFinMoneyDoc2Out documents, because money coming to the item leaves the cash desk. The
        // item's incoming flag is true by default, so the sheet works with payProcess unless a
        // test clears it.
        SetFinMoneyDocIn(session, payProcess);
        SetFinMoneyDocOut(session, incoming->GetID());
        auto article = MakeOwned(New<TpdArticle>());
        article->SetName(QStringLiteral("Зарплата"));
        article->Save();
        articleId = article->GetID();
        TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Своя")));
        ownOrg = org->GetID();
        auto person = MakeOwned(New<TpdPeople>());
        person->SetName(QStringLiteral("Иванов"));
        person->Save();
        // The employee has no name of its own here; the sheet's edMolSrc is expected to show
        // "Иванов" from the person behind it.
        auto employee = MakeOwned(New<TpdEmployes>());
        employee->SetPeopleID(person->GetID());
        employee->Save();
        employeeId = employee->GetID();
        // The reference data must be committed, since the posting test rolls the session back
        // after each case and would otherwise lose them.
        session->Commit();
        session->ClearCaches();

        item = MakeOwned(New<TpdSheetTestItem>());
        // The item gets an identifier but is not saved by the fixture; documents refer to it only
        // by the number in doc_id_pay.
        item->SetID(ItemId);
        item->article = articleId;
        item->molSrc = employeeId;
        item->molTgt = cashier;
        item->own = ownOrg;
        item->org = counterparty;
        item->currency = BYN;
        item->all = 350;
    }

    void TearDown() override
    {
        // The item's parent is the session, so it is released before the base fixture tears down.
        item.reset();
        MoneyCardsTest::TearDown();
    }

    // The sheet on the item in edit mode with the value; act runs in it.
    int RunSheet(const std::function<void(TFormFinDocPayDlg *)> &act, const QVariant &value = QVariant())
    {
        TParamsEdit params;
        // The dialog gets a bare pointer; the fixture still holds the item and uses it after the
        // sheet has closed.
        params.EditObject = item.get();
        params.EditMode = emEdit;
        params.Session = session;
        params.ParamValue = value;
        return RunWithModal<TFormFinDocPayDlg, int>(
            [&](TFormFinDocPayDlg *sheet) {
                // An exception from act becomes a test failure here instead of leaving through the
                // modal loop, so the closing step below still runs.
                try {
                    act(sheet);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                // A sheet that act left open is closed as cancelled, otherwise the modal call
                // would not return. A sheet already closed by its OK keeps its own result.
                if (sheet->isVisible())
                    sheet->done(erCancelled);
            },
            [&] { return ExecuteEditDialog(TFormFinDocPayDlg::Class(), &params); });
    }

    // A new row of the sheet with the sum and payment kind, not yet posted.
    static TpdFinMoneyDoc2 *NewRow(TFormFinDocPayDlg *sheet, double psum, int typeOpl)
    {
        // EXPECT is used because ASSERT needs a function returning void. The row is left in
        // editing, so a caller can still change the returned document before Post, as the posting
        // test does with the currency.
        EXPECT_TRUE(sheet->ListController().Insert(false));
        TDataSet *rows = sheet->ListController().Dataset();
        rows->FieldByName(QStringLiteral("TypeOpl"))->SetAsVariant(typeOpl);
        rows->FieldByName(QStringLiteral("Psum"))->SetAsVariant(psum);
        return sheet->CurrentDoc();
    }

    // A stored outgoing document of the process paying the item.
    TObjectID StoredDoc(TObjectID process, TObjectID payItem, double psum)
    {
        // The document is closed and paid by bank (kind 1); only the process, the paid item and
        // the sum vary, which lets a test miss one filter condition at a time.
        auto doc = MakeOwned(New<TpdFinMoneyDoc2Out>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::Closed);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
        doc->SetCurrencyId(BYN);
        doc->SetTypeOpl(1);
        doc->SetDocIDPay(payItem);
        doc->SetPsum(psum);
        doc->Save();
        session->Commit();
        return doc->GetID();
    }

    QString Text(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        query->First();
        return query->Eof() ? QStringLiteral("<none>") : query->RawValue(0).toString();
    }

    int DocsOfItem() { return Count(QStringLiteral("select count(*) from fin_money_doc where doc_id_pay = 700")); }

    TFWPtr<TpdSheetTestItem> item;
    TObjectID payProcess;
    TObjectID articleId;
    TObjectID ownOrg;
    TObjectID employeeId;
};

TEST_F(DocPaySheetTest, OpensOnTheItemItselfWithTheDocumentsPayingIt)
{
    // Only the document of 40 meets both conditions. The one of 50 pays item 701, and the one of
    // 60 pays this item under another process, so dropping either condition would add a row to the
    // list.
    const TObjectID paying = StoredDoc(payProcess, ItemId, 40);
    StoredDoc(payProcess, TObjectID::fromInt(701), 50);
    StoredDoc(processId, ItemId, 60);
    item->extra = QStringLiteral("Сотрудник уволен");
    RunSheet(
        [&](TFormFinDocPayDlg *sheet) {
            EXPECT_EQ(sheet->WorkingCopy(), item.get()) << "no copy of the item";
            EXPECT_EQ(sheet->MoneyProcess()->GetID(), payProcess);
            EXPECT_EQ(sheet->DocClass(), &TpdFinMoneyDoc2Out::Class());
            EXPECT_EQ(Column(sheet, QStringLiteral("ID")), QStringList{IDToStr(paying)})
                << "only the item's documents of its money process";
            EXPECT_TRUE(sheet->MessageLabel()->isVisible());
            EXPECT_EQ(sheet->MessageLabel()->text(), item->extra);
            EXPECT_EQ(sheet->HeadEdit(QStringLiteral("edMolSrc"))->text(), QStringLiteral("Иванов"));
            EXPECT_EQ(sheet->HeadEdit(QStringLiteral("edOrg"))->text(),
                      TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, counterparty))->Name());
            EXPECT_EQ(sheet->HeadEdit(QStringLiteral("edPSumMoneyAll"))->text(), QStringLiteral("350"));
            EXPECT_FALSE(sheet->windowTitle().startsWith(QLatin1Char('*')));
            item->SetPSumMoneyRest(5);
            // The test item's setter only stores the number, so the change has to be flagged by
            // hand before the title can get its star.
            item->SetModified(true);
            EXPECT_TRUE(sheet->windowTitle().startsWith(QLatin1Char('*'))) << "the item's change marks the sheet";

            const TGridColumn kinds = sheet->Grid()->Column(sheet->TypeOplColumn());
            QStringList names;
            QVariantList values;
            for (const TGridLookupItem &kind : kinds.Items) {
                names << kind.Text;
                values << kind.Value;
            }
            EXPECT_EQ(names, (QStringList{QStringLiteral("касса"), QStringLiteral("банк"), QStringLiteral("зачет")}));
            // These numbers are the TypeOpl values used throughout the tests: 0 for cash, 1 for
            // bank, 2 for offset.
            EXPECT_EQ(values, (QVariantList{0, 1, 2}));
            EXPECT_EQ(sheet->Grid()->Column(sheet->CurrencyColumn()).Kind, TGridColumnKind::Button);
            EXPECT_TRUE(sheet->ApplyChanges());
        },
        1);
    EXPECT_EQ(item->Parent(), session) << "the item goes back to its owner";

    // Without value 1 the item's message stays hidden.
    RunSheet([&](TFormFinDocPayDlg *sheet) { EXPECT_FALSE(sheet->MessageLabel()->isVisible()); });
}

TEST_F(DocPaySheetTest, NewRowTakesTheItemsDefaults)
{
    for (const bool onlyMol : {false, true}) {
        SCOPED_TRACE(onlyMol ? "only the employee" : "with the organisation");
        item->onlyMol = onlyMol;
        item->typeOpl = 2;
        item->currency = USD;
        RunSheet([&](TFormFinDocPayDlg *sheet) {
            ASSERT_TRUE(sheet->ListController().Insert(false));
            TpdFinMoneyDoc2 *doc = sheet->CurrentDoc();
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->FlowProcessInID(), payProcess);
            // Both passes expect 41: the first pass cancels its row, so that row must not use up
            // the number.
            EXPECT_DOUBLE_EQ(doc->Num(), 41) << "the process's next number";
            EXPECT_EQ(doc->Dat(), GetDateWork());
            EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
            EXPECT_EQ(doc->OrgId(), onlyMol ? TObjectID() : counterparty);
            EXPECT_EQ(doc->CurrencyId(), USD);
            EXPECT_EQ(doc->MolTgtId(), cashier);
            EXPECT_EQ(doc->MolSrcId(), employeeId);
            EXPECT_EQ(doc->TypeOpl(), 2);
            EXPECT_EQ(doc->Distrib(), QStringLiteral("T"));
            sheet->ListController().Dataset()->Cancel();
        });
    }
}

struct PostCase
{
    const char *name;
    bool incoming;
    // Despite its name this goes to the item's currency; the posted document itself is set to BYN
    // in every case.
    TObjectID lineCurrency;
    const char *psumIn;
    const char *psumOut;
    const char *debtInfo;
};

TEST_F(DocPaySheetTest, PostedRowBecomesAClosedDocumentWithOneLineOnTheItemsSide)
{
    // The first debt record of the item is the parent of the line's record.
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "dat_invoice, num_doc, id_account) values (950, -933, %1, 2, 350, '2026-03-01', 'ЗП', 700)")
               .arg(IDToStr(counterparty)));
    // Committed so that record 950 outlives the rollback at the end of each case and can be the
    // parent in all three.
    session->Commit();
    const PostCase cases[] = {
        {"out of the cash desk, same currency", true, BYN, "0", "100", ""},
        {"into the item, same currency", false, BYN, "100", "0", ""},
        {"another currency", true, USD, "0", "100", "100/1"},
    };
    for (const PostCase &c : cases) {
        SCOPED_TRACE(c.name);
        // True expects 0 in and 100 out, false expects 100 in and 0 out. The third case differs
        // from the first only in the item's currency, and is the one that expects a text in the
        // debt record: "100/1", with a sum of 100 and a course of 1.
        item->incoming = c.incoming;
        item->currency = c.lineCurrency;
        item->course = 1;
        dialogs.questions.clear();
        TObjectID docId;
        RunSheet([&](TFormFinDocPayDlg *sheet) {
            TpdFinMoneyDoc2 *doc = NewRow(sheet, 100, 1);
            ASSERT_NE(doc, nullptr);
            // A row in another currency than the item's is booked in the sheet's.
            doc->SetCurrencyId(BYN);
            sheet->ListController().Dataset()->Post();
            // Read after Post, because a new row has no identifier until it is saved.
            docId = doc->GetID();
            EXPECT_FALSE(sheet->ListController().Dataset()->IsEditing());
            EXPECT_TRUE(sheet->windowTitle().startsWith(QLatin1Char('*')));
            sheet->btnOkClick();
        });
        // An ASSERT that fails inside the lambda leaves only the lambda, so this check stops the
        // test when no document was posted.
        ASSERT_FALSE(docId.isNull());
        EXPECT_TRUE(dialogs.questions.isEmpty()) << "a bank row never asks";
        const QString doc = QStringLiteral(" from fin_money_doc where money_doc_id = ") + IDToStr(docId);
        EXPECT_EQ(Text(QStringLiteral("select doc_id_pay") + doc), QStringLiteral("700"));
        EXPECT_EQ(Text(QStringLiteral("select status") + doc), IDToStr(FlowStatus::Closed));
        EXPECT_EQ(Text(QStringLiteral("select org_sobstv_id") + doc), IDToStr(ownOrg));
        EXPECT_EQ(Text(QStringLiteral("select rem") + doc), QStringLiteral("Выдано деньгами: 100"));
        const QString lines = QStringLiteral(" from fin_money_doc_contract where money_doc_id = ") + IDToStr(docId);
        ASSERT_EQ(Count(QStringLiteral("select count(*)") + lines), 1);
        // The cast to integer makes the text plain "100", whatever decimals the column holds.
        EXPECT_EQ(Text(QStringLiteral("select cast(psum_in as integer)") + lines), QString::fromLatin1(c.psumIn));
        EXPECT_EQ(Text(QStringLiteral("select cast(psum_out as integer)") + lines), QString::fromLatin1(c.psumOut));
        // The debt record is reached through the line's money_control_id; the subquery gives a
        // single value because exactly one line was asserted above.
        const QString debt = QStringLiteral(" from money_control where money_control_id = (select money_control_id") +
                             lines + QLatin1Char(')');
        EXPECT_EQ(Text(QStringLiteral("select x") + debt), QStringLiteral("2"));
        EXPECT_EQ(Text(QStringLiteral("select type_opl") + debt), QStringLiteral("1"));
        EXPECT_EQ(Text(QStringLiteral("select parent_id") + debt), QStringLiteral("950"));
        EXPECT_EQ(Text(QStringLiteral("select coalesce(info, '')") + debt), QString::fromLatin1(c.debtInfo));
        // The next case starts from the committed data again, so the checks of this case have to
        // come before this call.
        session->Rollback();
    }
}

TEST_F(DocPaySheetTest, GoingBackFromANegativeCashRestUndoesTheRowAndKeepsItInEditing)
{
    item->typeOpl = 0;
    // The debt records are compared with this starting count, not with zero, as the database may
    // already hold some.
    const int debts = Count(QStringLiteral("select count(*) from money_control"));
    const QString question = QStringLiteral("Внимание: ") + TFormFinDocPayDlg::NegativeCashQuestion;
    RunSheet([&](TFormFinDocPayDlg *sheet) {
        TDataSet *rows = sheet->ListController().Dataset();
        TpdFinMoneyDoc2 *doc = NewRow(sheet, 100, 0);
        ASSERT_NE(doc, nullptr);
        // Kept from before Post, to show that undoing the save does not give the row another
        // number.
        const double number = doc->Num();
        // Yes means going back: Post undoes its work and throws EAbort. No, further down, means
        // booking the row despite the negative rest.
        dialogs.answers = {mrYes};
        EXPECT_THROW(rows->Post(), EAbort);
        EXPECT_EQ(dialogs.questions, QStringList{question});
        EXPECT_TRUE(rows->IsEditing()) << "the row stays in editing";
        EXPECT_EQ(sheet->CurrentDoc(), doc);
        // The identifier has to be taken back along with the save, because the database no longer
        // holds a row under it.
        EXPECT_FALSE(doc->HasID()) << "a new row is new again";
        EXPECT_DOUBLE_EQ(doc->Psum(), 100);
        EXPECT_DOUBLE_EQ(doc->Num(), number);
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
        EXPECT_TRUE(doc->DocIDPay().isNull());
        EXPECT_EQ(DocsOfItem(), 0) << "nothing of the row stays stored";
        EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc_contract")), 0);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from money_control")), debts);

        // No books the row as it is.
        dialogs.questions.clear();
        dialogs.answers = {mrNo};
        rows->Post();
        EXPECT_EQ(dialogs.questions, QStringList{question});
        EXPECT_FALSE(rows->IsEditing());
        EXPECT_EQ(DocsOfItem(), 1);
        // One line, not two: the first attempt, which was undone, left nothing behind.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc_contract")), 1);

        // A stored row edited and taken back keeps what was stored.
        ASSERT_TRUE(sheet->ListController().Edit());
        // The stored 100 becomes 250 in the row. After going back the row still shows 250, while
        // the document and its line in the database keep 100.
        rows->FieldByName(QStringLiteral("Psum"))->SetAsVariant(250);
        dialogs.questions.clear();
        dialogs.answers = {mrYes};
        EXPECT_THROW(rows->Post(), EAbort);
        EXPECT_TRUE(rows->IsEditing());
        EXPECT_DOUBLE_EQ(sheet->CurrentDoc()->Psum(), 250) << "the user's sum stays in the row";
        EXPECT_EQ(Text(QStringLiteral("select cast(psum as integer) from fin_money_doc where doc_id_pay = 700")),
                  QStringLiteral("100"));
        EXPECT_EQ(Text(QStringLiteral("select cast(psum_out as integer) from fin_money_doc_contract")),
                  QStringLiteral("100"));
        // The refused Post left the row in editing, so the edit is dropped before the sheet is
        // closed.
        rows->Cancel();
    });
}

TEST_F(DocPaySheetTest, DeletedRowLetsGoOfTheItemAndIsGone)
{
    RunSheet([&](TFormFinDocPayDlg *sheet) {
        NewRow(sheet, 100, 1);
        sheet->ListController().Dataset()->Post();
        // Makes sure the row was really stored, otherwise the zero counts below would prove
        // nothing.
        ASSERT_EQ(DocsOfItem(), 1);
        dialogs.answers = {mrYes};
        sheet->ListController().Behaviour().DeleteRecords();
        EXPECT_EQ(DocsOfItem(), 0);
        // The count by item would also be zero if the document had merely lost its doc_id_pay;
        // counting the whole table shows that the document itself is gone.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc")), 0);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc_contract")), 0);
    });
}

TEST_F(DocPaySheetTest, SheetIsADialogFormUnderItsCaption)
{
    const TFormClass *sheet = FindDialogForm(QStringLiteral("TFormFinDocPayDlg"), true);
    ASSERT_NE(sheet, nullptr);
    // Created without a parent, so the pointer owns the form, and without an item, so the caption
    // is checked as the bare form has it.
    std::unique_ptr<TFormBase> form(sheet->CreateBare(nullptr));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Расчетный лист"));
}

} // namespace

#include "tst_cd_doc_pay_dlg.moc"

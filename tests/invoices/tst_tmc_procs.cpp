// The inventory documents' close procedures on small classes publishing what
// they read: the document's debt record as a creditor of its organisation,
// and the lines' balance articles given to their turnover records.

#include "invoices_fixture.h"

#include "document/flow_dm_doc.h"
#include "money/fin_money_control.h"

// A turnover record that counts its saves instead of writing.
class TpdTmcOborot : public TPDObject
{
    // The macro lets Qt publish the property by name through the meta-object. As the class is
    // declared in a .cpp file, the .moc file has to be included at the end.
    Q_GADGET
    FW_PD_CLASS(TpdTmcOborot, TPDObject)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)

public:
    TObjectID BalanceArticleID() const { return m_balanceArticleID; }
    void SetBalanceArticleID(TObjectID value) { SetIDValue(m_balanceArticleID, value); }
    // Nothing is written, so the class needs no table or mapper of its own.
    void Save() override { ++saves; }

    // Public, so the test can tell a record saved once from one that was never saved.
    int saves = 0;

protected:
    TpdTmcOborot() = default;

private:
    TObjectID m_balanceArticleID;
};

// A document line with its own balance article and a turnover record. The record's identifier
// tells whether it counts as stored: Oborot gives one without an identifier, MakeOborot sets it.
class TpdTmcDocDetail : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocDetail, TPDObject)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdTmcOborot *Oborot READ Oborot)

public:
    TObjectID BalanceArticleID() const { return m_balanceArticleID; }
    void SetBalanceArticleID(TObjectID value) { SetIDValue(m_balanceArticleID, value); }
    // As the inventory line's reference: an empty record, never null, when
    // the line has no turnover record.
    TpdTmcOborot *Oborot()
    {
        // Created on the first call with the line as its owner, and the same object is returned
        // afterwards. The save counter therefore survives between the procedure's call and the
        // test's checks.
        if (!m_oborot)
            m_oborot = TFWObject::Create<TpdTmcOborot>(this);
        return m_oborot;
    }
    // A stored turnover record of the line.
    TpdTmcOborot *MakeOborot()
    {
        // An identifier is all that makes the record look stored. Its value is arbitrary as
        // nothing is read from the database.
        Oborot()->SetID(TObjectID::fromInt(601));
        return m_oborot;
    }

protected:
    TpdTmcDocDetail() = default;

private:
    TObjectID m_balanceArticleID;
    // Null until Oborot is first called, so go through the method and not the field.
    TpdTmcOborot *m_oborot = nullptr;
};

// Stands in for the inventory document with the properties the close procedures use. Their names
// and types are the agreement with those procedures, so renaming one here breaks the tests at run
// time and not in compilation.
class TpdTmcDoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDoc, TpdFlowDoc)
    Q_PROPERTY(TObjectID MoneyControlID READ MoneyControlID WRITE SetMoneyControlID)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(double PSumTotal READ PSumTotal WRITE SetPSumTotal)
    Q_PROPERTY(TPDList *ListDetail READ ListDetail)

public:
    TObjectID MoneyControlID() const { return m_moneyControlID; }
    // Called by the close procedure to give the document its new debt record; the test then reads
    // the identifier back.
    void SetMoneyControlID(TObjectID value) { SetIDValue(m_moneyControlID, value); }
    TObjectID OrgId() const { return m_orgId; }
    void SetOrgId(TObjectID value) { SetIDValue(m_orgId, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TDateTime DatReg() const { return m_datReg; }
    void SetDatReg(TDateTime value) { SetDateTimeValue(m_datReg, value); }
    double PSumTotal() const { return m_psumTotal; }
    void SetPSumTotal(double value) { SetFloatValue(m_psumTotal, value); }
    TPDList *ListDetail()
    {
        // The list is told the class of its items, so Append creates TpdTmcDocDetail objects and
        // the casts in the tests hold. It is made on first use and belongs to the document.
        if (!m_details)
            m_details = TPDList::CreateFromDM<TPDList>(this, nullptr, &TpdTmcDocDetail::Class());
        return m_details;
    }

protected:
    TpdTmcDoc() = default;

private:
    TObjectID m_moneyControlID;
    TObjectID m_orgId;
    TObjectID m_currencyId;
    double m_num = 0;
    TDateTime m_datReg;
    double m_psumTotal = 0;
    TPDList *m_details = nullptr;
};

// The mapper gives the document its table and key names. The document is never stored here, but
// the debt record has to name its table.
class TdmTmcDoc : public TSQLpdFlowDoc3
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcDoc)

public:
    // The debt record is expected to hold this name in capitals, TMC_DOC.
    QString GetTableName() override { return QStringLiteral("tmc_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_doc_id"); }

protected:
    explicit TdmTmcDoc(TDMSession *session) : TSQLpdFlowDoc3(session) {}
};

namespace {

class TmcProcsTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        // A static local is initialised once in the whole run, although SetUp runs before each
        // test, so the classes are registered a single time.
        static const bool registered = [] {
            RegisterPDClass(TpdTmcDoc::Class(), QString());
            RegisterPDClass(TpdTmcDocDetail::Class(), QString());
            // Ties the document class to its mapper, through which the table name can be found.
            TSQLObjectFactory::Instance()->RegisterClasses(TpdTmcDoc::Class(), TdmTmcDoc::Class());
            return true;
        }();
        Q_UNUSED(registered);
    }

    // A document that is not stored: the record needs its identifier,
    // process and table only. Two lines, the first with a turnover record.
    TFWPtr<TpdTmcDoc> TmcDoc(TObjectID process)
    {
        auto doc = MakeOwned(New<TpdTmcDoc>());
        // Set by hand, since there is no Save to assign it. The debt record must repeat 501 as its
        // account identifier.
        doc->SetID(TObjectID::fromInt(501));
        doc->SetFlowProcessInID(process);
        doc->SetOrgId(counterparty);
        doc->SetCurrencyId(BYN);
        doc->SetNum(44);
        doc->SetDatReg(Day(2026, 3, 20));
        doc->SetPSumTotal(250);
        auto *first = static_cast<TpdTmcDocDetail *>(doc->ListDetail()->Append());
        first->SetBalanceArticleID(ledgerLine);
        // Only this line gets a stored turnover record. The second one has an article but no
        // record, which is the case the procedure must skip.
        first->MakeOborot();
        static_cast<TpdTmcDocDetail *>(doc->ListDetail()->Append())->SetBalanceArticleID(ledgerDoc);
        return doc;
    }
};

} // namespace

TEST_F(TmcProcsTest, CloseTmcDocBooksTheSumAsTheOrganisationsCredit)
{
    // The procedure is called directly through the factory, so the process needs no entries. It
    // does need a task, which the helper adds unless told otherwise.
    auto doc = TmcDoc(InvoiceProcess("TpdTmcDoc", {}));
    bool abort = false;
    TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("CloseTmcDoc"), doc.get(), abort, TObjectID());
    EXPECT_FALSE(abort);
    ASSERT_FALSE(doc->MoneyControlID().isNull());
    // The expected text reads: type 2, sum 250, the organisation, number 44, a description that
    // counts the 2 lines, the table and the document's identifier 501.
    EXPECT_EQ(Value(QStringLiteral("select type_dk || ':' || cast(psum_account as integer) || ':' || org_id || ':' "
                                   "|| num_doc || ':' || info || ':' || table_name || ':' || id_account from "
                                   "money_control where money_control_id = ") +
                    IDToStr(doc->MoneyControlID()))
                  .toString(),
              QStringLiteral("2:250:%1:44:Всего мат. ценностей 2 наименований:TMC_DOC:501").arg(IDToStr(counterparty)));

    // A process without a task stops the close before anything is written.
    auto untasked = TmcDoc(InvoiceProcess("TpdTmcDoc", {}, false));
    // Counted after the first document has been booked, so its record is part of the base and the
    // refused close must add nothing.
    const int records = Records();
    EXPECT_TRUE(ErrorOf([&] {
                    TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("CloseTmcDoc"), untasked.get(), abort,
                                                                TObjectID());
                }).startsWith(QStringLiteral("Не определена задача в ")));
    EXPECT_EQ(Records(), records);
}

TEST_F(TmcProcsTest, FillBalanceArticleGivesEachTurnoverItsLinesArticle)
{
    auto doc = TmcDoc(InvoiceProcess("TpdTmcDoc", {}));
    bool abort = false;
    TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("FillBalanceArticle"), doc.get(), abort, TObjectID());
    auto *line = static_cast<TpdTmcDocDetail *>(doc->ListDetail()->GetItem(0));
    // The first line's article, ledgerLine, must have reached the turnover record, and the single
    // save shows that the change was also handed on for storing.
    EXPECT_EQ(line->Oborot()->BalanceArticleID(), ledgerLine);
    EXPECT_EQ(line->Oborot()->saves, 1);
    // A line without a turnover record has nothing to give its article to.
    auto *bare = static_cast<TpdTmcDocDetail *>(doc->ListDetail()->GetItem(1));
    // Oborot never returns null, so the procedure cannot tell a missing record by the pointer. No
    // save and an empty article show that it passed over the record without an identifier.
    EXPECT_EQ(bare->Oborot()->saves, 0);
    EXPECT_TRUE(bare->Oborot()->BalanceArticleID().isNull());
}

TEST_F(TmcProcsTest, AnotherDocumentIsRefused)
{
    // An ordinary invoice is a flow document too, so it can be handed to these procedures; they
    // have to check the class themselves.
    auto account = Invoice<TpdFinAccount>(process);
    bool abort = false;
    for (const char *proc : {"CloseTmcDoc", "FillBalanceArticle"})
        EXPECT_EQ(ErrorOf([&] {
                      // Called past the process, so the refusal comes from the procedure and not
                      // from the process's setup.
                      TFlowCloseFactory::Instance()->RunCloseProc(QString::fromLatin1(proc), account.get(), abort,
                                                                  TObjectID());
                  }),
                  QStringLiteral("Документ не является документом ТМЦ"))
            << proc;
}

#include "tst_tmc_procs.moc"

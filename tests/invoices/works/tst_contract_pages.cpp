// The contract dialog's pages offscreen: the appendices and the balance of
// the finance contract, the client type's rules on the payment terms and the
// price grid, the grid's column editing, and the card's own layout and keys.

#include "works_fixture.h"

#include "contracts/fin_contract.h"
#include "contracts/fin_contract_forms.h"
#include "contracts/inv_contract_forms.h"
#include "entcontracts/fin_ent_contract.h"
#include "form_services.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "money/fin_money_control.h"
#include "books/fin_small_books.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "flow_pickers.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org_dlg.h"
#include "reference_pickers.h"
#include "scripted_dialogs.h"
#include "services/fin_raboty.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

namespace {

// The installed list services with the test's answer on administration.
class AdminServices : public IListServices
{
public:
    // The base is borrowed, not owned, and most calls are passed on to it, so it has to stay alive
    // as long as this wrapper is installed.
    explicit AdminServices(IListServices *base) : m_base(base) {}
    QString CurrentUserName() override { return m_base->CurrentUserName(); }
    // One flag answers both administration questions, here and for a tree node, so a test cannot
    // make a user an administrator of one kind but not of the other.
    bool IsAdministrator() override { return nodeAdmin; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return nodeAdmin; }
    // Fixed to false instead of being passed on, so the installed services' own setting cannot
    // change what the dialogs show.
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *node) override { return m_base->OwnerFilter(node); }
    int ShowToolbar(TFormTreeNode *node) override { return m_base->ShowToolbar(node); }
    TListUserValues UserValues() override { return m_base->UserValues(); }
    bool nodeAdmin = false;

private:
    IListServices *m_base;
};

// The installed form services without one task-tree node.
class TreeWithout : public IFormServices
{
public:
    TreeWithout(IFormServices *base, int missing) : m_base(base), m_missing(missing) {}
    int GetStyleController() override { return m_base->GetStyleController(); }
    void SetStyleController(int scheme) override { m_base->SetStyleController(scheme); }
    QString GetUserConstStr(const QString &name) override { return m_base->GetUserConstStr(name); }
    TFormTreeNode *RootTreeNode() override { return m_base->RootTreeNode(); }
    TFormTreeNode *FindTreeNodeByNum(int num) override
    {
        // Just the one number is hidden. Lookups of other nodes still reach the real tree, so a
        // failure can be traced to the missing node alone.
        return num == m_missing ? nullptr : m_base->FindTreeNodeByNum(num);
    }

private:
    IFormServices *m_base;
    int m_missing;
};

// Fixture for the dialog pages. It installs scripted dialogs and a wrapper over the list services
// whose nodeAdmin flag a test can flip before opening a dialog. Contracts come either paired with
// a finance contract or without a counterparty, and a dialog can be run with the contracts'
// journal node as its context.
class ContractPages : public WorksTest
{
protected:
    void SetUp() override
    {
        WorksTest::SetUp();
        SetUserDialogs(&dialogs);
        // The current services are remembered before the replacement, since the wrapper forwards
        // to them and TearDown has to put them back.
        previousServices = &ListServices();
        services = std::make_unique<AdminServices>(previousServices);
        SetListServices(services.get());
    }

    void TearDown() override
    {
        // The original services return before the fixture's members are destroyed, because the
        // wrapper is owned by one of those members and must not stay installed after it is gone.
        SetListServices(previousServices);
        SetUserDialogs(nullptr);
        WorksTest::TearDown();
    }

    // A stored contract of the contracts' process paired with a stored
    // finance contract of the client type.
    TFWPtr<TpdFinEntContract> Stored(double num, const QString &clientType = QString())
    {
        // The finance contract is saved first because the contract refers to it by id. Its
        // counterparty is the same as the contract's, while its own organisation stays unset until
        // a test needs it.
        auto finance = MakeOwned(New<TpdContract>());
        finance->SetName(QStringLiteral("Основной"));
        finance->SetOrgKontrID(counterparty);
        finance->SetFormulaOrg(clientType);
        finance->Save();
        TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
        contract->SetFlowProcessInID(TObjectID::fromInt(-1800401));
        contract->SetProcessStatusID(TObjectID::fromInt(1));
        contract->SetNum(num);
        contract->SetDatReg(Day(2026, 3, 1));
        contract->SetDatBeg(Day(2026, 3, 1));
        contract->SetOrgId(counterparty);
        contract->SetContractId(finance->GetID());
        contract->Save();
        session->Commit();
        return contract;
    }

    // A stored contract of the contracts' process with neither counterparty
    // nor finance contract.
    TFWPtr<TpdFinEntContract> WithoutCounterparty(double num)
    {
        // Unlike Stored, this does not commit. The callers commit after preparing the rest of
        // their data and before they open the dialog.
        TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
        contract->SetFlowProcessInID(TObjectID::fromInt(-1800401));
        contract->SetProcessStatusID(TObjectID::fromInt(1));
        contract->SetNum(num);
        contract->SetDatReg(Day(2026, 3, 2));
        contract->SetDatBeg(Day(2026, 3, 2));
        contract->Save();
        return contract;
    }

    // Runs the dialog C on the contract from the contracts' journal node.
    template<class C>
    void RunFromNode(TpdFinEntContract *contract, int mode, const std::function<void(C *)> &act)
    {
        TParamsFlowEdit params;
        params.EditObject = contract;
        params.EditMode = mode;
        params.Session = session;
        // The node gives the dialog the context it would have when opened from the journal, which
        // RunFromNode passes explicitly along with the session and the edit mode.
        params.TreeNode = FormServices()->FindTreeNodeByNum(18004);
        RunWithModal<C, int>(
            [&](C *card) {
                // An error in the test's steps is recorded as a failure here, so it does not
                // travel out through the running modal dialog and the closing step below is still
                // reached.
                try {
                    act(card);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                // The steps may have closed the card already. If they did not, or if they stopped
                // early at an error or a failed assertion, the card is closed here so that the
                // modal call can return.
                if (card->isVisible())
                    card->close();
            },
            [&] { return ExecuteEditDialog(C::Class(), &params); });
    }

    ScriptedDialogs dialogs;
    IListServices *previousServices = nullptr;
    std::unique_ptr<AdminServices> services;
};

// Finds a page by its exact caption, because positions depend on which pages the dialog has.
// Returns -1 when no tab has that caption.
int PageIndex(QTabWidget *pages, const QString &caption)
{
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption)
            return i;
    return -1;
}

} // namespace

TEST_F(ContractPages, TheBalanceIsForNodeAdministratorsAndListsTheFinanceContractsDebts)
{
    TFWPtr<TpdFinEntContract> contract = Stored(21);
    auto debt = MakeOwned(New<TpdMoneyControl>());
    debt->SetDatInvoice(Day(2026, 3, 10));
    debt->SetCurrencyId(BYN);
    debt->SetPsumAccount(150);
    debt->SetOrgID(counterparty);
    // The debt is tied to the finance contract, not to the contract under edit. This link is what
    // makes it appear in the balance.
    debt->SetContractId(contract->ContractId());
    debt->Save();
    // The same counterparty owes this sum too, but without a contract. It must stay out of the
    // list, so a balance filtered by counterparty alone would give 2 rows instead of 1.
    auto other = MakeOwned(New<TpdMoneyControl>());
    other->SetCurrencyId(BYN);
    other->SetPsumAccount(70);
    other->SetOrgID(counterparty);
    other->Save();
    session->Commit();
    for (bool admin : {false, true}) {
        services->nodeAdmin = admin;
        // Starts as the opposite of the expected answer, so the comparison fails if the steps
        // inside the dialog never run. The same idea lies behind the -1 for rows and the true for
        // editable.
        bool shown = !admin;
        int rows = -1;
        bool editable = true;
        QString currency;
        RunFromNode<TFormFinEntContractNewDlg>(contract.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
            shown = card->PageShown(QStringLiteral("Текущий баланс"));
            if (!shown)
                return;
            card->Pages()->setCurrentIndex(PageIndex(card->Pages(), QStringLiteral("Текущий баланс")));
            rows = card->Balance()->RowCount();
            const int sum = card->Balance()->Grid()->FindColumn(QStringLiteral("PsumAccount"));
            // The column's own flag is read, and the test then expects it to be read-only: the
            // balance is there for viewing, even for an administrator.
            editable = !card->Balance()->Grid()->Column(sum).ReadOnly;
            TGridView *grid = card->Balance()->Grid();
            currency = grid->Model()->DisplayText(0, grid->FindColumn(QStringLiteral("Currency.Kod")));
        });
        EXPECT_EQ(shown, admin);
        if (admin) {
            EXPECT_EQ(rows, 1);
            EXPECT_FALSE(editable);
            // A referenced record's name shows in its column.
            EXPECT_EQ(currency, QStringLiteral("BYN"));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ContractPages, TheAppendicesAreTheFinanceContractsChildrenAndNeedTheirNode)
{
    TFWPtr<TpdFinEntContract> contract = Stored(22);
    auto appendix = MakeOwned(New<TpdContract>());
    appendix->SetName(QStringLiteral("Дополнение 1"));
    appendix->SetOrgKontrID(counterparty);
    // An appendix hangs on the finance contract's id, not on the id of the contract being edited.
    // A page that searched by the latter would come up empty.
    appendix->SetParentId(contract->ContractId());
    appendix->Save();
    session->Commit();
    int rows = -1;
    QString refusal;
    // Built over the services installed now, with node 6038 taken out. It is put in place later
    // and only for the one call that has to fail.
    TreeWithout tree(FormServices(), 6038);
    RunFromNode<TFormFinEntContractNewDlg>(contract.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
        card->Pages()->setCurrentIndex(PageIndex(card->Pages(), QStringLiteral("Дополнения")));
        rows = card->Enclosures()->RowCount();
        IFormServices *installed = FormServices();
        // The swap covers just this call, so the dialog itself opened with the complete tree. The
        // refusal comes back as text, which lets the next line restore the services before the
        // dialog goes on and closes.
        SetFormServices(&tree);
        refusal = Refusal([&] { card->Enclosures()->EditEnclosure(emAdd); });
        SetFormServices(installed);
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(refusal, QStringLiteral("Узел 6038 не найден"));
}

TEST_F(ContractPages, TheSupplierSeesTheDiscountSumAndCannotChangeThePaymentTerms)
{
    struct Case
    {
        QString clientType;
        bool supplier;
    };
    for (const Case &c : {Case{QStringLiteral("Поставщик"), true}, Case{QStringLiteral("Покупатель"), false}}) {
        // The two client types get separate contracts numbered 31 and 32, so the second round does
        // not edit what the first one left behind.
        TFWPtr<TpdFinEntContract> contract = Stored(c.supplier ? 31 : 32, c.clientType);
        QMap<QString, bool> seen;
        RunDocCard<TFormFinEntContractNewDlgUslugi>(
            contract.get(), emEdit,
            [&](TFormFinEntContractNewDlgUslugi *card) {
                TFrameFinEntAgrementPricing *lines = card->LinesFrame();
                for (const char *field : {"Discount", "Price", "TypeCost.Name", "DiscountType.Description"})
                    seen[QString::fromLatin1(field)] = lines->IsColumnShown(QString::fromLatin1(field));
                for (const char *name : {"edContractDayPay", "edContractDeliveDat", "edContractPSumOpl"}) {
                    auto *edit = card->findChild<QWidget *>(QString::fromLatin1(name));
                    ASSERT_NE(edit, nullptr) << name;
                    // The named widget may be a line edit itself or a compound editor with a line
                    // edit inside, so both forms are tried before the lock is judged.
                    auto *line = qobject_cast<QLineEdit *>(edit);
                    if (!line)
                        line = edit->findChild<QLineEdit *>();
                    // A field counts as locked when its line is read-only or when the whole editor
                    // is disabled; the test does not care which of the two the dialog uses.
                    seen[QString::fromLatin1(name)] = (line && line->isReadOnly()) || !edit->isEnabled();
                }
                // The appendices have no place in the services' dialog.
                seen[QStringLiteral("appendices")] = card->PageShown(QStringLiteral("Дополнения"));
                card->close();
            },
            [](TFormFinEntContractNewDlgUslugi *card) { card->close(); });
        const bool s = c.supplier;
        // For the supplier s is true: Discount and Price are shown, the price type and discount
        // type are hidden, and the three payment fields are locked. For the buyer each of these
        // turns round. The appendices stay hidden in both cases.
        EXPECT_EQ(seen, (QMap<QString, bool>{{"Discount", s},
                                             {"Price", s},
                                             {"TypeCost.Name", !s},
                                             {"DiscountType.Description", !s},
                                             {"edContractDayPay", s},
                                             {"edContractDeliveDat", s},
                                             {"edContractPSumOpl", s},
                                             {"appendices", false}}))
            << c.clientType.toStdString();
    }
}

TEST_F(ContractPages, EditingColumnsLeavesOnlyTheCheckedOnesEditable)
{
    TFWPtr<TpdFinEntContract> contract = Stored(41);
    QStringList focusable;
    QStringList editable;
    QStringList focusableAgain;
    RunDocCard<TFormFinEntContractAgreementPricingDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractAgreementPricingDlg *card) {
            TFrameFinEntAgrementPricing *lines = card->LinesFrame();
            TGridView *grid = lines->Grid();
            auto scan = [&](QStringList &focus, QStringList *edit) {
                // Column 0 is left out of the scan, so the expected lists speak of the columns
                // from 1 onwards.
                for (int c = 1; c < grid->ColumnCount(); ++c) {
                    if (grid->Column(c).Focusable)
                        focus << grid->Column(c).FieldName;
                    if (edit && lines->IsColumnEditable(grid->Column(c).FieldName))
                        *edit << grid->Column(c).FieldName;
                }
            };
            // The items are found by caption and used through the returned pointer below, so a
            // missing one ends the steps here instead of being dereferenced.
            ASSERT_NE(lines->EditColumnItem(QStringLiteral("Прайс")), nullptr);
            lines->EditColumnItem(QStringLiteral("Прайс"))->setChecked(true);
            lines->EditColumnItem(QStringLiteral("Действует по"))->setChecked(true);
            scan(focusable, &editable);
            // With the last item unchecked the restriction has to go away. The second scan then
            // finds more than 10 focusable columns, against 2 while the items were checked.
            lines->EditColumnItem(QStringLiteral("Прайс"))->setChecked(false);
            lines->EditColumnItem(QStringLiteral("Действует по"))->setChecked(false);
            scan(focusableAgain, nullptr);
            card->close();
        },
        [](TFormFinEntContractAgreementPricingDlg *card) { card->close(); });
    // The scan walks the grid from left to right, so DateTo comes before Price although the price
    // item was checked first.
    EXPECT_EQ(focusable, (QStringList{"DateTo", "Price"}));
    EXPECT_EQ(editable, (QStringList{"DateTo", "Price"}));
    EXPECT_GT(focusableAgain.size(), 10);
}

TEST_F(ContractPages, TheCardHasItsOwnLayoutAndEnterFollowsTheBasis)
{
    TFWPtr<TpdFinEntContract> contract = Stored(51);
    QStringList groups;
    bool hasPages = true;
    QStringList focused;
    RunDocCard<TFormFinEntContractDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractDlg *card) {
            // The main dialog's page control must be absent here: this card lays its fields out in
            // titled groups on one form.
            hasPages = card->findChild<QTabWidget *>(QStringLiteral("pcMain")) != nullptr;
            for (QGroupBox *group : card->findChildren<QGroupBox *>())
                if (!group->title().isEmpty())
                    groups << group->title();
            // Keyboard focus belongs to the active window, so the card is made active before focus
            // is set and read. Without this the focus widget could be null offscreen.
            QApplication::setActiveWindow(card);
            auto *reason = card->findChild<QComboBox *>(QStringLiteral("edReasonContract"));
            ASSERT_NE(reason, nullptr);
            // Index 1 is a contract with a basis and Enter leads to the basis document's number.
            // Index 0 has none, so Enter skips those fields and goes to the contact. The expected
            // list follows this order.
            for (int index : {1, 0}) {
                reason->setCurrentIndex(index);
                reason->setFocus();
                // The key goes where the focus is (an editable pick list's own line).
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : reason, Qt::Key_Return);
                // The named field that holds the focus (or its inner line).
                QWidget *focus = QApplication::focusWidget();
                // Focus often sits on an unnamed inner widget, so the walk goes up to the nearest
                // ancestor with a name. Running out of parents gives an empty string.
                while (focus && focus->objectName().isEmpty())
                    focus = focus->parentWidget();
                focused << (focus ? focus->objectName() : QString());
            }
            card->close();
        },
        [](TFormFinEntContractDlg *card) { card->close(); });
    EXPECT_FALSE(hasPages);
    for (const char *group : {"Регистрация контрагента (входящая)", "Срок действия договора", "Банковские реквизиты",
                              "Собственная регистрация (исходящая)"})
        EXPECT_TRUE(groups.contains(QString::fromUtf8(group))) << group;
    ASSERT_EQ(focused.size(), 2);
    EXPECT_EQ(focused, (QStringList{"edDocOsnNum", "edInfoContact"}));
}

TEST_F(ContractPages, LinesLockTheClientTypeAndTheMainContractUntilTheLastIsDeleted)
{
    TFWPtr<TpdFinEntContract> contract = Stored(61);
    QList<bool> locked;
    bool modified = false;
    RunDocCard<TFormFinEntContractAgreementPricingDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractAgreementPricingDlg *card) {
            // Accepts either kind of lock, disabled or read-only. A widget that is not found
            // counts as unlocked, so the middle check, which expects a lock, also proves that both
            // fields exist.
            auto isLocked = [card](const char *name) {
                auto *edit = card->findChild<QWidget *>(QString::fromLatin1(name));
                return edit && (!edit->isEnabled() || edit->property("readOnly").toBool());
            };
            locked << (isLocked("edContractFormulaOrg") && isLocked("edParentContractDatNum"));
            card->LinesFrame()->RunAction(QStringLiteral("aInsert"));
            locked << (isLocked("edContractFormulaOrg") && isLocked("edParentContractDatNum"));
            // Inserting the line may have marked the contract as changed. The mark is cleared so
            // that the value read after the deletion can come from the deletion alone.
            card->Contract()->SetModified(false);
            dialogs.answers = {mrYes};
            card->LinesFrame()->RunAction(QStringLiteral("aDelete"));
            modified = card->Contract()->Modified();
            // The test is "or" here and "and" above. With a line present both fields must be
            // locked, and after the last line is gone not even one of them may be.
            locked << (isLocked("edContractFormulaOrg") || isLocked("edParentContractDatNum"));
            card->close();
        },
        [](TFormFinEntContractAgreementPricingDlg *card) { card->close(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(locked, (QList<bool>{false, true, false}));
    EXPECT_TRUE(modified);
}

TEST_F(ContractPages, APickedNumberShowsInTheCardAndTheSumWithVatInTheDialog)
{
    // The returned object is dropped at once, but the row is committed, and that is enough to make
    // number 71 taken for the contract edited next.
    Stored(71);
    TFWPtr<TpdFinEntContract> contract = Stored(71);
    QString shownNum;
    double picked = 0;
    RunDocCard<TFormFinEntContractDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractDlg *card) {
            dialogs.answers = {mrYes};
            // The refusal text is ignored because the test is about the number. The call is made
            // for its side effect: it finds 71 taken, is answered with yes and sets another
            // number.
            Refusal([&] { card->ValidateInput(); });
            picked = card->Contract()->Num();
            // Read from the edit itself and not from the contract, to show that the new number
            // reaches the screen as well as the record.
            shownNum = card->findChild<QLineEdit *>(QStringLiteral("edNum"))->text();
            card->close();
        },
        [](TFormFinEntContractDlg *card) { card->close(); });
    EXPECT_NE(picked, 71);
    EXPECT_EQ(shownNum.toDouble(), picked);

    TFWPtr<TpdFinEntContract> priced = Stored(72);
    QString sumWithNds;
    RunDocCard<TFormFinEntContractNewDlg>(
        priced.get(), emEdit,
        [&](TFormFinEntContractNewDlg *card) {
            card->Contract()->Contract()->SetPSum(100);
            card->Contract()->Contract()->SetPSumNds(20);
            // The sums are set directly on the finance contract, so SumLeft has to be called for
            // the shown total to follow: 100 plus 20 of tax gives 120.
            card->SumLeft();
            sumWithNds = card->SumWithNdsEdit()->text();
            card->close();
        },
        [](TFormFinEntContractNewDlg *card) { card->close(); });
    EXPECT_EQ(sumWithNds.toDouble(), 120);
}

TEST_F(ContractPages, AnAppendixAddedFromThePageIsAChildOfTheFinanceContract)
{
    TFWPtr<TpdFinEntContract> contract = Stored(81);
    // Stored fills in just the counterparty. The own organisation is added here so that the
    // appendix has both parties to take over and both can be compared.
    contract->Contract()->SetOrgID(own);
    contract->Contract()->Save();
    session->Commit();
    // Adding an appendix is refused when this node is missing, so its absence should be reported
    // here and not as a failure deeper in the dialog.
    ASSERT_NE(FormServices()->FindTreeNodeByNum(6038), nullptr);
    QString caption;
    TObjectID appendixKontr;
    TObjectID appendixOrg;
    int rows = -1;
    RunFromNode<TFormFinEntContractNewDlg>(contract.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
        card->Pages()->setCurrentIndex(PageIndex(card->Pages(), QStringLiteral("Дополнения")));
        // The appendix dialog is modal on top of the contract dialog. The first function works
        // inside it, the second opens it, and control returns to the contract's page once it has
        // closed.
        RunWithModal<TFormFinContractParentedDlg, int>(
            [&](TFormFinContractParentedDlg *appendix) {
                caption = appendix->windowTitle();
                // The parties of the main contract, which the appendix cannot change.
                appendixKontr = appendix->Contract()->OrgKontrID();
                appendixOrg = appendix->Contract()->OrgID();
                appendix->Contract()->SetName(QStringLiteral("Дополнение 2"));
                // Confirming with OK is what stores the appendix. The row count on the page and
                // the query on parent_id after the run both depend on it.
                appendix->btnOkClick();
            },
            [&] {
                card->Enclosures()->EditEnclosure(emAdd);
                return 0;
            });
        rows = card->Enclosures()->RowCount();
    });
    EXPECT_TRUE(caption.contains(QStringLiteral("Основание"))) << caption.toStdString();
    EXPECT_EQ(appendixKontr, counterparty);
    EXPECT_EQ(appendixOrg, own);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_contract where parent_id = ") +
                      IDToStr(contract->ContractId())),
              1);
}

namespace {

// The pickers of the books answered by the test while it lives, the books'
// list being the service contracts' journal.
class ContractPickers : public FlowPickers
{
public:
    // The previous services are read in the initialiser, before this object installs itself; in
    // the other order it would remember itself and the destructor would restore nothing.
    ContractPickers() : m_previous(&ReferenceFormServices())
    {
        node.form = QStringLiteral("TFormFinEntContract");
        SetReferenceFormServices(this);
    }
    // Restoring in the destructor ties the replacement to the object's scope, so a test declares
    // it before running a dialog and the real pickers are back when the test ends, even after a
    // failed assertion.
    ~ContractPickers() override { SetReferenceFormServices(m_previous); }

private:
    IReferenceFormServices *m_previous;
};

} // namespace

TEST_F(ContractPages, ThePriceGridShowsTheNamesOfALinesReferencesAndPicksThemFromTheirBooks)
{
    // The buyer type matters: for a supplier the price type and discount type columns are hidden,
    // and this test reads the names in both.
    TFWPtr<TpdFinEntContract> contract = Stored(61, QStringLiteral("Покупатель"));
    const TObjectID hour = Unit(QStringLiteral("час"));
    const TObjectID day = Unit(QStringLiteral("сут"));
    auto service = MakeOwned(New<TpdFinUslugi>());
    service->SetKod(QStringLiteral("S1"));
    service->SetName(QStringLiteral("Хранение"));
    service->SetEdIzId(hour);
    service->Save();
    auto typeCost = MakeOwned(New<TpdFinEntTypeCost>());
    typeCost->SetName(QStringLiteral("Розничная"));
    typeCost->Save();
    auto discount = MakeOwned(New<TpdFinDiscountType>());
    discount->SetDescription(QStringLiteral("Постоянным"));
    discount->Save();
    // No unit is set on the line, yet the grid is expected to show the hour, which is the unit of
    // the service it refers to.
    auto line = MakeOwned(New<TpdFinEntAgreementPricingUslugi>());
    line->SetFinEntContractId(contract->GetID());
    line->SetFinUslugiId(service->GetID());
    line->SetCurrencyId(BYN);
    line->SetTypeCostId(typeCost->GetID());
    line->SetDiscountTypeId(discount->GetID());
    line->Save();
    session->Commit();

    ContractPickers books;
    // The prepared answer is the day, deliberately different from the hour the line begins with,
    // so a pick that has no effect would be noticed.
    books.answers[7011] = IDValue(day);
    QMap<QString, QString> shown;
    QString unitAfterPick;
    TObjectID unitIdAfterPick;
    RunDocCard<TFormFinEntContractNewDlgUslugi>(
        contract.get(), emEdit,
        [&](TFormFinEntContractNewDlgUslugi *card) {
            TGridView *grid = card->LinesFrame()->Grid();
            for (const char *field :
                 {"FinUslugi.Name", "Ediz.NameShort", "Currency.Kod", "TypeCost.Name", "DiscountType.Description"}) {
                const int column = grid->FindColumn(QString::fromLatin1(field));
                // A missing column gives a marker text in place of a name, so the comparison shows
                // which column was absent instead of reading the model with index -1.
                shown[QString::fromLatin1(field)] =
                    column < 0 ? QStringLiteral("(нет колонки)") : grid->Model()->DisplayText(0, column);
            }
            const int unit = grid->FindColumn(QStringLiteral("Ediz.NameShort"));
            // Emitting the grid's signal stands for a click on the button in the cell of row 0. It
            // makes the grid ask book 7011, and the prepared answer comes back at once.
            emit grid->columnButtonClicked(unit, 0);
            unitAfterPick = grid->Model()->DisplayText(0, unit);
            // The pick is checked twice: in the displayed name and in the id held by the line's
            // object. A current object of another type gives a null id, which fails the
            // comparison.
            auto *edited = dynamic_cast<TpdFinEntAgreementPricing *>(card->LinesFrame()->CurrentObject());
            unitIdAfterPick = edited ? edited->EdizId() : TObjectID();
            card->close();
        },
        [](TFormFinEntContractNewDlgUslugi *card) { card->close(); });
    EXPECT_EQ(shown, (QMap<QString, QString>{{"FinUslugi.Name", "Хранение"},
                                             {"Ediz.NameShort", "час"},
                                             {"Currency.Kod", "BYN"},
                                             {"TypeCost.Name", "Розничная"},
                                             {"DiscountType.Description", "Постоянным"}}));
    EXPECT_TRUE(books.asked.contains(QStringLiteral("7011 key ID list 0 filter ")))
        << books.asked.join(' ').toStdString();
    EXPECT_EQ(unitIdAfterPick, day);
    EXPECT_EQ(unitAfterPick, QStringLiteral("сут"));
}

TEST_F(ContractPages, AMainContractPickedHandsOverItsCounterpartyAndBasis)
{
    TFWPtr<TpdFinEntContract> main = Stored(91);
    main->SetPersonalInfo(QStringLiteral("Иванова И.И."));
    main->SetDirector(QStringLiteral("Иванов И.И."));
    main->SetInfoContact(QStringLiteral("тел. 123"));
    main->Save();
    // This contract has no counterparty and no finance contract of its own, so the values found
    // after the pick can be traced to the main contract.
    TFWPtr<TpdFinEntContract> supplement = WithoutCounterparty(92);
    session->Commit();

    ContractPickers books;
    books.answers[18004] = IDValue(main->GetID());
    QString orgText;
    TObjectID org;
    TObjectID orgAfterLeaving;
    TObjectID kontr;
    TObjectID financeParent;
    QString personalInfo;
    QString contact;
    RunFromNode<TFormFinEntContractNewDlg>(supplement.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
        auto *parent = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edParentContractDatNum"));
        ASSERT_NE(parent, nullptr);
        parent->ButtonClick();
        // Picking the main contract and leaving its field are separate steps. The handed-over
        // values are read after both have happened, as they would be for a user who moves on to
        // the next field.
        card->ParentContractLeft();
        TpdFinEntContract *edited = card->Contract();
        orgText = card->OrgEdit()->text();
        org = edited->OrgId();
        kontr = edited->Contract()->OrgKontrID();
        // The finance contracts form a parallel hierarchy: the supplement's one becomes a child of
        // the main contract's finance contract, not of the main contract itself.
        financeParent = edited->Contract()->ParentId();
        personalInfo = edited->PersonalInfo();
        contact = edited->InfoContact();
        // Leaving the counterparty's field keeps what the main contract gave.
        card->OrgTyped(card->OrgEdit()->text());
        orgAfterLeaving = edited->OrgId();
    });
    // The size is asserted first because the next check takes the first element, which an empty
    // list does not have.
    ASSERT_EQ(books.asked.size(), 1);
    EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("18004 key ID list 2")))
        << books.asked.first().toStdString();
    EXPECT_EQ(org, counterparty);
    EXPECT_EQ(orgText, main->Org()->Name());
    // Two empty names would also be equal, so this makes sure the comparison above was made on a
    // real name.
    EXPECT_FALSE(orgText.isEmpty());
    EXPECT_EQ(orgAfterLeaving, counterparty);
    EXPECT_EQ(kontr, counterparty);
    EXPECT_EQ(financeParent, main->ContractId());
    EXPECT_EQ(personalInfo, QStringLiteral("Иванова И.И."));
    EXPECT_EQ(contact, QStringLiteral("тел. 123"));
}

TEST_F(ContractPages, TheContractTypeIsPickedFromItsGenericBook)
{
    TFWPtr<TpdFinEntContract> contract = Stored(93);
    auto type = MakeOwned(New<TpdFormBaseNsi>());
    // The generic book keeps several kinds of entries apart by table name. The same name has to
    // appear as the filter in the picker's recorded question below.
    type->SetTableName(QStringLiteral("CONTRACT_TYPE"));
    type->SetKod(QStringLiteral("УСЛ"));
    type->SetName(QStringLiteral("Услуги"));
    type->Save();
    session->Commit();

    ContractPickers books;
    books.answers[1000] = IDValue(type->GetID());
    QString shown;
    TObjectID picked;
    RunFromNode<TFormFinEntContractNewDlg>(contract.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
        auto *edit = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edContractTypeKod"));
        ASSERT_NE(edit, nullptr);
        // Triggers the field's first button, which opens the book. The contract then holds the
        // picked id while the field shows the entry's code, and the two are checked separately.
        edit->Buttons().first()->trigger();
        picked = card->Contract()->ContractTypeID();
        shown = edit->text();
    });
    EXPECT_EQ(books.asked, QStringList{QStringLiteral("1000 key ID list 2 filter CONTRACT_TYPE")});
    // A new database keeps the book in the task tree.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from tree where num = 1000 and filter_name = 'CONTRACT_TYPE' "
                                     "and form = 'TFormBaseNSI2'")),
              1);
    EXPECT_EQ(picked, type->GetID());
    EXPECT_EQ(shown, QStringLiteral("УСЛ"));
}

TEST_F(ContractPages, ADoubleClickInTheParametersOpensTheCounterpartysCard)
{
    TFWPtr<TpdFinEntContract> contract = Stored(95);
    struct Case
    {
        int mode;
        bool admin;
        bool opens;
    };
    // Editing opens the card for an ordinary user. Viewing opens it just for a node administrator,
    // so the two view cases differ in the admin flag alone.
    for (const Case &c : {Case{emEdit, false, true}, Case{emView, false, false}, Case{emView, true, true}}) {
        services->nodeAdmin = c.admin;
        TObjectID opened;
        int openedMode = -1;
        bool modified = false;
        RunFromNode<TFormFinEntContractNewDlg>(contract.get(), c.mode, [&](TFormFinEntContractNewDlg *card) {
            TGridView *grid = card->OrgParams()->Grid();
            // The modal runner is used where a card is expected. In the refused case the signal is
            // sent plainly, and opened and openedMode keep their initial null and -1.
            if (c.opens)
                RunWithModal<TFormOrgDlg, int>(
                    [&](TFormOrgDlg *org) {
                        opened = org->Org()->GetID();
                        openedMode = org->GetEditMode();
                        org->close();
                    },
                    [&] {
                        emit grid->rowDoubleClicked(0, 1);
                        return 0;
                    });
            else
                emit grid->rowDoubleClicked(0, 1);
            modified = card->Contract()->Modified();
        });
        EXPECT_EQ(opened, c.opens ? counterparty : TObjectID()) << c.mode << dialogs.messages.join(' ').toStdString();
        // The counterparty's card opens for editing even when the contract itself is being viewed
        // by an administrator. The contract then also counts as modified, as the next check shows.
        EXPECT_EQ(openedMode, c.opens ? int(emEdit) : -1) << c.mode;
        EXPECT_EQ(modified, c.opens) << c.mode;
    }
}

TEST_F(ContractPages, ACounterpartyPickedFromItsBookBecomesTheFinanceContractsClient)
{
    TFWPtr<TpdFinEntContract> contract = WithoutCounterparty(97);
    session->Commit();

    ContractPickers books;
    books.answers[6001] = IDValue(counterparty);
    TObjectID org;
    TObjectID client;
    int paramRows = -1;
    RunFromNode<TFormFinEntContractNewDlg>(contract.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
        // The choice made through the button has to reach two records: the contract's organisation
        // and the counterparty of its finance contract. Both start out empty here.
        card->OrgEdit()->Buttons().first()->trigger();
        org = card->Contract()->OrgId();
        client = card->Contract()->Contract()->OrgKontrID();
        paramRows = card->OrgParams()->List() ? card->OrgParams()->List()->GetCount() : -1;
    });
    EXPECT_EQ(org, counterparty);
    EXPECT_EQ(client, counterparty);
    // What matters is that the parameters' list exists after the pick. The counterparty may have
    // no parameters, so 0 rows pass, while the -1 for a missing list fails.
    EXPECT_GE(paramRows, 0);
}

TEST_F(ContractPages, ATypedCounterpartyIsFoundOrAddedInItsCard)
{
    TFWPtr<TpdFinEntContract> contract = WithoutCounterparty(98);
    session->Commit();
    TObjectID found;
    TObjectID added;
    TObjectID addedClient;
    QString addedName;
    int cardMode = -1;
    // The single yes is meant for the question whether to add the unknown organisation; the known
    // one is taken without using it up.
    dialogs.answers = {mrYes};
    RunFromNode<TFormFinEntContractNewDlg>(contract.get(), emEdit, [&](TFormFinEntContractNewDlg *card) {
        // One organisation holds the text: it is taken without a question.
        card->OrgTyped(QStringLiteral("клиент"));
        found = card->Contract()->OrgId();
        RunWithModal<TFormOrgDlg, int>(
            [&](TFormOrgDlg *org) {
                addedName = org->Org()->Name();
                cardMode = org->GetEditMode();
                // The card is closed without its OK button, yet the new organisation stays in the
                // contract: its id is read after this and must not be null.
                org->close();
            },
            [&] {
                // No organisation matches this text, so after the question a new one is created
                // and its card is opened inside this call. The id is read once the call has
                // returned.
                card->OrgTyped(QStringLiteral("Новая фирма"));
                return 0;
            });
        added = card->Contract()->OrgId();
        addedClient = card->Contract()->Contract()->OrgKontrID();
    });
    EXPECT_EQ(found, counterparty);
    // Asked first; closing the dialog asks about its changes later.
    EXPECT_EQ(dialogs.questions.value(0),
              QStringLiteral("Подтверждение: Организация Новая фирма не найдена. Добавить?"));
    EXPECT_FALSE(added.isNull());
    EXPECT_NE(added, counterparty);
    // The finance contract's counterparty has to follow the added organisation too, and not keep
    // the one found by the first typed text.
    EXPECT_EQ(addedClient, added);
    // Compared in upper case, so the check does not depend on how the letters of the typed name
    // are stored.
    EXPECT_EQ(addedName.toUpper(), QStringLiteral("НОВАЯ ФИРМА"));
    EXPECT_EQ(cardMode, int(emEdit));
}

TEST_F(ContractPages, ANewServiceLineIsStoredOnlyOncePostedWithItsService)
{
    TFWPtr<TpdFinEntContract> contract = Stored(99);
    // The new line takes its currency from the finance contract, so it is set and committed before
    // the dialog opens.
    contract->Contract()->SetCurrencyID(BYN);
    contract->Contract()->Save();
    const TObjectID unit = Unit(QStringLiteral("час"));
    auto service = MakeOwned(New<TpdFinUslugi>());
    service->SetKod(QStringLiteral("S9"));
    service->SetName(QStringLiteral("Перевозка"));
    service->SetEdIzId(unit);
    service->Save();
    session->Commit();
    // Counts the contract's stored lines. It is used as it stands for the pending line, and with
    // more conditions appended once the line has been posted.
    const QString stored = QStringLiteral("select count(*) from fin_agreement_pricing where fin_ent_contract_id = ") +
                           IDToStr(contract->GetID());
    int pending = -1;
    int storedPending = -1;
    QString pendingCurrency;
    int storedPosted = -1;
    int afterCancel = -1;
    RunDocCard<TFormFinEntContractNewDlgUslugi>(
        contract.get(), emEdit,
        [&](TFormFinEntContractNewDlgUslugi *card) {
            TFrameFinEntAgrementPricingUslugi *lines = card->Lines();
            // The insert leaves the line pending: the grid already counts 1 and shows the
            // currency, while the table still has 0 rows for the contract.
            lines->aInsertExecute();
            pending = lines->LineCount();
            storedPending = CountOf(stored);
            pendingCurrency =
                lines->Grid()->Model()->DisplayText(0, lines->Grid()->FindColumn(QStringLiteral("Currency.Kod")));
            // Setting the service through the dataset field goes the way of a value typed in the
            // grid. The unit is not set here, but the stored row must have the service's one.
            lines->Dataset()->FieldByName(QStringLiteral("FinUslugiId"))->SetAsVariant(IDValue(service->GetID()));
            lines->Dataset()->Post();
            storedPosted = CountOf(stored + QStringLiteral(" and fin_uslugi_id = ") + IDToStr(service->GetID()) +
                                   QStringLiteral(" and ediz_id = ") + IDToStr(unit) +
                                   QStringLiteral(" and currency_id = ") + IDToStr(BYN));
            // A second line is begun and given up. Cancelling has to remove it from the grid, so
            // the count returns to 1, the line posted before.
            lines->aInsertExecute();
            lines->Dataset()->Cancel();
            afterCancel = lines->LineCount();
            card->close();
        },
        [](TFormFinEntContractNewDlgUslugi *card) { card->close(); });
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(storedPending, 0);
    EXPECT_EQ(pendingCurrency, QStringLiteral("BYN"));
    EXPECT_EQ(storedPosted, 1);
    EXPECT_EQ(afterCancel, 1);
}

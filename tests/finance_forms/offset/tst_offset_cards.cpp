// The offset, conversion and cashier-move cards opened offscreen through the
// operations controller, with the debt picker, the counterparty list and the
// questions scripted.

#include "moneycards/money_cards_fixture.h"

#include "form_head_panel.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "offset/fin_money_move.h"
#include "offset/fin_offset_cards.h"
#include "org/ref_org_list.h"
#include "turnover/fin_money_conv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// The counterparty list answers its own selections and records the
// conditions it was opened with.
class OwnOrgPickers : public FlowPickers
{
public:
    // Notes the condition first and leaves the answer to the base class, so a test scripts its
    // picks through answers as usual and can still check afterwards how the list was narrowed.
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        // One entry per selection, form class and condition joined by a bar, for example
        // "TFormOrg| org_id in (...)". The condition is kept verbatim, so a leading space in it
        // counts when a test compares the entry.
        conditions << formClass.ClassName() + QLatin1Char('|') + params.Condition;
        return FlowPickers::SelectRecordEx(formClass, params);
    }
    QStringList conditions;
};

// Shared base of the card tests. GoogleTest builds a new fixture object for each test, so orgBooks
// starts empty every time; a test that runs several cases in a loop has to clear its records
// itself.
class OffsetCardsTest : public MoneyCardsTest
{
protected:
    void SetUp() override
    {
        MoneyCardsTest::SetUp();
        // The replacement picker works on the same form node as the inherited books. Once it is
        // registered on the next line, selections made by the cards go to orgBooks, so answers and
        // filters must be scripted and read there.
        orgBooks.node.form = books.node.form;
        SetReferenceFormServices(&orgBooks);
    }

    // Writes an open debt straight into the table and returns its ID. The id also serves as the
    // document number, so it must be unused within the test. The sign of psumAccount and typeDK
    // are passed separately and nothing here checks that they agree; callers pair them.
    TObjectID Debt(int id, TObjectID currency, int typeDK, double psumAccount)
    {
        Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                              "psum_account, dat_invoice, num_doc) values (%1, %2, %3, %4, %5, '2026-02-20', '%1')")
                   .arg(id)
                   .arg(IDToStr(currency))
                   .arg(IDToStr(counterparty))
                   .arg(typeDK)
                   .arg(psumAccount));
        // Committed so that a later rollback of the session takes back what a card did with the
        // debt, but not the debt itself.
        session->Commit();
        return TObjectID::fromInt(id);
    }

    // A new line of the card's document, made current.
    static TpdFinMoneyLine2Org *AddLine(TFormFinMoneyDoc2VzDlg *card)
    {
        TpdFinMoneyDoc2 *doc = card->MoneyDoc();
        // The cast is unchecked: it relies on the lines of the card's document being
        // TpdFinMoneyLine2Org.
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->InitNew();
        line->SetDocId(doc->GetID());
        line->Save();
        // The ID is taken before the list is reloaded, because it is what finds the line again in
        // the refreshed dataset. The returned object is the card's current line, not the pointer
        // appended above.
        const TObjectID id = line->GetID();
        card->ListController().LoadList();
        card->ListController().Dataset()->Locate(QStringLiteral("ID"), IDToStr(id));
        return card->CurrentLine();
    }

    // Moves the grid to the line at this position in the document. It goes through the ID because
    // grid order need not match document order. The index must exist; at() does not tolerate one
    // out of range.
    static void Locate(TFormFinMoneyDoc2VzDlg *card, int index)
    {
        const TObjectID id = card->MoneyDoc()->MoneyLines().at(index)->GetID();
        card->ListController().Dataset()->Locate(QStringLiteral("ID"), IDToStr(id));
    }

    // Picks the debt into a new line of the card.
    void PickInto(TFormFinMoneyDoc2VzDlg *card, TObjectID debt)
    {
        // The result is not needed here: what matters is that the new line has become the current
        // one before PickDebt runs.
        AddLine(card);
        // Answers are keyed by the number of the list being asked, and the picked ID is stored as
        // a double. Each call overwrites the previous answer, so successive picks get different
        // debts.
        orgBooks.answers[12032] = debt.toDouble();
        card->PickDebt();
    }

    QString Shown(QWidget *card, const char *name)
    {
        auto *editor = card->findChild<QLineEdit *>(QString::fromLatin1(name));
        return editor ? editor->text() : QStringLiteral("<none>");
    }

    OwnOrgPickers orgBooks;
    static inline const TObjectID USD = TObjectID::fromInt(-840);
};

TEST_F(OffsetCardsTest, EightCardsAreDocumentDialogsWithTheirCaptions)
{
    // Form class, window title and caption in the form registry. The last two are separate values:
    // five of the cards have a title but an empty registry caption.
    const std::tuple<const char *, const char *, const char *> cards[] = {
        {"TFormFinMoneyDoc2VzDlg", "Взаимозачет", ""},
        {"TFormFinMoneyDoc2VzPrepayDlg", "Разноска авансов", ""},
        {"TFormFinMoneyDoc2VzTransferDlg", "Переброска денег", ""},
        {"TFormFinMoneyConvDlg", "Конвертация", ""},
        {"TFormFinMoneyConvDlgOrg", "Продажа валюты", "Продажа валюты"},
        {"TFormFinMoneyConvDlgOrgIn", "Покупка валюты", ""},
        {"TFormFinMoneyMoveMolDlg", "Перемещение между кассирами", "Перемещение между кассирами"},
        {"TFormFinMoneyMoveMolDlgIn", "Перемещение между кассирами - поступление",
         "Перемещение между кассирами - поступление"},
    };
    for (const auto &[name, caption, description] : cards) {
        SCOPED_TRACE(name);
        const TFormClass *formClass = FindDocDialogForm(QString::fromLatin1(name), true);
        ASSERT_NE(formClass, nullptr);
        // Created without a parent, so the unique_ptr is the only owner and the form is gone
        // before the next card is built.
        std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(DocDialogFormRegistry().Caption(QString::fromLatin1(name)), QString::fromUtf8(description));
    }
}

// One run of the picking test: the first debt sets the sum to settle, the closing debts are then
// picked against it. For example -500 closed by 200 and 100 leaves 200 open, so the first save is
// refused and the document sum drops to 300, which is refusedTo.
struct PickCase
{
    const char *name;
    const char *card;
    int firstDK;
    double firstAmount;
    // Signed amounts; the sign also decides the side each debt is created with.
    std::vector<double> closing;
    int closingDK;    // GetClosingDkType the closing picks were filtered with
    double refusedTo; // 0: the first save succeeds
};

TEST_F(OffsetCardsTest, PicksAndSavesAsATableOfDebtsAndAmounts)
{
    const QString refusal = QStringLiteral("Сумма задолженности не равна сумме закрытия задолженности!");
    const PickCase cases[] = {
        {"offset short of the debt", "TFormFinMoneyDoc2VzDlg", 1, -500, {200, 100}, 2, 300},
        {"offset closing a big debt partly", "TFormFinMoneyDoc2VzDlg", 1, -500, {200, 800}, 2, 0},
        {"advances: the debt's own side", "TFormFinMoneyDoc2VzPrepayDlg", 1, -500, {-200, -300}, 1, 0},
        {"transfer", "TFormFinMoneyDoc2VzTransferDlg", 2, 400, {-150}, 2, 150},
    };
    int id = 700;
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one fixture, so the records of the previous case must go: the number of
        // filters is compared with the number of picks below.
        errors.clear();
        orgBooks.filters.clear();
        orgBooks.asked.clear();
        const TObjectID firstDebt = Debt(++id, BYN, c.firstDK, c.firstAmount);
        QList<TObjectID> closing;
        // A positive amount becomes a debt of side 2, a negative one of side 1, so 200 is stored
        // as type 2 and -200 as type 1.
        for (double amount : c.closing)
            closing << Debt(++id, BYN, amount > 0 ? 2 : 1, amount);
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(0, "F"));
        // Starts as cancelled because an ASSERT inside the lambda leaves only the lambda. The
        // check after RunCard then still fails instead of passing on a stale value.
        int result = erCancelled;
        // The template argument is the common type the lambda works with; the class name passed
        // last chooses the card that is opened, so one body serves the offset, advance and
        // transfer cards.
        RunCard<TFormFinMoneyDoc2VzDlg>(
            doc.get(), emEdit,
            [&](TFormFinMoneyDoc2VzDlg *card) {
                EXPECT_EQ(card->MoneyDoc()->TypeOpl(), 2) << "an offset is paid by offset";
                EXPECT_EQ(card->TypeOplBox()->count(), 3);
                EXPECT_EQ(card->TypeOplBox()->currentText(), QStringLiteral("зачет"));
                PickInto(card, firstDebt);
                // The first pick fixes the document sum as the debt's absolute amount, and the
                // whole of it is still unsettled: -500 gives a sum of 500 and a rest of 500.
                EXPECT_DOUBLE_EQ(card->MoneyDoc()->Psum(), std::fabs(c.firstAmount));
                EXPECT_DOUBLE_EQ(card->MoneyDoc()->PSumOst(), std::fabs(c.firstAmount));
                for (TObjectID debt : closing)
                    PickInto(card, debt);
                // Each pick must have asked the list exactly once. This has to hold before first()
                // and last() are read, as both need a non-empty list.
                ASSERT_EQ(orgBooks.filters.size(), closing.size() + 1);
                const QVariantList firstFilter = orgBooks.filters.first().toList();
                ASSERT_EQ(firstFilter.size(), 6);
                const bool transfer = QLatin1String(c.card) == QLatin1String("TFormFinMoneyDoc2VzTransferDlg");
                EXPECT_EQ(IDFromValue(firstFilter[0]), transfer ? TObjectID() : counterparty)
                    << "the transfer picks the own organisation's debts";
                const QVariantList closingFilter = orgBooks.filters.last().toList();
                ASSERT_EQ(closingFilter.size(), 6);
                EXPECT_EQ(IDFromValue(closingFilter[0]), counterparty);
                EXPECT_EQ(IDFromValue(closingFilter[2]), BYN);
                EXPECT_EQ(closingFilter[3].toInt(), c.closingDK);
                // The filter carries the first debt's amount with its sign and without a fraction,
                // so -500 stays -500 although the document sum is 500.
                EXPECT_DOUBLE_EQ(closingFilter[5].toDouble(), std::trunc(c.firstAmount));
                EXPECT_TRUE(orgBooks.asked.last().startsWith(QStringLiteral("12032 key ID list 5")));
                card->OkButton()->click();
                // A refused save keeps the card open but brings the document sum down to what the
                // closing lines cover: 500 closed by 200 and 100 becomes 300 with a rest of 0. The
                // second click then finds both sides equal and saves.
                if (c.refusedTo != 0) {
                    ASSERT_TRUE(card->isVisible()) << "refused";
                    EXPECT_TRUE(errors.join('\n').contains(refusal)) << errors.join('\n').toStdString();
                    EXPECT_DOUBLE_EQ(card->MoneyDoc()->Psum(), c.refusedTo);
                    EXPECT_DOUBLE_EQ(card->MoneyDoc()->PSumOst(), 0);
                    card->OkButton()->click();
                }
                // The result is read only from a card that has closed; one still on screen counts
                // as cancelled.
                result = card->isVisible() ? erCancelled : card->result();
            },
            QString::fromLatin1(c.card));
        EXPECT_EQ(result, erSaved) << errors.join('\n').toStdString();
        // Without a refusal the first debt's amount stands, even when the closing debts exceed it:
        // 200 and 800 against -500 still save 500.
        const double saved = c.refusedTo != 0 ? c.refusedTo : std::fabs(c.firstAmount);
        EXPECT_DOUBLE_EQ(Count(QStringLiteral("select cast(psum as integer) from fin_money_doc where "
                                              "money_doc_id = %1")
                                   .arg(IDToStr(doc->GetID()))),
                         saved);
        EXPECT_EQ(Count(QStringLiteral("select type_opl from fin_money_doc where money_doc_id = %1")
                            .arg(IDToStr(doc->GetID()))),
                  2);
    }
}

TEST_F(OffsetCardsTest, TheDebtLineStaysWhileClosingLinesExist)
{
    const TObjectID first = Debt(801, BYN, 1, -500);
    const TObjectID second = Debt(802, BYN, 2, 200);
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(0, "F"));
    RunCard<TFormFinMoneyDoc2VzDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2VzDlg *card) {
        PickInto(card, first);
        PickInto(card, second);
        // Back to the debt line, since the last pick left the closing line current. Deleting and
        // editing act on the current line, and both must be turned down with the same message,
        // hence the list of two.
        Locate(card, 0);
        dialogs.messages.clear();
        card->ListController().Behaviour().DeleteRecords();
        card->ListController().Behaviour().EditRecord();
        EXPECT_EQ(dialogs.messages,
                  QStringList(2, QStringLiteral("Внимание: Удалите сначала линии закрытия задолженности!")));
        EXPECT_EQ(card->MoneyDoc()->MoneyLines().size(), 2);
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->Psum(), 500);

        // A closing line's sum changed in the grid: the rest follows.
        Locate(card, 1);
        TPDListDataset *lines = card->ListController().Dataset();
        // The change has to go through Edit and Post, as it would from the grid, because the rest
        // is checked after the post. It was 500 - 200 = 300 and becomes 500 - 150 = 350.
        lines->Edit();
        card->CurrentLine()->SetPsumCur(150);
        lines->Post();
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->PSumOst(), 350);
        // Spaces are dropped and only three characters compared, so the check does not depend on
        // how the editor formats groups or decimals.
        EXPECT_EQ(Shown(card, "edPSumOst").remove(QLatin1Char(' ')).left(3), QStringLiteral("350"));

        // Ctrl+Alt+P shows the hidden "X".
        EXPECT_FALSE(card->XBox()->isVisible());
        card->findChild<QAction *>(QStringLiteral("aToggleX"))->trigger();
        EXPECT_TRUE(card->XBox()->isVisible());
    });
    // The picks live in the caller's transaction: the controller rolls a
    // card closed without saving back, and nothing of them stays.
    session->Rollback();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1")
                        .arg(IDToStr(doc->GetID()))),
              0);
    EXPECT_EQ(Count(QStringLiteral("select cast(psum as integer) from fin_money_doc where money_doc_id = %1")
                        .arg(IDToStr(doc->GetID()))),
              0);
}

TEST_F(OffsetCardsTest, TheOnlyDebtLineDeletedLeavesNothingToSettle)
{
    const TObjectID first = Debt(811, BYN, 1, -500);
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(0, "F"));
    RunCard<TFormFinMoneyDoc2VzDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2VzDlg *card) {
        PickInto(card, first);
        ASSERT_DOUBLE_EQ(card->MoneyDoc()->Psum(), 500);
        // Unlike the case with closing lines, this deletion is allowed and only has to be
        // confirmed. With the debt line gone the document sum falls from 500 to 0.
        dialogs.answers = {mrYes};
        card->ListController().Behaviour().DeleteRecords();
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->Psum(), 0);
        EXPECT_TRUE(card->MoneyDoc()->MoneyLines().isEmpty());
    });
}

TEST_F(OffsetCardsTest, ConversionCardValidatesCurrenciesAndTheNegativeRest)
{
    TFWPtr<TpdFinMoneyConv> doc(NewDoc<TpdFinMoneyConv>(0, "F"));
    const QString negative = QStringLiteral("Внимание: Остаток в кассе отрицательный!\rВернуться к редактированю?");
    RunCard<TFormFinMoneyConvDlg>(doc.get(), emEdit, [&](TFormFinMoneyConvDlg *card) {
        EXPECT_FALSE(card->Grid()->isVisible());
        EXPECT_EQ(card->FromLabel()->text(), QStringLiteral("Из"));
        EXPECT_EQ(card->ToLabel()->text(), QStringLiteral("В"));
        auto *conv = dynamic_cast<TpdFinMoneyConv *>(card->MoneyDoc());
        ASSERT_TRUE(conv);
        // Validation has two ways to stop a save: it throws when a currency is missing, and it
        // returns false when the user chooses to go on editing. Both are exercised here, in that
        // order, since the question is reached only with the currencies filled.
        try {
            card->ValidateInput();
            ADD_FAILURE() << "saved without the currency bought";
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Валюты не заполнены."));
        }
        conv->SetCurrToID(USD);
        conv->SetMolSrcId(cashier);
        conv->SetPsum(100);
        // The document sum is recalculated by hand because SetPsum is called on the object
        // directly, not typed into the card.
        conv->UpdatePsumDoc();
        dialogs.questions.clear();
        dialogs.answers = {mrYes};
        EXPECT_FALSE(card->ValidateInput()) << "Yes returns to editing";
        EXPECT_EQ(dialogs.questions, QStringList{negative});
        EXPECT_LT(conv->SumInKassa(), 0);
        // No means not going back to editing, so the same negative rest is now accepted.
        dialogs.answers = {mrNo};
        EXPECT_TRUE(card->ValidateInput());
    });
}

TEST_F(OffsetCardsTest, SaleCardPicksAnOwnOrganisationAndSavesOnLeavingTheSum)
{
    TFWPtr<TpdOrg> own(NewOrg(QStringLiteral("Своя")));
    session->Commit();
    TFWPtr<TpdFinMoneyConv> doc(NewDoc<TpdFinMoneyConv>(0, "F"));
    RunCard<TFormFinMoneyConvDlgOrg>(doc.get(), emEdit, [&](TFormFinMoneyConvDlgOrg *card) {
        EXPECT_EQ(card->FromLabel()->text(), QStringLiteral("Продали"));
        EXPECT_EQ(card->ToLabel()->text(), QStringLiteral("Купили"));
        // Scripted before the click, because the button opens the list and takes its answer at
        // once.
        orgBooks.answers[6001] = own->GetID().toDouble();
        card->findChild<QPushButton *>(QStringLiteral("btOrgSobstv"))->click();
        EXPECT_EQ(card->MoneyDoc()->OrgSobstvID(), own->GetID());
        ASSERT_EQ(orgBooks.conditions.size(), 1);
        // The list is limited to organisations found in main_org, so a counterparty cannot be
        // offered as the own organisation.
        EXPECT_EQ(orgBooks.conditions.first(), QStringLiteral("TFormOrg| org_id in (select org_id from main_org)"));
        EXPECT_TRUE(orgBooks.asked.last().startsWith(QStringLiteral("6001 key ID")));

        auto *sum = card->findChild<QLineEdit *>(QStringLiteral("edPsum"));
        // Leaving the field is what triggers the save; OK is never pressed. The amount sold enters
        // the document sum negated, so 250 gives -250, and the row is read while the card is still
        // open.
        TypeAndLeave(card, sum, QStringLiteral("250"));
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->Psum(), 250);
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->PsumDoc(), -250);
        EXPECT_TRUE(card->MoneyDoc()->Modified()) << "saved keeping its changed mark";
        EXPECT_EQ(Count(QStringLiteral("select cast(psum as integer) from fin_money_doc where money_doc_id = %1")
                            .arg(IDToStr(doc->GetID()))),
                  250);
    });
}

TEST_F(OffsetCardsTest, MoveCardNeedsBothCashiersAndOrganisations)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc<TpdFinMoneyConvMol>(0, "F", false));
    RunCard<TFormFinMoneyMoveMolDlg>(doc.get(), emEdit, [&](TFormFinMoneyMoveMolDlg *card) {
        EXPECT_EQ(card->FromLabel()->text(), QStringLiteral("От"));
        EXPECT_EQ(card->ToLabel()->text(), QStringLiteral("К"));
        EXPECT_EQ(card->TypeOplBox()->count(), 2);
        EXPECT_EQ(card->TypeOplBox()->itemText(1), QStringLiteral("банк"));
        EXPECT_EQ(card->TypeOplBox()->currentIndex(), 1);
        TpdFinMoneyDoc2 *move = card->MoneyDoc();
        // In cash: a bank document's new own organisation would clear the cashier.
        card->TypeOplBox()->setCurrentIndex(0);
        EXPECT_EQ(move->TypeOpl(), 0);
        // Emptied so that the loop below starts with none of the four required fields filled.
        move->SetOrgId(TObjectID());
        // Each pass first expects a refusal and then fills one more field, so validation is tried
        // with 0, 1, 2 and 3 fields set. The fourth is filled at the end of the last pass, and the
        // check after the loop covers the complete document.
        for (int filled = 0; filled < 4; ++filled) {
            try {
                card->ValidateInput();
                ADD_FAILURE() << "saved with " << filled << " of four fields";
            } catch (const Exception &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Документ не заполнен."));
            }
            switch (filled) {
            case 0: move->SetMolSrcId(cashier); break;
            // The same cashier is used on both sides, and below the same organisation: the card
            // requires the fields to be filled, not to differ.
            case 1: move->SetMolTgtId(cashier); break;
            case 2: move->SetOrgSobstvID(counterparty); break;
            default: move->SetOrgId(counterparty); break;
            }
        }
        EXPECT_TRUE(card->ValidateInput());
    });
}

} // namespace

namespace {

TEST_F(OffsetCardsTest, AddModeTakesTheSessionsCashierAndOwnOrganisation)
{
    TFWPtr<TpdOrg> own(NewOrg(QStringLiteral("Своя")));
    TFWPtr<TpdMol> mol(TPDObject::CreateById<TpdMol>(session, cashier));
    SetMol(session, mol.get());
    SetOrg(session, own.get());
    TFWPtr<TpdFinMoneyConv> doc(NewDoc<TpdFinMoneyConv>(0, "F", false));
    // The own organisation is cleared and saved before opening, so the value found in the card can
    // only have come from the session.
    doc->SetOrgSobstvID(TObjectID());
    doc->Save();
    RunCard<TFormFinMoneyConvDlgOrg>(doc.get(), emAdd, [&](TFormFinMoneyConvDlgOrg *card) {
        EXPECT_EQ(card->MoneyDoc()->MolSrcId(), cashier);
        EXPECT_EQ(card->MoneyDoc()->OrgSobstvID(), own->GetID());
    });
    // The session was given plain pointers to objects this test owns, so they are withdrawn before
    // those objects are released at the end of the scope.
    SetMol(session, nullptr);
    SetOrg(session, nullptr);
}

TEST_F(OffsetCardsTest, NewDocumentShowsItsErrorAndGoesOnWithAFreshDocument)
{
    TFWPtr<TpdFinMoneyConv> doc(NewDoc<TpdFinMoneyConv>(0, "F"));
    // Counted after the starting document exists, so the expected increase is only what the card
    // itself creates.
    const int before = Count(QStringLiteral("select count(*) from fin_money_doc"));
    RunCard<TFormFinMoneyConvDlg>(doc.get(), emEdit, [&](TFormFinMoneyConvDlg *card) {
        card->MoneyDoc()->SetRem(QStringLiteral("changed"));
        // Marks the card as changed, so asking for a new document first has to save the current
        // one. With the currency bought still missing that save fails, and the error appears as a
        // message instead of leaving the action as an exception.
        card->MarkModified();
        dialogs.messages.clear();
        card->findChild<QAction *>(QStringLiteral("aNewDoc"))->trigger();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Валюты не заполнены.")});
        EXPECT_EQ(card->GetEditMode(), int(emEdit)) << "the same document stays";

        auto *conv = dynamic_cast<TpdFinMoneyConv *>(card->MoneyDoc());
        conv->SetCurrToID(USD);
        // The ID is kept because the card moves on to another document; from the click on, the
        // document must be fetched through MoneyDoc() again and not through conv.
        const TObjectID first = conv->GetID();
        dialogs.answers = {mrNo};
        card->findChild<QPushButton *>(QStringLiteral("btNew"))->click();
        EXPECT_EQ(card->GetEditMode(), int(emAdd));
        EXPECT_NE(card->MoneyDoc()->GetID(), first);
        EXPECT_TRUE(dynamic_cast<TpdFinMoneyConv *>(card->MoneyDoc())->CurrToID().isNull())
            << "a new document from the card's starting object";
    });
    // One row more in total: the failed attempt must not have left a document behind, and the
    // successful one adds a single document.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc")), before + 1);
}

} // namespace

// The cash money-document cards offscreen: their registration, opening on a
// new and on a saved document of each card, adding and posting lines, the
// save questions and refusals, the number button, and typing the employee,
// the subdivision, the counterparty and the person.

#include "moneycards/money_cards_fixture.h"

#include "articles/fin_article.h"
#include "kassacards/fin_cash_card.h"
#include "editors/qrb_reference_edits.h"
#include "settings/fin_settings.h"
#include "staff/ref_people.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// The fixture registers the three cash cards and adds people and employees to the money card
// helpers of its base. A test stores a document, opens a card on it with RunCard and works inside
// the callback, through the card, its document from MoneyDoc() and the line dataset. What the card
// said is then read from the scripted dialogs, the collected errors and the log of the reference
// books.
class CashCardsTest : public MoneyCardsTest
{
protected:
    void SetUp() override
    {
        MoneyCardsTest::SetUp();
        RegisterCashCards();
    }

    TObjectID Person(const QString &name, TObjectID org = TObjectID())
    {
        auto person = MakeOwned(New<TpdPeople>());
        person->SetName(name);
        person->SetOrgID(org);
        person->Save();
        session->Commit();
        return person->GetID();
    }

    TObjectID Employee(const QString &name)
    {
        auto employee = MakeOwned(New<TpdEmployes>());
        // The employee gets its name through a person stored first; typing a name into the card
        // searches by it. The tab number is only the first three letters, so ПЕТРОВ П.П. and
        // ПЕТРОВА А.А. both get ПЕТ and it cannot tell employees apart.
        employee->SetPeopleID(Person(name));
        employee->SetTabNum(name.left(3));
        employee->Save();
        session->Commit();
        return employee->GetID();
    }

    // A stored line of the card's document, outside the lines mode check.
    static void StoredLine(TpdFinMoneyDoc2 *doc, double sum)
    {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetDocId(doc->GetID());
        line->SetLoading(true);
        // The direction decides which sum is filled, so one helper serves incoming and outgoing
        // documents.
        if (doc->GetDirection() == 1)
            line->SetPsumIn(sum);
        else
            line->SetPsumOut(sum);
        line->SetPSumOst(sum);
        line->SetLoading(false);
        line->Save();
    }

    // Text for failure output: messages and errors, without the questions. The saving test needs
    // these too and joins its own text.
    QString Said() const { return (dialogs.messages + errors).join('\n'); }
};

// The cards form a chain, the external one on the pay sheet and that on the internal one, so code
// written for the first class works on all three.
TEST_F(CashCardsTest, ThreeCardsAreDocumentDialogsOnTheOlderCurrencyCard)
{
    const struct
    {
        const char *name;
        const char *caption;
        const char *description;
        const TFormClass *base;
    } cards[] = {
        {"TFormFinMoneyDoc2CashDlg", "Внутренние платежи", "оформление операций без контрагентов",
         &TFormFlowDocCurDlg::Class()},
        {"TFormFinMoneyDoc2CashMolDlg", "Ведомость расчётов с сотрудниками", "", &TFormFinMoneyDoc2CashDlg::Class()},
        {"TFormFinMoneyDoc2CashOrgDlg", "Внешние платежи", "", &TFormFinMoneyDoc2CashMolDlg::Class()},
    };
    for (const auto &card : cards) {
        SCOPED_TRACE(card.name);
        const TFormClass *formClass = FindDocDialogForm(QString::fromLatin1(card.name), true);
        ASSERT_NE(formClass, nullptr);
        EXPECT_TRUE(formClass->InheritsFrom(*card.base));
        std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(card.caption));
        EXPECT_EQ(DocDialogFormRegistry().Caption(QString::fromLatin1(card.name)), QString::fromUtf8(card.description));
    }
    EXPECT_TRUE(TFormFinMoneyDoc2CashDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.1$")));
    EXPECT_EQ(TFormFinMoneyDoc2CashMolDlg::GetRevision(), TFormFinMoneyDoc2CashDlg::GetRevision());
    EXPECT_TRUE(TFormFinMoneyDoc2CashOrgDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.2$")));
}

// One opening: the card's class name, the edit mode and the auto-distribution setting, followed by
// the controls that must be visible and the lines mode the document must end up in.
struct CashOpenCase
{
    const char *card;
    int mode;
    bool autoDistrib;
    // Expected.
    bool balanceShown;
    bool employeeShown;
    bool counterpartyShown;
    int linesMode;
};

// Normal mode is expected only for a new document in the pay sheet or external card with
// auto-distribution on. The internal card stays in Program mode even then, and the saved documents
// were stored with F, so they open in Program mode too.
TEST_F(CashCardsTest, OpeningANewAndASavedDocumentOfEachCard)
{
    const CashOpenCase cases[] = {
        {"TFormFinMoneyDoc2CashDlg", emAdd, false, false, true, false, MoneyLinesMode::Program},
        {"TFormFinMoneyDoc2CashDlg", emAdd, true, false, true, false, MoneyLinesMode::Program},
        {"TFormFinMoneyDoc2CashDlg", emEdit, false, false, true, false, MoneyLinesMode::Program},
        {"TFormFinMoneyDoc2CashMolDlg", emAdd, false, true, true, false, MoneyLinesMode::Program},
        {"TFormFinMoneyDoc2CashMolDlg", emAdd, true, true, true, false, MoneyLinesMode::Normal},
        {"TFormFinMoneyDoc2CashMolDlg", emEdit, false, true, true, false, MoneyLinesMode::Program},
        {"TFormFinMoneyDoc2CashOrgDlg", emAdd, true, true, false, true, MoneyLinesMode::Normal},
        {"TFormFinMoneyDoc2CashOrgDlg", emEdit, false, true, false, true, MoneyLinesMode::Program},
    };
    for (const CashOpenCase &c : cases) {
        SCOPED_TRACE(std::string(c.card) + (c.mode == emAdd ? " new" : " saved") + (c.autoDistrib ? " auto" : ""));
        // The setting outlives a loop turn, so each case writes its own value and commits it
        // before the card opens.
        SetAutoDistrib(session, c.autoDistrib);
        session->Commit();
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
        RunCard<TFormFinMoneyDoc2CashDlg>(
            doc.get(), c.mode,
            [&](TFormFinMoneyDoc2CashDlg *card) {
                TpdFinMoneyDoc2 *copy = card->MoneyDoc();
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->LinesMode(), c.linesMode);
                EXPECT_EQ(card->BalanceBox()->isVisible(), c.balanceShown);
                EXPECT_EQ(card->EmployeeEdit()->isVisible(), c.employeeShown);
                auto *org = card->findChild<QWidget *>(QStringLiteral("edOrg"));
                // A card without this control counts as one that hides it.
                EXPECT_EQ(org != nullptr && org->isVisible(), c.counterpartyShown);
                EXPECT_FALSE(card->AccountantGroup()->isVisible()) << "the user is no accountant";
                EXPECT_FALSE(card->KassaEdit()->isVisible());
                if (c.mode == emAdd) {
                    EXPECT_EQ(copy->TypeOpl(), 0) << "a cash document";
                    EXPECT_EQ(copy->Distrib(), c.autoDistrib ? QStringLiteral("T") : QStringLiteral("F"));
                    // The box follows the setting even where it is hidden: the internal card with
                    // auto-distribution has it checked, unseen, while its lines stay in Program
                    // mode.
                    EXPECT_EQ(card->BalanceBox()->isChecked(), c.autoDistrib);
                } else {
                    EXPECT_EQ(copy->TypeOpl(), 1) << "a saved document keeps its payment way";
                }
                // The cash rest counts the document itself: nothing closed before it.
                EXPECT_DOUBLE_EQ(copy->SumInKassa(), copy->CalcCashRest());
            },
            QString::fromLatin1(c.card));
        EXPECT_TRUE(errors.isEmpty()) << Said().toStdString();
    }
}

TEST_F(CashCardsTest, LinesFixTheHeadAndTakeTheRestCurrencyAndDate)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
        // Editable while there are no lines; the first AddLine locks the cashier, the employee and
        // the currency, but leaves the date open in a document with F.
        EXPECT_FALSE(card->CashierEdit()->isReadOnly());
        card->AddLine();
        TpdFinMoneyDoc2 *copy = card->MoneyDoc();
        ASSERT_EQ(copy->MoneyLines().size(), 1);
        TpdFinMoneyLine2Org *line = copy->MoneyLines().first();
        EXPECT_DOUBLE_EQ(line->PsumIn(), 100) << "the unallocated rest";
        EXPECT_EQ(line->CurrencyId(), BYN);
        EXPECT_EQ(line->Dat(), copy->Dat());
        EXPECT_TRUE(line->HasID()) << "saved at once";
        EXPECT_TRUE(card->CashierEdit()->isReadOnly());
        EXPECT_TRUE(card->EmployeeEdit()->isReadOnly());
        EXPECT_TRUE(card->CurrencyCodeEdit()->isReadOnly());
        EXPECT_FALSE(card->DateEdit()->isReadOnly()) << "the date is fixed only with Баланс on";
        EXPECT_TRUE(card->ListController().Dataset()->IsEditing()) << "the last line in edit";
    });
}

TEST_F(CashCardsTest, EnteringTheGridAddsAFirstLineOnlyWithoutBalance)
{
    for (const char *distrib : {"F", "T"}) {
        SCOPED_TRACE(distrib);
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, distrib));
        RunCard<TFormFinMoneyDoc2CashMolDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashMolDlg *card) {
            // On a document of 100 without lines this adds one line of 100 with F and nothing with
            // T.
            card->EnterLines();
            const auto lines = card->MoneyDoc()->MoneyLines();
            if (QLatin1String(distrib) == QLatin1String("T")) {
                EXPECT_TRUE(lines.isEmpty()) << "the debts are picked with Баланс on";
                EXPECT_TRUE(card->DateEdit()->isReadOnly() == false);
                return;
            }
            ASSERT_EQ(lines.size(), 1);
            EXPECT_DOUBLE_EQ(lines.first()->PsumIn(), 100);
        });
        EXPECT_TRUE(errors.isEmpty()) << Said().toStdString();
    }
}

TEST_F(CashCardsTest, ACopiedLineIsPostedAndEdited)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
        StoredLine(card->MoneyDoc(), 40);
        // StoredLine writes past the card's dataset, so the list is read again to give CopyLine a
        // row to copy.
        card->ListController().LoadList();
        card->CopyLine();
        TPDListDataset *lines = card->ListController().Dataset();
        EXPECT_EQ(lines->RecordCount(), 2);
        EXPECT_TRUE(lines->IsEditing());
    });
    EXPECT_TRUE(errors.isEmpty()) << Said().toStdString();
}

// The document of 120 holds 20 of VAT. With F one AddLine gives two lines, 20 on the VAT article
// and then the remaining 100; with T it gives a single line of 120 and the VAT is not split off.
TEST_F(CashCardsTest, TheExternalCardPutsTheVatLineFirstOnlyWithoutBalance)
{
    auto article = MakeOwned(New<TpdArticle>());
    article->SetKod(QStringLiteral("НДС"));
    article->SetName(QStringLiteral("НДС полученный"));
    article->Save();
    SetFinArticleNdsIn(session, article.get());
    session->Commit();
    for (const char *distrib : {"F", "T"}) {
        SCOPED_TRACE(distrib);
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(120, distrib));
        doc->SetPsumNds(20);
        doc->Save();
        session->Commit();
        RunCard<TFormFinMoneyDoc2CashOrgDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashOrgDlg *card) {
            card->AddLine();
            const auto lines = card->MoneyDoc()->MoneyLines();
            if (QLatin1String(distrib) == QLatin1String("T")) {
                ASSERT_EQ(lines.size(), 1);
                EXPECT_DOUBLE_EQ(lines.first()->PsumIn(), 120);
                return;
            }
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines.first()->FinArticleID(), article->GetID());
            EXPECT_DOUBLE_EQ(lines.first()->PsumIn(), 20);
            EXPECT_DOUBLE_EQ(lines.last()->PsumIn(), 100) << "the rest after the VAT line";
        });
        EXPECT_TRUE(errors.isEmpty()) << Said().toStdString();
    }
}

TEST_F(CashCardsTest, APaySheetLineWithoutDebtTakesTheRestBeforeItsPostWithBalance)
{
    // An outgoing document, so the sums are in PsumOut; with T it opens in Normal mode, which the
    // check below makes sure of.
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc<TpdFinMoneyDoc2Out>(100, "T"));
    RunCard<TFormFinMoneyDoc2CashMolDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashMolDlg *card) {
        TpdFinMoneyDoc2 *copy = card->MoneyDoc();
        ASSERT_EQ(copy->LinesMode(), MoneyLinesMode::Normal);
        StoredLine(copy, 30);
        card->ListController().LoadList();
        TPDListDataset *lines = card->ListController().Dataset();
        lines->Edit();
        // The line of 30 leaves a rest of 70. Once its own sum is zero the whole 100 is free
        // again, and the post fills the line with 100 and brings the rest to 0.
        card->CurrentLine()->SetPsumOut(0);
        lines->Post();
        EXPECT_DOUBLE_EQ(card->CurrentLine()->PsumOut(), 100) << "the whole rest once its own sum is gone";
        EXPECT_DOUBLE_EQ(copy->PSumOst(), 0) << "the rest recomputed after the post";
    });
    EXPECT_TRUE(errors.isEmpty()) << Said().toStdString();
}

// 60 and 30 leave 10 of the document's 100. Raising the third line to 25 would make 115, so the
// post throws, the line falls back to 10 and stays in edit, ready to be posted again or corrected.
TEST_F(CashCardsTest, APostAboveTheDocumentSumIsCutAndRefused)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
        TpdFinMoneyDoc2 *copy = card->MoneyDoc();
        StoredLine(copy, 60);
        StoredLine(copy, 30);
        card->AddLine();
        TpdFinMoneyLine2Org *third = card->CurrentLine();
        ASSERT_NE(third, nullptr);
        EXPECT_DOUBLE_EQ(third->PsumIn(), 10);
        third->SetPsumIn(25);
        TPDListDataset *lines = card->ListController().Dataset();
        EXPECT_THROW(lines->Post(), Exception);
        EXPECT_DOUBLE_EQ(third->PsumIn(), 10) << "cut to what the other lines leave";
        EXPECT_TRUE(lines->IsEditing()) << "the post refused";
    });
}

TEST_F(CashCardsTest, TheRefusalMessageIsThePartOfTheCard)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(50, "F"));
    RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
        card->AddLine();
        card->CurrentLine()->SetPsumIn(70);
        // The text of the exception is compared, so it is caught here; reaching ADD_FAILURE means
        // that the post went through.
        try {
            card->ListController().Dataset()->Post();
            ADD_FAILURE() << "posted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Сумма разноски не может превышать сумму документа"));
        }
        // With no other lines the cut goes to the full document sum: 70 becomes 50.
        EXPECT_DOUBLE_EQ(card->CurrentLine()->PsumIn(), 50);
    });
}

// One press of OK: the document, the line sums stored in it and the answers given to the questions
// in turn, then what is expected. An empty said means that no question may appear, and psumAfter
// is looked at only when the document is saved.
struct CashSaveCase
{
    const char *name;
    bool outgoing;
    double psum;
    QList<double> lines;
    bool withCashier;
    QList<int> answers;
    // Expected.
    QString said;
    bool saved;
    double psumAfter;
};

// A missing sum or cashier refuses the save without a question. Lines of 60 and 50 exceed an
// outgoing 100: yes raises the sum to 110, no saves it as 100. A line of 60 leaves 40 of an
// incoming 100: yes goes back to the card, no saves. The same rest in an outgoing document is
// saved silently.
TEST_F(CashCardsTest, SavingChecksTheSumCashierAndRest)
{
    const QString recompute =
        QStringLiteral("Внимание: Сумма в линиях превышает сумму документа!\rПересчитать сумму документа?");
    const QString notAll = QStringLiteral("Внимание: Разнесена не вся сумма!\rВернуться к редактированю?");
    const CashSaveCase cases[] = {
        {"no sum", false, 0, {}, true, {}, QStringLiteral("Не заполнена сумма по документу"), false, 0},
        {"no cashier", false, 100, {100}, false, {}, QStringLiteral("Не заполнен кассир!"), false, 100},
        {"outgoing over, recomputed", true, 100, {60, 50}, true, {mrYes}, recompute, true, 110},
        {"outgoing over, kept", true, 100, {60, 50}, true, {mrNo}, recompute, true, 100},
        {"incoming rest, back", false, 100, {60}, true, {mrYes}, notAll, false, 100},
        {"incoming rest, saved", false, 100, {60}, true, {mrNo}, notAll, true, 100},
        {"outgoing rest, no question", true, 100, {60}, true, {}, QString(), true, 100},
        {"no lines, saved", false, 100, {}, true, {mrNo}, notAll, true, 100},
    };
    for (const CashSaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The lists grow from case to case; without clearing, the text of an earlier case could
        // satisfy the check of a later one.
        dialogs.questions.clear();
        dialogs.messages.clear();
        errors.clear();
        dialogs.answers = c.answers;
        TFWPtr<TpdFinMoneyDoc2> doc(c.outgoing ? NewDoc<TpdFinMoneyDoc2Out>(c.psum, "F", c.withCashier)
                                               : NewDoc(c.psum, "F", c.withCashier));
        const TObjectID id = doc->GetID();
        bool closed = false;
        QString said;
        RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
            for (double sum : c.lines)
                StoredLine(card->MoneyDoc(), sum);
            card->MoneyDoc()->SetRem(QStringLiteral("изменено"));
            // The remark is set on the document and not typed into a control, so the card is told
            // of the change.
            card->MarkModified();
            card->OkButton()->click();
            // Taken inside the callback, while a card that refused the save is still open.
            closed = !card->isVisible();
            said = (dialogs.questions + dialogs.messages + errors).join('\n');
            dialogs.answers = {mrNo};
        });
        EXPECT_EQ(closed, c.saved) << said.toStdString();
        if (c.said.isEmpty())
            EXPECT_TRUE(dialogs.questions.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        // The sum is read from the table by SQL, past the session's objects, so the check sees
        // what was really stored.
        session->Commit();
        session->ClearCaches();
        // The query returns the sum as an integer in hundredths: 110 comes as 11000 and is divided
        // back before the comparison.
        if (c.saved)
            EXPECT_DOUBLE_EQ(Count(QStringLiteral("select cast(psum * 100 as integer) from fin_money_doc "
                                                  "where money_doc_id = %1")
                                       .arg(IDToStr(id))) /
                                 100.0,
                             c.psumAfter);
    }
}

TEST_F(CashCardsTest, TheNumberButtonNumbersPerCurrencyWithTheSetting)
{
    TFWPtr<TpdFinMoneyDoc2> first(NewDoc(10, "F"));
    auto sequence = MakeOwned(New<TpdSequences>());
    sequence->SetName(QStringLiteral("КАССА"));
    sequence->SetVal(100);
    sequence->Save();
    // The sequence hangs on the process, which the documents made by NewDoc share; the ASSERT in
    // the card makes sure that it is found there.
    first->FlowProcessIn()->SetSequenceID(sequence->GetID());
    first->FlowProcessIn()->Save();
    first->SetNum(41);
    first->Save();
    TFWPtr<TpdFinMoneyDoc2> other(NewDoc(10, "F"));
    // Changed by SQL to another currency with a higher number: counting over all currencies would
    // give 71 instead of 42.
    Direct(QStringLiteral("update fin_money_doc set currency_id = -840, num = 70 where money_doc_id = %1")
               .arg(IDToStr(other->GetID())));
    session->Commit();
    for (bool perCurrency : {false, true}) {
        SCOPED_TRACE(perCurrency);
        SetUseDifNum(session, perCurrency);
        session->Commit();
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(10, "F"));
        double sequenceNext = 0;
        double shown = 0;
        RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
            ASSERT_FALSE(card->MoneyDoc()->FlowProcessIn()->SequenceName().isEmpty());
            // The call itself takes a number from the sequence, so the button gets the one after
            // it: 101 here means 102 in the card.
            sequenceNext = card->MoneyDoc()->GetNextNumber();
            card->NumberEdit()->Buttons().first()->trigger();
            shown = card->MoneyDoc()->Num();
        });
        if (perCurrency)
            EXPECT_EQ(shown, 42) << "after 41 of BYN and this cashier, not 70 of USD";
        else
            EXPECT_EQ(shown, sequenceNext + 1);
    }
}

// A part of the name in any letter case is enough. One match is taken, no match gives a message
// and keeps the old value, and several open the reference book with the typed text as its filter:
// петров fits both ПЕТРОВ and ПЕТРОВА.
TEST_F(CashCardsTest, TypingAnEmployeeOrASubdivision)
{
    const TObjectID ivanov = Employee(QStringLiteral("ИВАНОВ И.И."));
    Employee(QStringLiteral("ПЕТРОВ П.П."));
    Employee(QStringLiteral("ПЕТРОВА А.А."));
    auto pdr = MakeOwned(New<TpdPdr>());
    pdr->SetName(QStringLiteral("Бухгалтерия"));
    pdr->Save();
    session->Commit();
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc2CashDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashDlg *card) {
        TpdFinMoneyDoc2 *copy = card->MoneyDoc();
        card->EmployeeTyped(QStringLiteral("иванов"));
        EXPECT_EQ(copy->MolSrcId(), ivanov);
        card->EmployeeTyped(QStringLiteral("Сидоров"));
        EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Внимание: Сидоров не найден"))) << Said().toStdString();
        EXPECT_EQ(copy->MolSrcId(), ivanov) << "the previous employee stays";
        card->EmployeeTyped(QStringLiteral("петров"));
        ASSERT_FALSE(books.asked.isEmpty());
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("6039 key ID list 0 filter петров")))
            << books.asked.last().toStdString();
        card->PdrTyped(QStringLiteral("бухг"));
        EXPECT_EQ(copy->PdrSrcId(), pdr->GetID());
        card->PdrTyped(QStringLiteral("Склад"));
        EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Внимание: Подразделение Склад не найдено")));
        EXPECT_EQ(copy->PdrSrcId(), pdr->GetID());
        card->PdrTyped(QString());
        EXPECT_TRUE(copy->PdrSrcId().isNull());
    });
}

TEST_F(CashCardsTest, ThePaySheetWritesNamesAndFollowsBalance)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    books.answers[6038] = QStringLiteral("КОЗЛОВ К.К.");
    RunCard<TFormFinMoneyDoc2CashMolDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashMolDlg *card) {
        TpdFinMoneyDoc2 *copy = card->MoneyDoc();
        // The picked name goes in front of what is already written, so this text must be there
        // before the button is used.
        copy->SetEmployes(QStringLiteral("аванс"));
        card->EmployeeButtonExecute();
        EXPECT_EQ(copy->Employes(), QStringLiteral("КОЗЛОВ К.К. аванс"));
        EXPECT_EQ(card->GetDebtListNumber(), 6);
        // The document starts with F, so the first click turns the balance on, which switches to
        // Normal mode and locks the employee; the second undoes both.
        card->BalanceBox()->click();
        EXPECT_EQ(copy->LinesMode(), MoneyLinesMode::Normal);
        EXPECT_TRUE(card->EmployeeEdit()->isReadOnly());
        card->BalanceBox()->click();
        EXPECT_EQ(copy->LinesMode(), MoneyLinesMode::Program);
        EXPECT_FALSE(card->EmployeeEdit()->isReadOnly());
    });
}

TEST_F(CashCardsTest, TheExternalCardTypesACounterpartyAndAPerson)
{
    const TObjectID other = TFWPtr<TpdOrg>(NewOrg(QStringLiteral("Поставщик")))->GetID();
    Person(QStringLiteral("СМИРНОВ С.С."), other);
    // Two people of the counterparty begin with the same letters, so typing орлов cannot decide
    // and has to ask the book.
    Person(QStringLiteral("ОРЛОВ О.О."), counterparty);
    Person(QStringLiteral("ОРЛОВА В.В."), counterparty);
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc2CashOrgDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashOrgDlg *card) {
        TpdFinMoneyDoc2 *copy = card->MoneyDoc();
        EXPECT_EQ(card->GetDebtListNumber(), 5);
        EXPECT_EQ(card->GetDebtOwnerId(), counterparty);
        card->PersonTyped(QStringLiteral("смирнов"));
        EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Внимание: смирнов не найден")))
            << "only people of the counterparty";
        // With no counterparty in the document the search is not limited to one organisation, and
        // the person found brings the organisation along.
        copy->SetOrgId(TObjectID());
        card->PersonTyped(QStringLiteral("смирнов"));
        EXPECT_EQ(copy->Employes(), QStringLiteral("СМИРНОВ С.С."));
        EXPECT_EQ(copy->OrgId(), other) << "the person's organisation";
        copy->SetOrgId(counterparty);
        // The book is asked for two keys, Name and OrgID, so the answer is a list in that order.
        books.answers[6038] = QVariantList{QStringLiteral("ОРЛОВА В.В."), counterparty.toDouble()};
        card->PersonTyped(QStringLiteral("орлов"));
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("6038 key Name;OrgID list 0 filter орлов,")))
            << books.asked.last().toStdString();
        EXPECT_EQ(copy->Employes(), QStringLiteral("ОРЛОВА В.В."));
        card->PersonTyped(QString());
        EXPECT_TRUE(copy->Employes().isEmpty());
        card->CounterpartyTyped(QStringLiteral("Нет такой"));
        EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Внимание: Организация Нет такой не найдена")));
        card->CounterpartyTyped(QStringLiteral("поставщ"));
        EXPECT_EQ(copy->OrgId(), other);
        card->AddLine();
        EXPECT_TRUE(card->CounterpartyEdit()->isReadOnly()) << "lines fix the counterparty";
    });
}

TEST_F(CashCardsTest, AClosedDocumentKeepsItsAccountingControlsEditable)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard<TFormFinMoneyDoc2CashOrgDlg>(doc.get(), emEdit, [&](TFormFinMoneyDoc2CashOrgDlg *card) {
        for (const char *name : {"edFinBalance", "edPSumCurr", "edRateNds", "edFinArticle"})
            EXPECT_FALSE(card->KeepControlEditable(QString::fromLatin1(name))) << name << " in work";
        // Only the card's document is changed and nothing is saved: the answer follows the status
        // at the moment of the call.
        card->MoneyDoc()->SetProcessStatusID(FlowStatus::Closed);
        for (const char *name : {"edFinBalance", "edPSumCurr", "edRateNds", "edPsumNds", "edFinArticle"})
            EXPECT_TRUE(card->KeepControlEditable(QString::fromLatin1(name))) << name << " closed";
        EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edPsum")));
    });
}

} // namespace

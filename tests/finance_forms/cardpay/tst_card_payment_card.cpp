// The card-payment money document card offscreen on an embedded database:
// its registration and the processes of a new database, the defaults of
// opening by the statement process, the remembered counterparty, the
// commission commands, and "Загрузить выписку" with a scripted file dialog,
// statement files written byte for byte, and the message window read back.

#include "fin_forms_fixture.h"
#include "flow_pickers.h"

#include "articles/fin_article_forms.h"
#include "cardpay/fin_card_money_card.h"
#include "cardpay/fin_card_processes.h"
#include "dataset/pd_list_dataset.h"
#include "form_console.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "nsi/ref_nsi.h"
#include "record_dataset.h"
#include "rs_reg_data.h"
#include "scripted_dialogs.h"
#include "shell_session.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <type_traits>

namespace {

using Card = TFormFinMoneyDoc3OrgDlgCrCheck;

// A BPS fixed-width statement: the date line, then records of number,
// amount (15 characters), currency letter code and authorisation code.
QByteArray BpsFile(const char *date, const QList<std::array<const char *, 4>> &records)
{
    // The loader finds fields by position, so the widths matter. The number is right-aligned in 4
    // characters, the amount right-aligned in 15, and the negative width left-aligns the
    // authorisation code in 6. For "10.50" that gives ten spaces before the amount. QString::arg
    // pads but does not cut, so a longer value would shift the columns after it.
    QByteArray data = QByteArray("H ") + date + "\r\n";
    for (const auto &[number, amount, currency, auth] : records)
        data += QStringLiteral("  %1%2%3%4\r\n")
                    .arg(QString::fromLatin1(number), 4)
                    .arg(QString::fromLatin1(amount), 15)
                    .arg(QString::fromLatin1(currency), 3)
                    .arg(QString::fromLatin1(auth), -6)
                    .toLatin1();
    return data;
}

// Builds the world the card tests share: four processes, four counterparties, and constants that
// tie the first three of each together by id. User dialogs, the file dialog, the reference pickers
// and error reports are replaced by members of the fixture, so a test scripts an answer first,
// runs the card through RunCard, and then reads what was recorded.
class CardPaymentCardTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        ASSERT_TRUE(registry.isValid());
        ASSERT_TRUE(files.isValid());
        // What a card remembers between openings goes to a folder of this test alone, so no test
        // sees the counterparty another one left.
        rsSetRegistryFolder(registry.path());
        // The order is part of the fixture: tests address processes by index, 0 for BPS, 1 for
        // ERIP, 2 for WebPay and 3 for a process no constant names. The ids in the constants below
        // make the tie, not these codes.
        for (const char *kod : {"T_BPS", "T_ERIP", "T_WEBPAY", "T_OTHER"}) {
            auto process = MakeOwned(New<TpdProcessIn>());
            process->SetKod(QString::fromLatin1(kod));
            process->SetName(QString::fromLatin1(kod));
            process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2CrCheck"));
            process->SetForm(QStringLiteral("TFormFinMoneyDoc3OrgDlgCrCheck"));
            process->Save();
            processes << process->GetID();
        }
        // Same order as the processes: orgs[0] to orgs[2] become the default counterparties of the
        // three statement kinds. orgs[3] is named by no constant, so a card can get it only from
        // what a test sets or the card remembers.
        for (const char *name : {"БПС интернет", "Ерип", "Web Pay", "Прежний"}) {
            TFWPtr<TpdOrg> org(NewOrg(QString::fromUtf8(name)));
            orgs << org->GetID();
        }
        cashier = NewCashier();
        // Committed here so that the rollbacks between the cases of a test leave the processes and
        // counterparties in place.
        session->Commit();
        Constant("FIN_MONEY_DOC_FLOW_PROC_BPS_ID", IDToStr(processes[0]));
        Constant("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", IDToStr(processes[1]));
        Constant("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID", IDToStr(processes[2]));
        Constant("ORG_ACCOUNT_INET", IDToStr(orgs[0]));
        Constant("ORG_ACCOUNT_INET2", IDToStr(orgs[1]));
        Constant("ORG_ACCOUNT_INET3", IDToStr(orgs[2]));
        // Three different percentages, so a card that took the value of the wrong statement kind
        // would fail the comparison.
        Constant("FIN_MONEY_DOC_BANK_PERCENT", QStringLiteral("1.5"));
        Constant("FIN_MONEY_DOC_ERIP_PERCENT", QStringLiteral("0.8"));
        Constant("FIN_MONEY_DOC_WEBPAY_PERCENT", QStringLiteral("2"));
        // The two import folders are only expected back as the start folder of the file dialog.
        // Nothing here creates them, and Write puts the statements directly into the folder above
        // them.
        Constant("FIN_MONEY_DOC_IMP_DIR", files.filePath(QStringLiteral("bps")));
        Constant("FIN_MONEY_DOC_IMP_ERIP_DIR", files.filePath(QStringLiteral("erip")));
        Constant("CURRENCY", IDToStr(BYN));
        session->ClearCaches();

        // Kept for TearDown, which puts it back; the replacement is a member and dies with the
        // test.
        previousBooks = &ReferenceFormServices();
        // Any registered list form stands for the books.
        books.node.form = TFormFinArticle::Class().ClassName();
        SetReferenceFormServices(&books);
        SetUserDialogs(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        // The hook reads the answer at the moment of the call, so Load can set it just before
        // triggering the action. The filter and folder are joined into one text, which lets a test
        // compare both at once.
        SetFileNameHook([this](TFileDialogKind, const QString &filter, const QString &folder) {
            asked << filter + QStringLiteral(" in ") + folder;
            return answer;
        });
    }

    // The hooks point into this object, so they are taken out before its members are destroyed,
    // and the base fixture is torn down last.
    void TearDown() override
    {
        SetFileNameHook(nullptr);
        SetReferenceFormServices(previousBooks);
        SetUserDialogs(nullptr);
        SetExceptionHandler({});
        rsSetRegistryFolder(QString());
        FinFormsTest::TearDown();
    }

    // Sets a constant, also one that is already set: the old row is deleted first, so a test can
    // change a value in mid-run. The value goes into the SQL text as it is and must hold no quote.
    // Reloading the session's constants at the end makes the new value count for the next card
    // opened.
    void Constant(const char *code, const QString &value)
    {
        Direct(QStringLiteral("delete from constants where kod = '%1'").arg(QString::fromLatin1(code)));
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                              "'%3', 0)")
                   .arg(++constantId)
                   .arg(QString::fromLatin1(code), value));
        LoadSessionConstants(session);
    }

    // A stored card-payment document in work of the process, 5 March 2026.
    TpdFinMoneyDoc2CrCheck *NewDoc(TObjectID process, TObjectID currency = BYN, double psum = 0)
    {
        // The caller owns the returned document and wraps it in a TFWPtr. The day matters to the
        // statement tests, because BPS and ERIP files are matched against 5 March 2026.
        auto *doc = New<TpdFinMoneyDoc2CrCheck>();
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 5)));
        doc->SetCurrencyId(currency);
        doc->SetMolTgtId(cashier);
        doc->SetDistrib(QStringLiteral("F"));
        doc->SetPsum(psum);
        doc->Save();
        session->Commit();
        return doc;
    }

    // The type_identity_t keeps the callback out of template argument deduction. C then comes from
    // the explicit argument or the default, and a plain lambda converts to the std::function;
    // deducing C from a lambda would not compile.
    template<class C = Card>
    void RunCard(TPDObject *doc, int mode, const std::function<void(std::type_identity_t<C> *)> &act)
    {
        RunDocCard<C>(doc, mode, act, [this](C *card) {
            // Closed without saving what is left.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    // A statement file of the test folder.
    QString Write(const QString &name, const QByteArray &data)
    {
        // An existing file of the same name is overwritten, so a loop can reuse one name. The
        // QFile closes on leaving the function, which puts the bytes on disk before the card reads
        // them.
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // "Загрузить выписку" on the card; the text of the message window it
    // opened (empty when none opened).
    QString Load(Card *card, const QString &path)
    {
        answer = path;
        QString text;
        // The timer has to be set before the action is triggered, because a modal message window
        // holds trigger() in its own event loop. The timer fires inside that loop, reads the text
        // and closes the window, and only then does trigger() return. Any other active modal
        // widget, such as the card, fails the cast and is left alone.
        QTimer::singleShot(0, [&] {
            if (auto *window = qobject_cast<TFormBaseMessage *>(QApplication::activeModalWidget())) {
                text = window->mText->toPlainText();
                window->close();
            }
        });
        card->LoadStatementAction()->trigger();
        // When no window opened, the timer may still be waiting. It runs here, while the local
        // text it captured by reference is still alive.
        QCoreApplication::processEvents();
        return text;
    }

    // Counts the rows in the database rather than the lines of the card's copy, so it shows what
    // was really posted.
    int StoredLines(TObjectID doc)
    {
        return CountOf(
            QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1").arg(IDToStr(doc)));
    }

    // The ids are the numeric currency codes with a minus sign; the ERIP register writes the same
    // currency as 933.
    static inline const TObjectID BYN = TObjectID::fromInt(-933);
    static inline const TObjectID USD = TObjectID::fromInt(-840);

    QTemporaryDir registry;
    QTemporaryDir files;
    QList<TObjectID> processes;
    QList<TObjectID> orgs;
    TObjectID cashier;
    // Raised before use, so the first constant gets id 9401 and repeated calls never collide with
    // each other.
    int constantId = 9400;
    FlowPickers books;
    IReferenceFormServices *previousBooks = nullptr;
    ScriptedDialogs dialogs;
    QStringList errors;
    // The file dialog's answer and what it was asked.
    QString answer;
    // Grows with each file dialog and is not cleared by Load, so comparing it with a one-element
    // list also proves that the dialog came up once.
    QStringList asked;
};

// The cast to Card succeeds for all three forms, so the other two are derived from it and share
// its commission group, recalculation button and grid columns. The registered caption is empty
// although each window has a title of its own.
TEST_F(CardPaymentCardTest, ThreeCardsAreDocumentDialogsWithoutDescription)
{
    const std::pair<const char *, const char *> cards[] = {
        {"TFormFinMoneyDoc3OrgDlgCrCheck", "Разноска по номерам кредитных карт"},
        {"TFormFinMoneyDoc3OrgDlgCrCheckNds", "Суммовая разноска по кредитным картам"},
        {"TFormFinMoneyDoc3OrgDlgCrCheckKom", "Разноска по номерам кредитных карт с НДС"},
    };
    for (const auto &[name, caption] : cards) {
        SCOPED_TRACE(name);
        const TFormClass *formClass = FindDocDialogForm(QString::fromLatin1(name), true);
        ASSERT_NE(formClass, nullptr);
        EXPECT_TRUE(DocDialogFormRegistry().Caption(QString::fromLatin1(name)).isEmpty());
        std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(caption));
        auto *card = qobject_cast<Card *>(form.get());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->ListController().ObjectClass(), &TpdFinMoneyDoc2CrCheck::Class());
        auto *group = card->findChild<QGroupBox *>(QStringLiteral("gbBankCom"));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QStringLiteral("Комиссия банка"));
        EXPECT_EQ(card->RecalcButton()->text(), QStringLiteral("Пересч."));
        EXPECT_EQ(card->RecalcButton()->toolTip(), QStringLiteral("Пересчитать сумму комиссии"));
        // Takes the captions of all columns, hidden ones included, since this test asks whether a
        // column exists and not whether it shows.
        const QStringList captions = [&] {
            QStringList all;
            for (int i = 0; i < card->Grid()->ColumnCount(); ++i)
                all << card->Grid()->Column(i).Caption;
            return all;
        }();
        for (const char *column : {"Продажа", "Возврат", "%банка", "Зачислено", "Терминал"})
            EXPECT_TRUE(captions.contains(QString::fromUtf8(column))) << column;
    }
    EXPECT_TRUE(TFormFinMoneyDoc3OrgDlgCrCheckKom::GetRevision().endsWith(QStringLiteral("$Revision:1.6$")));
}

// Looks for the processes the new database brings with it, not those SetUp adds under its T_
// codes. CreateByKod hands back an object either way, and HasID tells whether the code was found.
TEST_F(CardPaymentCardTest, ANewDatabaseHasAProcessPerStatementKindNamingTheCard)
{
    const QStringList codes = CardPaymentProcessCodes();
    ASSERT_EQ(codes.size(), 4);
    for (const QString &kod : codes) {
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, kod));
        ASSERT_TRUE(process->HasID()) << kod.toStdString();
        EXPECT_EQ(process->PDSClass(), QStringLiteral("TpdFinMoneyDoc2CrCheck"));
        EXPECT_EQ(process->Form(), QStringLiteral("TFormFinMoneyDoc3OrgDlgCrCheck"));
        EXPECT_EQ(process->TreeNum(), 12085);
        EXPECT_EQ(process->SequenceName(), kod);
    }
}

// One opening in add mode and the defaults expected from it; process is an index into the
// fixture's processes.
struct OpenCase
{
    const char *name;
    int process;
    TObjectID currency;
    double bankCom;
    int org; // index into orgs; -1 none
};

TEST_F(CardPaymentCardTest, AddModeTakesTheDefaultsOfTheStatementProcess)
{
    // The USD row shows that the counterparty and the percentage are decided separately: the
    // WebPay counterparty is filled in, while the percentage stays at the document's 0 instead of
    // the constant's 2.
    const OpenCase cases[] = {
        {"ERIP", 1, BYN, 0.8, 1},
        {"BPS", 0, BYN, 1.5, 0},
        {"WebPay in the national currency", 2, BYN, 2, 2},
        {"WebPay in USD keeps its percentage", 2, USD, 0, 2},
        {"another process", 3, BYN, 0, -1},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[c.process], c.currency));
        RunCard(doc.get(), emAdd, [&](Card *card) {
            TpdFinMoneyDoc2CrCheck *copy = card->CardDoc();
            EXPECT_DOUBLE_EQ(copy->BankCom(), c.bankCom);
            EXPECT_EQ(copy->OrgId(), c.org < 0 ? TObjectID() : orgs[c.org]);
            EXPECT_EQ(copy->TypeOpl(), 1) << "банк";
            // Indexes 0 and 1 are the two processes with a statement to load.
            EXPECT_EQ(card->LoadStatementAction()->isVisible(), c.process < 2) << "ERIP and BPS only";
            EXPECT_EQ(copy->LinesMode(), MoneyLinesMode::FullDebt);
            const int refund = card->Grid()->FindColumn(QStringLiteral("PsumOut"));
            EXPECT_TRUE(card->Grid()->Column(refund).Visible) << "Возврат";
            const int nde = card->Grid()->FindColumn(QStringLiteral("PsumNde"));
            EXPECT_FALSE(card->Grid()->Column(nde).Visible) << "the user is no accountant";
        });
        // Drops what the card left in the session, so the next case starts from committed data
        // only.
        session->Rollback();
    }
    // A broken percentage counts as 0.
    Constant("FIN_MONEY_DOC_BANK_PERCENT", QStringLiteral("1,5x"));
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[0]));
    RunCard(doc.get(), emAdd, [&](Card *card) { EXPECT_DOUBLE_EQ(card->CardDoc()->BankCom(), 0); });
}

// Both documents use the process without a default counterparty, so the value found in the second
// can only come from saving the first. The first is stored with payment type 0 to show that
// opening it for editing, too, turns the type to 1.
TEST_F(CardPaymentCardTest, EveryModeIsABankPaymentAndTheLastCounterpartyIsRemembered)
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> first(NewDoc(processes[3], BYN, 10));
    first->SetTypeOpl(0);
    first->Save();
    session->Commit();
    RunCard(first.get(), emEdit, [&](Card *card) {
        TpdFinMoneyDoc2CrCheck *doc = card->CardDoc();
        EXPECT_EQ(doc->TypeOpl(), 1);
        EXPECT_TRUE(doc->OrgId().isNull()) << "no key, no counterparty";
        doc->SetOrgId(orgs[3]);
        // The counterparty was set on the document, past the card's fields, so the card is told of
        // the change before OK.
        card->MarkModified();
        card->OkButton()->click();
        // A hidden card means that OK went through and closed it; otherwise the collected messages
        // explain the refusal.
        EXPECT_FALSE(card->isVisible()) << (dialogs.messages + errors).join('\n').toStdString();
    });
    session->Commit();
    TFWPtr<TpdFinMoneyDoc2CrCheck> second(NewDoc(processes[3]));
    RunCard(second.get(), emEdit, [&](Card *card) { EXPECT_EQ(card->CardDoc()->OrgId(), orgs[3]); });
}

TEST_F(CardPaymentCardTest, RecalcAppliesThePercentageToEveryLineAgain)
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[3], BYN, 0));
    // Each line starts with a commission of 5, a value neither case yields, so a line the button
    // skipped would show.
    for (double amount : {100.0, 33.33}) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetDocId(doc->GetID());
        line->SetCurrencyId(BYN);
        line->SetPsumIn(amount);
        line->SetPsumBankPercent(5);
        line->Save();
    }
    session->Commit();
    struct RecalcCase
    {
        double percent;
        double first, second, total;
    };
    // At 0 percent the old 5s must become 0. At 2 percent, 100 gives 2 and 33.33 gives 0.6666,
    // rounded to 0.67, in total 2.67: each line is rounded before the sum is taken.
    for (const RecalcCase &c : {RecalcCase{0, 0, 0, 0}, RecalcCase{2, 2, 0.67, 2.67}}) {
        SCOPED_TRACE(c.percent);
        // The percentage is changed in the table behind the session's back, so the caches are
        // cleared before the document is read again.
        Direct(QStringLiteral("update fin_money_doc set bank_com = %1 where money_doc_id = %2")
                   .arg(c.percent)
                   .arg(IDToStr(doc->GetID())));
        session->ClearCaches();
        TFWPtr<TpdFinMoneyDoc2CrCheck> stored(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, doc->GetID()));
        RunCard(stored.get(), emEdit, [&](Card *card) {
            card->RecalcButton()->click();
            TpdFinMoneyDoc2CrCheck *copy = card->CardDoc();
            EXPECT_DOUBLE_EQ(copy->BankCom(), c.percent) << "set back to its value";
            const QList<TpdFinMoneyLine2Org *> lines = copy->MoneyLines();
            ASSERT_EQ(lines.size(), 2);
            EXPECT_DOUBLE_EQ(lines[0]->PsumBankPercent(), c.first);
            EXPECT_DOUBLE_EQ(lines[1]->PsumBankPercent(), c.second);
            EXPECT_DOUBLE_EQ(copy->PSumBankCom(), c.total);
            EXPECT_TRUE(card->IsModified());
        });
        // Without this the recomputed lines of the first case could still be in the session when
        // the second begins.
        session->Rollback();
    }
}

TEST_F(CardPaymentCardTest, HeadFieldsRecomputeTheCommissionAndTheWebPayPercentage)
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[2], BYN, 0));
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetDocId(doc->GetID());
    line->SetCurrencyId(BYN);
    line->SetPsumIn(50);
    line->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](Card *card) {
        // The values go in through the head dataset, as typing would put them, because the
        // recalculation under test answers a field change.
        TRecordDataset *head = card->DatasetHead();
        head->FieldByName(QStringLiteral("BankCom"))->SetAsFloat(3);
        // 50 x 3% = 1.5; with a single line the document's commission is the same, and the
        // incoming sum is the document's sum less that amount.
        EXPECT_DOUBLE_EQ(card->CardDoc()->MoneyLines().first()->PsumBankPercent(), 1.5);
        EXPECT_DOUBLE_EQ(card->CardDoc()->PSumBankCom(), 1.5);
        EXPECT_DOUBLE_EQ(card->CardDoc()->PSumIn(), card->CardDoc()->Psum() - 1.5);

        head->FieldByName(QStringLiteral("CurrencyId"))->SetAsVariant(qlonglong(-840));
        EXPECT_DOUBLE_EQ(card->CardDoc()->BankCom(), 0) << "a WebPay document in a foreign currency";
        // The 2 returns from the WebPay constant; the 3 entered above is lost with the change of
        // currency.
        head->FieldByName(QStringLiteral("CurrencyId"))->SetAsVariant(qlonglong(-933));
        EXPECT_DOUBLE_EQ(card->CardDoc()->BankCom(), 2) << "back in the national currency";
    });
}

TEST_F(CardPaymentCardTest, LinesShowTheirTerminalAndAFirstLineComesWithoutTheSumOffer)
{
    auto terminal = MakeOwned(New<TpdFormBaseNsi>());
    terminal->SetTableName(QStringLiteral("FIN_MONEY_DOC_CONTRACT_INFO"));
    terminal->SetKod(QStringLiteral("T1"));
    terminal->SetName(QStringLiteral("Терминал кассы 1"));
    terminal->SetNsiFilter1(QStringLiteral("CK"));
    terminal->Save();
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[0], BYN, 40));
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetDocId(doc->GetID());
    line->SetCurrencyId(BYN);
    line->SetPsumIn(40);
    // The line stores only the terminal's id; the dataset has to resolve the name shown in the
    // column from it.
    line->SetBaseNsiInfoId(terminal->GetID());
    line->Save();
    TFWPtr<TpdFinMoneyDoc2CrCheck> empty(NewDoc(processes[0], BYN, 25));
    session->Commit();
    RunCard(doc.get(), emView, [&](Card *card) {
        TDataSet *lines = card->ListController().Dataset();
        lines->First();
        EXPECT_EQ(lines->FieldByName(QStringLiteral("BaseNsiInfo.Name"))->AsString(),
                  QStringLiteral("Терминал кассы 1"));
    });
    // This document has a sum of 25 and no lines. The first entry into the grid adds a line
    // without asking anything, and the second finds that line and adds none.
    RunCard(empty.get(), emEdit, [&](Card *card) {
        card->EnterLines();
        ASSERT_EQ(card->CardDoc()->MoneyLines().size(), 1);
        EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions.join('\n').toStdString();
        card->EnterLines();
        EXPECT_EQ(card->CardDoc()->MoneyLines().size(), 1) << "only a document without lines";
    });
}

TEST_F(CardPaymentCardTest, APickedDebtTakesTheCommissionAndTheLinesDayFiltersThePicker)
{
    // The debt is written straight into the table with a balance of -80; the picked line is
    // expected to carry it as +80.
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "dat_invoice, num_doc) values (601, -933, %1, 1, -80, '2026-03-01', '601')")
               .arg(IDToStr(orgs[0])));
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[3], BYN, 100));
    doc->SetDistrib(QStringLiteral("T"));
    doc->SetOrgId(orgs[0]);
    doc->SetBankCom(2.5);
    doc->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](Card *card) {
        // The scripted answer of picker 12032 is the id of the debt inserted above; it has to be
        // in place before AddLine opens the picker.
        books.answers[12032] = QVariantList{601.0};
        card->AddLine();
        const QList<TpdFinMoneyLine2Org *> lines = card->CardDoc()->MoneyLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_DOUBLE_EQ(lines[0]->PsumIn(), 80);
        EXPECT_DOUBLE_EQ(lines[0]->PsumBankPercent(), 2) << "80 x 2.5%";
        EXPECT_DOUBLE_EQ(card->CardDoc()->PSumBankCom(), 2);
        // One recorded filter means the picker was asked once. Its entries are told apart by
        // position only, so the size is checked before any is read.
        ASSERT_EQ(books.filters.size(), 1);
        const QVariantList filter = books.filters.first().toList();
        ASSERT_EQ(filter.size(), 8);
        EXPECT_EQ(filter[4].toInt(), 0) << "no debit/credit type";
        EXPECT_EQ(filter[5].toString(), QStringLiteral("05.03.2026")) << "the new line's day when it was picked";
    });
}

TEST_F(CardPaymentCardTest, SumVatCardHidesTheDistributionBandOnEveryBalanceClick)
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[3], BYN, 10));
    RunCard<TFormFinMoneyDoc3OrgDlgCrCheckNds>(doc.get(), emEdit, [&](TFormFinMoneyDoc3OrgDlgCrCheckNds *card) {
        TGridView *grid = card->Grid();
        const int band = grid->FindBand(QStringLiteral("Разноска"));
        ASSERT_GE(band, 0);
        EXPECT_GE(grid->FindColumn(QStringLiteral("PsumNds")), 0) << "the lines' VAT";
        // The band is made visible again before each click, so finding it hidden is the work of
        // that click. The second round shows that hiding it is not a one-time step of opening the
        // card.
        for (int click = 0; click < 2; ++click) {
            grid->SetBand(band, TGridBand{QStringLiteral("Разноска"), true, TGridFixedKind::None});
            card->BalanceBox()->click();
            EXPECT_FALSE(grid->Band(band).Visible) << click;
        }
    });
}

TEST_F(CardPaymentCardTest, BpsStatementLoadsTheRecordsOfTheDocumentsCurrency)
{
    QList<std::array<const char *, 4>> records;
    // Ten records: three in another or an unknown currency.
    const char *numbers[] = {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "0010"};
    // Records 2, 5 and 9 carry USD, XYZ and EUR and are left out. Record 4 has an amount that is
    // no number; it is still loaded, with a sum of 0. Seven of the ten remain.
    for (int i = 0; i < 10; ++i)
        records.append({numbers[i], i == 3 ? "x" : "10.50",
                        i == 1   ? "USD"
                        : i == 4 ? "XYZ"
                        : i == 8 ? "EUR"
                                 : "BYN",
                        "A7"});
    const QString path = Write(QStringLiteral("day.bps"), BpsFile("20260305", records));
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[0]));
    doc->SetBankCom(2);
    doc->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](Card *card) {
        const QString text = Load(card, path);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Файлы БПС|*.bps|Все файлы|*.* in ") +
                                     files.filePath(QStringLiteral("bps"))});
        QStringList expected{QStringLiteral("Загрузка выписки из файла ") + path};
        for (int i = 0; i < 10; ++i) {
            if (i == 1 || i == 4 || i == 8)
                continue;
            expected << QStringLiteral("Номер-%1 Cумма- %2 Валюта- BYN код автор.- A7")
                            .arg(QString::fromLatin1(numbers[i]),
                                 i == 3 ? QStringLiteral("0") : QStringLiteral("10.5"));
        }
        expected << QStringLiteral("Всего записей в файле 10. Загружено записей 7");
        EXPECT_EQ(text, expected.join('\n'));
        TpdFinMoneyDoc2CrCheck *copy = card->CardDoc();
        EXPECT_EQ(copy->MoneyLines().size(), 7);
        // Six lines of 10.50 and one of 0 make 63. At 2 percent each of the six has a commission
        // of 0.21, 1.26 together.
        EXPECT_DOUBLE_EQ(copy->Psum(), 63);
        EXPECT_DOUBLE_EQ(copy->PSumBankCom(), 6 * 0.21) << "the commission applied again";
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 7) << "the lines shown again";
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    });
    // Read after the card was closed with its changes declined, so these rows were stored by the
    // load itself.
    EXPECT_EQ(StoredLines(doc->GetID()), 7) << "every line is posted at once";
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_money_doc_contract where summa_bank_percent = 0.21")),
              6);
}

TEST_F(CardPaymentCardTest, BrokenOrEmptyBpsFileChangesNothing)
{
    struct BrokenCase
    {
        const char *name;
        QByteArray data;
        QString error;
    };
    // The document is dated 5 March 2026. The second message shows that the date is cut up by
    // position without being read as a date: 2026XX05 becomes 05.XX.2026. An empty file ends
    // quietly, with neither an error nor a message window.
    const BrokenCase cases[] = {
        {"another day", BpsFile("20260306", {{"0001", "5", "BYN", "A1"}}),
         QStringLiteral("Дата док-та не совпадает с датой выписки 06.03.2026")},
        {"a date line that is no date", BpsFile("2026XX05", {{"0001", "5", "BYN", "A1"}}),
         QStringLiteral("Дата док-та не совпадает с датой выписки 05.XX.2026")},
        {"an empty file", QByteArray(), QString()},
    };
    // One document with a sum of 4 serves all the cases; any trace a failed load left would show
    // in the next.
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[0], BYN, 4));
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        const QString path = Write(QStringLiteral("broken.bps"), c.data);
        RunCard(doc.get(), emEdit, [&](Card *card) {
            EXPECT_TRUE(Load(card, path).isEmpty()) << "no message window";
            EXPECT_TRUE(card->CardDoc()->MoneyLines().isEmpty());
            EXPECT_DOUBLE_EQ(card->CardDoc()->Psum(), 4);
        });
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_EQ(StoredLines(doc->GetID()), 0);
    }
    // A cancelled file dialog does nothing either.
    RunCard(doc.get(), emEdit, [&](Card *card) { EXPECT_TRUE(Load(card, QString()).isEmpty()); });
}

TEST_F(CardPaymentCardTest, EripRegisterLoadsTheDocumentsDayWithoutRecomputingTheCommission)
{
    // The fields are split at ^. Counting from 0, the header has the transfer date in field 10 and
    // the currency in 11; a record has its number in field 2, the paid sum in 6, the credited sum
    // in 8 and the day in 9. Record 0002 is of 4 March and is left out even of the total. The last
    // record ends in a bare line feed, which is accepted as well.
    const QByteArray data = "H^1^2^3^4^5^6^7^8^9^20260307^933\r\n"
                            "R^1^0001^3^4^5^10.50^7^10.40^20260305^10^11^12^13^14^t\r\n"
                            "R^1^0002^3^4^5^5^7^4.90^20260304^10^11^12^13^14^t\r\n"
                            "R^1^0003^3^4^5^2^7^1.5^20260305^10^11^12^13^14^t\n";
    const QString path = Write(QStringLiteral("r.210"), data);
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[1]));
    // A percentage that would give other commissions, about 0.32 and 0.06, if the load applied it.
    // The lines must keep paid less credited instead: 10.50 - 10.40 = 0.10 and 2 - 1.5 = 0.50.
    doc->SetBankCom(3);
    doc->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](Card *card) {
        const QString text = Load(card, path);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Файлы Ерип|*.210|Все файлы|*.* in ") +
                                     files.filePath(QStringLiteral("erip"))});
        EXPECT_EQ(text, QStringList({QStringLiteral("Загрузка выписки из файла ") + path,
                                     QStringLiteral("Номер-0001 Cумма- 10.40 Валюта- 933"),
                                     QStringLiteral("Номер-0003 Cумма- 1.5 Валюта- 933"),
                                     QStringLiteral("Всего записей в файле 2. Загружено записей 2"),
                                     QStringLiteral("Дата совершения операций 05.03.2026"),
                                     QStringLiteral("Дата перечисления средств 07.03.2026")})
                            .join('\n'));
        const QList<TpdFinMoneyLine2Org *> lines = card->CardDoc()->MoneyLines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_DOUBLE_EQ(lines[0]->PsumBankPercent(), 0.1) << "the credited difference stays";
        EXPECT_DOUBLE_EQ(lines[1]->PsumBankPercent(), 0.5);
        // The transfer date comes from the register's header, not from the day of the operations.
        EXPECT_EQ(card->CardDoc()->DatWire(), TDateTime::fromDate(QDate(2026, 3, 7)));
    });
    EXPECT_EQ(StoredLines(doc->GetID()), 2);

    // A register in another currency is refused before any line.
    TFWPtr<TpdFinMoneyDoc2CrCheck> usd(NewDoc(processes[1], USD));
    RunCard(usd.get(), emEdit, [&](Card *card) {
        EXPECT_TRUE(Load(card, path).isEmpty());
        EXPECT_TRUE(card->CardDoc()->MoneyLines().isEmpty());
    });
    // The list was never cleared in this test, so the single entry also shows that the first load
    // reported no error.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Валюта документа USDне совпадает с валютой выписки BYN")});
}

TEST_F(CardPaymentCardTest, CommissionVatCardMakesOneLineOfTheSumVatAndCommission)
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc(NewDoc(processes[3], BYN, 100));
    doc->SetPsumNds(20);
    doc->Save();
    session->Commit();
    RunCard<TFormFinMoneyDoc3OrgDlgCrCheckKom>(doc.get(), emEdit, [&](TFormFinMoneyDoc3OrgDlgCrCheckKom *card) {
        TpdFinMoneyDoc2CrCheck *copy = card->CardDoc();
        EXPECT_EQ(copy->Distrib(), QStringLiteral("F"));
        // Set on the card's copy just before the line is made: the line is to carry the sum, the
        // VAT and the commission together, 100 + 20 + 3 = 123, with the last two also kept in
        // their own fields.
        copy->SetPSumCom(3);
        card->InsertLine();
        const QList<TpdFinMoneyLine2Org *> lines = copy->MoneyLines();
        ASSERT_FALSE(lines.isEmpty());
        TpdFinMoneyLine2Org *line = lines.first();
        EXPECT_DOUBLE_EQ(line->PsumIn(), 123);
        EXPECT_DOUBLE_EQ(line->PsumNds(), 20);
        EXPECT_DOUBLE_EQ(line->PsumBankPercent(), 3);
        EXPECT_EQ(line->Info(), QStringLiteral("Получено по кредитной карте"));
        // The line is made from the document's own sums, so no debt is tied to it.
        EXPECT_TRUE(line->StoredMoneyControlId().isNull());
        EXPECT_EQ(line->CurrencyId(), BYN);
        EXPECT_TRUE(line->HasID()) << "posted";
    });
}

} // namespace

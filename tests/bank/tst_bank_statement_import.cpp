// The readers of the banks' statement files on Firebird: a payment order
// closed through its process leaves a free line, the file of the same day
// matches it and moves the order to status 6, counterparties are found or
// logged, balances compared; broken and hostile files import nothing and
// say why.

#include "bank_fixture.h"

#include "fw_errors.h"
#include "import/bank_statement_import.h"
#include "orgs/fin_bank_serv.h"
#include "statements/bank_statement.h"
#include "txt/fw_codepage.h"

#include <QTemporaryDir>

namespace {

// Replaces the dialogs the readers talk to. It answers from a script and logs each call, so a test
// can compare the calls and their order. The lists grow through the whole test, so a second import
// in the same test adds to what the first one left.
class ScriptedImportUI : public IStatementImportUI
{
public:
    TObjectID PickProcess(const QString &className) override
    {
        // Logged before the answer is chosen, so a pick that gets no process still shows up in
        // picks.
        picks << className;
        // picks already holds this call, so call n reads processes at n - 1. With one scripted
        // process the first call gets it and a second call gets a null id, which the reader
        // refuses as a missing business process.
        return picks.size() <= processes.size() ? processes.at(picks.size() - 1) : TObjectID();
    }
    // arg() binds to the literal " %1" and not to the sum, so a percent sign inside text is left
    // alone. The text "Импорт выписки. Всего 2" with 50 is stored as "Импорт выписки. Всего 2 50".
    void Progress(const QString &text, int percent) override { progress << text + QStringLiteral(" %1").arg(percent); }
    void Notice(const QString &title, const QString &text, int) override
    {
        notices << title + QStringLiteral(": ") + text;
    }

    // The answers of PickProcess by call number. SetUp leaves one here; a test clears or refills
    // it to change the answer.
    QList<TObjectID> processes;
    QStringList picks;
    QStringList progress;
    QStringList notices;
};

// Gives each test two accounts in BYN and two in USD, with their ledgers, a process for imported
// statements and a process whose orders leave a free bank line on closing. The helpers write files
// in the encoding a bank uses and read the results back.
class BankImport : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        // The readers reach the UI through this global pointer and not through an argument, so it
        // must be set before the first import.
        SetStatementImportUI(&ui);
        // The two accounts share one number and differ in currency, so a file that names just the
        // number has to be resolved by number and currency together. Files spell it "BY 3012 0000
        // 5550 1", whose digits give the same 3012000055501.
        accPriorByn = NewAccount(own, QStringLiteral("3012000055501"), BYN, ownBank);
        accPriorUsd = NewAccount(own, QStringLiteral("3012000055501"), USD, ownBank);
        ledgerByn = NewLedger(QStringLiteral("5110"));
        ledgerUsd = NewLedger(QStringLiteral("5120"));
        // Ties each account to its ledger through a bank service; the tests later expect that
        // ledger as BalArtId of the statement. The code is built from the account id, so the four
        // services get different codes.
        for (auto [account, ledger, currency] :
             {std::tuple{accOwnByn, ledgerByn, BYN}, std::tuple{accOwnUsd, ledgerUsd, USD},
              std::tuple{accPriorByn, ledgerByn, BYN}, std::tuple{accPriorUsd, ledgerUsd, USD}}) {
            auto service = MakeOwned(New<TpdBankServ>());
            service->SetKod(QStringLiteral("S") + IDToStr(account));
            service->SetOrgID(own);
            service->SetBankAccId(account);
            service->SetCurrencyID(currency);
            service->SetBalanceArticleId(ledger);
            service->Save();
        }
        // The process is of the class TpdBankMoneyDocAuto, the name PickProcess is asked with, and
        // the imported statements are loaded as that class.
        TFWPtr<TpdProcessIn> imported(
            NewProcess(QStringLiteral("VB_AUTO"), 12057, QStringLiteral("TpdBankMoneyDocAuto"), QString()));
        importProcess = imported->GetID();
        TFWPtr<TpdProcessIn> orders(
            NewProcess(QStringLiteral("PP"), 12001, QStringLiteral("TpdBankPdDocCur"), QString()));
        // Closing an order of this process runs CreateMoneyBankLine, which leaves the free line
        // the imports match. The entry is added after NewProcess returned, so the process has to
        // be saved once more.
        AddEntry(orders.get(), fekClose, QStringLiteral("CreateMoneyBankLine"));
        orders->Save();
        orderProcess = orders->GetID();
        // Refusal rolls the session back; without this commit the first refused file would take
        // the accounts and processes with it.
        session->Commit();
        ui.processes = {importProcess};
    }

    void TearDown() override
    {
        // ui is a member of the fixture and dies with it, so the global pointer is dropped first.
        SetStatementImportUI(nullptr);
        BankTest::TearDown();
    }

    // The order 17 of 12.03.2026 for 1234.50 closed from the own account.
    TObjectID ClosedOrder(TObjectID ownAccount)
    {
        auto order = NationalOrder();
        // The order gets its status, process and paying account before it is saved; Close then
        // runs the closing entry of orderProcess. The account decides which statement can find the
        // free line, so a test passes the account its file is about.
        order->SetProcessStatusID(FlowStatus::InWork);
        order->SetFlowProcessInID(orderProcess);
        order->SetBankSrcId(ownAccount);
        order->Save();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns an id.
        EXPECT_TRUE(order->Close());
        // Committed so that the rollback after a refused file leaves the order closed and its free
        // line in place.
        session->Commit();
        return order->GetID();
    }

    // Writes the bytes unchanged; the encoding and line ends are the caller's business. An
    // existing file of that name is truncated, so loops can reuse one name, and the file is closed
    // by its destructor before the path is used.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString Expect866(const QString &name, const QString &text)
    {
        // The text is copied first because replace() changes its string in place. The caller must
        // use bare "\n": a text that already has "\r\n" would come out with a doubled "\r".
        return WriteFile(name, ToCp866(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    }

    // Reads the column with a query and not through an order object, so the result is the stored
    // status and not a value an object loaded earlier still holds.
    TObjectID OrderStatus(TObjectID order)
    {
        return TObjectID::fromInt(
            Scalar(QStringLiteral("select status from bank_pd_doc where pd_doc_id = ") + IDToStr(order)).toInt());
    }

    // Runs the reader and answers the error text (empty on success).
    template<class F>
    QString Refusal(F &&run)
    {
        try {
            run();
        } catch (const Exception &e) {
            // Undoes what the failed import left uncommitted, so the counts a test takes
            // afterwards show just what was committed. An import that commits part of a file
            // before failing is therefore noticed.
            session->Rollback();
            return e.message();
        }
        // Success and an exception with an empty message look the same to the caller, so the tests
        // compare with a concrete text or check that the result is not empty.
        return QString();
    }

    // Never saved and without account or process, so the reader has to ask the UI for a process,
    // and the template adds no row to fin_money_bank_doc.
    TFWPtr<TpdBankMoneyDoc> EmptyTemplate() { return MakeOwned(New<TpdBankMoneyDoc>()); }

    // A stored statement of the account in the process of imported ones.
    TFWPtr<TpdBankMoneyDoc> Template(TObjectID account)
    {
        auto templ = MakeOwned(New<TpdBankMoneyDoc>());
        templ->SetDat(Day(2026, 3, 1));
        templ->SetBankAccId(account);
        templ->SetFlowProcessInID(importProcess);
        templ->Save();
        session->Commit();
        return templ;
    }

    // Joins the parts without escaping, so statements must already be XML. An empty string gives a
    // well-formed file with no statement in it.
    static QString Bps(const QString &unn, const QString &statements)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Statements><UNN>") + unn +
               QStringLiteral("</UNN>") + statements + QStringLiteral("</Statements>");
    }

    // Deleted with its files when the fixture is destroyed, so the files of one test are not seen
    // by another.
    QTemporaryDir dir;
    ScriptedImportUI ui;
    TObjectID accPriorByn, accPriorUsd, ledgerByn, ledgerUsd, importProcess, orderProcess;
};

// The first statement adds up: 5000 - 1234.50 + 300 = 4065.50. The second does not: 100 - 10 = 90
// against a closing 95. Amounts come with a comma, a point and a space between thousands, one BIC
// stands in quotes, and accounts carry a "/933" or "/840" tail. Number 17 occurs on both sides, so
// the number alone cannot decide a match.
const char BpsTwoStatements[] = R"xml(
<Statement>
  <Account>BY20 BPSB 3012 0000 1234/933</Account><CurrCodeISO>BYN</CurrCodeISO>
  <OpeningBalance>5000</OpeningBalance><OpeningBalanceNat>5000</OpeningBalanceNat>
  <DatePrevious>11.03.2026</DatePrevious>
  <ClosingBalance>4065,5</ClosingBalance><ClosingBalanceNat>4065.50</ClosingBalanceNat>
  <DateClosing>12.03.2026</DateClosing>
  <DebetDocuments><Turnover>1 234.50</Turnover><DebetTurnoverNat>1234,5</DebetTurnoverNat>
    <Document><DocumentNumber>17</DocumentNumber><Amount>1234.50</Amount><AmountNat>1234.50</AmountNat>
      <Beneficiar><Account>BY86 PJCB 3012 0000 0001</Account><BIC>'153001749'</BIC><UNN>191234567</UNN>
        <NameBIC>Приорбанк</NameBIC><Name>Поставщик</Name><Ground>из файла</Ground></Beneficiar></Document>
  </DebetDocuments>
  <CreditDocuments><Turnover>300</Turnover><CreditTurnoverNat>300</CreditTurnoverNat>
    <Document><DocumentNumber>5</DocumentNumber><Amount>100</Amount><AmountNat>100</AmountNat>
      <Payer><Account>BY86 PJCB 3012 0000 0001/933</Account><BIC>153001749</BIC><Ground>возврат</Ground></Payer></Document>
    <Document><DocumentNumber>17</DocumentNumber><Amount>200</Amount><AmountNat>200</AmountNat>
      <Payer><Account>BY00 NONE 0000</Account><BIC>999</BIC><UNN>100</UNN><NameBIC>Банк Х</NameBIC>
        <Name>Неизвестный</Name><Ground>оплата</Ground></Payer></Document>
  </CreditDocuments>
</Statement>
<Statement>
  <Account>BY20 BPSB 3012 0000 5678/840</Account><CurrCodeISO>USD</CurrCodeISO>
  <OpeningBalance>100</OpeningBalance><OpeningBalanceNat>325</OpeningBalanceNat>
  <ClosingBalance>95</ClosingBalance><ClosingBalanceNat>300</ClosingBalanceNat>
  <DateClosing>12.03.2026</DateClosing>
  <DebetDocuments><Turnover>10</Turnover><DebetTurnoverNat>32.5</DebetTurnoverNat>
    <Document><DocumentNumber>9</DocumentNumber><Amount>10</Amount><AmountNat>32.5</AmountNat>
      <Beneficiar><Account>X</Account></Beneficiar></Document>
  </DebetDocuments>
</Statement>)xml";

} // namespace

// Needs no database: the helpers work on a plain list of lines. The list mixes both notations,
// "^key=value^" pairs and "[Header]" sections.
TEST(BankStatementKeys, KeyedValuesSectionsAndDigits)
{
    const QStringList lines = {QStringLiteral("***** ^Type=3^"),
                               QStringLiteral("^Num=12^"),
                               QStringLiteral("^NAZN=Оплата по"),
                               QStringLiteral(" счёту 5^"),
                               QStringLiteral("^Acc=^"),
                               QStringLiteral("^Empty="),
                               QStringLiteral("начало"),
                               QStringLiteral("конец^"),
                               QStringLiteral("[Account]"),
                               QStringLiteral("BY20 3012"),
                               QStringLiteral("[DebetDocuments]"),
                               QStringLiteral("a$b"),
                               QStringLiteral("c$"),
                               QStringLiteral("[End]")};
    // The key is found whatever its case, and the value ends at the closing mark: "^Num=12^" gives
    // 12. A key that is absent gives an empty string and no error.
    EXPECT_EQ(GetStatementKeyValue(lines, QStringLiteral("num"), QStringLiteral("^")), QStringLiteral("12"));
    EXPECT_EQ(GetStatementKeyValue(lines, QStringLiteral("Nope"), QStringLiteral("^")), QString());
    // The one-line reader stops at the end of the line even without a closing mark. The multiline
    // reader goes on to the mark and joins lines with nothing between them, so the space in
    // "Оплата по счёту 5" is the one that begins the second line.
    EXPECT_EQ(GetStatementKeyValue(lines, QStringLiteral("Nazn"), QStringLiteral("^")), QStringLiteral("Оплата по"));
    EXPECT_EQ(GetStatementMultilineValue(lines, QStringLiteral("Nazn"), QStringLiteral("^")),
              QStringLiteral("Оплата по счёту 5"));
    // A value closed on its own line is empty, and reading must not run on into the lines below.
    // "^Empty=" has no closing mark there, so its value is gathered from the next two lines.
    EXPECT_EQ(GetStatementMultilineValue(lines, QStringLiteral("Acc"), QStringLiteral("^")), QString());
    EXPECT_EQ(GetStatementMultilineValue(lines, QStringLiteral("Empty"), QStringLiteral("^")),
              QStringLiteral("началоконец"));
    EXPECT_EQ(GetLineAfterHeader(lines, QStringLiteral("[account]")), QStringLiteral("BY20 3012"));
    // "[End]" is the last line, so there is no line after it and the result is empty.
    EXPECT_EQ(GetLineAfterHeader(lines, QStringLiteral("[End]")), QString());
    // The section runs to the next line with a header, and its lines are joined without a
    // separator: "a$b" and "c$" become "a$bc$". A field may thus be split over two lines.
    EXPECT_EQ(GetSectionText(lines, QStringLiteral("[DebetDocuments]")), QStringLiteral("a$bc$"));
    // Letters, spaces and the slash go, but the digits after the slash stay: the tail "/933" ends
    // up in the result.
    EXPECT_EQ(DigitsOnly(QStringLiteral("BY20 BPSB 3012/933")), QStringLiteral("203012933"));
    EXPECT_EQ(DigitsOnly(QStringLiteral("  ")), QString());

    // A value still open at the end, or met by an empty line while empty.
    EXPECT_THROW(GetStatementMultilineValue({QStringLiteral("x"), QStringLiteral("^Nazn=начало")},
                                            QStringLiteral("Nazn"), QStringLiteral("^")),
                 Exception);
    EXPECT_THROW(GetStatementMultilineValue({QStringLiteral("x"), QStringLiteral("^Nazn="), QString()},
                                            QStringLiteral("Nazn"), QStringLiteral("^")),
                 Exception);
}

TEST_F(BankImport, ABpsFileMatchesTheFreeLineAndComparesTheBalances)
{
    const TObjectID order = ClosedOrder(accOwnByn);
    // A line of the dollar account that no payment order made.
    auto typed = MakeOwned(New<TpdBankMoneyLine>());
    // Number, date and account agree with document 9 of the dollar statement, whose documents have
    // no date of their own and are dated by DateClosing. There is no parent order, which the log
    // is expected to mention.
    typed->SetNum(QStringLiteral("9"));
    typed->SetDocDat(Day(2026, 3, 12));
    typed->SetBankAccId(accOwnUsd);
    typed->Save();
    session->Commit();
    const QString file = WriteFile(QStringLiteral("bps.xml"),
                                   Bps(QStringLiteral("190000001"), QString::fromUtf8(BpsTwoStatements)).toUtf8());
    auto templ = EmptyTemplate();
    const TStatementImportResult result = ImportBpsStatement(session, file, templ.get());
    ASSERT_TRUE(result.imported);
    // The file has two statements but the script holds one process, so asking per statement would
    // give the second a null id.
    EXPECT_EQ(ui.picks, QStringList{QStringLiteral("TpdBankMoneyDocAuto")}) << "one pick for the file";
    EXPECT_EQ(ui.notices.last(), QStringLiteral("Korvel3: Выписка успешно загружена"));
    // Percent is the current item over the total, so the first of two is 50. The statement is
    // announced before its documents, and the second one has no received documents and so no
    // message for them.
    EXPECT_EQ(ui.progress, (QStringList{QStringLiteral("Импорт выписки. Всего 2 50"),
                                        QStringLiteral("Импорт дебетовой выписки (документы). Всего 1 100"),
                                        QStringLiteral("Импорт кредитовой выписки (документ). Всего 2 50"),
                                        QStringLiteral("Импорт кредитовой выписки (документ). Всего 2 100"),
                                        QStringLiteral("Импорт выписки. Всего 2 100"),
                                        QStringLiteral("Импорт дебетовой выписки (документы). Всего 1 100")}));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 2);
    EXPECT_EQ(OrderStatus(order), BankDocStatus::Matched);

    // Found by currency because result.lastId names the statement stored last, here the dollar
    // one. Currency ids are the negative numeric codes: -933 for BYN and -840 for USD.
    TFWPtr<TpdBankMoneyDocAuto> first(TPDObject::CreateById<TpdBankMoneyDocAuto>(
        session, TObjectID::fromInt(Scalar(QStringLiteral("select fin_money_bank_doc_id from fin_money_bank_doc "
                                                          "where currency_id = -933"))
                                        .toLongLong())));
    EXPECT_EQ(first->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(first->FlowProcessInID(), importProcess);
    EXPECT_EQ(first->BankAccId(), accOwnByn);
    EXPECT_EQ(first->BalArtId(), ledgerByn);
    EXPECT_EQ(first->Dat(), Day(2026, 3, 12));
    // The sides swap: documents the bank lists as debit are money paid and land in PsumObKt, while
    // its credit documents, 100 + 200, land in PsumObDt.
    EXPECT_DOUBLE_EQ(first->PsumObKt(), 1234.5);
    EXPECT_DOUBLE_EQ(first->PsumObDt(), 300);
    ASSERT_EQ(first->BankLines()->GetCount(), 3) << "the matched free line and two received documents";
    // Gives the lines a fixed order for the checks by index: the paid line has nothing on the
    // received side, then come 100 and 200.
    first->BankLines()->Sort(QStringLiteral("PsumObDt"));
    TpdBankMoneyLine *matched = first->BankLines()->Item(0);
    EXPECT_EQ(matched->ParentID(), order);
    EXPECT_EQ(matched->GetDocId(), first->GetID());
    // The file gives "из файла" as the ground of document 17, and it must not replace the purpose
    // the line took from the order.
    EXPECT_EQ(matched->Rem(), QStringLiteral("Оплата по счёту № 5 от 01.03.2026, в т.ч. НДС 20% Без договора"))
        << "a paid document keeps the purpose it had";
    // The file writes this account with "/933" at the end while the stored one has no tail.
    TpdBankMoneyLine *byRetry = first->BankLines()->Item(1);
    EXPECT_EQ(byRetry->BankAccOrgId(), accBy) << "found again by the part before \"/\"";
    EXPECT_EQ(byRetry->OrgId(), orgBy);
    EXPECT_EQ(byRetry->Rem(), QStringLiteral("возврат"));
    TpdBankMoneyLine *unknown = first->BankLines()->Item(2);
    // This document has the order's number 17 and the same date, but it is money received, so it
    // must not be tied to the order.
    EXPECT_EQ(unknown->ParentID(), TObjectID()) << "a received document never matches";
    EXPECT_EQ(unknown->BankAccOrgId(), TObjectID());
    // No earlier statement exists, so the opening balance is computed as 0 and the closing one as
    // 0 - 1234.5 + 300 = -934.5. Differences are logged and do not stop the import. Document 5 is
    // absent from the log because its account was found.
    EXPECT_EQ(first->ImpLog().toStdString(),
              QStringLiteral("Для док-та №17 не найден р/с №BY00 NONE 0000 код банка - 999 "
                             "Банк Х УНП - 100 Неизвестный\r\nВх. остаток не равен загруженому: 0 "
                             "загружено 5000\r\nВх. остаток в НДЕ не равен загруженому: 0 "
                             "загружено 5000\r\nИсх. остаток не равен загруженому: -934,5 "
                             "загружено 4065,5\r\nИсх. остаток в НДЕ не равен загруженому: -934,5 "
                             "загружено 4065,5")
                  .toStdString());

    // The second statement has no received side: it is stored whole.
    TFWPtr<TpdBankMoneyDocAuto> second(TPDObject::CreateById<TpdBankMoneyDocAuto>(session, result.lastId));
    EXPECT_EQ(second->CurrencyId(), USD);
    EXPECT_EQ(second->BankAccId(), accOwnUsd);
    EXPECT_DOUBLE_EQ(second->PsumObKt(), 10);
    EXPECT_DOUBLE_EQ(second->PsumObKtNde(), 32.5);
    // Computed as 0 - 10 = -10, since there is no earlier dollar statement either.
    EXPECT_TRUE(second->ImpLog().contains(QStringLiteral("Исх. остаток не равен загруженому: -10 загружено 95")));
    // The log reports document 9 because no closed order stands behind it. The entry brings its
    // own line break, so a log without counterparty entries before it begins with "\r\n".
    EXPECT_TRUE(second->ImpLog().startsWith(QStringLiteral("\r\nНе найдена либо не проведена платежка №9")));
    // Checked with ASSERT because the next line goes through Condition(), which needs a condition
    // to be set.
    ASSERT_FALSE(second->ConditionID().isNull());
    EXPECT_EQ(second->Condition()->Code(), QStringLiteral("BANKMONEYDOC_ERROR"));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"),
                   QStringLiteral("fin_money_bank_doc_id = ") + IDToStr(second->GetID())),
              1)
        << "the typed line was taken";
}

TEST_F(BankImport, ABrokenOrHostileBpsFileImportsNothing)
{
    ClosedOrder(accOwnByn);
    auto templ = EmptyTemplate();
    // name is used as the file name and as the label of a failure; message is just a fragment,
    // compared with contains().
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *message;
    };
    const QString statement = QString::fromUtf8(BpsTwoStatements);
    // The amount case puts a letter O into the last received document of the first statement, so
    // it fails after the paid document 17, the one that would match the order. The DOCTYPE case is
    // refused as a whole with the same message as a file that is not XML.
    const Case cases[] = {
        {"not_xml.xml", QByteArray("это не XML"), "Формат файла не распознан"},
        {"empty.xml", QByteArray(), "Формат файла не распознан"},
        {"doctype.xml",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Statements [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                    "<Statements><UNN>&x;</UNN></Statements>"),
         "Формат файла не распознан"},
        {"unn.xml", Bps(QStringLiteral("100000000"), statement).toUtf8(), "Ошибка обработки УНП не совпадают!"},
        {"amount.xml",
         Bps(QStringLiteral("190000001"), QString(statement).replace(QStringLiteral(">200<"), QStringLiteral(">2O0<")))
             .toUtf8(),
         "документ №17: неверное число \"2O0\""},
        {"date.xml",
         Bps(QStringLiteral("190000001"),
             QString(statement).replace(QStringLiteral("12.03.2026"), QStringLiteral("32.03.2026")))
             .toUtf8(),
         "неверная дата \"32.03.2026\""},
    };
    for (const Case &c : cases) {
        const QString file = WriteFile(QString::fromLatin1(c.name), c.bytes);
        const QString refusal = Refusal([&] { ImportBpsStatement(session, file, templ.get()); });
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.message))) << c.name << ": " << refusal.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 0) << c.name;
        // The closed order's free line is in this table too but belongs to no statement, so the
        // filter leaves it out of the count.
        EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_doc_id is not null")), 0)
            << c.name;
    }
    // The refusal reaches the user twice: as a notice titled "Ошибка" and as the exception Refusal
    // has caught.
    EXPECT_TRUE(ui.notices.contains(QStringLiteral("Ошибка: Формат файла не распознан")));

    // A file whose root is an error element carries its own text in the attribute, and that text
    // is expected word for word as the refusal.
    const QString error =
        WriteFile(QStringLiteral("error.xml"), QByteArray("<error><message text=\"Сеанс истёк\"/></error>"));
    EXPECT_EQ(Refusal([&] { ImportBpsStatement(session, error, templ.get()); }), QStringLiteral("Сеанс истёк"));
    EXPECT_EQ(ui.notices.last(), QStringLiteral("Ошибка: Сеанс истёк"));

    // No process chosen.
    ui.processes.clear();
    // The file itself is correct, so the refusal can come just from the emptied script, which
    // makes PickProcess return a null id.
    const QString good = WriteFile(QStringLiteral("good.xml"), Bps(QStringLiteral("190000001"), statement).toUtf8());
    EXPECT_EQ(Refusal([&] { ImportBpsStatement(session, good, templ.get()); }),
              QStringLiteral("Не указан бизнес-процесс"));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 0);

    // A file without statements claims no success.
    ui.processes = {importProcess};
    const QString none = WriteFile(QStringLiteral("none.xml"), Bps(QStringLiteral("190000001"), QString()).toUtf8());
    // No exception here: the result says that nothing was imported, and the notice gives the
    // reason.
    EXPECT_FALSE(ImportBpsStatement(session, none, templ.get()).imported);
    EXPECT_EQ(ui.notices.last(), QStringLiteral("Korvel3: В файле нет выписок"));
}

TEST_F(BankImport, TheCurrencyKindOfTheTemplateIsChecked)
{
    // The template's account is in BYN. The file's first statement would fit it, the second is in
    // USD.
    auto templ = Template(accOwnByn);
    const QString file = WriteFile(QStringLiteral("bps.xml"),
                                   Bps(QStringLiteral("190000001"), QString::fromUtf8(BpsTwoStatements)).toUtf8());
    EXPECT_EQ(Refusal([&] { ImportBpsStatement(session, file, templ.get()); }),
              QStringLiteral("Невозможно загрузить выписку вал. банка в рублевый банк!"));
    EXPECT_TRUE(ui.picks.isEmpty()) << "the template's process is taken";
    // The one row is the template. The BYN statement that precedes the dollar one in the file must
    // not stay behind.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 1);
}

TEST_F(BankImport, APriorbankFileOfTypeThreeAndFive)
{
    // Closed from the account the file is about, so document 17 finds its free line there.
    const TObjectID order = ClosedOrder(accPriorByn);
    const QString typeThree = Expect866(QStringLiteral("prior3.txt"), QStringLiteral(R"(***** ^Type=3^
^Date=12.03.2026^
^Header4=BY 3012 0000 5550 1^
^Header7=BYN^
^CrIn=5000.00^
^DebIn=3865.50^
^DocDate=12.03.2026^
^Num=17^
^Db=1234.50^
^Credit=^
^Acc=BY86 PJCB 3012 0000 0001^
^Nazn=Оплата по счёту^
^DocDate=12.03.2026^
^Num=88^
^Credit=100^
^Acc=BY99 NOPE^
^Nazn=Возврат
 переплаты^
)"));
    auto templ = Template(accPriorByn);
    const TStatementImportResult result = ImportPriorStatement(session, typeThree, templ.get());
    ASSERT_TRUE(result.imported);
    EXPECT_TRUE(ui.picks.isEmpty()) << "the template's process";
    EXPECT_EQ(OrderStatus(order), BankDocStatus::Matched);
    TFWPtr<TpdBankMoneyDocAuto> statement(TPDObject::CreateById<TpdBankMoneyDocAuto>(session, result.lastId));
    EXPECT_EQ(statement->BankAccId(), accPriorByn);
    EXPECT_DOUBLE_EQ(statement->PsumObKt(), 1234.5);
    // The file has one amount per document, so the national 100 is a copy of it. The turnover
    // agrees with the file's own balances: 5000 - 1234.50 + 100 = 3865.50.
    EXPECT_DOUBLE_EQ(statement->PsumObDt(), 100);
    EXPECT_DOUBLE_EQ(statement->PsumObDtNde(), 100) << "types 3 and 4 give the national amounts equal";
    // The order's free line was taken over for document 17 and one line was made for document 88;
    // a third would mean the paid document was added beside its free line.
    ASSERT_EQ(statement->BankLines()->GetCount(), 2);
    statement->BankLines()->Sort(QStringLiteral("PsumObDt"));
    EXPECT_EQ(statement->BankLines()->Item(0)->ParentID(), order);
    EXPECT_EQ(statement->BankLines()->Item(1)->Rem(), QStringLiteral("Возврат переплаты")) << "Cyrillic in 866";
    EXPECT_EQ(statement->BankLines()->Item(1)->DocDat(), Day(2026, 3, 12));
    // This format gives no bank code for the document, so the entry has nothing after "код банка
    // -".
    EXPECT_TRUE(statement->ImpLog().startsWith(QStringLiteral("Для док-та №88 не найден р/с №BY99 NOPE код банка -")));
    EXPECT_TRUE(statement->ImpLog().contains(QStringLiteral("Вх. остаток не равен загруженому: 0 загружено 5000\r\n")))
        << statement->ImpLog().toStdString();
    EXPECT_TRUE(ui.notices.last().startsWith(QStringLiteral("Korvel3: Выписка Приорбанк успешно загружена\r\nДок №")));

    // Type 5: one statement per currency, each with its own documents.
    const QString typeFive = Expect866(QStringLiteral("prior5.txt"), QStringLiteral(R"(***** ^Type=5^
^Date=13.03.2026^
^Header4=3012000055501^
^I1=BYN^
^InCreQ=3865.5^
^InCre=3865.5^
^InDebQ=3865.5^
^InDeb=3865.5^
^I1=USD^
^InCreQ=0^
^InCre=0^
^InDebQ=20^
^InDeb=65^
^DocDate=13.03.2026^
^Num=3^
^I2=USD^
^CreQ=20^
^Cre=65^
^Acc=X^
^Nazn=В долларах^
)"));
    // Both currencies from one file: no template, the process picked.
    SetUserConstStr(QStringLiteral("BANK_MONEDOC_AUTO"), QStringLiteral("1"));
    // A template with an account would fix one currency, as TheCurrencyKindOfTheTemplateIsChecked
    // shows, so a file with BYN and USD is read with an empty one.
    auto none = EmptyTemplate();
    const TStatementImportResult five = ImportPriorStatement(session, typeFive, none.get());
    // The type 3 import took the template's process and logged no pick, so the single entry
    // belongs to this file, although two statements come out of it.
    EXPECT_EQ(ui.picks, QStringList{QStringLiteral("TpdBankMoneyDocAuto")});
    ASSERT_TRUE(five.imported);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 4) << "the template, the first file's and two";
    TFWPtr<TpdBankMoneyDocAuto> usd(TPDObject::CreateById<TpdBankMoneyDocAuto>(session, five.lastId));
    EXPECT_EQ(usd->CurrencyId(), USD);
    // Header4 is the same for both currencies; the account is told apart by the currency in I1.
    EXPECT_EQ(usd->BankAccId(), accPriorUsd);
    // The keys with Q hold the amount in the currency of the account and those without it the
    // national one: CreQ=20 goes to PsumObDt and Cre=65 to PsumObDtNde.
    EXPECT_DOUBLE_EQ(usd->PsumObDt(), 20);
    EXPECT_DOUBLE_EQ(usd->PsumObDtNde(), 65);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("num = '3'")), 1)
        << "the dollar document only in the dollar statement";
}

TEST_F(BankImport, BrokenPriorbankAndIdeaFilesAreRefused)
{
    auto templ = EmptyTemplate();
    struct Case
    {
        const char *text;
        const char *message;
    };
    // A missing type gives the same message with nothing between the two spaces. Dates need two
    // digits for day and month and four for the year. The decimal mark is a point here, so "12,50"
    // is refused, while the BPS reader takes both marks.
    const Case cases[] = {
        {"***** ^Type=7^\n", "загрузка типа выписки 7 не поддерживается"},
        {"^Date=12.03.2026^\n", "загрузка типа выписки  не поддерживается"},
        {"***** ^Type=4^\n^Date=12.03.2026^\n^Date2=13.03.2026^\n",
         "Загрузка выписки тип 4 за период возможно только за 1 день"},
        {"***** ^Type=3^\n^Date1=12.03.2026^\n^Date2=13.03.2026^\n",
         "Загрузка выписки за период не возможна.\r\nЗагрузка выписки возможна только за день"},
        {"***** ^Type=3^\n^Date=12.03.2026^\n^Header7=BYN^\n^DocDate=12.03.2026^\n^Num=1^\n^Db=12,50^\n",
         "документ №1: неверное число \"12,50\""},
        {"***** ^Type=3^\n^Date=12.03.2026^\n^Header7=BYN^\n^DocDate=12.03.2026^\n^Num=1^\n^Db=1^\n^Nazn=без "
         "конца\n",
         "не закрыто"},
        {"***** ^Type=3^\n^Date=12.3.26^\n", "неверная дата \"12.3.26\""},
    };
    for (const Case &c : cases) {
        const QString file = Expect866(QStringLiteral("bad.txt"), QString::fromUtf8(c.text));
        const QString refusal = Refusal([&] { ImportPriorStatement(session, file, templ.get()); });
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.message))) << c.text << " -> " << refusal.toStdString();
    }
    // A file above the bound is refused before it is read (a sparse one).
    const QString huge = WriteFile(QStringLiteral("huge.txt"), QByteArray("***** ^Type=3^\r\n"));
    // One byte above the bound. The first line stays a valid type 3 header, so the size is what
    // gets the file refused.
    ASSERT_TRUE(QFile::resize(huge, MaxStatementFileSize + 1));
    EXPECT_TRUE(Refusal([&] {
                    ImportPriorStatement(session, huge, templ.get());
                }).contains(QStringLiteral("файл больше допустимого размера")));
    EXPECT_TRUE(Refusal([&] {
                    ImportPriorStatement(session, dir.filePath(QStringLiteral("missing.txt")), templ.get());
                }).contains(QStringLiteral("не удалось открыть файл")));
    // Type 401 stands against the 400 this reader accepts in the next test. The text is plain
    // ASCII, so no code page is applied.
    const QString idea = WriteFile(QStringLiteral("idea.txt"), QByteArray("***** ^Type=401^Acc=1^\r\n"));
    EXPECT_EQ(Refusal([&] { ImportIdeaStatement(session, idea, templ.get()); }),
              QStringLiteral("загрузка типа выписки 401 не поддерживается"));
    // Nothing is stored by any of the refused files, and the unsaved template adds no row.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 0);
}

TEST_F(BankImport, AnIdeaBankFileForAPeriod)
{
    // This bank's text is in code page 1251, not 866, and the line ends are written out because
    // Expect866 is not used. The document of 05.03.2026 lies inside the period from 01.03 to
    // 12.03.
    const QString file = WriteFile(QStringLiteral("idea.txt"),
                                   ToCp1251(QStringLiteral("***** ^Type=400^Acc=3012000055501^\r\n"
                                                           "^Date1=01.03.2026^\r\n^Date2=12.03.2026^\r\n"
                                                           "^CrIn=10^\r\n^DebIn=60^\r\n"
                                                           "^DocDate=05.03.2026^\r\n^Num=4^\r\n^Credit=50^\r\n"
                                                           "^Acc=BY86 PJCB 3012 0000 0001^\r\n"
                                                           "^Nazn=Оплата в 1251^\r\n")));
    auto templ = Template(accPriorByn);
    const TStatementImportResult result = ImportIdeaStatement(session, file, templ.get());
    ASSERT_TRUE(result.imported);
    TFWPtr<TpdBankMoneyDocAuto> statement(TPDObject::CreateById<TpdBankMoneyDocAuto>(session, result.lastId));
    EXPECT_EQ(statement->CurrencyId(), BYN) << "always the national currency";
    EXPECT_EQ(statement->BankAccId(), accPriorByn);
    // Unlike Priorbank's type 3, a period of several days is accepted: Date1 goes to DatFrom and
    // Date2 becomes the date of the statement.
    EXPECT_EQ(statement->DatFrom(), Day(2026, 3, 1));
    EXPECT_EQ(statement->Dat(), Day(2026, 3, 12));
    ASSERT_EQ(statement->BankLines()->GetCount(), 1);
    TpdBankMoneyLine *line = statement->BankLines()->Item(0);
    EXPECT_EQ(line->Rem(), QStringLiteral("Оплата в 1251"));
    // The file names no organisation, so this one was found through the account BY86 PJCB 3012
    // 0000 0001.
    EXPECT_EQ(line->OrgId(), orgBy);
    // Computed: opening 0, closing 0 + 50 = 50, against 10 and 60 in the file. The national
    // amounts repeat the others. No counterparty entry comes first, so the log starts with a line
    // break.
    EXPECT_EQ(statement->ImpLog(), QStringLiteral("\r\nВх. остаток не равен загруженому: 0 загружено 10\r\n"
                                                  "Вх. остаток в НДЕ не равен загруженому: 0 загружено 10\r\n"
                                                  "Исх. остаток не равен загруженому: 50 загружено 60\r\n"
                                                  "Исх. остаток в НДЕ не равен загруженому: 50 загружено 60"));
    EXPECT_TRUE(ui.notices.last().startsWith(QStringLiteral("Korvel3: Выписка успешно загружена")));
}

namespace {

// A document is 14 fields, each closed by "$": date, number, five fields the tests do not look at,
// name, account, UNN, bank code, bank name, amount and purpose. Amounts use a comma. The closing
// balance is deliberately off: 1000 - 1234.50 - 15.50 + 1000 = 750 against 700.
const char MtbStatement[] = R"(
[StatementDate]
12.03.2026
[Account]
BY 3012 0000 5550 1
[CurrCode]
933
[OpeningBalance]
1000,00
[OpeningBalanceNat]
1000,00
[ClosingBalance]
700,00
[ClosingBalanceNat]
700,00
[DebetDocuments]
12.03.2026$17$a$b$c$d$e$ЧУП 'Поставщик'$BY86 PJCB 3012 0000 0001$191234567$153001749$Приорбанк$1234,50$оплата$
12.03.2026$18$a$b$c$d$e$ООО 'Новый'$BY11 NEWB 0000 0001$192000111$NEWBANK1$Новый 'банк'$15,50$услуги$
[CreditDocuments]
12.03.2026$30$a$b$c$d$e$Поставщик$BY86 PJCB 3012 0000 0001$191234567$153001749$Приорбанк$1000$возврат$
[End]
)";

} // namespace

TEST_F(BankImport, AnMtbankFileMakesTheMissingCounterparty)
{
    const TObjectID order = ClosedOrder(accPriorByn);
    auto templ = Template(accPriorByn);
    const QString file = Expect866(QStringLiteral("mtb.txt"), QString::fromUtf8(MtbStatement));
    const TStatementImportResult result = ImportMtbStatement(session, file, templ.get());
    ASSERT_TRUE(result.imported);
    EXPECT_EQ(OrderStatus(order), BankDocStatus::Matched);
    TFWPtr<TpdBankMoneyDocAuto> statement(TPDObject::CreateById<TpdBankMoneyDocAuto>(session, result.lastId));
    EXPECT_EQ(statement->CurrencyId(), BYN);
    EXPECT_EQ(statement->BankAccId(), accPriorByn);
    // This reader takes the opening balance from the file, so the log below has no entry about it,
    // unlike the other banks' statements, which are compared with a computed 0.
    EXPECT_DOUBLE_EQ(statement->PsumOstIn(), 1000) << "the bank's opening balance";
    EXPECT_DOUBLE_EQ(statement->PsumObKt(), 1250);
    EXPECT_DOUBLE_EQ(statement->PsumObDt(), 1000);
    EXPECT_DOUBLE_EQ(statement->PsumRestOut(), 700) << "the bank's closing balance is kept";
    // The computed 750 appears in the log while the stored closing balance remains the bank's 700.
    EXPECT_EQ(statement->ImpLog().toStdString(),
              QStringLiteral("\r\nИсх. остаток не равен загруженому: 750 загружено 700\r\n"
                             "Исх. остаток в НДЕ не равен загруженому: 750 загружено 700")
                  .toStdString());
    ASSERT_EQ(statement->BankLines()->GetCount(), 3) << "the empty block after the last \"$\" is no document";

    // Document 18 names an account and UNN of a counterparty not seen before; the line's org_id
    // leads to the organisation made for it.
    const TObjectID made = TObjectID::fromInt(
        Scalar(QStringLiteral("select org_id from fin_money_bank_line where num = '18'")).toLongLong());
    ASSERT_FALSE(made.isNull());
    TFWPtr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(session, made));
    // The UNN serves as the code too, which is what BrokenMtbankFilesAreRefused searches by to
    // prove that no organisation was left.
    EXPECT_EQ(org->Kod(), QStringLiteral("192000111"));
    EXPECT_EQ(org->UNN(), QStringLiteral("192000111"));
    // Single quotes in the file become double ones, in the name of the organisation and in that of
    // the bank below.
    EXPECT_EQ(org->GetParamValue(QStringLiteral("ORGNAME")), QStringLiteral("ООО \"Новый\""));
    EXPECT_EQ(Scalar(QStringLiteral("select b.name from org_bank_acc a join bank b on b.bank_id = a.bank_id "
                                    "where a.bank_acc = 'BY11 NEWB 0000 0001'"))
                  .toString(),
              QStringLiteral("Новый \"банк\""));
    EXPECT_EQ(Rows(QStringLiteral("org_bank_acc"),
                   QStringLiteral("bank_acc = 'BY11 NEWB 0000 0001' and org_id = ") + IDToStr(made)),
              1);
    // Document 30 comes from a counterparty already stored, so its line must point to the existing
    // organisation.
    EXPECT_EQ(Scalar(QStringLiteral("select org_id from fin_money_bank_line where num = '30'")).toLongLong(),
              IDToStr(orgBy).toLongLong());
}

TEST_F(BankImport, BrokenMtbankFilesAreRefused)
{
    auto templ = Template(accPriorByn);
    const QString good = QString::fromUtf8(MtbStatement);
    struct Case
    {
        QString text;
        const char *message;
    };
    // Each case breaks one place of a good text. The line breaks around 933 and around the date
    // limit those replacements to the section values; the dates inside documents are followed by
    // "$" and stay. The third case adds two fields after a complete document, so the block that
    // follows is too short.
    const Case cases[] = {
        {QString(good).replace(QStringLiteral("$15,50$"), QStringLiteral("$15.50$")), "неверное число \"15.50\""},
        {QString(good).replace(QStringLiteral("\n933\n"), QStringLiteral("\n999\n")),
         "Валюта с цифровым кодом 999 не найдена"},
        {QString(good).replace(QStringLiteral("$возврат$"), QStringLiteral("$возврат$13.03.2026$31$")),
         "неполный документ"},
        {QString(good).replace(QStringLiteral("\n12.03.2026\n"), QStringLiteral("\n2026-03-12\n")),
         "неверная дата \"2026-03-12\""},
    };
    for (const Case &c : cases) {
        const QString file = Expect866(QStringLiteral("bad.txt"), c.text);
        const QString refusal = Refusal([&] { ImportMtbStatement(session, file, templ.get()); });
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.message))) << c.message << " -> " << refusal.toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 1) << "the template only";
    // In the third case document 18 is correct and the broken block comes after it, on the
    // received side; the counterparty made for 18 must still not remain.
    EXPECT_EQ(Rows(QStringLiteral("org"), QStringLiteral("kod = '192000111'")), 0);
}

TEST_F(BankImport, ADatabaseErrorRollsBackWhatTheFileStored)
{
    // The database refuses dollar statements.
    Direct(QStringLiteral("CREATE EXCEPTION no_dollars 'Доллары не принимаются'"));
    // Fails inside the database and not in the reader's own checks: the BYN statement is inserted
    // without trouble and the dollar one raises the exception.
    Direct(QStringLiteral("CREATE TRIGGER no_dollars_bi FOR fin_money_bank_doc BEFORE INSERT AS BEGIN "
                          "IF (NEW.currency_id = -840) THEN EXCEPTION no_dollars; END"));
    const TObjectID order = ClosedOrder(accOwnByn);
    auto none = EmptyTemplate();
    const QString bps = WriteFile(QStringLiteral("bps.xml"),
                                  Bps(QStringLiteral("190000001"), QString::fromUtf8(BpsTwoStatements)).toUtf8());
    const QString refusal = Refusal([&] { ImportBpsStatement(session, bps, none.get()); });
    // The reader puts its own heading before the text of the database error, so just the beginning
    // is compared.
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Ошибка обработки \r\n"))) << refusal.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 0) << "the first statement went back with the second";
    // The match made with the first statement is undone as well: a BPS file is one transaction,
    // and the order is again free to be matched by a corrected file.
    EXPECT_EQ(OrderStatus(order), FlowStatus::Closed);

    // A text file keeps the statements committed before the failing one.
    SetUserConstStr(QStringLiteral("BANK_MONEDOC_AUTO"), QStringLiteral("1"));
    // The BYN statement has no documents and is stored first; the USD one has document 3 and meets
    // the trigger.
    const QString prior = Expect866(QStringLiteral("prior5.txt"), QStringLiteral("***** ^Type=5^\n^Date=13.03.2026^\n"
                                                                                 "^Header4=3012000055501^\n^I1=BYN^\n"
                                                                                 "^I1=USD^\n^DocDate=13.03.2026^\n"
                                                                                 "^Num=3^\n^I2=USD^\n^CreQ=20^\n"));
    ui.processes = {importProcess};
    // PickProcess chooses its answer by the length of picks, and the BPS import has already added
    // one. Without this the next pick would be the second, get a null id and fail for the wrong
    // reason.
    ui.picks.clear();
    EXPECT_FALSE(Refusal([&] { ImportPriorStatement(session, prior, none.get()); }).isEmpty());
    // Refusal has rolled back by now, so the row still there was committed before the dollar
    // statement failed.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_doc"), QStringLiteral("currency_id = -933")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line")), 1)
        << "only the order's free line; the dollar line went back";
}

TEST_F(BankImport, AMatchedLineOfAnotherStatementStaysThere)
{
    auto other = MakeOwned(New<TpdBankMoneyDoc>());
    other->SetDat(Day(2026, 3, 5));
    other->SetBankAccId(accPriorByn);
    // The line has the number, date and account of the file's document 4 but no amount, so an
    // amount found on it later must have come from the file.
    auto *typed = static_cast<TpdBankMoneyLine *>(other->BankLines()->Append());
    typed->SetNum(QStringLiteral("4"));
    typed->SetDocDat(Day(2026, 3, 5));
    typed->SetBankAccId(accPriorByn);
    // Not committed here; the commit inside Template stores it, since both use one session.
    other->Save();
    auto templ = Template(accPriorByn);
    const QString file =
        WriteFile(QStringLiteral("idea.txt"),
                  ToCp1251(QStringLiteral("***** ^Type=400^Acc=3012000055501^\r\n^Date1=01.03.2026^\r\n"
                                          "^Date2=12.03.2026^\r\n^DocDate=05.03.2026^\r\n^Num=4^\r\n"
                                          "^Credit=50^\r\n")));
    const TStatementImportResult result = ImportIdeaStatement(session, file, templ.get());
    ASSERT_TRUE(result.imported);
    // The file's 50 was written into the line that already existed, and the line kept its
    // statement.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_doc_id = ") +
                                                              IDToStr(other->GetID()) +
                                                              QStringLiteral(" and psum_ob_dt = 50")),
              1);
    // The new statement is stored without lines: the document was neither moved over from the
    // other statement nor entered a second time.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"),
                   QStringLiteral("fin_money_bank_doc_id = ") + IDToStr(result.lastId)),
              0);
}

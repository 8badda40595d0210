// The scheduled statement imports on a real database, run through the update
// registry as a job runs them: statement files written byte for byte into a
// folder of the test, the loopback SMTP server, the tray notices caught.
#include "update_procs_fixture.h"

#include "cardpay/fin_card_import.h"
#include "finance_module.h"
#include "model/flow_registry.h"
#include "txt/fw_codepage.h"
#include "accounts/fin_balance_article.h"
#include "nsi/ref_nsi.h"

#include <QDir>
#include <QFile>

namespace {

// Wraps ready-made OPER blocks in a one-day BPS statement. The date is the one the tests later
// find in the document and in the "posted" message, so a file with the same date lands in the same
// document.
QByteArray BpsFile(const char *date, const QByteArray &blocks)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<FILE><DATE>") + date + "</DATE>" + blocks +
           "</FILE>";
}

// One currency and one terminal per block, with the bank's percentage in PROC_DOM. SUMM_VAL and
// SUMM_TERM stay at 1 whatever the rows add up to; the tests expect sums built from the rows (100
// + 50 = 150), so these two totals play no part in the results.
QByteArray OperBlock(const char *currency, const char *terminal, const char *percent, const QByteArray &rows)
{
    return QByteArray("<OPER><VAL>") + currency + "</VAL><SUMM_VAL>1</SUMM_VAL><TERM_ID TERM_ID=\"" + terminal +
           "\"><SUMM_TERM>1</SUMM_TERM><PROC_DOM>" + percent + "</PROC_DOM>" + rows + "</TERM_ID></OPER>";
}

// The card value ends up in the info column of the contract line and AUT_COD in add_info, which is
// how the tests find a single row again. TRAN_DT is fixed, so rows differ by amount and card.
QByteArray RnRow(const char *amount, const char *card)
{
    return QByteArray("<RN><TRAN_DT>2026-03-05</TRAN_DT><SUMM>") + amount + "</SUMM><CRD>" + card +
           "</CRD><AUT_COD>A1</AUT_COD></RN>";
}

// Field 10, counting H as field 0, is the transfer date that the tests expect in dat_wire. Field
// 11 is the numeric currency code, which the document stores negated as currency_id -933.
const QByteArray EripHeader = "H^1^2^3^4^5^6^7^8^9^20260306^933\r\n";

// The filler digits equal their own field positions, so the meaningful fields can be counted off:
// 2 is the number, 6 the amount paid, 8 the amount credited, 9 the transaction day and 15 the
// text. The text is converted to CP1251 because the file is raw bytes; the mail check expects it
// back readable.
QByteArray RegisterRow(const char *number, const char *amount, const char *credited, const char *date = "20260305")
{
    return QByteArray("R^1^") + number + "^3^4^5^" + amount + "^7^" + credited + '^' + date + "^10^11^12^13^14^" +
           ToCp1251(QStringLiteral("Оплата")) + "\r\n";
}

// The payment day (6 March) differs from the order day (5 March) on purpose, so a test can tell
// which of them dated a document. The invoice name is fixed too, which makes a sale and a refund
// built here belong to the same order.
QByteArray TransactionRow(const char *status, const char *amount, const char *currency = "BYN")
{
    return QByteArray("<transaction><PaymentDate>2026-03-06 12:00:00</PaymentDate><Currency>") + currency +
           "</Currency><Ammount>" + amount +
           "</Ammount><PaymentMethod>cc</PaymentMethod><CardType>VISA</CardType><MaskedPan>4111xxxx1234</MaskedPan>"
           "<Status>" +
           status +
           "</Status><Invoice><InvoiceName>ORD-1</InvoiceName><OrderDate>2026-03-05</OrderDate></Invoice>"
           "</transaction>";
}

QByteArray WebPayFile(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report><transactions>" + rows + "</transactions></report>";
}

} // namespace

// Gives each import the settings, counterparties, ledger accounts and terminals it looks up, and
// an empty statement folder. Tests write files into the folder, call Run, then read the tables and
// the folder back.
class CardImportTest : public UpdateProcsFixture
{
protected:
    void RegisterModules() override
    {
        UpdateProcsFixture::RegisterModules();
        RegisterFinanceModule();
    }

    void SetUp() override
    {
        // The base part comes first, because the folder is built from its dir and the objects
        // below need its session.
        UpdateProcsFixture::SetUp();
        folder = dir.filePath(QStringLiteral("statements"));
        QDir().mkpath(folder);
        // The order of the codes fixes the indexes used in the tests: processes[0] is BPS internet
        // sales, [1] BPS CC sales, [2] ERIP and [3] WebPay. A new code belongs at the end.
        for (const char *kod : {"BPSCK", "BPSCC", "ERIP", "WEBPAY"}) {
            auto *process =
                NewProcess(QString::fromLatin1(kod), 0, QStringLiteral("TpdFinMoneyDoc2CrCheck"), QString());
            // The ID is copied out before Free, since the object must not be touched afterwards.
            processes << IDToStr(process->GetID());
            process->Free();
        }
        session->Commit();
        Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_ID"), processes[0]);
        Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID"), processes[1]);
        Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID"), processes[2]);
        Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID"), processes[3]);
        // Counterparties and ledger accounts the documents point to.
        const char *orgKeys[] = {"ORG_ACCOUNT_INET", "ORG_ACCOUNT", "ORG_ACCOUNT_INET2", "ORG_ACCOUNT_INET3"};
        // Same position rule as for the processes: the tests expect orgs[0] on BPS internet
        // documents, orgs[1] on BPS CC documents and orgs[2] on ERIP documents.
        for (const char *key : orgKeys) {
            auto *org = NewOrg(QString::fromLatin1(key));
            orgs << IDToStr(org->GetID());
            org->Free();
        }
        const char *ledgerKeys[] = {"FIN_MONEY_DOC_BPS_BYR_DB_ID", "FIN_MONEY_DOC_BPS_BYR_CR_ID",
                                    "FIN_MONEY_DOC_BPS_USD_DB_ID", "FIN_MONEY_DOC_BPS_USD_CR_ID"};
        for (const char *key : ledgerKeys) {
            // The setters run between the two SetLoading calls, and the record is then marked
            // modified by hand before Save.
            auto *account = New<TpdBalanceArticle>();
            account->SetLoading(true);
            // The last nine characters keep the four codes distinct: FIN_MONEY_DOC_BPS_BYR_DB_ID
            // becomes BYR_DB_ID.
            account->SetKod(QString::fromLatin1(key).right(9));
            account->SetName(QString::fromLatin1(key));
            // The list grows by one at the end of each pass, so the accounts are numbered 51, 52,
            // 53 and 54.
            account->SetGlBookAcc(QString::number(ledgers.size() + 51));
            account->SetLoading(false);
            account->SetModified(true);
            account->Save();
            ledgers << IDToStr(account->GetID());
            account->Free();
        }
        session->Commit();
        // Both key arrays have four entries, so one index serves them and the two ID lists. Adding
        // a key to one array alone would break this pairing.
        for (int i = 0; i < 4; ++i) {
            Constant(QString::fromLatin1(orgKeys[i]), orgs[i]);
            Constant(QString::fromLatin1(ledgerKeys[i]), ledgers[i]);
        }
        // The WebPay file carries no commission, so it has to come from this setting: 2 percent of
        // a sale of 20 gives the 0.4 checked below.
        Constant(QStringLiteral("FIN_MONEY_DOC_WEBPAY_PERCENT"), QStringLiteral("2"));
        // The mark selects the BPS process: CK leads to processes[0] and CC to processes[1]. T3
        // carries a mark that is neither, for the refusal test.
        Terminal("T1", "CK");
        Terminal("T2", "CC");
        Terminal("T3", "XX");
    }

    // Adds a terminal to the reference table the BPS import searches by TERM_ID. The mark goes
    // into filter 1, which the import's own error text calls "Инфо1". The helper commits by
    // itself, so callers need not.
    void Terminal(const char *kod, const char *mark)
    {
        auto *record = New<TpdFormBaseNsi>();
        record->SetTableName(QStringLiteral("FIN_MONEY_DOC_CONTRACT_INFO"));
        record->SetKod(QString::fromLatin1(kod));
        record->SetName(QString::fromLatin1(kod));
        record->SetNsiFilter1(QString::fromLatin1(mark));
        record->Save();
        record->Free();
        session->Commit();
    }

    // Opening with WriteOnly truncates, so a reused name holds just the new data. The file is
    // closed when the helper returns, which puts the bytes on disk before an import starts. The
    // return type must stay void, because ASSERT_TRUE leaves the function without a value.
    void Write(const QString &name, const QByteArray &data)
    {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Runs an import on the test folder and passes its result on. In these tests false means
    // either that there was nothing to load or that a file failed. Exceptions are not caught here,
    // so a failed settings check needs RunError instead.
    bool Run(const char *name, TObjectID mailList = TObjectID(), TObjectID recipient = TObjectID(), int onlyError = 0)
    {
        return TFlowUpdateFactory::Instance()->RunUpdateProc(QString::fromLatin1(name), jobs->Context(), QString(),
                                                             folder, QString(), recipient, mailList, onlyError);
    }

    // Returns the message of the exception, or an empty string when nothing was thrown. Comparing
    // with a non-empty text therefore also fails when the expected check did not fire.
    QString RunError(const char *name, const QString &path)
    {
        try {
            TFlowUpdateFactory::Instance()->RunUpdateProc(QString::fromLatin1(name), jobs->Context(), QString(), path,
                                                          QString(), TObjectID(), TObjectID(), 0);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    // Column may be any SQL expression, such as extract(day from dat_wire). The condition must not
    // be empty because "where" is always added; 0=0 stands for no restriction. It should match one
    // document, since a single value is returned.
    QVariant Doc(const QString &column, const QString &condition)
    {
        return Scalar(QStringLiteral("select ") + column + QStringLiteral(" from fin_money_doc where ") + condition);
    }

    // Lists plain files, so the Archive subfolder does not show up and an empty list means that
    // each statement was moved away. Sorting by name makes the result comparable with a literal
    // list.
    QStringList Files(const QString &sub = QString()) const
    {
        return QDir(sub.isEmpty() ? folder : QDir(folder).filePath(sub)).entryList(QDir::Files, QDir::Name);
    }

    QString folder;
    // IDs as text, ready to be joined into conditions; the index follows the order of creation in
    // SetUp, as in the two lists below.
    QStringList processes;
    QStringList orgs;
    QStringList ledgers;
};

TEST_F(CardImportTest, RegisteredUnderTheirNamesAndCheckedBeforeAnyChange)
{
    const TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    for (const char *name : {"ImportMoneyDocFromBPS", "ImportMoneyDocFromErip", "ImportMoneyDocFromWebPay"}) {
        const int index = registry->IndexOf(QString::fromLatin1(name));
        // Must stop the test, as the index is used to fetch the registry item right after.
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(registry->Item(index)->Revision, QStringLiteral("$Revision:1.14$"));
        EXPECT_EQ(registry->Item(index)->PDClass, &TPDObject::Class());
    }
    EXPECT_EQ(registry->Item(registry->IndexOf(QStringLiteral("ImportMoneyDocFromErip")))->Caption,
              QStringLiteral("Импорт выписки Ерип"));

    EXPECT_EQ(RunError("ImportMoneyDocFromErip", QString()), QStringLiteral("Не указана директория."));
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    EXPECT_EQ(RunError("ImportMoneyDocFromErip", missing),
              QStringLiteral("Директория ") + missing + QStringLiteral(" не существует"));
    // Both BPS settings are cleared at once to show the order of the checks: the internet one is
    // reported first, and the CC one surfaces after the first is put back.
    Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_ID"), QString());
    Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID"), QString());
    EXPECT_EQ(RunError("ImportMoneyDocFromBPS", folder),
              QStringLiteral("Не установлена константа \"Бизнес-процесс выписки БПС по интернет-продаже\""));
    Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_ID"), processes[0]);
    EXPECT_EQ(RunError("ImportMoneyDocFromBPS", folder),
              QStringLiteral("Не установлена константа \"Бизнес-процесс выписки БПС по СС-продаже\""));
    // The CC setting is still empty here, yet the message names the ERIP one: each import
    // complains about its own process.
    Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID"), QString());
    EXPECT_EQ(RunError("ImportMoneyDocFromErip", folder),
              QStringLiteral("Не установлена константа \"Бизнес-процесс выписки Ерип\""));
    Constant(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID"), QString());
    EXPECT_EQ(RunError("ImportMoneyDocFromWebPay", folder),
              QStringLiteral("Не установлена константа \"Бизнес-процесс выписки БПС по web pay\""));
    EXPECT_FALSE(QDir(folder).exists(QStringLiteral("Archive"))) << "nothing is made before the checks pass";
}

// A file with a foreign extension is neither loaded nor moved. The Archive folder is created all
// the same, because the settings checks have passed by then, unlike in the test above.
TEST_F(CardImportTest, AFolderWithoutStatementsReturnsFalse)
{
    Write(QStringLiteral("note.txt"), "x");
    EXPECT_FALSE(Run("ImportMoneyDocFromErip"));
    EXPECT_TRUE(QDir(folder).exists(QStringLiteral("Archive")));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("note.txt")});
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);
}

TEST_F(CardImportTest, EripRegisterMakesOneDocumentPerDayAndSkipsWhatItHas)
{
    TFWPtr<TpdFlowMailExport> mail(MailList());
    // Two transactions on 5 March and one on 4 March. The 5 March document sums to 10.50 + 5 =
    // 15.5, from the amounts paid and not from those credited.
    Write(QStringLiteral("a.210"), EripHeader + RegisterRow("0001", "10.50", "10.40") +
                                       RegisterRow("0002", "5", "4.9") + RegisterRow("0003", "7", "6.5", "20260304"));
    ASSERT_TRUE(Run("ImportMoneyDocFromErip", mail->GetID()));
    EXPECT_EQ(Files(), QStringList());
    EXPECT_EQ(Files(QStringLiteral("Archive")), QStringList{QStringLiteral("a.210.loaded")});
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 2) << "one document per transaction day";
    const QString day =
        QStringLiteral("flow_process_in_id = ") + processes[2] + QStringLiteral(" and dat = '2026-03-05'");
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum"), day).toDouble(), 15.5);
    // The transfer day comes from the header (6 March), while dat holds the day of the
    // transactions.
    EXPECT_EQ(Doc(QStringLiteral("extract(day from dat_wire)"), day).toInt(), 6);
    EXPECT_EQ(Doc(QStringLiteral("org_id"), day).toString(), orgs[2]);
    EXPECT_EQ(Doc(QStringLiteral("type_opl"), day).toInt(), 1);
    EXPECT_EQ(Doc(QStringLiteral("status"), day).toInt(), 5);
    EXPECT_EQ(Doc(QStringLiteral("currency_id"), day).toInt(), -933);
    // With no ERIP percentage set, each line's commission is paid minus credited: 0.10 + 0.10 +
    // 0.50 = 0.70 over both documents.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select sum(summa_bank_percent) from fin_money_doc_contract")).toDouble(),
                     0.7)
        << "the commission is the credited difference";
    EXPECT_EQ(Rows(QStringLiteral("flow_doc_in")), 0) << "registers keep no incoming-file record";
    // The mail is polled for because it may arrive after Run has returned. The assertion also
    // protects the at(0) below from an empty list.
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() == 1; }));
    const QString body = FromCp1251(smtp.Messages().at(0));
    EXPECT_TRUE(body.contains(QStringLiteral("Импорт выписки ЕРИП\r\nУспешно загружена:\r\nВремя: ")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\nВалюта: BYN Дата проведения: 06.03.2026\r\n"
                                             "Транзакция №: 0001 Дата 05.03.2026 Сумма 10.50 Оплата\r\n")))
        << body.toStdString();
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.last().title, QStringLiteral("Загрузка выписки ЕРИП"));
    EXPECT_EQ(hints.last().text, QStringLiteral("Выписка ЕРИП успешно загружена"));

    // The same register again: every transaction is already there.
    Write(QStringLiteral("b.210"), EripHeader + RegisterRow("0001", "10.50", "10.40") +
                                       RegisterRow("0002", "5", "4.9") + RegisterRow("0003", "7", "6.5", "20260304"));
    // The rows come under a new file name, so duplicates are recognised by their content. A
    // register that adds nothing still counts as loaded: the result is true, the contract lines
    // stay at three, and the mail names each skipped transaction.
    ASSERT_TRUE(Run("ImportMoneyDocFromErip", mail->GetID()));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc_contract")), 3);
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() == 2; }));
    EXPECT_TRUE(FromCp1251(smtp.Messages().at(1))
                    .contains(QStringLiteral("Пропущена Транзакция №: 0001 Дата 05.03.2026 Сумма 10.50 Оплата - в "
                                             "документе уже есть линия этими данными\r\n")));
    // Skipped rows must not be added to the document total a second time.
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum"), day).toDouble(), 15.5);
}

TEST_F(CardImportTest, EripPercentReplacesTheDifference)
{
    // Once the percentage is set, the credited amounts no longer matter. 1.5 percent of 100 is
    // 1.5, though the difference is 1; 1.5 percent of 33.33 is 0.49995, rounded to 0.5, though the
    // difference is 0.33.
    Constant(QStringLiteral("FIN_MONEY_DOC_ERIP_PERCENT"), QStringLiteral("1.5"));
    Write(QStringLiteral("a.210"), EripHeader + RegisterRow("0001", "100", "99") + RegisterRow("0002", "33.33", "33"));
    ASSERT_TRUE(Run("ImportMoneyDocFromErip"));
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select summa_bank_percent from fin_money_doc_contract where info = '0001'")).toDouble(),
        1.5);
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select summa_bank_percent from fin_money_doc_contract where info = '0002'")).toDouble(),
        0.5);
    // The document adds up the rounded line values, 1.5 + 0.5, and keeps the percentage itself in
    // bank_com. Both rows share one day, so there is a single document and 0=0 is enough.
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum_bank_com"), QStringLiteral("0=0")).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("bank_com"), QStringLiteral("0=0")).toDouble(), 1.5);
}

TEST_F(CardImportTest, BpsStatementGroupsByMarkAndRefusesAPostedDocument)
{
    TFWPtr<TpdFlowMailExport> mail(MailList());
    // One file feeds two processes. T1 is marked CK and gives a BYN document of 100 + 50 = 150
    // with 2 percent, or 3, as commission; T2 is marked CC and gives a separate USD document.
    Write(QStringLiteral("1.xml"),
          BpsFile("2026-03-05", OperBlock("BYN", "T1", "2", RnRow("100", "C1") + RnRow("50", "C2")) +
                                    OperBlock("USD", "T2", "1", RnRow("10", "C3"))));
    // The last argument asks for mail on errors alone, so this successful run must send nothing.
    ASSERT_TRUE(Run("ImportMoneyDocFromBPS", mail->GetID(), TObjectID(), 1));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 2);
    const QString ck = QStringLiteral("flow_process_in_id = ") + processes[0];
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum"), ck).toDouble(), 150);
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum_bank_com"), ck).toDouble(), 3);
    EXPECT_EQ(Doc(QStringLiteral("org_id"), ck).toString(), orgs[0]);
    // A BYN document takes its two ledger accounts from the settings with BYR in their names.
    EXPECT_EQ(Doc(QStringLiteral("balance_article_id"), ck).toString(), ledgers[0]);
    EXPECT_EQ(Doc(QStringLiteral("balance_article_mol_id"), ck).toString(), ledgers[1]);
    const QString cc = QStringLiteral("flow_process_in_id = ") + processes[1];
    EXPECT_EQ(Doc(QStringLiteral("org_id"), cc).toString(), orgs[1]);
    EXPECT_EQ(Doc(QStringLiteral("coalesce(balance_article_id, 0)"), cc).toInt(), 0)
        << "CC sales read their own keys, which are not set";
    // BPS statements leave an incoming-file record, unlike the ERIP registers.
    EXPECT_EQ(Rows(QStringLiteral("flow_doc_in"), QStringLiteral("file_name = '1.xml'")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select add_info from fin_money_doc_contract where info = 'C1'")).toString(),
              QStringLiteral("A1"));
    EXPECT_TRUE(smtp.Messages().isEmpty()) << "only errors are mailed";

    // A second file of the same day adds to the same document; after the
    // document is posted a third one fails, rolls back and waits as ".bad".
    Write(QStringLiteral("2.xml"), BpsFile("2026-03-05", OperBlock("BYN", "T1", "2", RnRow("25", "C4"))));
    // 150 + 25 gives 175, and the commission grows by 2 percent of 25, from 3 to 3.5. No mail list
    // is passed, so the mailbox stays empty for the count further down.
    ASSERT_TRUE(Run("ImportMoneyDocFromBPS"));
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum"), ck).toDouble(), 175);
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum_bank_com"), ck).toDouble(), 3.5);
    // Status 6 is what the import treats as posted. It is written straight to the table, without
    // going through the document object.
    Direct(QStringLiteral("update fin_money_doc set status = 6 where ") + ck);
    const QString number = Doc(QStringLiteral("cast(num as integer)"), ck).toString();
    // The order of the blocks matters. C5 goes to the CC document, which is still open, before C6
    // meets the posted one; that C5 is missing afterwards proves the whole file was rolled back
    // and not just the failing row.
    Write(QStringLiteral("3.xml"), BpsFile("2026-03-05", OperBlock("USD", "T2", "1", RnRow("5", "C5")) +
                                                             OperBlock("BYN", "T1", "2", RnRow("7", "C6"))));
    Write(QStringLiteral("4.xml"), BpsFile("2026-03-05", OperBlock("USD", "T2", "1", RnRow("1", "C7"))));
    EXPECT_FALSE(Run("ImportMoneyDocFromBPS", mail->GetID(), TObjectID::fromInt(901)));
    // The extension is replaced, not appended, so 3.xml becomes 3.bad. The run stops at the first
    // failed file, which leaves the valid 4.xml untouched for a later run.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("3.bad"), QStringLiteral("4.xml")}));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc_contract"), QStringLiteral("info in ('C5', 'C6', 'C7')")), 0);
    const QString message = QStringLiteral("Документ № ") + number +
                            QStringLiteral(" от 05.03.2026 уже проведен! Загрузка записи C6 прервана");
    // The recipient's message puts "Ошибка загрузки" before the text, whereas the mail has the
    // bare text under its own heading.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Загрузка выписки БПС' and content = 'Ошибка загрузки ") + message +
                       QLatin1Char('\'')),
              1);
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() == 1; }));
    const QString body = FromCp1251(smtp.Messages().at(0));
    EXPECT_TRUE(body.contains(QStringLiteral("3.xml"))) << "the statement goes with the mail";
    EXPECT_TRUE(body.contains(QStringLiteral("Импорт выписки БПС\r\nПроизошла ошибка:\r\n") + message +
                              QStringLiteral("\r\nВремя: ")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\nТекущий формат даты dd.MM.yyyy\r\nРазделитель даты .")));
}

TEST_F(CardImportTest, BrokenBpsFilesFailWithTheirMessage)
{
    // In order: a terminal missing from the reference table, a terminal whose mark is neither CC
    // nor CK, an unknown currency code, and well-formed XML with the wrong root tag.
    const struct
    {
        QByteArray data;
        const char *message;
    } cases[] = {
        {BpsFile("2026-03-05", OperBlock("BYN", "T9", "2", RnRow("1", "C"))),
         "Ошибка загрузки Терминал с кодом T9 не найден в справочнике"},
        {BpsFile("2026-03-05", OperBlock("BYN", "T3", "2", RnRow("1", "C"))),
         "Ошибка загрузки Терминал с кодом T3 не правильно указано Инфо1 (CC либо CK)"},
        {BpsFile("2026-03-05", OperBlock("XYZ", "T1", "2", RnRow("1", "C"))),
         "Ошибка загрузки Валюта с кодом XYZ не найден"},
        {"<?xml version=\"1.0\"?><OTHER/>", "Ошибка загрузки Ошибка нет тэга FILE"},
    };
    for (const auto &c : cases) {
        Write(QStringLiteral("s.xml"), c.data);
        EXPECT_FALSE(Run("ImportMoneyDocFromBPS", TObjectID(), TObjectID::fromInt(901)));
        EXPECT_EQ(Files(), QStringList{QStringLiteral("s.bad")});
        // Messages pile up over the loop, so a count of one relies on the four texts being
        // different.
        EXPECT_EQ(Messages(QStringLiteral("content = '") + QString::fromUtf8(c.message) + QLatin1Char('\'')), 1)
            << c.message;
        // The same file name is used in each pass; without the removal the next listing would not
        // start from an empty folder.
        QFile::remove(QDir(folder).filePath(QStringLiteral("s.bad")));
    }
    // A text the parser refuses is a failed file too, not a blocked folder.
    Write(QStringLiteral("d.xml"), "<!DOCTYPE FILE [<!ENTITY e \"x\">]><FILE/>");
    Write(QStringLiteral("e.xml"), BpsFile("2026-03-05", OperBlock("BYN", "T1", "2", RnRow("1", "C"))));
    EXPECT_FALSE(Run("ImportMoneyDocFromBPS"));
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("d.bad"), QStringLiteral("e.xml")}));
    EXPECT_TRUE(Run("ImportMoneyDocFromBPS"));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc"), QStringLiteral("0=0")), 1);
}

// The first a.210 has already been moved when the second is written, so the clash arises in
// Archive, where the later file gets the suffix .2. The transaction numbers differ, so neither
// file is a duplicate.
TEST_F(CardImportTest, AnArchivedNameIsNeverOverwritten)
{
    Write(QStringLiteral("a.210"), EripHeader + RegisterRow("0001", "1", "1"));
    ASSERT_TRUE(Run("ImportMoneyDocFromErip"));
    Write(QStringLiteral("a.210"), EripHeader + RegisterRow("0002", "1", "1"));
    ASSERT_TRUE(Run("ImportMoneyDocFromErip"));
    EXPECT_EQ(Files(QStringLiteral("Archive")),
              (QStringList{QStringLiteral("a.210.loaded"), QStringLiteral("a.210.loaded.2")}));
}

TEST_F(CardImportTest, WebPayRefundIsMatchedAsARefund)
{
    // The rows share the invoice ORD-1. The refund is a positive 20 in the file and has to become
    // -20 in the document.
    Write(QStringLiteral("w1.xml"), WebPayFile(TransactionRow("Completed", "20") + TransactionRow("Refunded", "20") +
                                               TransactionRow("Completed", "30", "USD")));
    ASSERT_TRUE(Run("ImportMoneyDocFromWebPay"));
    // The sale goes to the order day's document, the refund to the payment
    // day's.
    const QString sale = QStringLiteral("currency_id = -933 and dat = '2026-03-05'");
    const QString refund = QStringLiteral("currency_id = -933 and dat = '2026-03-06'");
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum"), sale).toDouble(), 20);
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("psum"), refund).toDouble(), -20);
    EXPECT_EQ(Doc(QStringLiteral("distrib"), sale).toString(), QStringLiteral("F"));
    // The sale is dated by the order day, but its transfer day still comes from the payment date,
    // 6 March.
    EXPECT_EQ(Doc(QStringLiteral("extract(day from dat_wire)"), sale).toInt(), 6);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc_contract"),
                   QStringLiteral("psum_out = -20 and info = 'ORD-1' and add_info = '1234 cc/VISA'")),
              1)
        << "the refund copies the sale's texts";
    EXPECT_DOUBLE_EQ(Doc(QStringLiteral("bank_com"), QStringLiteral("currency_id = -840")).toDouble(), 0)
        << "no commission for a foreign currency";
    // Two percent of 20 is 0.4. Filtering on psum_in = 20 picks the sale alone, because the refund
    // is held in psum_out and the USD sale is 30.
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select summa_bank_percent from fin_money_doc_contract where psum_in = 20")).toDouble(),
        0.4);

    Write(QStringLiteral("w2.xml"), WebPayFile(TransactionRow("Completed", "20") + TransactionRow("Refunded", "20")));
    ASSERT_TRUE(Run("ImportMoneyDocFromWebPay"));
    // The three lines are the sale, the refund and the USD sale of the first file. The second file
    // adds no line but is still recorded as received, hence the two flow_doc_in rows below.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc_contract")), 3) << "a re-run adds no second sale or refund";
    EXPECT_EQ(Rows(QStringLiteral("flow_doc_in")), 2);
}

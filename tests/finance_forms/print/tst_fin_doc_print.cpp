// The printed forms of the money and primary documents on a new embedded
// database: each seeded process of the journals has its print entry, and
// "Печать" of the journal prepares the shipped template over the saved
// document, with its number, date, counterparty, amount and the amount in
// words; several selected money documents print together; a missing
// template is refused by name before any window opens.

#include "fin_print_fixture.h"

#include "form_registry.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "moneydoc/fin_money_journals.h"
#include "primary/fin_primary_doc.h"
#include "primary/fin_primary_forms.h"
#include "primary/fin_primary_schema.h"
#include "print/fin_doc_print.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_object.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>

namespace {

// The currency that prints as BYN. SetUp does not insert it, so it has to be among the data of a
// new database.
const TObjectID PrintCurrency = TObjectID::fromInt(-933);

// Saves documents, prints them from their journals and looks for the expected pieces in the text
// of the pages. MoneyDoc builds and commits a money document, a journal is placed on it with
// Locate, and PrintFrom returns the text of the form it opened. SetUp adds the two organisations
// the documents refer to, so it has to run before any document is made. Numbers, amounts and words
// are worked out by MoneyNum, Amount and InWords instead of being written into the tests.
class FinDocPrint : public FinPrintTest
{
protected:
    void SetUp() override
    {
        FinPrintTest::SetUp();
        // -7001 serves as the counterparty and -7002 as the own organisation; the double quotes in
        // the names must reach the page unchanged.
        Direct(QStringLiteral("insert into org (org_id, name) values (-7001, 'ООО \"Ромашка\"')"));
        Direct(QStringLiteral("insert into org (org_id, name) values (-7002, 'ОАО \"Своя\"')"));
        session->Commit();
    }

    // A saved money document of the process's kind.
    template<class T>
    TObjectID MoneyDoc(const QString &kod, int day, double sum, const QString &foundation, int typeOpl)
    {
        TFWPtr<T> doc = MakeOwned(New<T>());
        doc->SetFlowProcessInID(Process(kod));
        // The cash documents below pass 0 here and the bank document passes 1.
        doc->SetTypeOpl(typeOpl);
        doc->SetDat(Day(2026, 3, day));
        doc->SetCurrencyId(PrintCurrency);
        doc->SetOrgSobstvID(TObjectID::fromInt(-7002));
        doc->SetOrgId(TObjectID::fromInt(-7001));
        doc->SetPsum(sum);
        doc->SetFoundation(foundation);
        doc->Save();
        session->Commit();
        return doc->GetID();
    }

    // MoneyDoc sets no number, so the one that was stored is read back from the table to know what
    // the page should show.
    double MoneyNum(TObjectID id)
    {
        return Scalar(QStringLiteral("select num from fin_money_doc where money_doc_id = %1").arg(IDToStr(id)))
            .toDouble();
    }

    // Two decimals in the Russian manner, with a decimal comma: 77.01 becomes 77,01 and 0 becomes
    // 0,00.
    static QString Amount(double sum) { return QLocale(QLocale::Russian).toString(sum, 'f', 2); }

    QString InWords(double sum)
    {
        TFWPtr<TpdCurrency> byn(TPDObject::CreateById<TpdCurrency>(session, PrintCurrency));
        // The words come from the currency object itself, so the tests check that they reach the
        // page and not how they are spelled.
        return byn->SumInWords(sum, true, false, QStringLiteral(" "), false);
    }
};

} // namespace

TEST_F(FinDocPrint, EverySeededProcessOfTheJournalsHasOnePrintEntryWhoseFilesAreShipped)
{
    // The processes of both money journals are taken from the program's own lists, so a process
    // added there is checked here without a change; the primary one is added by hand.
    QStringList kods = MoneyJournalProcessCodes(12085) + MoneyJournalProcessCodes(12059);
    kods << QStringLiteral("12007-1");
    for (const QString &kod : kods) {
        SCOPED_TRACE(kod.toStdString());
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, kod));
        ASSERT_TRUE(process->HasID());
        TpdProcessOutList *entries = process->ProcessPrintList();
        // Exactly one entry is required, which also makes taking item 0 below possible.
        ASSERT_EQ(entries->GetCount(), 1);
        TpdProcessOut *entry = entries->Item(0);
        const TFormClass *form = FindReportForm(entry->ProcExport());
        ASSERT_NE(form, nullptr) << entry->ProcExport().toStdString();
        EXPECT_NE(AsReportFormClass(form), nullptr);
        EXPECT_FALSE(entry->Name().isEmpty());
        const QString file = FinPrintTemplateFile(entry->FilePath());
        // The template path uses backslashes, which are turned into slashes for the check. The
        // replacement works on a copy, because replace changes the string it is called on and file
        // is still needed for the message.
        EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))))
            << file.toStdString();
        // The form's script lies beside its templates.
        const QString script =
            QString(entry->ProcExport()) + QLatin1Char('/') + entry->ProcExport() + QStringLiteral(".sqlib");
        EXPECT_TRUE(QFileInfo::exists(reports.filePath(script))) << script.toStdString();
    }
    const QVariant cash = Scalar(
        QStringLiteral("select o.file_path from flow_process_out o join flow_process_in p on p.id = o.process_in_id "
                       "where p.kod = 'FIN_MD_CASH_OUT' and o.type_object = 8"));
    const QVariant bank = Scalar(
        QStringLiteral("select o.file_path from flow_process_out o join flow_process_in p on p.id = o.process_in_id "
                       "where p.kod = 'FIN_MD_BANK_OUT' and o.type_object = 8"));
    // Both processes pay money out, so the templates must differ by the kind of document. Two
    // missing entries would give two empty texts and fail here too.
    EXPECT_NE(cash.toString(), bank.toString()) << "a cash order and a payment order look different";
}

TEST_F(FinDocPrint, TheCashJournalPrintsAnIncomingAndAnOutgoingCashOrder)
{
    const TObjectID in = MoneyDoc<TpdFinMoneyDoc2>(QStringLiteral("FIN_MD_CASH_IN"), 5, 1234.5,
                                                   QStringLiteral("Возврат подотчетных сумм"), 0);
    const TObjectID out = MoneyDoc<TpdFinMoneyDoc2Out>(QStringLiteral("FIN_MD_CASH_OUT"), 6, 77.01,
                                                       QStringLiteral("Выдача под отчет"), 0);
    auto *journal = Journal<TFormFinMoneyDoc2Mol>();
    // What one pass prints and expects: the document, its amount, and the title, party label, date
    // and foundation that differ between the two orders.
    struct TCase
    {
        TObjectID id;
        double sum;
        const char *title;
        const char *party;
        const char *date;
        const char *foundation;
    };
    for (const TCase &c :
         {TCase{in, 1234.5, "Приходный кассовый ордер", "Принято от", "05.03.2026", "Возврат подотчетных сумм"},
          TCase{out, 77.01, "Расходный кассовый ордер", "Выдать", "06.03.2026", "Выдача под отчет"}}) {
        SCOPED_TRACE(c.title);
        // Printing takes the current row, so the journal has to stand on the document first.
        ASSERT_TRUE(Locate(journal, c.id));
        const QString text = PrintFrom(journal, "TFormFinMoneyDocPrint");
        // The number is read as a double; going through qint64 prints it without decimals, so 7.0
        // gives 7.
        const QString number = QString::number(qint64(MoneyNum(c.id)));
        EXPECT_PRINTED(text, QString::fromUtf8(c.title) + QStringLiteral(" № ") + number);
        EXPECT_PRINTED(text, QStringLiteral("от ") + QLatin1String(c.date));
        EXPECT_PRINTED(text, QString::fromUtf8(c.party) + QStringLiteral(": ООО \"Ромашка\""));
        EXPECT_PRINTED(text, QStringLiteral("Организация: ОАО \"Своя\""));
        EXPECT_PRINTED(text, QStringLiteral("Основание: ") + QString::fromUtf8(c.foundation));
        // The line breaks on both sides make the amount match as a whole line, so 77,01 is not
        // found inside a longer figure.
        EXPECT_PRINTED(text, QStringLiteral("\n") + Amount(c.sum) + QStringLiteral("\n"));
        EXPECT_PRINTED(text, QStringLiteral("\nBYN\n"));
        const QString words = InWords(c.sum);
        // With empty words the next check would be satisfied by the label alone.
        ASSERT_FALSE(words.trimmed().isEmpty());
        EXPECT_PRINTED(text, QStringLiteral("Сумма прописью: ") + words);
        EXPECT_FALSE(text.contains(QStringLiteral("Неизвестная функция"))) << text.toStdString();
        // Printed accepts exactly one open report window, so one left from this pass would make
        // the next pass fail.
        CloseReports();
    }
}

TEST_F(FinDocPrint, TheMoneyOperationsJournalPrintsABankDocumentAsAPaymentOrder)
{
    const TObjectID bank = MoneyDoc<TpdFinMoneyDoc2BankCredit>(QStringLiteral("FIN_MD_BANK_OUT"), 9, 5000,
                                                               QStringLiteral("Оплата по счету 15"), 1);
    // The account is written straight into the table, before the journal is opened and reads the
    // document.
    Direct(QStringLiteral("update fin_money_doc set bank_acc_org = 'BY20ALFA30120000000000000001' where "
                          "money_doc_id = %1")
               .arg(IDToStr(bank)));
    auto *journal = Journal<TFormFinMoneyDocAll>();
    ASSERT_TRUE(Locate(journal, bank));
    const QString text = PrintFrom(journal, "TFormFinMoneyDocPrint");
    EXPECT_PRINTED(text, QStringLiteral("Платежное поручение № ") + QString::number(qint64(MoneyNum(bank))));
    EXPECT_PRINTED(text, QStringLiteral("\n09.03.2026\n"));
    // Money leaves the own account: the own organisation pays the counterparty.
    EXPECT_PRINTED(text, QStringLiteral("Плательщик: ОАО \"Своя\""));
    EXPECT_PRINTED(text, QStringLiteral("Получатель: ООО \"Ромашка\""));
    EXPECT_PRINTED(text, QStringLiteral("Счет получателя: BY20ALFA30120000000000000001"));
    EXPECT_PRINTED(text, QStringLiteral("\n") + Amount(5000) + QStringLiteral("\n"));
    EXPECT_PRINTED(text, QStringLiteral("\n") + InWords(5000) + QStringLiteral("\n"));
    EXPECT_PRINTED(text, QStringLiteral("Назначение платежа: Оплата по счету 15"));
}

TEST_F(FinDocPrint, SelectedMoneyDocumentsPrintTogetherOnePerPage)
{
    const TObjectID first = MoneyDoc<TpdFinMoneyDoc2>(QStringLiteral("FIN_MD_CASH_IN"), 2, 10, QString(), 0);
    const TObjectID second = MoneyDoc<TpdFinMoneyDoc2Out>(QStringLiteral("FIN_MD_CASH_OUT"), 3, 20, QString(), 0);
    auto *journal = Journal<TFormFinMoneyDoc2Mol>();
    journal->SetMultiSelect(true);
    journal->Grid()->SelectAll();
    // The selection must hold exactly the two documents of this test, otherwise the page count
    // below would mean nothing.
    ASSERT_EQ(journal->Grid()->SelectedCount(), 2);
    // PagesText joins the pages with this same separator, so it has to be changed in both places
    // together.
    const QStringList pages = PrintFrom(journal, "TFormFinMoneyDocPrint").split(QStringLiteral("\n<page>\n"));
    // Stops the test before pages[0] and pages[1] are read from a list that is too short.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(
        pages[0].contains(QStringLiteral("Приходный кассовый ордер № ") + QString::number(qint64(MoneyNum(first)))))
        << pages[0].toStdString();
    EXPECT_TRUE(
        pages[1].contains(QStringLiteral("Расходный кассовый ордер № ") + QString::number(qint64(MoneyNum(second)))))
        << pages[1].toStdString();
}

TEST_F(FinDocPrint, ThePrimaryJournalPrintsTheHeadAndTheLines)
{
    TFWPtr<TpdPrimaryDoc> doc(TpdPrimaryDoc::CreateNew(session));
    doc->SetFlowProcessInID(TObjectID::fromInt(PrimaryDocProcessID));
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetRem(QStringLiteral("поставка бумаги"));
    doc->SetNum(41);
    doc->SetDat(Day(2026, 3, 12));
    doc->SetDatReg(Day(2026, 3, 12));
    doc->SetOrgSupID(TObjectID::fromInt(-7001));
    doc->SetOrgRecID(TObjectID::fromInt(-7002));
    // The first pair fixes the element type as a double and a const char pointer; the second is
    // converted to it.
    for (const auto &[sum, info] : {std::pair{100.25, "бумага А4"}, {20.0, "доставка"}}) {
        auto *line = TFWObject::Create<TpdPrimaryDocDetail>(doc->PrimaryDocDetail());
        line->SetPSum(sum);
        line->SetCurrencyID(PrintCurrency);
        line->SetInfo(QString::fromUtf8(info));
    }
    doc->Save();
    session->Commit();

    auto *journal = Open<TFormPrimaryDoc>(1);
    ASSERT_TRUE(journal->ListController().LocateRecord(QStringLiteral("Rem"), QStringLiteral("поставка бумаги")));
    const QString text = PrintFrom(journal, "TFormFinPrimaryDocPrint");
    EXPECT_PRINTED(text, QStringLiteral("Первичный документ № 41 от 12.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Поставщик: ООО \"Ромашка\""));
    EXPECT_PRINTED(text, QStringLiteral("Получатель: ОАО \"Своя\""));
    // No total is set on the document: 120.25 is the sum of its lines, 100.25 + 20.
    EXPECT_PRINTED(text, QStringLiteral("Сумма: ") + Amount(120.25));
    EXPECT_PRINTED(text, QStringLiteral("Сумма прописью: ") + InWords(120.25));
    // A printed line is its number, an empty cell, the amount, a second amount that this test
    // leaves at zero, the currency and the text.
    EXPECT_PRINTED(text, QStringLiteral("\n1\n\n") + Amount(100.25) + QStringLiteral("\n") + Amount(0) +
                             QStringLiteral("\nBYN\nбумага А4\n"));
    EXPECT_PRINTED(text, QStringLiteral("\n2\n\n") + Amount(20) + QStringLiteral("\n") + Amount(0) +
                             QStringLiteral("\nBYN\nдоставка"));
    EXPECT_PRINTED(text, QStringLiteral("Итого по строкам: ") + Amount(120.25));
}

TEST_F(FinDocPrint, ThePackedStoreOfTheProgramPrintsTheSame)
{
    const TObjectID in = MoneyDoc<TpdFinMoneyDoc2>(QStringLiteral("FIN_MD_CASH_IN"), 5, 10, QString(), 0);
    // The containers the build writes beside the program, read as it does.
    for (const char *container : {"korvel.bin", "Reports.bin"})
        KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/") +
                                 QLatin1String(container));
    // SetUp switched to reading from disk, so packed mode is turned on here; TearDown puts back
    // the value saved before the test.
    PackedMode = true;
    // In packed mode the name is returned as it is, backslash included, without the reports folder
    // that is put in front of it on disk.
    EXPECT_EQ(FinPrintTemplateFile(QStringLiteral("TFormFinMoneyDocPrint\\CashOrder.frf")),
              QStringLiteral("TFormFinMoneyDocPrint\\CashOrder.frf"));
    auto *journal = Journal<TFormFinMoneyDoc2Mol>();
    ASSERT_TRUE(Locate(journal, in));
    const QString text = PrintFrom(journal, "TFormFinMoneyDocPrint");
    EXPECT_PRINTED(text, QStringLiteral("Приходный кассовый ордер № ") + QString::number(qint64(MoneyNum(in))));
    EXPECT_PRINTED(text, QStringLiteral("Сумма прописью: ") + InWords(10));
}

TEST_F(FinDocPrint, AnEntryNamingTheFormClassTakesItsFilePathAsTheTemplate)
{
    const TObjectID in = MoneyDoc<TpdFinMoneyDoc2>(QStringLiteral("FIN_MD_CASH_IN"), 5, 10, QString(), 0);
    // The object is created as a cash document but held through its base class.
    TFWPtr<TpdFlowDoc> doc(TPDObject::CreateById<TpdFinMoneyDoc2>(session, in));
    const QString text = Printed(
        [&] {
            // There is no journal here: the form class and the template are passed by hand, and
            // the template is not the one meant for a cash order.
            RunPrintForm(doc.get(), QStringLiteral("-TFormFinMoneyDocPrint"),
                         QStringLiteral("TFormFinMoneyDocPrint\\PaymentOrder.frf"), QString(), QVariant(in.toInt()),
                         false, false, QVariant(), 0);
        },
        "TFormFinMoneyDocPrint");
    // A cash document under the title of a payment order shows that the template came from the
    // path given above and not from its process.
    EXPECT_PRINTED(text, QStringLiteral("Платежное поручение № ") + QString::number(qint64(MoneyNum(in))));
}

TEST_F(FinDocPrint, AMissingTemplateIsRefusedByNameAndNothingOpens)
{
    const TObjectID in = MoneyDoc<TpdFinMoneyDoc2>(QStringLiteral("FIN_MD_CASH_IN"), 5, 10, QString(), 0);
    // Only the test's own copy of the template is removed; the shipped file stays where it is.
    ASSERT_TRUE(QFile::remove(reports.filePath(QStringLiteral("TFormFinMoneyDocPrint/CashOrder.frf"))));
    auto *journal = Journal<TFormFinMoneyDoc2Mol>();
    ASSERT_TRUE(Locate(journal, in));
    // PrintDocuments is called directly, because PrintFrom would report a failure when no form
    // opens.
    const QString refusal = Refusal([&] { journal->PrintDocuments(false, 0, false); });
    // The message joins the reports folder and the path of the entry with a backslash, as the
    // template name is built, so the expected text is not a path in the system's own style.
    EXPECT_EQ(refusal, QStringLiteral("Не найден шаблон печатной формы: ") + reports.path() +
                           QStringLiteral("\\TFormFinMoneyDocPrint\\CashOrder.frf"));
    EXPECT_TRUE(Reports().isEmpty());
    // An entry without a file names what is missing too.
    EXPECT_EQ(Refusal([] { FinPrintTemplateFile(QStringLiteral("  ")); }),
              QStringLiteral("Для печатной формы не указан файл шаблона"));
}

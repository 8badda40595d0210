// A statement file loaded by hand into an open card-payment document.
#include "moneydoc/moneydoc_fixture.h"

#include "cardpay/fin_card_manual_load.h"

// Here the loaders get the document object and the file's bytes directly, without a folder or the
// update registry. The results are read from the returned report and the document's lines.
class CardManualLoadTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        auto *bps = NewProcess(QStringLiteral("BPS"), 0, QStringLiteral("TpdFinMoneyDoc2CrCheck"), QString());
        auto *erip = NewProcess(QStringLiteral("ERIP"), 0, QStringLiteral("TpdFinMoneyDoc2CrCheck"), QString());
        bpsProcess = bps->GetID();
        eripProcess = erip->GetID();
        bps->Free();
        erip->Free();
        session->Commit();
        // The counter is incremented before use, so the two settings get the IDs 9301 and 9302.
        int id = 9300;
        for (const auto &[kod, value] : {std::pair{"FIN_MONEY_DOC_FLOW_PROC_BPS_ID", IDToStr(bpsProcess)},
                                         std::pair{"FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", IDToStr(eripProcess)}})
            Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', "
                                  "0, '%3', 0)")
                       .arg(++id)
                       .arg(QString::fromLatin1(kod), value));
        // The settings were inserted by plain SQL, behind the session's back, so it has to read
        // them again before a loader asks for them.
        LoadSessionConstants(session);
    }

    // Saves an open document dated 5 March 2026, the day the statement files below are matched
    // against. The process decides which kind of statement it accepts; an empty ID gives a
    // document that belongs to neither.
    TFWPtr<TpdFinMoneyDoc2CrCheck> CardDoc(TObjectID process, TObjectID currency = BYN)
    {
        auto doc = Doc<TpdFinMoneyDoc2CrCheck>(1, currency);
        doc->SetFlowProcessInID(process);
        doc->SetDat(Day(2026, 3, 5));
        doc->Save();
        return doc;
    }

    // Returns an empty string when nothing is thrown, so a loader that wrongly succeeds fails the
    // comparison with the expected text.
    static QString ErrorOf(const std::function<void()> &load)
    {
        try {
            load();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    TObjectID bpsProcess;
    TObjectID eripProcess;
};

TEST_F(CardManualLoadTest, KindFollowsTheProcessSettings)
{
    EXPECT_EQ(CardStatementKindOf(CardDoc(bpsProcess).get()), CardStatementKind::Bps);
    EXPECT_EQ(CardStatementKindOf(CardDoc(eripProcess).get()), CardStatementKind::Erip);
    EXPECT_EQ(CardStatementKindOf(CardDoc(TObjectID()).get()), CardStatementKind::None);
}

TEST_F(CardManualLoadTest, BpsFileLoadsRecordsOfTheDocumentsCurrency)
{
    auto doc = CardDoc(bpsProcess);
    doc->SetBankCom(2);
    QByteArray data = "H 20260305\r\n";
    // Ten records: three in another or an unknown currency.
    for (int i = 1; i <= 10; ++i) {
        // Records 2, 5 and 9 are passed over, leaving seven. An unknown code such as XYZ is merely
        // skipped here, while the scheduled import fails the whole file on it.
        const char *currency = i == 2 ? "USD" : i == 5 ? "XYZ" : i == 9 ? "EUR" : "BYN";
        // Columns are padded to fixed widths: a four-digit number after two spaces, the amount
        // right-aligned in 15 characters, then the three-letter currency and the authorisation
        // code. The code grows to A10 in the last record, so its length may vary.
        data += QStringLiteral("  %1%2%3A%4    \r\n")
                    .arg(i, 4, 10, QLatin1Char('0'))
                    .arg(QStringLiteral("10.50"), 15)
                    .arg(QString::fromLatin1(currency))
                    .arg(i)
                    .toLatin1();
    }
    const QStringList report = LoadBpsStatement(doc.get(), QStringLiteral("/in/a.bps"), data);
    // One heading, seven loaded records and the totals line. Skipped records get no line of their
    // own but are counted in the total of 10.
    ASSERT_EQ(report.size(), 9);
    EXPECT_EQ(report.first(), QStringLiteral("Загрузка выписки из файла /in/a.bps"));
    EXPECT_EQ(report.at(1), QStringLiteral("Номер-0001 Cумма- 10.5 Валюта- BYN код автор.- A1"));
    EXPECT_EQ(report.last(), QStringLiteral("Всего записей в файле 10. Загружено записей 7"));
    EXPECT_EQ(doc->MoneyLines().size(), 7);
    EXPECT_DOUBLE_EQ(doc->Psum(), 73.5);
    // Two percent of 10.50 is 0.21 for each of the seven lines.
    EXPECT_DOUBLE_EQ(doc->PSumBankCom(), 7 * 0.21) << "the commission is applied again";
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1")
                        .arg(IDToStr(doc->GetID())))
                  .toInt(),
              7)
        << "every line is posted at once";
}

TEST_F(CardManualLoadTest, BpsDateMismatchStopsBeforeAnyLine)
{
    auto doc = CardDoc(bpsProcess);
    // The header says 6 March and the document 5 March. The date is checked before the records are
    // read in, so the refusal leaves the document without lines.
    EXPECT_EQ(ErrorOf([&] { LoadBpsStatement(doc.get(), QStringLiteral("a.bps"), "H 20260306\r\n  0001 1 BYNA\r\n"); }),
              QStringLiteral("Дата док-та не совпадает с датой выписки 06.03.2026"));
    EXPECT_TRUE(doc->MoneyLines().isEmpty());
    // Empty data is not an error: the report is simply empty, without even the heading.
    EXPECT_TRUE(LoadBpsStatement(doc.get(), QStringLiteral("a.bps"), QByteArray()).isEmpty());
}

TEST_F(CardManualLoadTest, EripRegisterLoadsTheDocumentsDay)
{
    auto doc = CardDoc(eripProcess);
    // The percentage is a decoy. Three percent of 10.50 would be 0.315, but the line must keep
    // 10.50 - 10.40 = 0.10.
    doc->SetBankCom(3);
    const QByteArray data = "H^1^2^3^4^5^6^7^8^9^20260307^933\r\n"
                            "R^1^0001^3^4^5^10.50^7^10.40^20260305^10^11^12^13^14^t\r\n"
                            "R^1^0002^3^4^5^5^7^4.90^20260304^10^11^12^13^14^t\r\n"
                            "R^1^0003^3^4^5^2^7^1.5^20260305^10^11^12^13^14^t\r\n";
    const QStringList report = LoadEripStatement(doc.get(), QStringLiteral("r.210"), data);
    // The row of 4 March is left out of both counts, unlike the skipped BPS records. The sums
    // shown are the credited ones, 10.40 and 1.5.
    EXPECT_EQ(report, (QStringList{QStringLiteral("Загрузка выписки из файла r.210"),
                                   QStringLiteral("Номер-0001 Cумма- 10.40 Валюта- 933"),
                                   QStringLiteral("Номер-0003 Cумма- 1.5 Валюта- 933"),
                                   QStringLiteral("Всего записей в файле 2. Загружено записей 2"),
                                   QStringLiteral("Дата совершения операций 05.03.2026"),
                                   QStringLiteral("Дата перечисления средств 07.03.2026")}));
    const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
    ASSERT_EQ(lines.size(), 2);
    // Lines are dated by the transfer day in the header, not by the day of the transaction.
    EXPECT_EQ(lines[0]->Dat(), Day(2026, 3, 7));
    EXPECT_DOUBLE_EQ(lines[0]->PsumBankPercent(), 0.1) << "no recomputation: the credited difference stays";
    EXPECT_DOUBLE_EQ(lines[1]->PSumOst(), 1.5);
    // The total uses the amounts paid, 10.50 + 2, while each line's remainder is the amount
    // credited.
    EXPECT_DOUBLE_EQ(doc->Psum(), 12.5);

    // No row falls on 1 March, which gives a report with zero counts and no exception.
    auto other = CardDoc(eripProcess);
    other->SetDat(Day(2026, 3, 1));
    EXPECT_EQ(LoadEripStatement(other.get(), QStringLiteral("r.210"), data).at(1),
              QStringLiteral("Всего записей в файле 0. Загружено записей 0"));
}

TEST_F(CardManualLoadTest, EripCurrencyRefusals)
{
    // The document is in USD, so both headers are refused for different reasons: 999 matches no
    // currency, while 933 is found as BYN but differs from the document's.
    auto doc = CardDoc(eripProcess, USD);
    EXPECT_EQ(
        ErrorOf([&] { LoadEripStatement(doc.get(), QStringLiteral("r"), "H^1^2^3^4^5^6^7^8^9^20260307^999\r\n"); }),
        QStringLiteral("Валюта с цифровым кодом 999 не найдена!"));
    EXPECT_EQ(
        ErrorOf([&] { LoadEripStatement(doc.get(), QStringLiteral("r"), "H^1^2^3^4^5^6^7^8^9^20260307^933\r\n"); }),
        QStringLiteral("Валюта документа USDне совпадает с валютой выписки BYN"));
    // A file with nothing but a line break ends early with an empty report, so the currency checks
    // raise no error.
    EXPECT_TRUE(LoadEripStatement(doc.get(), QStringLiteral("r"), "\r\n").isEmpty());
}

// The bank-client files written from payment orders, byte for byte against
// the reference files under tests/bank/data: every BPS record kind and every
// Priorbank record type, the separators and code pages, the passport rows,
// the long texts; and what writing does to the orders.

#include "bank_fixture.h"

#include "exchange/bank_bps.h"
#include "exchange/bank_prior.h"
#include "fw_errors.h"
#include "txt/fw_codepage.h"

namespace {

// Writes single payment orders into memory buffers through the BPS and Priorbank exporters and
// compares the bytes with reference files. A test builds an order, sets the constants that steer
// the format, calls Bps or Prior and hands the result to ExpectReference. Writing is not free of
// effects: it moves the order to WrittenToFile, so tests that look at statuses save the order
// first and read the table through StoredStatus. The record type for Priorbank is also checked by
// itself, without writing.
class BankFiles : public BankTest
{
protected:
    // Each call starts with a fresh buffer, so the bytes hold this one record. The index counts
    // from zero while the file counts from one: index 2 gives "#3". Empty bytes mean that the
    // order was passed over.
    QByteArray Bps(TpdBankPdDoc *order, int index = 0)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ExportPayDocToBps(session, order, &buffer, index);
        return buffer.data();
    }

    // With Auto the exporter picks the record type from the order and the settings. An exception
    // from the exporter goes straight through to the test.
    QByteArray Prior(TpdBankPdDoc *order, int forcedType = PriorType::Auto)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ExportPayDocToPrior(session, order, &buffer, forcedType, 0);
        return buffer.data();
    }

    // The status as the table holds it (both of its columns).
    TObjectID StoredStatus(TObjectID id)
    {
        // Commits before reading, so a call in the middle of a test also makes everything done so
        // far permanent.
        session->Commit();
        const QString where = QStringLiteral(" from bank_pd_doc where pd_doc_id = ") + IDToStr(id);
        // The status is kept in two columns, status and status_id, which must agree after each
        // change.
        EXPECT_EQ(Scalar(QStringLiteral("select status") + where).toInt(),
                  Scalar(QStringLiteral("select status_id") + where).toInt());
        return TObjectID::fromInt(Scalar(QStringLiteral("select status") + where).toInt());
    }

    // An order in Russian roubles to the Moscow partner.
    TFWPtr<TpdBankPdDocCur> RoubleOrder()
    {
        auto order = CurrencyOrder(TpdBankPdDocCur::TypeCurrency);
        order->SetCurrencyId(rub);
        order->SetOrgId(orgRu);
        order->SetBankTgtId(accRu);
        // Without a correspondent account, the record type for roubles depends on the receiver's
        // account alone.
        order->SetBankAccCorrID(TObjectID());
        order->SetPerevodZaShet(1);
        return order;
    }

    // Repeats the part and cuts the text to exactly count characters: "Comment " to 250 is 32
    // repeats, 256 characters, less the last six. The part must not be empty, or the loop would
    // not end.
    static QString Repeat(const QString &part, int count)
    {
        QString text;
        while (text.size() < count)
            text += part;
        return text.left(count);
    }

    // Saves a reference row and returns its ID, because orders refer to such codes by ID and not
    // by text. The row is not committed here.
    TObjectID NsiCode(const QString &kod)
    {
        auto nsi = MakeOwned(New<TpdFormBaseNsi>());
        nsi->SetKod(kod);
        nsi->SetName(QStringLiteral("Код ") + kod);
        nsi->Save();
        return nsi->GetID();
    }
};

} // namespace

// --- BPS ---

TEST_F(BankFiles, BpsNationalOrderWithTwoPassportLines)
{
    auto order = NationalOrder();
    AddPassport(order.get(), QStringLiteral("PS-1"), Day(2025, 12, 1), 1000);
    // The second passport has neither date nor sum, yet it takes a full group of five lines: 36
    // and twice 5 make 46.
    AddPassport(order.get(), QStringLiteral("PS-2"), TDateTime(), 0);
    const QByteArray bytes = Bps(order.get());
    // The 36 fixed lines and the five-line group twice.
    EXPECT_EQ(bytes.count("\r\n"), 46);
    ExpectReference(QStringLiteral("bps_national_two_passports.txt"), bytes);
}

TEST_F(BankFiles, BpsNationalOrderThirdInFileWithCommaSeparator)
{
    // Of the two characters in the constant, the comma is the one used: 1234.5 is written as
    // 1234,5 and no semicolon appears in it.
    SetUserConstStr(QStringLiteral("BANK_BPS_DECIMAL_SEP"), QStringLiteral(",;"));
    auto order = NationalOrder();
    order->SetExpress(QString());
    // The purpose contains the same CR LF that ends each line of the record, a case the reference
    // file fixes.
    order->SetDescription(QStringLiteral("Первая строка\r\nвторая строка"));
    const QByteArray bytes = Bps(order.get(), 2);
    EXPECT_TRUE(bytes.startsWith("#3|PayDocBy\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n1234,5\r\n"));
    ExpectReference(QStringLiteral("bps_national_comma_third_no_passports.txt"), bytes);
}

TEST_F(BankFiles, BpsCurrencyOrderToOtherBeneficiaryInRussian)
{
    auto order = CurrencyOrder(TpdBankPdDocCur::TypeCurrency);
    order->SetBaseNsiPaymenCodeID(NsiCode(QStringLiteral("PA1")));
    // A passport without date and sum, this time in a currency record.
    AddPassport(order.get(), QStringLiteral("PS-9"), TDateTime(), 0);
    ExpectReference(QStringLiteral("bps_currency_other_beneficiary_rus_one_passport.txt"), Bps(order.get()));
}

TEST_F(BankFiles, BpsCurrencyOrderToRussianBeneficiaryInEnglish)
{
    auto order = RoubleOrder();
    // Language 1 selects the English form; the Russian form of the same order has its own
    // reference below.
    order->SetDocLang(1);
    order->SetBaseNsiPaymenCodeID(NsiCode(QStringLiteral("PA1")));
    order->SetBaseNsiRgCodeID(NsiCode(QStringLiteral("RG2")));
    ExpectReference(QStringLiteral("bps_currency_russian_beneficiary_eng.txt"), Bps(order.get()));
}

TEST_F(BankFiles, BpsCurrencyOrderToRussianBeneficiaryInRussian)
{
    // Neither payment code is set here, so the reference also covers a record without them.
    auto order = RoubleOrder();
    ExpectReference(QStringLiteral("bps_currency_russian_beneficiary_rus.txt"), Bps(order.get()));
}

TEST_F(BankFiles, BpsSaleUrgentWithPassport)
{
    auto order = CurrencyOrder(TpdBankPdDocCur::TypeSaleObligatory);
    // The fractional sum of 250.5 shows how amounts in passport rows are written.
    AddPassport(order.get(), QStringLiteral("PS-5"), Day(2026, 1, 15), 250.5);
    ExpectReference(QStringLiteral("bps_sell_urgent_one_passport.txt"), Bps(order.get()));
}

TEST_F(BankFiles, BpsPurchaseWithChargesFourAndCommaSeparator)
{
    // A one-character constant works like the longer one used for the national order.
    SetUserConstStr(QStringLiteral("BANK_BPS_DECIMAL_SEP"), QStringLiteral(","));
    // The second argument is the document language, 1 for English.
    auto order = CurrencyOrder(TpdBankPdDocCur::TypePurchase, 1);
    order->SetPerevodZaShet(4);
    ExpectReference(QStringLiteral("bps_buy_charges4_comma_eng.txt"), Bps(order.get()));
}

TEST_F(BankFiles, BpsConversionOfWholeYen)
{
    auto order = CurrencyOrder(TpdBankPdDocCur::TypeConversion);
    order->SetCurrencyId(jpy);
    order->SetSumma(7);
    order->SetCurrencyKonvID(USD);
    // A zero second sum is written as an empty line, not as a 0.
    order->SetPSumKonv(0);
    const QByteArray bytes = Bps(order.get());
    // Yen have no minor unit, so 7 goes out without decimals, after a leading space. Then come
    // 392, the ISO code of the yen, an empty line for the missing second sum, and 840 for the
    // dollar.
    EXPECT_TRUE(bytes.contains("\r\n 7\r\n392\r\n\r\n840\r\n"));
    ExpectReference(QStringLiteral("bps_conv_whole_amount_no_second_sum.txt"), bytes);
}

TEST_F(BankFiles, BpsMissingReferencesKeepTheRecordLength)
{
    auto full = NationalOrder();
    auto bare = MakeOwned(New<TpdBankPdDocCur>());
    // The status is set because an order in work would be passed over and give no lines to count.
    bare->SetProcessStatusID(FlowStatus::Closed);
    bare->SetCurrencyId(BYN);
    const QByteArray bytes = Bps(bare.get());
    // A missing reference must leave its line in place, empty or zero; dropping it would move up
    // the lines that follow.
    EXPECT_EQ(bytes.count("\r\n"), Bps(full.get()).count("\r\n"));
    // The commission account's currency is an integer code: 0 without one.
    EXPECT_TRUE(bytes.contains("\r\n0\r\n;NestedTable\r\n;EndNestedTable\r\n"));
}

TEST_F(BankFiles, BpsWritesStatusFourAndPassesOverOrdersInWorkOrMatched)
{
    auto order = NationalOrder();
    order->Save();
    session->Commit();
    for (TObjectID status : {FlowStatus::InWork, BankDocStatus::Matched}) {
        order->SetProcessStatusID(status);
        order->Save();
        // Passing over is silent: no bytes, no exception and no change of status. The journal's
        // command refuses such orders before it gets this far.
        EXPECT_TRUE(Bps(order.get()).isEmpty());
        EXPECT_EQ(StoredStatus(order->GetID()), status);
    }
    order->SetProcessStatusID(FlowStatus::Closed);
    order->Save();
    EXPECT_FALSE(Bps(order.get()).isEmpty());
    EXPECT_EQ(StoredStatus(order->GetID()), BankDocStatus::WrittenToFile);
    // Written again it is simply written again.
    EXPECT_FALSE(Bps(order.get()).isEmpty());
    // Read from the object this time: the caller's order must carry the new status, not just the
    // table.
    EXPECT_EQ(order->ProcessStatusID(), BankDocStatus::WrittenToFile);
}

// A row of the national journal is written as the currency order it is.
TEST_F(BankFiles, BpsNationalRowOfThePlainClassIsWrittenFromTheSameRow)
{
    auto order = NationalOrder();
    order->Save();
    session->Commit();
    // Loads the row as the plain base class, as the journal does, although it was saved as the
    // currency class. The reference file is the same for both.
    auto row = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    ExpectReference(QStringLiteral("bps_national_no_passports.txt"), Bps(row.get()));
    // The new status must reach both the object that was passed in and the table.
    EXPECT_EQ(row->ProcessStatusID(), BankDocStatus::WrittenToFile);
    EXPECT_EQ(StoredStatus(order->GetID()), BankDocStatus::WrittenToFile);
}

TEST_F(BankFiles, AFailedWriteRaisesAndKeepsEarlierOrdersWritten)
{
    auto first = NationalOrder();
    first->Save();
    auto second = NationalOrder();
    second->SetNum(QStringLiteral("18"));
    second->Save();
    session->Commit();
    QBuffer good;
    good.open(QIODevice::WriteOnly);
    ExportPayDocToBps(session, first.get(), &good, 0);
    QBuffer readOnly;
    // A buffer opened for reading refuses writes, which stands for a disk error in the middle of
    // an export.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(ExportPayDocToBps(session, second.get(), &readOnly, 1), Exception);
    // Both exporters must turn a failed write into an exception.
    EXPECT_THROW(ExportPayDocToPrior(session, second.get(), &readOnly, 0, 1), Exception);
    EXPECT_EQ(StoredStatus(first->GetID()), BankDocStatus::WrittenToFile);
    // An order whose record did not go out keeps its status, so it can simply be exported again.
    EXPECT_EQ(StoredStatus(second->GetID()), FlowStatus::Closed);
}

// --- Priorbank ---

TEST_F(BankFiles, PriorNationalOrderIsTypeNineInDos)
{
    auto order = NationalOrder();
    order->SetPerevodZaShet(2);
    const QByteArray bytes = Prior(order.get());
    EXPECT_TRUE(bytes.startsWith("***** ^Type=9^ ^Acc=BY20BPSB301200001234^ - "));
    // A national payment is in the home currency, so neither the currency code nor the rate field
    // is written at all.
    EXPECT_FALSE(bytes.contains("^CurrCode="));
    EXPECT_FALSE(bytes.contains("^Course="));
    ExpectReference(QStringLiteral("prior_type9_dos.txt"), bytes);
}

TEST_F(BankFiles, PriorWindowsCodePageThenBpsStillInDos)
{
    // This constant moves the Priorbank file from the DOS code page to the Windows one, 1251.
    SetUserConstStr(QStringLiteral("BANK_PRIOR_TXT_FORMAT"), QStringLiteral("True"));
    auto order = NationalOrder();
    const QByteArray windows = Prior(order.get());
    EXPECT_TRUE(windows.contains(ToCp1251(QStringLiteral("Рублевая платежка"))));
    ExpectReference(QStringLiteral("prior_type9_windows.txt"), windows);
    order->SetProcessStatusID(FlowStatus::Closed);
    // The Priorbank setting must not reach the other format: BPS text stays in code page 866.
    EXPECT_TRUE(Bps(order.get()).contains(ToCp866(QStringLiteral("Оплата по счёту"))));
}

TEST_F(BankFiles, PriorNationalLongPurposeIsSplitAt140)
{
    auto order = NationalOrder();
    // The purpose alone is 150 characters, ten over the 140 that one field takes, so a second
    // field has to follow.
    order->SetDescription(Repeat(QStringLiteral("Оплата товара. "), 150));
    order->SetDescriptionAdd(Repeat(QStringLiteral("Доп. "), 50));
    const QByteArray bytes = Prior(order.get());
    EXPECT_TRUE(bytes.contains("^NaznText2="));
    ExpectReference(QStringLiteral("prior_type9_purpose_split.txt"), bytes);
}

TEST_F(BankFiles, PriorCurrencyPaymentIsTypeEighteenWithOnePassport)
{
    auto order = CurrencyOrder(TpdBankPdDocCur::TypeCurrency);
    order->SetPerevodZaShet(2);
    // The passport rows are part of type 18 as well; here there is one.
    AddPassport(order.get(), QStringLiteral("PS-18"), Day(2026, 2, 1), 100);
    ExpectReference(QStringLiteral("prior_type18_one_passport.txt"), Prior(order.get()));
}

TEST_F(BankFiles, PriorCurrencyPaymentAbroadIsTypeFortyEightAndCutsTheComments)
{
    // Without this setting the same kind of order goes as type 18.
    SetUserConstStr(QStringLiteral("BANK_PRIOR_USE_48_FOR_ABROAD"), QStringLiteral("1"));
    auto order = CurrencyOrder(TpdBankPdDocCur::TypeCurrency, 1);
    // 250 characters against a limit of 192, so the last 58 are lost, and the user has to be told.
    order->SetDescriptionAdd(Repeat(QStringLiteral("Comment "), 250));
    AddPassport(order.get(), QStringLiteral("PS-1"), Day(2026, 2, 1), 100);
    AddPassport(order.get(), QStringLiteral("PS-2"), Day(2026, 2, 2), 200);
    const QByteArray bytes = Prior(order.get());
    // The warning does not stop the export: one message is shown and the record is still written.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(),
              QStringLiteral("Внимание: Внимание! Поле Доп. информация (AddInfo201) превышает макс. допустимую длину "
                             "192 символа. Значение будет обрезано!"));
    // The cut falls after exactly 24 repeats of the eight-character part, since 24 times 8 is 192.
    EXPECT_TRUE(bytes.contains("^AddInfo201=" + Repeat(QStringLiteral("Comment "), 192).toLatin1() + "^\r\n"));
    EXPECT_FALSE(bytes.contains("^INNRec="));
    // Two passports fill two numbered groups, and no empty third one is written.
    EXPECT_FALSE(bytes.contains("^PSPNum3="));
    ExpectReference(QStringLiteral("prior_type48_long_comments_two_passports.txt"), bytes);
}

TEST_F(BankFiles, PriorRoublesGoAsTypeFortyNineEvenWhenEighteenIsForced)
{
    auto order = RoubleOrder();
    order->SetPerevodZaShet(4);
    // Roubles to a Russian account outrank the caller's choice, so the forced type 18 is replaced
    // by 49.
    const QByteArray bytes = Prior(order.get(), PriorType::Currency);
    EXPECT_TRUE(bytes.startsWith("***** ^Type=49^"));
    ExpectReference(QStringLiteral("prior_type49_forced_18.txt"), bytes);
}

TEST_F(BankFiles, PriorExchangeOperationsAreTypeSixtyTwo)
{
    struct Case
    {
        const char *file;
        int docType;
        double summa;
        double psumKonv;
    };
    // The two obligatory sales stand on either side of a limit of 1000: 1000 itself is still below
    // it, 1000.01 is above. The last conversion has no first sum, so it is led by the second one.
    const Case cases[] = {
        {"prior_type62_sale_free.txt", TpdBankPdDocCur::TypeSaleFree, 2500.75, 8630.59},
        {"prior_type62_sale_exchange_up_to_1000.txt", TpdBankPdDocCur::TypeSaleObligatory, 1000, 3451.2},
        {"prior_type62_sale_exchange_above_1000.txt", TpdBankPdDocCur::TypeSaleObligatory, 1000.01, 0},
        {"prior_type62_purchase.txt", TpdBankPdDocCur::TypePurchase, 321.05, 1108},
        {"prior_type62_conversion.txt", TpdBankPdDocCur::TypeConversion, 1500, 1700.2},
        {"prior_type62_conversion_by_second_sum.txt", TpdBankPdDocCur::TypeConversion, 0, 1700.21},
    };
    for (const Case &c : cases) {
        // Adds the file name to each failure, as the loop would otherwise not tell which case went
        // wrong.
        SCOPED_TRACE(c.file);
        auto order = CurrencyOrder(c.docType);
        // Only a conversion has a foreign second currency; for sales and purchases it is the
        // Belarusian rouble.
        order->SetCurrencyKonvID(c.docType == TpdBankPdDocCur::TypeConversion ? USD : BYN);
        order->SetSumma(c.summa);
        order->SetPSumKonv(c.psumKonv);
        order->SetPerevodZaShet(1);
        const QByteArray bytes = Prior(order.get());
        EXPECT_TRUE(bytes.startsWith("***** ^Type=62^"));
        ExpectReference(QString::fromLatin1(c.file), bytes);
    }
}

TEST_F(BankFiles, PriorRefusesACaretInsideAValueBeforeWritingAnything)
{
    auto order = NationalOrder();
    order->Save();
    session->Commit();
    // Set after the commit and not saved, so the caret is in the object only. The exporter checks
    // the values it is about to write, and Info2 goes out as the field PTC.
    order->SetInfo2(QStringLiteral("11^2"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        ExportPayDocToPrior(session, order.get(), &buffer, 0, 0);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Документ № 17 от 12.03.2026: поле PTC содержит символ «^», "
                                              "недопустимый в файле Приорбанка."));
    }
    // The caret encloses each field, as in ^Type=9^, so one inside a value would split the field.
    // The whole record is checked before the first byte, which leaves the file without half a
    // record.
    EXPECT_TRUE(buffer.data().isEmpty());
    EXPECT_EQ(StoredStatus(order->GetID()), FlowStatus::Closed);
}

TEST_F(BankFiles, PriorRecordTypeByOrderAndSettings)
{
    auto national = NationalOrder();
    EXPECT_EQ(PriorRecordType(national.get(), PriorType::Auto), PriorType::National);
    // A forced type is taken as it is for an order without Russian roubles.
    EXPECT_EQ(PriorRecordType(national.get(), PriorType::Exchange), PriorType::Exchange);
    auto currency = CurrencyOrder(TpdBankPdDocCur::TypeCurrency);
    EXPECT_EQ(PriorRecordType(currency.get(), PriorType::Auto), PriorType::Currency);
    // This is the general value of the constant, which holds for a user who has none of their own.
    SetConstStr(QStringLiteral("BANK_PRIOR_USE_48_FOR_ABROAD"), QStringLiteral("1"));
    EXPECT_EQ(PriorRecordType(currency.get(), PriorType::Auto), PriorType::Abroad);
    // The user's own value comes first.
    SetUserConstStr(QStringLiteral("BANK_PRIOR_USE_48_FOR_ABROAD"), QStringLiteral("0"));
    EXPECT_EQ(PriorRecordType(currency.get(), PriorType::Auto), PriorType::Currency);
    // Document types 1 to 4 are the exchange operations, and all four go as one record type.
    for (int docType = 1; docType <= 4; ++docType) {
        currency->SetDocType(docType);
        EXPECT_EQ(PriorRecordType(currency.get(), PriorType::Auto), PriorType::Exchange);
    }
    // Roubles to an account of another length go as 49 through a
    // correspondent account only.
    auto roubles = RoubleOrder();
    roubles->SetBankTgtId(accDe);
    // The result is Currency and not Abroad because the user's own 0 is still in force.
    EXPECT_EQ(PriorRecordType(roubles.get(), PriorType::Auto), PriorType::Currency);
    roubles->SetBankAccCorrID(corrAcc);
    EXPECT_EQ(PriorRecordType(roubles.get(), PriorType::Auto), PriorType::Russia);
    auto konv = CurrencyOrder(TpdBankPdDocCur::TypePurchase);
    // Here the roubles are the second currency of a purchase. Together with the Russian account
    // that is enough for type 49, even against a forced type 9.
    konv->SetCurrencyKonvID(rub);
    konv->SetBankTgtId(accRu);
    EXPECT_EQ(PriorRecordType(konv.get(), PriorType::National), PriorType::Russia);
}

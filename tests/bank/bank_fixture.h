/*
 * Extends the finance fixture with stored bank records that tests refer to by identifier rather
 * than by object. SetUp creates them in dependency order, since countries, cities, banks,
 * organisations and accounts are linked by the identifiers that earlier saves returned, then
 * commits and reloads the session constants. The New... helpers save a record and return its
 * identifier, while NationalOrder and CurrencyOrder return an unsaved document that a test can
 * still alter, save or write out. ExpectReference compares produced bytes with a stored file. The
 * scripted dialogs are installed through a global pointer, so TearDown has to detach them.
 */
#pragma once

// An embedded database with the finance and bank schemas and a small world
// of payment documents: the own organisation in Minsk with its account at a
// Belarusian bank, beneficiaries in Belarus, Russia and Germany with their
// accounts, a correspondent account, Russian roubles and yen beside the
// seeded currencies, and an employee with an identity document.

#include "fin_fixture.h"

#include "bank_module.h"
#include "docs/bank_pd_doc.h"
#include "geo/ref_geo.h"
#include "scripted_dialogs.h"
#include "shell_session.h"
#include "source_folder.h"
#include "staff/ref_people.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>

class BankTest : public FinTest
{
protected:
    // Adds to the parent's registration instead of replacing it: the finance modules go in first,
    // the bank module after them.
    void RegisterModules() override
    {
        FinTest::RegisterModules();
        RegisterBankModule();
    }

    void SetUp() override
    {
        FinTest::SetUp();
        // Runs here and again at the end of SetUp, because the ORG constant and the records are
        // stored between the two calls.
        LoadSessionConstants(session);
        // The program now holds a pointer to a member of this fixture, so TearDown must reset it
        // before the fixture is destroyed.
        SetUserDialogs(&dialogs);
        // Must exist before the first NewOrgWith call, which stores the English name under this
        // parameter's identifier.
        nameEnglish = NewParam(QStringLiteral("NAMEENGLISH"), QStringLiteral("Наименование (англ.)"));
        // The six words are the forms for one, for a few and for many, first of the main unit and
        // then of its hundredth part: 1 рубль, 3 рубля, 5 рублей, then копейка, копейки, копеек.
        rub = NewCurrency(643, QStringLiteral("RUB"), QStringLiteral("Российский рубль"), 2,
                          {"рубль", "рубля", "рублей", "копейка", "копейки", "копеек"});
        // Rounds to 0 decimals, unlike the rouble with 2. The words for the hundredth part are
        // still given, because NewCurrency reads six of them whatever the rounding.
        jpy = NewCurrency(392, QStringLiteral("JPY"), QStringLiteral("Иена"), 0,
                          {"иена", "иены", "иен", "сен", "сены", "сен"});

        by = NewCountry(QStringLiteral("BY"), QStringLiteral("112"), QStringLiteral("Беларусь"),
                        QStringLiteral("Belarus"));
        ru =
            NewCountry(QStringLiteral("RU"), QStringLiteral("643"), QStringLiteral("Россия"), QStringLiteral("Russia"));
        de = NewCountry(QStringLiteral("DE"), QStringLiteral("276"), QStringLiteral("Германия"),
                        QStringLiteral("Germany"));
        // Cities take the identifier of a saved country, so the countries have to come first; the
        // banks and organisations below need the cities in the same way.
        minsk = NewCity(by, QStringLiteral("Минск"), QStringLiteral("Minsk"));
        moscow = NewCity(ru, QStringLiteral("Москва"), QStringLiteral("Moscow"));
        frankfurt = NewCity(de, QStringLiteral("Франкфурт"), QStringLiteral("Frankfurt"));

        ownBank = NewBank(QStringLiteral("153001369"), QStringLiteral("ОАО «БПС-Сбербанк»"), QStringLiteral("BPSBBY2X"),
                          minsk, QStringLiteral("пр. Мира, 1"));
        bankBy = NewBank(QStringLiteral("153001749"), QStringLiteral("ОАО «Приорбанк»"), QStringLiteral("PJCBBY2X"),
                         minsk, QStringLiteral("ул. Радиальная, 38а"));
        // Passes its own correspondent account as the last argument; the other banks here take the
        // default of NewBank.
        bankRu = NewBank(QStringLiteral("044525225"), QStringLiteral("ПАО Сбербанк"), QStringLiteral("SABRRUMM"),
                         moscow, QStringLiteral("ул. Вавилова, 19"), QStringLiteral("30101810400000000225"));
        // The SWIFT code is stored with the blank inside it, as NewBank does not normalise what it
        // is given; the bank's code is the same text without the blank.
        bankDe = NewBank(QStringLiteral("DEUTDEFF"), QStringLiteral("Дойче Банк"), QStringLiteral("DEUT DEFF"),
                         frankfurt, QStringLiteral("Таунусанлаге, 12"));
        // Serves only as the correspondent of accDe below and has an empty address, so code that
        // prints it meets a bank without one.
        corrBank = NewBank(QStringLiteral("CITI"), QStringLiteral("Ситибанк"), QStringLiteral("CITI US 33"), frankfurt,
                           QString());

        own = NewOrgWith(QStringLiteral("Своя"), by, minsk, QStringLiteral("ООО \"Своя фирма\""),
                         QStringLiteral("190000001"), QStringLiteral("Own Firm LLC"),
                         QStringLiteral("пр. Победителей, 7"));
        // The constant holds the identifier as text. It names the program's own organisation,
        // which the card tests expect as the payer of a new document.
        SetConstStr(QStringLiteral("ORG"), IDToStr(own));
        orgBy = NewOrgWith(QStringLiteral("Поставщик"), by, minsk, QStringLiteral("ЧУП «Поставщик»"),
                           QStringLiteral("191234567"), QStringLiteral("Supplier PE"), QStringLiteral("ул. Гая, 3"));
        orgRu = NewOrgWith(QStringLiteral("Партнёр"), ru, moscow, QStringLiteral("АО «Партнёр»"),
                           QStringLiteral("7701234567"), QStringLiteral("Partner JSC"), QStringLiteral("Тверская, 1"));
        orgDe = NewOrgWith(QStringLiteral("Lieferant"), de, frankfurt, QStringLiteral("Лиферант ГмбХ"),
                           QStringLiteral("DE123"), QStringLiteral("Lieferant GmbH"), QStringLiteral("Zeil 5"));

        // The own organisation gets one account per currency. The card tests count on accOwnByn
        // being its only account in Belarusian roubles, so a second one added here would change
        // the defaults they check. The numbers keep their blanks and the /933 or /840 ending.
        accOwnByn = NewAccount(own, QStringLiteral("BY20 BPSB 3012 0000 1234/933"), BYN, ownBank);
        accOwnUsd = NewAccount(own, QStringLiteral("BY20 BPSB 3012 0000 5678/840"), USD, ownBank);
        accBy = NewAccount(orgBy, QStringLiteral("BY86 PJCB 3012 0000 0001"), BYN, bankBy);
        accRu = NewAccount(orgRu, QStringLiteral("40702810938000012345"), rub, bankRu);
        accDe = NewAccount(orgDe, QStringLiteral("DE89 3704 0044 0532 0130 00"), EUR, bankDe);
        // Links the German supplier's account to the correspondent bank. corrAcc is the identifier
        // of this link record, not of an account made by NewAccount.
        auto corr = MakeOwned(New<TpdBankAccCorr>());
        corr->SetBankAccID(accDe);
        corr->SetBankCorrID(corrBank);
        corr->SetAccCorr(QStringLiteral("3600 1234 5678"));
        corr->Save();
        corrAcc = corr->GetID();

        // The person is saved first because the employee record refers to it by identifier; mol
        // then holds the employee's identifier, not the person's.
        auto people = MakeOwned(New<TpdPeople>());
        people->SetName(QStringLiteral("Иванов Иван Иванович"));
        people->SetDocType(QStringLiteral("Паспорт"));
        people->SetPassport(QStringLiteral("MP1234567"));
        people->SetDocIssue(QStringLiteral("Советским РУВД г. Минска"));
        people->SetDocDat(Day(2015, 6, 1));
        people->Save();
        auto employee = MakeOwned(New<TpdEmployes>());
        employee->SetPeopleID(people->GetID());
        employee->Save();
        mol = employee->GetID();
        // Committed before the reload, so that the constants are read from a finished transaction
        // with ORG in it.
        session->Commit();
        LoadSessionConstants(session);
    }

    // Detaches the dialogs first, so nothing run by the parent's clean-up can reach the scripted
    // ones.
    void TearDown() override
    {
        SetUserDialogs(nullptr);
        FinTest::TearDown();
    }

    // The seeded currencies have fixed identifiers, the ISO 4217 numeric code negated: 933 becomes
    // -933. rub and jpy get theirs on saving instead, so they are fields rather than constants.
    static inline const TObjectID BYN = TObjectID::fromInt(-933);
    static inline const TObjectID USD = TObjectID::fromInt(-840);
    static inline const TObjectID EUR = TObjectID::fromInt(-978);

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // Saves a currency and returns its identifier. The list must hold at least six UTF-8 words,
    // since positions 0 to 5 are read without a check.
    TObjectID NewCurrency(int digital, const QString &kod, const QString &name, int roundTo,
                          std::initializer_list<const char *> words)
    {
        auto currency = MakeOwned(New<TpdCurrency>());
        currency->SetKodDigital(digital);
        currency->SetKod(kod);
        currency->SetName(name);
        currency->SetRoundTo(roundTo);
        // An initializer_list has no index operator, so the pointers are copied to a list that has
        // one.
        const QList<const char *> w(words);
        // The digit in the setter's name is a sample count for the word form: for the rouble, w[0]
        // рубль goes to 1, w[1] рубля to 3 and w[2] рублей to 5. Positions 3 to 5 fill the _100
        // setters in the same order.
        currency->SetInword1(QString::fromUtf8(w[0]));
        currency->SetInword3(QString::fromUtf8(w[1]));
        currency->SetInword5(QString::fromUtf8(w[2]));
        currency->SetInword1_100(QString::fromUtf8(w[3]));
        currency->SetInword3_100(QString::fromUtf8(w[4]));
        currency->SetInword5_100(QString::fromUtf8(w[5]));
        currency->Save();
        return currency->GetID();
    }

    TObjectID NewCountry(const QString &kod, const QString &digital, const QString &name, const QString &latin)
    {
        auto country = MakeOwned(New<TpdCountry>());
        country->SetKod(kod);
        country->SetKodDigital(digital);
        country->SetName(name);
        country->SetNameLat(latin);
        country->Save();
        return country->GetID();
    }

    TObjectID NewCity(TObjectID country, const QString &name, const QString &latin)
    {
        auto city = MakeOwned(New<TpdCity>());
        city->SetName(name);
        city->SetNameLat(latin);
        city->SetCountryID(country);
        city->Save();
        return city->GetID();
    }

    // Only the name, SWIFT code, city, address and account come from the caller beside the code;
    // the English texts are derived from the code, so they differ from bank to bank as long as the
    // codes do.
    TObjectID NewBank(const QString &kod, const QString &name, const QString &swift, TObjectID city,
                      const QString &address, const QString &acc = QStringLiteral("3000000000001"))
    {
        auto bank = MakeOwned(New<TpdBanks>());
        bank->SetKod(kod);
        bank->SetName(name);
        bank->SetSwift(swift);
        bank->SetCityId(city);
        bank->SetAdress(address);
        // For the code CITI this gives "Bank CITI", and the next line gives "Street CITI".
        bank->SetNameEng(QStringLiteral("Bank ") + kod);
        bank->SetAdressEng(QStringLiteral("Street ") + kod);
        bank->SetAcc(acc);
        bank->Save();
        return bank->GetID();
    }

    // Stores an organisation in two steps: its own columns first, then the names, tax number and
    // address as separate parameter values attached to its identifier.
    TObjectID NewOrgWith(const QString &name, TObjectID country, TObjectID city, const QString &fullName,
                         const QString &unn, const QString &english, const QString &address)
    {
        auto org = MakeOwned(NewOrg(name));
        org->SetCountryID(country);
        org->SetCityID(city);
        // Has to precede the NewValue calls, which take the identifier of the saved organisation.
        org->Save();
        // The full name, tax number and address go under parameters with fixed negative
        // identifiers that this fixture does not create; the English name goes under the one SetUp
        // made.
        NewValue(org->GetID(), TObjectID::fromInt(-2), fullName);
        NewValue(org->GetID(), TObjectID::fromInt(-1), unn);
        NewValue(org->GetID(), TObjectID::fromInt(-5), address);
        NewValue(org->GetID(), nameEnglish, english);
        return org->GetID();
    }

    // A balance-sheet account of the code.
    TObjectID NewLedger(const QString &kod)
    {
        auto account = MakeOwned(New<TpdBalanceArticle>());
        // Code and name are set in loading mode, so the modified flag is raised by hand afterwards
        // and Save does not depend on the setters having raised it.
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account->GetID();
    }

    // The number is stored exactly as passed, with blanks and any currency ending, so code that
    // needs the bare digits has to strip them itself.
    TObjectID NewAccount(TObjectID org, const QString &number, TObjectID currency, TObjectID bank)
    {
        auto account = MakeOwned(New<TpdOrgBankAcc>());
        account->SetOrgId(org);
        account->SetBankAcc(number);
        account->SetCurrencyId(currency);
        account->SetBankId(bank);
        account->Save();
        return account->GetID();
    }

    // A closed national payment order to the Belarusian supplier.
    TFWPtr<TpdBankPdDocCur> NationalOrder()
    {
        // Returned unsaved and without a process. A test that needs a stored document sets the
        // process, usually puts the status back to InWork, and saves it.
        auto order = MakeOwned(New<TpdBankPdDocCur>());
        order->SetProcessStatusID(FlowStatus::Closed);
        order->SetNum(QStringLiteral("17"));
        order->SetDat(Day(2026, 3, 12));
        // The currency agrees with both accounts below, which are in Belarusian roubles; changing
        // one of the three means changing the others.
        order->SetCurrencyId(BYN);
        order->SetOrgId(orgBy);
        order->SetBankSrcId(accOwnByn);
        order->SetBankTgtId(accBy);
        order->SetSumma(1234.5);
        order->SetDescription(QStringLiteral("Оплата по счёту № 5 от 01.03.2026, в т.ч. НДС 20%"));
        order->SetDescriptionAdd(QStringLiteral("Без договора"));
        order->SetNumPlat(QStringLiteral("22"));
        order->SetKodPlat(QStringLiteral("40901"));
        order->SetExpress(QStringLiteral("T"));
        order->SetInfo1(QStringLiteral("ТД 1"));
        order->SetInfo2(QStringLiteral("112"));
        order->SetInfo3(QStringLiteral("Договор 7"));
        order->SetInfo6(QStringLiteral("Разр. 3"));
        order->SetInfo8(QStringLiteral("ВЭ"));
        order->SetUnnThird(QStringLiteral("190999999"));
        return order;
    }

    // A closed currency order of the type to the German supplier, in euro.
    TFWPtr<TpdBankPdDocCur> CurrencyOrder(int docType, int lang = 0)
    {
        // Starts from the national order and overrides the parties, the accounts and the money.
        // The rest stays as set there, such as the number 17, the date and the description.
        auto order = NationalOrder();
        order->SetCurrencyId(EUR);
        order->SetOrgId(orgDe);
        // The payer's account is in dollars although the order is in euro, and the transfer
        // account set below is in Belarusian roubles, so the order involves three currencies.
        order->SetBankSrcId(accOwnUsd);
        order->SetBankTgtId(accDe);
        order->SetBankAccCorrID(corrAcc);
        order->SetAccTransferId(accOwnByn);
        order->SetDocType(docType);
        order->SetDocLang(lang);
        order->SetKodVO(QStringLiteral("20100"));
        order->SetPerevodZaShet(3);
        order->SetSumma(2500.75);
        // Types other than TypeCurrency also carry a conversion into Belarusian roubles. The
        // figures agree: 2500.75 × 3.4512 = 8630.5884, rounded to 8630.59, so the sum, the rate
        // and the converted sum must be changed together.
        if (docType != TpdBankPdDocCur::TypeCurrency) {
            order->SetCurrencyKonvID(BYN);
            order->SetKursKonv(3.4512);
            order->SetPSumKonv(8630.59);
        }
        return order;
    }

    void AddPassport(TpdBankPdDocCur *order, const QString &number, TDateTime date, double amount)
    {
        // Append creates the line inside the order's own list, so the pointer is only borrowed.
        // Nothing is saved here; the line goes with the order.
        auto *line = static_cast<TpdBankPdDocCurDetails *>(order->DetailList()->Append());
        line->SetPsNumber(number);
        line->SetPsDate(date);
        line->SetGoodsCode(QStringLiteral("8471"));
        line->SetAmount(amount);
        line->SetPaymentCode(QStringLiteral("10100"));
    }

    // The bytes compared with the reference file of the name under
    // tests/bank/data; BANK_WRITE_REFERENCE=1 writes the file instead.
    void ExpectReference(const QString &name, const QByteArray &bytes)
    {
        const QString path = SourceFolder() + QStringLiteral("/tests/bank/data/") + name;
        QFile file(path);
        // Only the integer 1 switches to writing; a text such as "true" reads as 0 and compares as
        // usual. In writing mode nothing is compared, so such a run proves nothing about the
        // bytes.
        if (qEnvironmentVariableIntValue("BANK_WRITE_REFERENCE") == 1) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            // A fatal assertion leaves this helper only; the calling test goes on after it.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write(bytes);
            return;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray expected = file.readAll();
        // Compared byte for byte, so line ends and the code page count as well as the text.
        EXPECT_EQ(bytes, expected) << name.toStdString() << "\n--- written:\n"
                                   << bytes.toStdString() << "\n--- expected:\n"
                                   << expected.toStdString();
    }

    ScriptedDialogs dialogs;
    TObjectID nameEnglish, rub, jpy;
    TObjectID by, ru, de, minsk, moscow, frankfurt;
    TObjectID ownBank, bankBy, bankRu, bankDe, corrBank;
    TObjectID own, orgBy, orgRu, orgDe;
    // The first five identify accounts made by NewAccount; corrAcc identifies the correspondent
    // link of accDe.
    TObjectID accOwnByn, accOwnUsd, accBy, accRu, accDe, corrAcc;
    TObjectID mol;
};

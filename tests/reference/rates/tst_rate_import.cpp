// Import of exchange rates from the two bank layouts: the date lines, the
// rate texts, the currency questions and their memory, the base-rate rule,
// the update question and the rollback on cancel, and the headless import.

#include "nsi_form_fixture.h"

#include "rates/ref_rate_import.h"
#include "rates/ref_rate_import_dlg.h"
#include "rates/ref_rates.h"
#include "editors/qrb_edits.h"
#include "ref_test_dates.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCodec>

namespace {

QByteArray Oem(const QString &text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// A rate line of the by-code layout: number, name, code, rate.
QString CodeLine(int number, const QString &name, const QString &kod, const QString &rate)
{
    return QStringLiteral("%1. ").arg(number, 3) + QLatin1Char(' ') + name + QStringLiteral("  ") + kod +
           QLatin1Char(' ') + rate;
}

QString CodeFile(const QString &dateLine, const QStringList &rates)
{
    return QStringLiteral("ОКТЯБРЬСКАЯ БПСБ\nКурсы валют\n") + dateLine + QStringLiteral("\n---------\n") +
           rates.join(QLatin1Char('\n')) + QStringLiteral("\n\nИтого\n");
}

QString NameFile(const QString &date, const QStringList &rates)
{
    return QStringLiteral("ОКТЯБРЬСКАЯ БПСБМ\n\n 15 Мая 2008 г.\n\n\n  ") + date + QStringLiteral("\n\n----\n") +
           rates.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

// Scripted answers that also keep the buttons each question offered.
class ButtonDialogs : public ScriptedDialogs
{
public:
    int Ask(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton) override
    {
        offered << buttons;
        return ScriptedDialogs::Ask(caption, text, kind, buttons, defaultButton);
    }
    QList<int> offered;
};

class RateImportTest : public RefTest
{
protected:
    void SetUp() override
    {
        RefTest::SetUp();
        SetUserDialogs(&asked);
        SetReferenceFormServices(&pickers);
        pickers.book.form = QStringLiteral("TFormCurrency");
        SetKursImportChooser([this](TKursImportState &state) {
            choices << state.Message;
            return script.isEmpty() ? kaCancel : script.takeFirst();
        });
        SetConstant(QStringLiteral("BASE_CURRENCY"), IDToStr(USD));
        Direct(QStringLiteral("insert into kurs_types (id, name, kod) values (1, 'Коммерческий', 1)"));
    }

    void TearDown() override
    {
        SetKursImportChooser(nullptr);
        SetReferenceFormServices(nullptr);
        RefTest::TearDown();
    }

    bool Import(const QString &text, int layout, bool offerNew = true, int checkKod = 1, int rateKod = 1)
    {
        TKursImportOptions options;
        options.Session = session;
        options.CheckKod = checkKod;
        options.RateKod = [rateKod] { return rateKod; };
        options.OfferNew = offerNew;
        options.Date = date;
        return ImportKursLines(KursLinesFromOem(Oem(text)), layout, state, options);
    }

    // "KOD kurs base type" of the stored rates of the import date, sorted.
    QStringList Stored()
    {
        QStringList rows;
        TFWPtr<TpdCurrencyKursList> list(TPDList::CreateAll<TpdCurrencyKursList>(session, &TpdCurrencyKurs::Class()));
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdCurrencyKurs *rate = list->Item(i);
            if (rate->Dat() != date)
                continue;
            rows << QStringLiteral("%1 %2 %3 %4/%5")
                        .arg(rate->CurrencyKod())
                        .arg(rate->Kurs())
                        .arg(rate->KursBase())
                        .arg(rate->KursTypeKod())
                        .arg(IDToStr(rate->KursTypeID()));
        }
        rows.sort();
        return rows;
    }

    ButtonDialogs asked;
    FakePickers pickers;
    TKursImportState state;
    QList<int> script;
    QStringList choices;
    TDateTime date = Day(2008, 5, 15);
};

} // namespace

TEST(RateImportTexts, DateLinesRatesAndCodePage)
{
    struct DateCase
    {
        int layout;
        const char *line;
        QDate expected; // invalid: the line is refused
    };
    for (const DateCase &c :
         {DateCase{klByCode, "X15 Мая 2008 г.", QDate(2008, 5, 15)},
          DateCase{klByCode, " 01 май 2008 г.", QDate(2008, 5, 1)},
          DateCase{klByCode, " 3  Января 2026 года", QDate(2026, 1, 3)},
          DateCase{klByCode, " 31 Декабря 2025 г.", QDate(2025, 12, 31)},
          DateCase{klByCode, " 31 Декабря 2025 ", QDate()}, DateCase{klByCode, " 15 Мая 2008", QDate()},
          DateCase{klByCode, " 15 Брюмера 2008 г.", QDate()}, DateCase{klByCode, " 31 Фев 2008 г.", QDate()},
          DateCase{klByCode, "", QDate()}, DateCase{klByName, "  15.05.2008", QDate(2008, 5, 15)},
          DateCase{klByName, "  15.05.08  курсы", QDate(2008, 5, 15)}, DateCase{klByName, "  32.05.2008", QDate()},
          DateCase{klByName, "  на дату", QDate()}}) {
        QStringList lines(8, QStringLiteral("шапка"));
        lines[c.layout == klByCode ? 2 : 5] = QString::fromUtf8(c.line);
        TDateTime read;
        const bool ok = ReadKursDate(lines, c.layout, read);
        EXPECT_EQ(ok, c.expected.isValid()) << c.line;
        if (ok) {
            EXPECT_EQ(read.date(), c.expected) << c.line;
        }
    }
    TDateTime none;
    EXPECT_FALSE(ReadKursDate({QStringLiteral("a"), QStringLiteral("b")}, klByCode, none));

    struct RateCase
    {
        const char *text;
        double expected;
        bool number;
    };
    for (const RateCase &c :
         {RateCase{"2150.00", 2150, true}, RateCase{"2 150,5", 2150.5, true}, RateCase{" 3,2000 ", 3.2, true},
          RateCase{"н/д", 0, false}, RateCase{"", 0, false}, RateCase{"1.2.3", 0, false}}) {
        bool ok = true;
        EXPECT_DOUBLE_EQ(KursRateValue(QString::fromUtf8(c.text), &ok), c.expected) << c.text;
        EXPECT_EQ(ok, c.number) << c.text;
    }

    // OEM to text line by line, a tab as two blanks, CR LF ends a line.
    EXPECT_EQ(KursLinesFromOem(Oem(QStringLiteral("Доллар\tСША\r\nЕвро\n"))),
              (QStringList{QStringLiteral("Доллар  США"), QStringLiteral("Евро")}));
}

TEST_F(RateImportTest, ByCodeAsksOncePerCodeAndKeepsTheBaseRule)
{
    // GBP twice: asked once, skipped both times; XYZ created as a new currency.
    script = {kaSkip, kaCreate};
    const QString file =
        CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                 {CodeLine(1, QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("3 225,00")),
                  CodeLine(2, QStringLiteral("Фунт"), QStringLiteral("GBP"), QStringLiteral("4000")),
                  CodeLine(3, QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                  CodeLine(4, QStringLiteral("Фунт стерлингов"), QStringLiteral("GBP"), QStringLiteral("4000")),
                  CodeLine(5, QStringLiteral("Новая валюта"), QStringLiteral("XYZ"), QStringLiteral("1075")),
                  CodeLine(6, QStringLiteral("Белорусский рубль"), QStringLiteral("BYN"), QStringLiteral("не число"))});
    ASSERT_TRUE(Import(file, klByCode));
    EXPECT_EQ(choices, (QStringList{QStringLiteral("В справочнике валют не найдена валюта с кодом GBP"),
                                    QStringLiteral("В справочнике валют не найдена валюта с кодом XYZ")}));
    // The base currency's own row gets 1, the others the file's base rate.
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("EUR 3225 1.5 1/1"), QStringLiteral("USD 2150 1 1/1"),
                                     QStringLiteral("XYZ 1075 0 1/1")}));
    TFWPtr<TpdCurrency> created(TpdCurrency::CreateByKod(session, QStringLiteral("XYZ")));
    EXPECT_EQ(created->Name(), QStringLiteral("Новая валюта"));
    // The line whose rate is not a number is named, not stored as 0.
    EXPECT_EQ(asked.messages, (QStringList{QStringLiteral("Сообщение: Курс не является числом, строки пропущены:\n") +
                                               CodeLine(6, QStringLiteral("Белорусский рубль"), QStringLiteral("BYN"),
                                                        QStringLiteral("не число"))
                                                   .trimmed(),
                                           QStringLiteral("Сообщение: Импорт курсов завершён успешно")}));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 3); // committed

    // The same file again: every stored rate asks; Yes to all answers the rest.
    state.Reset();
    choices.clear();
    script = {kaSkip};
    asked.answers = {mrYesToAll};
    asked.questions.clear();
    const QString again = QString(file).replace(QStringLiteral("3 225,00"), QStringLiteral("3300"));
    ASSERT_TRUE(Import(again, klByCode));
    EXPECT_EQ(asked.questions,
              (QStringList{QStringLiteral("Сообщение: Курс по валюте Евро на 15.05.2008 уже есть в базе, обновить?")}));
    EXPECT_EQ(asked.offered.value(0), mbYes | mbNo | mbCancel | mbYesToAll);
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("EUR 3300 1.53488 1/1"), QStringLiteral("USD 2150 1 1/1"),
                                     QStringLiteral("XYZ 1075 0 1/1")}));
}

TEST_F(RateImportTest, QuestionAnswersWithoutAndWithTheOffer)
{
    const QString file = CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                                  {CodeLine(1, QStringLiteral("Фунт"), QStringLiteral("GBP"), QStringLiteral("4000")),
                                   CodeLine(2, QStringLiteral("Иена"), QStringLiteral("JPY"), QStringLiteral("20")),
                                   CodeLine(3, QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("3000"))});
    // Without the offer: no question, the missing currencies are skipped.
    ASSERT_TRUE(Import(file, klByCode, false));
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 1);
    Direct(QStringLiteral("delete from currency_kurs"));

    // "Пропустить все" skips every later missing currency without asking.
    state.Reset();
    script = {kaSkipAll};
    ASSERT_TRUE(Import(file, klByCode));
    EXPECT_EQ(choices.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 1);
    Direct(QStringLiteral("delete from currency_kurs"));

    // "Справочник" picks a currency by "id;kod" and remembers it for the file.
    state.Reset();
    choices.clear();
    script = {kaPick, kaSkip};
    pickers.answer = QVariantList{IDToStr(EUR), QStringLiteral("EUR")};
    const QString twice =
        CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                 {CodeLine(1, QStringLiteral("Евро-2"), QStringLiteral("EUX"), QStringLiteral("3000")),
                  CodeLine(2, QStringLiteral("Иена"), QStringLiteral("JPY"), QStringLiteral("20")),
                  CodeLine(3, QStringLiteral("Евро-2"), QStringLiteral("EUX"), QStringLiteral("3000"))});
    ASSERT_TRUE(Import(twice, klByCode, true, 7, 7));
    EXPECT_EQ(choices.size(), 2); // EUX once, JPY once
    EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("id;kod list 0 filter  commit no")}));
    EXPECT_EQ(state.Find(QStringLiteral("EUX"))->ID, IDToStr(EUR));
    EXPECT_EQ(state.Find(QStringLiteral("JPY"))->ID, QStringLiteral("0"));
    EXPECT_GT(Rows(QStringLiteral("currency_kurs"), QStringLiteral("kurs_type_kod = 7 and currency_id = -978")), 0);
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs"), QStringLiteral("currency_id <> -978")), 0);

    // Without the currencies' node the pick names the book and nothing is kept.
    struct NoBooks : FakePickers
    {
        TFormTreeNode *FindTreeNode(int, const QString &) override { return nullptr; }
    } noBooks;
    SetReferenceFormServices(&noBooks);
    Direct(QStringLiteral("delete from currency_kurs"));
    state.Reset();
    script = {kaPick};
    try {
        Import(twice, klByCode);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу найти справочник Валюты - 6009"));
    }
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 0);
    SetReferenceFormServices(&pickers);
}

TEST_F(RateImportTest, CancelRollsBackTheWholeRun)
{
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod) "
                          "values (900001, '2008-05-15', -840, 2100, 1, 1, 1)"));
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod) "
                          "values (900002, '2008-05-15', -978, 3000, 1, 1, 1)"));
    const QString file =
        CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                 {CodeLine(1, QStringLiteral("Новая"), QStringLiteral("QQQ"), QStringLiteral("10")),
                  CodeLine(2, QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                  CodeLine(3, QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("3100"))});
    struct Case
    {
        QList<int> choices;
        QList<int> updates;
    };
    // Cancel in the update question, and "Отменить импорт" in the question dialog.
    for (const Case &c : {Case{{kaCreate}, {mrYes, mrCancel}}, Case{{kaCancel}, {}}}) {
        state.Reset();
        script = c.choices;
        asked.answers = c.updates;
        asked.messages.clear();
        EXPECT_FALSE(Import(file, klByCode));
        // Nothing of the run is left for an unrelated commit.
        session->Commit();
        EXPECT_EQ(Rows(QStringLiteral("currency"), QStringLiteral("kod = 'QQQ'")), 0);
        EXPECT_EQ(Scalar(QStringLiteral("select kurs from currency_kurs where id = 900001")).toDouble(), 2100);
        EXPECT_TRUE(asked.messages.isEmpty());
    }
}

TEST_F(RateImportTest, BaseRateFromTheStoredRates)
{
    // The base currency is not in the file: its latest stored rate serves,
    // the result rounded half up to five places.
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod) "
                          "values (900001, '2008-05-01', -840, 300, 1, 100, 1)"));
    Direct(QStringLiteral("update currency set koef = 10 where currency_id = -978"));
    const QString file = CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                                  {CodeLine(1, QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("10"))});
    ASSERT_TRUE(Import(file, klByCode));
    // (10 / 10) / (300 / 100) = 0.333333... -> 0.33333
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("EUR 10 0.33333 1/1")}));

    // No stored base rate before the date: 0.
    Direct(QStringLiteral("delete from currency_kurs"));
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod) "
                          "values (900001, '2008-06-01', -840, 300, 1, 100, 1)"));
    state.Reset();
    ASSERT_TRUE(Import(file, klByCode));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("EUR 10 0 1/1")}));
}

TEST_F(RateImportTest, ByNameLayout)
{
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod) "
                          "values (900002, '2008-05-15', -978, 3000, 1, 1, 1)"));
    const QString file =
        NameFile(QStringLiteral("15.05.2008"), {QStringLiteral("1 Доллар США  2 150,00"),
                                                QStringLiteral("2 Евро  3 200,00"), QStringLiteral("3 Тугрик  5")});
    TDateTime read;
    ASSERT_TRUE(ReadKursDate(KursLinesFromOem(Oem(file)), klByName, read));
    EXPECT_EQ(read, date);
    script = {kaCreate};
    asked.answers = {mrYes};
    ASSERT_TRUE(Import(file, klByName));
    EXPECT_EQ(choices, (QStringList{QStringLiteral("В справочнике валют не найдена валюта с наименованием Тугрик")}));
    EXPECT_EQ(asked.offered.value(0), mbYes | mbNo | mbCancel); // no Yes to all by name
    // A new currency by name has a name only.
    TFWPtr<TpdCurrency> tugrik(TpdCurrency::CreateByName(session, QStringLiteral("тугрик")));
    EXPECT_TRUE(tugrik->HasID());
    EXPECT_TRUE(tugrik->Kod().isEmpty() || tugrik->Kod() == IDToStr(tugrik->GetID()));
    QStringList rows = Stored();
    ASSERT_EQ(rows.size(), 3);
    // Updated by name, the stored rate keeps its type (only by code is the type looked up again).
    EXPECT_EQ(rows[1], QStringLiteral("EUR 3200 1.48837 1/0"));
    EXPECT_EQ(rows[2], QStringLiteral("USD 2150 1 1/1"));
}

TEST_F(RateImportTest, HeadlessLoaderText)
{
    const QString text =
        CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                 {CodeLine(1, QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                  QStringLiteral("  --  "),
                  CodeLine(2, QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("3000"))})
            .replace(QStringLiteral("США  USD"), QStringLiteral("США\tUSD"));
    ASSERT_TRUE(ParseLoaderOutput(text, 0));
    EXPECT_TRUE(LoaderLines().value(4).contains(QStringLiteral("США  USD")));
    // The headless by-code import stops at a line shorter than 7 characters.
    ASSERT_TRUE(ImportLoaderRatesByCode(session, 1, 2, 0, date));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("USD 2150 1 2/0")}));

    // Text that is no rate text fails the date check and loads no lines.
    asked.messages.clear();
    EXPECT_FALSE(ParseLoaderOutput(QStringLiteral("HTTP 404\nnot found\n"), 0));
    EXPECT_TRUE(LoaderLines().isEmpty());
    EXPECT_EQ(asked.messages, (QStringList{QStringLiteral("Сообщение: Плохой формат даты в файле")}));
    // A monthly text (by name) with a third line of the daily kind passes layout 0.
    EXPECT_TRUE(ParseLoaderOutput(NameFile(QStringLiteral("01.05.2008"), {QStringLiteral("1 Евро  3100")}), 0));
    ASSERT_TRUE(ImportLoaderRatesByName(session, 1, 1, 0, Day(2008, 5, 1)));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs"), QStringLiteral("currency_id = -978 and kurs = 3100")), 1);
}

TEST_F(RateImportTest, ImportDialog)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    rsSetRegistryFolder(folder.filePath(QStringLiteral("registry")));
    UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\ANNA");
    auto write = [&](const QString &name, const QString &text) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Oem(text));
        return file.fileName();
    };
    const QString good =
        write(QStringLiteral("good.txt"),
              CodeFile(QStringLiteral(" 15 Мая 2008 г."),
                       {CodeLine(1, QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                        CodeLine(2, QStringLiteral("Иена"), QStringLiteral("JPY"), QStringLiteral("20"))}));
    const QString bad = write(QStringLiteral("bad.txt"), CodeFile(QStringLiteral(" 15 Мая 2008"), {}));

    auto open = [this] {
        auto *form = static_cast<TFormKursImport *>(TFormKursImport::Class().CreateKeyed(nullptr, QString()));
        form->SetSession(session);
        form->show();
        return form;
    };
    QPointer<TFormKursImport> form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Импорт курсов"));
    EXPECT_FALSE(form->RunImport->isEnabled());

    // A date line that cannot be read: the lines go, the layout may change again.
    form->ReadFile(bad);
    EXPECT_EQ(asked.messages, (QStringList{QStringLiteral("Сообщение: Плохой формат даты в файле")}));
    EXPECT_FALSE(form->RunImport->isEnabled());
    EXPECT_TRUE(form->ComboBoxFun->isEnabled());
    EXPECT_TRUE(form->Memo->toPlainText().isEmpty());

    form->ReadFile(good);
    EXPECT_TRUE(form->RunImport->isEnabled());
    EXPECT_FALSE(form->ComboBoxFun->isEnabled());
    EXPECT_EQ(form->EdDate->Date(), date);
    EXPECT_TRUE(form->Memo->toPlainText().contains(QStringLiteral("Доллар США  USD 2150")));

    // Without a type code nothing is imported.
    asked.messages.clear();
    EXPECT_FALSE(form->RunImportExecute());
    EXPECT_EQ(asked.messages, (QStringList{QStringLiteral("Сообщение: Не указан тип курсов")}));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 0);

    // The code is picked from the rate types by its "kod"; a cancelled pick
    // leaves it as it was.
    pickers.book.form = QStringLiteral("TFormKursType");
    form->edKodButton->click();
    EXPECT_TRUE(form->edKod->text().isEmpty());
    pickers.answer = QVariantList{QStringLiteral("1")};
    form->edKodButton->click();
    EXPECT_EQ(pickers.books, (QList<int>{6065, 6065}));
    EXPECT_EQ(pickers.asked.value(0), QStringLiteral("kod list 0 filter  commit no"));
    EXPECT_EQ(form->edKod->text(), QStringLiteral("1"));

    // Enter moves on to the next control instead of closing the dialog.
    form->activateWindow();
    form->edKod->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->edKod; }));
    QTest::keyClick(form->edKod, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(QApplication::focusWidget(), form->edKod);

    // F9 runs the import; JPY is skipped without a question (no "Заводить новые").
    asked.messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(asked.messages, (QStringList{QStringLiteral("Сообщение: Импорт курсов завершён успешно")}));
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("USD 2150 1 1/1")}));

    // The layout and the code are kept per user under the form's class.
    form->ComboBoxFun->setCurrentIndex(1);
    form->edKod->setText(QStringLiteral("7"));
    form->done(QDialog::Rejected);
    delete form;
    QPointer<TFormKursImport> again = open();
    EXPECT_EQ(again->ComboBoxFun->currentIndex(), 1);
    EXPECT_EQ(again->edKod->text(), QStringLiteral("7"));
    // No lines: "Для импорта курсов нет информации".
    asked.messages.clear();
    EXPECT_FALSE(again->RunImportExecute());
    EXPECT_EQ(asked.messages, (QStringList{QStringLiteral("Сообщение: Для импорта курсов нет информации")}));
    delete again;
    rsSetRegistryFolder(QString());
}

/*
 * Turns the lines of a rate text into currency rate records inside one transaction. The text is
 * split into lines with tabs widened, and its date line can be read separately. ImportKursLines
 * then runs a TKursImporter, which parses a line, finds its currency, works out the rate against
 * the base currency and adds or updates the record. Answers about unknown currencies live in a
 * TKursImportState passed in by the caller, so they outlast a run until Reset. The headless
 * functions share static lines and state, which ParseLoaderOutput has to fill before an import by
 * code or by name reads them.
 */
#include "rates/ref_rate_import.h"

#include "rates/ref_rates.h"

#include "fw_dm.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "fw_words.h"
#include "reference_pickers.h"

#include <QLocale>
#include <QTextCodec>

namespace {

TKursImportChooser &Chooser()
{
    static TKursImportChooser chooser;
    return chooser;
}

const QString &MessageCaption()
{
    static const QString caption = QStringLiteral("Сообщение");
    return caption;
}

// 1-based position of the first double blank in text, 0 for none.
int DoubleBlank(const QString &text)
{
    return int(text.indexOf(QLatin1String("  "))) + 1;
}

// Compares the first three letters without regard to case, so "Января" gives "01". An unknown word
// gives an empty string, which ReadKursDate treats as a failure.
QString MonthNumber(const QString &word)
{
    static const char *const months[] = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                                         "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
    const QString head = word.left(3);
    // The genitive "Мая" differs from "Май" in its third letter, so the table below would miss it.
    if (head.compare(QStringLiteral("Мая"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("05");
    for (int i = 0; i < 12; ++i) {
        if (head.compare(QString::fromUtf8(months[i]), Qt::CaseInsensitive) == 0)
            return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    }
    return QString();
}

// Takes day.month.year; date is assigned only when the whole text is a valid calendar date and
// stays untouched on failure.
bool TextToDate(const QString &text, TDateTime &date)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    bool okDay = false, okMonth = false, okYear = false;
    const int day = parts[0].trimmed().toInt(&okDay);
    const int month = parts[1].trimmed().toInt(&okMonth);
    int year = parts[2].trimmed().toInt(&okYear);
    if (!okDay || !okMonth || !okYear)
        return false;
    // Goes by the number of digits, not the value: "49" becomes 2049 and "50" becomes 1950, while
    // a four-digit year is kept as written.
    if (parts[2].trimmed().size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate result(year, month, day);
    if (!result.isValid())
        return false;
    date = TDateTime::fromDate(result);
    return true;
}

// One rate line as the layout writes it.
struct TKursLine
{
    QString Kod;
    QString Name;
    QString Rate;
};

// The rate stays raw text so that Run can tell a non-number from a real 0. Kod is filled only in
// the by-code layout; any other layout value is parsed by name.
TKursLine ParseLine(const QString &line, int layout)
{
    TKursLine result;
    if (layout == klByCode) {
        // "00001 Евро  978 3,2510": the double blank is at 1-based position 6 counted from index
        // 5, so the name is the 4 characters from index 6, "Евро". The tail after it is "978
        // 3,2510", giving code "978" and rate "3,2510".
        const int p = DoubleBlank(line.mid(5));
        if (p > 2)
            result.Name = line.mid(6, p - 2);
        // Without a double blank the name stays empty and the code is sought straight from index
        // 5.
        const QString tail = line.mid(p > 0 ? p + 5 : 5).trimmed();
        result.Kod = tail.left(3);
        result.Rate = tail.mid(4, 15).trimmed();
    } else {
        // "1 Евро  3,25" gives p = 2 and q = 7: the name is the 4 characters from index 2, and the
        // rate is whatever follows the double blank. If the first blank already starts the double
        // one, q equals p and the name stays empty.
        const int p = int(line.indexOf(QLatin1Char(' '))) + 1;
        const int q = DoubleBlank(line);
        if (p > 0 && q > p)
            result.Name = line.mid(p, q - p - 1);
        result.Rate = q > 0 ? line.mid(q - 1).trimmed() : QString();
    }
    return result;
}

QString DateTimeText(TDateTime date)
{
    const QDateTime moment = date.toQDateTime();
    if (moment.time() == QTime(0, 0))
        return moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    return moment.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
}

// One run of the import over the lines of a file.
class TKursImporter
{
public:
    // Lines, state and options are held by reference, so they must outlive the importer.
    TKursImporter(const QStringList &lines, int layout, TKursImportState &state, const TKursImportOptions &options)
        : m_lines(lines), m_layout(layout), m_state(state), m_options(options), m_session(options.Session)
    {}

    bool Run();

private:
    // Zero-based, so the rates start on the fifth line by code and on the ninth by name.
    int FirstLine() const { return m_layout == klByCode ? 4 : 8; }
    bool IsEnd(const QString &line) const
    {
        const QString trimmed = line.trimmed();
        if (m_options.Headless && m_layout == klByCode)
            return trimmed.size() < 7;
        return trimmed.isEmpty();
    }
    QString Key(const TKursLine &line) const { return m_layout == klByCode ? line.Kod : line.Name; }
    TObjectID Lookup(const TKursLine &line);
    // The currency of a line with the questions; false when the user cancelled.
    bool FindCurrency(const TKursLine &line, TObjectID &id);
    void FindBaseRate();
    double KursBase(TObjectID currencyId, double rate, int koef);
    void Fill(TpdCurrencyKurs *rate, TObjectID currencyId, double value, int koef);

    const QStringList &m_lines;
    int m_layout;
    TKursImportState &m_state;
    const TKursImportOptions &m_options;
    TDMSession *m_session;
    TObjectID m_baseId;
    // Can be true while m_baseRate is 0, when the base line has a zero or unreadable rate or the
    // currency's Koef is 0; KursBase therefore tests both.
    bool m_baseFound = false;
    double m_baseRate = 0;
};

TObjectID TKursImporter::Lookup(const TKursLine &line)
{
    TFWPtr<TpdCurrency> currency(m_layout == klByCode ? TpdCurrency::CreateByKod(m_session, line.Kod)
                                                      : TpdCurrency::CreateByName(m_session, line.Name));
    return currency->GetID();
}

bool TKursImporter::FindCurrency(const TKursLine &line, TObjectID &id)
{
    // The stored currencies come first; memory and questions matter only for a line whose currency
    // is not among them.
    id = Lookup(line);
    if (!id.isNull())
        return true;
    const QString key = Key(line);
    // kaSkipAll is not reset below, so it silences the questions for all later unknown currencies
    // until the state is reset.
    if (m_state.Answer != kaSkipAll) {
        // A key answered before goes through the kaPick branch, which takes the remembered
        // identifier without asking again.
        if (m_state.Find(key)) {
            m_state.Answer = kaPick;
        } else if (m_options.OfferNew) {
            m_state.Message =
                (m_layout == klByCode ? QStringLiteral("В справочнике валют не найдена валюта с кодом ")
                                      : QStringLiteral("В справочнике валют не найдена валюта с наименованием ")) +
                key;
            m_state.Answer = AskKursImportChoice(m_state);
            if (m_state.Answer == kaSkip) {
                m_state.Remember(key, QStringLiteral("0"));
                m_state.Answer = kaNone;
            }
        } else {
            // With no question allowed and nothing remembered, the kaPick branch leaves id null
            // and Run passes over the line.
            m_state.Answer = kaPick;
        }
    }
    switch (m_state.Answer) {
    case kaPick:
        if (const TZap *zap = m_state.Find(key)) {
            id = StrToID(zap->ID);
        } else if (m_options.OfferNew) {
            TFormTreeNode *node = ReferenceFormServices().FindTreeNode(TpdCurrency::GetTreeNodeID(), QString());
            if (!node)
                throw Exception(QStringLiteral("Не могу найти справочник Валюты - 6009"));
            TSelectParams params;
            params.Session = m_session;
            params.KeyField = QStringLiteral("id;kod");
            params.TreeNode = node;
            // If nothing is selected, id stays null and the key is not remembered: this line is
            // skipped, and the same key on a later line asks again.
            if (SelectFromTreeNode(params)) {
                // Two key fields are requested, so the value may arrive as a list; the identifier
                // is its first element.
                const QVariant first = params.KeyValue.typeId() == QMetaType::QVariantList
                                           ? params.KeyValue.toList().value(0)
                                           : params.KeyValue;
                id = StrToID(Variant::ToString(first));
                m_state.Remember(key, IDToStr(id));
            }
        }
        m_state.Answer = kaNone;
        break;
    case kaCreate:
        if (m_options.OfferNew) {
            TFWPtr<TpdCurrency> currency(TFWObject::Create<TpdCurrency>(m_session));
            if (m_layout == klByCode)
                currency->SetKod(line.Kod);
            currency->SetName(line.Name);
            currency->Save();
            id = currency->GetID();
        }
        m_state.Answer = kaNone;
        break;
    case kaCancel: return false;
    default: break;
    }
    return true;
}

// A pass of its own before the import, because the base currency may stand below lines whose rates
// are to be divided by its rate.
void TKursImporter::FindBaseRate()
{
    m_baseId = StrToID(ReadConstant(m_session, QStringLiteral("BASE_CURRENCY")));
    if (m_baseId.isNull())
        return;
    for (int i = FirstLine(); i < m_lines.size() && !IsEnd(m_lines[i]); ++i) {
        const TKursLine line = ParseLine(m_lines[i], m_layout);
        if (Lookup(line) != m_baseId)
            continue;
        m_baseFound = true;
        TFWPtr<TpdCurrency> base(TPDObject::CreateById<TpdCurrency>(m_session, m_baseId));
        if (base->Koef() != 0)
            m_baseRate = KursRateValue(line.Rate) / base->Koef();
        return;
    }
}

// The rate of one unit divided by the base currency's rate of one unit. With 3.6 for a Koef of 100
// and a base rate of 3, it is 3.6 / 100 / 3 = 0.012. The base currency itself gets 1, and a zero
// Koef gives 0 instead of a division by zero.
double TKursImporter::KursBase(TObjectID currencyId, double rate, int koef)
{
    if (!m_baseId.isNull() && currencyId == m_baseId)
        return 1;
    if (koef == 0)
        return 0;
    // A base rate of 0 in the file divides nothing: the stored one serves.
    if (m_baseFound && m_baseRate != 0)
        return rate / koef / m_baseRate;
    // The file gives no usable base rate, so a stored rate of the base currency is looked up for
    // the import date.
    TDMSession *current = m_session->Context().Work();
    TFWPtr<TpdCurrency> base(TPDObject::CreateById<TpdCurrency>(current, m_baseId));
    TFWPtr<TpdCurrencyKursList> last(
        TpdCurrencyKursList::CreateLastForCurrency(current, base->GetID(), m_options.Date));
    // No stored rate, or a zero one, leaves nothing to divide by.
    if (last->GetCount() == 0 || last->Item(0)->CurrencyKursNDEonItem() == 0)
        return 0;
    return double(fwRoundTo((rate / koef) / last->Item(0)->CurrencyKursNDEonItem(), 5));
}

void TKursImporter::Fill(TpdCurrencyKurs *rate, TObjectID currencyId, double value, int koef)
{
    rate->SetKursTypeKod(m_options.RateKod ? m_options.RateKod() : m_options.CheckKod);
    rate->SetDat(m_options.Date);
    rate->SetKurs(value);
    rate->SetKoef(koef);
    rate->SetCurrencyID(currencyId);
    rate->SetKursBase(KursBase(currencyId, value, koef));
}

// Returning false leaves before Commit, so rates already saved and currencies already created in
// this run are given up with the transaction.
bool TKursImporter::Run()
{
    TTransactionGuard transaction(m_session);
    FindBaseRate();
    // New rates gather here and are stored together after the loop, whereas updated ones are saved
    // as they are met.
    TFWPtr<TpdCurrencyKursList> added(TFWObject::Create<TpdCurrencyKursList>(m_session));
    TFWPtr<TpdCurrencyKurs> probe(TFWObject::Create<TpdCurrencyKurs>(m_session));
    QStringList notNumbers;
    bool yesToAll = false;
    for (int i = FirstLine(); i < m_lines.size() && !IsEnd(m_lines[i]); ++i) {
        const TKursLine line = ParseLine(m_lines[i], m_layout);
        TObjectID currencyId;
        if (!FindCurrency(line, currencyId))
            return false;
        if (currencyId.isNull())
            continue;
        bool isNumber = false;
        const double value = KursRateValue(line.Rate, &isNumber);
        if (!isNumber) {
            // A rate of 0 would turn every conversion of the day into 0.
            notNumbers << m_lines[i].trimmed();
            continue;
        }
        TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(m_session, currencyId));
        TObjectID existing;
        if (!probe->FindOther(m_options.CheckKod, existing, currencyId, m_options.Date)) {
            Fill(TFWObject::Create<TpdCurrencyKurs>(added.get()), currencyId, value, currency->Koef());
            continue;
        }
        // Once "yes to all" has been given, this preset answer updates the remaining existing
        // rates without a question.
        int answer = mrYes;
        if (!yesToAll) {
            const QString text = QStringLiteral("Курс по валюте ") +
                                 (line.Name.isEmpty() ? currency->Name() : line.Name) + QStringLiteral(" на ") +
                                 DateTimeText(m_options.Date) + QStringLiteral(" уже есть в базе, обновить?");
            const int buttons = mbYes | mbNo | mbCancel | (m_layout == klByCode ? mbYesToAll : 0);
            answer = AskUser(MessageCaption(), text, TMsgKind::Confirmation, buttons);
        }
        // Closing the question without an answer counts as cancelling the whole import; "No"
        // merely leaves this rate as it is.
        if (answer == mrCancel || answer == mrNone)
            return false;
        if (answer == mrYesToAll)
            yesToAll = true;
        if (answer != mrYes && answer != mrYesToAll)
            continue;
        TFWPtr<TpdCurrencyKurs> rate(TPDObject::CreateById<TpdCurrencyKurs>(m_session, existing));
        Fill(rate.get(), currencyId, value, currency->Koef());
        if (m_layout == klByCode)
            rate->FindKursType();
        rate->Save();
    }
    added->SaveAll();
    transaction.Commit();
    // Lines without a readable rate do not fail the run; they are listed once the other rates are
    // committed.
    if (!notNumbers.isEmpty())
        ShowUserMessage(MessageCaption(),
                        QStringLiteral("Курс не является числом, строки пропущены:\n") +
                            notNumbers.join(QLatin1Char('\n')),
                        TMsgKind::Warning);
    ShowUserMessage(MessageCaption(), QStringLiteral("Импорт курсов завершён успешно"), TMsgKind::Information);
    return true;
}

// The headless import's lines and state, for the module's life.
QStringList &HeadlessLines()
{
    // Kept between calls because loading the text and importing it are separate steps.
    static QStringList lines;
    return lines;
}

TKursImportState &HeadlessState()
{
    static TKursImportState state;
    return state;
}

// The memory is not cleared here, so a second import of the same loaded text reuses the earlier
// answers. After a failed ParseLoaderOutput there are no lines, and nothing is imported.
bool ImportHeadless(TDMSession *session, int layout, int checkKod, int rateKod, int createNew, TDateTime date)
{
    TKursImportOptions options;
    options.Session = session;
    options.CheckKod = checkKod;
    options.RateKod = [rateKod] { return rateKod; };
    options.OfferNew = createNew != 0;
    options.Date = date;
    options.Headless = true;
    return ImportKursLines(HeadlessLines(), layout, HeadlessState(), options);
}

} // namespace

// --- state ---

void TKursImportState::Reset()
{
    Answer = kaNone;
    Message.clear();
    Memory.clear();
}

// The match is exact, including case, and the first entry wins. The pointer leads into Memory, so
// use it before the next Remember or Reset.
const TZap *TKursImportState::Find(const QString &text) const
{
    for (const TZap &zap : Memory) {
        if (zap.Text == text)
            return &zap;
    }
    return nullptr;
}

void TKursImportState::Remember(const QString &text, const QString &id)
{
    Memory.append(TZap{text, id});
}

void SetKursImportChooser(TKursImportChooser chooser)
{
    Chooser() = std::move(chooser);
}

int AskKursImportChoice(TKursImportState &state)
{
    // The returned button overwrites whatever the chooser itself put into Answer.
    state.Answer = Chooser() ? Chooser()(state) : kaCancel;
    return state.Answer;
}

// --- texts ---

QString KursLineFromOem(const QByteArray &line)
{
    static QTextCodec *const oem = QTextCodec::codecForName("IBM 866");
    QString text = oem ? oem->toUnicode(line) : QString::fromLatin1(line);
    // ParseLine separates columns by a double blank, so a single tab has to become two blanks to
    // count as a separator.
    text.replace(QLatin1Char('\t'), QLatin1String("  "));
    return text;
}

QStringList KursLinesFromOem(const QByteArray &bytes)
{
    QStringList lines;
    QList<QByteArray> raw = bytes.split('\n');
    // A final line break would otherwise add an empty line; empty lines before it are kept, since
    // rows are found by their index.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (QByteArray line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << KursLineFromOem(line);
    }
    return lines;
}

QStringList KursLinesFromText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.replace(QLatin1Char('\t'), QLatin1String("  "));
    }
    return lines;
}

bool ReadKursDate(const QStringList &lines, int layout, TDateTime &date)
{
    // The sixth line holds the date as ten characters from index 2, such as "05.03.2024".
    if (layout == klByName)
        return lines.size() > 5 && TextToDate(lines[5].mid(2, 10), date);
    if (lines.size() < 3)
        return false;
    // For " 05 марта 2024 г." the day is "05" and the rest "марта 2024 г."; the month becomes "03"
    // and the year ends at the next blank, so "05.03.2024" is converted.
    const QString &line = lines[2];
    const QString day = line.mid(1, 3).trimmed();
    const QString rest = line.mid(4).trimmed();
    const int blank = int(rest.indexOf(QLatin1Char(' ')));
    if (blank < 0)
        return false;
    const QString month = MonthNumber(rest.left(blank));
    // The year must be followed by a blank.
    const QString afterMonth = rest.mid(blank + 1);
    // A second blank between month and year puts the blank at 0, and the date is refused.
    const int yearEnd = int(afterMonth.indexOf(QLatin1Char(' ')));
    if (month.isEmpty() || yearEnd <= 0)
        return false;
    return TextToDate(day + QLatin1Char('.') + month + QLatin1Char('.') + afterMonth.left(yearEnd), date);
}

// "1 234,5" gives 1234.5. Empty or unreadable text gives 0 with ok false, so a caller that must
// tell it from a real zero has to pass ok.
double KursRateValue(const QString &text, bool *ok)
{
    QString value = text;
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    value.remove(QLatin1Char(' '));
    bool converted = false;
    const double result = value.isEmpty() ? 0 : QLocale::c().toDouble(value, &converted);
    if (ok)
        *ok = converted;
    return converted ? result : 0;
}

QString BadKursDateText()
{
    return QStringLiteral("Плохой формат даты в файле");
}

bool ImportKursLines(const QStringList &lines, int layout, TKursImportState &state, const TKursImportOptions &options)
{
    // Checked before the run, which opens a transaction on this session at once.
    if (!options.Session)
        throw Exception(QStringLiteral("Не задана сессия импорта курсов"));
    TKursImporter importer(lines, layout, state, options);
    return importer.Run();
}

// --- headless ---

bool ParseLoaderOutput(const QString &text, int layout)
{
    HeadlessLines() = KursLinesFromText(text);
    HeadlessState().Reset();
    TDateTime date;
    // The date serves only as a check of the layout and is then dropped; the import functions take
    // theirs as a parameter.
    if (ReadKursDate(HeadlessLines(), layout == klByName ? klByName : klByCode, date))
        return true;
    ShowUserMessage(MessageCaption(), BadKursDateText(), TMsgKind::Warning);
    HeadlessLines().clear();
    return false;
}

bool ImportLoaderRatesByCode(TDMSession *session, int checkKod, int rateKod, int createNew, TDateTime date)
{
    return ImportHeadless(session, klByCode, checkKod, rateKod, createNew, date);
}

bool ImportLoaderRatesByName(TDMSession *session, int checkKod, int rateKod, int createNew, TDateTime date)
{
    return ImportHeadless(session, klByName, checkKod, rateKod, createNew, date);
}

QStringList LoaderLines()
{
    return HeadlessLines();
}

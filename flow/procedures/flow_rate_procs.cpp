/*
 * Fetches exchange rates and the currency list as XML over HTTP and stores what is new through the
 * job session. A rate procedure works out its range from the last-date constant, asks once for
 * each day or month, and passes the answer to ImportAnswer, which gathers its findings in one
 * TRateRun. Those findings decide whether the last-date constant moves on and whether success is
 * told. The constant is written inside the job step, and the program's own copy of it is refreshed
 * only after RunJobStep has returned true. Rates are stored just for currencies already in the
 * list, so RunCurrencyImport has to fill it first.
 */
#include "procedures/flow_rate_procs.h"

#include "model/flow_http.h"
#include "model/flow_messages.h"
#include "model/flow_pd_update.h"
#include "model/flow_ui.h"
#include "exchange/flow_web_common.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_unit_of_work.h"
#include "rates/ref_currency.h"
#include "rates/ref_rates.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_constants_list.h"
#include "xml/fw_xml.h"

#include <QDate>
#include <QScopeGuard>

#include <cmath>

namespace {

const QString DailyTitle = QStringLiteral("Импорт ежедневных курсов валют");
const QString MonthlyTitle = QStringLiteral("Импорт ежемесячных курсов валют");
const QString ListTitle = QStringLiteral("Загрузка справочника валют");
const QString DailyLastDate = QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT");
const QString MonthlyLastDate = QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT");

// An integer setting: 1 when empty; any other text than an integer raises
// before the run changes or asks anything.
int IntegerSetting(const QString &code)
{
    // Trimming comes before both tests, so " 7 " reads as 7 and a value of blanks gives 1 like an
    // empty one.
    const QString text = GetUserOrConstStr(code).trimmed();
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является целым числом (константа ") + code +
                        QLatin1Char(')'));
    return value;
}

// Unlike IntegerSetting this keeps the text untrimmed, so a constant holding a single space counts
// as set, for instance as a date separator.
QString Setting(const QString &code, const QString &def)
{
    const QString text = GetUserOrConstStr(code);
    return text.isEmpty() ? def : text;
}

struct TRateSettings
{
    int kursKod = 1;
    int kursType = 1;
    QString tagOnDate, root, rate, scale, dateFormat, longFormat;
    QChar separator;

    // Reads all constants at once. The import procedures build this before they show the wait
    // window or start the job step, so an integer constant that cannot be read raises straight to
    // their caller and does not pass through SendFailure.
    explicit TRateSettings(bool monthly)
    {
        kursKod = IntegerSetting(QStringLiteral("KursKod"));
        kursType = IntegerSetting(QStringLiteral("KursType"));
        // Goes between the job's address and the written date: with the defaults, 5 March 2024 is
        // asked for with "?ondate=03/05/2024" after the address.
        tagOnDate = Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_ON_DATE"), QStringLiteral("?ondate="));
        // The root path is the one setting that differs between daily and monthly runs; the others
        // are shared, so changing one of those constants affects both imports.
        root = monthly
                   ? Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_TAG_ROOT"), QStringLiteral("/MonthlyExRates"))
                   : Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_ROOT"), QStringLiteral("/DailyExRates"));
        rate = Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_RATE"), QStringLiteral("Rate"));
        scale = Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_SCALE"), QStringLiteral("Scale"));
        // Taking the first character needs a text that is not empty, which Setting ensures here
        // because its default is "/". Further characters of the constant are ignored.
        separator = Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_DATE_SEPARATOR"), QStringLiteral("/")).at(0);
        dateFormat = Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_DATE_FORMAT"), QStringLiteral("m/d/y"));
        longFormat = Setting(QStringLiteral("SPRSTD_CURRENCY_KURS_LONG_DATE_FORMAT"), QStringLiteral("mm/dd/yyyy"));
    }
};

// What one run has found so far.
struct TRateRun
{
    // The three pointers are borrowed: the procedure that fills the run keeps the settings and the
    // currency list alive until its step ends.
    TDMSession *jobs = nullptr;
    const TRateSettings *settings = nullptr;
    TpdCurrencyList *currencies = nullptr;
    // Set once a currency of an answer is found in the list, even if its rate was stored before.
    // It can therefore be true while added is still 0.
    bool matched = false;
    int added = 0;
    // The date of the node read last, not the latest date seen; lastDateText is the same date as
    // the answer wrote it, kept for messages.
    TDateTime lastDate;
    QString lastDateText;
};

// A linear search with an exact, case-sensitive comparison that gives the first match or null. The
// result points into the list and must not be used after the list is gone.
TpdCurrency *FindCurrency(TpdCurrencyList *list, const QString &kod)
{
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->Item(i)->Kod() == kod)
            return list->Item(i);
    return nullptr;
}

// A whole number of an answer element; anything else raises.
int IntegerText(const QString &text, const QString &element)
{
    // Blanks around the number are accepted, but an empty text or one such as "1.5" raises, with
    // the element's name in the message to show which value was wrong.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является целым числом (") + element +
                        QLatin1Char(')'));
    return value;
}

// The rates of one answer that are not stored yet.
void ImportAnswer(TRateRun &run, const QByteArray &body, const QString &requestDateText)
{
    const TRateSettings &s = *run.settings;
    const TXmlNode document = WebService::LoadAnswer(body);
    // The root path may select several nodes; each brings its own date, and all add to the same
    // run.
    for (const TXmlNode &node : FlowSelectNodes(document, s.root)) {
        const QString dateText = XmlGetAttribute(node, QStringLiteral("Date"));
        const TDateTime date = ParseRateDate(dateText, s.dateFormat, s.separator);
        run.lastDate = date;
        run.lastDateText = dateText;
        const QList<TXmlNode> children = XmlChildElements(node);
        // A node without children means that nothing was published for the date. Raising here ends
        // the whole step, so later days or months of the range are not asked for.
        if (children.isEmpty())
            throw Exception(QStringLiteral("Курсы на дату ") + requestDateText + QStringLiteral(" не найдены"));
        for (int i = 0; i < children.size(); ++i) {
            const TXmlNode &child = children.at(i);
            const QString charCode = XmlGetElementText(child, QStringLiteral("CharCode")).trimmed();
            TpdCurrency *currency = FindCurrency(run.currencies, charCode);
            // A currency missing from the list is passed over without an error; the import does
            // not create currencies.
            if (!currency)
                continue;
            // Set before the test for a stored rate, so that a day whose rates are all present
            // still lets the daily last-date constant move on.
            run.matched = true;
            // The key of a rate is its type, currency and date. This test is what lets a run ask
            // again for a day or month already loaded, as the ranges do for the last stored one,
            // without doubling its rates.
            TFWPtr<TpdCurrencyKursList> existing(
                TpdCurrencyKursList::CreateOnDate(run.jobs, TObjectID::fromInt(s.kursType), currency->GetID(), date));
            if (existing->GetCount() > 0)
                continue;
            const QString rateText = XmlGetElementText(child, s.rate);
            // The percentage counts the children passed, skipped ones included: index 5 of 20
            // gives 25. It stays below 100 in the log of a long answer, since the index starts at
            // 0.
            WebService::Progress(run.jobs->Context(),
                                 QStringLiteral("Импорт курсов валют на ") + dateText + QStringLiteral(". ") +
                                     charCode + QStringLiteral(" Курс ") + rateText,
                                 int(std::lround(i * 100.0 / children.size())), i);
            TFWPtr<TpdCurrencyKurs> kurs(TFWObject::Create<TpdCurrencyKurs>(run.jobs));
            // Loading: the type and its code are taken as the settings give
            // them, not looked up from each other.
            kurs->SetLoading(true);
            kurs->SetCurrencyID(currency->GetID());
            kurs->SetKursTypeKod(s.kursKod);
            kurs->SetKursTypeID(TObjectID::fromInt(s.kursType));
            kurs->SetDat(date);
            kurs->SetKurs(XmlTextToFloat(rateText));
            kurs->SetKoef(IntegerText(XmlGetElementText(child, s.scale), s.scale));
            kurs->SetLoading(false);
            // The object is marked as modified explicitly, after loading is switched off, so that
            // Save does not depend on what the setters did while loading was on.
            kurs->SetModified(true);
            kurs->Save();
            ++run.added;
        }
    }
}

// A common constant written in the job session (committed with its work).
void StoreCommonDate(TDMSession *jobs, const QString &code, TDateTime date)
{
    TFWPtr<TpdConstants> constant(TpdConstants::CreateByKod(jobs, code));
    // The date is kept as text in the form of DateToStr; the next run reads it back with
    // ConstTextToDate to find where to start.
    constant->SetValue(DateToStr(date));
    constant->Save();
}

// The program's copy of the constants learns the value the job session
// committed; the user's own transaction is never committed for it.
void RefreshCommonConstant(const TSessionContext &context, const QString &code, const QString &value)
{
    TpdConstantsList *constants = SessionConstants();
    if (!constants)
        return;
    // The value is already committed by the job session, so the copy is set and then marked as
    // unmodified; otherwise it would look like a change of the user still to be saved. If the copy
    // lacks the constant, the whole set is loaded again through the work session.
    if (TpdConstants *item = constants->Find(code, 0)) {
        item->SetValue(value);
        item->SetModified(false);
    } else if (TDMSession *work = context.Work()) {
        LoadSessionConstants(work);
    }
}

// A success told within the run's transaction.
void NotifySuccess(const QString &title, const QString &text, TObjectID userGroupID)
{
    // Without a user group there is nobody to address a message to, so the success appears as a
    // tray hint instead.
    if (userGroupID.isNull())
        ShowTrayHint(title, text, WebService::InfoIcon);
    else
        SendKorvelMessage(title, text, 0, 0, TDateTime::Now(), userGroupID);
}

// A failure told in the notice transaction of the job step.
void SendFailure(const QString &title, const QString &text, TDateTime date, TObjectID userGroupID)
{
    // Without a user group nothing is sent here; the caller learns of the failure from the
    // procedure's false result.
    if (!userGroupID.isNull())
        SendKorvelMessage(title, text, 1, 0, date, userGroupID);
}

TDateTime Today()
{
    return TDateTime::fromDate(QDate::currentDate());
}

} // namespace

// Walks the format in runs of one letter, compared without regard to case, and the length of a run
// picks the form. With "mm/dd/yyyy" and separator "." 5 March 2024 becomes "03.05.2024": "mm"
// gives 03, each "/" a point, "dd" 05 and "yyyy" 2024.
QString FormatRateDate(TDateTime date, const QString &format, QChar separator)
{
    const QDate day = date.date();
    QString result;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // Quoted text is copied without its quotes, so letters such as "d" inside it are not
        // replaced. If the closing quote is missing, the rest of the format is taken as quoted.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            result += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        int count = 1;
        while (i + count < format.size() && format.at(i + count).toLower() == lower)
            ++count;
        if (lower == QLatin1Char('d')) {
            result += day.toString(count == 1   ? QStringLiteral("d")
                                   : count == 2 ? QStringLiteral("dd")
                                   : count == 3 ? QStringLiteral("ddd")
                                                : QStringLiteral("dddd"));
        } else if (lower == QLatin1Char('m')) {
            result += day.toString(count == 1   ? QStringLiteral("M")
                                   : count == 2 ? QStringLiteral("MM")
                                   : count == 3 ? QStringLiteral("MMM")
                                                : QStringLiteral("MMMM"));
        } else if (lower == QLatin1Char('y')) {
            // One or two letters give a two-digit year, three or more give four digits.
            result += day.toString(count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
        } else if (c == QLatin1Char('/')) {
            result += QString(count, separator);
        } else {
            result += QString(count, c);
        }
        i += count;
    }
    return result;
}

// Only the order of the first d, m and y in the format matters, not how often they are repeated:
// "m/d/y" and "mm/dd/yyyy" both give the order "mdy". With it "03/05/2024" is read as 5 March
// 2024, and with "d/m/y" as 3 May 2024.
TDateTime ParseRateDate(const QString &text, const QString &format, QChar separator)
{
    QString order;
    for (const QChar c : format) {
        const QChar lower = c.toLower();
        if ((lower == QLatin1Char('d') || lower == QLatin1Char('m') || lower == QLatin1Char('y')) &&
            !order.contains(lower))
            order += lower;
    }
    // All three letters must occur. This also ensures that day, month and year are each assigned
    // in the loop below.
    if (order.size() != 3)
        return TDateTime();
    const QStringList parts = text.trimmed().split(separator);
    // The separator must split the text into exactly three parts, so a date followed by a further
    // separated part is refused too.
    if (parts.size() != 3)
        return TDateTime();
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return TDateTime();
        if (order.at(i) == QLatin1Char('d'))
            day = value;
        else if (order.at(i) == QLatin1Char('m'))
            month = value;
        else
            year = parts.at(i).trimmed().size() <= 2 ? value : value + 10000;
    }
    // A year written with more than two characters was raised by 10000 in the loop as a mark that
    // it is complete: "2024" arrives as 12024 and becomes 2024 again, while "24" arrives as 24 and
    // goes through the window.
    if (year >= 10000) {
        year -= 10000;
    } else {
        // Two digits: the year nearest to now within 50 years.
        const int now = QDate::currentDate().year();
        // In 2025 the text "24" first becomes 2024 and stays; "80" becomes 2080, which is above
        // 2075, and turns into 1980. The upper bound belongs to the window, the lower one does
        // not, so "75" remains 2075.
        year += now - now % 100;
        if (year > now + 50)
            year -= 100;
        else if (year <= now - 50)
            year += 100;
    }
    const QDate date(year, month, day);
    // The calendar check comes last and covers parts that are numbers but no date, such as 30
    // February.
    return date.isValid() ? TDateTime::fromDate(date) : TDateTime();
}

// Loads every day from the last stored date up to date. The result is false for an empty address,
// a date before the stored one, a failed request or a failed step.
bool ImportDailyRates(const TSessionContext &context, const QString &url, TDateTime date, TObjectID userGroupID)
{
    if (url.isEmpty())
        return false;
    const TRateSettings settings(false);
    const TDateTime stored = ConstTextToDate(GetConstStr(DailyLastDate), TDateTime());
    // The stored day is asked for again: with 10 May stored and 12 May given, the requests are for
    // the 10th, 11th and 12th. With nothing stored, the given day alone is loaded.
    const QDate start = stored.isEmpty() ? date.date() : stored.date();
    if (date.date() < start)
        return false;
    TDMSession *jobs = context.Job();
    FlowShowWaitWindow();
    // Bound to the scope, so the window is closed on every way out, an exception included.
    const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
    bool storedNew = false;
    const auto step = [&] {
        TFWPtr<TpdCurrencyList> currencies(TPDList::CreateAll<TpdCurrencyList>(jobs, &TpdCurrency::Class()));
        TRateRun run;
        run.jobs = jobs;
        run.settings = &settings;
        run.currencies = currencies.get();
        for (QDate day = start; day <= date.date(); day = day.addDays(1)) {
            const QString dateText = FormatRateDate(TDateTime::fromDate(day), settings.longFormat, settings.separator);
            const TFlowHttpReply reply = FlowHttpGet(url + settings.tagOnDate + dateText);
            // A failed request leaves before the constant is written, so the next run starts again
            // from the same stored day.
            if (!reply.Ok())
                return false;
            ImportAnswer(run, reply.body, dateText);
        }
        // The constant takes the date asked for, not the one in the answer. It stays as it was if
        // no known currency was found, if the last date could not be read, or if it already holds
        // that day.
        if (run.matched && run.lastDate.value() > 0 && (stored.isEmpty() || stored.date() != date.date())) {
            StoreCommonDate(jobs, DailyLastDate, date);
            storedNew = true;
        }
        // A repeated run that finds all rates stored tells nothing.
        if (run.added > 0)
            NotifySuccess(DailyTitle,
                          QStringLiteral("Курсы на дату ") + run.lastDateText + QStringLiteral(" успешно загружены."),
                          userGroupID);
        return true;
    };
    if (!RunJobStep(jobs, step, [&](const Exception &e) {
            SendFailure(DailyTitle, QStringLiteral("Ошибка импорта курсов валют. ") + e.message(), date, userGroupID);
        }))
        return false;
    // Done after the step because the program's copy must not run ahead of the database if the
    // job's work is rolled back.
    if (storedNew)
        RefreshCommonConstant(context, DailyLastDate, DateToStr(date));
    return true;
}

// Uses the program's working date as the end of the range; the parameters marked unused keep the
// signature shared by the job procedures.
bool RunCurrencyRatesImportDailyWorkDat(const TSessionContext &context, const QString &url, const QString &path,
                                        const QString &params, TObjectID userGroupID, TObjectID mailExportID,
                                        int onlyError)
{
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    return ImportDailyRates(context, url, GetDateWork(), userGroupID);
}

// The same import, but with the computer's calendar date as its end, whatever working date is set.
bool RunCurrencyRatesImportDailySystemDat(const TSessionContext &context, const QString &url, const QString &path,
                                          const QString &params, TObjectID userGroupID, TObjectID mailExportID,
                                          int onlyError)
{
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    return ImportDailyRates(context, url, Today(), userGroupID);
}

// Works by whole months. Unlike the daily import, it moves its constant only when rates were
// added, and it tells of success after the step.
bool RunCurrencyRatesImportMonthly(const TSessionContext &context, const QString &url, const QString &path,
                                   const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    if (url.isEmpty())
        return false;
    const TRateSettings settings(true);
    const TDateTime stored = ConstTextToDate(GetConstStr(MonthlyLastDate), TDateTime());
    const QDate from = stored.isEmpty() ? QDate::currentDate() : stored.date();
    const QDate current(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // Both ends are set to the first of their month so that the comparison and the steps by month
    // are exact: with 1 March stored and today 20 May, the requests are for 1 March, 1 April and 1
    // May.
    QDate month(from.year(), from.month(), 1);
    if (month > current)
        return false;
    TDMSession *jobs = context.Job();
    FlowShowWaitWindow();
    const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
    QString storedText;
    bool added = false;
    QString addedDate;
    const auto step = [&] {
        TFWPtr<TpdCurrencyList> currencies(TPDList::CreateAll<TpdCurrencyList>(jobs, &TpdCurrency::Class()));
        TRateRun run;
        run.jobs = jobs;
        run.settings = &settings;
        run.currencies = currencies.get();
        for (; month <= current; month = month.addMonths(1)) {
            const QString dateText =
                FormatRateDate(TDateTime::fromDate(month), settings.longFormat, settings.separator);
            const TFlowHttpReply reply = FlowHttpGet(url + settings.tagOnDate + dateText + QStringLiteral("&period=1"));
            if (!reply.Ok())
                return false;
            ImportAnswer(run, reply.body, dateText);
        }
        // The constant follows the last answer: a date of 15 May is stored as 1 May. If nothing
        // was added it keeps its value, and the next run asks for the same months again.
        if (run.added > 0 && run.lastDate.value() > 0) {
            const QDate last = run.lastDate.date();
            const TDateTime first = TDateTime::fromDate(QDate(last.year(), last.month(), 1));
            StoreCommonDate(jobs, MonthlyLastDate, first);
            storedText = DateToStr(first);
        }
        // The run ends with the step, so what the notice needs is copied to variables outside it.
        added = run.added > 0;
        addedDate = run.lastDateText;
        return true;
    };
    if (!RunJobStep(jobs, step, [&](const Exception &e) {
            SendFailure(MonthlyTitle, QStringLiteral("Ошибка импорта курсов валют. ") + e.message(), Today(),
                        userGroupID);
        }))
        return false;
    // Told once the rates are committed.
    if (added && !userGroupID.isNull())
        ShowTrayHint(MonthlyTitle, QStringLiteral("Курсы на дату ") + addedDate + QStringLiteral(" успешно загружены."),
                     WebService::InfoIcon);
    // A text is present only if the step wrote the constant, so an unchanged constant causes no
    // refresh.
    if (!storedText.isEmpty())
        RefreshCommonConstant(context, MonthlyLastDate, storedText);
    return true;
}

// Fills the currency list from one answer. New codes are added and incomplete entries completed,
// while entries that are already complete keep their values.
bool RunCurrencyImport(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                       TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    if (url.isEmpty())
        return false;
    TDMSession *jobs = context.Job();
    FlowShowWaitWindow();
    const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
    // Asked for before the step starts, so a failed request returns without any work in the job
    // session.
    const TFlowHttpReply reply = FlowHttpGet(url);
    if (!reply.Ok())
        return false;
    const auto step = [&] {
        const TXmlNode document = WebService::LoadAnswer(reply.body);
        for (const TXmlNode &node : FlowSelectNodes(document, QStringLiteral("/DailyExRates"))) {
            const QList<TXmlNode> children = XmlChildElements(node);
            if (children.isEmpty())
                throw Exception(QStringLiteral("Коды валют не найдены"));
            for (const TXmlNode &child : children) {
                // The numbers are read before the currency is looked up, so an unreadable one
                // stops the load even if its currency would have been left alone.
                const int numCode =
                    IntegerText(XmlGetElementText(child, QStringLiteral("NumCode")), QStringLiteral("NumCode"));
                const QString charCode = XmlGetElementText(child, QStringLiteral("CharCode")).trimmed();
                const int scale =
                    IntegerText(XmlGetElementText(child, QStringLiteral("Scale")), QStringLiteral("Scale"));
                const QString name = XmlGetElementText(child, QStringLiteral("Name")).trimmed();
                TFWPtr<TpdCurrency> currency(TpdCurrency::CreateByKod(jobs, charCode));
                if (currency->HasID()) {
                    // An entry counts as complete when it has a name that is not just its code and
                    // a digital code other than 0. A currency "USD" also named "USD" is therefore
                    // filled in from the answer.
                    if (!currency->Name().isEmpty() && currency->KodDigital() != 0 &&
                        currency->Name() != currency->Kod())
                        continue;
                } else {
                    currency->SetKod(charCode);
                }
                currency->SetName(name);
                currency->SetKodDigital(numCode);
                currency->SetKoef(scale);
                currency->Save();
            }
        }
        NotifySuccess(ListTitle, QStringLiteral("Справочник валют успешно загружен."), userGroupID);
        return true;
    };
    return RunJobStep(jobs, step, [&](const Exception &e) {
        SendFailure(ListTitle, QStringLiteral("Ошибка загрузки справочника валют. ") + e.message(), TDateTime::Now(),
                    userGroupID);
    });
}

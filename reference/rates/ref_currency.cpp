/*
 * Loads currencies and does the rounding, wording and exchange rate arithmetic for them. A
 * TpdCurrency holds the fields and the calculations; its queries go through CurrencyMapper to the
 * TSQLpdCurrency of the session, so the object must be able to reach one. Loading by code or name
 * takes two steps in a fixed order: a Select call on the mapper, then FetchObject. The session
 * constants CURRENCY and BASE_CURRENCY hold the identifiers of the national and the base currency.
 */
#include "rates/ref_currency.h"

#include "fw_ptr.h"
#include "fw_services.h"
#include "db/db_datetime.h"
#include "fw_words.h"
#include "script/script_functions.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <cmath>

namespace {

TObjectID ConstantID(TDMSession *session, const char *name)
{
    return StrToID(ReadConstant(session, QString::fromLatin1(name)));
}

// The session hands out a general mapper, so the cast checks that it is the currency one. A
// missing session or a different mapper throws instead of returning null, and callers use the
// result unchecked.
TSQLpdCurrency *CurrencyMapper(TFWObject *object)
{
    TDMSession *session = FindSession(object);
    if (!session)
        throw Exception(QStringLiteral("TpdCurrency: no Session assigned!"));
    auto *mapper = dynamic_cast<TSQLpdCurrency *>(session->GetDMObjectForClass(&TpdCurrency::Class()));
    if (!mapper)
        throw Exception(QStringLiteral("Interface not supported"));
    return mapper;
}

// Exactly one character, in either case; an empty or longer value is no match.
bool IsLetter(const QString &value, QChar upper)
{
    return value.size() == 1 && value.at(0).toUpper() == upper;
}

// The numbers of one group (0 .. 999) in Russian words, each word with its
// trailing blank: feminine units for the thousands and the hundredths.
QString GroupWords(int number, bool feminine)
{
    if (number <= 0)
        return QString();
    if (!feminine)
        return TriadToWords(number, 1, false);
    // The thousands group writes its units feminine; its scale word is cut off.
    static const char *const thousand[] = {"тысяча ", "тысячи ", "тысяч "};
    // Lengths are counted after fromUtf8, in characters, because a Cyrillic letter takes two bytes
    // in the literal. For 2 the words "две тысячи " lose the 7 characters of "тысячи " and leave
    // "две ".
    const QString words = TriadToWords(number, 2, false);
    return words.left(words.size() - QString::fromUtf8(thousand[WordForm(number) - 1]).size());
}

// The text called form3 is the one for WordForm's result 2; any result other than 1 and 2 takes
// form5.
QString FormOf(qint64 number, const QString &form1, const QString &form3, const QString &form5)
{
    const int form = WordForm(number);
    return form == 1 ? form1 : (form == 2 ? form3 : form5);
}

} // namespace

// --- TpdCurrency ---

QString TpdCurrency::CurrencyType() const
{
    // The letters are Cyrillic, so a Latin H in the field does not match. ToBase is looked at only
    // when neither letter is set.
    const bool nde = IsLetter(m_nde, QChar(0x041D));  // Н
    const bool base = IsLetter(m_base, QChar(0x0411)); // Б
    if (nde && base)
        return QStringLiteral("Н,Б");
    if (nde)
        return QStringLiteral("Н");
    if (base)
        return QStringLiteral("Б");
    if (m_toBase == 1)
        return QStringLiteral("Пересчёт к базовой");
    return QString();
}

QString TpdCurrency::FullName() const
{
    return HasID() ? Kod() + QStringLiteral(" - ") + m_name : QString();
}

TpdCurrency *TpdCurrency::CreateNational(TDMSession *session)
{
    return CreateById<TpdCurrency>(session, ConstantID(session, "CURRENCY"));
}

TpdCurrency *TpdCurrency::CreateByKod(TFWObject *parent, const QString &kod)
{
    // The owning pointer frees the object if the load throws; release then hands it to the caller.
    // The result of the load is not looked at, so an unknown code still yields an object, not
    // null.
    auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(parent));
    currency->LoadByKod(kod);
    return currency.release();
}

TpdCurrency *TpdCurrency::CreateByName(TFWObject *parent, const QString &text)
{
    auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(parent));
    CurrencyMapper(currency.get())->SelectByName(text);
    currency->GetDMInterface()->FetchObject(currency.get());
    return currency.release();
}

bool TpdCurrency::KodExists(TDMSession *session, const QString &kod, TObjectID id)
{
    return CurrencyMapper(session)->KodExists(kod, id);
}

bool TpdCurrency::LoadByKod(const QString &kod)
{
    CurrencyMapper(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

double TpdCurrency::RoundSum(double value) const
{
    if (!HasID())
        return value;
    return double(fwRoundTo(value, m_roundTo));
}

// For a positive value, counts the whole steps and adds one more when the remainder reaches half a
// step. With a step of 0.05, the value 12.37 becomes 1237 by step 5: 247 steps make 1235, the
// remainder 2 is under 2.5, and the result is 12.35; 12.38 leaves 3 and gives 12.4.
double TpdCurrency::RoundSumByStep(bool plain, double value) const
{
    if (!HasID())
        return value;
    if (plain || m_roundBound == 0)
        return RoundSum(value);
    double step = value > m_roundBound ? m_roundD2 : m_roundD1;
    double scaled = value;
    double scale = 1;
    // A step with a fraction is made whole together with the value; the
    // tolerance keeps 0.1 * 10 from looking fractional, the bound keeps a
    // step like 1e-20 from looping.
    for (int i = 0; i < 12 && step - std::trunc(step) > 1e-9; ++i) {
        step *= 10;
        scaled *= 10;
        scale *= 10;
    }
    // A step of 0 means rounding to whole units, and must be caught before the division by step.
    if (step == 0)
        return double(fwRoundTo(value, 0));
    // Removes the binary noise of the multiplications. Without it a remainder of 2.4999999999 in
    // place of 2.5 would fall below half of step 5 and be rounded down.
    step = std::round(step * 1e6) / 1e6;
    scaled = std::round(scaled * 1e6) / 1e6;
    double m = std::trunc(scaled / step) * step;
    const double remainder = scaled - m;
    if (!(step / 2 > remainder))
        m += step;
    return m / scale;
}

TDateTime TpdCurrency::GetNextKursDate(TObjectID kursTypeId)
{
    return CurrencyMapper(this)->NextKursDate(GetID(), kursTypeId);
}

double TpdCurrency::GetCourseFromDb(int, TDateTime date)
{
    return CurrencyMapper(this)->CourseFromDb(GetID(), date);
}

double TpdCurrency::GetCourse(int typeCode, TDateTime date)
{
    // Rates are counted in the national currency, so its own rate is 1 and needs no rate query.
    if (!HasID() || GetID() == ConstantID(GetSession(), "CURRENCY"))
        return 1;
    return GetCourseFromDb(typeCode, date);
}

double TpdCurrency::GetCourseToBase(int typeCode, TDateTime date)
{
    TDMSession *session = GetSession();
    double result = CurrencyMapper(this)->BaseCourse(GetID(), date);
    // The national currency gets the inverse of the base currency's rate: a rate of 80 gives
    // 0.0125. If that rate is 0, the value read by BaseCourse stays.
    if (GetID() == ConstantID(session, "CURRENCY")) {
        auto base = MakeOwned(CreateById<TpdCurrency>(session, ConstantID(session, "BASE_CURRENCY")));
        const double course = base->GetCourseFromDb(typeCode, date);
        if (course != 0)
            result = 1 / course;
    }
    return result;
}

double TpdCurrency::GetCrossCourse(TpdCurrency *other, int typeCode, TDateTime date)
{
    if (other->GetID() == GetID())
        return 1;
    const double q = other->GetCourse(typeCode, date);
    // Both rates are in the national currency: 90 against 45 gives 2. A missing rate of other
    // gives 0.
    return q == 0 ? 0 : GetCourse(typeCode, date) / q;
}

QString TpdCurrency::SumInWords(double sum, bool bracket, bool english, const QString &delimiter,
                                bool showZero) const
{
    return PSumToText(sum, m_roundTo, m_inword1, m_inword3, m_inword5, m_inword1_100, m_inword3_100, m_inword5_100,
                      bracket, english, delimiter, showZero);
}

// Splits the fixed-point raw value by whole division, from trillions down. 1234.56 has the raw
// value 12345600: the thousands take 1, the units 234, and the remaining 5600 gives 56 hundredths.
// Anything past the second decimal is cut, not rounded, and the digits of a negative amount are
// replaced by zero.
QString TpdCurrency::CurrToWords(TObjectID amount, bool hundredthsAsDigits) const
{
    static constexpr qint64 unit = TObjectID::Scale;
    static constexpr qint64 groups[] = {1000000000000LL * unit, 1000000000LL * unit, 1000000LL * unit, 1000LL * unit};
    qint64 rest = amount.raw() < 0 ? 0 : amount.raw();
    QString text;
    for (int i = 0; i < 4; ++i) {
        const qint64 value = rest / groups[i];
        if (value > 0)
            text += TriadToWords(int(value % 1000), 5 - i, false);
        rest -= value * groups[i];
    }
    const qint64 units = rest / unit;
    rest -= units * unit;
    // Without units, as in 1000 or 0, the currency name still follows, in its Inword5 form.
    if (units > 0)
        text += GroupWords(int(units), false) + FormOf(units, m_inword1, m_inword3, m_inword5);
    else
        text += m_inword5;

    const int hundredths = int(rest / 100);
    QString cents;
    // The digit form writes zero hundredths as 00; in words they are left out together with their
    // name.
    if (hundredthsAsDigits) {
        cents = QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0')) + QLatin1Char(' ')
                + FormOf(hundredths, m_inword1_100, m_inword3_100, m_inword5_100);
    } else if (hundredths > 0) {
        cents = GroupWords(hundredths, true) + FormOf(hundredths, m_inword1_100, m_inword3_100, m_inword5_100);
    }
    text += QLatin1Char(' ') + cents;
    if (amount.raw() < unit)
        text.prepend(QStringLiteral(" ноль "));
    return text.left(1).toUpper() + text.mid(1, 256);
}

QString TpdCurrency::NumberWithUnitName(double number) const
{
    QString form;
    // A number with a fraction, such as 2.5, takes Inword5, because WordForm works on whole
    // numbers.
    if (number != std::trunc(number))
        form = m_inword5;
    else
        form = FormOf(qint64(std::fabs(number)), m_inword1, m_inword3, m_inword5);
    // Fifteen significant digits hide binary noise, so 0.1 prints as 0.1; from 1e15 on the output
    // turns to exponent form.
    return QString::number(number, 'g', 15) + form;
}

// --- TpdCurrencyList ---

TpdCurrencyList *TpdCurrencyList::CreateModel(TFWObject *parent)
{
    return CreateListFromMapper<IDMCurrency, TpdCurrencyList>(parent, &TpdCurrency::Class(),
                                                              [](IDMCurrency *dm) { dm->SelectModel(); });
}

TpdCurrencyList *TpdCurrencyList::CreateExcluding(TFWObject *parent, const QString &idList)
{
    return CreateListFromMapper<IDMCurrency, TpdCurrencyList>(
        parent, &TpdCurrency::Class(), [&](IDMCurrency *dm) { dm->SelectExcluding(idList); });
}

// --- TSQLpdCurrency ---

TSQLpdCurrency::TSQLpdCurrency(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("currency"), QStringLiteral("currency_id"), &TpdCurrency::staticMetaObject)
{
    const QMetaObject *pd = &TpdCurrency::staticMetaObject;
    auto column = [&](const char *property, const char *name, int size, int scale = 0) {
        // CreateSyncedParam takes the scale before the size, the other way round from this helper.
        CreateSyncedParam(pd, QString::fromLatin1(property), scale, size, QString(), QString::fromLatin1(name));
    };
    column("Kod", "kod", 3);
    column("Name", "name", 250);
    column("KodDigital", "kod_digital", 3);
    column("Inword1", "inword1", 20);
    column("Inword3", "inword3", 20);
    column("Inword5", "inword5", 20);
    column("Inword1_100", "inword1_100", 20);
    column("Inword3_100", "inword3_100", 20);
    column("Inword5_100", "inword5_100", 20);
    column("InwordSum", "inwordsum", 20);
    column("InwordSum_100", "inwordsum_100", 20);
    column("Nde", "nde", 1);
    column("Base", "base", 1);
    column("ToBase", "tobase", 1);
    column("RoundTo", "round_to", 2);
    column("Koef", "koef", 9);
    column("IsModel", "is_model", 1);
    column("RoundD1", "round_d1", 18, 6);
    column("RoundD2", "round_d2", 18, 6);
    column("RoundBound", "round_bound", 18);
    column("Owner", "owner", 32);
}

void TSQLpdCurrency::SelectModel()
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where is_model = 1"), {});
}

void TSQLpdCurrency::SelectExcluding(const QString &idList)
{
    // The list is built into the statement: only identifiers may pass.
    QStringList ids;
    // The brackets are optional: "(3, 7,)" and "3,7" both end up as not in (3,7).
    QString inner = idList.trimmed();
    if (inner.startsWith(QLatin1Char('(')) && inner.endsWith(QLatin1Char(')')))
        inner = inner.mid(1, inner.size() - 2);
    for (const QString &part : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = part.trimmed();
        if (id.isEmpty())
            continue;
        bool ok = false;
        id.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Недопустимый список идентификаторов: ") + idList);
        ids << id;
    }
    // SQL does not accept an empty in list, so 0 takes its place.
    if (ids.isEmpty())
        ids << QStringLiteral("0");
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where currency_id not in (") + ids.join(QLatin1Char(','))
                   + QLatin1Char(')'),
               {});
}

void TSQLpdCurrency::SelectByName(const QString &text)
{
    QStringList columns{QStringLiteral("name"),        QStringLiteral("inword1"),     QStringLiteral("inword3"),
                        QStringLiteral("inword5"),     QStringLiteral("inword1_100"), QStringLiteral("inword3_100"),
                        QStringLiteral("inword5_100")};
    // The seven conditions share the one parameter :name. The database upper-cases the columns and
    // UpperCp1251 the text; both are needed for letter case not to matter.
    for (QString &column : columns)
        column = QStringLiteral("upper(") + column + QStringLiteral(") = :name");
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where ") + columns.join(QStringLiteral(" or ")),
               {{QStringLiteral("name"), UpperCp1251(text)}});
}

TDateTime TSQLpdCurrency::NextKursDate(TObjectID currencyId, TObjectID kursTypeId)
{
    const QVariant last = SelectValue(this,
                                      QStringLiteral("select max(dat) from currency_kurs where currency_id = :currency_id "
                                                     "and kurs_type_id = :kurs_type_id"),
                                      {{QStringLiteral("currency_id"), IDValue(currencyId)},
                                       {QStringLiteral("kurs_type_id"), IDValue(kursTypeId)}});
    const TDateTime date = last.isNull() ? TDateTime() : TDBDateTimeValue(last);
    // Dropping the time of day makes a last rate at 45000.6 give 45001, the start of the next day.
    // Without a rate of that type max(dat) is null, and today is returned.
    if (date.value() > 0)
        return TDateTime(std::floor(date.value()) + 1);
    return TDate::Today();
}

double TSQLpdCurrency::CourseFromDb(TObjectID currencyId, TDateTime date)
{
    const QVariant course = SelectValue(this, QStringLiteral(" select course from GetCourse (:currency_id, :dat)"),
                                        {{QStringLiteral("currency_id"), IDValue(currencyId)},
                                         {QStringLiteral("dat"), QVariant::fromValue(date)}});
    // A missing rate reads as 0, which GetCrossCourse and GetCourseToBase test before dividing.
    return course.isNull() ? 0 : course.toDouble();
}

double TSQLpdCurrency::BaseCourse(TObjectID currencyId, TDateTime date)
{
    const QVariant last = SelectValue(this,
                                      QStringLiteral(" select MAX(dat) from currency_kurs  where currency_id = :currency_id "
                                                     "and dat <= :dat"),
                                      {{QStringLiteral("currency_id"), IDValue(currencyId)},
                                       {QStringLiteral("dat"), QVariant::fromValue(date)}});
    if (last.isNull())
        return 0;
    // dat is compared for equality here, so the date found above is passed, not the one asked for:
    // with rates on days 1 and 10, day 12 reads the row of day 10.
    const QVariant base = SelectValue(this,
                                      QStringLiteral(" select kurs_base from currency_kurs  where currency_id = "
                                                     ":currency_id and dat = :dat"),
                                      {{QStringLiteral("currency_id"), IDValue(currencyId)},
                                       {QStringLiteral("dat"), QVariant::fromValue(TDBDateTimeValue(last))}});
    return base.isNull() ? 0 : base.toDouble();
}

// --- free functions ---

double RoundToDigits(int digits, double value)
{
    return double(fwRoundTo(value, digits));
}

double CalcCourseRatio(TDMSession *session, double x, double y)
{
    const bool reverse = ReadConstant(session, QStringLiteral("USE_REVERSE_COURSE")).trimmed() == QLatin1String("1");
    if (reverse)
        return x == 0 ? 0 : y / x;
    return y == 0 ? 0 : x / y;
}

double CalcCourseOrOne(double x, double y)
{
    // This test comes first, so X = 1 returns Y even when Y is 0. Otherwise 90 and 45 give 2, and
    // 90 and 0 give 1.
    if (x == 1)
        return y;
    if (y != 0)
        return x / y;
    return 1;
}

// --- script functions ---

TFunctionsCurrency::TFunctionsCurrency()
{
    AddMethod(QStringLiteral("function RoundCur(e: Extended, CurrencyID: String): Extended"),
              QStringLiteral("Korvel"), QStringLiteral("Округление по валюте"));
    AddMethod(QStringLiteral("function RoundCurDigit(e: Extended, CurrencyID: String, TypeOpl: integer = 0): Extended"),
              QStringLiteral("Korvel"), QStringLiteral("Округление по валюте по цифрам"));
}

TScriptValue TFunctionsCurrency::CallMethod(const QString &upperName, TScriptArgs &a)
{
    const bool plainRound = upperName == QLatin1String("ROUNDCUR");
    if (!plainRound && upperName != QLatin1String("ROUNDCURDIGIT"))
        return TScriptModule::CallMethod(upperName, a);
    TDMSession *session = ScriptSession();
    if (!session)
        throw Exception(QStringLiteral("TpdCurrency: no Session assigned!"));
    const double value = a[0]->toDouble();
    auto currency = MakeOwned(TPDObject::CreateById<TpdCurrency>(session, StrToID(a[1]->toString())));
    // A TypeOpl other than 0 selects plain rounding to RoundTo places; the default 0 rounds by
    // steps.
    return TScriptValue(plainRound ? currency->RoundSum(value) : currency->RoundSumByStep(a[2]->toInt() != 0, value));
}

namespace {

std::shared_ptr<TFunctionsCurrency> &CurrencyScripts()
{
    // Built on first use and returned by reference, so registering and unregistering work on the
    // same pointer.
    static std::shared_ptr<TFunctionsCurrency> module;
    return module;
}

} // namespace

void RegisterCurrencies()
{
    RegisterPDClass(TpdCurrency::Class(), TpdCurrency::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdCurrency::Class(), TSQLpdCurrency::Class());
    if (!CurrencyScripts()) {
        CurrencyScripts() = std::make_shared<TFunctionsCurrency>();
        RegisterScriptModule(CurrencyScripts());
    }
}

void UnregisterCurrencyScripts()
{
    if (CurrencyScripts()) {
        // Must precede reset, which clears the pointer passed here. The class registrations stay,
        // and a later RegisterCurrencies creates a new module.
        UnregisterScriptModule(CurrencyScripts().get());
        CurrencyScripts().reset();
    }
}

/*
 * Gives typed access to finance settings that are stored as text under constant codes. Flags,
 * numbers, dates and plain identifiers are converted on each read, while article identifiers go
 * through the session value cache and articles and accounts through the constant-object calls. The
 * macros generate the public functions from a name and a code, and the helpers in the unnamed
 * namespace do the work. Setters pass through the same text forms that the getters parse, so a
 * change to one conversion needs a matching change in its partner.
 */
#include "fin_settings.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "fw_dm.h"
#include "shell_constants_list.h"
#include "shell_session.h"

#include <QLocale>

#include <cmath>

namespace {

// Indication of the common rows of the constants table.
constexpr int CommonValue = 0;

// The text for "on" is -1, which FinSettingToBool reads as true because it accepts any non-zero
// whole number.
QString FlagText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Goes through GetConstValue on each call, so nothing is kept here between reads. Empty text
// converts to false.
bool ReadFlag(const char *code)
{
    return FinSettingToBool(GetConstValue(QLatin1String(code)));
}

void WriteFlag(const char *code, bool value)
{
    SetConstValue(QLatin1String(code), FlagText(value));
}

// Text that is not a whole number comes back as 0, so a caller cannot tell it from a stored 0.
int ReadInt(const char *code)
{
    return FinSettingToInt(GetConstValue(QLatin1String(code)));
}

void WriteInt(const char *code, int value)
{
    SetConstValue(QLatin1String(code), QString::number(value));
}

// Reads the constant afresh, unlike CachedId, which keeps the text in the session.
TObjectID ReadId(const char *code)
{
    return ConstTextToId(GetConstValue(QLatin1String(code)));
}

// A whole identifier; the empty value for 0 would delete the row, which
// reads the same.
void WriteId(const char *code, TObjectID value)
{
    // The value makes a round trip through text and the reading conversion, so what is stored has
    // the same form that ReadId would produce.
    SetConstValue(QLatin1String(code), IDToStr(ConstTextToId(IDToStr(value))));
}

// The identifier of an object key as the session value cache holds it: the
// common value read once per session, as the object reads do, so that the
// identifier and an object read later in the session agree.
TObjectID CachedId(const char *code)
{
    const QString key = QLatin1String(code);
    // An empty cached text counts as "not read yet" and leads to the constants table.
    QString text = SessionValue(key);
    if (text.isEmpty()) {
        // The lookup asks for the common row directly instead of calling GetConstValue as the
        // plain settings do. Without a constants object the text stays empty and is converted like
        // a missing value.
        const QString stored = SessionConstants() ? SessionConstants()->GetValue(key, CommonValue) : QString();
        // The identifier is normalised before it is cached, so later reads parse the same clean
        // form whatever the stored text looked like.
        text = IDToStr(ConstTextToId(stored));
        SetSessionValue(key, text);
    }
    return ConstTextToId(text);
}

// A caller without a session of its own reads in the program's session.
TDMSession *SessionOrMain(TDMSession *session)
{
    // The object reads and writes need a real session, so a null argument is replaced here, before
    // it reaches GetConstObject or SetConstObject.
    return session ? session : MainSession;
}

TpdBalanceArticle *CachedAccount(TDMSession *session, const char *code)
{
    // The cast relies on the class passed in the same call: the two must be changed together.
    return static_cast<TpdBalanceArticle *>(
        GetConstObject(SessionOrMain(session), QLatin1String(code), TpdBalanceArticle::Class()));
}

void StoreObject(TDMSession *session, const char *code, const TPDObject *object)
{
    // Writes go through the constant-object call and not through WriteId, because the session's
    // cached entry and the object already handed out have to follow the new value.
    SetConstObject(SessionOrMain(session), QLatin1String(code), object);
}

} // namespace

// --- conversions ---

bool FinSettingToBool(const QString &text)
{
    // The number is tried first, then the word: "2" and " TRUE " are on, while "0", "False", "1.5"
    // and empty text are off.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (ok)
        return number != 0;
    return trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

int FinSettingToInt(const QString &text)
{
    bool ok = false;
    // The conversion takes whole numbers only: " 12 " gives 12, while "2.0" and a number too large
    // for int give 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

double FinSettingToFloat(const QString &text)
{
    // Either separator reads, so that a value written on a workstation with
    // a comma reads the same everywhere; a group separator is not accepted.
    QString normal = text.trimmed();
    // A comma is taken as the decimal sign, so "18,5" gives 18.5 and "1,234" gives 1.234. Text
    // with both signs, such as "1,234.5", ends up with two points, fails to parse and reads as 0.
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normal, &ok);
    // Infinity and NaN can parse successfully, so they are turned into 0 here and cannot spread
    // into later sums.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString FinSettingFloatText(double value)
{
    // Fifteen significant digits drop binary noise: 0.1 + 0.2 is written as "0.3". The C locale
    // writes a point whatever the workstation uses, which FinSettingToFloat reads back.
    return QLocale::c().toString(value, 'g', 15);
}

// The read and the write of one key, by the constant's code.
#define FIN_ARTICLE_SETTING(Name, Code)                                                                                \
    TObjectID Get##Name##Id(TDMSession *)                                                                              \
    {                                                                                                                  \
        return CachedId(Code);                                                                                         \
    }                                                                                                                  \
    TpdArticle *Get##Name(TDMSession *session)                                                                         \
    {                                                                                                                  \
        return static_cast<TpdArticle *>(                                                                              \
            GetConstObject(SessionOrMain(session), QLatin1String(Code), TpdArticle::Class()));                         \
    }                                                                                                                  \
    void Set##Name(TDMSession *session, const TPDObject *article)                                                      \
    {                                                                                                                  \
        StoreObject(session, Code, article);                                                                           \
    }
// Accounts get no identifier getter, unlike articles. The setter takes the account type itself, so
// the compiler rejects other objects.
#define FIN_ACCOUNT_SETTING(Name, Code)                                                                                \
    TpdBalanceArticle *Get##Name(TDMSession *session)                                                                  \
    {                                                                                                                  \
        return CachedAccount(session, Code);                                                                           \
    }                                                                                                                  \
    void Set##Name(TDMSession *session, const TpdBalanceArticle *account)                                              \
    {                                                                                                                  \
        StoreObject(session, Code, account);                                                                           \
    }
// The session parameter is left unnamed because the constant is read without it. The read half is
// separate so that FIN_FLAG_SETTING can build on it.
#define FIN_FLAG_READ(Name, Code)                                                                                      \
    bool Get##Name(TDMSession *)                                                                                       \
    {                                                                                                                  \
        return ReadFlag(Code);                                                                                         \
    }
// Expands to a getter and a setter that share one code, so the pair cannot drift apart to
// different keys.
#define FIN_FLAG_SETTING(Name, Code)                                                                                   \
    FIN_FLAG_READ(Name, Code)                                                                                          \
    void Set##Name(TDMSession *, bool value)                                                                           \
    {                                                                                                                  \
        WriteFlag(Code, value);                                                                                        \
    }
// The value is stored without a range check, so keeping it meaningful is the caller's task.
#define FIN_INT_SETTING(Name, Code)                                                                                    \
    int Get##Name(TDMSession *)                                                                                        \
    {                                                                                                                  \
        return ReadInt(Code);                                                                                          \
    }                                                                                                                  \
    void Set##Name(TDMSession *, int value)                                                                            \
    {                                                                                                                  \
        WriteInt(Code, value);                                                                                         \
    }
// These identifiers are plain values: no object is loaded for them and the session cache is not
// used.
#define FIN_ID_SETTING(Name, Code)                                                                                     \
    TObjectID Get##Name(TDMSession *)                                                                                  \
    {                                                                                                                  \
        return ReadId(Code);                                                                                           \
    }                                                                                                                  \
    void Set##Name(TDMSession *, TObjectID value)                                                                      \
    {                                                                                                                  \
        WriteId(Code, value);                                                                                          \
    }

// --- financial articles ---

FIN_ARTICLE_SETTING(ArticleBankKom, "ARTICLE_BANK_KOM")
FIN_ARTICLE_SETTING(FinArticleNds, "FIN_ARTICLE_NDS")
FIN_ARTICLE_SETTING(FinArticleNdsIn, "FIN_ARTICLE_NDS_IN")

// --- ledger accounts ---

FIN_ACCOUNT_SETTING(FinBalanceNds, "FIN_BALANCE_NDS")
FIN_ACCOUNT_SETTING(FinBalanceNdsIn, "FIN_BALANCE_NDS_IN")
FIN_ACCOUNT_SETTING(BankBuchAccount, "BANK_BUCH_ACCOUNT")

// --- flags ---

FIN_FLAG_SETTING(AutoDistrib, "AUTO_DISTRIB")
FIN_FLAG_SETTING(KassirUseAcc, "KASSIR_USE_ACC")
FIN_FLAG_SETTING(KassirUseMol, "KASSIR_USE_MOL")
FIN_FLAG_SETTING(BankByOrg, "BANK_BY_ORG")
FIN_FLAG_SETTING(AddParamDog, "ADD_PARAM_DOG")
FIN_FLAG_SETTING(AddParamPril, "ADD_PARAM_PRIL")
FIN_FLAG_SETTING(OstByStatus, "OST_BY_STATUS")
FIN_FLAG_SETTING(UseDifNum, "USE_DIF_NUM")
FIN_FLAG_SETTING(ActNotUseApplyed, "FIN_ACT_NOT_USE_APPLYED")

// --- the cash book ---

TDateTime GetKassirDate(TDMSession *)
{
    // The second argument is the result for missing or unreadable text, here the empty date.
    return ConstTextToDate(GetConstValue(QStringLiteral("KASSIR_DATA")), TDateTime());
}

void SetKassirDate(TDMSession *, TDateTime value)
{
    // The stored form holds the day alone, so a time of day in the value is not kept.
    SetConstValue(QStringLiteral("KASSIR_DATA"), DateToStr(value));
}

// The number is one of TKassirPeriod. A missing or unreadable value reads as 0, which is kpDay, so
// the sheets are then daily.
FIN_INT_SETTING(KassirPeriod, "KASSIR_PERIOD")

// --- numbers and identifiers ---

FIN_ID_SETTING(NdsTypeLinePd, "NDS_TYPE_LINE_PD")
FIN_INT_SETTING(PatternNum, "PATTERN_NUM")
FIN_ID_SETTING(FinMoneyDocOut, "FIN_MONEY_DOC_OUT")
FIN_ID_SETTING(FinMoneyDocIn, "FIN_MONEY_DOC_IN")
FIN_ID_SETTING(FinMoneyDocSalary, "FIN_MONEY_DOC_SALARY")
FIN_INT_SETTING(FinEntRoundOrder, "FIN_ENT_ROUND_ORDER")

double GetTaxCirculating(TDMSession *)
{
    // Empty or unreadable text gives 0, the same as a rate of zero.
    return FinSettingToFloat(GetConstValue(QStringLiteral("TAX_CIRCULATING")));
}

void SetTaxCirculating(TDMSession *, double value)
{
    // The shared text conversion keeps the round trip exact for ordinary percentages: 2.5 is
    // stored as "2.5" and reads back as 2.5 under either decimal sign.
    SetConstValue(QStringLiteral("TAX_CIRCULATING"), FinSettingFloatText(value));
}

/*
 * Reads and writes named constants of the CONSTANTS table, each either common or a user's own,
 * through the list held for the session. A second layer keeps texts and the objects they name in
 * the object cache; setters change the list first and then refresh the cached text, so that both
 * agree. LoadSessionConstants has to run after the session user is known. Until then, readers of
 * the list return empty texts or defaults and writing to it throws, while ReadSessionConstant goes
 * to the stored rows instead.
 */
#include "session/shell_constants.h"

#include "db/db_schema.h"
#include "fw_services.h"
#include "script/shared_data.h"
#include "shell_register.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"
#include "sql/sql_session.h"

#include <cmath>

// Cache keys that differ from the stored codes: the text of DATE_WORK, for example, is cached
// under "DateWork". A setter that goes through SetConstValue refreshes only the key equal to the
// code, so it must also set the key here, or its getter would go on returning the old text.
const QString CacheDateWork = QStringLiteral("DateWork");
const QString CacheDateWPeriodBegin = QStringLiteral("DateWPeriodBegin");
const QString CacheDateWPeriodEnd = QStringLiteral("DateWPeriodEnd");
const QString CacheDateClose = QStringLiteral("DateClose");
const QString CacheBaseCurrencyID = QStringLiteral("BaseCurrencyID");
const QString CacheCurrencyID = QStringLiteral("CurrencyID");

// Optional callbacks, tested before each call; they run after the new value is in the cache, so a
// handler that calls the getter sees it.
std::function<void()> OnDateWorkChange;
std::function<void()> OnWorkPeriodChange;
std::function<void()> OnPdrChange;

namespace {

// SetValue takes this text for "no value" and removes the row, just as it does for an empty text.
const QString EmptyDateText = QStringLiteral("00.00.0000");
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// These numbers are stored in the INDICATION column, and the mapper's queries spell the common one
// as a literal 0; the two must stay in step.
enum { Common = 0, Own = 1 };

// Shared filling of a list; the callable chooses which of the mapper's queries is opened.
template<class F>
TpdConstantsList *FillConstants(TFWObject *session, F &&open)
{
    return FillFromMapper<TpdConstantsList, TSQLpdConstants>(session, TpdConstants::Class(), std::forward<F>(open));
}

// The line of a session value: its text and, apart in the object cache, the
// object it names.
class TSessionValueLine : public TFWObject
{
public:
    QString text;

protected:
    // Protected with TFWObject as friend, so that lines are made through TFWObject::Create, as
    // SetSessionValue does.
    TSessionValueLine() = default;
    friend class TFWObject;
};

QString ObjectKey(const QString &name)
{
    // The suffix gives the object an entry of its own beside the text: "PDR" holds the line, and
    // "PDR", a line break and "#object" hold the object. Clearing the text therefore leaves the
    // object in place for reuse.
    return name + QStringLiteral("\n#object");
}

TSessionValueLine *FindLine(const QString &name)
{
    // The cast is unchecked, so only a TSessionValueLine may be cached under a plain session value
    // name.
    return static_cast<TSessionValueLine *>(ObjectCacheFind(name));
}

void SetLineObject(const QString &name, TPDObject *object)
{
    ObjectCachePut(ObjectKey(name), object);
}

// Used by the writing functions, which cannot go on without a list. Reading functions test
// SessionConstants() themselves and return an empty text.
TpdConstantsList *Constants()
{
    if (!SessionConstants())
        throw Exception(QStringLiteral("Константы сессии не загружены"));
    return SessionConstants();
}

TObjectID SessionUserID()
{
    return SessionUser() ? SessionUser()->GetID() : TObjectID();
}

QString IntText(int value)
{
    return QString::number(value);
}

QString FlagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

int ConstTextToInt(const QString &text, int def)
{
    // The whole trimmed text must be an integer: " 12 " gives 12, while "12.5" or an empty text
    // gives the default.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : def;
}

// A cached text: read from the list once (indication as given) and kept
// under the cache key while it is not empty.
QString CachedConst(const QString &key, const QString &code, int indication)
{
    // GetValue looks at rows of the given indication only, so an own constant read here does not
    // fall back to the common one as GetConstValue does.
    QString text = SessionValue(key);
    if (text.isEmpty() && SessionConstants()) {
        text = SessionConstants()->GetValue(code, indication);
        SetSessionValue(key, text);
    }
    return text;
}

// The object a constant names, kept with the session value of the code and
// reloaded in place when the identifier changes (callers may hold it).
TPDObject *CachedObject(TDMSession *session, const QString &code, const TPDClass &pdClass, int indication)
{
    QString text = SessionValue(code);
    if (text.isEmpty()) {
        const QString stored = SessionConstants() ? SessionConstants()->GetValue(code, indication) : QString();
        // The identifier is normalised before it is cached, so later calls compare against the
        // same form of the text.
        text = IDToStr(ConstTextToId(stored));
        SetSessionValue(code, text);
    }
    const TObjectID id = ConstTextToId(text);
    TPDObject *object = SessionValueObject(code);
    // An object of an unrelated class cannot be reused for this request; a new one replaces it in
    // the cache. An object of the class itself or of a descendant is kept.
    if (!object || !object->GetClass().InheritsFrom(pdClass)) {
        object = pdClass.Create(session);
        SetLineObject(code, object);
    }
    // Loading happens only when the identifier differs, so repeated calls for an unchanged
    // constant do not load the object again.
    if (object->GetID() != id) {
        if (id.isNull())
            object->Clear();
        else
            object->Load(id);
    }
    return object;
}

void StoreObject(TDMSession *session, const QString &code, const TPDObject *object, int indication)
{
    // A null object is ignored and does not clear the constant.
    if (!object)
        return;
    const QString text = IDToStr(object->GetID());
    // The order matters. The list comes first because it may throw, and then the cache must stay
    // as it was. The new text has to be in place before CachedObject runs, since that call reads
    // it to decide whether the cached object must be reloaded. The passed object itself is not put
    // in the cache.
    Constants()->SetValue(code, text, indication, false);
    SetSessionValue(code, text);
    CachedObject(session, code, object->GetClass(), indication);
}

const TPDClass *ReferenceClass(const char *name)
{
    return FindPDClass(QString::fromLatin1(name));
}

TPDObject *NamedClassObject(TDMSession *session, const QString &code, const char *className, int indication)
{
    // The class is looked up by name at run time, so this code needs no header of the reference
    // books; when the lookup finds none, the result is null.
    const TPDClass *pdClass = ReferenceClass(className);
    return pdClass ? CachedObject(session, code, *pdClass, indication) : nullptr;
}

} // namespace

// --- TpdConstants ---

TpdConstants *TpdConstants::CreateByKod(TDMSession *session, const QString &code)
{
    TpdConstants *constant = CreateFromFirstRow<TpdConstants, TSQLpdConstants>(
        session, [&](TSQLpdConstants *mapper) { mapper->OpenCommonByKod(code); });
    // The query ignores letter case, so the code is set again in the caller's spelling. The caller
    // frees the returned object, as ReadSessionConstant does.
    constant->SetKod(code);
    constant->SetIndication(Common);
    return constant;
}

QString TpdConstants::PlainValue() const
{
    // Decoding applies only when the flag is exactly 1; any other number returns the text as
    // stored.
    return m_isEncoded == 1 ? DecodeConstValue(m_value) : m_value;
}

// --- TpdConstantsList ---

TpdConstantsList *TpdConstantsList::CreateForUser(TFWObject *session, TObjectID userID)
{
    TpdConstantsList *list =
        FillConstants(session, [&](TSQLpdConstants *mapper) { mapper->OpenForUser(userID); });
    // Remembered so that SetValue can stamp own rows it appends with the right user.
    list->m_userID = userID;
    return list;
}

TpdConstantsList *TpdConstantsList::CreateCommon(TFWObject *session)
{
    return FillConstants(session, [](TSQLpdConstants *mapper) { mapper->OpenCommon(); });
}

// Codes are compared exactly here, unlike in the mapper's queries by code. A null userID accepts a
// row of any user. A successful search also moves the list's cursor to the row, which SetValue
// depends on; a failed one leaves the cursor alone.
TpdConstants *TpdConstantsList::Find(const QString &code, int indication, const TObjectID *userID)
{
    for (int i = 0; i < GetCount(); ++i) {
        TpdConstants *item = GetItem(i);
        if (item->Kod() == code && item->Indication() == indication && (!userID || item->UserID() == *userID)) {
            SetPosition(i);
            return item;
        }
    }
    return nullptr;
}

QString TpdConstantsList::GetValue(const QString &code, int indication)
{
    TpdConstants *item = Find(code, indication);
    return item ? item->PlainValue() : QString();
}

void TpdConstantsList::SetValue(const QString &code, const QString &value, int indication, bool encoded)
{
    // Clearing a constant means deleting its row. If there is no row, nothing is created.
    const bool clears = value.isEmpty() || value == EmptyDateText;
    TpdConstants *item = Find(code, indication);
    if (!item) {
        if (clears)
            return;
        item = static_cast<TpdConstants *>(Append());
        item->SetIndication(indication);
        if (indication == Own)
            item->SetUserID(m_userID);
        item->SetKod(code);
    } else if (clears) {
        // Deletes the row under the cursor, which is the one Find has just positioned on; nothing
        // that moves the cursor may come between the two.
        DeleteCurrent();
        SaveAll();
        return;
    }
    item->SetValue(encoded ? EncodeConstValue(value) : value);
    item->SetIsEncoded(encoded ? 1 : 0);
    // The row is saved only under its lock. The new value is already in the item by now, so the
    // session goes on with it even when the lock is refused.
    if (item->Lock() != lrLocked) {
        ShowTrayHint(QStringLiteral("Сохранение констант"),
                     QStringLiteral("Невозможно сохранить константу ") + code + QStringLiteral("\r\n")
                         + QStringLiteral("Константа заблокирована другим пользователем"),
                     3);
        // Kept in memory only: a later save of the list must not write it
        // past the other user's lock either.
        item->SetModified(false);
        return;
    }
    item->Save();
}

// --- mapper ---

TSQLpdConstants::TSQLpdConstants(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    // The last argument names the column where it differs from the property, as with Value and
    // "fvalue". The sizes 250, 9 and 1 repeat the widths in ConstantsTables and have to change
    // together with them.
    const QMetaObject *pd = &TpdConstants::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Indication"), 0, 9);
    CreateSyncedParam(pd, QStringLiteral("UserID"), 0, 0, QStringLiteral("user_groups"), QStringLiteral("user_id"));
    CreateSyncedParam(pd, QStringLiteral("Value"), 0, 250, QString(), QStringLiteral("fvalue"));
    CreateSyncedParam(pd, QStringLiteral("IsEncoded"), 0, 1, QString(), QStringLiteral("is_encoded"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
}

void TSQLpdConstants::OpenForUser(TObjectID userID)
{
    // Own and common rows arrive in one list, so the same code may occur twice; Find tells them
    // apart by indication.
    OpenBound(QStringLiteral("select * from constants where (user_id = :user_id) or (indication = 0)"),
              {{QStringLiteral("user_id"), QVariant::fromValue(userID)}});
}

void TSQLpdConstants::OpenCommon()
{
    OpenBound(QStringLiteral("select * from constants where indication = 0"), {});
}

void TSQLpdConstants::OpenCommonByKod(const QString &code)
{
    // Both sides are upper-cased, so "Org" finds a row stored as "ORG".
    OpenBound(QStringLiteral("select * from constants where indication = 0 and upper(kod) = :kod"),
              {{QStringLiteral("kod"), code.toUpper()}});
}

void TSQLpdConstants::OpenUserByKod(const QString &code, TObjectID userID)
{
    OpenBound(QStringLiteral("select * from constants where user_id = :user_id and upper(kod) = :kod"),
              {{QStringLiteral("user_id"), QVariant::fromValue(userID)}, {QStringLiteral("kod"), code.toUpper()}});
}

// --- session values ---

QString SessionValue(const QString &name)
{
    TSessionValueLine *line = FindLine(name);
    return line ? line->text : QString();
}

void SetSessionValue(const QString &name, const QString &value)
{
    TSessionValueLine *line = FindLine(name);
    // An empty text is not kept as a line: null is put under the name, and a later SessionValue
    // returns an empty string. For CachedConst and CachedObject that means reading the list again.
    if (value.isEmpty()) {
        ObjectCachePut(name, nullptr);
        return;
    }
    if (!line) {
        line = TFWObject::Create<TSessionValueLine>(nullptr);
        ObjectCachePut(name, line);
    }
    // An existing line is changed in place, so its cache entry need not be put again.
    line->text = value;
}

TPDObject *SessionValueObject(const QString &name)
{
    return static_cast<TPDObject *>(ObjectCacheFind(ObjectKey(name)));
}

// --- generic accessors ---

QString GetConstValue(const QString &code)
{
    if (!SessionConstants())
        return QString();
    TpdConstants *item = nullptr;
    // The user's own row wins whenever it exists, even with an empty text; the common row is
    // consulted only if there is no own one.
    if (SessionUser()) {
        const TObjectID userID = SessionUser()->GetID();
        item = SessionConstants()->Find(code, Own, &userID);
    }
    if (!item)
        item = SessionConstants()->Find(code, Common);
    return item ? item->PlainValue() : QString();
}

QString GetUserConstValue(const QString &code, TObjectID userID)
{
    if (!SessionConstants())
        return QString();
    TpdConstants *item = SessionConstants()->Find(code, Own, &userID);
    return item ? item->PlainValue() : QString();
}

void SetConstValue(const QString &code, const QString &text)
{
    // The list is changed first: if it is not loaded this throws, and the cached text keeps its
    // old value. The cached text under the code is what CachedObject and GetMaxMDIWindows read.
    Constants()->SetValue(code, text, Common, false);
    SetSessionValue(code, text);
}

void SetUserConstValue(const QString &code, const QString &text)
{
    Constants()->SetValue(code, text, Own, false);
    SetSessionValue(code, text);
}

QString GetConstStr(const QString &code)
{
    return GetConstValue(code);
}

QString GetUserConstStr(const QString &code)
{
    return GetUserConstValue(code, SessionUserID());
}

QString GetUserOrConstStr(const QString &code)
{
    const QString own = GetUserConstStr(code);
    return own.isEmpty() ? GetConstStr(code) : own;
}

void SetConstStr(const QString &code, const QString &text)
{
    SetConstValue(code, text);
}

void SetUserConstStr(const QString &code, const QString &text)
{
    SetUserConstValue(code, text);
}

bool ConstTextToBool(const QString &text)
{
    // A number is true unless it is zero, so "2" is true and "0.0" is false. Of other texts only
    // "True", in any letter case, counts as true; "yes" is false.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return number != 0;
    return trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool GetConstBool(const QString &code)
{
    return ConstTextToBool(GetConstStr(code));
}

bool GetUserConstBool(const QString &code)
{
    return ConstTextToBool(GetUserConstStr(code));
}

TObjectID ConstTextToId(const QString &text)
{
    const TObjectID id = StrToID(text.trimmed());
    // llround goes to the nearest whole number, halves away from zero, so an identifier value of
    // 12.6 becomes 13.
    return TObjectID::fromInt(qint64(std::llround(id.toDouble())));
}

TObjectID GetConstId(const QString &code)
{
    return ConstTextToId(GetConstStr(code));
}

TObjectID GetUserConstId(const QString &code)
{
    return ConstTextToId(GetUserConstStr(code));
}

// The object belongs to the cache and is reloaded in place when the constant changes, so a caller
// sees its contents change and must not treat it as a private copy.
TPDObject *GetConstObject(TDMSession *session, const QString &code, const TPDClass &pdClass)
{
    return CachedObject(session, code, pdClass, Common);
}

TPDObject *GetUserConstObject(TDMSession *session, const QString &code, const TPDClass &pdClass)
{
    return CachedObject(session, code, pdClass, Own);
}

void SetConstObject(TDMSession *session, const QString &code, const TPDObject *object)
{
    StoreObject(session, code, object, Common);
}

void SetUserConstObject(TDMSession *session, const QString &code, const TPDObject *object)
{
    StoreObject(session, code, object, Own);
}

// --- dates and currencies ---

TDateTime ConstTextToDate(const QString &text, TDateTime def)
{
    const QString trimmed = text.trimmed();
    // Two-digit day and month are tried first, then the short form, which accepts "5.3.2024".
    // "00.00.0000" is no valid date in either and gives the default.
    QDate date = QDate::fromString(trimmed, DateFormat);
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("d.M.yyyy"));
    return date.isValid() ? TDateTime::fromDate(date) : def;
}

namespace {

// The text of a date as constants keep it; the zero date for none.
QString DateConstText(TDateTime date)
{
    // The zero date is written out as a real date; as EmptyDateText it would make SetValue delete
    // the row.
    return date.value() > 0 ? DateToStr(date) : QStringLiteral("30.12.1899");
}

// A date as a cache text: also dates before 1900 (the empty date included).
QString DateCacheText(TDateTime date)
{
    return date.date().toString(DateFormat);
}

} // namespace

TDateTime GetDateWork()
{
    return ConstTextToDate(CachedConst(CacheDateWork, QStringLiteral("DATE_WORK"), Own), TDateTime());
}

// The cache key is set separately because GetDateWork reads that key and not the code. If storing
// throws, for instance because the constants are not loaded, today's date replaces the requested
// one for the session. The callback runs in both cases.
void SetDateWork(TDateTime date)
{
    try {
        SetUserConstValue(QStringLiteral("DATE_WORK"), DateConstText(date));
        SetSessionValue(CacheDateWork, DateCacheText(date));
    } catch (const Exception &) {
        // The working date always has a value for the rest of the session.
        SetSessionValue(CacheDateWork, DateCacheText(TDateTime::fromDate(QDate::currentDate())));
    }
    if (OnDateWorkChange)
        OnDateWorkChange();
}

TDateTime GetDateWPeriodBegin()
{
    return ConstTextToDate(CachedConst(CacheDateWPeriodBegin, QStringLiteral("DATE_WPERIOD_BEGIN"), Own),
                           TDateTime(EmptyDateValue));
}

TDateTime GetDateWPeriodEnd()
{
    return ConstTextToDate(CachedConst(CacheDateWPeriodEnd, QStringLiteral("DATE_WPERIOD_END"), Own),
                           TDateTime(EmptyDateValue));
}

void SetDateWPeriod(TDateTime begin, TDateTime end)
{
    // Both ends are stored and cached before the single notification, so a handler never sees a
    // new beginning with an old end.
    SetUserConstValue(QStringLiteral("DATE_WPERIOD_BEGIN"), DateToStr(begin));
    SetUserConstValue(QStringLiteral("DATE_WPERIOD_END"), DateToStr(end));
    SetSessionValue(CacheDateWPeriodBegin, DateToStr(begin));
    SetSessionValue(CacheDateWPeriodEnd, DateToStr(end));
    if (OnWorkPeriodChange)
        OnWorkPeriodChange();
}

TDateTime GetDateClose()
{
    return ConstTextToDate(CachedConst(CacheDateClose, QStringLiteral("DATE_CLOSE"), Common),
                           TDateTime(EmptyDateValue));
}

void SetDateClose(TDateTime date)
{
    SetConstValue(QStringLiteral("DATE_CLOSE"), DateToStr(date));
    // SetConstValue has cached the text under DATE_CLOSE only; GetDateClose reads this other key.
    SetSessionValue(CacheDateClose, DateToStr(date));
}

TObjectID GetBaseCurrencyId()
{
    return ConstTextToId(CachedConst(CacheBaseCurrencyID, QStringLiteral("BASE_CURRENCY"), Common));
}

void SetBaseCurrencyId(TObjectID id)
{
    SetConstValue(QStringLiteral("BASE_CURRENCY"), IDToStr(id));
    SetSessionValue(CacheBaseCurrencyID, IDToStr(id));
}

TObjectID GetCurrencyId()
{
    return ConstTextToId(CachedConst(CacheCurrencyID, QStringLiteral("CURRENCY"), Common));
}

void SetCurrencyId(TObjectID id)
{
    SetConstValue(QStringLiteral("CURRENCY"), IDToStr(id));
    SetSessionValue(CacheCurrencyID, IDToStr(id));
}

// --- objects of the reference books ---

#define OBJECT_CONSTANT(Name, Code, ClassName, Indication, Store)                                                  \
    TPDObject *Get##Name(TDMSession *session)                                                                      \
    {                                                                                                              \
        return NamedClassObject(session, QStringLiteral(Code), ClassName, Indication);                             \
    }                                                                                                              \
    void Set##Name(TDMSession *session, const TPDObject *object) { Store(session, QStringLiteral(Code), object); }

// Each line defines a getter and a setter, here GetMol and SetMol. The last two arguments must
// agree: Own goes with SetUserConstObject and Common with SetConstObject, otherwise the getter
// would look for a row of one kind while the setter writes the other.
OBJECT_CONSTANT(Mol, "MOL", "TpdMol", Own, SetUserConstObject)
OBJECT_CONSTANT(OrgTree, "ORG_TREE", "TpdOrgTree", Own, SetUserConstObject)
OBJECT_CONSTANT(Boss, "BOSS", "TpdMol", Common, SetConstObject)
OBJECT_CONSTANT(BookKeeper, "BOOK_KEEPER", "TpdMol", Common, SetConstObject)
OBJECT_CONSTANT(Org, "ORG", "TpdOrg", Common, SetConstObject)
OBJECT_CONSTANT(DefaultKursType, "DEFAULT_KURS_TYPE", "TpdKursType", Common, SetConstObject)

TPDObject *GetPdr(TDMSession *session)
{
    // Written out instead of using OBJECT_CONSTANT because the setter also has to notify.
    return NamedClassObject(session, QStringLiteral("PDR"), "TpdPdr", Own);
}

void SetPdr(TDMSession *session, const TPDObject *pdr)
{
    SetUserConstObject(session, QStringLiteral("PDR"), pdr);
    // For a null object nothing was stored, so there is no change to announce.
    if (pdr && OnPdrChange)
        OnPdrChange();
}

// The identifiers read the own value first.
TObjectID GetMolId()
{
    return GetConstId(QStringLiteral("MOL"));
}

TObjectID GetPdrId()
{
    return GetConstId(QStringLiteral("PDR"));
}

namespace {

TObjectID &WorkstationPdr()
{
    // One value for the whole process, kept apart from the constants: it is not stored and starts
    // as a default identifier. As a local static it is created on first use.
    static TObjectID id;
    return id;
}

} // namespace

TObjectID GetWorkstationPdrId()
{
    return WorkstationPdr();
}

void SetWorkstationPdrId(TObjectID id)
{
    WorkstationPdr() = id;
}

TObjectID GetOrgId()
{
    return GetConstId(QStringLiteral("ORG"));
}

// --- texts, flags and numbers ---
// Each constant has a getter and a setter; "own" reads and writes the user's
// own value, "common" writes the common value and reads the own one first.

namespace {

// Stricter than ConstTextToBool: "True" or "2" does not count as set here. FlagText writes "1" or
// "0" to match.
bool IsOne(const QString &text)
{
    return text.trimmed() == QLatin1String("1");
}

} // namespace

#define OWN_TEXT_CONSTANT(Name, Code)                                                                              \
    QString Get##Name() { return GetUserConstStr(QStringLiteral(Code)); }                                         \
    void Set##Name(const QString &value) { SetUserConstStr(QStringLiteral(Code), value); }
#define COMMON_TEXT_CONSTANT(Name, Code)                                                                           \
    QString Get##Name() { return GetConstStr(QStringLiteral(Code)); }                                             \
    void Set##Name(const QString &value) { SetConstStr(QStringLiteral(Code), value); }
#define COMMON_FLAG_CONSTANT(Name, Code)                                                                           \
    bool Get##Name() { return IsOne(GetConstStr(QStringLiteral(Code))); }                                         \
    void Set##Name(bool value) { SetConstStr(QStringLiteral(Code), FlagText(value)); }

// The macro chosen decides whose value is written: GetFormFolder and SetFormFolder use the user's
// own row, while SetReportsFolder changes the common row.
OWN_TEXT_CONSTANT(OpenFormArray, "OPEN_FORM_ARRAY")
OWN_TEXT_CONSTANT(FormFolder, "FORM_FOLDER")
COMMON_TEXT_CONSTANT(ReportsFolder, "REPORTS_FOLDER")
COMMON_TEXT_CONSTANT(ReportsList, "REPORTS_LIST")
COMMON_TEXT_CONSTANT(ReportsFolderSave, "REPORTS_FOLDER_SAVE")
COMMON_TEXT_CONSTANT(OptimizerMode, "OPTIMIZER_MODE")
COMMON_FLAG_CONSTANT(OpenForms, "OPEN_FORMS")
COMMON_FLAG_CONSTANT(UseReverseCourse, "USE_REVERSE_COURSE")

bool GetPrintFrOtherText()
{
    return IsOne(GetConstStr(QStringLiteral("PRINT_FR_OTHER_TEXT")));
}

int GetIncObjectId()
{
    return ConstTextToInt(GetConstStr(ConstIncObjectID), 0);
}

void SetIncObjectId(int value)
{
    // Calls the two-argument overload, not itself; the callback makes whatever that overload
    // writes go into the common constants of the session's list.
    SetIncObjectId(value, [](const QString &name, const QString &text) { SetConstStr(name, text); });
}

int GetUseSeparateId()
{
    return ConstTextToInt(GetConstStr(ConstUseSeparateID), 0);
}

void SetUseSeparateId(int value)
{
    SetUseSeparateId(value, [](const QString &name, const QString &text) { SetConstStr(name, text); });
}

int GetDefaultFont()
{
    // A missing or non-numeric text gives 8.
    return ConstTextToInt(GetUserConstStr(QStringLiteral("DEFAULT_FONT")), 8);
}

void SetDefaultFont(int value)
{
    SetUserConstStr(QStringLiteral("DEFAULT_FONT"), IntText(value));
}

int GetStyleController()
{
    return ConstTextToInt(GetConstStr(QStringLiteral("STYLE_CONTROLLER")), 0);
}

void SetStyleController(int value)
{
    SetConstStr(QStringLiteral("STYLE_CONTROLLER"), IntText(value));
}

int GetMaxMDIWindows()
{
    // The code doubles as the cache key, so the text that SetMaxMDIWindows caches through
    // SetConstStr is the one read here and no second key needs refreshing. Only the common row is
    // consulted; without a valid number the result is 10.
    const QString code = QStringLiteral("MAX_MDIWINDOWS");
    return ConstTextToInt(CachedConst(code, code, Common), 10);
}

void SetMaxMDIWindows(int value)
{
    SetConstStr(QStringLiteral("MAX_MDIWINDOWS"), IntText(value));
}

void LoadSessionConstants(TDMSession *session)
{
    // The user must be set before this call: the identifier selects the own rows to load and marks
    // own rows added later.
    SetSessionConstants(TpdConstantsList::CreateForUser(session, SessionUserID()));
}

// --- registration ---

namespace {

// Column names and widths must match the parameters made in the TSQLpdConstants constructor.
const char *const ConstantsTables = R"sql(
CREATE TABLE CONSTANTS (
    ID NUMERIC(18,0) NOT NULL,
    KOD VARCHAR(250),
    INDICATION NUMERIC(9,0),
    USER_ID NUMERIC(18,0),
    FVALUE VARCHAR(250),
    IS_ENCODED NUMERIC(1,0),
    CHANGETIME TIMESTAMP,
    OWNER VARCHAR(250),
    CONSTRAINT PK_CONSTANTS PRIMARY KEY (ID),
    CONSTRAINT FK_CONSTANTS_USER FOREIGN KEY (USER_ID) REFERENCES USER_GROUPS (GROUP_ID)
);
CREATE INDEX CONSTANTS_KOD ON CONSTANTS (KOD);
)sql";

// The framework's reader of constants: the session's list once it is
// loaded; before that (log-in) the stored row, the user's own first.
QString ReadSessionConstant(TDMSession *session, const QString &code)
{
    if (SessionConstants())
        return GetConstValue(code);
    if (!session)
        return QString();
    QString value;
    if (SessionUser() && SessionUser()->HasID()) {
        TpdConstants *own = CreateFromFirstRow<TpdConstants, TSQLpdConstants>(
            session, [&](TSQLpdConstants *mapper) { mapper->OpenUserByKod(code, SessionUser()->GetID()); });
        // An empty own value does not end the search here; the common row is read next. Objects
        // made from the rows are temporary and are freed once their text has been copied.
        value = own->PlainValue();
        own->Free();
    }
    if (!value.isEmpty())
        return value;
    TpdConstants *common = TpdConstants::CreateByKod(session, code);
    value = common->PlainValue();
    common->Free();
    return value;
}

} // namespace

void RegisterShellConstants()
{
    RegisterShellClass(TpdConstants::Class(), TSQLpdConstants::Class(), TpdConstants::GetClassCaption());
    RegisterSchemaScript(QStringLiteral("shell.constants"), 200, QString::fromUtf8(ConstantsTables));
    // From here on the framework reads constants through ReadSessionConstant, which works both
    // before and after the session's list is loaded.
    SetConstantReader(ReadSessionConstant);
}

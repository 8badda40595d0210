#pragma once

// System constants: named settings kept in the table `constants`, common to
// all users (indication 0) or a user's own (indication 1). A user's own value
// wins over the common one. The logged-in user's rows and the common ones are
// loaded once after log-in into SessionConstants; the accessors below read
// and write through that list and keep parsed values in the session values.

#include "fw_dm.h"
#include "fw_pdlist.h"
#include "../users/shell_users_dm.h"

#include <QString>

#include <functional>

class TpdConstants : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdConstants, TPDObject)
    Q_PROPERTY(TObjectID UserID READ UserID WRITE SetUserID)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(int Indication READ Indication WRITE SetIndication)
    Q_PROPERTY(int IsEncoded READ IsEncoded WRITE SetIsEncoded)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Константы"); }

    // The common row of the code (any case), or a new unsaved common constant
    // of that code with an empty value. The caller owns it.
    static TpdConstants *CreateByKod(TDMSession *session, const QString &code);

    TObjectID UserID() const { return m_userID; }
    void SetUserID(TObjectID value) { SetIDValue(m_userID, value); }
    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString Value() const { return m_value; }
    void SetValue(const QString &value) { SetStringValue(m_value, value); }
    int Indication() const { return m_indication; }
    void SetIndication(int value) { SetIntegerValue(m_indication, value); }
    int IsEncoded() const { return m_isEncoded; }
    void SetIsEncoded(int value) { SetIntegerValue(m_isEncoded, value); }
    // The value in plain form (decoded when it is stored encoded).
    QString PlainValue() const;

protected:
    TpdConstants() = default;

private:
    TObjectID m_userID;
    QString m_kod;
    QString m_value;
    int m_indication = 0;
    int m_isEncoded = 0;
};

class TpdConstantsList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdConstantsList, TPDList)

public:
    // The user's own rows and every common row.
    static TpdConstantsList *CreateForUser(TFWObject *session, TObjectID userID);
    // The common rows only.
    static TpdConstantsList *CreateCommon(TFWObject *session);

    TObjectID UserID() const { return m_userID; }
    TpdConstants *GetItem(int index) override { return static_cast<TpdConstants *>(TPDList::GetItem(index)); }
    TpdConstants *GetCurrent() { return static_cast<TpdConstants *>(TPDList::GetCurrent()); }

    // Positions on the first item of that code and indication (exact) and
    // returns its plain value; empty when there is none.
    QString GetValue(const QString &code, int indication);
    // Stores one constant in the session's transaction (nothing is committed):
    // an empty value or "00.00.0000" deletes it; a row another user holds
    // locked is left as it is, with a tray message.
    void SetValue(const QString &code, const QString &value, int indication, bool encoded);
    // The item of code, user and indication (exact), or null; positions on it.
    TpdConstants *Find(const QString &code, int indication, const TObjectID *userID = nullptr);

protected:
    TpdConstantsList() = default;

private:
    TObjectID m_userID;
};

class TSQLpdConstants : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdConstants)

public:
    QString GetTableName() override { return QStringLiteral("constants"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

    void OpenForUser(TObjectID userID);
    void OpenCommon();
    void OpenCommonByKod(const QString &code);
    void OpenUserByKod(const QString &code, TObjectID userID);

protected:
    explicit TSQLpdConstants(TDMSession *session);
};

// --- session values ---
// Name=value lines for the whole program, a line may carry an object of its
// own; every session's disconnect frees them, so a new log-in reads afresh.
// An empty value removes the line.
QString SessionValue(const QString &name);
void SetSessionValue(const QString &name, const QString &value);
TPDObject *SessionValueObject(const QString &name);

// Cache keys of the parsed values.
extern const QString CacheDateWork;         // "DateWork"
extern const QString CacheDateWPeriodBegin; // "DateWPeriodBegin"
extern const QString CacheDateWPeriodEnd;   // "DateWPeriodEnd"
extern const QString CacheDateClose;        // "DateClose"
extern const QString CacheBaseCurrencyID;   // "BaseCurrencyID"
extern const QString CacheCurrencyID;       // "CurrencyID"

// Called after the value was saved (the main window assigns them).
extern std::function<void()> OnDateWorkChange;
extern std::function<void()> OnWorkPeriodChange;
extern std::function<void()> OnPdrChange;

// The empty date of date fields and constants.
constexpr double EmptyDateValue = -700000;

// --- generic accessors (SessionConstants of the logged-in user) ---
QString GetConstValue(const QString &code);
QString GetUserConstValue(const QString &code, TObjectID userID);
void SetConstValue(const QString &code, const QString &text);
void SetUserConstValue(const QString &code, const QString &text);
QString GetConstStr(const QString &code);
QString GetUserConstStr(const QString &code);
QString GetUserOrConstStr(const QString &code);
void SetConstStr(const QString &code, const QString &text);
void SetUserConstStr(const QString &code, const QString &text);
// A number is true unless 0; "True"/"False" in any case; anything else false.
bool ConstTextToBool(const QString &text);
bool GetConstBool(const QString &code);
bool GetUserConstBool(const QString &code);
// Rounded to a whole identifier; 0 when not a number.
TObjectID ConstTextToId(const QString &text);
TObjectID GetConstId(const QString &code);
TObjectID GetUserConstId(const QString &code);

// A constant that names an object of pdClass: the object is loaded once and
// kept with the session value of the code; an empty object (identifier 0)
// when the constant is missing.
TPDObject *GetConstObject(TDMSession *session, const QString &code, const TPDClass &pdClass);
TPDObject *GetUserConstObject(TDMSession *session, const QString &code, const TPDClass &pdClass);
void SetConstObject(TDMSession *session, const QString &code, const TPDObject *object);
void SetUserConstObject(TDMSession *session, const QString &code, const TPDObject *object);

// --- typed accessors ---
TDateTime GetDateWork();
void SetDateWork(TDateTime date);
TDateTime GetDateWPeriodBegin();
TDateTime GetDateWPeriodEnd();
void SetDateWPeriod(TDateTime begin, TDateTime end);
TDateTime GetDateClose();
void SetDateClose(TDateTime date);
TObjectID GetBaseCurrencyId();
void SetBaseCurrencyId(TObjectID id);
TObjectID GetCurrencyId();
void SetCurrencyId(TObjectID id);

// Objects of the reference books, found by class name (null while that
// module is not registered).
TPDObject *GetMol(TDMSession *session);
void SetMol(TDMSession *session, const TPDObject *mol);
TObjectID GetMolId();
TPDObject *GetPdr(TDMSession *session);
void SetPdr(TDMSession *session, const TPDObject *pdr);
TObjectID GetPdrId();
TPDObject *GetOrgTree(TDMSession *session);
void SetOrgTree(TDMSession *session, const TPDObject *orgTree);
TPDObject *GetBoss(TDMSession *session);
void SetBoss(TDMSession *session, const TPDObject *mol);
TPDObject *GetBookKeeper(TDMSession *session);
void SetBookKeeper(TDMSession *session, const TPDObject *mol);
TPDObject *GetOrg(TDMSession *session);
void SetOrg(TDMSession *session, const TPDObject *org);
TObjectID GetOrgId();
TPDObject *GetDefaultKursType(TDMSession *session);
void SetDefaultKursType(TDMSession *session, const TPDObject *kursType);

QString GetOpenFormArray();
void SetOpenFormArray(const QString &value);
QString GetReportsFolder();
void SetReportsFolder(const QString &value);
QString GetReportsList();
void SetReportsList(const QString &value);
QString GetReportsFolderSave();
void SetReportsFolderSave(const QString &value);
QString GetFormFolder();
void SetFormFolder(const QString &value);
bool GetOpenForms();
void SetOpenForms(bool value);
bool GetUseReverseCourse();
void SetUseReverseCourse(bool value);
int GetIncObjectId();
void SetIncObjectId(int value);
int GetUseSeparateId();
void SetUseSeparateId(int value);
int GetDefaultFont();
void SetDefaultFont(int value);
QString GetOptimizerMode();
void SetOptimizerMode(const QString &value);
bool GetPrintFrOtherText();
int GetStyleController();
void SetStyleController(int value);
// The common "MAX_MDIWINDOWS", default 10, kept in the session values.
int GetMaxMDIWindows();
void SetMaxMDIWindows(int value);

// Dates of constants: "dd.MM.yyyy"; a text that is not a date gives def.
TDateTime ConstTextToDate(const QString &text, TDateTime def);

// The start-up's load of SessionConstants for SessionUser (common rows only
// without a user), replacing the earlier list.
void LoadSessionConstants(TDMSession *session);

// Registers the class, its mapper, the schema script and the framework's
// constant reader.
void RegisterShellConstants();

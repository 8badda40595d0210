#pragma once

// System constants: named settings kept in the table `constants`, common to
// all users (indication 0) or a user's own (indication 1). A user's own value
// wins over the common one. The logged-in user's rows and the common ones are
// loaded once after log-in into SessionConstants; the accessors below read
// and write through that list and keep parsed values in the session values.

#include "fw_dm.h"
#include "fw_pdlist.h"
#include "../public/shell_session.h"
#include "../public/shell_constants_list.h"
#include "../users/shell_users_dm.h"

#include <QString>

#include <functional>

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

// A number is true unless 0; "True"/"False" in any case; anything else false.
bool ConstTextToBool(const QString &text);
bool GetUserConstBool(const QString &code);
TObjectID GetConstId(const QString &code);

// The own-value variants of GetConstObject and SetConstObject (shell_session.h).
TPDObject *GetUserConstObject(TDMSession *session, const QString &code, const TPDClass &pdClass);
void SetUserConstObject(TDMSession *session, const QString &code, const TPDObject *object);

QString GetOpenFormArray();
void SetOpenFormArray(const QString &value);
bool GetPrintFrOtherText();
int GetStyleController();
void SetStyleController(int value);

// Registers the class, its mapper, the schema script and the framework's
// constant reader.
void RegisterShellConstants();

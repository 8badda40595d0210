#pragma once

// The finance module's switches and defaults, kept as common system
// constants named by their keys. Each read converts the stored text and
// falls back to the key's default when the constant is missing or its text
// unreadable, so no read fails; each write stores the common value (never a
// user's own) in the session's transaction and leaves the commit to the
// caller.
//
// Stored forms: flags "-1"/"0" (read back from any whole number, 0 meaning
// off, or the words "True"/"False"); dates "dd.MM.yyyy"; floats with a point
// (read with a point or a comma, whatever the workstation); identifiers as
// whole numbers (a fraction is rounded on reading).
//
// Keys naming an account or an article are served from the session value
// cache: read once per session and kept there; a write through this unit
// refreshes the writing session's entry, and the object callers already hold
// is reloaded in place. Such an object belongs to the cache: never free it.
// Identifier 0 means "not set". A null session stands for the program's
// main session.

#include "fw_types.h"

#include <QString>

class TDMSession;
class TPDObject;
class TpdArticle;
class TpdBalanceArticle;

// --- financial articles (cached objects, identifier 0 when not set; the identifier alone without a load) ---

// Bank commission ("Учет комиссии банка").
TObjectID GetArticleBankKomId(TDMSession *session);
// VAT separated on payments ("Выделять при выплатах").
TObjectID GetFinArticleNdsId(TDMSession *session);
// VAT separated on receipts ("Выделять при поступлении").
TObjectID GetFinArticleNdsInId(TDMSession *session);
TpdArticle *GetArticleBankKom(TDMSession *session);
TpdArticle *GetFinArticleNds(TDMSession *session);
TpdArticle *GetFinArticleNdsIn(TDMSession *session);
// The article's identifier becomes the value; no article, no change.
void SetArticleBankKom(TDMSession *session, const TPDObject *article);
void SetFinArticleNds(TDMSession *session, const TPDObject *article);
void SetFinArticleNdsIn(TDMSession *session, const TPDObject *article);

// --- ledger accounts (cached objects, identifier 0 when not set) ---

// VAT on payments, VAT on receipts, bank commission.
TpdBalanceArticle *GetFinBalanceNds(TDMSession *session);
TpdBalanceArticle *GetFinBalanceNdsIn(TDMSession *session);
TpdBalanceArticle *GetBankBuchAccount(TDMSession *session);
void SetFinBalanceNds(TDMSession *session, const TpdBalanceArticle *account);
void SetFinBalanceNdsIn(TDMSession *session, const TpdBalanceArticle *account);
void SetBankBuchAccount(TDMSession *session, const TpdBalanceArticle *account);

// --- flags (read the user's own value first; default off) ---

// Money documents open with distribution over debts on.
bool GetAutoDistrib(TDMSession *session);
void SetAutoDistrib(TDMSession *session, bool value);
// The cash book per settlement account.
bool GetKassirUseAcc(TDMSession *session);
void SetKassirUseAcc(TDMSession *session, bool value);
// The cash book per materially responsible person.
bool GetKassirUseMol(TDMSession *session);
void SetKassirUseMol(TDMSession *session, bool value);
// A statement line's export code from its organisation's tree groups.
bool GetBankByOrg(TDMSession *session);
void SetBankByOrg(TDMSession *session, bool value);
// The "Ответственность" tab of contracts and of contract appendices.
bool GetAddParamDog(TDMSession *session);
void SetAddParamDog(TDMSession *session, bool value);
bool GetAddParamPril(TDMSession *session);
void SetAddParamPril(TDMSession *session, bool value);
// Cash rests count closed documents only.
bool GetOstByStatus(TDMSession *session);
void SetOstByStatus(TDMSession *session, bool value);
// Separate document numerators per currency.
bool GetUseDifNum(TDMSession *session);
void SetUseDifNum(TDMSession *session, bool value);
// FIN_ACT_NOT_USE_APPLYED: reconciliation acts count their opening balances
// from the database instead of carrying the previous act's.
bool GetActNotUseApplyed(TDMSession *session);
void SetActNotUseApplyed(TDMSession *session, bool value);

// --- the cash book ---

// First day of cash-book operations; the empty date (0) when not set.
TDateTime GetKassirDate(TDMSession *session);
void SetKassirDate(TDMSession *session, TDateTime value);
// Period of the cash-book sheets.
enum TKassirPeriod
{
    kpDay = 0,
    kpWeek = 1,
    kpDecade = 2,
    kpMonth = 3
};
int GetKassirPeriod(TDMSession *session);
void SetKassirPeriod(TDMSession *session, int value);

// --- numbers and identifiers (default 0) ---

// The primary-document line type that carries VAT.
TObjectID GetNdsTypeLinePd(TDMSession *session);
void SetNdsTypeLinePd(TDMSession *session, TObjectID value);
// Number of the business process that is the bank statements' pattern.
int GetPatternNum(TDMSession *session);
void SetPatternNum(TDMSession *session, int value);
// Percentage of turnover taxes.
double GetTaxCirculating(TDMSession *session);
void SetTaxCirculating(TDMSession *session, double value);
// Business processes creating cash orders: for receipts, for payments (and
// salary payments), for salary payments.
TObjectID GetFinMoneyDocOut(TDMSession *session);
void SetFinMoneyDocOut(TDMSession *session, TObjectID value);
TObjectID GetFinMoneyDocIn(TDMSession *session);
void SetFinMoneyDocIn(TDMSession *session, TObjectID value);
TObjectID GetFinMoneyDocSalary(TDMSession *session);
void SetFinMoneyDocSalary(TDMSession *session, TObjectID value);
// Decimal places of order sums.
int GetFinEntRoundOrder(TDMSession *session);
void SetFinEntRoundOrder(TDMSession *session, int value);

// --- conversions of the stored texts ---

bool FinSettingToBool(const QString &text);
int FinSettingToInt(const QString &text);
double FinSettingToFloat(const QString &text);
QString FinSettingFloatText(double value);

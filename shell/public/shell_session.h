#pragma once

// What the shell offers the business modules: the logged-in user and the
// administrator checks, the constants, the task-tree lookup and rights, the
// registration of classes and the helpers of the modules' schema scripts.
// Only the functions the modules call are here, with the shell's classes
// declared; a module unit that needs one of those classes itself includes
// its own header of this folder (shell_users.h, shell_states.h,
// shell_tree.h, shell_constants_list.h, shell_korvel_message.h,
// shell_jobs.h, shell_flow_registry.h, shell_tree_process_xml.h).
//
// The shell's other headers (start-up, log-in, main window, form glue) are
// private to it: the build gives modules only this folder, so a module that
// names one of them does not compile.

#include "fw_types.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDMClass;
class TDMSession;
class TPDClass;
class TPDObject;
class TpdConstantsList;
class TpdTree;
class TpdUserGroup;

// --- the session ---

// The objects of the current session; null when there is none.
TpdUserGroup *SessionUser();
// The user's own and the common system constants.
TpdConstantsList *SessionConstants();
// Widens the administrator check; off at start (a setting of the program,
// not of a session).
extern bool DeveloperMode;
// The fiscal mode as the start-up check of the fiscal register found it:
// the program works in fiscal mode, the register's and the СКС counters
// differ, work of the СКС is blocked. All off until that check sets them.
extern bool FiscalModeOn;
extern bool FiscalCountersDiffer;
extern bool SksWorkBlocked;
// The workstation works with a fiscal register: "Settings.ini" [Fr]
// "Fiscal" = 1, applied at every log-in (then the start-up check runs).
extern bool FiscalMode;
// The fiscal-register server of "settings.xml" (root/fr: frhost, frport,
// frserv), read once at start.
struct TFiscalServerSettings
{
    QString host;
    int port = 0;
    QString server;
};
extern TFiscalServerSettings FiscalServer;
// The main window's display of the fiscal register's connection: the
// register's number when connected, else the failure text (shown as a
// notice too). Nothing without a main window.
void ShowFrConnectionState(bool connected, const QString &text);
// Whether the register's settings query of the user groups' table
// ("CheckFrSettings", "CheckDBMode") passes for the register: exactly five
// rows with "FRNUM" = registerNum.
bool FiscalRegisterQueryPasses(TDMSession *session, const QString &queryName, const QString &registerNum);
// Name tables, index 0 empty: months 1..12, quarters 1..4 and the quarter of
// each month 1..12.
const QStringList &MonthNames();
const QStringList &MonthQuarterNames();
// The direct groups of SessionUser hold the group of that name (exactly).
// False without a logged-in user; IsAdministrator is also true in developer mode.
bool IsAdministrator();
bool IsAccountant();
// The fiscal register's groups: FRADMINISTRATORS and FRPOWERUSERS.
bool IsFrAdministrator();
bool IsFrPowerUser();
// The plain text of a setting stored scrambled (see EncodeConstValue).
QString DecodeConstValue(const QString &text);
// The job session: the second session of the log-in, on its own connection,
// in which update jobs, exchange procedures and internal messages run and
// commit apart from the user's open transaction. Null before log-in.
TDMSession *ServiceSession();
// The report session: the Microsoft SQL Server session of "mssql.bin" on
// which reports of that session kind run; it may be disconnected (its
// server was not reached). Null when the program has none.
TDMSession *ReportSession();

// --- session values ---
// Name=value lines for the whole program, a line may carry an object of its
// own; every session's disconnect frees them, so a new log-in reads afresh.
// An empty value removes the line.
QString SessionValue(const QString &name);
void SetSessionValue(const QString &name, const QString &value);
// The empty date of date fields and constants.
constexpr double EmptyDateValue = -700000;
// --- generic accessors (SessionConstants of the logged-in user) ---
QString GetConstValue(const QString &code);
QString GetUserConstValue(const QString &code, TObjectID userID);
void SetUserConstValue(const QString &code, const QString &text);
// Writes the common value (not a user's own, not encoded) in the session's
// transaction and sets code=text in the session values.
void SetConstValue(const QString &code, const QString &text);
QString GetConstStr(const QString &code);
QString GetUserConstStr(const QString &code);
QString GetUserOrConstStr(const QString &code);
void SetConstStr(const QString &code, const QString &text);
void SetUserConstStr(const QString &code, const QString &text);
bool GetConstBool(const QString &code);
// The user's own constant as a flag (a non-zero number or "True").
bool GetUserConstBool(const QString &code);
// Rounded to a whole identifier; 0 when not a number.
TObjectID ConstTextToId(const QString &text);
TObjectID GetUserConstId(const QString &code);
// A common constant that names an object of pdClass: the object is loaded
// once and kept with the session value of the code (the cache owns it); an
// empty object (identifier 0) when the constant is missing. The write does
// nothing without an object; otherwise it stores the identifier, sets the
// session value and reloads the kept object in place.
TPDObject *GetConstObject(TDMSession *session, const QString &code, const TPDClass &pdClass);
void SetConstObject(TDMSession *session, const QString &code, const TPDObject *object);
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
// The workstation's own department: "Pdr" of section "Main" in
// "Settings.ini" as the start-up read it and the department bar changed it
// (null before a start-up). Unlike the user's constant PDR it belongs to the
// computer.
TObjectID GetWorkstationPdrId();
void SetWorkstationPdrId(TObjectID id);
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
// The common "MAX_MDIWINDOWS", default 10, kept in the session values.
int GetMaxMDIWindows();
void SetMaxMDIWindows(int value);
// Dates of constants: "dd.MM.yyyy"; a text that is not a date gives def.
TDateTime ConstTextToDate(const QString &text, TDateTime def);
// The start-up's load of SessionConstants for SessionUser (common rows only
// without a user), replacing the earlier list.
void LoadSessionConstants(TDMSession *session);

// --- the task tree ---

// Identifier of the root of every task tree.
constexpr qint64 TreeRootID = -1;
// Identifier of the folder "Администрирование" under the root, which every new
// database has: the administration forms put their nodes into it.
constexpr qint64 AdministrationFolderID = -1000100;
// Whether the logged-in user administers the node: a member of
// "ADMINISTRATORS", or an enabled row with TreeAdmin "1" on the node or its
// nearest ancestor with rows. Under the tree-rights lock.
bool IsTreeNodeAdmin(TpdTree *node);
// The INSERT of one task-tree node row for a module's initial configuration:
// the node opens form class `form` of package `dll`; num 0 leaves the node
// unnumbered; parentId -1 (TreeRootID) puts it under the root, 0 makes no
// parent. Texts are written as SQL literals. Other modules call it from their
// own schema scripts (orders above the shell's 260). iconId 0 gives the node
// the folder's picture when it opens no form, else the form's. Identifiers of such rows
// are negative, so that they never meet the ones the program hands out: the
// negative node number for a numbered node, e.g.
//   TreeNodeInsertSQL(-6040, -6999, QStringLiteral("Нумераторы"), QStringLiteral("sprstd_.bpl"),
//                     QStringLiteral("TFormSequences"), 6040, 40)
QString TreeNodeInsertSQL(qint64 id, qint64 parentId, const QString &name, const QString &dll, const QString &form,
                          int num, double order = 0, const QString &description = QString(), qint64 iconId = 0,
                          qint64 conditionId = 0, const QString &filterName = QString());

// --- class descriptions ---

// One published property of a domain class as the class descriptions give
// it: name, type name ("String", "TObjectID", "TpdOrg"), the column and the
// table its mapper stores it in (empty when not stored).
struct TClassPropertyInfo
{
    QString Name;
    QString TypeName;
    QString Column;
    QString Table;
};
// The properties of pdClass in the session, in the order the descriptions
// list them; none for a null class.
QList<TClassPropertyInfo> DescribeClassProperties(TDMSession *session, const TPDClass *pdClass);

// --- registration, secrets and messages ---

// Registers the domain class in the class registry (caption empty: not
// listed there) and its mapper with the SQL object factory, each unless
// already done.
void RegisterShellClass(const TPDClass &pdClass, const TDMClass &dmClass, const QString &caption);
QStringList KorvelKindNames();
// "{AES}" and the encrypted value in base 64; the empty text stays empty.
QString ProtectSharedSecret(const QString &plain);
// The plain value; a value stored before protection (no "{AES}" mark) is
// returned as it is. Empty when the key is missing or the value was not
// made with it.
QString UnprotectSharedSecret(const QString &stored);
// Writes an internal message in the job session: the message row addressed to
// addresseeID (-1 when no such user or group exists) and one recipient row for
// every member of the addressee that is neither a group nor deleted, plus one
// for the addressee itself when it is a live user. Nothing is committed: the
// caller commits the job session, also after a failure of its own work, so
// that an error notice survives that work's rollback.
void SendKorvelMessage(const QString &title, const QString &text, int kind, int sign, TDateTime receiveDate,
                       TObjectID addresseeID);
// Shows the oldest unread message of the logged-in user in a notice (the
// query "FindMessage" of the recipient rows, in the job session) and marks it
// read; its recipient row becomes the pending one. Nothing without a message
// or a session. Always true (it is also a job's procedure).
bool ShowNextUserMessage();

#pragma once

// Turns one document into accounting entries. The accounting operations of
// the document's business process hold entry settings; each setting is a set
// of small formulas over the document's field values ("[Name]" a document
// field, "[.Name]" a line field) and yields at most one entry per document,
// or one per group of merged lines.
//
// One generator serves one call: the chart of accounts, the rates by
// (currency, date) and the analytics records it finds are cached for that
// call only. The generator has no widget: its wait window and warnings go
// through the engine's UI hooks and the user-dialog interface, so it runs
// headless as well.

#include "fw_ptr.h"
#include "fwobject.h"
#include "fw_types.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDMSession;
class TPDClass;
class TPDObject;
class TPDList;
class TpdBalanceSettingNew;
class TpdCurrency;
class TpdFinTypeCalcNewList;
class TpdFlowDoc;
class TpdWireBalanceArticle;
class TpdWireDocDetail;
class TpdWireDocDetailList;
class TpdWireNsi;

// Where the generator's progress reports go while it runs (the wait
// window's bar when the forms are loaded); unset: nowhere.
using TWireProgressDisplay = std::function<void(const QString &caption, int position, int percent)>;
void SetWireProgressDisplay(TWireProgressDisplay display);

// The wait window and the session's progress event for one run: the
// session's own handler and the window come back on every way out.
class TWireRunDisplay
{
public:
    explicit TWireRunDisplay(TDMSession *session);
    ~TWireRunDisplay();
    TWireRunDisplay(const TWireRunDisplay &) = delete;
    TWireRunDisplay &operator=(const TWireRunDisplay &) = delete;
    void Report(const QString &caption, int percent, int position = 0);

private:
    TDMSession *m_session;
    std::function<void(TDMSession *, const QString &, int, quint16, bool &)> m_previous;
};

// The pair an analytic formula gives: the analytics record and its table.
struct TWireNsiRef
{
    TObjectID id;
    QString tableName;
};

// What a document or line offers the object path for its analytic slots
// ("Analitic1".."Analitic9"; a line also "AnaliticD1".."AnaliticD5" and
// "AnaliticK1".."AnaliticK5"): the identifier held in the slot and the
// table it belongs to. False for a slot the object does not have.
class IWireAnalyticSlots
{
public:
    virtual ~IWireAnalyticSlots() = default;
    virtual bool AnalyticSlot(const QString &slot, TObjectID &id, QString &tableName) = 0;
};

class TExportProcess
{
public:
    explicit TExportProcess(TDMSession *session);
    ~TExportProcess();
    TExportProcess(const TExportProcess &) = delete;
    TExportProcess &operator=(const TExportProcess &) = delete;

    // The stored path: the field values come from the database. A non-zero
    // operation restricts the run to that operation. Leaves the document
    // posted and saved.
    void CreateWiresByDocId(const QString &className, TObjectID docId, TObjectID operationId);
    // Stores the field values of the document and of its merged lines under
    // the descriptions of descriptionProcessId, replacing the values an
    // earlier run stored for the document under its process.
    void FillDocDetails(const QString &className, TObjectID descriptionProcessId, TObjectID docId);

    // The object path: the field values are taken from the document and
    // the given lines in memory and never stored; the status stays.
    void CreateWiresForDoc(TpdFlowDoc *doc, TPDList *lines);
    // Fills the field values from obj, last description first: a line
    // (lineId given) also takes the line's identifier; values empty or "0"
    // leave the list.
    void FillFieldValues(TPDObject *obj, TObjectID docId, TObjectID lineId, TpdWireDocDetailList *values,
                         TObjectID processId);
    // The setting's condition over the properties of the document ("[Name]")
    // and of the line ("[.Name]"); a property the class lacks raises.
    static bool LineMatchesCondition(TpdBalanceSettingNew *setting, TPDObject *doc, TPDObject *line);

    // One entry from one setting (see the entry-generator notes in the
    // source). lineValues is docValues for a setting made per document.
    void CreateWire(TpdBalanceSettingNew *setting, bool skipCondition, TpdWireDocDetailList *lineValues,
                    TpdWireDocDetailList *docValues, TObjectID processId);

    // Fills the descriptions from obj and stores each non-empty value as a
    // new record. With docId given the object is a line of that document.
    void StoreFieldValues(TPDObject *obj, TObjectID docId, TpdWireDocDetailList *descriptions, TObjectID processId);
    // The document's lines of lineClass sorted by the key fields (the
    // described fields that name a table) and merged where those are equal.
    // Merged lines leave the returned list only, never the given one.
    QList<TPDObject *> GroupLines(TpdWireDocDetailList *descriptions, TPDList *lines);

    // The analytics record of table for a stored identifier / for a value;
    // 0 when none. Cached for the run.
    TObjectID FindWireNsiByIdIn(const QString &value, const QString &tableName);
    TObjectID FindWireNsiByValue(const QString &value, const QString &tableName);

    // --- evaluation over the two field-value lists of a step ---
    static TpdWireDocDetail *FindValue(TpdWireDocDetailList *values, const QString &name);
    static TpdWireDocDetail *FindReference(const QString &text, TpdWireDocDetailList *lineValues,
                                           TpdWireDocDetailList *docValues);
    static QString EvalSettingText(const QString &text, TpdWireDocDetailList *lineValues,
                                   TpdWireDocDetailList *docValues);
    static TObjectID EvalSettingNumber(const QString &text, TpdWireDocDetailList *lineValues,
                                       TpdWireDocDetailList *docValues);
    static double EvalSettingDate(const QString &text, TpdWireDocDetailList *lineValues,
                                  TpdWireDocDetailList *docValues);
    static QString ExpandSettingText(const QString &text, TpdWireDocDetailList *lineValues,
                                     TpdWireDocDetailList *docValues);
    static double EvalSettingFloat(const QString &formula, const QString &znak, TpdWireDocDetailList *lineValues,
                                   TpdWireDocDetailList *docValues);
    static TWireNsiRef SettingStrToWireId(const QString &formula, TpdWireDocDetailList *lineValues,
                                          TpdWireDocDetailList *docValues);
    // Texts compared by symbol ("=", ">", "<", "<>"); any other symbol fails.
    static bool CompareTexts(const QString &left, const QString &symbol, const QString &right);

private:
    // The document of a registered class by identifier.
    TFWPtr<TpdFlowDoc> LoadDocument(const QString &className, TObjectID docId);
    // The operations of the document's process, with the chart and the
    // national currency read; no operation is an error naming the process.
    TFWPtr<TpdFinTypeCalcNewList> PrepareRun(TpdFlowDoc *doc);
    void LoadChart();
    TpdWireBalanceArticle *FindArticleById(TObjectID id) const;
    TpdWireBalanceArticle *FindArticleByKod(const QString &kod) const;
    TpdWireBalanceArticle *FindAccount(const QString &text, bool debit, TpdWireDocDetailList *lineValues,
                                       TpdWireDocDetailList *docValues);
    TObjectID ArrayToBalanceArticle(TpdWireNsi *dictionary, const TWireNsiRef (&pairs)[5],
                                    TpdWireDocDetailList *lineValues, TpdWireDocDetailList *docValues);
    TObjectID DetailListToBalanceArticle(TObjectID dictionaryId, TpdWireDocDetailList *values);
    TpdWireNsi *NsiRecord(TObjectID id);
    double CachedRate(TObjectID currencyId, double day);
    TpdCurrency *National();
    // Keeps the list; its first record, when there is one, joins the cache.
    TObjectID CacheFirst(TPDList *found);
    // Shows the warning and raises the empty error that stops the run.
    [[noreturn]] void Stop(const QString &text);

    TDMSession *m_session;
    TFWPtr<TPDList> m_chart;
    QHash<qint64, TpdWireBalanceArticle *> m_byId;
    QHash<QString, TpdWireBalanceArticle *> m_byKod;
    bool m_chartLoaded = false;
    QHash<QPair<qint64, qint64>, double> m_rates;
    TFWPtr<TpdCurrency> m_national;
    // NsiCache: the analytics records found during the run, owned by the
    // lists and records they were read with.
    QList<TpdWireNsi *> m_nsiCache;
    std::vector<TFWPtr<TFWObject>> m_loaded;
};

// Runs the named query "DeleteByDocInId" of the class (the entries or the
// stored field values) for the document under the process.
void DeleteRowsOfDocument(TDMSession *session, const TPDClass &pdClass, TObjectID docId, TObjectID processId);

// Reads the number a field value holds: either decimal separator; 0 when
// the text is not a number.
double WireValueNumber(const QString &text);

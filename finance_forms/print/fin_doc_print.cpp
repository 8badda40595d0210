/*
 * Resolves the template of a printed finance document, hands the chosen documents to the report
 * script and supplies the print entries of a new database. A print entry names a report form and a
 * template; ExecuteReport turns that template into an existing file and lets the base class run
 * the report. While it runs, the script receives the document identifiers as the text variable
 * DocIDs. Registration makes the forms known by name and adds the SQL that creates the entries,
 * which must run after the processes it selects from exist.
 */
#include "print/fin_doc_print.h"

#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "model/flow_process.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "sql/sql_object.h"

#include <QDir>

namespace {

// One print entry of a new database: kod selects the process, name is the caption, form must equal
// the class name of a registered report form, and file is the template path stored with the entry.
struct TPrintEntrySeed
{
    const char *kod;
    const char *name;
    const char *form;
    const char *file;
};

const char CashOrder[] = "TFormFinMoneyDocPrint\\CashOrder.frf";
const char PaymentOrder[] = "TFormFinMoneyDocPrint\\PaymentOrder.frf";
const char PrimaryDoc[] = "TFormFinPrimaryDocPrint\\PrimaryDoc.frf";

// Cash kinds and the counterparty settlements print a cash order, the bank
// kinds a payment order; the order's title follows the document's direction.
constexpr TPrintEntrySeed Entries[] = {
    {"FIN_MD_CASH_IN", "Приходный кассовый ордер", "TFormFinMoneyDocPrint", CashOrder},
    {"FIN_MD_CASH_OUT", "Расходный кассовый ордер", "TFormFinMoneyDocPrint", CashOrder},
    {"FIN_MD_ORG_IN", "Кассовый ордер", "TFormFinMoneyDocPrint", CashOrder},
    {"FIN_MD_ORG_OUT", "Кассовый ордер", "TFormFinMoneyDocPrint", CashOrder},
    {"FIN_MD_TRANSFER", "Кассовый ордер", "TFormFinMoneyDocPrint", CashOrder},
    {"FIN_MD_BANK", "Платежное поручение", "TFormFinMoneyDocPrint", PaymentOrder},
    {"FIN_MD_BANK_OUT", "Платежное поручение", "TFormFinMoneyDocPrint", PaymentOrder},
    {"FIN_MD_CRCHECK", "Платежное поручение", "TFormFinMoneyDocPrint", PaymentOrder},
    {"FIN_MD_ASSIST", "Платежное поручение", "TFormFinMoneyDocPrint", PaymentOrder},
    {"12007-1", "Первичный документ", "TFormFinPrimaryDocPrint", PrimaryDoc},
};

// True for a leading slash or backslash and for a colon in second place, as in "C:\a.frf". The
// seeded paths, such as "TFormFinMoneyDocPrint\CashOrder.frf", are relative by this test.
bool IsAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')) ||
           (path.size() > 1 && path.at(1) == QLatin1Char(':'));
}

} // namespace

// --- TFormFinDocPrint ---

TFormFinDocPrint::TFormFinDocPrint(QWidget *owner) : TFormBaseReportFast(owner)
{
    setWindowTitle(QStringLiteral("Печатная форма"));
}

void TFormFinDocPrint::ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                     bool modal, TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                     const QVariant &param, const QString &printKind, const QString &filterName,
                                     const QString &fileSuffix, const QString &templatePath)
{
    // An entry "-<class>" hands the class name here and its file as the
    // template path.
    const bool byClass = templateFile.compare(formClass.ClassName(), Qt::CaseInsensitive) == 0;
    // The template is resolved while the arguments are evaluated, so a missing file throws before
    // the base class starts. For an entry "-TFormFinMoneyDocPrint" templateFile equals the class
    // name, letter case aside, and templatePath is resolved in its place.
    TFormBaseReportFast::ExecuteReport(formClass, session, key, modal, tree,
                                       FinPrintTemplateFile(byClass ? templatePath : templateFile), reportKind, param,
                                       printKind, filterName, fileSuffix, templatePath);
}

void TFormFinDocPrint::ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                       bool modal, TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                       const QVariant &param, int, const QString &printKind, const QString &filterName,
                                       const QString &fileSuffix, const QString &templatePath)
{
    ExecuteReport(formClass, session, key, modal, tree, templateFile, reportKind, param, printKind, filterName,
                  fileSuffix, templatePath);
}

// A single key is treated as a list of one. Null identifiers are dropped and the others written as
// whole numbers: 15, a null and 27 give "15,27", while a lone null gives "0".
void TFormFinDocPrint::AddScriptVariables(TScript &script)
{
    const QVariantList keys =
        ReportKey.userType() == QMetaType::QVariantList ? ReportKey.toList() : QVariantList{ReportKey};
    QStringList ids;
    for (const QVariant &key : keys) {
        const TObjectID id = IDFromValue(key);
        if (!id.isNull())
            ids << QString::number(id.toInt());
    }
    // No document: a list that matches nothing rather than a broken statement.
    script.AddVariable(QStringLiteral("DocIDs"), QStringLiteral("String"),
                       ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(',')));
}

// The base check still runs for what it does, but its answer is dropped, so a report is not held
// back by it.
bool TFormFinDocPrint::CheckSettings()
{
    TFormBaseReportFast::CheckSettings();
    return true;
}

TFormFinMoneyDocPrint::TFormFinMoneyDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Денежный документ"));
}

TFormFinPrimaryDocPrint::TFormFinPrimaryDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Первичный документ"));
}

// --- entries ---

QString FinPrintTemplateFile(const QString &entryPath)
{
    // Trimming comes first, so a path of blanks counts as empty and is refused with its own
    // message instead of being searched for.
    const QString path = entryPath.trimmed();
    if (path.isEmpty())
        throw Exception(QStringLiteral("Для печатной формы не указан файл шаблона"));
    // In packed mode, or when absolute, the path is used as it stands. Otherwise it is joined to
    // the folder: with "D:\Reports" the cash order becomes
    // "D:\Reports\TFormFinMoneyDocPrint\CashOrder.frf".
    const QString file = PackedMode || IsAbsolute(path) ? path : ReportsFolder + QLatin1Char('\\') + path;
    if (!FileOrPackExists(file))
        throw Exception(QStringLiteral("Не найден шаблон печатной формы: ") + file);
    return file;
}

// The condition goes into the statement as raw SQL, while the other three texts are quoted. Its
// parentheses keep an OR inside it from escaping the "id < 0" test.
QString PrintEntrySeedSQL(const QString &processCondition, const QString &caption, const QString &form,
                          const QString &templatePath)
{
    // Process -3 gets the entry identifier -300 minus fekPrint. A second print entry for the same
    // process would get the same identifier, so conditions must not select a process twice. The
    // four texts are filled in by one arg call, so a percent sign within one of them is not taken
    // for a placeholder.
    return QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, "
                          "file_path) SELECT id * 100 - %1, id, %2, %3, %1, %4 FROM flow_process_in WHERE (%5) "
                          "AND id < 0;\n")
        .arg(int(fekPrint))
        .arg(SQLQuoted(caption), SQLQuoted(form), SQLQuoted(templatePath), processCondition);
}

QString FinDocPrintEntriesSQL()
{
    QString sql;
    // Each row becomes a statement of its own, and a kod that no process carries simply inserts
    // nothing.
    for (const TPrintEntrySeed &entry : Entries)
        sql += PrintEntrySeedSQL(QStringLiteral("kod = ") + SQLQuoted(QString::fromUtf8(entry.kod)),
                                 QString::fromUtf8(entry.name), QString::fromUtf8(entry.form),
                                 QString::fromUtf8(entry.file));
    return sql;
}

void RegisterFinDocPrintForms()
{
    const std::pair<const TReportFormClass *, QString> forms[] = {
        {&TFormFinMoneyDocPrint::Class(), QStringLiteral("Денежный документ")},
        {&TFormFinPrimaryDocPrint::Class(), QStringLiteral("Первичный документ")},
    };
    // Print entries find a report form by name, and an entry "-<class>" by
    // its form class.
    for (const auto &[form, caption] : forms) {
        // The two registries are checked separately, so a form already present in one is still
        // added to the other.
        if (!FindReportForm(form->ClassName()))
            RegisterFlowReportForm(*form, caption);
        if (!FindFormClass(form->ClassName()))
            RegisterFormClass(*form, caption);
    }
    // After the journals' nodes and processes.
    RegisterSchemaScript(QStringLiteral("finance_forms.print.entries"), FinanceDocumentsDataOrder + 10,
                         FinDocPrintEntriesSQL());
}

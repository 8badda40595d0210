/*
 * Fetches packets of XML exchange documents from a web service and imports their records into the
 * local database, linking the sender's identifiers to local ones. LoadFromService repeats a cycle:
 * ReceivePacket unpacks a packet into the working folder, ImportFile imports one file per
 * transaction, and FinishCycle archives and reports, or ReportCycleFailure does so after an
 * exception; TCycle carries the state between them. ImportExchangeDocument checks the identifiers,
 * then hands the NSI records and after them the DOC records to TRecordImport. References are
 * resolved through links written earlier, so a referenced record normally has to come before the
 * records that point to it.
 */
#include "exchange/flow_web_import.h"

#include "db/db_dialect.h"
#include "db/db_errorlog.h"
#include "db/db_sqltext.h"
#include "document/flow_pd_export.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "exchange/flow_web_common.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "net/fw_service_client.h"
#include "script/script_value.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_files.h"
#include "sql/sql_object.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "sql/sql_sequences_book.h"
#include "txt/fw_codepage.h"
#include "zip/fw_zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>

using namespace WebService;

namespace {

const QString ImportTitle = QStringLiteral("Импорт данных");
// The status texts go into the IMP_STATUS element of a record in the XML tree, not into the
// database; they are kept because ImportFile saves that tree as the archive copy.
const QString RepeatedStatus = QStringLiteral("Повторный экспорт");
const QString NewRecordStatus = QStringLiteral("Добавлена новая запись");

// A sender's code or an element's name becomes part of a script's path, a
// parameter, a sequence or a register entry: only plain names of no more
// than 63 characters pass.
void CheckPlainName(const QString &what, const QString &name)
{
    if (!IsSQLName(name))
        throw Exception(what + QStringLiteral(" \"") + name + QStringLiteral("\" не является допустимым именем"));
}

QString ElementName(const TXmlNode &element)
{
    const QString name = element.name();
    CheckPlainName(QStringLiteral("Имя элемента"), name);
    return name;
}

// The first element of that name anywhere below node, in document order.
TXmlNode FirstElement(const TXmlNode &node, const QString &name)
{
    for (const TXmlNode &child : node.children()) {
        if (!child.isElement())
            continue;
        if (child.name() == name)
            return child;
        const TXmlNode found = FirstElement(child, name);
        if (!found.isNull())
            return found;
    }
    return TXmlNode();
}

// Text that does not read as a date gives a default TDateTime and raises nothing, so an unreadable
// export date does not stop the import.
TDateTime DateOfText(const QString &text)
{
    double days = 0;
    return ScriptTextToDateTime(text.trimmed(), days) ? TDateTime(days) : TDateTime();
}

// An identifier of the sender (a record's ID or a reference to one) must
// read as a number: read as 0, two different records would be one, and the
// second would pass silently as a repeat.
void CheckIdentifier(const QString &table, const QString &field, const QString &text)
{
    // Both decimal signs are accepted whatever the machine's locale: "12,5" becomes "12.5" and
    // passes, while "1,234,567" becomes "1.234.567" and is refused.
    QString number = RemoveSpaces(text);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        throw Exception(QStringLiteral("Ошибка загрузки записи ") + table + QStringLiteral(": поле ") + field +
                        QStringLiteral(" содержит не число \"") + text + QLatin1Char('"'));
}

// Every identifier of the document is checked before the first record is
// imported: a refused document changes nothing, not even a sequence.
void CheckIdentifiers(const TXmlNode &body)
{
    // The walk follows the same parts, groups and records as the import itself, so a new part
    // imported there has to be added here as well.
    for (const QString &part : {QStringLiteral("NSI"), QStringLiteral("DOC")}) {
        for (const TXmlNode &group : XmlChildElements(body, part)) {
            for (const TXmlNode &record : XmlChildElements(group)) {
                const QString table = record.name();
                const QString id = XmlGetElementText(record, QStringLiteral("ID"));
                if (id.isEmpty())
                    throw Exception(QStringLiteral("Ошибка загрузки поле ID неопеределено"));
                CheckIdentifier(table, QStringLiteral("ID"), id);
                for (const TXmlNode &field : XmlChildElements(record)) {
                    const QString text = field.text();
                    // An empty reference or "0" means that the record points to nothing;
                    // FieldValues turns the same two cases into null, so the two conditions must
                    // stay alike.
                    if (field.hasAttribute(QStringLiteral("TABLE")) && !text.isEmpty() && text != QLatin1String("0"))
                        CheckIdentifier(table, field.name(), text);
                }
            }
        }
    }
}

// Doubles single quotes so that the text can stand inside an SQL string literal: O'Neil becomes
// O''Neil. The parameter is taken by value, so the caller's string stays as it was.
QString Quoted(QString text)
{
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// One code of a reference-book record.
struct TCode
{
    QString name;
    QString text;
};

// The import of the records of one exchange document.
class TRecordImport
{
public:
    TRecordImport(TDMSession *session, TExchangeImportKind kind, const TExchangeSender &sender)
        : m_session(session), m_proc(kind == TExchangeImportKind::ProcScripts), m_sender(sender.sender),
          m_numText(sender.num), m_num(XmlTextToFloat(sender.num)), m_dat(DateOfText(sender.dat))
    {
        // The check comes before the prefix is built, because the sender's code becomes a folder
        // name in the script path.
        CheckPlainName(QStringLiteral("Код отправителя"), m_sender);
        // Installations that read their scripts from the packed store keep one
        // set for every sender unless told otherwise.
        if (!PackedMode || GetConstBool(QStringLiteral("SYS_EXPORT_FROM_ORG_FROM")))
            m_prefix = m_sender + QLatin1Char('\\');
    }

    // Handles a record of the NSI part: it is skipped if already linked, else linked to a local
    // record that its codes find, else inserted.
    void Reference(const TXmlNode &record);
    // Handles a record of the DOC part, which is not matched by codes: it is either linked already
    // or inserted.
    void Document(const TXmlNode &record);

private:
    // The record's element ID, which must have text.
    static QString RecordID(const TXmlNode &record)
    {
        const QString id = XmlGetElementText(record, QStringLiteral("ID"));
        if (id.isEmpty())
            throw Exception(QStringLiteral("Ошибка загрузки поле ID неопеределено"));
        return id;
    }
    void SetParam(TFieldType type, const QString &name, const QVariant &value)
    {
        m_params.Ensure(type, name)->Value = value;
    }
    // A text parameter and its typed companions D_, F_ and I_: each set when
    // the text reads as a date (and time), a number, a whole number, and null
    // otherwise, so that no earlier value shows through.
    void SetTextParams(const QString &name, const QString &text);
    // Binds the key of a link: sender, table and the sender's identifier. FindLink calls this too,
    // so a lookup for a reference leaves the referenced table and identifier bound; whoever runs a
    // script for the record afterwards must call it again.
    void SetLinkParams(const QString &table, const QString &idText)
    {
        SetParam(TFieldType::String, QStringLiteral("OrgFrom"), m_sender);
        SetParam(TFieldType::String, QStringLiteral("TableName"), table);
        SetParam(TFieldType::Float, QStringLiteral("IdFrom"), XmlTextToFloat(idText));
    }
    // The local identifier linked to the sender's record, through the
    // register's query "Sync"; false when none is.
    bool FindLink(const QString &table, const QString &idText, double &idTo);
    // Saves the link that makes the next import of the same record a repeat. recType is 1 for
    // records from Reference and 0 for those from Document.
    void WriteLink(const QString &table, double idFrom, double idTo, int recType);
    // Runs a query file of the class into a dataset of its own, kept for the
    // document's records so that its statement is prepared once.
    TDataSet *RunFile(const TPDClass &pdClass, const QString &queryName, const QVariant &names, const QVariant &values,
                      bool withParams);
    // Runs an import script of the sender; answers its rows.
    TDataSet *Run(const QString &name, const QVariantList &names, const QVariantList &values, bool withParams);
    // Reads the column ID of the first row; with no dataset, a closed one or no rows it answers
    // false and leaves id untouched.
    static bool FirstID(TDataSet *rows, double &id);
    TObjectID NewIdentifier(const QString &table);
    // The parameters and variables of the record's fields.
    void FieldValues(const TXmlNode &record, QVariantList &names, QVariantList &values);
    // Inserts a record under an identifier taken here and writes its link here.
    void Insert(const TXmlNode &record, const QString &table, const QString &idText, int recType);
    // Inserts through a "Proc" script; no identifier is taken and no link is saved on this side,
    // the script just gets the values for both.
    void InsertProc(const TXmlNode &record, const QString &table, const QString &idText);
    void LinkProc(const QVariantList &names, const QVariantList &values);

    TDMSession *m_session;
    // True for the ProcScripts kind: scripts with "Proc" in their names are run, and links are
    // written by a script instead of through WriteLink.
    bool m_proc;
    QString m_sender;
    // The export number is kept twice: as text for the "Proc" scripts and as a number for the link
    // object.
    QString m_numText;
    double m_num;
    TDateTime m_dat;
    // Empty, or the sender's code with a backslash: for the sender ABC the scripts are looked up
    // under "ABC\".
    QString m_prefix;
    // Keyed by class name and query name joined with "|". The map owns the queries, so a dataset
    // returned by RunFile lives as long as this object but is refilled when the same query runs
    // again.
    std::map<QString, std::unique_ptr<TSQLQuery>> m_datasets;
    // The bound values of the record being imported, set afresh for each
    // record: its scripts and link queries share them.
    TSQLParams m_params;
};

void TRecordImport::SetTextParams(const QString &name, const QString &text)
{
    SetParam(TFieldType::String, name, text);
    double days = 0;
    SetParam(TFieldType::DateTime, QStringLiteral("D_") + name,
             ScriptTextToDateTime(text, days) ? QVariant::fromValue(TDateTime(days)) : QVariant());
    // With "." as the script decimal separator, which LoadFromService sets for its run, the text
    // "12.5" gives the number 12.5 here.
    double number = 0;
    SetParam(TFieldType::Float, QStringLiteral("F_") + name,
             ScriptTextToDouble(text, number) ? QVariant(number) : QVariant());
    qint64 whole = 0;
    SetParam(TFieldType::LargeInt, QStringLiteral("I_") + name,
             ScriptTextToInt(text, whole) ? QVariant(whole) : QVariant());
}

// Changes the bound link parameters as a side effect, and leaves idTo untouched when no link is
// found.
bool TRecordImport::FindLink(const QString &table, const QString &idText, double &idTo)
{
    SetLinkParams(table, idText);
    // The key is passed twice, as variables for the query's text and as bound parameters, so the
    // query file can use either form.
    const QVariantList names{QStringLiteral("OrgFrom"), QStringLiteral("TableName"), QStringLiteral("IdFrom")};
    const QVariantList values{m_sender, table, idText};
    TDataSet *links = RunFile(TpdSysExportFrom::Class(), QStringLiteral("Sync"), names, values, true);
    if (!links || !links->Active() || links->IsEmpty())
        return false;
    // If the register holds several links for the key, the first row the query returns decides.
    links->First();
    idTo = links->FieldByName(QStringLiteral("ID_TO"))->AsFloat();
    return true;
}

// Works in two ways: a session that runs SQL itself gets a kept query to fill, any other session
// passes no dataset and uses the one that the call returns. Callers need not know which, but must
// read the rows before running the same query again.
TDataSet *TRecordImport::RunFile(const TPDClass &pdClass, const QString &queryName, const QVariant &names,
                                 const QVariant &values, bool withParams)
{
    TDMSession *session = m_session;
    TDataSet *dataset = nullptr;
    if (session && session->RunsSQL()) {
        // The reference points into the map, so the query created on first use is stored at once;
        // later runs with the same key find it there.
        std::unique_ptr<TSQLQuery> &kept = m_datasets[pdClass.ClassName() + QLatin1Char('|') + queryName];
        if (!kept)
            kept = session->CreateQuery();
        dataset = kept.get();
    }
    try {
        TDataSet *rows =
            OpenClassSQLFile(m_session, &pdClass, dataset, values, names, queryName, withParams ? &m_params : nullptr);
        // With a query of our own the rows are in that query, so the call's own result matters
        // only when none was passed.
        return dataset ? dataset : rows;
    } catch (const EAbort &) {
        // The database's own text went to "errors.log".
        throw Exception(QStringLiteral("Ошибка выполнения запроса ") + queryName +
                        QStringLiteral(". Подробности в файле errors.log"));
    }
}

void TRecordImport::WriteLink(const QString &table, double idFrom, double idTo, int recType)
{
    // The link is saved on the import's session, so under the transaction of ImportFile it is
    // undone together with the records if a later record of the file fails.
    TFWPtr<TpdSysExportFrom> link(TFWObject::Create<TpdSysExportFrom>(m_session));
    link->SetTableName(table);
    link->SetIdFrom(idFrom);
    link->SetIdTo(idTo);
    link->SetOrgKod(m_sender);
    link->SetDat(m_dat);
    link->SetNum(m_num);
    link->SetRecType(recType);
    try {
        link->Save();
    } catch (const EAbort &) {
        throw Exception(QStringLiteral("Ошибка записи связи ") + table +
                        QStringLiteral(". Подробности в файле errors.log"));
    }
}

TDataSet *TRecordImport::Run(const QString &name, const QVariantList &names, const QVariantList &values,
                             bool withParams)
{
    // For the sender ABC and the table GOODS an insert runs "ABC\GOODS.InsertByKodValue"; without
    // a prefix it is "GOODS.InsertByKodValue".
    return RunFile(TpdSysExportTo::Class(), m_prefix + name, names, values, withParams);
}

bool TRecordImport::FirstID(TDataSet *rows, double &id)
{
    if (!rows || !rows->Active() || rows->IsEmpty())
        return false;
    rows->First();
    id = IDFromValue(rows->FieldByName(QStringLiteral("ID"))->AsVariant()).toDouble();
    return true;
}

// Takes the next local identifier for the table in the way that UseSeparateID sets: from the block
// shared by the program, from a sequence of the table, or through the query "GetNextID" of the
// sequences book.
TObjectID TRecordImport::NewIdentifier(const QString &table)
{
    if (UseSeparateID == IDModeShared) {
        // From the shared block, as a save takes them: the block is made to
        // hold more than one identifier, and the next one is taken from it.
        if (IncObjectID <= 0)
            IncObjectID = DefaultIncObjectID;
        m_session->GetDMObjectForClass(&TpdSysExportFrom::Class())->ReserveIDs(IDBlockFactor + 1);
        const TObjectID id = NextID;
        // NextID is moved on at once, so that the next caller cannot get the same identifier. The
        // step is counted in raw units, IncObjectID times Scale, and widened to 64 bits before the
        // multiplication.
        NextID = TObjectID::fromRaw(NextID.raw() + qint64(IncObjectID) * TObjectID::Scale);
        return id;
    }
    if (UseSeparateID == IDModePerTable)
        return m_session->GetSequenceValue(IDSequenceName(UseSeparateID, table),
                                           IncObjectID > 0 ? IncObjectID : DefaultIncObjectID);
    const QString name = IDSequenceName(UseSeparateID, table);
    // Runs without bound parameters: the sequence's name reaches the query as the variable "Name"
    // only, and the bound values of the current record are not involved.
    TDataSet *rows = RunFile(SequencesBookClass(), QStringLiteral("GetNextID"), QStringLiteral("Name"), name, false);
    if (!rows || !rows->Active() || rows->IsEmpty() || rows->FieldCount() == 0)
        throw Exception(QStringLiteral("Последовательность S_") + table + QStringLiteral(" не найдена."));
    rows->First();
    // Read by position, so the name that the query gives its column does not matter.
    return IDFromValue(rows->Field(0)->AsVariant());
}

// Turns each child element into a bound parameter and a text variable for the script. Empty fields
// and references to nothing become null, other references become the linked local identifier, and
// the rest is passed as text. The record's own ID element passes through here as well.
void TRecordImport::FieldValues(const TXmlNode &record, QVariantList &names, QVariantList &values)
{
    const QString null = QStringLiteral("null");
    for (const TXmlNode &field : XmlChildElements(record)) {
        const QString name = ElementName(field);
        const QString text = field.text();
        const bool reference = field.hasAttribute(QStringLiteral("TABLE"));
        QString variable;
        // No D_, F_ or I_ companions are set in this case. The variable is the word null for a
        // reference, which can stand in SQL as it is, and an empty string for a plain field.
        if (text.isEmpty() || (reference && text == QLatin1String("0"))) {
            SetParam(TFieldType::Float, name, QVariant());
            variable = reference ? null : QString();
        } else if (reference) {
            const QString refTable = field.attribute(QStringLiteral("TABLE"));
            CheckPlainName(QStringLiteral("Имя таблицы"), refTable);
            double idTo = 0;
            // The lookup binds TableName and IdFrom to the referenced record; Insert and
            // InsertProc set them back after this method.
            if (FindLink(refTable, text, idTo)) {
                SetParam(TFieldType::Float, name, idTo);
                // In "Proc" mode the variable is just the word null, so the script has to take the
                // identifier from the bound parameter.
                variable = m_proc ? null : ScriptFloatToStr(idTo);
            } else if (m_proc && record.name() == QLatin1String("FISCAL_OPERATIONS")) {
                // Records of this one table may refer to something not yet linked when "Proc"
                // scripts are used; elsewhere an unresolved reference stops the import of the
                // file.
                variable = null;
            } else {
                throw Exception(QStringLiteral("Ошибка! Неопределен идентификатор для справочника. ") + CRLF +
                                QStringLiteral("Таблица ") + refTable + QStringLiteral(" код офиса ") + m_sender +
                                QStringLiteral(" ID_FROM=") + text);
            }
        } else {
            SetTextParams(name, text);
            // The variable becomes part of the script's text, so it loses its semicolons and has
            // its quotes doubled: a;b'c becomes ab''c. The bound parameter set above keeps the
            // text as it was sent.
            if (!m_proc)
                variable = Quoted(QString(text).remove(QLatin1Char(';')));
        }
        // Names and values are matched by position, so both lists must grow together, also for a
        // null variable.
        names << name;
        values << variable;
    }
}

void TRecordImport::Insert(const TXmlNode &record, const QString &table, const QString &idText, int recType)
{
    // Taken before the parameters are filled, because the same identifier goes into the bound
    // values, the variables and the link.
    const TObjectID newID = NewIdentifier(table);
    const TDateTime now = TDateTime::Now();
    m_params.Clear();
    SetParam(TFieldType::String, QStringLiteral("Owner"), CurrentUserName());
    SetParam(TFieldType::DateTime, QStringLiteral("ChangeTime"), QVariant::fromValue(now));
    SetParam(TFieldType::Float, QStringLiteral("NewID"), newID.toDouble());
    SetLinkParams(table, idText);
    QVariantList names{QStringLiteral("NewID"), QStringLiteral("Owner"), QStringLiteral("ChangeTime")};
    QVariantList values{IDToStr(newID), CurrentUserName(), QVariant::fromValue(now)};
    FieldValues(record, names, values);
    // Needed again because resolving references rebinds the key. If ORDERS 15 refers to CLIENTS 7,
    // the parameters would otherwise still say CLIENTS and 7 when the insert script runs.
    SetLinkParams(table, idText);
    Run(table + QStringLiteral(".InsertByKodValue"), names, values, true);
    // Written after the insert, so a failed script leaves no link to a record that was not
    // created.
    WriteLink(table, XmlTextToFloat(idText), newID.toDouble(), recType);
}

void TRecordImport::InsertProc(const TXmlNode &record, const QString &table, const QString &idText)
{
    const TDateTime now = TDateTime::Now();
    m_params.Clear();
    SetLinkParams(table, idText);
    SetParam(TFieldType::DateTime, QStringLiteral("DatExp"), QVariant::fromValue(m_dat));
    SetParam(TFieldType::String, QStringLiteral("NumExp"), m_numText);
    SetParam(TFieldType::String, QStringLiteral("Owner"), CurrentUserName());
    SetParam(TFieldType::DateTime, QStringLiteral("ChangeTime"), QVariant::fromValue(now));
    QVariantList names{QStringLiteral("OrgFrom"), QStringLiteral("IDFrom"), QStringLiteral("DatExp"),
                       QStringLiteral("NumExp"),  QStringLiteral("Owner"),  QStringLiteral("ChangeTime")};
    QVariantList values{
        m_sender, idText, QVariant::fromValue(m_dat), m_numText, CurrentUserName(), QVariant::fromValue(now)};
    FieldValues(record, names, values);
    // Sets the key back to this record after the reference lookups in FieldValues, as Insert does.
    SetLinkParams(table, idText);
    // The suffix goes before the dot: the table ORDERS runs "ORDERSProc.InsertByKodValue".
    Run(table + QStringLiteral("Proc.InsertByKodValue"), names, values, true);
}

// The script sees the record's bound parameters as well as these variables, so the caller must
// have bound IDTo to the matched record before the call.
void TRecordImport::LinkProc(const QVariantList &names, const QVariantList &values)
{
    Run(QStringLiteral("SysExportToProc.InsertNew"), names, values, true);
}

void TRecordImport::Reference(const TXmlNode &record)
{
    const QString table = ElementName(record);
    const QString idText = RecordID(record);
    // Fields marked CHECKING are codes that each identify the record alone and are tried one after
    // another; those marked CHECKINGARRAY identify it together. A field with both marks goes into
    // both lists.
    QList<TCode> single;
    QList<TCode> set;
    for (const TXmlNode &field : XmlChildElements(record)) {
        if (field.attribute(QStringLiteral("CHECKING")) == QLatin1String("true"))
            single << TCode{ElementName(field), field.text()};
        if (field.attribute(QStringLiteral("CHECKINGARRAY")) == QLatin1String("true"))
            set << TCode{ElementName(field), field.text()};
    }
    const TDateTime now = TDateTime::Now();

    // Clearing comes first, so that nothing of the previous record stays bound. The values set
    // here serve the link lookup, the code scripts and the link script; an insert clears and binds
    // its own set.
    m_params.Clear();
    SetLinkParams(table, idText);
    if (m_proc) {
        SetParam(TFieldType::DateTime, QStringLiteral("DatExp"), QVariant::fromValue(m_dat));
        SetParam(TFieldType::String, QStringLiteral("NumExp"), m_numText);
        SetParam(TFieldType::String, QStringLiteral("Owner"), CurrentUserName());
        SetParam(TFieldType::DateTime, QStringLiteral("ChangeTime"), QVariant::fromValue(now));
        SetParam(TFieldType::Integer, QStringLiteral("RECTYPE"), 1);
    } else {
        SetParam(TFieldType::String, QStringLiteral("kodorg"), m_sender);
    }
    double idTo = 0;
    // A record that is already linked gets its status and nothing more: its fields are not
    // compared with the local record or updated.
    if (FindLink(table, idText, idTo)) {
        XmlAddElementText(record, QStringLiteral("IMP_STATUS"), RepeatedStatus);
        return;
    }
    const double idFrom = XmlTextToFloat(idText);
    const auto matched = [&](const TCode &code) {
        XmlAddElementText(record, QStringLiteral("IMP_STATUS"),
                          QStringLiteral("Найдено соответствие. Поле: ") + code.name + QStringLiteral(" Значение: ") +
                              code.text);
    };
    bool found = false;
    const QString proc = m_proc ? QStringLiteral("Proc") : QString();
    // The script's number is the position among the CHECKING fields, and empty ones count too.
    // With an empty first code and a filled second one, "CreateByKodValue1" runs, so each field
    // keeps its own script. The search stops at the first code that finds a record.
    for (int k = 0; k < single.size() && !found; ++k) {
        const TCode &code = single.at(k);
        if (code.text.isEmpty())
            continue;
        // Replaces the bound value of the previous code together with its typed companions, so the
        // script can compare it as text, date or number.
        SetTextParams(QStringLiteral("value"), code.text);
        TDataSet *rows = Run(table + proc + QStringLiteral(".CreateByKodValue") + QString::number(k),
                             {QStringLiteral("value"), QStringLiteral("kodorg")}, {Quoted(code.text), m_sender}, true);
        if (!FirstID(rows, idTo))
            continue;
        if (m_proc) {
            // Must be bound before the link script runs, since it is known only after the match.
            SetParam(TFieldType::Float, QStringLiteral("IDTo"), idTo);
            LinkProc({QStringLiteral("OrgFrom"), QStringLiteral("IDFrom"), QStringLiteral("DatExp"),
                      QStringLiteral("NumExp"), QStringLiteral("Owner"), QStringLiteral("ChangeTime"),
                      QStringLiteral("IDTo"), QStringLiteral("TABLENAME"), QStringLiteral("RECTYPE")},
                     {m_sender, idText, QVariant::fromValue(m_dat), m_numText, CurrentUserName(),
                      QVariant::fromValue(now), idTo, table, 1});
        } else {
            WriteLink(table, idFrom, idTo, 1);
        }
        matched(code);
        found = true;
    }
    // The codes of the set go to one script, each under its own element name, and that script
    // answers the record that fits the combination.
    if (!set.isEmpty()) {
        QVariantList names;
        QVariantList values;
        for (const TCode &code : std::as_const(set)) {
            names << code.name;
            values << code.text;
        }
        TDataSet *rows = Run(table + proc + QStringLiteral(".CreateByKodValueArray"), names, values, false);
        if (FirstID(rows, idTo)) {
            if (m_proc) {
                // The link script binds the identifier it writes: the one of
                // this match, not a single code's.
                SetParam(TFieldType::Float, QStringLiteral("IDTo"), idTo);
                LinkProc({QStringLiteral("Owner"), QStringLiteral("ChangeTime"), QStringLiteral("TableName"),
                          QStringLiteral("IdFrom"), QStringLiteral("IdTo"), QStringLiteral("OrgKod"),
                          QStringLiteral("DatExp"), QStringLiteral("NumExp")},
                         {CurrentUserName(), QVariant::fromValue(now), table, idText, idTo, m_sender,
                          QVariant::fromValue(m_dat), m_numText});
            } else {
                WriteLink(table, idFrom, idTo, 1);
            }
            // The status names just the first code of the set, although the whole set made the
            // match.
            matched(set.first());
            found = true;
        }
    }
    // A match writes a link and a status only; the insert below is for records that neither way
    // has found.
    if (found)
        return;
    if (m_proc)
        InsertProc(record, table, idText);
    else
        Insert(record, table, idText, 1);
    XmlAddElementText(record, QStringLiteral("IMP_STATUS"), NewRecordStatus);
}

void TRecordImport::Document(const TXmlNode &record)
{
    const QString table = ElementName(record);
    const QString idText = RecordID(record);
    // Drops what the previous record left bound; FindLink then binds the key of this one.
    m_params.Clear();
    double idTo = 0;
    if (FindLink(table, idText, idTo)) {
        XmlAddElementText(record, QStringLiteral("IMP_STATUS"), RepeatedStatus);
        return;
    }
    if (m_proc)
        InsertProc(record, table, idText);
    else
        Insert(record, table, idText, 0);
    XmlAddElementText(record, QStringLiteral("IMP_STATUS"), NewRecordStatus);
}

void ReportProgress(TDMSession *work, const QString &caption, int position, int count)
{
    // Progress is optional: without a work session or without a hook on it the import runs on
    // silently.
    if (!work || !work->OnProgress)
        return;
    bool cancel = false;
    // The percentage is rounded down and a count of 0 gives 0: position 3 of 12 shows 25.
    // Positions start at 0, so the last of 12 records shows 91.
    work->DoProgress(caption, position, quint16(count ? position * 100 / count : 0), cancel);
}

// --- receiving ---

struct TCycle
{
    // The state of one pass of the loop in LoadFromService, created anew for each pass. The two
    // counts add up over the files of the pass.
    int nsi = 0;
    int docs = 0;
    // The sender of the file read last; the mails and the title of the success notice use it.
    TExchangeSender sender;
    // Filled only while a file is being imported, so a failure report can tell whether a file is
    // to blame.
    QString file;       // the file being imported
    QString packet;     // the packet archive
    QStringList copies; // the archive copies of the imported files
};

// The archive copy of a file: the last 23 characters of its name in the
// archive folder; a name taken already gets a number.
QString ArchiveCopyName(const QString &file, const QString &archiveFolder, const QStringList &taken)
{
    const QString name = QFileInfo(file).fileName().right(23);
    const QString base = QDir(LocalFilePath(archiveFolder)).filePath(name);
    QString copy = base;
    // Four characters are cut off for ".xml", so the file must have that ending, as those from
    // XmlFiles do. If "report.xml" is taken, "report_1.xml" and then "report_2.xml" are tried.
    for (int n = 1; taken.contains(copy) || QFileInfo::exists(copy); ++n)
        copy = base.left(base.size() - 4) + QStringLiteral("_%1.xml").arg(n);
    return copy;
}

// The time is the moment of the report, not that of the export; the other lines repeat what the
// document says about its sender.
QString DocumentLines(const TExchangeSender &sender)
{
    return QStringLiteral("Время: ") + DateTimeToStr(TDateTime::Now()) + CRLF + QStringLiteral("Организация: ") +
           sender.senderorg + CRLF + QStringLiteral("Офис: ") + sender.senderpdr + CRLF + QStringLiteral("Адрес: ") +
           sender.senderadress + CRLF + QStringLiteral("Сотрудник: ") + sender.sendermolname + CRLF +
           QStringLiteral("Отчет: ") + sender.reportinfo;
}

// Takes the packet waiting at the service into the working folder; the
// service's last answer of the cycle.
QString ReceivePacket(const QString &url, const QString &folder, const QString &archive, const QString &key,
                      TCycle &cycle)
{
    const TServiceAccount account = Account();
    QString answer;
    QString transactNum;
    // The answer carries the packet as Base64 text, and transactNum is the number under which its
    // receipt is confirmed below.
    CreateServiceClient(url)->GetData(account.login, account.password, QStringLiteral("GetRprts"), answer, transactNum);
    if (IsServiceErrorAnswer(answer))
        throw Exception(GetServiceErrorText(answer));
    // Nothing is waiting. The empty answer ends the loop in LoadFromService after the files
    // already in the working folder have been handled.
    if (answer.isEmpty())
        return answer;
    // The number names a file of ours.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    // Letters, digits, "_" and "-" only, so the number can hold no path separator or dot when it
    // becomes a file name.
    if (!plainNumber.match(transactNum).hasMatch())
        throw Exception(QStringLiteral("Недопустимый номер пакета \"") + transactNum + QLatin1Char('"'));
    cycle.packet = archive + QStringLiteral("xml_") + transactNum + QStringLiteral(".zip");
    const QString packetFile = LocalFilePath(cycle.packet);
    {
        // The inner block closes the file before UnpackPacket opens it, so that the whole packet
        // is on disk by then.
        QFile file(packetFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(Base64DecodeBytes(answer.toLatin1())) < 0)
            throw Exception(QStringLiteral("Не удалось записать архив ") + cycle.packet);
    }
    // Confirming is held back until the packet is unpacked, or set aside as ".bad", so a packet
    // that could not even be written stays unconfirmed.
    const auto confirm = [&] {
        const QString confirmed = CreateServiceClient(url)->ConfirmGetData(account.login, account.password, transactNum,
                                                                           QStringLiteral("ConfGetRprts"));
        if (IsServiceErrorAnswer(confirmed))
            throw Exception(GetServiceErrorText(confirmed));
        return confirmed;
    };
    try {
        UnpackPacket(packetFile, folder, key);
    } catch (const Exception &e) {
        // A packet that cannot be unpacked is kept as ".bad" and its receipt
        // confirmed: fetching it again would fail the same way.
        const QString bad = packetFile.left(packetFile.size() - 4) + QStringLiteral(".bad");
        // QFile::rename does not replace an existing file, so an older ".bad" of the same name has
        // to go first.
        QFile::remove(bad);
        QFile::rename(packetFile, bad);
        cycle.packet.clear();
        confirm();
        throw;
    }
    // The files get their new names before the receipt is confirmed and before XmlFiles lists
    // them, so the import sees just the stamped names.
    StampFiles(folder, 0);
    // The text of the confirmation is the cycle's last answer: if it is not empty, LoadFromService
    // asks for another packet after this one.
    return confirm();
}

void ImportFile(TDMSession *job, TExchangeImportKind kind, const QString &archive, TCycle &cycle)
{
    QString reason;
    // Parsed before the transaction begins, so a file that is not XML causes no database work.
    const TXmlNode document = XmlLoadFromData(ReadFile(cycle.file), &reason);
    if (document.isNull())
        throw Exception(QStringLiteral("Файл ") + cycle.file + QStringLiteral(" не является документом XML: ") +
                        reason);
    TTransactionGuard transaction(job);
    // Stored in the cycle before the import, so that a failure report can already name this file's
    // sender.
    cycle.sender = ReadExchangeSender(document);
    ImportExchangeDocument(job, kind, document, cycle.nsi, cycle.docs);
    const QString copy = ArchiveCopyName(cycle.file, archive, cycle.copies);
    // Saved after the import, because only then does the tree hold the IMP_STATUS elements.
    XmlSaveToFile(document, copy);
    // Removed before the commit: if the file cannot be removed, the exception leaves the
    // transaction uncommitted, and the file is not imported while still waiting in the folder.
    RemoveFile(cycle.file);
    cycle.copies << copy;
    transaction.Commit();
}

// A copy of the program's "errors.log" in folder with its secrets masked,
// for the mail; none when there is no log.
QStringList MaskedErrorsLog(const QTemporaryDir &folder)
{
    QFile log(QDir(ProgramFolder()).filePath(QStringLiteral("errors.log")));
    if (!log.exists())
        return {};
    if (!folder.isValid() || !log.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось подготовить файл errors.log для отправки"));
    const QString copy = folder.filePath(QStringLiteral("errors.log"));
    QFile file(copy);
    // The log is decoded from code page 1251, masked as text and encoded back, so the copy has the
    // same encoding as the log.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToCp1251(MaskErrorLogText(FromCp1251(log.readAll())))) < 0)
        throw Exception(QStringLiteral("Не удалось подготовить файл errors.log для отправки"));
    return {copy};
}

// Called from the catch block of LoadFromService, after the transaction of the failed file has
// been unwound. The notice therefore needs a transaction of its own, or it would be lost with the
// import.
void ReportCycleFailure(const TSessionContext &context, const Exception &error, const TCycle &cycle,
                        TObjectID userGroupID, TObjectID mailExportID)
{
    TTransactionGuard notice(context.Job());
    if (userGroupID.isNull())
        ShowTrayHint(ImportTitle, QStringLiteral("Ошибка импорта их XML.") + CRLF + error.message(), ErrorIcon);
    else
        SendKorvelMessage(ImportTitle, QStringLiteral("Ошибка импорта из XML.") + CRLF + error.message(), 1, 0,
                          GetDateWork(), userGroupID);
    if (!mailExportID.isNull()) {
        // The list's own addresses only: the file's sender names no one who
        // gets the log of this office's database.
        try {
            // Must outlive the MailThrough call, since the directory and the masked copy in it are
            // deleted when this object goes.
            QTemporaryDir masked;
            MailThrough(context, mailExportID,
                        QStringLiteral("Импорт документов") + CRLF + QStringLiteral("Произошла ошибка:") + CRLF +
                            error.message() + CRLF + DocumentLines(cycle.sender),
                        cycle.file, MaskedErrorsLog(masked));
        } catch (const Exception &) {
            // The notice above already tells of the failure.
        }
    }
    // The failed file is renamed so that XmlFiles, which lists ".xml" only, does not offer it
    // again on the next run. With a failure outside a file the name is empty and nothing is
    // renamed.
    if (!cycle.file.isEmpty() && QFileInfo::exists(cycle.file)) {
        const QString bad = cycle.file.left(cycle.file.size() - 4) + QStringLiteral(".bad");
        QFile::remove(bad);
        QFile::rename(cycle.file, bad);
    }
    notice.Commit();
}

// Runs when every file of the pass is imported and committed. An exception here is still reported
// as a failed cycle, but the imported records stay.
void FinishCycle(TDMSession *job, TExchangeImportKind kind, const QString &key, const TCycle &cycle,
                 TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    const QString packet = LocalFilePath(cycle.packet);
    // The received packet is replaced by an archive of the copies with their import statuses,
    // packed with the same key. If the files were left from an earlier run there is no packet, and
    // the copies stay unpacked in the archive folder.
    if (!cycle.packet.isEmpty() && QFileInfo::exists(packet)) {
        RemoveFile(packet);
        ZipFileList(packet, cycle.copies, key);
        for (const QString &copy : cycle.copies)
            RemoveFile(copy);
    }
    TTransactionGuard transaction(job);
    TFWPtr<TpdImportLog> line(TFWObject::Create<TpdImportLog>(job));
    line->SetDescription(QStringLiteral("Получение XML-документов от Web-сервиса."));
    line->SetFilePath(cycle.packet);
    line->Save();
    const QString counts = QStringLiteral("Всего импортировано НСИ: ") + QString::number(cycle.nsi) +
                           QStringLiteral(" Документов: ") + QString::number(cycle.docs) + CRLF +
                           QStringLiteral("Подробная информация содержиться в логе импорта");
    // A non-zero onlyError suppresses the success mail; the mail about a failure does not depend
    // on it.
    if (!mailExportID.isNull() && onlyError == 0)
        MailThrough(job->Context(), mailExportID,
                    QStringLiteral("Импорт документов") + CRLF + QStringLiteral("Процедура завершена успешно.") + CRLF +
                        counts + CRLF + DocumentLines(cycle.sender),
                    QString());
    const QString title =
        QStringLiteral("Импорт ") + cycle.sender.senderpdr + QLatin1Char(' ') + cycle.sender.sendermolname;
    const QString text = QStringLiteral("Процедура завершена успешно.") + CRLF + counts;
    // With the Links kind, a run that imported no records is shown as a tray hint, so the user
    // group gets no message about nothing.
    const bool nothing = kind == TExchangeImportKind::Links && cycle.nsi == 0 && cycle.docs == 0;
    if (userGroupID.isNull() || nothing)
        ShowTrayHint(title, text, InfoIcon);
    else
        SendKorvelMessage(title, text, 0, 0, GetDateWork(), userGroupID);
    transaction.Commit();
}

// Checks the settings, then takes packets until the service has no more or a cycle fails. Wrong
// settings raise to the caller, while an Exception inside a cycle is reported and turned into the
// result false.
bool LoadFromService(const TSessionContext &context, TExchangeImportKind kind, const QString &url, const QString &path,
                     TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Не указана директория."));
    CheckFolder(path);
    const QString archive = WithSeparator(ArchiveFolder());
    const QString key = PacketKey(QStringLiteral("SN2"), QStringLiteral("Ключ2"));
    // Without an address there is nothing to ask, but the folder and the constants have been
    // checked by now, so wrong settings are still told.
    if (url.isEmpty())
        return false;
    const TServiceJobGuard running;
    if (!IsUrlReachable(url, 5)) {
        ShowUnreachable(ImportTitle, url);
        return false;
    }
    const QString folder = WithSeparator(path);
    TDMSession *job = context.Job();
    // Numbers in the files and the scripts' texts are written with ".".
    TScriptFormatSettings &format = ScriptFormatSettings();
    const QChar separator = format.DecimalSeparator;
    format.DecimalSeparator = QLatin1Char('.');
    // A background run shows no database dialog: the failure is reported.
    const bool silent = job->SilentErrors;
    job->SilentErrors = true;
    // Both settings outlive this call, the separator being shared by the scripts, so the guard
    // puts them back on each way out, exceptions included.
    const auto restore = qScopeGuard([&] {
        format.DecimalSeparator = separator;
        job->SilentErrors = silent;
    });

    bool result = false;
    QString lastAnswer;
    do {
        TCycle cycle;
        try {
            lastAnswer = ReceivePacket(url, folder, archive, key, cycle);
            // The folder is read whatever the service answered, so ".xml" files left by an earlier
            // failed run are imported even when no packet is waiting.
            const QStringList files = XmlFiles(folder);
            // Leaves the result as it was: true if an earlier pass of this call succeeded, false
            // if nothing was imported at all.
            if (files.isEmpty())
                break;
            for (const QString &file : files) {
                cycle.file = file;
                ImportFile(job, kind, archive, cycle);
                // Emptied after each success, so that a failure in FinishCycle is not blamed on a
                // file that went through.
                cycle.file.clear();
            }
            FinishCycle(job, kind, key, cycle, userGroupID, mailExportID, onlyError);
            result = true;
        } catch (const Exception &e) {
            // Clearing the answer ends the loop after a failure. Files of the packet not reached
            // yet stay in the working folder for the next call.
            lastAnswer.clear();
            result = false;
            ReportCycleFailure(context, e, cycle, userGroupID, mailExportID);
        }
    } while (!lastAnswer.isEmpty());
    return result;
}

} // namespace

TExchangeSender ReadExchangeSender(const TXmlNode &document)
{
    // Searches the whole document, so the sender's elements may stand at any depth; the first in
    // document order counts.
    const auto text = [&](const char *name) { return FirstElement(document, QLatin1String(name)).text(); };
    // The values are placed by position, so their order must follow the fields of TExchangeSender.
    return TExchangeSender{text("sender"),        text("num"),         text("dat"),
                           text("senderorg"),     text("senderpdr"),   text("senderadress"),
                           text("sendermolname"), text("senderemail"), text("reportinfo")};
}

// The counts are increased and not reset, so a caller can add up several documents. The caller
// provides the transaction; without one, records imported before a failure are not undone here.
void ImportExchangeDocument(TDMSession *session, TExchangeImportKind kind, const TXmlNode &document, int &nsiCount,
                            int &docCount)
{
    const TXmlNode body = XmlSelectNode(document, QStringLiteral("/file/body"));
    CheckIdentifiers(body);
    // The scripts are read once for the whole document.
    const TSharedFileScope scripts;
    // The constructor refuses an unfit sender's code, and it runs before the wait window is shown,
    // so that refusal leaves no window to hide.
    TRecordImport importer(session, kind, ReadExchangeSender(document));
    FlowShowWaitWindow();
    // The user watches the progress on the work session of the session's context.
    TDMSession *work = session->Context().Work();
    // Clears the progress and hides the window also when a record raises.
    const auto hide = qScopeGuard([work] {
        ReportProgress(work, QString(), 0, 0);
        FlowHideWaitWindow();
    });
    const auto importAll = [&](const QString &part, const QString &caption, const QString &total, bool reference,
                               int &count) {
        for (const TXmlNode &group : XmlChildElements(body, part)) {
            const QList<TXmlNode> records = XmlChildElements(group);
            // Document order matters: a record's link exists once the record is imported, and
            // later records of the same document can then refer to it.
            for (int i = 0; i < records.size(); ++i) {
                ReportProgress(work,
                               caption + XmlGetElementText(records.at(i), QStringLiteral("TABLENAMEINFO")) + total +
                                   QString::number(records.size()),
                               i, records.size());
                if (reference)
                    importer.Reference(records.at(i));
                else
                    importer.Document(records.at(i));
                // Counted after the import, so a record that raises is not included; repeats and
                // matched records are.
                ++count;
            }
        }
    };
    // The reference books go first, because the documents' fields refer to their records through
    // the links written here.
    importAll(QStringLiteral("NSI"), QStringLiteral("Импорт НСИ ("), QStringLiteral("). Всего НСИ "), true, nsiCount);
    importAll(QStringLiteral("DOC"), QStringLiteral("Импорт док-тов ("), QStringLiteral("). Всего записей "), false,
              docCount);
}

// The variant in which this code takes the identifiers and writes the links itself. The argument
// params is accepted but has no effect.
bool LoadObjectFromXml(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                       TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(params);
    return LoadFromService(context, TExchangeImportKind::Links, url, path, userGroupID, mailExportID, onlyError);
}

// The same run with the "Proc" scripts, which get the sender's key and the export's date and
// number and are handed the work of linking.
bool LoadObjectFromXmlProc(const TSessionContext &context, const QString &url, const QString &path,
                           const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(params);
    return LoadFromService(context, TExchangeImportKind::ProcScripts, url, path, userGroupID, mailExportID, onlyError);
}

void RegisterWebImportProcedures()
{
    // Makes both variants known to the update factory under their text names, with the same class
    // and revision; they differ only in the import kind they pass on.
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.46$");
    registry->RegisterProc(QStringLiteral("LoadObjectFromXml"), &LoadObjectFromXml,
                           QStringLiteral("Получение XML-документов от Web-сервиса"), &TPDObject::Class(), revision);
    registry->RegisterProc(QStringLiteral("LoadObjectFromXmlProc"), &LoadObjectFromXmlProc,
                           QStringLiteral("Получение XML-документов от Web-сервиса новый"), &TPDObject::Class(),
                           revision);
}

/*
 * Builds exchange XML files from the rows of SQL export scripts and writes one when a document is
 * exported. ExportDocToXml finds the recipient's routing entry, forms the target name and calls
 * WriteExchangeDocument, which expands the script into statements, runs them one by one and turns
 * their rows into elements through AddRecord and AddField. The tree stays in memory until all rows
 * have passed, then it is saved and the companion script runs. Two sessions take part: the rows
 * come from the work session, while the routing entry is kept in a transaction of the job session.
 * A counter shared with TXmlExportFailureRaise decides whether a failure reaches the caller.
 */
#include "exchange/flow_xml_export.h"

#include "db/db_monitor.h"
#include "db/db_sqltext.h"
#include "model/flow_messages.h"
#include "model/flow_pd_update.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_users.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "xml/fw_xml.h"

#include <QDir>

#ifndef KORVEL_MAKER_URL
// A build may define its own value, which must be a quoted literal because QStringLiteral is
// applied to it below.
#define KORVEL_MAKER_URL "https://www.korvel.example"
#endif

namespace {

// Number of open TXmlExportFailureRaise scopes. It is a count and not a flag, so closing an inner
// scope leaves an outer one in force.
int g_raiseFailures = 0;

const QString MessageTitle = QStringLiteral("Экспорт документов в xml");

QString SettingError(const QString &scriptFile)
{
    // Ends with a full stop and a space because callers append their own sentence directly.
    return QStringLiteral("Ошибка настройки в файле ") + scriptFile + QStringLiteral(". ");
}

QString DateText(const QDate &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy"));
}

// The moment of a date or time column, whichever kind the engine gave.
TDateTime MomentOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TDateTime>())
        return value.value<TDateTime>();
    if (type == qMetaTypeId<TDate>())
        return value.value<TDate>();
    if (type == qMetaTypeId<TTime>())
        return value.value<TTime>();
    if (type == QMetaType::QTime)
        return TDateTime::fromTime(value.toTime());
    if (type == QMetaType::QDate)
        return TDateTime::fromDate(value.toDate());
    // What is left, a QDateTime among it, goes through QVariant's own conversion.
    return TDateTime::fromQDateTime(value.toDateTime());
}

// A column's value as the exchange document writes it: numbers with ".",
// dates as dd.mm.yyyy, date-times with their time unless it is midnight.
QString ValueText(const TSQLQuery &query, int column)
{
    const QVariant value = query.RawValue(column);
    // NULL becomes empty text, which AddField does not count as a code value and AddRecord does
    // not count as an ID.
    if (!value.isValid() || value.isNull())
        return QString();
    const QString timeFormat = QStringLiteral("hh:mm:ss");
    // The declared column type decides first, and the type of the value matters only for columns
    // that are not dates or times.
    switch (query.ColumnInfo(column).type) {
    case TDBFieldType::Date: return DateText(MomentOf(value).date());
    case TDBFieldType::Time: return MomentOf(value).time().toString(timeFormat);
    case TDBFieldType::Timestamp: {
        const TDateTime moment = MomentOf(value);
        // A timestamp of 5 March 2024 00:00:00 gives "05.03.2024", and the same day at 14:30 gives
        // "05.03.2024 14:30:00". A moment that really falls on midnight therefore loses its time
        // as well.
        if (moment.time() == QTime(0, 0))
            return DateText(moment.date());
        return DateText(moment.date()) + QLatin1Char(' ') + moment.time().toString(timeFormat);
    }
    default: break;
    }
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return XmlFormatFloat(value.toDouble());
    if (value.userType() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return Variant::ToString(value);
}

// Removes the first occurrence of part, letter case ignored.
QString WithoutFirst(const QString &name, const QString &part)
{
    QString result = name;
    const qsizetype at = result.indexOf(part, 0, Qt::CaseInsensitive);
    // A name without the part comes back unchanged, so a column called just "KODVALUE" keeps its
    // full name as the element name.
    if (at >= 0)
        result.remove(at, part.size());
    return result;
}

// The element of one field; answers whether it is a code field with a value.
bool AddField(const TXmlNode &record, const QString &column, const QString &text, const QString &scriptFile)
{
    // The marks are looked for in the upper-case copy, but the element name is cut from the column
    // itself and keeps its letter case.
    const QString upper = column.toUpper();
    const QString prefix = upper.section(QLatin1Char('_'), 0, 0);
    QString name;
    QString attribute;
    QString attributeValue;
    bool cdata = false;
    // "_CDATA" takes precedence over the code prefix: "KODVALUE_X_CDATA" becomes a CDATA element
    // "KODVALUE_X" without a checking attribute, and it does not count as a code field.
    if ((prefix == QLatin1String("KODVALUE") || prefix == QLatin1String("KODVALUEARRAY")) &&
        !upper.contains(QLatin1String("_CDATA"))) {
        if (upper.contains(QLatin1String("KODVALUEARRAY_"))) {
            name = WithoutFirst(column, QStringLiteral("KODVALUEARRAY_"));
            attribute = QStringLiteral("CHECKINGARRAY");
        } else {
            name = WithoutFirst(column, QStringLiteral("KODVALUE_"));
            attribute = QStringLiteral("CHECKING");
        }
        attributeValue = QStringLiteral("true");
    } else if (upper.contains(QLatin1String("_CDATA"))) {
        name = WithoutFirst(column, QStringLiteral("_CDATA"));
        cdata = true;
    } else if (column.contains(QLatin1String("__"))) {
        // The part before the first double underscore names the table, and one underscore is
        // dropped: "Pdr__ID" gives the element "Pdr_ID" with TABLE="Pdr".
        const qsizetype at = column.indexOf(QLatin1String("__"));
        name = column.left(at) + QLatin1Char('_') + column.mid(at + 2);
        attribute = QStringLiteral("TABLE");
        attributeValue = column.left(at);
    } else {
        name = column;
    }
    // A column the file cannot carry as an element stops the export here
    // rather than leaving a broken file behind.
    if (!XmlIsValidName(name))
        throw Exception(SettingError(scriptFile) + QStringLiteral("Поле ") + column +
                        QStringLiteral(" не может быть именем элемента XML"));
    // The element is created for an empty value too, so a NULL column still appears in the record.
    const TXmlNode field = XmlAddElement(record, name);
    if (cdata)
        XmlAddCData(field, text);
    else
        XmlAddText(field, text);
    if (!attribute.isEmpty())
        XmlSetAttribute(field, attribute, attributeValue);
    // Both checking attributes start with "CHECKING" and TABLE does not, so this is true just for
    // code fields with text. AddRecord uses it to test NSI records.
    return attribute.startsWith(QLatin1String("CHECKING")) && !text.isEmpty();
}

// One row of a statement as a record under NSI or DOC, with its checks.
void AddRecord(const TSQLQuery &rows, const TXmlNode &nsi, const TXmlNode &doc, const QString &scriptFile)
{
    // A result without this column gives an empty table name, which is left to the validity check
    // below.
    const int tableColumn = rows.ColumnIndex(QStringLiteral("TABLENAME"));
    const QString table = tableColumn >= 0 ? ValueText(rows, tableColumn) : QString();
    if (!XmlIsValidName(table))
        throw Exception(SettingError(scriptFile) + QStringLiteral("Имя таблицы \"") + table +
                        QStringLiteral("\" не может быть именем элемента XML"));
    const int nsiColumn = rows.ColumnIndex(QStringLiteral("NSI"));
    // Only the text "1" sends the row to NSI. A missing column, NULL or any other value sends it
    // to DOC.
    const bool isNsi = nsiColumn >= 0 && ValueText(rows, nsiColumn) == QLatin1String("1");
    const TXmlNode record = XmlAddElement(isNsi ? nsi : doc, table);
    bool hasCode = false;
    bool hasID = false;
    for (int column = 0; column < rows.ColumnCount(); ++column) {
        const QString name = rows.ColumnName(column);
        // These two columns steer where the record goes and what it is called, so they are not
        // written as fields.
        if (name == QLatin1String("TABLENAME") || name == QLatin1String("NSI"))
            continue;
        const QString text = ValueText(rows, column);
        if (AddField(record, name, text, scriptFile))
            hasCode = true;
        // The original column name is compared here, so "KODVALUE_ID" does not serve as the ID. A
        // value of 0 counts as no ID.
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 && !text.isEmpty() && XmlTextToFloat(text) != 0)
            hasID = true;
    }
    // The record is already in the tree when these checks run. Throwing is enough, because the
    // caller saves the file only after the last row and the unfinished tree is dropped.
    if (!hasID)
        throw Exception(SettingError(scriptFile) + QStringLiteral("Пустое поле ID для таблицы ") + table);
    // One code field with a value is enough, however many the row has. DOC records need none.
    if (isNsi && !hasCode)
        throw Exception(SettingError(scriptFile) + QStringLiteral("Пустое поле KODVALUE для таблицы ") + table);
}

// Statements end at ";" outside literals and comments, so a ";" inside a
// quoted value does not cut a statement in two.
QStringList SplitStatements(QString script)
{
    QStringList statements;
    // Each call must take the extracted statement off the front of script, or the loop would not
    // end. The parameter is passed by value because it is used up here.
    while (!script.trimmed().isEmpty()) {
        QString statement;
        ExtractNextStatement(script, statement);
        // An empty piece, as between two semicolons in a row, is dropped and never reaches the
        // database.
        if (!statement.trimmed().isEmpty())
            statements << statement.trimmed();
    }
    return statements;
}

void RunCompanion(TDMSession *work, const QString &scriptFile, const QVariant &names, const QVariant &values)
{
    // The suffix is added to the full name with no dot: "doc.sql" has the companion "doc.sqlupd".
    const QString companion = scriptFile + QStringLiteral("upd");
    if (!FileOrPackExists(companion))
        return;
    TDMSession *session = work;
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    const QString sql = RunSQLScriptFile(companion, names, values);
    // Reported before the run, so the monitor shows the statement even when it fails.
    SQLMonitorReport(nullptr, sql, companion);
    try {
        session->ExecAutonomous(sql);
    } catch (const Exception &e) {
        // The caught exception is not rethrown, so its text goes to the monitor and not to the
        // caller.
        SQLMonitorReport(nullptr, e.message(), companion);
        Abort();
    }
}

} // namespace

QString ObjectText(TPDObject *object, const QString &path)
{
    // Callers can pass the results of GetOrg and GetMol unchecked: a null or unsaved object gives
    // an empty element in the sender block.
    return object && object->HasID() ? Variant::ToString(GetPropValueByPath(object, path)) : QString();
}

void ParseProcParams(const QString &text, QStringList &names, QStringList &values)
{
    // Both lists are emptied first and then grow together, so names and values have equal length
    // and match by index. "[A]=1;[B];x=2" gives the names A and B with the values "1" and "",
    // since the last item has no brackets.
    names.clear();
    values.clear();
    if (!text.contains(QLatin1Char('[')))
        return;
    for (const QString &item : text.split(QLatin1Char(';'))) {
        const qsizetype open = item.indexOf(QLatin1Char('['));
        const qsizetype close = item.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0)
            continue;
        // The search starts after the closing bracket, so only the first "=" there separates:
        // "[F]=a=b" gives the value "a=b". Spaces are kept as they are.
        const qsizetype equals = item.indexOf(QLatin1Char('='), close + 1);
        names << item.mid(open + 1, close - open - 1);
        values << (equals < 0 ? QString() : item.mid(equals + 1));
    }
}

void ExchangeScriptVariables(const QString &info, const QString &docIDText, TDateTime exportDate, QStringList &names,
                             QVariantList &values)
{
    QStringList itemNames;
    QStringList itemValues;
    ParseProcParams(info, itemNames, itemValues);
    // The order must match that of values below, because the two lists are paired by position.
    // "[Kind]=7" for document 15 gives DocID, Dat, Kind with "15", the date and "7". Dat stays a
    // date value, while the others are text.
    names = QStringList{QStringLiteral("DocID"), QStringLiteral("Dat")} + itemNames;
    values = QVariantList{docIDText, QVariant::fromValue(exportDate)};
    for (const QString &value : std::as_const(itemValues))
        values << value;
}

void WriteExchangeDocument(TDMSession *work, const QString &fileName, const QString &scriptFile,
                           const QString &recipient, const QString &caption, const QString &numText,
                           TDateTime exportDate, const QString &docIDText)
{
    QStringList nameList;
    QVariantList valueList;
    // The caption serves twice: its bracketed items become script variables here, and the whole
    // text is written unchanged to the "caption" element.
    ExchangeScriptVariables(caption, docIDText, exportDate, nameList, valueList);
    const QVariant names(QVariantList(nameList.cbegin(), nameList.cend()));
    const QVariant values(valueList);
    // The script is expanded in full before the document is started. The same names and values go
    // to the companion later, so both scripts work with the same DocID and Dat.
    const QStringList statements = SplitStatements(RunSQLScriptFile(scriptFile, names, values));

    const TXmlNode document = TXmlNode::Create(TXmlNode::Document);
    // The declaration's data as the receiving offices have always read it.
    XmlAddProcessingInstruction(document, QStringLiteral("xml"), QStringLiteral(" version = '1.0' encoding='utf-8'"));
    XmlAddComment(document,
                  QStringLiteral(" Подготовлено с помощью программы Корвел ") + QStringLiteral(KORVEL_MAKER_URL));
    const TXmlNode file = XmlAddElement(document, QStringLiteral("file"));
    XmlAddElementText(file, QStringLiteral("caption"), caption);
    XmlAddElementText(file, QStringLiteral("num"), numText);
    XmlAddElementText(file, QStringLiteral("senderName"), work ? work->UserName : QString());
    XmlAddElementText(file, QStringLiteral("sender"), GetConstStr(QStringLiteral("SN")));
    XmlAddElementText(file, QStringLiteral("recipient"), recipient);
    // This is the day of writing. The exportDate parameter reaches the scripts only, as Dat.
    XmlAddElementText(file, QStringLiteral("dat"), DateText(QDate::currentDate()));
    XmlAddElementText(file, QStringLiteral("senderorg"), ObjectText(GetOrg(work), QStringLiteral("Name")));
    TPDObject *mol = GetMol(work);
    XmlAddElementText(file, QStringLiteral("senderpdr"), ObjectText(mol, QStringLiteral("Pdr.Name")));
    XmlAddElementText(file, QStringLiteral("senderadress"), ObjectText(mol, QStringLiteral("Pdr.Address")));
    XmlAddElementText(file, QStringLiteral("sendermolname"), ObjectText(mol, QStringLiteral("Name")));
    XmlAddElementText(file, QStringLiteral("senderemail"), ObjectText(mol, QStringLiteral("People.Email")));
    const TXmlNode body = XmlAddElement(file, QStringLiteral("body"));
    // Both sections are created up front, so a file without matching rows still has them, empty.
    const TXmlNode nsi = XmlAddElement(body, QStringLiteral("NSI"));
    const TXmlNode doc = XmlAddElement(body, QStringLiteral("DOC"));

    TDMSession *session = work;
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    TDMObject *mapper = work->GetDMObjectForClass(&TpdProcessIn::Class());
    for (const QString &statement : statements) {
        std::unique_ptr<TSQLQuery> rows = session->CreateQuery();
        mapper->ExecQuery(rows.get(), statement, scriptFile);
        // A statement that returns no result set or no rows adds nothing and is not an error.
        if (!rows->Active() || rows->IsEmpty())
            continue;
        // A single row whose first column is REPORTINFO is a note: its first value goes straight
        // under "file", after "body". With two or more rows the result is handled as ordinary
        // records and must meet the demands of AddRecord.
        if (rows->RecordCount() == 1 &&
            rows->ColumnName(0).compare(QLatin1String("REPORTINFO"), Qt::CaseInsensitive) == 0) {
            rows->First();
            XmlAddElementText(file, QStringLiteral("reportinfo"), ValueText(*rows, 0));
            continue;
        }
        for (rows->First(); !rows->Eof(); rows->Next())
            AddRecord(*rows, nsi, doc, scriptFile);
    }
    // Saved only when every statement and row went through.
    XmlSaveToFile(document, LocalFilePath(fileName));
    RunCompanion(work, scriptFile, names, values);
}

TXmlExportFailureRaise::TXmlExportFailureRaise()
{
    // The destructor takes this back, also when an exception leaves the scope. Copying is deleted
    // because a copy would be counted down without having been counted up.
    ++g_raiseFailures;
}

TXmlExportFailureRaise::~TXmlExportFailureRaise()
{
    --g_raiseFailures;
}

bool TXmlExportFailureRaise::Active()
{
    return g_raiseFailures > 0;
}

TObjectID ExportDocToXml(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                         TpdProcessOut *processOut)
{
    // The parameter list is the one the procedure is registered with. What is needed here comes
    // from processOut, docID and the job session.
    Q_UNUSED(session);
    Q_UNUSED(info);
    Q_UNUSED(doc);
    Q_UNUSED(targetID);
    TDMSession *job = ServiceSession();
    if (!job) {
        // Nobody can be told by internal message without the job session.
        const QString error = QStringLiteral("Не открыта сессия для выполнения заданий");
        if (TXmlExportFailureRaise::Active())
            throw Exception(error);
        ShowTrayHint(MessageTitle, QStringLiteral("Ошибка экспорт документов. ") + error, 3);
        return TObjectID();
    }
    // Stays 0 when there is no session user.
    const TObjectID user = SessionUser() ? SessionUser()->GetID() : TObjectID();
    try {
        // Declared inside the try block, so on an exception it is destroyed, and its work undone,
        // before the handler opens a transaction of its own on the same session.
        TTransactionGuard transaction(job);
        const QString code = processOut->OrgKod();
        // Created in the job session, so that saving the advanced number belongs to the
        // transaction above.
        TFWPtr<TpdSysExportTo> route(TFWObject::Create<TpdSysExportTo>(job));
        if (!route->LoadByFilterValues(QStringLiteral("OrgKod"), {code}))
            throw Exception(QStringLiteral("Нет настройки экспорта для организации ") + code);
        const QString address = processOut->Address();
        // Tested before the folder check, because QDir takes an empty path for the working
        // directory.
        if (address.isEmpty())
            throw Exception(QStringLiteral("Не указана директория для адреса экспорта."));
        if (!QDir(LocalFilePath(address)).exists())
            throw Exception(QStringLiteral("Директория для адреса экспорта ") + address +
                            QStringLiteral(" не существует"));
        const QString number = XmlFormatFloat(route->Num());
        // Either slash is accepted as an ending. Address "D:\out", number 12 and code 034 give
        // "D:\out\ExportDocToXml_12_034.xml". WriteExchangeDocument passes the name through
        // LocalFilePath before saving.
        const bool separated = address.endsWith(QLatin1Char('\\')) || address.endsWith(QLatin1Char('/'));
        const QString target = address + (separated ? QString() : QStringLiteral("\\")) +
                               QStringLiteral("ExportDocToXml_") + number + QLatin1Char('_') + code +
                               QStringLiteral(".xml");
        // Dat is still the moment stored by the last successful export on this route, so a script
        // can use it to select what has changed since. It must be read before SetDat below.
        WriteExchangeDocument(processOut->GetSession()->Context().Work(), target, processOut->FilePath(), code,
                              processOut->Info(), number, route->Dat(), IDToStr(docID));
        SendKorvelMessage(MessageTitle,
                          QStringLiteral("Документы успешно экспортированы. Получатель ") + code +
                              QStringLiteral(" Номер экспорта ") + number + QStringLiteral("\r\n") + processOut->Info(),
                          0, 0, GetDateWork(), user);
        // The number advances only once the file is written. A failed export leaves it as it was,
        // and the next attempt uses the same number and file name.
        route->SetNum(route->Num() + 1);
        route->SetDat(TDateTime::Now());
        route->Save();
        transaction.Commit();
    } catch (const Exception &e) {
        // The notice outlives the rolled-back work.
        {
            TTransactionGuard notice(job);
            SendKorvelMessage(MessageTitle, QStringLiteral("Ошибка экспорт документов. ") + e.message(), 0, 0,
                              GetDateWork(), user);
            notice.Commit();
        }
        // Comes after the notice is committed, so the user is told even when the error goes on to
        // the caller.
        if (TXmlExportFailureRaise::Active())
            throw;
    }
    // The same value is returned after a success and after a swallowed failure, so the result does
    // not tell them apart.
    return TObjectID();
}

void RegisterXmlExportProcedures()
{
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportDocToXml"), &ExportDocToXml,
                                                 QStringLiteral("Экспорт документа в XML"), &TPDObject::Class(),
                                                 QStringLiteral("$Revision:1.7$"));
}

/*
 * Reads and writes the lists of document fields that entry formulas may use, and maps the record
 * class onto its table. Reading goes from a process id to its document class, from the class to a
 * file path, and from the file to a list of field records, with the XML form preferred over the
 * older text form. Saving builds the XML document and then retires the text form. Both directions
 * take their paths from the same two name functions, so a saved file is found by the next read.
 */
#include "operations/wire_doc_detail.h"

#include "entries_classes.h"
#include "fw_ptr.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"
#include "xml/fw_xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// First id of the line fields in the XML form. The two kinds keep distinct ids as long as a
// document section has no more than 10000 fields, ids 0 to 9999.
constexpr int LineFieldBase = 10000;

// Section titles of the text form. They are matched against the whole line and case-sensitively,
// so a title with a trailing space would not open its section.
const QString DocMarker = QStringLiteral("_aDocFields_:");
const QString LinesMarker = QStringLiteral("_aLinesFields_:");

// Raises when the process is not found, so no path is built from a process that was not loaded.
QString ProcessDocumentClass(TDMSession *session, TObjectID processId)
{
    TFWPtr<TpdFinProcessIn> process(TFWObject::Create<TpdFinProcessIn>(session));
    process->Load(processId);
    if (!process->HasID())
        throw Exception(QStringLiteral("Не найден бизнес-процесс ") + IDToStr(processId));
    return process->PDSClass();
}

// The text form knows only names, so the remaining properties keep their defaults, IsObject false
// among them.
void AppendDescription(TpdWireDocDetailList *list, int id, const QString &name)
{
    auto *field = TFWObject::Create<TpdWireDocDetail>(list);
    field->SetID(TObjectID::fromInt(id));
    field->SetNamePd(name);
    field->SetModified(false);
}

} // namespace

QString WireFieldReference(const QString &name, bool lineField)
{
    // The star is searched for in the finished text and only one goes: "Sum*" gives "[Sum]", and
    // the line field "A*B*" gives "[.AB*]".
    QString reference = (lineField ? QStringLiteral("[.") : QStringLiteral("[")) + name + QLatin1Char(']');
    const qsizetype star = reference.indexOf(QLatin1Char('*'));
    if (star >= 0)
        reference.remove(star, 1);
    return reference;
}

TXmlNode LoadWireSettingsDocument(const QString &path)
{
    // The packed store hands out text, the shared folder raw bytes, hence the two loaders.
    if (PackedMode)
        return XmlLoadFromText(KorvelBin().GetText(path));
    return XmlLoadFromData(ReadSharedBytes(path));
}

QString WireSettingsTextFileName(const QString &pdsClass)
{
    // The backslash stays in the name whatever the platform; SaveWireSettings passes it through
    // FindDiskPathNoCase before it touches the disk.
    return GetReportsFolder() + QStringLiteral("Wire\\Wire") + pdsClass;
}

QString WireSettingsFileName(const QString &pdsClass)
{
    return WireSettingsTextFileName(pdsClass) + QStringLiteral(".xml");
}

bool WireSettingsBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double number = t.toDouble(&ok);
    return ok && number != 0.0;
}

// The caller owns the returned list; until release() the local owner frees it if anything raises.
// A kind other than wfkLines is read as the document fields.
TpdWireDocDetailList *TpdWireDocDetailList::CreateFromSettings(TDMSession *session, int kind, TObjectID processId)
{
    const QString pdsClass = ProcessDocumentClass(session, processId);
    auto list = MakeOwned(TFWObject::Create<TpdWireDocDetailList>(session));
    const QString xmlPath = WireSettingsFileName(pdsClass);
    // The presence of the XML file alone decides: one that cannot be parsed gives an empty list
    // and does not fall back to the text form.
    if (SharedFilePresent(xmlPath)) {
        const TXmlNode document = LoadWireSettingsDocument(xmlPath);
        const TXmlNode section = XmlSelectNode(document, kind == wfkLines ? QStringLiteral("/root/wire/lines")
                                                                          : QStringLiteral("/root/wire/doc"));
        // Ids follow the order of the elements, so the third line field gets 10002; reordering the
        // file renumbers its fields.
        int id = kind == wfkLines ? LineFieldBase : 0;
        for (const TXmlNode &element : XmlChildElements(section, QStringLiteral("field"))) {
            auto *field = TFWObject::Create<TpdWireDocDetail>(list.get());
            field->SetID(TObjectID::fromInt(id++));
            field->SetNamePd(XmlGetAttribute(element, QStringLiteral("NamePD")));
            field->SetTableName(XmlGetAttribute(element, QStringLiteral("TableName")));
            field->SetPropType(XmlGetAttribute(element, QStringLiteral("PropType")));
            field->SetDocInfo(XmlGetAttribute(element, QStringLiteral("DocInfo")));
            field->SetIsObject(WireSettingsBoolean(XmlGetAttribute(element, QStringLiteral("IsObject"))));
            // Cleared after the setters, so a freshly read description does not count as edited.
            field->SetModified(false);
        }
        list->SetModified(false);
        return list.release();
    }
    const QString textPath = WireSettingsTextFileName(pdsClass);
    if (!SharedFilePresent(textPath))
        throw Exception(QStringLiteral("Файл ") + textPath + QStringLiteral(" не найден!"));
    // Text from the store is already decoded, while the bytes of the shared file are in code page
    // 1251.
    const QString text = PackedMode ? KorvelBin().GetText(textPath) : FromCp1251(ReadSharedBytes(textPath));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString &wanted = kind == wfkLines ? LinesMarker : DocMarker;
    bool inSection = false;
    // Starts at 1 to pass over the title line. The index is also the id, counting titles and blank
    // lines: title, "_aDocFields_:", A, B, "_aLinesFields_:", C gives A 2, B 3 and C 5.
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting at the line feed leaves the carriage return of Windows line ends, which would
        // spoil both the title match and the names.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Either title ends the section before it, and the titles themselves never become fields.
        if (line == DocMarker || line == LinesMarker) {
            inSection = line == wanted;
            continue;
        }
        if (inSection && !line.isEmpty())
            AppendDescription(list.get(), i, line);
    }
    list->SetModified(false);
    return list.release();
}

void SaveWireSettings(const QString &pdsClass, const QList<TWireSettingField> &docFields,
                      const QList<TWireSettingField> &lineFields)
{
    const TXmlNode document = XmlNewDocument(QStringLiteral("root"));
    const TXmlNode wire = XmlAddElement(document.documentElement(), QStringLiteral("wire"));
    XmlSetAttribute(wire, QStringLiteral("PDSClass"), pdsClass);
    // Adds one section under the wire element; an empty field list still leaves its empty element.
    const auto section = [&](const QString &name, const QList<TWireSettingField> &fields) {
        const TXmlNode node = XmlAddElement(wire, name);
        for (const TWireSettingField &f : fields) {
            const TXmlNode field = XmlAddElement(node, QStringLiteral("field"));
            XmlSetAttribute(field, QStringLiteral("NamePD"), f.namePd);
            XmlSetAttribute(field, QStringLiteral("IsObject"),
                            f.propType == QLatin1String("TObjectID") ? QStringLiteral("true")
                                                                     : QStringLiteral("false"));
            XmlSetAttribute(field, QStringLiteral("TableName"), f.tableName);
            XmlSetAttribute(field, QStringLiteral("PropType"), f.propType);
        }
    };
    section(QStringLiteral("doc"), docFields);
    section(QStringLiteral("lines"), lineFields);
    const QString xmlFile = FindDiskPathNoCase(WireSettingsFileName(pdsClass));
    // The folder may not exist before the first save.
    QDir().mkpath(QFileInfo(xmlFile).absolutePath());
    XmlSaveToFile(document, xmlFile, true);
    // The older text form gives way only once the XML file is in place.
    const QString textFile = FindDiskPathNoCase(WireSettingsTextFileName(pdsClass));
    // QFile::rename does not overwrite, so a "_del" file left by an earlier save makes it fail,
    // and the text file is deleted instead.
    if (QFile::exists(textFile) && !QFile::rename(textFile, textFile + QStringLiteral("_del")))
        QFile::remove(textFile);
}

// Ties properties to columns by property name, so a renamed Q_PROPERTY must be renamed here too.
// WireId, PropType, IsObject and Choosed have no entry because they live in memory only.
TdmDireDocDetail::TdmDireDocDetail(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdWireDocDetail::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("DocInID"), 0, 0, QString(), QStringLiteral("doc_in_id"));
    CreateSyncedParam(pd, QStringLiteral("DocLineInID"), 0, 0, QString(), QStringLiteral("doc_line_in_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QString(), QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("DocInfo"), 0, 250, QString(), QStringLiteral("doc_info"));
    CreateSyncedParam(pd, QStringLiteral("NamePd"), 0, 250, QString(), QStringLiteral("name_pd"));
    CreateSyncedParam(pd, QStringLiteral("FValue"), 0, 250, QString(), QStringLiteral("fvalue"));
    CreateSyncedParam(pd, QStringLiteral("WireNsiId"), 0, 0, QStringLiteral("wire_nsi"), QStringLiteral("wire_nsi_id"));
    // The column name does not follow the property name here, so neither can be derived from the
    // other.
    CreateSyncedParam(pd, QStringLiteral("NsiIdIn"), 0, 0, QString(), QStringLiteral("wire_nsi_in_id"));
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInId"), 0, 0, QStringLiteral("flow_process_in"),
                      QStringLiteral("flow_process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 250, QString(), QStringLiteral("table_name"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void RegisterWireDocDetails()
{
    // Pairs the record class with the class that stores it; unregistering needs the record class
    // alone.
    RegisterEntryClass(TpdWireDocDetail::Class(), TdmDireDocDetail::Class(), TpdWireDocDetail::GetClassCaption());
}

void UnregisterWireDocDetails()
{
    UnregisterPDClass(TpdWireDocDetail::Class());
}

/*
 * Builds the rows of the entry-field settings editor and writes the chosen ones back. Loading goes
 * from the process to its document class, describes the properties of that class and of its line
 * class as rows, then marks the rows whose names the settings file holds. The XML file decides
 * alone when it is present; otherwise the older text file is read. Saving reduces the marked rows
 * to plain field records and passes them on, so the mark on a row is the one thing that carries a
 * choice from load to save.
 */
#include "operations/wire_setting_export.h"

#include "document/flow_pd_doc_numdat.h"
#include "fw_ptr.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "txt/fw_codepage.h"
#include "xml/fw_xml.h"

#include <QSet>

namespace {

const QString Chosen = QStringLiteral("T");

// The counter is taken by reference and left at the next free number, so a second call continues
// it: three document rows get 1 to 3 and the first line row gets 4.
TFWPtr<TpdWireDocDetailList> DescribedRows(TDMSession *session, const TPDClass *pdClass, int &next)
{
    TFWPtr<TpdWireDocDetailList> rows(TFWObject::Create<TpdWireDocDetailList>(session));
    for (const TClassPropertyInfo &property : DescribeClassProperties(session, pdClass)) {
        auto *row = TFWObject::Create<TpdWireDocDetail>(rows.get());
        row->SetID(TObjectID::fromInt(next++));
        row->SetNamePd(property.Name);
        row->SetDocInfo(property.Column);
        row->SetFValue(property.TypeName);
        row->SetTableName(property.Table);
        row->SetPropType(property.TypeName);
    }
    return rows;
}

// The line class a document of the class has, asked from a temporary one.
const TPDClass *LineClassOf(TDMSession *session, const TPDClass *docClass)
{
    if (!docClass)
        return nullptr;
    TFWPtr<TPDObject> sample(docClass->Create(session));
    auto *doc = dynamic_cast<TpdFlowDocDatNum *>(sample.get());
    // A class that is not a TpdFlowDocDatNum yields null, as does a null document class.
    return doc ? doc->LineClass() : nullptr;
}

QSet<QString> XmlNames(const TXmlNode &document, const QString &section)
{
    QSet<QString> names;
    for (const TXmlNode &field : XmlChildElements(XmlSelectNode(document, section), QStringLiteral("field")))
        names.insert(XmlGetAttribute(field, QStringLiteral("NamePD")));
    return names;
}

// Only sets marks and never clears one, so a row that fails the test keeps the mark it had.
void MarkRows(TpdWireDocDetailList *rows, const std::function<bool(const QString &)> &chosen)
{
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdWireDocDetail *row = rows->Item(i);
        if (chosen(row->NamePd()))
            row->SetChoosed(Chosen);
    }
}

// The second member is derived from the type name in FValue: "TObjectID" gives true, any other
// type false.
QList<TWireSettingField> MarkedFields(TpdWireDocDetailList *rows)
{
    QList<TWireSettingField> fields;
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdWireDocDetail *row = rows->Item(i);
        if (row->Choosed() == Chosen)
            fields.append(
                {row->NamePd(), row->FValue() == QLatin1String("TObjectID"), row->TableName(), row->PropType()});
    }
    return fields;
}

} // namespace

TWireSettingRows LoadWireSettingRows(TDMSession *session, TObjectID processId)
{
    TFWPtr<TpdFinProcessIn> process(TFWObject::Create<TpdFinProcessIn>(session));
    process->Load(processId);
    // Checked before the class name is read, so an unknown process ends in a message with its
    // identifier.
    if (!process->HasID())
        throw Exception(QStringLiteral("Не найден бизнес-процесс ") + IDToStr(processId));
    TWireSettingRows rows;
    rows.pdsClass = process->PDSClass();
    const TPDClass *docClass = FindPDClass(rows.pdsClass);
    int next = 1;
    rows.doc = DescribedRows(session, docClass, next);
    rows.lines = DescribedRows(session, LineClassOf(session, docClass), next);

    const QString xmlPath = WireSettingsFileName(rows.pdsClass);
    if (SharedFilePresent(xmlPath)) {
        const TXmlNode document = LoadWireSettingsDocument(xmlPath);
        const QSet<QString> doc = XmlNames(document, QStringLiteral("/root/wire/doc"));
        const QSet<QString> lines = XmlNames(document, QStringLiteral("/root/wire/lines"));
        MarkRows(rows.doc.get(), [&](const QString &name) { return doc.contains(name); });
        MarkRows(rows.lines.get(), [&](const QString &name) { return lines.contains(name); });
        return rows;
    }
    // The older text file: what can be read counts.
    QSet<QString> doc;
    QSet<QString> lines;
    const QString textPath = WireSettingsTextFileName(rows.pdsClass);
    if (SharedFilePresent(textPath)) {
        const QString text = PackedMode ? ReadSharedText(textPath) : FromCp1251(ReadSharedBytes(textPath));
        const QStringList fileLines = text.split(QLatin1Char('\n'));
        bool inLines = false;
        // Index 2 is the third line, the first that can hold a field name.
        for (int i = 2; i < fileLines.size(); ++i) {
            QString line = fileLines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line == QLatin1String("_aLinesFields_:")) {
                inLines = true;
                continue;
            }
            (inLines ? lines : doc).insert(line.toUpper());
        }
    }
    // The inner function keeps a reference to the set, so the set must outlive the marking. A
    // property "Sum" is found as "SUM" or "SUM*".
    const auto stored = [](const QSet<QString> &names) {
        return [&names](const QString &name) {
            const QString upper = name.toUpper();
            return names.contains(upper) || names.contains(upper + QLatin1Char('*'));
        };
    };
    MarkRows(rows.doc.get(), stored(doc));
    MarkRows(rows.lines.get(), stored(lines));
    return rows;
}

// A row with an empty mark becomes "T" on the first toggle, since anything but "T" counts as
// unchosen.
void ToggleWireSettingMark(TpdWireDocDetail *row)
{
    row->SetChoosed(row->Choosed() == Chosen ? QStringLiteral("F") : Chosen);
}

void SaveWireSettingRows(const TWireSettingRows &rows)
{
    SaveWireSettings(rows.pdsClass, MarkedFields(rows.doc.get()), MarkedFields(rows.lines.get()));
}

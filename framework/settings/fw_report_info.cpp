/*
 * Converts report definitions, reference-book entries, parameters and constants to and from lines
 * of text fields, and works out where their files lie. Each GetTextFields writes its fields in a
 * fixed order and the matching SetTextFields reads them back by one-based position, so the two
 * must change together; derived parameter classes append after the seven fields of their base. The
 * constants definitions sit in one process-wide slot that LoadConstList fills and FreeConstList
 * empties. The remaining functions parse and write the XML print settings of a report.
 */
#include "settings/fw_report_info.h"

#include "fw_dm.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Fills the caller's pointer on the first call and returns the same object afterwards, so names
// has an effect only once. The const index getters read the pointer without creating the pick and
// report 0 for null, so index 0 of each name list doubles as the default.
TPickObject *OwnedPick(TFWObject *owner, TPickObject *&slot, const QStringList &names)
{
    if (!slot)
        slot = TPickObject::CreateWithNames(owner, names);
    return slot;
}

// A report line stores the index, not the name, so reordering these entries would change the
// meaning of saved lines.
QStringList TypeSessionNames()
{
    return {QStringLiteral("DefaultSession"), QStringLiteral("ReportsSession")};
}

// Positions must agree with TReportParamKind: "Дата" at index 3 is rpDate and "Маска" at 15 is
// rpMask. Saved lines hold the index, so a new kind belongs at the end.
QStringList TypeObjectNames()
{
    return {QStringLiteral("Строка"),      QStringLiteral("Число"),
            QStringLiteral("Справочник"),  QStringLiteral("Дата"),
            QStringLiteral("Время"),       QStringLiteral("Птичка"),
            QStringLiteral("Перечисление"), QStringLiteral("Справочник множ. выбор"),
            QStringLiteral("URL"),         QStringLiteral("Выпадающий справочник"),
            QStringLiteral("Гиперссылка"), QStringLiteral("Файл"),
            QStringLiteral("Категория"),   QStringLiteral("Lookup"),
            QStringLiteral("Калькулятор"), QStringLiteral("Маска")};
}

QStringList InfoNumNames()
{
    // The unnamed entry at index 0 makes indexes 1 to 3 line up with the numbers in the field
    // names.
    return {QString(), QStringLiteral("Поле1"), QStringLiteral("Поле2"), QStringLiteral("Поле3")};
}

// --- TpdReportInfo ---

QString TpdReportInfo::GetTextFields() const
{
    TTextFieldWriter w;
    // The order here defines the positions SetTextFields uses: FormName is 1, Kod is 9, the
    // session index is 14 and IsDbf is 18. A field inserted in the middle would shift the rest in
    // existing files.
    w << m_FormName << m_Name << m_Info << m_IsGrid << m_IsReport << m_PDClass << m_FolderName << m_IsWeb << m_Kod
      << m_FrfPath << m_IsBin << m_IsPivotGrid << m_IsChart << TypeSessionIndex() << m_IsCanEdit << m_Version
      << m_FormSettings << m_IsDbf;
    return w.Joined();
}

void TpdReportInfo::SetTextFields(const QStringList &fields)
{
    const TTextFieldReader r(fields);
    SetFormName(r.Text(1));
    SetName(r.Text(2));
    SetInfo(r.Text(3));
    SetIsGrid(r.Lenient(4));
    SetIsReport(r.Lenient(5));
    SetPDClass(r.Text(6));
    SetFolderName(r.Text(7));
    SetIsWeb(r.Lenient(8));
    SetKod(r.Text(9));
    SetFrfPath(r.Text(10));
    SetIsBin(r.Lenient(11));
    SetIsPivotGrid(r.Lenient(12));
    SetIsChart(r.Lenient(13));
    // TypeSession() creates the pick if needed, so an index can be set on a fresh object; 1
    // selects ReportsSession.
    TypeSession()->SetValueIndex(r.Strict(14));
    SetIsCanEdit(r.Lenient(15));
    SetVersion(r.Text(16));
    SetFormSettings(r.Text(17));
    SetIsDbf(r.Lenient(18));
}

TpdReportInfo *TpdReportInfoList::FindByTreeNum(int treeNum)
{
    // Widening to qint64 before the negation keeps even the smallest int from overflowing. Node 25
    // looks for identifier -25.
    const TObjectID id = TObjectID::fromInt(-qint64(treeNum));
    for (int i = 0; i < GetCount(); ++i) {
        if (GetReportInfo(i)->GetID() == id)
            return GetReportInfo(i);
    }
    return nullptr;
}

TpdReportInfo *TpdReportInfoList::FindByCode(const QString &code)
{
    for (int i = 0; i < GetCount(); ++i) {
        if (GetReportInfo(i)->Kod() == code)
            return GetReportInfo(i);
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (GetReportInfo(i)->FormName() == code)
            return GetReportInfo(i);
    }
    return nullptr;
}

// --- TpdNsiInfo ---

QString TpdNsiInfo::GetTextFields() const
{
    TTextFieldWriter w;
    w << m_FilterName << m_Name << m_Info << m_TreeNum << m_Settings;
    return w.Joined();
}

void TpdNsiInfo::SetTextFields(const QStringList &fields)
{
    const TTextFieldReader r(fields);
    SetFilterName(r.Text(1));
    SetName(r.Text(2));
    SetInfo(r.Text(3));
    SetTreeNum(r.Lenient(4));
    SetSettings(r.Text(5));
}

// --- TpdReportInfoBase ---

TPickObject *TpdReportInfoBase::TypeObject()
{
    if (!m_TypeObject) {
        OwnedPick(this, m_TypeObject, TypeObjectNames());
        // The handler is attached only at creation, so it is set once per pick. It captures this,
        // which ties the pick to the lifetime of the object owning it.
        m_TypeObject->OnSetName = [this](int, int) { TypeObjectNameChanged(); };
    }
    return m_TypeObject;
}

void TpdReportInfoBase::TypeObjectNameChanged()
{
    // The setting is specific to the kind, so it loses its meaning when the kind changes. Outside
    // the idle state it is left alone.
    if (IsIdle())
        SetSetting(QString());
}

QString TpdReportInfoBase::GetTextFields() const
{
    TTextFieldWriter w;
    // NameEng is trimmed only on the way out; the object in memory keeps its spaces until the line
    // is read again.
    w << TypeObjectIndex() << m_NameEng.trimmed() << m_Name << m_Info << m_Setting;
    w.Bool(m_NotNull) << m_Filter;
    return w.Joined();
}

void TpdReportInfoBase::SetTextFields(const QStringList &fields)
{
    const TTextFieldReader r(fields);
    // The kind is set before the setting, so the value read from field 5 stands even if changing
    // the pick has cleared the old one.
    TypeObject()->SetValueIndex(r.Strict(1));
    SetNameEng(r.Text(2));
    SetName(r.Text(3));
    SetInfo(r.Text(4));
    SetSetting(r.Text(5));
    SetNotNull(r.Bool(6));
    SetFilter(r.Text(7));
}

// --- TpdReportInfoLine ---

QString TpdReportInfoLine::GetTextFields() const
{
    TTextFieldWriter w;
    // The base text supplies fields 1 to 7, so InfoNum becomes field 8 and EditParams field 15.
    // Another field in the base class would shift every position read below.
    w << inherited::GetTextFields() << InfoNumIndex() << m_Left << m_Top << m_LeftLabel << m_Width << m_Hint
      << m_IconIndex << m_EditParams;
    return w.Joined();
}

void TpdReportInfoLine::SetTextFields(const QStringList &fields)
{
    inherited::SetTextFields(fields);
    const TTextFieldReader r(fields);
    InfoNum()->SetValueIndex(r.Lenient(8));
    SetLeft(r.Lenient(9));
    SetTop(r.Lenient(10));
    SetLeftLabel(r.Lenient(11));
    SetWidth(r.Lenient(12));
    SetHint(r.Text(13));
    // The fallback of -1 equals the initial value of m_IconIndex; 0 would be a different index.
    SetIconIndex(r.Lenient(14, -1));
    SetEditParams(r.Text(15));
}

// --- TpdReportInfoConst ---

QString TpdReportInfoConst::GetTextFields() const
{
    TTextFieldWriter w;
    // As in the line class, the base text takes the first seven positions, so IsGlobal is field 8
    // and Imported field 13.
    w << inherited::GetTextFields() << m_IsGlobal << m_Task << m_EncodeType;
    w.Float(m_Weight).Bool(m_InMainForm).Bool(m_Imported);
    return w.Joined();
}

void TpdReportInfoConst::SetTextFields(const QStringList &fields)
{
    inherited::SetTextFields(fields);
    const TTextFieldReader r(fields);
    SetIsGlobal(r.Lenient(8));
    SetTask(r.Text(9));
    SetEncodeType(r.Lenient(10));
    SetWeight(r.Float(11));
    SetInMainForm(r.Bool(12));
    SetImported(r.Bool(13));
}

// --- file names ---

namespace {

TpdReportInfoConstList *&ConstListSlot()
{
    // Returned by reference so that the load and free functions can replace the pointer itself.
    static TpdReportInfoConstList *list = nullptr;
    return list;
}

// A bare name in packed mode, else below the reports folder.
QString SharedListName(const QString &name)
{
    return PackedMode ? name : ReportsFolder + QLatin1Char('\\') + name;
}

} // namespace

QString GetReportsListFileName(TDMSession *session)
{
    const QString configured = ReadConstant(session, QStringLiteral("REPORTS_LIST"));
    // A configured name is returned exactly as stored, with neither the reports folder nor the
    // packed-mode rule applied.
    if (!configured.isEmpty())
        return configured;
    return SharedListName(QStringLiteral("Reports.list"));
}

QString GetNsiListFileName(TDMSession *session)
{
    Q_UNUSED(session);
    return SharedListName(QStringLiteral("Nsi.list"));
}

QString GetConstListFileName()
{
    return SharedListName(QStringLiteral("Const.list"));
}

QString GetPrintReportFileName(const TpdReportInfo *info)
{
    // Always a path below the reports folder, whatever PackedMode says. FolderName "Sales" and
    // FormName "Form1" give "Sales\Form1\PrintReport.xml" after that folder.
    QString path = ReportsFolder + QLatin1Char('\\');
    if (!info->FolderName().isEmpty())
        path += info->FolderName() + QLatin1Char('\\');
    return path + info->FormName() + QStringLiteral("\\PrintReport.xml");
}

TpdReportInfoConstList *ReportConstList()
{
    return ConstListSlot();
}

void FreeConstList()
{
    if (TpdReportInfoConstList *list = ConstListSlot()) {
        // The slot is cleared before the list is freed, so ReportConstList() returns null rather
        // than a dying list during Free.
        ConstListSlot() = nullptr;
        list->Free();
    }
}

void LoadConstList()
{
    // The old list goes first, so if reading the file throws, the slot stays null. Pointers
    // obtained earlier from ReportConstList() are invalid after this call.
    FreeConstList();
    ConstListSlot() = TpdReportInfoConstList::CreateFromFile(MainSession, GetConstListFileName());
}

void RegisterReportInfoClasses()
{
    RegisterPDClass(TpdReportInfo::Class(), TpdReportInfo::GetClassCaption());
    RegisterPDClass(TpdNsiInfo::Class(), TpdNsiInfo::GetClassCaption());
    RegisterPDClass(TpdReportInfoBase::Class(), TpdReportInfoBase::GetClassCaption());
    RegisterPDClass(TpdReportInfoLine::Class(), TpdReportInfoLine::GetClassCaption());
    RegisterPDClass(TpdReportInfoConst::Class(), TpdReportInfoConst::GetClassCaption());
}

// --- "PrintReport.xml" ---

namespace {

// External entities are never resolved: the reader only reports them.
TPrintReportSettings ParsePrintSettings(QXmlStreamReader &xml, const QString &fileName)
{
    TPrintReportSettings settings;
    // Names of the currently open elements, outermost first. Joined with "/", they let a target
    // match only at its exact place, so a "Sql" element elsewhere is ignored.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
            const QString where = path.join(QLatin1Char('/'));
            QString *target = nullptr;
            if (where == QLatin1String("root/org/Pd"))
                target = &settings.Pd;
            else if (where == QLatin1String("root/org/Sql"))
                target = &settings.Sql;
            else if (where == QLatin1String("root/org/Email"))
                target = &settings.Email;
            else if (where == QLatin1String("root/sql/table_name"))
                target = &settings.TableName;
            else if (where == QLatin1String("root/sql/field_name"))
                target = &settings.FieldName;
            if (target) {
                *target = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has already consumed the closing tag, so the loop will not see
                // it. Without this removal the next sibling would appear as "root/org/Pd/Sql" and
                // match nothing.
                path.removeLast();
            }
        } else if (xml.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    // A parse error also ends the loop, so it has to be checked here; otherwise half-read settings
    // would be returned as complete.
    if (xml.hasError())
        throw Exception(QStringLiteral("Ошибка в файле ") + fileName + QStringLiteral(": ") + xml.errorString());
    return settings;
}

} // namespace

TPrintReportSettings ReadPrintReportSettings(const QString &fileName)
{
    QFile file(FindDiskPathNoCase(fileName));
    if (!file.exists())
        return TPrintReportSettings();
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу прочитать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    QXmlStreamReader xml(&file);
    return ParsePrintSettings(xml, fileName);
}

TPrintReportSettings ParsePrintReportSettings(const QString &text, const QString &fileName)
{
    QXmlStreamReader xml(text);
    return ParsePrintSettings(xml, fileName);
}

void SavePrintReportOrg(const QString &fileName, const TPrintReportSettings &settings)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // on the way leaves the previous file intact. The lookup reuses an existing file whose name
    // differs only in case.
    QSaveFile file(FindDiskPathNoCase(fileName));
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("root"));
    xml.writeStartElement(QStringLiteral("org"));
    xml.writeTextElement(QStringLiteral("Pd"), settings.Pd);
    xml.writeTextElement(QStringLiteral("Sql"), settings.Sql);
    xml.writeTextElement(QStringLiteral("Email"), settings.Email);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // Write errors that occurred earlier also surface here, because commit() fails after any of
    // them.
    if (!file.commit())
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
}

/*
 * Keeps domain objects in a tab-separated text file, one line per object, and converts columns to
 * and from text. The list loads the file's bytes, has them split into records and makes one object
 * per record; later an object finds the list again through its parent and saves or deletes its
 * line in the list's m_file. Reading has to come before saving, as it sets the file name, the kept
 * lines and the last identifier from which new objects are numbered.
 */
#include "txt/fw_pd_txt.h"
#include "fw_ptr.h"

#include "fw_dm.h"
#include "settings/fw_shared_path.h"

#include <QLocale>
#include <QMetaProperty>

void TpdListTxt::ReadFile(const QString &fileName, TObjectID startID)
{
    // The class check has to come first: the loop below casts whatever Create returns to
    // TpdObjectTxt without testing it.
    const TPDClass *pdClass = PDClass();
    if (!pdClass || !pdClass->InheritsFrom(TpdObjectTxt::Class()))
        throw Exception(ClassName() + QStringLiteral(": класс ") +
                        (pdClass ? pdClass->ClassName() : QStringLiteral("nil")) +
                        QStringLiteral(" не является текстовым объектом"));
    m_file.SetFileName(fileName);
    if (SharedFilePresent(fileName))
        m_file.LoadFromBytes(ReadSharedBytes(fileName));
    else
        m_file.LoadFromBytes({});
    // Writes go to the file as it is named on disk.
    m_file.SetFileName(FindDiskPathNoCase(fileName));
    const QList<TTextRecord> records = m_file.ReadRecords(startID);
    for (const TTextRecord &record : records) {
        auto *item = static_cast<TpdObjectTxt *>(PDClass()->Create(this));
        item->SetID(record.ID);
        item->Filling([&] { item->SetTextFields(record.Fields); });
        item->SetModified(false);
    }
    SetModified(false);
    if (GetCount() > 0)
        First();
}

TpdListTxt *TpdObjectTxt::ListTxt() const
{
    return dynamic_cast<TpdListTxt *>(Parent());
}

void TpdObjectTxt::Save()
{
    TpdListTxt *list = ListTxt();
    if (!list)
        return;
    // A new object needs two calls: with 7 as the last identifier, the first Save makes it 8 and
    // does not clear the modified flag; the second appends its line.
    if (!HasID()) {
        SetID(list->m_file.TakeNextID());
        return;
    }
    list->m_file.SaveRecord(GetID(), GetTextFields());
    SetModified(false);
}

void TpdObjectTxt::Delete()
{
    TpdListTxt *list = ListTxt();
    if (!list || !HasID())
        return;
    // The object keeps its identifier, so a later Save would append its line again at the end of
    // the file.
    list->m_file.DeleteRecord(GetID());
}

// Properties are matched by name, so source may be of another class; typeInfo has to describe
// source, as the values are read through it.
void TpdObjectTxt::AssignProperties(const TPDObject *source, const QMetaObject *typeInfo)
{
    for (int i = 0; i < typeInfo->propertyCount(); ++i) {
        const QMetaProperty from = typeInfo->property(i);
        const int own = FindPropertyIndex(metaObject(), QString::fromLatin1(from.name()));
        if (own < 0)
            continue;
        const QMetaProperty to = metaObject()->property(own);
        const QVariant value = from.readOnGadget(source);
        // This comes before the writable test, so pick objects are filled in place even where the
        // property itself is read-only.
        if (from.metaType().flags() & QMetaType::PointerToGadget) {
            CopyPickValue(to.readOnGadget(this), value);
            continue;
        }
        // The identifier is left to CopyFrom, so Clear can use this method and the object stays
        // the same record.
        if (!to.isWritable() || qstrcmp(to.name(), "ID") == 0)
            continue;
        to.writeOnGadget(this, value);
    }
}

void TpdObjectTxt::CopyFrom(TPDObject *source, bool import, bool assignNew)
{
    Q_UNUSED(import);
    Q_UNUSED(assignNew);
    SetID(source->GetID());
    AssignProperties(source, source->metaObject());
    SetOwner(source->GetOwner());
    SetChangeTime(source->GetChangeTime());
}

TPDObject *TpdObjectTxt::Clone() const
{
    TFWPtr<TPDObject> copy(GetClass().Create(SessionOrNull()));
    copy->CopyFrom(const_cast<TpdObjectTxt *>(this), false, false);
    return copy.release();
}

void TpdObjectTxt::Clear()
{
    TFWPtr<TPDObject> fresh(GetClass().Create(SessionOrNull()));
    AssignProperties(fresh.get(), fresh->metaObject());
}

// --- column conversions ---

int StrToIntStrict(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Leading blanks pass and trailing ones do not: " 12" gives 12, "12 " raises. The empty test
    // guards back().
    if (!ok || text.isEmpty() || text.back().isSpace())
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является целым числом"));
    return value;
}

// "-1" and "2" are true, "0" is false. Blanks are trimmed for the number only; the words must fill
// the whole field.
bool StrToBoolStrict(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return value != 0;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является логическим значением"));
}

QString FloatToStrG(double value)
{
    QString text = QString::number(value, 'g', 15);
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String("."))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

QString FloatToStrSep(double value, QChar separator)
{
    QString text = QString::number(value, 'g', 15);
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

double StrToFloatSep(const QString &text, QChar separator, bool *ok)
{
    // With "," as the separator a text containing "." is refused: "12,5" gives 12.5, while "12.5"
    // sets ok to false.
    QString plain = text.trimmed();
    *ok = !plain.isEmpty() && (separator == QLatin1Char('.') || !plain.contains(QLatin1Char('.')));
    if (!*ok)
        return 0;
    plain.replace(separator, QLatin1Char('.'));
    const double value = QLocale::c().toDouble(plain, ok);
    return *ok ? value : 0;
}

QString TTextFieldReader::Text(int column, const QString &missing) const
{
    return Has(column) ? m_fields.at(column) : missing;
}

int TTextFieldReader::Strict(int column, int missing) const
{
    return Has(column) ? StrToIntStrict(m_fields.at(column)) : missing;
}

// missing stands in for a column the line lacks, bad for one that is there but holds no whole
// number. An empty field counts as bad.
int TTextFieldReader::Lenient(int column, int missing, int bad) const
{
    if (!Has(column))
        return missing;
    bool ok = false;
    const int value = m_fields.at(column).trimmed().toInt(&ok);
    return ok ? value : bad;
}

bool TTextFieldReader::Bool(int column, bool missing) const
{
    return Has(column) ? StrToBoolStrict(m_fields.at(column)) : missing;
}

double TTextFieldReader::Float(int column, double missing) const
{
    if (!Has(column))
        return missing;
    QString text = m_fields.at(column).trimmed();
    // Accepting both separators lets a file written by FloatToStrG under one locale be read under
    // another.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

TTextFieldWriter &TTextFieldWriter::operator<<(const QString &text)
{
    m_parts << text;
    return *this;
}

TTextFieldWriter &TTextFieldWriter::operator<<(int value)
{
    m_parts << QString::number(value);
    return *this;
}

TTextFieldWriter &TTextFieldWriter::Bool(bool value)
{
    m_parts << (value ? QStringLiteral("-1") : QStringLiteral("0"));
    return *this;
}

TTextFieldWriter &TTextFieldWriter::Float(double value)
{
    m_parts << FloatToStrG(value);
    return *this;
}

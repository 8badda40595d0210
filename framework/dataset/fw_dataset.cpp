/*
 * Gives datasets their common behaviour: a cursor over numbered rows, typed fields, browse, edit
 * and insert states, and notifications to the attached data links. Rows are stored and fetched
 * through the Internal... calls, and this code adds checks, events and conversion around them. A
 * written value is converted to the field's type, validated, stored and then announced to the
 * links; a read value passes through the same conversion. The cursor row, the state and the
 * modified flag are shared by nearly all of it, so moving the cursor first posts or cancels a
 * pending edit. Persistent fields have to be added while the dataset is closed.
 */
#include "fw_dataset.h"

#include <QLocale>

#include <climits>
#include <cmath>

namespace {

Exception DataSetError(const QString &text)
{
    return Exception(text);
}

QString Quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// These two kinds keep text made only of blanks and obey the case and prefix options of a search;
// the other kinds are converted before they are compared.
bool IsStringType(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::Memo;
}

// A TDateTime carried by any of the framework's date types.
bool TakeDateTime(const QVariant &value, TDateTime &out)
{
    const int id = value.metaType().id();
    if (id == qMetaTypeId<TDateTime>()) {
        out = value.value<TDateTime>();
    } else if (id == qMetaTypeId<TDate>()) {
        out = value.value<TDate>();
    } else if (id == qMetaTypeId<TTime>()) {
        out = value.value<TTime>();
    } else {
        return false;
    }
    return true;
}

// Tries the formats in turn and takes the first that fits the whole text; an invalid result means
// none did. A text without a time gets midnight, so "05.03.2024" is 5 March at 00:00.
QDateTime ParseDateTimeText(const QString &text)
{
    static const char *const formats[] = {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy",
                                          "d.M.yyyy H:mm:ss",    "d.M.yyyy H:mm",    "d.M.yyyy",
                                          "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"};
    for (const char *format : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

QTime ParseTimeText(const QString &text)
{
    for (const char *format : {"hh:mm:ss", "hh:mm", "H:mm:ss", "H:mm", "hh:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QTime();
}

bool ParseNumber(QString text, double &out)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

// The value in the canonical type of a field kind; error receives the reason
// when it does not fit.
QVariant ConvertTo(TFieldType type, int size, const QVariant &value, QString &error)
{
    // No value is acceptable to every field kind. It returns an empty QVariant just as a failure
    // does, so callers must look at error to tell the two apart.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const int id = value.metaType().id();
    const bool isText = id == QMetaType::QString || id == QMetaType::QByteArray;
    // The trimmed text is for parsing and messages. String fields take the original value further
    // down, so their outer blanks survive.
    const QString text = isText ? value.toString().trimmed() : QString();
    // An empty text is no value, for text fields too (as required-field
    // checks and null tests expect).
    if (isText && value.toString().isEmpty())
        return QVariant();
    // Blanks alone count as no value for every kind except string and memo, where they are kept as
    // text.
    if (isText && text.isEmpty() && !IsStringType(type))
        return QVariant();
    TDateTime dt;
    const bool isDateTime = TakeDateTime(value, dt);
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo: {
        // Floating numbers are written with at most 15 significant digits, which hides binary
        // rounding: 0.1 + 0.2 becomes "0.3".
        QString s;
        if (isDateTime)
            s = DateTimeToStr(dt);
        else if (id == qMetaTypeId<TObjectID>())
            s = IDToStr(value.value<TObjectID>());
        else if (id == QMetaType::Double || id == QMetaType::Float)
            s = QString::number(value.toDouble(), 'g', 15);
        else if (id == QMetaType::QDate)
            s = value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else if (id == QMetaType::QDateTime)
            s = value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        else
            s = value.toString();
        // Text that is too long is cut without an error: with size 3, "abcd" becomes "abc". Size 0
        // means no limit, and a memo ignores the size.
        if (type == TFieldType::String && size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    case TFieldType::Integer:
    case TFieldType::LargeInt: {
        qint64 n = 0;
        if (isText) {
            bool ok = false;
            // Text has to be a whole number already: "2.5" is refused here, while the double 2.5
            // is rounded further down.
            n = text.toLongLong(&ok);
            if (!ok) {
                error = Quoted(text) + QStringLiteral(" не является целым числом");
                return QVariant();
            }
        } else if (id == qMetaTypeId<TObjectID>()) {
            n = value.value<TObjectID>().toInt();
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = value.toDouble();
            // The range is checked before rounding because llround has no defined result outside
            // 64 bits; 9.2e18 lies just below that limit of about 9.22e18.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
                error = QStringLiteral("Значение ") + QString::number(d) + QStringLiteral(" вне допустимого диапазона");
                return QVariant();
            }
            // Halves are rounded away from zero: 2.5 gives 3 and -2.5 gives -3.
            n = std::llround(d);
        } else if (value.canConvert<qlonglong>()) {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok) {
                error = Quoted(value.toString()) + QStringLiteral(" не является целым числом");
                return QVariant();
            }
        } else {
            error = QStringLiteral("Значение не является целым числом");
            return QVariant();
        }
        // The work is done in 64 bits up to here, so 3000000000 is reported as out of range for a
        // 32-bit field instead of wrapping to a negative number.
        if (type == TFieldType::Integer) {
            if (n < INT_MIN || n > INT_MAX) {
                error = QStringLiteral("Значение ") + QString::number(n) + QStringLiteral(" вне допустимого диапазона");
                return QVariant();
            }
            return int(n);
        }
        return qlonglong(n);
    }
    case TFieldType::Boolean: {
        if (isText) {
            static const QStringList yes{QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("1"),
                                         QStringLiteral("yes"), QStringLiteral("да")};
            static const QStringList no{QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("0"),
                                        QStringLiteral("no"), QStringLiteral("нет")};
            if (IndexOfText(text, yes) >= 0)
                return true;
            if (IndexOfText(text, no) >= 0)
                return false;
            error = Quoted(text) + QStringLiteral(" не является логическим значением");
            return QVariant();
        }
        // Values that are not text follow QVariant's own rule, by which any non-zero number is
        // true; so the number 2 is accepted although the text "2" is refused above.
        return value.toBool();
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        double d = 0;
        if (isText) {
            if (!ParseNumber(text, d)) {
                error = Quoted(text) + QStringLiteral(" не является числом");
                return QVariant();
            }
        } else if (id == qMetaTypeId<TObjectID>()) {
            d = value.value<TObjectID>().toDouble();
        } else if (isDateTime) {
            d = dt.value();
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok) {
                error = Quoted(value.toString()) + QStringLiteral(" не является числом");
                return QVariant();
            }
        }
        return d;
    }
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime: {
        // The date part travels in result and the time part in timeOnly, and the field kind
        // decides at the end which is returned. A plain QDate leaves timeOnly invalid, so a time
        // field refuses it.
        QDateTime result;
        QTime timeOnly;
        if (isDateTime || id == QMetaType::Double || id == QMetaType::Float || id == QMetaType::Int
            || id == QMetaType::LongLong) {
            if (!isDateTime)
                dt = TDateTime(value.toDouble());
            // Day 0 is the framework's "no date".
            if (dt.isEmpty())
                return QVariant();
            result = dt.toQDateTime();
            timeOnly = result.time();
        } else if (id == QMetaType::QDate) {
            result = QDateTime(value.toDate(), QTime(0, 0));
        } else if (id == QMetaType::QDateTime) {
            result = value.toDateTime();
            timeOnly = result.time();
        } else if (id == QMetaType::QTime) {
            timeOnly = value.toTime();
            // A bare time is put on the base date 30.12.1899 to make result valid as well; a
            // date-time field receives that date together with the time.
            result = QDateTime(QDate(1899, 12, 30), timeOnly);
        } else if (isText) {
            result = ParseDateTimeText(text);
            if (result.isValid()) {
                timeOnly = result.time();
            } else {
                // A text holding only a time is accepted by a time field alone. For "12:30" in a
                // date field result stays invalid and the check below reports it.
                timeOnly = ParseTimeText(text);
                if (timeOnly.isValid() && type == TFieldType::Time)
                    result = QDateTime(QDate(1899, 12, 30), timeOnly);
            }
        }
        if (!result.isValid() || (type == TFieldType::Time && !timeOnly.isValid())) {
            error = Quoted(isText ? text : value.toString())
                    + (type == TFieldType::Time ? QStringLiteral(" не является временем")
                                                : QStringLiteral(" не является датой"));
            return QVariant();
        }
        // Each of the three kinds has its own canonical type: QDate, QTime or QDateTime.
        // AsDateTime tells them apart by exactly these types.
        if (type == TFieldType::Date)
            return result.date();
        if (type == TFieldType::Time)
            return timeOnly;
        return result;
    }
    case TFieldType::Blob:
    case TFieldType::Graphic:
        return value.toByteArray();
    // A field of unknown kind takes the value unchanged.
    case TFieldType::Unknown:
        break;
    }
    return value;
}

// "0.00", "#,##0.00", "0.####": digits after the point and thousands groups.
QString FormatFloat(double value, const QString &format)
{
    QLocale locale;
    const int point = format.indexOf(QLatin1Char('.'));
    int minDecimals = 0;
    int maxDecimals = 0;
    if (point >= 0) {
        // After the point, "0" is a decimal that is always shown and "#" one that is shown only
        // when needed; the first other character ends the count. "0.0##" gives a minimum of 1 and
        // a maximum of 3.
        for (int i = point + 1; i < format.size(); ++i) {
            if (format.at(i) == QLatin1Char('0')) {
                ++minDecimals;
                ++maxDecimals;
            } else if (format.at(i) == QLatin1Char('#')) {
                ++maxDecimals;
            } else {
                break;
            }
        }
    }
    // A comma anywhere in the format only switches thousands groups on. The separators actually
    // printed come from the default locale, not from the format.
    if (!format.contains(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The number is printed with the maximum of decimals and the optional zeros are then cut off.
    // With "0.##", 2.5 goes from "2.50" to "2.5", while 2 goes from "2.00" to "2." and then loses
    // the decimal sign too.
    QString text = locale.toString(value, 'f', maxDecimals);
    const QString decimal = locale.decimalPoint();
    if (maxDecimals > minDecimals) {
        int keep = text.size() - (maxDecimals - minDecimals);
        int end = text.size();
        // The keep limit protects the required decimals and the whole part; without it the zeros
        // of 100 could be stripped as well.
        while (end > keep && text.at(end - 1) == QLatin1Char('0'))
            --end;
        text.truncate(end);
        if (text.endsWith(decimal))
            text.chop(decimal.size());
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet *dataSet, const TFieldDef &def, bool persistent)
    : m_dataSet(dataSet),
      m_name(def.Name),
      m_type(def.DataType),
      m_size(def.Size),
      m_required(def.Required),
      m_readOnly(def.ReadOnly),
      m_persistent(persistent)
{
}

// The position is searched for on each call rather than stored, so it stays right when the field
// list is rebuilt; -1 means the dataset does not list the field.
int TField::Index() const
{
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        if (m_dataSet->Field(i) == this)
            return i;
    }
    return -1;
}

void TField::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // The columns of every view change.
    const auto links = m_dataSet->m_links;
    // The loop walks a copy of the list, because a link that detaches itself while handling the
    // call changes m_links.
    for (TDataLink *link : links)
        link->ActiveChanged();
}

bool TField::IsNumeric() const
{
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Float:
    case TFieldType::Currency:
        return true;
    default:
        return false;
    }
}

// Reads at the dataset's cursor, so the result changes as the cursor moves. It is null when the
// dataset is closed or has no current record.
QVariant TField::AsVariant() const
{
    return m_dataSet->CurrentValue(this);
}

// Floats and currencies ignore the display format and the locale here: 1234.5 is always "1234.5".
// Dates and times do follow the display format, so their text is not in a fixed form.
QString TField::AsString() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QString();
    switch (m_type) {
    case TFieldType::Float:
    case TFieldType::Currency:
        return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return FormatValue(v);
    default:
        return v.toString();
    }
}

namespace {
// The current value read as another type; what does not convert reads as 0.
QVariant ReadAs(const TField *field, TFieldType type)
{
    QString error;
    return ConvertTo(type, 0, field->AsVariant(), error);
}
} // namespace

// Fractions are rounded, so 3.7 reads as 4. A value beyond 32 bits does not convert and reads as
// 0; such values need AsLargeInt.
int TField::AsInteger() const
{
    return ReadAs(this, TFieldType::Integer).toInt();
}

qint64 TField::AsLargeInt() const
{
    return ReadAs(this, TFieldType::LargeInt).toLongLong();
}

double TField::AsFloat() const
{
    return ReadAs(this, TFieldType::Float).toDouble();
}

bool TField::AsBoolean() const
{
    return ReadAs(this, TFieldType::Boolean).toBool();
}

// Goes by the type the value actually has, not by the field kind. What is no date or time is read
// as a number and handed to TDateTime, and null gives an empty TDateTime.
TDateTime TField::AsDateTime() const
{
    const QVariant v = AsVariant();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return TDateTime::fromDate(v.toDate());
    case QMetaType::QTime:
        return TDateTime::fromTime(v.toTime());
    case QMetaType::QDateTime:
        return TDateTime::fromQDateTime(v.toDateTime());
    default:
        break;
    }
    TDateTime dt;
    if (TakeDateTime(v, dt))
        return dt;
    return v.isNull() ? TDateTime() : TDateTime(AsFloat());
}

QString TField::DisplayText() const
{
    return FormatValue(AsVariant());
}

void TField::SetAsVariant(const QVariant &value)
{
    m_dataSet->SetCurrentValue(this, value);
}

// The strict counterpart of reading: a value that does not fit raises an error naming the field,
// whereas ValueAt falls back to the raw value. An empty result without an error is valid and
// clears the field.
QVariant TField::Convert(const QVariant &value) const
{
    QString error;
    QVariant result = ConvertTo(m_type, m_size, value, error);
    if (!error.isEmpty())
        throw Exception(error + QStringLiteral(" (поле ") + Quoted(m_name) + QLatin1Char(')'));
    return result;
}

QString TField::FormatValue(const QVariant &value) const
{
    if (value.isNull())
        return QString();
    switch (m_type) {
    case TFieldType::Float:
    case TFieldType::Currency:
        if (!m_displayFormat.isEmpty())
            return FormatFloat(value.toDouble(), m_displayFormat);
        if (m_type == TFieldType::Currency)
            return FormatFloat(value.toDouble(), QStringLiteral("#,##0.00"));
        // Without a display format a float shows up to 15 significant digits with the locale's
        // decimal sign. toString also inserts thousands separators, which are taken out again.
        return QLocale().toString(value.toDouble(), 'g', 15).remove(QLocale().groupSeparator());
    case TFieldType::Date:
        // For dates and times the display format is a Qt date pattern, not the digit pattern that
        // float fields use.
        return value.toDate().toString(m_displayFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy") : m_displayFormat);
    case TFieldType::Time:
        return value.toTime().toString(m_displayFormat.isEmpty() ? QStringLiteral("hh:mm:ss") : m_displayFormat);
    case TFieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!m_displayFormat.isEmpty())
            return dt.toString(m_displayFormat);
        // Midnight shows as the date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case TFieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Blob:
    case TFieldType::Graphic:
        return QStringLiteral("(BLOB)");
    case TFieldType::Memo:
        return value.toString();
    default:
        return value.toString();
    }
}

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink()
{
    // Detaching here keeps a pointer to a destroyed link out of the dataset's list.
    SetDataSet(nullptr);
}

// The link's own pointer is not assigned here: AddDataLink and RemoveDataLink set it together with
// the dataset's list, so both sides agree. No ActiveChanged is sent when a link is attached or
// detached this way.
void TDataLink::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveDataLink(this);
    if (dataSet)
        dataSet->AddDataLink(this);
}

// ---------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Concrete datasets close in their own destructors; what is left here is
    // telling the views that this dataset is gone.
    m_state = TDataSetState::Inactive;
    // The list is emptied first and each link loses its pointer before it is called, so a view
    // reacting to ActiveChanged finds no dataset and has nothing left to detach from.
    const auto links = m_links;
    m_links.clear();
    for (TDataLink *link : links) {
        link->m_dataSet = nullptr;
        link->ActiveChanged();
    }
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw DataSetError(QStringLiteral("Операция невозможна: набор данных закрыт"));
}

// An event without a handler is skipped. An exception from a handler reaches the caller of the
// operation, so throwing in a Before event prevents the change it announces.
void TDataSet::FireNotify(const TDataSetNotify &event)
{
    if (event)
        event(this);
}

void TDataSet::Open()
{
    if (Active())
        return;
    FireNotify(BeforeOpen);
    // InternalOpen comes first because the default fields are built from the field definitions. If
    // either step fails, InternalClose runs too, so it has to cope with a dataset that was only
    // partly opened.
    try {
        InternalOpen();
        CreateFields();
    } catch (...) {
        InternalClose();
        DestroyDefaultFields();
        throw;
    }
    m_state = TDataSetState::Browse;
    m_modified = false;
    const int count = InternalRecordCount();
    // Row -1 stands for no current record; an empty dataset is at its beginning and its end at
    // once.
    m_row = count > 0 ? 0 : -1;
    m_bof = true;
    m_eof = count == 0;
    // Views must learn of the new fields even while controls are disabled.
    const auto links = m_links;
    for (TDataLink *link : links)
        link->ActiveChanged();
    FireNotify(AfterOpen);
    if (count > 0)
        FireNotify(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    FireNotify(BeforeClose);
    // A pending edit is dropped, not posted, and neither BeforeCancel nor AfterCancel fires.
    // Callers who want to keep the changes must post before closing.
    if (IsEditing())
        InternalCancel(m_row, m_state == TDataSetState::Insert);
    InternalClose();
    m_state = TDataSetState::Inactive;
    m_modified = false;
    m_row = -1;
    m_bof = m_eof = true;
    // Views drop their fields before the fields go.
    const auto links = m_links;
    for (TDataLink *link : links)
        link->ActiveChanged();
    DestroyDefaultFields();
    FireNotify(AfterClose);
}

// Closing discards unposted changes, and the cursor starts again at the first row. Refresh is the
// call that posts first and tries to keep the position.
void ReopenDataSet(TDataSet *dataSet)
{
    dataSet->Close();
    dataSet->Open();
}

// A single persistent field is enough to replace the whole default set: then only the fields
// already listed are bound, and other columns get none. Without persistent fields, one field is
// created for each definition.
void TDataSet::CreateFields()
{
    bool hasPersistent = false;
    for (const auto &field : m_fields)
        hasPersistent = hasPersistent || field->IsPersistent();
    if (hasPersistent) {
        for (const auto &field : m_fields)
            InternalBindField(field.get());
        return;
    }
    m_fields.clear();
    for (const TFieldDef &def : m_fieldDefs)
        m_fields.push_back(std::unique_ptr<TField>(new TField(this, def, false)));
}

// Default fields live only while the dataset is open, so pointers to them must not be kept across
// Close. Persistent fields stay, along with their formats and handlers.
void TDataSet::DestroyDefaultFields()
{
    std::erase_if(m_fields, [](const std::unique_ptr<TField> &f) { return !f->IsPersistent(); });
}

// Adds a persistent field, whose name must be unique regardless of case. The dataset owns it, and
// the returned pointer stays valid through closing and reopening until ClearFields or the end of
// the dataset.
TField *TDataSet::AddField(const QString &name, TFieldType type, int size)
{
    if (Active())
        throw DataSetError(QStringLiteral("Нельзя менять поля открытого набора данных"));
    if (FindField(name))
        throw DataSetError(QStringLiteral("Поле ") + Quoted(name) + QStringLiteral(" уже есть"));
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    m_fields.push_back(std::unique_ptr<TField>(new TField(this, def, true)));
    return m_fields.back().get();
}

void TDataSet::ClearFields()
{
    if (Active())
        throw DataSetError(QStringLiteral("Нельзя менять поля открытого набора данных"));
    m_fields.clear();
}

// Case is ignored and a missing field gives null; FieldByName raises an error instead.
TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &field : m_fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        throw DataSetError(QStringLiteral("Поле ") + Quoted(name) + QStringLiteral(" не найдено"));
    return field;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &field : m_fields)
        names << field->FieldName();
    return names;
}

// --- Cursor ----------------------------------------------------------------

int TDataSet::RecordCount() const
{
    return Active() ? InternalRecordCount() : 0;
}

// Counts from 1 for callers while m_row counts from 0; a result of 0 means there is no current
// record.
int TDataSet::RecNo() const
{
    return Active() && m_row >= 0 ? m_row + 1 : 0;
}

// Sets the row and tells the links, nothing more. The callers check the range, set m_bof and m_eof
// and fire the scroll events.
void TDataSet::MoveTo(int row)
{
    m_row = row;
    Notify([row](TDataLink *link) { link->DataSetScrolled(row); });
}

void TDataSet::First()
{
    CheckActive();
    // This comes before the rows are counted, since cancelling an untouched new record removes a
    // row. If posting fails, the exception leaves the cursor where it is.
    CheckBrowseMode();
    FireNotify(BeforeScroll);
    const int count = InternalRecordCount();
    MoveTo(count > 0 ? 0 : -1);
    m_bof = true;
    m_eof = count == 0;
    FireNotify(AfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    FireNotify(BeforeScroll);
    const int count = InternalRecordCount();
    // With no rows this moves to -1, the mark for no current record.
    MoveTo(count - 1);
    m_eof = true;
    m_bof = count == 0;
    FireNotify(AfterScroll);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Returns how many rows the cursor really moved, with sign: MoveBy(-5) from row 2 gives -2. The
// end flag is set only by an attempt to pass the last row. With 3 rows and the cursor on row 2,
// Next keeps the row, sets m_eof and returns 0, which lets a loop that runs until the end flag
// visit the last record too.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    FireNotify(BeforeScroll);
    const int count = InternalRecordCount();
    int target = m_row + distance;
    if (distance > 0) {
        m_bof = false;
        if (target >= count) {
            target = count - 1;
            m_eof = true;
        }
    } else {
        m_eof = false;
        if (target < 0) {
            target = 0;
            m_bof = true;
        }
    }
    const int moved = target - m_row;
    // Running into an end from the outermost row changes only the flag, so the links are not
    // called, yet AfterScroll still fires.
    if (moved != 0)
        MoveTo(target);
    FireNotify(AfterScroll);
    return moved;
}

// A number out of range, or that of the current record, is ignored before CheckBrowseMode is
// reached, so such a call does not end a pending edit. Both end flags are cleared even on the
// first or last row, because they mark an attempt to go past it.
void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo < 1 || recNo > InternalRecordCount() || recNo - 1 == m_row)
        return;
    CheckBrowseMode();
    FireNotify(BeforeScroll);
    MoveTo(recNo - 1);
    m_bof = m_eof = false;
    FireNotify(AfterScroll);
}

// --- Values ----------------------------------------------------------------

QVariant TDataSet::ValueAt(int row, const TField *field) const
{
    // A closed dataset, a missing field or a row out of range reads as null rather than raising an
    // error.
    if (!Active() || !field || row < 0 || row >= InternalRecordCount())
        return QVariant();
    const QVariant raw = InternalGetValue(row, field);
    // Reading never fails: a value the field cannot take is shown as it is.
    QString error;
    const QVariant value = ConvertTo(field->DataType(), field->Size(), raw, error);
    return error.isEmpty() ? value : raw;
}

QString TDataSet::DisplayTextAt(int row, const TField *field) const
{
    return field ? field->FormatValue(ValueAt(row, field)) : QString();
}

QVariant TDataSet::CurrentValue(const TField *field) const
{
    return ValueAt(m_row, field);
}

void TDataSet::SetCurrentValue(TField *field, const QVariant &value)
{
    CheckActive();
    if (!IsEditing())
        throw DataSetError(QStringLiteral("Набор данных не в режиме редактирования или вставки"));
    if (field->ReadOnly())
        throw DataSetError(QStringLiteral("Поле ") + Quoted(field->FieldName())
                           + QStringLiteral(" нельзя изменить"));
    // Conversion and OnValidate run before anything is stored, so an exception from either leaves
    // the old value in place. The handler is given the converted value, not the one passed in.
    const QVariant converted = field->Convert(value);
    if (field->OnValidate)
        field->OnValidate(field, converted);
    InternalSetValue(m_row, field, converted);
    // This flag makes CheckBrowseMode post the record instead of cancelling it.
    m_modified = true;
    const int row = m_row;
    Notify([row, field](TDataLink *link) { link->RecordChanged(row, field); });
    // By now the new value is stored and can be read, and an exception from the handler does not
    // take it back. A handler that writes to its own field is called again for that write.
    if (field->OnChange)
        field->OnChange(field);
}

// --- Editing ---------------------------------------------------------------

void TDataSet::SetState(TDataSetState state)
{
    // Links hear only of real changes. Open and Close set m_state directly, because they announce
    // themselves through ActiveChanged.
    if (m_state == state)
        return;
    m_state = state;
    Notify([](TDataLink *link) { link->EditingChanged(); });
}

// Repeats the operation until it succeeds or the error handler gives up. Fail rethrows the
// original error, Abort ends silently, and any other answer tries again, so the operation must be
// fit to run from its start more than once. EAbort passes straight through without the handler
// being asked.
void TDataSet::CheckOperation(const std::function<void()> &operation, const TDataSetError &onError)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            if (!onError)
                throw;
            const TDataAction action = onError(this, e);
            if (action == TDataAction::Fail)
                throw;
            if (action == TDataAction::Abort)
                Abort();
        }
    }
}

// Settles a pending edit before the cursor leaves the record: a changed record is posted, an
// untouched one cancelled, which makes an untouched new record disappear. The cursor row and the
// row count may differ afterwards, and an error from Post stops the caller.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (!IsEditing())
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    // There is no record to edit in an empty dataset, so editing starts a new one, with the insert
    // events instead of the edit events.
    if (InternalRecordCount() == 0) {
        Insert();
        return;
    }
    if (!CanModify())
        throw DataSetError(QStringLiteral("Набор данных только для чтения"));
    FireNotify(BeforeEdit);
    const int row = m_row;
    CheckOperation([this, row] { InternalEdit(row); }, OnEditError);
    m_modified = false;
    SetState(TDataSetState::Edit);
    // A null field stands for the whole record; SetCurrentValue names the one field that changed.
    Notify([row](TDataLink *link) { link->RecordChanged(row, nullptr); });
    FireNotify(AfterEdit);
}

// A new record goes in front of the current one, or to the end when appending or without a current
// record. With 5 rows and the cursor on row 2, Insert gives 2 and Append gives 5.
int TDataSet::InternalInsertPosition(bool append) const
{
    const int count = InternalRecordCount();
    if (append || m_row < 0)
        return count;
    return m_row;
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw DataSetError(QStringLiteral("Набор данных только для чтения"));
    FireNotify(BeforeInsert);
    FireNotify(BeforeScroll);
    const int position = qBound(0, InternalInsertPosition(append), InternalRecordCount());
    // Links are told before and after the row count changes, the pairing that Qt item models need
    // around an insertion; each announcement must therefore be followed by its closing call.
    Notify([position](TDataLink *link) { link->RowsAboutToBeInserted(position, 1); });
    try {
        InternalInsert(position);
    } catch (...) {
        // The views were told a row comes; end that and make them read again.
        Notify([position](TDataLink *link) { link->RowsInserted(position, 1); });
        DataChangedExternally();
        throw;
    }
    Notify([position](TDataLink *link) { link->RowsInserted(position, 1); });
    // The row and the Insert state are set before OnNewRecord, since handlers fill in defaults
    // through SetCurrentValue, which needs both. The links learn of the new position only from
    // MoveTo at the end.
    m_row = position;
    m_bof = m_eof = false;
    SetState(TDataSetState::Insert);
    m_inNewRecord = true;
    try {
        FireNotify(OnNewRecord);
    } catch (...) {
        m_inNewRecord = false;
        // When the handler fails, the new row is withdrawn with its own pair of notices.
        // DataChangedExternally then brings the cursor back into range, as it may still point past
        // the last row.
        Notify([position](TDataLink *link) { link->RowsAboutToBeRemoved(position, 1); });
        InternalCancel(position, true);
        Notify([position](TDataLink *link) { link->RowsRemoved(position, 1); });
        SetState(TDataSetState::Browse);
        DataChangedExternally();
        throw;
    }
    m_inNewRecord = false;
    // Defaults written by OnNewRecord do not count as changes, so leaving the new record without
    // further input cancels it.
    m_modified = false;
    MoveTo(position);
    FireNotify(AfterInsert);
    FireNotify(AfterScroll);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

// Read-only fields are exempt because SetCurrentValue would refuse to fill them. Empty text counts
// as missing, since ConvertTo turns it into null.
void TDataSet::CheckRequiredFields()
{
    for (const auto &field : m_fields) {
        if (field->Required() && !field->ReadOnly() && ValueAt(m_row, field.get()).isNull())
            throw DataSetError(QStringLiteral("Поле ") + Quoted(field->DisplayLabel())
                               + QStringLiteral(" должно иметь значение"));
    }
}

void TDataSet::Post()
{
    CheckActive();
    if (!IsEditing())
        return;
    FireNotify(BeforePost);
    const int row = m_row;
    const bool inserting = m_state == TDataSetState::Insert;
    // The required-field check is part of the repeated operation, so an OnPostError handler can
    // supply the missing value and ask for another try. BeforePost has already run and is not
    // repeated. If the operation fails for good, the dataset stays in its edit or insert state
    // with the values entered.
    CheckOperation(
        [this, row, inserting] {
            CheckRequiredFields();
            InternalPost(row, inserting);
        },
        OnPostError);
    m_modified = false;
    SetState(TDataSetState::Browse);
    Notify([row](TDataLink *link) { link->RecordChanged(row, nullptr); });
    FireNotify(AfterPost);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (!IsEditing())
        return;
    FireNotify(BeforeCancel);
    const int row = m_row;
    if (m_state == TDataSetState::Insert) {
        Notify([row](TDataLink *link) { link->RowsAboutToBeRemoved(row, 1); });
        try {
            InternalCancel(row, true);
        } catch (...) {
            Notify([row](TDataLink *link) { link->RowsRemoved(row, 1); });
            DataChangedExternally();
            throw;
        }
        Notify([row](TDataLink *link) { link->RowsRemoved(row, 1); });
        const int count = InternalRecordCount();
        // The cursor lands on the record that moved into the freed row, or on the last one.
        // Cancelling a record appended as row 3 after three others leaves it on row 2.
        if (m_row >= count)
            m_row = count - 1;
        m_bof = m_eof = count == 0;
    } else {
        InternalCancel(row, false);
        Notify([row](TDataLink *link) { link->RecordChanged(row, nullptr); });
    }
    m_modified = false;
    SetState(TDataSetState::Browse);
    // The row is already set; the call is there to make the links take up the position again after
    // the rows changed.
    MoveTo(m_row);
    FireNotify(AfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record not yet posted is only cancelled, without the delete events. A record being edited,
    // by contrast, is deleted as it stands, and its pending changes are not posted first.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (InternalRecordCount() == 0)
        throw DataSetError(QStringLiteral("Операция невозможна: набор данных пуст"));
    if (!CanModify())
        throw DataSetError(QStringLiteral("Набор данных только для чтения"));
    FireNotify(BeforeDelete);
    FireNotify(BeforeScroll);
    const int row = m_row;
    CheckOperation(
        [this, row] {
            // The notices belong to the repeated operation: each attempt sends a complete pair,
            // even when it fails.
            Notify([row](TDataLink *link) { link->RowsAboutToBeRemoved(row, 1); });
            try {
                InternalDelete(row);
            } catch (...) {
                Notify([row](TDataLink *link) { link->RowsRemoved(row, 1); });
                DataChangedExternally();
                throw;
            }
            Notify([row](TDataLink *link) { link->RowsRemoved(row, 1); });
        },
        OnDeleteError);
    const int count = InternalRecordCount();
    m_modified = false;
    SetState(TDataSetState::Browse);
    // The cursor keeps its row number and so shows the record that followed the deleted one. If
    // the last was deleted, it steps back: row 2 of 3 leads to row 1, and the only row leads to
    // -1.
    MoveTo(row >= count ? count - 1 : row);
    m_bof = m_eof = count == 0;
    FireNotify(AfterDelete);
    FireNotify(AfterScroll);
}

// Values go to the fields by position. Surplus values are ignored, fields without a value keep
// their defaults, and a read-only field is skipped but still uses up its value. On an error the
// new record is cancelled if it is still pending, then the error is passed on.
void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    try {
        for (int i = 0; i < values.size() && i < FieldCount(); ++i) {
            if (!Field(i)->ReadOnly())
                Field(i)->SetAsVariant(values.at(i));
        }
        Post();
    } catch (...) {
        if (IsEditing())
            Cancel();
        throw;
    }
}

// --- Searching and bookmarks ----------------------------------------------

QList<TField *> TDataSet::KeyFieldList(const QString &keyFields) const
{
    // Names are separated by semicolons and trimmed: "id; name" gives two fields. An unknown name
    // raises an error, and the order here is the order in which key values are expected.
    QList<TField *> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << FieldByName(name.trimmed());
    return fields;
}

namespace {
// A single key may be passed bare, several must come as a QVariantList. A differing count raises
// an error, so RowMatches can index both lists together.
QVariantList KeyValueList(const QVariant &keyValues, int fieldCount)
{
    QVariantList values;
    if (keyValues.metaType().id() == QMetaType::QVariantList)
        values = keyValues.toList();
    else
        values << keyValues;
    if (values.size() != fieldCount)
        throw Exception(QStringLiteral("Число значений не совпадает с числом ключевых полей"));
    return values;
}
} // namespace

// All fields have to match. The options matter only for string and memo fields.
bool TDataSet::RowMatches(int row, const QList<TField *> &fields, const QVariantList &values,
                          TLocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const TField *field = fields.at(i);
        const QVariant value = ValueAt(row, field);
        const QVariant &key = values.at(i);
        // A null key looks for rows where the field is empty; a null field never matches a key
        // that has a value.
        if (key.isNull() || !key.isValid()) {
            if (!value.isNull())
                return false;
            continue;
        }
        if (value.isNull())
            return false;
        if (IsStringType(field->DataType())) {
            const QString text = value.toString();
            const QString keyText = key.toString();
            const Qt::CaseSensitivity cs = options.testFlag(TLocateOption::CaseInsensitive) ? Qt::CaseInsensitive
                                                                                             : Qt::CaseSensitive;
            const bool match = options.testFlag(TLocateOption::PartialKey) ? text.startsWith(keyText, cs)
                                                                            : text.compare(keyText, cs) == 0;
            if (!match)
                return false;
            continue;
        }
        // The key is brought to the field's type first, so the text "15" finds the integer 15. A
        // key that cannot be converted simply matches no row and raises no error.
        QString error;
        const QVariant converted = ConvertTo(field->DataType(), field->Size(), key, error);
        if (!error.isEmpty() || converted != value)
            return false;
    }
    return true;
}

// Searches row by row without moving the cursor and gives -1 when nothing matches. Passing the
// last hit plus one as from continues the search behind it.
int TDataSet::FindRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options, int from) const
{
    CheckActive();
    const QList<TField *> fields = KeyFieldList(keyFields);
    const QVariantList values = KeyValueList(keyValues, int(fields.size()));
    const int count = InternalRecordCount();
    for (int row = qMax(0, from); row < count; ++row) {
        if (RowMatches(row, fields, values, options))
            return row;
    }
    return -1;
}

// A pending edit is posted or cancelled even if nothing is found; it comes before the search
// because it can shift row numbers. Without a match the cursor is not moved any further and no
// scroll event fires.
bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int row = FindRow(keyFields, keyValues, options);
    if (row < 0)
        return false;
    FireNotify(BeforeScroll);
    MoveTo(row);
    m_bof = m_eof = false;
    FireNotify(AfterScroll);
    return true;
}

// Neither moves the cursor nor ends a pending edit. One result field gives its plain value,
// several give a list in the order named. Null can mean either that no row matched or that the
// field found is empty.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    const int row = FindRow(keyFields, keyValues);
    if (row < 0)
        return QVariant();
    const QList<TField *> results = KeyFieldList(resultFields);
    if (results.size() == 1)
        return ValueAt(row, results.first());
    QVariantList values;
    for (const TField *field : results)
        values << ValueAt(row, field);
    return values;
}

// Here the key is taken as a row number, so the bookmark marks a position rather than a particular
// record; -1 means it is out of range.
int TDataSet::InternalBookmarkRow(const TBookmark &bookmark) const
{
    return bookmark.Key >= 0 && bookmark.Key < InternalRecordCount() ? int(bookmark.Key) : -1;
}

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || m_row < 0)
        return TBookmark();
    return TBookmark{InternalBookmarkKey(m_row), m_row};
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    return Active() && !bookmark.IsNull() && InternalBookmarkRow(bookmark) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckActive();
    CheckBrowseMode();
    // The row is looked up only after the pending edit has been settled, since that can change the
    // position of the record.
    const int row = bookmark.IsNull() ? -1 : InternalBookmarkRow(bookmark);
    if (row < 0)
        throw DataSetError(QStringLiteral("Запись не найдена"));
    FireNotify(BeforeScroll);
    MoveTo(row);
    m_bof = m_eof = false;
    FireNotify(AfterScroll);
}

// Orders bookmarks by the rows they lead to now; one that leads nowhere is ordered by its key. A
// null bookmark compares as equal to anything.
int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a.IsNull() || b.IsNull())
        return 0;
    const int rowA = InternalBookmarkRow(a);
    const int rowB = InternalBookmarkRow(b);
    const qint64 left = rowA >= 0 ? rowA : a.Key;
    const qint64 right = rowB >= 0 ? rowB : b.Key;
    return left < right ? -1 : (left > right ? 1 : 0);
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    FireNotify(BeforeRefresh);
    // The bookmark is taken before the data is read again, and its row is looked up afterwards. If
    // the record is gone, the old row number stays and is brought into range below: row 9 becomes
    // row 3 when 4 rows are left.
    const TBookmark bookmark = GetBookmark();
    InternalRefresh();
    const int row = bookmark.IsNull() ? -1 : InternalBookmarkRow(bookmark);
    if (row >= 0)
        m_row = row;
    DataChangedExternally();
    FireNotify(AfterRefresh);
}

void TDataSet::DataChangedExternally()
{
    if (!Active())
        return;
    // Brings the cursor back into range after the rows changed underneath it: past the end it goes
    // to the last row, from no record to the first, and with no rows to -1 with both end flags
    // set.
    const int count = InternalRecordCount();
    if (m_row >= count)
        m_row = count - 1;
    if (m_row < 0 && count > 0)
        m_row = 0;
    if (count == 0)
        m_bof = m_eof = true;
    // The links are told to read the rows again before they get the cursor position, so the row
    // number they receive fits the rows they know.
    Notify([](TDataLink *link) { link->DataSetChanged(); });
    const int row = m_row;
    Notify([row](TDataLink *link) { link->DataSetScrolled(row); });
}

// --- Controls --------------------------------------------------------------

void TDataSet::DisableControls()
{
    // Calls nest: each one needs its own EnableControls, and the links are brought up to date only
    // when the count is back at 0.
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0 || !m_pendingChange)
        return;
    // The mark is cleared before the links are called, so a change held back while they react can
    // set it anew. One full reread stands for all the changes held back.
    m_pendingChange = false;
    const int row = m_row;
    Notify([](TDataLink *link) { link->DataSetChanged(); });
    Notify([row](TDataLink *link) { link->DataSetScrolled(row); });
}

void TDataSet::AddDataLink(TDataLink *link)
{
    if (!link || m_links.contains(link))
        return;
    // A link belongs to one dataset at a time, so attaching it here takes it out of its former
    // one. The list holds plain pointers and does not own the links.
    if (link->m_dataSet && link->m_dataSet != this)
        link->m_dataSet->RemoveDataLink(link);
    m_links.append(link);
    link->m_dataSet = this;
}

void TDataSet::RemoveDataLink(TDataLink *link)
{
    if (!link)
        return;
    m_links.removeAll(link);
    // The pointer is cleared only if it leads here; a link that belongs to another dataset is left
    // attached to it.
    if (link->m_dataSet == this)
        link->m_dataSet = nullptr;
}

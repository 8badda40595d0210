/*
 * Runs one SQL statement with named parameters inside a transaction and reads its rows. SetSQL
 * splits the text into markers and names, EnsurePrepared has the engine describe both sides and
 * sizes the two message buffers, BindAll writes the stored values into the input buffer, and Open
 * or Execute runs the statement. The reading methods then decode the output buffer, which holds
 * one row at a time. Slots, columns and buffers belong to the present preparation and are replaced
 * with it. Widening a compared text prepares again, so it has to come before binding.
 */
#include "db_query.h"
#include "db_datetime.h"
#include "db_fb_p.h"
#include "db_sqltext.h"

#include <ibase.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace {

// Powers of ten by exponent. 10^18 is the last that fits a qint64, so an index may run from 0 to
// 18.
constexpr qint64 Pow10[] = {1LL,
                            10LL,
                            100LL,
                            1000LL,
                            10000LL,
                            100000LL,
                            1000000LL,
                            10000000LL,
                            100000000LL,
                            1000000000LL,
                            10000000000LL,
                            100000000000LL,
                            1000000000000LL,
                            10000000000000LL,
                            100000000000000LL,
                            1000000000000000LL,
                            10000000000000000LL,
                            100000000000000000LL,
                            1000000000000000000LL};

constexpr int CharsetNone = 0;
constexpr int CharsetOctets = 1;
constexpr int CharsetFss = 3;
constexpr int CharsetUtf8 = 4;

constexpr int IscDateOfBase = 15018; // 30.12.1899 in the engine's day count (from 17.11.1858)

TDBFieldType kindOf(unsigned sqlType, int subType, int charset)
{
    switch (sqlType) {
    case SQL_BOOLEAN:
        return TDBFieldType::Boolean;
    case SQL_SHORT:
        return TDBFieldType::SmallInt;
    case SQL_LONG:
        return TDBFieldType::Integer;
    case SQL_INT64:
        return TDBFieldType::BigInt;
    case SQL_FLOAT:
        return TDBFieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TDBFieldType::Double;
    case SQL_TEXT:
        return TDBFieldType::Char;
    case SQL_VARYING:
        return TDBFieldType::VarChar;
    case SQL_TYPE_DATE:
        return TDBFieldType::Date;
    case SQL_TYPE_TIME:
        return TDBFieldType::Time;
    case SQL_TIMESTAMP:
        return TDBFieldType::Timestamp;
    case SQL_BLOB:
        return subType == 1 && charset != CharsetOctets ? TDBFieldType::TextBlob : TDBFieldType::BinaryBlob;
    case SQL_NULL:
        return TDBFieldType::Null;
    default:
        return TDBFieldType::Unknown;
    }
}

// The most bytes one character can take, by which a byte length is turned into a column size: a
// UTF-8 VARCHAR(20) has a length of 80, and 80 / 4 = 20.
int bytesPerChar(int charset)
{
    switch (charset) {
    case CharsetUtf8:
        return 4;
    case CharsetFss:
        return 3;
    default:
        return 1;
    }
}

// The text as UTF-8 cut to at most maxChars characters and maxBytes bytes,
// never inside a character: one conversion, then one walk over the bytes.
QByteArray cutUtf8(const QString &text, int maxChars, int maxBytes)
{
    QByteArray out = text.toUtf8();
    if (out.size() <= maxChars && out.size() <= maxBytes) {
        return out; // no more characters than bytes
    }
    int chars = 0;
    qsizetype end = 0;
    while (end < out.size() && chars < maxChars) {
        qsizetype next = end + 1;
        while (next < out.size() && (uchar(out.at(next)) & 0xC0) == 0x80) {
            ++next; // continuation bytes belong to the character
        }
        // A character that would end past maxBytes is left out whole: six Cyrillic letters of two
        // bytes each with maxBytes 7 stop after 6 bytes, three letters.
        if (next > maxBytes) {
            break;
        }
        end = next;
        ++chars;
    }
    out.truncate(end);
    return out;
}

// Characters (code points) of a UTF-8 text.
qsizetype utf8Chars(const QByteArray &bytes)
{
    qsizetype chars = 0;
    for (const char c : bytes) {
        chars += (uchar(c) & 0xC0) != 0x80;
    }
    return chars;
}

// A decimal text as an integer holding `digits` decimals, rounded half away
// from zero; false when the text is not a plain decimal or does not fit.
bool parseDecimal(const QString &text, int digits, qint64 &out)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < s.size() && (s[at] == QLatin1Char('-') || s[at] == QLatin1Char('+'))) {
        negative = s[at] == QLatin1Char('-');
        ++at;
    }
    // The magnitude is gathered without its sign. "12,345" with digits 2 takes 1234, sees 5 as the
    // first dropped decimal and becomes 1235; with a minus in front it becomes -1235.
    qint64 value = 0;
    bool anyDigit = false;
    bool point = false;
    int kept = 0;     // decimals taken into value
    int roundUp = -1; // the first decimal beyond those kept
    for (; at < s.size(); ++at) {
        const char16_t c = s[at].unicode();
        // Comma and point both serve as the decimal separator; a second one falls through to the
        // digit test and fails.
        if ((c == u'.' || c == u',') && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        anyDigit = true;
        if (point && kept >= digits) {
            if (roundUp < 0)
                roundUp = c - u'0';
            continue;
        }
        if (qMulOverflow(value, qint64(10), &value) || qAddOverflow(value, qint64(c - u'0'), &value))
            return false;
        if (point)
            ++kept;
    }
    // Rejects an empty text, a lone sign and a lone separator.
    if (!anyDigit)
        return false;
    // Missing decimals are filled with zeros: "7" with digits 4 gives 70000.
    for (; kept < digits; ++kept) {
        if (qMulOverflow(value, qint64(10), &value))
            return false;
    }
    if (roundUp >= 5 && qAddOverflow(value, qint64(1), &value))
        return false;
    out = negative ? -value : value;
    return true;
}

// An integer holding `from` decimals brought to `to` decimals, rounded half
// away from zero; false on overflow.
bool rescale(qint64 value, int from, int to, qint64 &out)
{
    if (to >= from) {
        return !qMulOverflow(value, Pow10[to - from], &out);
    }
    // 12350 from four decimals to two: the divisor is 100, the quotient 123 and the remainder 50;
    // twice 50 reaches 100, so the result is 124. 12345 leaves 45 and stays 123.
    const qint64 divisor = Pow10[from - to];
    qint64 quotient = value / divisor;
    const qint64 remainder = value % divisor;
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor) {
        quotient += value < 0 ? -1 : 1;
    }
    out = quotient;
    return true;
}

// An integer column's stored value (for NUMERIC/DECIMAL, before scaling).
qint64 rawInteger(unsigned sqlType, const char *data)
{
    // The message holds the value in the width of its SQL type. The default branch reads eight
    // bytes, so a caller has to make sure first that the column is an integer one.
    switch (sqlType) {
    case SQL_SHORT:
        return *reinterpret_cast<const qint16 *>(data);
    case SQL_LONG:
        return *reinterpret_cast<const qint32 *>(data);
    default:
        return *reinterpret_cast<const qint64 *>(data);
    }
}

// Writes a scaled integer without going through double, so no digit is lost: -1205 with digits 2
// gives 12 and 5, the 5 is padded to "05", and the text is "-12.05".
QString decimalText(qint64 value, int digits)
{
    if (digits <= 0) {
        return QString::number(value);
    }
    // Negating as unsigned also holds for the lowest qint64, whose magnitude has no signed form.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const quint64 whole = magnitude / quint64(Pow10[digits]);
    const quint64 fraction = magnitude % quint64(Pow10[digits]);
    return (value < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + QLatin1Char('.')
           + QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
}

// Tells which values are bound as NULL: an unset or null variant, a null identifier or an empty
// date. Zero and false are values and are bound as such.
bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return true;
    }
    const int type = value.userType();
    if (type == qMetaTypeId<TObjectID>()) {
        return value.value<TObjectID>().isNull();
    }
    if (type == qMetaTypeId<TDateTime>() || type == qMetaTypeId<TDate>() || type == qMetaTypeId<TTime>()) {
        return TDBDateTimeValue(value).isEmpty();
    }
    return false;
}

bool isDateValue(const QVariant &value)
{
    const int type = value.userType();
    return type == qMetaTypeId<TDateTime>() || type == qMetaTypeId<TDate>() || type == qMetaTypeId<TTime>()
           || type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime;
}

} // namespace

namespace {

// What the engine says about one output column or one input marker.
struct TDBColumnDesc
{
    TDBFieldInfo info;
    unsigned sqlType = 0;
    int subType = 0;
    int charset = 0;
    unsigned length = 0;
    // Where the value starts in the message buffer; the field below says where its 16-bit null
    // flag stands.
    unsigned offset = 0;
    unsigned nullOffset = 0;

    bool IsText() const { return sqlType == SQL_TEXT || sqlType == SQL_VARYING; }
    bool IsBinaryText() const { return charset == CharsetOctets || charset == CharsetNone; }
};

} // namespace

struct TDBQuery::Column : TDBColumnDesc
{
};

namespace {

// Reads the metadata once into a list, so that binding and decoding need no further engine calls
// for them. Null metadata give an empty list.
template<class C>
std::vector<C> describe(IMessageMetadata *meta)
{
    std::vector<C> list;
    if (!meta) {
        return list;
    }
    dbfb::Status status;
    dbfb::Call([&] {
        const unsigned count = meta->getCount(status.get());
        for (unsigned i = 0; i < count; ++i) {
            C c;
            c.sqlType = meta->getType(status.get(), i);
            c.subType = meta->getSubType(status.get(), i);
            c.charset = int(meta->getCharSet(status.get(), i));
            c.length = meta->getLength(status.get(), i);
            c.offset = meta->getOffset(status.get(), i);
            c.nullOffset = meta->getNullOffset(status.get(), i);
            // The alias is the name the column has in the result, so a field is found by what
            // stands after AS.
            c.info.name = QString::fromUtf8(meta->getAlias(status.get(), i));
            c.info.relation = QString::fromUtf8(meta->getRelation(status.get(), i));
            c.info.type = kindOf(c.sqlType, c.subType, c.charset);
            c.info.scale = meta->getScale(status.get(), i);
            c.info.nullable = meta->isNullable(status.get(), i);
            const bool text = c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING;
            c.info.size = text && c.charset != CharsetOctets ? int(c.length) / bytesPerChar(c.charset) : int(c.length);
            list.push_back(c);
        }
    });
    return list;
}

} // namespace

TDBQuery::TDBQuery(TDBTransaction &transaction) : m_transaction(&transaction)
{
    // The transaction keeps a list of its queries; the destructor takes this one out again.
    transaction.m_queries.append(this);
}

TDBQuery::~TDBQuery()
{
    Unprepare();
    if (m_transaction) {
        m_transaction->m_queries.removeOne(this);
    }
}

void TDBQuery::SetSQL(const QString &sql)
{
    Close();
    m_values.clear();
    // The same text again keeps the prepared statement, but its cursor is closed and its values
    // are already gone, so a caller has to set them anew.
    if (sql == m_sql) {
        return;
    }
    Unprepare();
    m_sql = sql;
    const TParsedSQL parsed = ParseNamedParams(sql);
    // m_parsedSQL keeps the text with plain markers, to which m_offsets refer; m_engineSQL is the
    // one prepared and may later carry casts.
    m_parsedSQL = parsed.sql;
    m_engineSQL = parsed.sql;
    m_positions = parsed.positions;
    m_compared = parsed.compared;
    m_offsets = parsed.offsets;
    m_widths = QList<int>(m_positions.size(), 0);
    m_paramNames.clear();
    // A name used twice has two entries in m_positions but one here, so one SetParam serves both
    // markers.
    for (const QString &name : std::as_const(m_positions)) {
        if (!m_paramNames.contains(name)) {
            m_paramNames.append(name);
        }
    }
}

void TDBQuery::EnsureRunnable()
{
    if (!m_transaction || !m_transaction->Connection() || !m_transaction->Connection()->IsOpen()) {
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    }
    // Open can reach this twice in a row, once through EnsurePrepared and once directly, so Start
    // has to accept a transaction that is already running.
    m_transaction->Start();
}

namespace {
// Gives each preparation in the process its own number, starting from 1, so a changed
// m_preparation shows that the columns were described anew. The counter is atomic, so two threads
// don't get the same number.
quint64 NextPreparationNumber()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

void TDBQuery::EnsurePrepared()
{
    if (m_statement) {
        return;
    }
    if (m_engineSQL.trimmed().isEmpty()) {
        throw Exception(QStringLiteral("Пустой текст запроса"));
    }
    EnsureRunnable();
    const QByteArray text = m_engineSQL.toUtf8();
    dbfb::Status status;
    try {
        // Length 0 tells the engine that the text ends with a zero byte. The metadata come along
        // with the prepared statement, which spares separate requests for them below.
        m_statement = m_transaction->Connection()->Attachment()->prepare(
            status.get(), m_transaction->Handle(), 0, text.constData(), SQL_DIALECT_V6,
            IStatement::PREPARE_PREFETCH_METADATA);
        m_statementType = m_statement->getType(status.get());
        m_preparation = NextPreparationNumber();
        m_inMeta = m_statement->getInputMetadata(status.get());
        m_outMeta = m_statement->getOutputMetadata(status.get());
        m_inBuffer = QByteArray(qsizetype(m_inMeta->getMessageLength(status.get())), '\0');
        m_outBuffer = QByteArray(qsizetype(m_outMeta->getMessageLength(status.get())), '\0');
    } catch (const FbException &e) {
        // The error is built before Unprepare, while the status still holds the failure; the
        // clean-up then drops whatever part was already obtained.
        EDBError error = dbfb::MakeError(e.getStatus());
        Unprepare();
        throw error;
    }
    m_slots = describe<Column>(m_inMeta);
    m_columns = describe<Column>(m_outMeta);
    // The engine knows markers only by position, so each slot gets its parameter's name from the
    // parsed text; BindAll looks values up by it.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].info.name = m_positions.value(qsizetype(i));
    }
    if (m_slots.size() != std::size_t(m_positions.size())) {
        // Markers written as "?" in the text have no name to bind by.
        Unprepare();
        throw Exception(QStringLiteral("Параметры запроса должны быть именованными (:имя)"));
    }
}

void TDBQuery::Prepare()
{
    EnsurePrepared();
}

bool TDBQuery::IsSelect()
{
    EnsurePrepared();
    return m_statementType == isc_info_sql_stmt_select || m_statementType == isc_info_sql_stmt_select_for_upd;
}

// Ends the cursor and leaves the query off any row, so that its columns read as null until the
// next run.
void TDBQuery::ReleaseCursor()
{
    dbfb::End(m_resultSet, [](IResultSet *r, ThrowStatusWrapper *status) { r->close(status); });
    m_onRow = false;
    m_hasSingletonRow = false;
}

// Drops what belongs to the preparation, the cursor first because it depends on the statement. The
// SQL text, the parameter values and the marker widths stay, so EnsurePrepared can start over.
void TDBQuery::Unprepare()
{
    ReleaseCursor();
    dbfb::Release(m_inMeta);
    dbfb::Release(m_outMeta);
    dbfb::End(m_statement, [](IStatement *st, ThrowStatusWrapper *status) { st->free(status); });
    m_slots.clear();
    m_columns.clear();
}

bool TDBQuery::HasParam(const QString &name) const
{
    return m_paramNames.contains(name.toUpper());
}

void TDBQuery::SetParam(const QString &name, const QVariant &value)
{
    const QString key = name.toUpper();
    if (!m_paramNames.contains(key)) {
        throw Exception(QStringLiteral("Параметр %1 не найден").arg(name));
    }
    // The value is kept as given and converted only by BindAll, so a wrong one raises its error
    // when the statement runs.
    m_values.insert(key, value);
}

QVariant TDBQuery::Param(const QString &name) const
{
    return m_values.value(name.toUpper());
}

void TDBQuery::ClearParams()
{
    m_values.clear();
}

TDBFieldInfo TDBQuery::ParamInfo(const QString &name)
{
    EnsurePrepared();
    // With a repeated name the first marker is the one described.
    const qsizetype index = m_positions.indexOf(name.toUpper());
    if (index < 0) {
        throw Exception(QStringLiteral("Параметр %1 не найден").arg(name));
    }
    return m_slots[std::size_t(index)].info;
}

// ---------------------------------------------------------------------------
// Binding

namespace {

[[noreturn]] void badValue(const QString &name, const QVariant &value)
{
    throw Exception(QStringLiteral("Неверное значение параметра %1: %2").arg(name, value.toString()));
}

// Turns a value into the integer that a column with that many decimals stores: 12.5 with digits 2
// gives 1250. A value that doesn't fit or isn't a number ends in badValue.
qint64 scaledInteger(const QString &name, const QVariant &value, int digits)
{
    qint64 out = 0;
    const int type = value.userType();
    bool ok = true;
    if (type == qMetaTypeId<TObjectID>()) {
        // An identifier's raw integer has four decimals: raw 12340000 brought to 0 digits is 1234.
        ok = rescale(value.value<TObjectID>().raw(), 4, digits, out);
    } else if (isDateValue(value)) {
        // The day count is truncated first, so the time of day is dropped, not rounded.
        ok = rescale(qint64(TDBDateTimeValue(value).value()), 0, digits, out);
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        const double scaled = value.toDouble() * double(Pow10[digits]);
        // The limit lies just below the qint64 maximum of about 9.22e18, past which llround has no
        // defined result.
        ok = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18;
        out = ok ? qint64(std::llround(scaled)) : 0;
    } else if (type == QMetaType::Bool || type == QMetaType::Int || type == QMetaType::UInt
               || type == QMetaType::LongLong || type == QMetaType::Short || type == QMetaType::UShort
               || type == QMetaType::Long || type == QMetaType::Char || type == QMetaType::UChar) {
        ok = rescale(value.toLongLong(), 0, digits, out);
    } else if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
        const quint64 v = value.toULongLong();
        ok = v <= quint64(std::numeric_limits<qint64>::max()) && rescale(qint64(v), 0, digits, out);
    } else {
        ok = parseDecimal(value.toString(), digits, out);
    }
    if (!ok) {
        badValue(name, value);
    }
    return out;
}

QString textOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TObjectID>()) {
        return IDToStr(value.value<TObjectID>());
    }
    // Tested before isDateValue, which accepts TDate too and would write it in the date-time form.
    if (type == qMetaTypeId<TDate>()) {
        return DateToStr(value.value<TDate>());
    }
    if (isDateValue(value)) {
        return DateTimeToStr(TDBDateTimeValue(value));
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Fifteen significant digits write 0.1 as "0.1" and not with the binary remainder that 17
        // would show.
        return QString::number(value.toDouble(), 'g', 15);
    }
    return value.toString();
}

// A date-time written as text ("dd.MM.yyyy[ hh:mm[:ss[.zzz]]]", ISO, or a
// time alone); empty when it is none of these.
TDateTime dateTimeFromText(const QString &text)
{
    const QString s = text.trimmed();
    // fromString has to match the whole text, so one with hours and minutes but no seconds fails
    // the first two formats and is taken by the third.
    for (const char *format : {"dd.MM.yyyy hh:mm:ss.zzz", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
        if (dt.isValid()) {
            return TDateTime::fromQDateTime(dt);
        }
    }
    const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid()) {
        return TDateTime::fromQDateTime(iso);
    }
    const QTime time = QTime::fromString(s, Qt::ISODateWithMs);
    return time.isValid() ? TDateTime::fromTime(time) : TDateTime();
}

QByteArray bytesOf(const QVariant &value)
{
    return value.userType() == QMetaType::QByteArray ? value.toByteArray() : textOf(value).toUtf8();
}


void bindInteger(const TDBColumnDesc &slot, const QVariant &value, char *data)
{
    const QString &name = slot.info.name;
    // The engine gives decimals as a negative scale, so NUMERIC(4,2) has -2 and 327.68 becomes
    // 32768, one more than a smallint holds, and is refused below.
    const qint64 v = scaledInteger(name, value, -slot.info.scale);
    if (slot.sqlType == SQL_SHORT) {
        if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
            badValue(name, value);
        }
        *reinterpret_cast<qint16 *>(data) = qint16(v);
    } else if (slot.sqlType == SQL_LONG) {
        if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
            badValue(name, value);
        }
        *reinterpret_cast<qint32 *>(data) = qint32(v);
    } else {
        *reinterpret_cast<qint64 *>(data) = v;
    }
}

void bindFloat(const TDBColumnDesc &slot, const QVariant &value, char *data)
{
    double v = 0;
    if (value.userType() == qMetaTypeId<TObjectID>()) {
        v = value.value<TObjectID>().toDouble();
    } else if (isDateValue(value)) {
        v = TDBDateTimeValue(value).value();
    } else {
        bool ok = false;
        v = value.toDouble(&ok);
        if (!ok) {
            badValue(slot.info.name, value);
        }
    }
    if (slot.sqlType == SQL_FLOAT) {
        *reinterpret_cast<float *>(data) = float(v);
    } else {
        *reinterpret_cast<double *>(data) = v;
    }
}

// A text goes whole into the marker's room: a value written into a column is
// cut to the column's size by the caller's choice of room; a compared value
// has had its marker widened to hold it (see TDBQuery::WidenComparedTexts).
void bindText(const TDBColumnDesc &slot, const QVariant &value, char *data)
{
    QByteArray bytes;
    if (slot.IsBinaryText()) {
        bytes = bytesOf(value).left(qsizetype(slot.length));
    } else {
        // The room is given in bytes: for UTF-8 a length of 20 allows 5 characters, and both
        // limits are kept.
        bytes = cutUtf8(textOf(value), int(slot.length) / bytesPerChar(slot.charset), int(slot.length));
    }
    if (slot.sqlType == SQL_VARYING) {
        *reinterpret_cast<quint16 *>(data) = quint16(bytes.size());
        // A VARYING value is a 16-bit byte count followed by the text.
        std::memcpy(data + 2, bytes.constData(), std::size_t(bytes.size()));
    } else {
        // CHAR has no count, so the full width is padded: zero bytes for OCTETS, blanks otherwise.
        // This also overwrites what an earlier run left in the buffer.
        std::memset(data, slot.charset == CharsetOctets ? 0 : ' ', slot.length);
        std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
    }
}

void bindDateTime(const TDBColumnDesc &slot, const QVariant &value, char *data)
{
    TDateTime when;
    if (value.userType() == QMetaType::QString) {
        when = dateTimeFromText(value.toString());
        if (when.isEmpty()) {
            badValue(slot.info.name, value);
        }
    } else if (isDateValue(value) || value.canConvert<double>()) {
        when = TDBDateTimeValue(value);
    } else {
        badValue(slot.info.name, value);
    }
    const TDBTimeParts parts = SplitDateTime(when, slot.sqlType != SQL_TYPE_DATE);
    // Moves the day count to the engine's base: day 0 becomes 15018 and day 2 becomes 15020.
    const ISC_DATE date = ISC_DATE(parts.days + IscDateOfBase);
    // The engine counts time in ten-thousandths of a second: noon is 43200000 ms and is stored as
    // 432000000.
    const ISC_TIME time = ISC_TIME(parts.msecs * 10);
    if (slot.sqlType == SQL_TYPE_DATE) {
        *reinterpret_cast<ISC_DATE *>(data) = date;
    } else if (slot.sqlType == SQL_TYPE_TIME) {
        *reinterpret_cast<ISC_TIME *>(data) = time;
    } else {
        auto *stamp = reinterpret_cast<ISC_TIMESTAMP *>(data);
        stamp->timestamp_date = date;
        stamp->timestamp_time = time;
    }
}

} // namespace

// Writes the value as a new blob of the query's transaction before the statement runs; the message
// itself carries only the blob's id.
void TDBQuery::BindBlob(const QVariant &value, char *data)
{
    const QByteArray bytes = bytesOf(value);
    dbfb::Status status;
    dbfb::Call([&] {
        auto *id = reinterpret_cast<ISC_QUAD *>(data);
        IBlob *blob = m_transaction->Connection()->Attachment()->createBlob(status.get(), m_transaction->Handle(),
                                                                             id, 0, nullptr);
        try {
            constexpr qsizetype Segment = 32768;
            // 70000 bytes go as segments of 32768, 32768 and 4464; an empty value writes no
            // segment and leaves a blob of length 0.
            for (qsizetype at = 0; at < bytes.size(); at += Segment) {
                const qsizetype size = qMin(Segment, bytes.size() - at);
                blob->putSegment(status.get(), unsigned(size), bytes.constData() + at);
            }
            blob->close(status.get());
        } catch (...) {
            // A successful close also frees the interface, so it is released here only on failure.
            // The exception then goes on to Call, which converts it.
            blob->release();
            throw;
        }
    });
}

void TDBQuery::BindAll()
{
    char *buffer = m_inBuffer.data();
    for (const Column &slot : m_slots) {
        // A parameter that was never set comes back invalid and so is bound as NULL. Markers with
        // the same name get the same value.
        const QVariant value = m_values.value(slot.info.name);
        auto *nullFlag = reinterpret_cast<short *>(buffer + slot.nullOffset);
        if (isEmptyValue(value) || slot.sqlType == SQL_NULL) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        char *data = buffer + slot.offset;
        switch (slot.sqlType) {
        case SQL_BOOLEAN:
            *reinterpret_cast<FB_BOOLEAN *>(data) = value.toBool() ? FB_TRUE : FB_FALSE;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            bindInteger(slot, value, data);
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            bindFloat(slot, value, data);
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            bindText(slot, value, data);
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP:
            bindDateTime(slot, value, data);
            break;
        case SQL_BLOB:
            BindBlob(value, data);
            break;
        default:
            throw Exception(QStringLiteral("Неподдерживаемый тип параметра %1").arg(slot.info.name));
        }
    }
}

void TDBQuery::WidenComparedTexts()
{
    // The engine gives a marker compared with a column that column's size; a
    // longer text bound there would be cut and so match a prefix. The marker
    // becomes a cast to a text long enough for the value, which then matches
    // nothing shorter.
    constexpr qsizetype MaxChars = 8191; // the longest UTF-8 VARCHAR
    bool widened = false;
    for (std::size_t p = 0; p < m_slots.size(); ++p) {
        const Column &slot = m_slots[p];
        // Only markers noted as compared are widened; binary and unconverted texts are left out,
        // since the cast is to UTF-8.
        if (!m_compared.value(qsizetype(p)) || !slot.IsText() || slot.IsBinaryText()) {
            continue;
        }
        const QVariant value = m_values.value(slot.info.name);
        if (isEmptyValue(value)) {
            continue;
        }
        const QByteArray bytes = textOf(value).toUtf8();
        const qsizetype chars = utf8Chars(bytes);
        if (chars <= slot.info.size && bytes.size() <= qsizetype(slot.length)) {
            continue;
        }
        // For a VARCHAR(10) column a text of 14 characters gives 14. The width is at least one
        // above the slot's present size and at most MaxChars, past which bindText cuts the value.
        m_widths[qsizetype(p)] = int(qMin(MaxChars, qMax(chars, qsizetype(slot.info.size) + 1)));
        // The width stays for later runs of the same text, so a shorter value afterwards doesn't
        // prepare again.
        widened = true;
    }
    if (!widened) {
        return;
    }
    // Starts from the plain text, where m_offsets are right, and puts back the casts of earlier
    // runs, whose widths were kept.
    QString sql = m_parsedSQL;
    // From the last marker to the first, so that a longer replacement doesn't shift the offsets
    // still to be used.
    for (qsizetype p = m_offsets.size() - 1; p >= 0; --p) {
        if (m_widths.value(p) > 0) {
            sql.replace(m_offsets[p], 1,
                        QStringLiteral("cast(? as varchar(%1) character set utf8)").arg(m_widths[p]));
        }
    }
    Unprepare();
    m_engineSQL = sql;
    EnsurePrepared();
}

// ---------------------------------------------------------------------------
// Running

void TDBQuery::Open()
{
    EnsurePrepared();
    // EnsurePrepared returns early for a prepared statement without looking at the transaction, so
    // that is checked here.
    EnsureRunnable();
    Close();
    WidenComparedTexts();
    BindAll();
    dbfb::Status status;
    dbfb::Call([&] {
        m_resultSet = m_statement->openCursor(status.get(), m_transaction->Handle(), m_inMeta,
                                              m_inBuffer.data(), m_outMeta, 0);
    });
    m_rowsFetched = 0;
    m_rowsAffected = 0;
    // The first row is fetched at once, so values can be read right after Open and Next moves to
    // the second; an empty result leaves the query off any row.
    FetchNext();
}

void TDBQuery::Execute()
{
    if (IsSelect()) {
        Open();
        return;
    }
    Close();
    EnsureRunnable();
    WidenComparedTexts();
    BindAll();
    // A statement that isn't a select can still return columns, as INSERT ... RETURNING does; its
    // single row is written straight into m_outBuffer with no cursor.
    const bool hasOutput = !m_columns.empty();
    dbfb::Status status;
    dbfb::Call([&] {
        m_statement->execute(status.get(), m_transaction->Handle(), m_inMeta, m_inBuffer.data(),
                             hasOutput ? m_outMeta : nullptr, hasOutput ? m_outBuffer.data() : nullptr);
        m_rowsAffected = qint64(m_statement->getAffectedRecords(status.get()));
    });
    m_hasSingletonRow = hasOutput;
    m_onRow = hasOutput;
    m_rowsFetched = hasOutput ? 1 : 0;
}

bool TDBQuery::FetchNext()
{
    if (!m_resultSet) {
        m_onRow = false;
        return false;
    }
    dbfb::Status status;
    // Overwrites m_outBuffer, so pointers from TextBytes end with the row.
    const int result = dbfb::Call([&] { return m_resultSet->fetchNext(status.get(), m_outBuffer.data()); });
    m_onRow = result == IStatus::RESULT_OK;
    if (m_onRow) {
        ++m_rowsFetched;
    }
    return m_onRow;
}

bool TDBQuery::Next()
{
    // A row without a cursor has no successor; leaving it ends a reading loop just as the end of a
    // cursor does.
    if (m_hasSingletonRow) {
        m_onRow = false;
        return false;
    }
    return m_onRow && FetchNext();
}

void TDBQuery::Close()
{
    // The statement stays prepared, so the next run skips that step.
    ReleaseCursor();
}

// ---------------------------------------------------------------------------
// Reading

int TDBQuery::FieldCount()
{
    EnsurePrepared();
    return int(m_columns.size());
}

TDBFieldInfo TDBQuery::FieldInfo(int index)
{
    EnsurePrepared();
    return Col(index).info;
}

int TDBQuery::FieldIndex(const QString &name) const
{
    // Doesn't prepare: before the first preparation there are no columns and the answer is -1. Of
    // columns with the same name the first is found.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].info.name.compare(name, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

const TDBQuery::Column &TDBQuery::Col(int index) const
{
    if (index < 0 || std::size_t(index) >= m_columns.size()) {
        throw Exception(QStringLiteral("Нет поля с номером %1").arg(index));
    }
    return m_columns[std::size_t(index)];
}

bool TDBQuery::IsNull(int index) const
{
    const Column &c = Col(index);
    // Off a row each column counts as null, so that old buffer contents aren't read as values. The
    // index is checked first and raises its error either way.
    return !m_onRow || *reinterpret_cast<const short *>(m_outBuffer.constData() + c.nullOffset) != 0;
}

QVariant TDBQuery::Value(int index) const
{
    const Column &c = Col(index);
    if (IsNull(index)) {
        return QVariant();
    }
    const char *data = m_outBuffer.constData() + c.offset;
    switch (c.sqlType) {
    case SQL_BOOLEAN:
        return bool(*reinterpret_cast<const FB_BOOLEAN *>(data));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 raw = rawInteger(c.sqlType, data);
        if (c.info.scale < 0) {
            // Raw 1250 with scale -2 gives 12.5. A double can lose digits of a long number;
            // AsString and AsID work from the raw integer instead.
            return double(raw) / double(Pow10[-c.info.scale]);
        }
        return c.sqlType == SQL_INT64 ? QVariant(raw) : QVariant(int(raw));
    }
    case SQL_FLOAT:
        return double(*reinterpret_cast<const float *>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double *>(data);
    case SQL_TEXT:
    case SQL_VARYING: {
        const bool varying = c.sqlType == SQL_VARYING;
        const char *text = varying ? data + 2 : data;
        const qsizetype size = varying ? *reinterpret_cast<const quint16 *>(data) : qsizetype(c.length);
        if (c.charset == CharsetOctets) {
            return QByteArray(text, size);
        }
        QString s = QString::fromUtf8(text, size);
        if (!varying) {
            // A CHAR column comes padded to its full width in bytes.
            qsizetype end = s.size();
            // A UTF-8 CHAR(5) holding three Latin letters arrives as 20 bytes, of which 17 blanks
            // are removed. Blanks stored at the end go too.
            while (end > 0 && s.at(end - 1) == QLatin1Char(' ')) {
                --end;
            }
            s.truncate(end);
        }
        return s;
    }
    case SQL_TYPE_DATE: {
        const qint64 days = *reinterpret_cast<const ISC_DATE *>(data) - IscDateOfBase;
        return QVariant::fromValue(TDate(JoinDateTime({days, 0})));
    }
    case SQL_TYPE_TIME: {
        const int msecs = int(*reinterpret_cast<const ISC_TIME *>(data) / 10);
        return QVariant::fromValue(TTime(JoinDateTime({0, msecs})));
    }
    case SQL_TIMESTAMP: {
        const auto *stamp = reinterpret_cast<const ISC_TIMESTAMP *>(data);
        return QVariant::fromValue(
            JoinDateTime({stamp->timestamp_date - IscDateOfBase, int(stamp->timestamp_time / 10)}));
    }
    case SQL_BLOB: {
        // The row holds only the blob's id, so each call reads the contents from the engine again
        // and needs the transaction open.
        QByteArray bytes;
        dbfb::Status status;
        dbfb::Call([&] {
            auto *id = const_cast<ISC_QUAD *>(reinterpret_cast<const ISC_QUAD *>(data));
            IBlob *blob = m_transaction->Connection()->Attachment()->openBlob(status.get(), m_transaction->Handle(),
                                                                              id, 0, nullptr);
            try {
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const int result = blob->getSegment(status.get(), sizeof chunk, chunk, &got);
                    // RESULT_SEGMENT means that the segment is longer than the chunk and goes on
                    // in the next read, so its piece is kept as well; any other result ends the
                    // loop.
                    if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) {
                        break;
                    }
                    bytes.append(chunk, qsizetype(got));
                }
                blob->close(status.get());
            } catch (...) {
                blob->release();
                throw;
            }
        });
        if (c.info.type == TDBFieldType::TextBlob) {
            return QString::fromUtf8(bytes);
        }
        return bytes;
    }
    default:
        throw Exception(QStringLiteral("Неподдерживаемый тип поля %1").arg(c.info.name));
    }
}

bool TDBQuery::TextBytes(int index, const char *&data, qsizetype &size) const
{
    // Gives the text without copying it: data points into the row buffer and holds until the next
    // fetch, run or preparation. On false, both outputs are left untouched.
    const Column &c = Col(index);
    if ((c.sqlType != SQL_TEXT && c.sqlType != SQL_VARYING) || c.charset == CharsetOctets || IsNull(index)) {
        return false;
    }
    const char *field = m_outBuffer.constData() + c.offset;
    if (c.sqlType == SQL_VARYING) {
        data = field + 2;
        size = *reinterpret_cast<const quint16 *>(field);
        return true;
    }
    // A CHAR column comes padded to its full width in bytes.
    qsizetype end = qsizetype(c.length);
    while (end > 0 && field[end - 1] == ' ') {
        --end;
    }
    data = field;
    size = end;
    return true;
}

bool TDBQuery::IntegerCell(int index, qint64 &value, int &scale) const
{
    // Gives the stored integer and its scale unconverted: 12.50 in a NUMERIC(10,2) gives 1250 and
    // -2. The answer is false for NULL and for other column types.
    const Column &c = Col(index);
    if ((c.sqlType != SQL_SHORT && c.sqlType != SQL_LONG && c.sqlType != SQL_INT64) || IsNull(index)) {
        return false;
    }
    value = rawInteger(c.sqlType, m_outBuffer.constData() + c.offset);
    scale = c.info.scale;
    return true;
}

bool TDBQuery::TimestampCell(int index, TDateTime &value) const
{
    const Column &c = Col(index);
    if (c.sqlType != SQL_TIMESTAMP || IsNull(index)) {
        return false;
    }
    const auto *stamp = reinterpret_cast<const ISC_TIMESTAMP *>(m_outBuffer.constData() + c.offset);
    value = JoinDateTime({stamp->timestamp_date - IscDateOfBase, int(stamp->timestamp_time / 10)});
    return true;
}

int TDBQuery::AsInteger(int index) const
{
    return int(AsInt64(index));
}

qint64 TDBQuery::AsInt64(int index) const
{
    const QVariant v = Value(index);
    if (!v.isValid()) {
        return 0;
    }
    if (v.userType() == QMetaType::Double) {
        // Decimals round half away from zero, 12.50 to 13, while a date below gives its whole days
        // without rounding.
        return qint64(std::llround(v.toDouble()));
    }
    if (isDateValue(v)) {
        return qint64(TDBDateTimeValue(v).value());
    }
    if (v.userType() == QMetaType::QString) {
        qint64 out = 0;
        // Text is rounded the same way, "12,5" to 13; text that isn't a number reads as 0.
        return parseDecimal(v.toString(), 0, out) ? out : 0;
    }
    return v.toLongLong();
}

double TDBQuery::AsFloat(int index) const
{
    const QVariant v = Value(index);
    if (isDateValue(v)) {
        return TDBDateTimeValue(v).value();
    }
    if (v.userType() == QMetaType::QString) {
        return v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }
    return v.toDouble();
}

QString TDBQuery::AsString(int index) const
{
    const Column &c = Col(index);
    if (IsNull(index)) {
        return QString();
    }
    // The column's decimals are kept in full: raw 1250 with scale -2 reads "12.50", where Value
    // would give 12.5.
    if ((c.sqlType == SQL_SHORT || c.sqlType == SQL_LONG || c.sqlType == SQL_INT64) && c.info.scale < 0) {
        const qint64 raw = rawInteger(c.sqlType, m_outBuffer.constData() + c.offset);
        return decimalText(raw, -c.info.scale);
    }
    const QVariant v = Value(index);
    if (c.sqlType == SQL_TYPE_TIME) {
        return TDBDateTimeValue(v).time().toString(QStringLiteral("hh:mm:ss"));
    }
    if (v.userType() == QMetaType::QByteArray) {
        return QString::fromUtf8(v.toByteArray());
    }
    return textOf(v);
}

TDateTime TDBQuery::AsDateTime(int index) const
{
    const QVariant v = Value(index);
    if (isDateValue(v)) {
        return TDBDateTimeValue(v);
    }
    // A number is read as a count of days; text isn't parsed here and gives an empty value.
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Int || v.userType() == QMetaType::LongLong) {
        return TDateTime(v.toDouble());
    }
    return TDateTime();
}

TObjectID TDBQuery::AsID(int index) const
{
    const Column &c = Col(index);
    if (IsNull(index)) {
        return TObjectID();
    }
    if (c.sqlType == SQL_SHORT || c.sqlType == SQL_LONG || c.sqlType == SQL_INT64) {
        // Goes from the raw integer to the identifier's four decimals without a double: an INTEGER
        // 7 becomes raw 70000. A number too large for that gives the empty identifier.
        const qint64 raw = rawInteger(c.sqlType, m_outBuffer.constData() + c.offset);
        qint64 out = 0;
        return rescale(raw, -c.info.scale, 4, out) ? TObjectID::fromRaw(out) : TObjectID();
    }
    const QVariant v = Value(index);
    if (v.userType() == QMetaType::Double) {
        return TObjectID::fromRaw(qint64(std::llround(v.toDouble() * double(TObjectID::Scale))));
    }
    return StrToID(AsString(index));
}

QByteArray TDBQuery::AsBytes(int index) const
{
    const QVariant v = Value(index);
    if (v.userType() == QMetaType::QByteArray) {
        return v.toByteArray();
    }
    // Numbers, dates and texts come as the UTF-8 bytes of their AsString form; NULL gives an empty
    // array.
    return v.isValid() ? AsString(index).toUtf8() : QByteArray();
}

// By name: an absent column reads as the empty value.
bool TDBQuery::IsNull(const QString &name) const
{
    // The index form raises an error for a column that isn't there; the forms by name don't, so a
    // misspelt name goes unnoticed.
    const int i = FieldIndex(name);
    return i < 0 || IsNull(i);
}
QVariant TDBQuery::Value(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? QVariant() : Value(i);
}
int TDBQuery::AsInteger(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? 0 : AsInteger(i);
}
qint64 TDBQuery::AsInt64(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? 0 : AsInt64(i);
}
double TDBQuery::AsFloat(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? 0.0 : AsFloat(i);
}
QString TDBQuery::AsString(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? QString() : AsString(i);
}
TDateTime TDBQuery::AsDateTime(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? TDateTime() : AsDateTime(i);
}
TObjectID TDBQuery::AsID(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? TObjectID() : AsID(i);
}
QByteArray TDBQuery::AsBytes(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? QByteArray() : AsBytes(i);
}

/*
 * Holds a tree of sections with typed values in memory, addressed by backslash paths, and moves it
 * to and from an attached back end. Sections are kept sorted by parent and name, values by section
 * and name, and lookups are binary searches that depend on that order. The root is section 0 and
 * has no entry; relative paths start at the current section, which opening, closing and saving
 * move. Load() clears, lets the back end fill the tree and then decrypts the listed values; Save()
 * encrypts them in place, lets the back end write and puts the plain values back.
 */
#include "rs_storage.h"

#include "fw_user_dialogs.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Errors and names

namespace {

QString kindPrefix(TrsException::Kind kind)
{
    switch (kind) {
    case TrsException::KeyValue:
        return QStringLiteral("TrsStorage get key value error:");
    case TrsException::XmlParser:
        return QStringLiteral("TrsXMLData parser error:");
    case TrsException::StorageLibrary:
        break;
    }
    return QStringLiteral("Storage library error:");
}

// Marked noreturn so that the getters below can end a switch branch with it and need no return
// value there.
[[noreturn]] void cannotRead(const char *kind)
{
    throw TrsException(TrsException::KeyValue,
                       QStringLiteral("Can't read value as %1 type.").arg(QLatin1String(kind)));
}

// Only a to z are folded. Other letters keep their case, so two names that differ in the case of
// an accented letter are different names.
ushort foldAscii(ushort c)
{
    return (c >= 'a' && c <= 'z') ? ushort(c - 'a' + 'A') : c;
}

bool isPathSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// Numbers are shown and read with the user's settings, without grouping.
QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

qint64 parseInt64(const QString &text, const char *what)
{
    // The plain form is tried before the user's locale. Blanks around the number are ignored, but
    // an empty text is an error, not zero.
    const QString s = text.trimmed();
    bool ok = false;
    qint64 value = s.toLongLong(&ok);
    if (!ok)
        value = userLocale().toLongLong(s, &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(what)));
    return value;
}

double parseDouble(const QString &text)
{
    // The user's locale comes first, so "1,5" is read as 1.5 where the comma is the decimal sign.
    // A text the locale refuses gets a second try with a decimal point.
    const QString s = text.trimmed();
    bool ok = false;
    double value = userLocale().toDouble(s, &ok);
    if (!ok)
        value = QLocale::c().toDouble(s, &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// Nearest integer, halves to the even neighbour.
qint64 roundEven(double value)
{
    // nearbyint follows the current rounding mode, which is to even by default: 2.5 gives 2 and
    // 3.5 gives 4.
    const double r = std::nearbyint(value);
    // The test is written as a negated range so that NaN, which fails every comparison, is refused
    // too. The upper bound is 2 to the 63rd itself, already one too large for qint64.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return qint64(r);
}

QString floatText(double value)
{
    // Fifteen significant digits hide the binary tail, so the sum of 0.1 and 0.2 shows as 0.3.
    return userLocale().toString(value, 'g', 15);
}

// Up to four decimals, trailing zeros dropped.
QString currencyText(qint64 scaled)
{
    QString text = userLocale().toString(double(scaled) / 10000.0, 'f', 4);
    const QString point = userLocale().decimalPoint();
    if (text.contains(point)) {
        // 125000 is first "12.5000" and ends as "12.5"; 120000 is cut down to "12." and then loses
        // the decimal sign as well.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

TrsException::TrsException(Kind kind, const QString &detail)
    : Exception(kindPrefix(kind) + QLatin1Char(' ') + detail), m_kind(kind)
{
}

// Gives the order in which both vectors are sorted, so a change here has to fit every search and
// insertion. A name that is the beginning of another sorts before it: "Col" comes before "Color",
// while "Width" and "WIDTH" are equal.
int rsCompareNames(const QString &a, const QString &b)
{
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        const ushort x = foldAscii(a.at(i).unicode());
        const ushort y = foldAscii(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---------------------------------------------------------------------------
// Values

TrsValue TrsValue::FromString(const QString &value)
{
    TrsValue v;
    v.type = rvString;
    v.text = value;
    return v;
}

TrsValue TrsValue::FromBinary(const QByteArray &value)
{
    TrsValue v;
    v.type = rvBinary;
    v.bytes = value;
    return v;
}

namespace {
// All eight payload bytes are stored little-endian whatever the machine, which lets back ends and
// EncryptValue copy them out as they are.
TrsValue fromRaw(TrsValueType type, quint64 raw)
{
    TrsValue v;
    v.type = type;
    qToLittleEndian(raw, v.data.data());
    return v;
}
quint64 doubleBits(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

TrsValue TrsValue::FromInteger(qint32 value)
{
    // The sign is extended over all 64 bits, and readers of this kind cut the payload back to its
    // low 32 bits.
    return fromRaw(rvInteger, quint64(qint64(value)));
}

TrsValue TrsValue::FromFloat(double value)
{
    return fromRaw(rvFloat, doubleBits(value));
}

TrsValue TrsValue::FromCurrency(qint64 scaled)
{
    // The amount is already multiplied by 10000: 125000 stands for 12.5.
    return fromRaw(rvCurrency, quint64(scaled));
}

TrsValue TrsValue::FromDateTime(double days)
{
    return fromRaw(rvDateTime, doubleBits(days));
}

TrsValue TrsValue::FromBool(bool value)
{
    // True sets the low 32 bits and leaves the upper half zero, so readers test only the low half.
    return fromRaw(rvBoolean, value ? 0xFFFFFFFFu : 0u);
}

TrsValue TrsValue::FromPoint(const QPoint &value)
{
    TrsValue v;
    v.type = rvPoint;
    // x takes the first four bytes and y the last four; PayloadPoint reads them in the same
    // places.
    qToLittleEndian(qint32(value.x()), v.data.data());
    qToLittleEndian(qint32(value.y()), v.data.data() + 4);
    return v;
}

TrsValue TrsValue::FromInt64(qint64 value)
{
    return fromRaw(rvInt64, quint64(value));
}

TrsValue TrsValue::FromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return TrsValue();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
        return FromInteger(value.toInt());
    // An unsigned 32-bit number goes into the 64-bit kind because it may not fit qint32, as with
    // 4000000000.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FromInt64(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return FromFloat(value.toDouble());
    case QMetaType::Bool:
        return FromBool(value.toBool());
    case QMetaType::QDate:
        return FromDateTime(TDateTime::fromDate(value.toDate()).value());
    case QMetaType::QDateTime:
        return FromDateTime(TDateTime::fromQDateTime(value.toDateTime()).value());
    case QMetaType::QByteArray:
        return FromBinary(value.toByteArray());
    case QMetaType::QPoint:
        return FromPoint(value.toPoint());
    default:
        break;
    }
    // These types get their numbers at run time and so cannot be case labels. Without the checks
    // they would fall through to the text form at the end.
    if (value.canConvert<TDateTime>() && value.metaType() == QMetaType::fromType<TDateTime>())
        return FromDateTime(value.value<TDateTime>().value());
    if (value.metaType() == QMetaType::fromType<TDate>())
        return FromDateTime(value.value<TDate>().value());
    if (value.metaType() == QMetaType::fromType<TObjectID>())
        return FromInt64(value.value<TObjectID>().raw());
    return FromString(value.toString());
}

qint64 TrsValue::PayloadInt64() const
{
    // The payload is returned without looking at the type, so the caller has to know which kind it
    // holds and how many of its bits count.
    return qFromLittleEndian<qint64>(data.data());
}

double TrsValue::PayloadDouble() const
{
    const quint64 bits = qFromLittleEndian<quint64>(data.data());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QPoint TrsValue::PayloadPoint() const
{
    return QPoint(qFromLittleEndian<qint32>(data.data()), qFromLittleEndian<qint32>(data.data() + 4));
}

double TrsValue::AsFloat() const
{
    // An empty value counts as 0, while dates, booleans, points and binary data are refused with
    // an exception. A text that is no number raises EConvertError from parseDouble.
    switch (type) {
    case rvEmpty:
        return 0;
    case rvString:
        return parseDouble(text);
    case rvInteger:
        return qint32(PayloadInt64());
    case rvFloat:
        return PayloadDouble();
    case rvCurrency:
        return double(PayloadInt64()) / 10000.0;
    case rvInt64:
        return double(PayloadInt64());
    default:
        cannotRead("float");
    }
}

qint64 TrsValue::AsInt64() const
{
    switch (type) {
    case rvEmpty:
        return 0;
    case rvString:
        return parseInt64(text, "integer");
    case rvInteger:
        return qint32(PayloadInt64());
    case rvFloat:
        return roundEven(PayloadDouble());
    case rvCurrency:
        // The scaled amount is divided first and then rounded to even: 25000 is 2.5 and gives 2,
        // 15000 is 1.5 and gives 2 as well.
        return roundEven(double(PayloadInt64()) / 10000.0);
    case rvInt64:
        return PayloadInt64();
    default:
        cannotRead("Int64");
    }
}

qint32 TrsValue::AsInteger() const
{
    switch (type) {
    case rvEmpty:
        return 0;
    case rvString: {
        const qint64 value = parseInt64(text, "integer");
        // A text is checked against the 32-bit range and refused, unlike an rvInt64 payload, which
        // is cut.
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return qint32(value);
    }
    case rvInteger:
        return qint32(PayloadInt64());
    case rvFloat:
        return qint32(roundEven(PayloadDouble()));
    case rvCurrency:
        return qint32(roundEven(double(PayloadInt64()) / 10000.0));
    case rvDateTime:
        return qint32(roundEven(PayloadDouble()));
    case rvBoolean:
        // The stored pattern of true is normalized to 1, so callers do not see -1.
        return quint32(PayloadInt64()) != 0 ? 1 : 0;
    case rvInt64:
        // Only the low 32 bits survive: 4294967297 reads as 1.
        return qint32(quint32(quint64(PayloadInt64()) & 0xFFFFFFFFu));
    default:
        cannotRead("integer");
    }
}

QString TrsValue::AsString() const
{
    // No kind is refused here, in contrast to the numeric getters. Floats and currencies follow
    // the user's locale, so their text can differ between users.
    switch (type) {
    case rvEmpty:
        return QString();
    case rvString:
        return text;
    case rvBinary:
        return QString::fromUtf8(bytes);
    case rvInteger:
        return QString::number(qint32(PayloadInt64()));
    case rvFloat:
        return floatText(PayloadDouble());
    case rvCurrency:
        return currencyText(PayloadInt64());
    case rvDateTime: {
        const TDateTime value(PayloadDouble());
        // A time of exactly midnight is taken as a date without a time and shown as the date
        // alone.
        return value.time() == QTime(0, 0) ? DateToStr(value) : DateTimeToStr(value);
    }
    case rvBoolean:
        return quint32(PayloadInt64()) != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case rvPoint: {
        const QPoint p = PayloadPoint();
        return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    }
    case rvInt64:
        return QString::number(PayloadInt64());
    }
    return QString();
}

bool TrsValue::AsBool() const
{
    switch (type) {
    case rvEmpty:
        return false;
    case rvString:
        // Only the two words count, in either case. Other texts, "1" and "0" among them, raise an
        // exception.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        cannotRead("boolean");
    case rvInteger:
    case rvBoolean:
        return quint32(PayloadInt64()) != 0;
    case rvFloat:
        return PayloadDouble() != 0;
    case rvCurrency:
    case rvInt64:
        return PayloadInt64() != 0;
    default:
        cannotRead("boolean");
    }
}

QVariant TrsValue::AsVariant() const
{
    // The variant does not keep each kind: binary data comes out as text, a currency as a double
    // and a date as a QDateTime. Writing the result back with WriteVariant can therefore change
    // the stored type.
    switch (type) {
    case rvEmpty:
        return QVariant();
    case rvString:
        return text;
    case rvBinary:
        return QString::fromUtf8(bytes);
    case rvInteger:
        return qint32(PayloadInt64());
    case rvFloat:
        return PayloadDouble();
    case rvCurrency:
        return double(PayloadInt64()) / 10000.0;
    case rvDateTime:
        return TDateTime(PayloadDouble()).toQDateTime();
    case rvBoolean:
        return quint32(PayloadInt64()) != 0;
    // These two kinds keep their value instead of reading as nothing.
    case rvPoint:
        return PayloadPoint();
    case rvInt64:
        return qlonglong(PayloadInt64());
    }
    return QVariant();
}

// ---------------------------------------------------------------------------
// Back end

TrsStorageData::TrsStorageData(QObject *owner) : QObject(owner) {}

TrsStorageData::~TrsStorageData()
{
    // The link is cleared only if it still points here, since the storage may have been given
    // another back end.
    if (m_storage && m_storage->m_data == this)
        m_storage->m_data = nullptr;
}

void TrsStorageData::Load()
{
    if (OnBeforeLoad)
        OnBeforeLoad(this);
    try {
        ReadData();
    } catch (...) {
        // OnAfterLoad also runs when reading fails, so whatever OnBeforeLoad began can be ended
        // there; the exception then goes on to the caller.
        if (OnAfterLoad)
            OnAfterLoad(this);
        throw;
    }
    if (OnAfterLoad)
        OnAfterLoad(this);
}

void TrsStorageData::Save()
{
    if (OnBeforeSave)
        OnBeforeSave(this);
    // Back ends walk the tree from the current section, so it has to be the root while WriteData
    // runs. The path is remembered and set again on success and on failure alike, so a save does
    // not move the caller's position.
    const QString remembered = m_storage ? m_storage->RootSection() : QString();
    auto restore = [&] {
        if (m_storage)
            m_storage->SetRootSection(remembered);
        if (OnAfterSave)
            OnAfterSave(this);
    };
    try {
        if (m_storage)
            m_storage->SetRootSection(QString());
        WriteData();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------------------
// Storage

TrsStorage::TrsStorage(QObject *owner) : QObject(owner), m_encryptId(MakeEncryptId()) {}

TrsStorage::~TrsStorage()
{
    // Closing comes first because it may still save, which needs the values and the back end; only
    // then are both let go.
    Guarded([this] { Close(); });
    Clear();
    if (m_data && m_data->m_storage == this)
        m_data->m_storage = nullptr;
}

qint32 TrsStorage::MakeEncryptId()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // The low bits of a clock change fastest. Reversing the word moves them to the top, so a count
    // of 1 becomes 0x80000000, before it is mixed with a random number. The id goes into the
    // protection of listed values, so reading them later takes the same id they were written with.
    quint32 ticks = quint32(QDateTime::currentMSecsSinceEpoch() + clock.nsecsElapsed());
    quint32 reversed = 0;
    for (int i = 0; i < 32; ++i) {
        reversed = (reversed << 1) | (ticks & 1u);
        ticks >>= 1;
    }
    return qint32(reversed ^ QRandomGenerator::global()->generate());
}

void TrsStorage::SetActive(bool value)
{
    if (value == m_active)
        return;
    if (value) {
        // The flag is set before loading, so a handler that activates the storage again during
        // Load() returns at once.
        m_active = true;
        Load();
        return;
    }
    // Saving comes before the flag is cleared: if Save() throws, the storage is still active.
    if (m_options.testFlag(soSaveOnClose))
        Save();
    m_active = false;
}

void TrsStorage::SetEncryptKeys(const QStringList &keys)
{
    m_encryptKeys = keys;
    m_encryptKeys.sort(Qt::CaseInsensitive);
}

void TrsStorage::AddEncryptKey(const QString &key)
{
    m_encryptKeys.append(key);
    m_encryptKeys.sort(Qt::CaseInsensitive);
}

void TrsStorage::SetStorageData(TrsStorageData *data)
{
    if (m_data == data)
        return;
    // Storage and back end point at each other one to one. The old back end is released here, and
    // below, the new one is taken away from a storage it served before. Nothing is loaded or saved
    // by the change.
    if (m_data && m_data->m_storage == this)
        m_data->m_storage = nullptr;
    m_data = data;
    if (data) {
        if (data->m_storage && data->m_storage != this)
            data->m_storage->m_data = nullptr;
        data->m_storage = this;
    }
}

void TrsStorage::Clear()
{
    m_sections.clear();
    m_values.clear();
    m_rootSection.clear();
    // Identities start again from 1, so one kept from before the call may name a different section
    // afterwards.
    m_counter = 0;
    m_current = 0;
}

int TrsStorage::SectionIndex(int id) const
{
    // A linear search, because the vector is ordered by parent and name, not by identity. For the
    // root the result is -1.
    for (int i = 0; i < int(m_sections.size()); ++i) {
        if (m_sections[i].id == id)
            return i;
    }
    return -1;
}

int TrsStorage::FindChild(int parent, const QString &name, bool create)
{
    // The search also gives the place where a new section belongs, so inserting there keeps the
    // order. An existing section keeps the spelling it was created with.
    auto it = std::lower_bound(m_sections.begin(), m_sections.end(), std::make_pair(parent, &name),
                               [](const Section &s, const std::pair<int, const QString *> &key) {
                                   if (s.parent != key.first)
                                       return s.parent < key.first;
                                   return rsCompareNames(s.name, *key.second) < 0;
                               });
    if (it != m_sections.end() && it->parent == parent && rsCompareNames(it->name, name) == 0)
        return it->id;
    if (!create)
        return -1;
    Section section;
    // The new identity is larger than those given out since the last Clear(), and so larger than
    // its parent's; EraseSubtree depends on that.
    section.id = ++m_counter;
    section.parent = parent;
    section.name = name;
    m_sections.insert(it, section);
    return section.id;
}

int TrsStorage::ResolveSection(const QString &path, bool create, bool fromRoot)
{
    if (path.isEmpty())
        return -1;
    int start = 0;
    while (start < path.size() && isPathSeparator(path.at(start)))
        ++start;
    // A leading separator, or fromRoot, starts the path at the root; otherwise it starts at the
    // current section. A path of separators alone names that start.
    int section = (start > 0 || fromRoot) ? 0 : m_current;
    if (start == path.size())
        return section;
    const QString rest = path.mid(start);
    QStringList names;
    QString name;
    for (const QChar c : rest) {
        if (isPathSeparator(c)) {
            names.append(name);
            name.clear();
        } else {
            name.append(c);
        }
    }
    names.append(name);
    // Names are checked before the first one is looked up, so a path such as "A\\B" or "A\" fails
    // without leaving a half-created chain behind.
    for (const QString &n : names) {
        if (n.isEmpty())
            return -1;
    }
    for (const QString &n : names) {
        section = FindChild(section, n, create);
        if (section < 0)
            return -1;
    }
    return section;
}

bool TrsStorage::SplitValuePath(const QString &path, int &section, QString &name, bool create)
{
    // Three forms are told apart: "Left" is a value of the current section, "\Left" one of the
    // root, and "\Main\Left" one of the section "\Main". Only the backslash splits off the name,
    // while the section part may also use slashes.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0) {
        section = m_current;
        name = path;
        return true;
    }
    name = path.mid(slash + 1);
    const QString sectionPath = path.left(slash);
    if (sectionPath.isEmpty()) {
        section = 0;
        return true;
    }
    section = ResolveSection(sectionPath, create);
    return section >= 0;
}

int TrsStorage::FindValue(const QString &path, bool create)
{
    int section = 0;
    QString name;
    if (!SplitValuePath(path, section, name, create))
        return -1;
    // The result is an index into the sorted vector and holds only until the next insertion or
    // removal. With create set, a missing value is inserted at its sorted place, and missing
    // sections on the way have been created already.
    auto it = std::lower_bound(m_values.begin(), m_values.end(), std::make_pair(section, &name),
                               [](const Value &v, const std::pair<int, const QString *> &key) {
                                   if (v.section != key.first)
                                       return v.section < key.first;
                                   return rsCompareNames(v.name, *key.second) < 0;
                               });
    if (it != m_values.end() && it->section == section && rsCompareNames(it->name, name) == 0)
        return int(it - m_values.begin());
    if (!create)
        return -1;
    Value value;
    value.section = section;
    value.name = name;
    it = m_values.insert(it, value);
    return int(it - m_values.begin());
}

bool TrsStorage::ValueExists(const QString &path)
{
    return FindValue(path, false) >= 0;
}

const TrsValue *TrsStorage::ReadValue(const QString &path)
{
    // The pointer leads into m_values, so it must not be kept across a call that adds or removes
    // values. Null means that the value does not exist.
    const int index = FindValue(path, false);
    return index < 0 ? nullptr : &m_values[index].value;
}

QString TrsStorage::ReadString(const QString &path, const QString &def)
{
    // The default stands in only for a missing value. The typed readers below work the same way,
    // so a value that exists but cannot be converted raises its exception instead of giving the
    // default.
    const TrsValue *v = ReadValue(path);
    return v ? v->AsString() : def;
}

qint32 TrsStorage::ReadInteger(const QString &path, qint32 def)
{
    const TrsValue *v = ReadValue(path);
    return v ? v->AsInteger() : def;
}

qint64 TrsStorage::ReadInt64(const QString &path, qint64 def)
{
    const TrsValue *v = ReadValue(path);
    return v ? v->AsInt64() : def;
}

double TrsStorage::ReadFloat(const QString &path, double def)
{
    const TrsValue *v = ReadValue(path);
    return v ? v->AsFloat() : def;
}

bool TrsStorage::ReadBool(const QString &path, bool def)
{
    const TrsValue *v = ReadValue(path);
    return v ? v->AsBool() : def;
}

QVariant TrsStorage::ReadVariant(const QString &path, const QVariant &def)
{
    const TrsValue *v = ReadValue(path);
    return v ? v->AsVariant() : def;
}

qint64 TrsStorage::ReadBinaryData(const QString &path, QIODevice &stream)
{
    const TrsValue *v = ReadValue(path);
    // A missing value and one of another type both give 0 and leave the stream alone; there is no
    // conversion from text.
    if (!v || v->type != rvBinary)
        return 0;
    return stream.write(v->bytes);
}

void TrsStorage::WriteValue(const QString &path, const TrsValue &value)
{
    // Sections missing on the path are created, and an existing value is replaced together with
    // its type. A path that cannot be resolved, for example one with an empty section name, is
    // ignored silently.
    const int index = FindValue(path, true);
    if (index >= 0)
        m_values[index].value = value;
}

void TrsStorage::WriteString(const QString &path, const QString &value)
{
    WriteValue(path, TrsValue::FromString(value));
}

void TrsStorage::WriteInteger(const QString &path, qint32 value)
{
    WriteValue(path, TrsValue::FromInteger(value));
}

void TrsStorage::WriteFloat(const QString &path, double value)
{
    WriteValue(path, TrsValue::FromFloat(value));
}

void TrsStorage::WriteBool(const QString &path, bool value)
{
    WriteValue(path, TrsValue::FromBool(value));
}

void TrsStorage::WriteDateTime(const QString &path, TDateTime value)
{
    WriteValue(path, TrsValue::FromDateTime(value.value()));
}

void TrsStorage::WriteInt64(const QString &path, qint64 value)
{
    WriteValue(path, TrsValue::FromInt64(value));
}

void TrsStorage::WritePoint(const QString &path, const QPoint &value)
{
    WriteValue(path, TrsValue::FromPoint(value));
}

void TrsStorage::WriteBinary(const QString &path, const QByteArray &value)
{
    WriteValue(path, TrsValue::FromBinary(value));
}

void TrsStorage::WriteBinaryData(const QString &path, QIODevice &stream)
{
    // Rewinding first stores the whole content, wherever the caller left the position.
    stream.seek(0);
    WriteBinary(path, stream.readAll());
}

void TrsStorage::WriteVariant(const QString &path, const QVariant &value)
{
    WriteValue(path, TrsValue::FromVariant(value));
}

void TrsStorage::DeleteValue(const QString &path)
{
    const int index = FindValue(path, false);
    if (index >= 0)
        m_values.erase(m_values.begin() + index);
}

void TrsStorage::EraseSubtree(int id)
{
    // Children first, last child first; a section's descendants always have
    // larger identities, so the entries still to visit never move.
    std::vector<int> children;
    // Identities are collected before the recursion, which removes entries from the vector this
    // loop walks.
    for (const Section &s : m_sections) {
        if (s.parent == id)
            children.push_back(s.id);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        EraseSubtree(*it);
    m_values.erase(std::remove_if(m_values.begin(), m_values.end(),
                                  [id](const Value &v) { return v.section == id; }),
                   m_values.end());
    // The root has no entry to remove, so erasing it leaves an empty tree with section 0 still
    // usable.
    if (id != 0) {
        const int index = SectionIndex(id);
        if (index >= 0)
            m_sections.erase(m_sections.begin() + index);
    }
}

void TrsStorage::EraseSection(const QString &sectionPath)
{
    const int id = ResolveSection(sectionPath, false);
    if (id < 0)
        return;
    // The current section may be inside the erased subtree: fall back to the root.
    for (int s = m_current; s != 0;) {
        if (s == id) {
            m_current = 0;
            m_rootSection.clear();
            break;
        }
        // Climbs from the current section through its parents, so the erased section is found at
        // whatever depth the current one lies below it.
        const int index = SectionIndex(s);
        s = index < 0 ? 0 : m_sections[index].parent;
    }
    EraseSubtree(id);
}

bool TrsStorage::CreateSection(const QString &sectionPath)
{
    return ResolveSection(sectionPath, true) >= 0;
}

bool TrsStorage::OpenSection(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The name is looked up as one direct child: it is not split at separators, and a missing
    // section is not created. Each success needs one CloseSection, which steps back to the parent.
    const int id = FindChild(m_current, name, false);
    if (id < 0)
        return false;
    m_current = id;
    // The path text is moved together with m_current, because Save() restores the position from
    // the text.
    m_rootSection = m_rootSection.isEmpty() ? name : m_rootSection + QLatin1Char('\\') + name;
    return true;
}

bool TrsStorage::CloseSection()
{
    if (m_current == 0)
        return false;
    const int index = SectionIndex(m_current);
    m_current = index < 0 ? 0 : m_sections[index].parent;
    if (m_current == 0) {
        m_rootSection.clear();
    } else {
        // Cuts off the last name and the separator before it: "A\B" becomes "A".
        qsizetype cut = m_rootSection.size() - 1;
        while (cut >= 0 && !isPathSeparator(m_rootSection.at(cut)))
            --cut;
        m_rootSection.truncate(std::max<qsizetype>(cut, 0));
    }
    return true;
}

void TrsStorage::SetRootSection(const QString &path)
{
    // The same path in other case counts as no change. The extra test covers an empty path text
    // while a section is still open, which has to go on to the reset below.
    if (path.compare(m_rootSection, Qt::CaseInsensitive) == 0 && (!path.isEmpty() || m_current == 0))
        return;
    if (path.isEmpty()) {
        m_current = 0;
        m_rootSection.clear();
        return;
    }
    // The path is taken from the root even without a leading separator, and missing sections are
    // created. One that cannot be resolved leaves the position unchanged.
    const int id = ResolveSection(path, true, true);
    if (id < 0)
        return;
    m_current = id;
    m_rootSection = path;
}

bool TrsStorage::GetSectionValues(int &first, int &last) const
{
    // Sorting keeps the values of one section side by side, so two searches give the block. first
    // and last are both inside it; when the section has no values, false is returned and neither
    // is set.
    auto lo = std::lower_bound(m_values.begin(), m_values.end(), m_current,
                               [](const Value &v, int section) { return v.section < section; });
    auto hi = std::upper_bound(m_values.begin(), m_values.end(), m_current,
                               [](int section, const Value &v) { return section < v.section; });
    if (lo == hi)
        return false;
    first = int(lo - m_values.begin());
    last = int(hi - m_values.begin()) - 1;
    return true;
}

bool TrsStorage::GetChildSections(int &first, int &last) const
{
    // Works on the sections as GetSectionValues does on the values, with the parent as leading
    // sort key. Only direct children are in the block.
    auto lo = std::lower_bound(m_sections.begin(), m_sections.end(), m_current,
                               [](const Section &s, int parent) { return s.parent < parent; });
    auto hi = std::upper_bound(m_sections.begin(), m_sections.end(), m_current,
                               [](int parent, const Section &s) { return parent < s.parent; });
    if (lo == hi)
        return false;
    first = int(lo - m_sections.begin());
    last = int(hi - m_sections.begin()) - 1;
    return true;
}

const TrsStorage::Value *TrsStorage::ValueAt(int index) const
{
    // An index out of range gives null. The pointer is good only until values are added or
    // removed.
    return index >= 0 && index < int(m_values.size()) ? &m_values[index] : nullptr;
}

const TrsStorage::Section *TrsStorage::SectionAt(int index) const
{
    return index >= 0 && index < int(m_sections.size()) ? &m_sections[index] : nullptr;
}

void TrsStorage::Load()
{
    // Old contents go even when no back end is attached, in which case the storage simply stays
    // empty.
    Clear();
    if (OnBeforeLoad)
        OnBeforeLoad(this);
    if (m_data) {
        m_data->Load();
        // Decryption comes after the back end has finished, since the values have to be in the
        // tree by then.
        SetRootSection(QString());
        ProtectKeys(false);
    }
    if (OnAfterLoad)
        OnAfterLoad(this);
}

void TrsStorage::Save()
{
    if (OnBeforeSave)
        OnBeforeSave(this);
    if (m_data) {
        // The medium gets the protected form; memory keeps the plain values.
        std::vector<std::pair<int, TrsValue>> kept;
        for (QString key : m_encryptKeys) {
            if (!key.startsWith(QLatin1Char('\\')))
                key.prepend(QLatin1Char('\\'));
            // The plain value is kept with its index rather than its path. That holds as long as
            // nothing is inserted or removed before restore() runs; EncryptValue only replaces
            // values in place.
            const int index = FindValue(key, false);
            if (index >= 0)
                kept.emplace_back(index, m_values[index].value);
        }
        auto restore = [&] {
            for (const auto &[index, value] : kept)
                m_values[index].value = value;
        };
        try {
            ProtectKeys(true);
            m_data->Save();
        } catch (...) {
            // The plain values come back before the exception goes on, so a failed save does not
            // leave scrambled ones in memory.
            restore();
            throw;
        }
        restore();
    }
    if (OnAfterSave)
        OnAfterSave(this);
}

void TrsStorage::ProtectKeys(bool encrypt)
{
    for (QString key : m_encryptKeys) {
        // The backslash ties the key to the root; without it the key would be looked up in
        // whatever section is current. The loop works on a copy, so the list itself stays as
        // given.
        if (!key.startsWith(QLatin1Char('\\')))
            key.prepend(QLatin1Char('\\'));
        if (encrypt) {
            if (OnEncryptKey)
                OnEncryptKey(this, key);
            else
                EncryptValue(key);
        } else {
            // A handler takes the place of the built-in method, so one set for encryption needs
            // its counterpart here.
            if (OnDecryptKey)
                OnDecryptKey(this, key);
            else
                DecryptValue(key);
        }
    }
}

// ---------------------------------------------------------------------------
// Protection of listed values

namespace {

QString &secretFolder()
{
    static QString folder;
    return folder;
}

// The tag and payload are mixed with a key stream drawn from the user's own
// secret, the storage's EncryptId and the value's own nonce, so that a listed
// value (a password) never reaches the medium readable, and one text stored
// twice is stored differently. Values of the first form (no nonce, no mark)
// are still read.
QByteArray keyStream(const QByteArray &secret, qint32 encryptId, const QByteArray &nonce, qsizetype size)
{
    char idBytes[4];
    qToLittleEndian(encryptId, idBytes);
    QByteArray stream;
    // Each round adds the 32 bytes of one SHA-256 result over secret, id, nonce and block number:
    // 50 bytes take two rounds, and the rest is unused. The order of these parts belongs to the
    // stored format, so changing it makes existing values unreadable.
    for (quint32 block = 0; stream.size() < size; ++block) {
        char counter[4];
        qToLittleEndian(block, counter);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(secret);
        hash.addData(QByteArrayView(idBytes, 4));
        hash.addData(nonce);
        hash.addData(QByteArrayView(counter, 4));
        stream += hash.result();
    }
    return stream;
}

void scramble(QByteArray &buffer, const QByteArray &secret, qint32 encryptId, const QByteArray &nonce)
{
    const QByteArray stream = keyStream(secret, encryptId, nonce, buffer.size());
    // XOR undoes itself, so the same call with the same secret, id and nonce both scrambles and
    // restores.
    for (qsizetype i = 0; i < buffer.size(); ++i)
        buffer[i] = char(buffer[i] ^ stream[i]);
}

// The mark of a value with a nonce: "~" never starts the base 64 of the first form.
constexpr char NonceMark = '~';
// Has to stay a multiple of 4, because the nonce is filled as 32-bit words.
constexpr int NonceBytes = 16;
constexpr int CheckBytes = 16;

QByteArray valueCheck(const QByteArray &secret, qint32 encryptId, const QByteArray &nonceAndCipher)
{
    char idBytes[4];
    qToLittleEndian(encryptId, idBytes);
    // The check covers the id, the nonce and the scrambled bytes, so a change in one of them, or
    // another secret, gives a different result. Half of the 32 bytes is stored.
    return QMessageAuthenticationCode::hash(QByteArray(idBytes, 4) + nonceAndCipher, secret,
                                            QCryptographicHash::Sha256)
        .left(CheckBytes);
}

// Where a damaged key file is kept: beside it, under a name not yet taken.
QString damagedKeyName(const QString &fileName)
{
    QString aside = fileName + QStringLiteral(".damaged");
    // The link test is needed because exists() follows links and is false for one whose target is
    // gone. Names run ".damaged", ".damaged.1", ".damaged.2" and so on.
    for (int i = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++i)
        aside = fileName + QStringLiteral(".damaged.") + QString::number(i);
    return aside;
}

} // namespace

void rsSetSecretFolder(const QString &folder)
{
    secretFolder() = folder;
}

QByteArray rsUserSecret()
{
    QString folder = secretFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString fileName = folder + QStringLiteral("/secret.key");
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray secret = file.readAll();
        // A longer file is accepted and used whole; a shorter one counts as damaged.
        if (secret.size() >= 32)
            return secret;
        file.close();
    }
    // A key file that cannot be read whole is kept aside, never overwritten:
    // what it protected is lost with it, and the user is told so.
    QString aside;
    // On a first start there is no file, aside stays empty, and a new secret is made without a
    // message.
    if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink()) {
        aside = damagedKeyName(fileName);
        if (!QFile::rename(fileName, aside) && !QDir().rename(fileName, aside))
            throw TrsException(TrsException::StorageLibrary,
                               QStringLiteral("Ключ пользователя ") + fileName
                                   + QStringLiteral(" повреждён и не может быть заменён"));
    }
    QByteArray secret(32, '\0');
    // Eight 32-bit words fill the 32 bytes exactly.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), 8);
    QDir().mkpath(folder);
    QSaveFile out(fileName);
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(secret);
        if (!out.commit())
            throw TrsException(TrsException::StorageLibrary,
                               QStringLiteral("Cannot write ") + fileName);
    }
    if (!aside.isEmpty())
        ShowUserMessage(QStringLiteral("Предупреждение"),
                        QStringLiteral("Ключ пользователя ") + fileName
                            + QStringLiteral(" повреждён и заменён новым: сохранённые пароли утеряны, их нужно ввести"
                                             " заново. Повреждённый файл сохранён как ")
                            + aside,
                        TMsgKind::Warning);
    return secret;
}

void TrsStorage::EncryptValue(const QString &key)
{
    const int index = FindValue(key, false);
    if (index < 0)
        return;
    TrsValue &value = m_values[index].value;
    // The type tag goes in front of the payload and is scrambled with it, so DecryptValue can give
    // back the original type although a number is stored as text.
    QByteArray buffer(2, '\0');
    qToLittleEndian(quint16(value.type), buffer.data());
    if (value.type == rvString)
        buffer += value.text.toUtf8();
    else if (value.type == rvBinary)
        buffer += value.bytes;
    else
        buffer += QByteArray(value.data.data(), 8);
    const QByteArray secret = rsUserSecret();
    QByteArray nonce(NonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), NonceBytes / 4);
    scramble(buffer, secret, m_encryptId, nonce);
    const QByteArray sealed = nonce + buffer;
    // For the text "abc" the buffer has 5 bytes, with the nonce 21 and with the check 37. That
    // makes 50 characters of base 64 and 51 with the mark.
    const QByteArray text = NonceMark + rsBase64Encode(sealed + valueCheck(secret, m_encryptId, sealed));
    value = value.type == rvBinary ? TrsValue::FromBinary(text) : TrsValue::FromString(QString::fromLatin1(text));
}

void TrsStorage::DecryptValue(const QString &key)
{
    const int index = FindValue(key, false);
    if (index < 0)
        return;
    TrsValue &value = m_values[index].value;
    // A number or date under a listed key is not in protected form and stays as it is.
    if (value.type != rvString && value.type != rvBinary)
        return;
    const QByteArray text = value.type == rvString ? value.text.toLatin1() : value.bytes;
    const QByteArray secret = rsUserSecret();
    QByteArray buffer;
    if (text.startsWith(NonceMark)) {
        const QByteArray all = rsBase64Decode(text.mid(1));
        // The smallest valid content is nonce, tag and check, 34 bytes. Text that is not proper
        // base 64 decodes to nothing and also ends here.
        if (all.size() < NonceBytes + 2 + CheckBytes)
            return;
        const QByteArray sealed = all.left(all.size() - CheckBytes);
        // A value of another user's key, or a damaged one, stays as it is.
        if (valueCheck(secret, m_encryptId, sealed) != all.right(CheckBytes))
            return;
        buffer = sealed.mid(NonceBytes);
        scramble(buffer, secret, m_encryptId, sealed.left(NonceBytes));
    } else {
        buffer = rsBase64Decode(text);
        // This form carries no check; only its length and the tag below decide whether the result
        // is taken.
        if (buffer.size() < 2)
            return;
        scramble(buffer, secret, m_encryptId, QByteArray());
    }
    const quint16 tag = qFromLittleEndian<quint16>(buffer.constData());
    // A tag outside the known kinds means the bytes were not restored properly, so the stored
    // value is left alone.
    if (tag >= 10)
        return;
    const QByteArray payload = buffer.mid(2);
    TrsValue plain;
    plain.type = TrsValueType(tag);
    // For the fixed-size kinds a short payload is filled up with zeros, since the copy reads eight
    // bytes in any case.
    if (tag == rvString)
        plain.text = QString::fromUtf8(payload);
    else if (tag == rvBinary)
        plain.bytes = payload;
    else if (tag != rvEmpty)
        std::memcpy(plain.data.data(), payload.leftJustified(8, '\0').constData(), 8);
    value = plain;
}

// ---------------------------------------------------------------------------
// Base64 without padding

QByteArray rsBase64Encode(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

QByteArray rsBase64Decode(const QByteArray &text)
{
    // A single leftover character holds 6 bits, too few for a byte, so no valid text has this
    // length.
    if (text.size() % 4 == 1)
        return QByteArray();
    // Stricter than plain decoding: blanks, line breaks and '=' padding are refused too, and the
    // callers see a refused text as empty data.
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                        || c == '/';
        if (!ok)
            return QByteArray();
    }
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding);
    return result ? *result : QByteArray();
}

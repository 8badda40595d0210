#include "dbf_table.h"

#include "fw_errors.h"
#include "fw_types.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <shapefil.h>
#include <unistd.h>

namespace {

// The library reports trouble through plain function hooks without a context;
// a table is written by one thread at a time, so the state of the write in
// progress is kept per thread.
thread_local bool t_writeFailed = false;
thread_local QString t_libraryError;

// The library seeks before every record it writes; a seek of a stdio stream
// empties its buffer, so every record would cost a system call or two. The
// file keeps its own position and a seek to where it already stands is none.
struct TDbfFile
{
    FILE *file;
    SAOffset position;
};

TDbfFile *FileOf(SAFile file)
{
    return reinterpret_cast<TDbfFile *>(file);
}

SAFile OpenFile(const char *name, const char *access)
{
    FILE *file = std::fopen(name, access);
    if (!file)
        return nullptr;
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    return reinterpret_cast<SAFile>(new TDbfFile{file, 0});
}

SAOffset ReadFile(void *data, SAOffset size, SAOffset count, SAFile file)
{
    TDbfFile *f = FileOf(file);
    const SAOffset read = SAOffset(std::fread(data, std::size_t(size), std::size_t(count), f->file));
    f->position += read * size;
    return read;
}

SAOffset CheckedWrite(void *data, SAOffset size, SAOffset count, SAFile file)
{
    TDbfFile *f = FileOf(file);
    const SAOffset written = SAOffset(std::fwrite(data, std::size_t(size), std::size_t(count), f->file));
    if (written != count)
        t_writeFailed = true;
    f->position += written * size;
    return written;
}

SAOffset SeekFile(SAFile file, SAOffset offset, int whence)
{
    TDbfFile *f = FileOf(file);
    if (whence == SEEK_SET && offset == f->position)
        return 0;
    if (std::fseek(f->file, long(offset), whence) != 0)
        return SAOffset(-1);
    f->position = SAOffset(std::ftell(f->file));
    return 0;
}

SAOffset TellFile(SAFile file)
{
    return FileOf(file)->position;
}

int FlushFile(SAFile file)
{
    return std::fflush(FileOf(file)->file);
}

int CheckedClose(SAFile file)
{
    TDbfFile *f = FileOf(file);
    // Buffered bytes reach the disk here: a full disk shows first at close.
    const int result = std::fclose(f->file);
    delete f;
    if (result != 0)
        t_writeFailed = true;
    return result;
}

void KeepError(const char *message)
{
    t_libraryError = QString::fromLocal8Bit(message);
}

SAHooks WriterHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenFile;
    hooks.FRead = ReadFile;
    hooks.FWrite = CheckedWrite;
    hooks.FSeek = SeekFile;
    hooks.FTell = TellFile;
    hooks.FFlush = FlushFile;
    hooks.FClose = CheckedClose;
    hooks.Error = KeepError;
    return hooks;
}

// The language driver of Windows-1251: marked in the header, no ".cpg" file.
const char *const Cp1251Driver = "LDID/201";

DBFHandle Handle(void *handle)
{
    return static_cast<DBFHandle>(handle);
}

QString WriteErrorText(const QString &path)
{
    return QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(path));
}

bool ValidField(const TDbfField &field)
{
    switch (field.Type) {
    case 'C': return field.Width >= 1 && field.Width <= 254 && field.Decimals == 0;
    case 'N':
    case 'F': return field.Width >= 1 && field.Width <= 20 && field.Decimals >= 0 && field.Decimals < field.Width;
    case 'D': return field.Width == 8 && field.Decimals == 0;
    case 'L': return field.Width == 1 && field.Decimals == 0;
    default: return false;
    }
}

QByteArray NumberBytes(const QVariant &value, int decimals, bool &ok)
{
    ok = true;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        if (decimals == 0)
            return QByteArray::number(value.toLongLong());
        return QByteArray::number(value.toLongLong()) + '.' + QByteArray(decimals, '0');
    default: break;
    }
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        ok = false;
        return QByteArray();
    }
    QByteArray bytes = QByteArray::number(number, 'f', decimals);
    // A small negative number rounds to zero: no sign before it.
    if (bytes.startsWith('-') && bytes.count('0') == bytes.size() - (decimals > 0 ? 2 : 1))
        bytes.remove(0, 1);
    return bytes;
}

// The day number of the framework's own date kinds (each its own variant type).
TDateTime FrameworkDateTime(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TDate>())
        return value.value<TDate>();
    if (type == qMetaTypeId<TTime>())
        return value.value<TTime>();
    return value.value<TDateTime>();
}

QDate DateOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TDateTime>() || type == qMetaTypeId<TDate>())
        return FrameworkDateTime(value).date();
    if (type == QMetaType::QDateTime)
        return value.toDateTime().date();
    return value.toDate();
}

// The text a value gives in a text field: date-times in the program's fixed
// format, never the machine's locale.
QString TextOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TDateTime>())
        return FrameworkDateTime(value).toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (type == qMetaTypeId<TDate>())
        return FrameworkDateTime(value).date().toString(QStringLiteral("dd.MM.yyyy"));
    if (type == qMetaTypeId<TTime>())
        return FrameworkDateTime(value).time().toString(QStringLiteral("hh:mm:ss"));
    switch (type) {
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

// A NULL of the result comes as an invalid variant; a stored 30.12.1899 is a value.
bool IsNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

TDbfWriter::TDbfWriter(const QString &path, const QVector<TDbfField> &fields, const QDate &lastUpdate)
    : m_path(path), m_fields(fields)
{
    if (m_fields.isEmpty())
        throw Exception(QStringLiteral("Таблица %1 без полей").arg(QDir::toNativeSeparators(path)));
    for (const TDbfField &field : std::as_const(m_fields)) {
        if (!ValidField(field) || field.Name.isEmpty())
            throw Exception(QStringLiteral("Недопустимое поле %1 (%2, %3, %4) таблицы %5")
                                .arg(field.Name, QString(QChar::fromLatin1(field.Type)))
                                .arg(field.Width)
                                .arg(field.Decimals)
                                .arg(QDir::toNativeSeparators(path)));
    }
    // The library takes the part before the last "." as the table's base
    // name, so the temporary name keeps ".dbf" at its end.
    static std::atomic<int> counter{0};
    const QFileInfo info(path);
    m_tempPath = info.absoluteDir().filePath(
        QStringLiteral(".~%1.%2.%3.dbf").arg(info.completeBaseName()).arg(qint64(::getpid())).arg(++counter));
    SAHooks hooks = WriterHooks();
    t_writeFailed = false;
    t_libraryError.clear();
    DBFHandle handle = DBFCreateLL(QFile::encodeName(m_tempPath).constData(), Cp1251Driver, &hooks);
    if (!handle)
        throw Exception(WriteErrorText(path));
    m_handle = handle;
    DBFSetLastModifiedDate(handle, lastUpdate.year() - 1900, lastUpdate.month(), lastUpdate.day());
    int offset = 1;
    for (const TDbfField &field : std::as_const(m_fields)) {
        const QByteArray name = ToCp1251(field.Name).left(10).replace('\0', '_');
        if (DBFAddNativeFieldType(handle, name.constData(), field.Type, field.Width, field.Decimals) < 0) {
            Discard();
            throw Exception(WriteErrorText(path));
        }
        m_offsets << offset;
        offset += field.Width;
    }
    m_record = QByteArray(offset, ' ');
}

TDbfWriter::~TDbfWriter()
{
    Discard();
}

void TDbfWriter::Discard()
{
    if (m_handle) {
        DBFClose(Handle(m_handle));
        m_handle = nullptr;
    }
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
    m_tempPath.clear();
}

void TDbfWriter::WriteError() const
{
    QString text = WriteErrorText(m_path);
    if (!t_libraryError.isEmpty())
        text += QStringLiteral(": ") + t_libraryError;
    throw Exception(text);
}

void TDbfWriter::FlushRecord()
{
    if (!m_pending)
        return;
    m_pending = false;
    t_writeFailed = false;
    if (!DBFWriteTuple(Handle(m_handle), m_records, m_record.data()) || t_writeFailed)
        WriteError();
    ++m_records;
}

void TDbfWriter::AppendRecord()
{
    if (!m_handle)
        throw Exception(WriteErrorText(m_path));
    FlushRecord();
    m_record.fill(' ');
    m_pending = true;
}

char *TDbfWriter::FieldBytes(int field)
{
    return m_record.data() + m_offsets.at(field);
}

void TDbfWriter::PutRightAligned(int field, const QByteArray &bytes)
{
    const int width = m_fields.at(field).Width;
    if (bytes.size() > width)
        throw Exception(QStringLiteral("Значение %1 не помещается в поле %2 (ширина %3) файла %4")
                            .arg(QString::fromLatin1(bytes), m_fields.at(field).Name)
                            .arg(width)
                            .arg(QDir::toNativeSeparators(m_path)));
    std::memcpy(FieldBytes(field) + (width - bytes.size()), bytes.constData(), std::size_t(bytes.size()));
}

void TDbfWriter::SetValue(int field, const QVariant &value)
{
    if (!m_pending)
        AppendRecord();
    const TDbfField &def = m_fields.at(field);
    char *target = FieldBytes(field);
    std::memset(target, ' ', std::size_t(def.Width));
    if (IsNullValue(value)) {
        if (def.Type == 'L')
            *target = '?';
        return;
    }
    switch (def.Type) {
    case 'C': {
        QByteArray bytes = ToCp1251(TextOf(value));
        bytes.replace('\0', ' ');
        std::memcpy(target, bytes.constData(), std::size_t(qMin<qsizetype>(bytes.size(), def.Width)));
        return;
    }
    case 'N':
    case 'F': {
        bool ok = false;
        const QByteArray bytes = NumberBytes(value, def.Decimals, ok);
        if (!ok)
            throw Exception(QStringLiteral("Значение \"%1\" поля %2 не число (файл %3)")
                                .arg(TextOf(value), def.Name, QDir::toNativeSeparators(m_path)));
        PutRightAligned(field, bytes);
        return;
    }
    case 'D': {
        const QDate date = DateOf(value);
        if (date.isValid())
            std::memcpy(target, date.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData(), 8);
        return;
    }
    case 'L': *target = value.toBool() ? 'T' : 'F'; return;
    default: return;
    }
}

void TDbfWriter::Finish()
{
    if (!m_handle)
        throw Exception(WriteErrorText(m_path));
    FlushRecord();
    t_writeFailed = false;
    DBFClose(Handle(m_handle));
    m_handle = nullptr;
    if (t_writeFailed) {
        const QString message = WriteErrorText(m_path);
        Discard();
        throw Exception(message);
    }
    // rename() replaces an earlier table in one step.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0) {
        const QString message = WriteErrorText(m_path);
        Discard();
        throw Exception(message);
    }
    m_tempPath.clear();
}

QString TDbfWriter::Name()
{
    return QStringLiteral("shapelib");
}

QString TDbfWriter::Version()
{
    return QStringLiteral(KORVEL_SHAPELIB_VERSION);
}

QVector<TDbfField> ReadDbfFields(const QString &path)
{
    SAHooks hooks = WriterHooks();
    DBFHandle handle = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    if (!handle)
        throw Exception(QStringLiteral("Не удалось прочитать файл %1").arg(QDir::toNativeSeparators(path)));
    const auto close = qScopeGuard([handle] { DBFClose(handle); });
    QVector<TDbfField> fields;
    const int count = DBFGetFieldCount(handle);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(handle, i, name, &width, &decimals);
        TDbfField field{FromCp1251(QByteArray(name)), DBFGetNativeFieldType(handle, i), width, decimals};
        if (!ValidField(field))
            throw Exception(
                QStringLiteral("Поле %1 файла %2 имеет тип %3, который выгрузка не пишет")
                    .arg(field.Name, QDir::toNativeSeparators(path), QString(QChar::fromLatin1(field.Type))));
        fields << field;
    }
    if (fields.isEmpty())
        throw Exception(QStringLiteral("Таблица %1 без полей").arg(QDir::toNativeSeparators(path)));
    return fields;
}

QString UniqueDbfFieldName(const QString &name, QStringList &taken)
{
    QByteArray base = ToCp1251(name).replace('\0', '_').left(10);
    if (base.isEmpty())
        base = "FIELD";
    auto isTaken = [&taken](const QByteArray &bytes) { return taken.contains(FromCp1251(bytes), Qt::CaseInsensitive); };
    QByteArray result = base;
    for (int number = 1; isTaken(result); ++number) {
        const QByteArray digits = QByteArray::number(number);
        result = base.left(10 - digits.size()) + digits;
    }
    const QString text = FromCp1251(result);
    taken << text;
    return text;
}

/*
 * Writes DBF tables through shapelib and reads the field layout of existing ones. TDbfWriter puts
 * values into a record held in memory; the record goes to the library when the next one is begun
 * or Finish is called, so AppendRecord comes before the SetValue calls of its row. The library's
 * file access runs through hooks into TDbfFile, which gathers the writes in a buffer. Failures in
 * those hooks are left in thread-local variables, which the writer turns into exceptions. The
 * table grows under a temporary name and takes its real one only in Finish.
 */
#include "dbf_table.h"

#include "fw_errors.h"
#include "fw_types.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The library reports trouble through plain function hooks without a context;
// a table is written by one thread at a time, so the state of the write in
// progress is kept per thread.
thread_local bool t_writeFailed = false;
// The last message from the library, which WriteError adds to its own text. It is cleared when a
// TDbfWriter is constructed, not before each call.
thread_local QString t_libraryError;

// The library writes each record at its place and the end mark 0x1A after
// it, then seeks back over the mark for the next record. A stdio stream
// empties its buffer at every seek, so every record would cost a system call
// or two. The file keeps one buffer of its own instead: writes land in it
// wherever they fall inside or right after it, and only a write elsewhere, a
// read, a flush or the close reaches the disk.
class TDbfFile
{
public:
    // With the whole capacity reserved at the start, the resize in Write moves no memory: the
    // buffer never grows beyond BufferSize.
    explicit TDbfFile(int fd) : m_fd(fd) { m_buffer.reserve(BufferSize); }

    // The buffer goes to disk first, because pread sees only what the file itself holds. An error
    // and the end of the file both give 0.
    SAOffset Read(void *data, SAOffset bytes)
    {
        if (!Flush())
            return 0;
        const ssize_t read = ::pread(m_fd, data, std::size_t(bytes), off_t(m_position));
        if (read <= 0)
            return 0;
        m_position += SAOffset(read);
        return SAOffset(read);
    }

    bool Write(const void *data, SAOffset bytes)
    {
        const auto *from = static_cast<const char *>(data);
        // The buffer holds the bytes from m_bufferStart on; a write joins it
        // when it starts inside it or right at its end.
        if (m_position < m_bufferStart || m_position > m_bufferStart + m_buffer.size() ||
            m_position - m_bufferStart + bytes > BufferSize) {
            // The range test before this checks the position against the buffer's start first,
            // since the subtraction after it is unsigned and would wrap for an earlier position.
            if (!Flush())
                return false;
            m_bufferStart = m_position;
        }
        // A write larger than the buffer has already failed the range test, so the buffer was
        // flushed just above and the bytes can go straight to the file.
        if (bytes > BufferSize) {
            if (!WriteAt(from, bytes, m_position))
                return false;
            m_position += bytes;
            m_bufferStart = m_position;
            return true;
        }
        // With the buffer starting at 0 and a record ending at 1100, the end mark makes the size
        // 1101. The next record of 100 bytes starts at 1100, overwrites the mark in memory and
        // makes the size 1200.
        const std::size_t at = std::size_t(m_position - m_bufferStart);
        if (at + bytes > m_buffer.size())
            m_buffer.resize(at + std::size_t(bytes));
        std::memcpy(m_buffer.data() + at, from, std::size_t(bytes));
        m_position += bytes;
        return true;
    }

    // A seek only moves the position and leaves the buffer alone; the next Write decides whether
    // its bytes still join it.
    bool Seek(SAOffset offset, int whence)
    {
        switch (whence) {
        case SEEK_SET: m_position = offset; return true;
        case SEEK_CUR: m_position += offset; return true;
        case SEEK_END: {
            struct stat info;
            if (::fstat(m_fd, &info) != 0)
                return false;
            // The end may lie in the buffer, beyond what the disk has: with an empty file and 1101
            // bytes buffered from 0, it is 1101.
            m_position = std::max(SAOffset(info.st_size), SAOffset(m_bufferStart + m_buffer.size())) + offset;
            return true;
        }
        default: return false;
        }
    }

    SAOffset Tell() const { return m_position; }

    bool Flush()
    {
        if (m_buffer.empty())
            return true;
        const bool written = WriteAt(m_buffer.data(), m_buffer.size(), m_bufferStart);
        // The buffer is emptied even when the write failed. Nothing is tried again later, so the
        // returned false is the only sign that bytes were lost.
        m_bufferStart += m_buffer.size();
        m_buffer.clear();
        return written;
    }

    // False when a byte did not reach the file: a full disk shows at the
    // latest here.
    bool Close()
    {
        const bool flushed = Flush();
        // close() stands first in the condition so that the descriptor is released even after a
        // failed flush.
        return ::close(m_fd) == 0 && flushed;
    }

private:
    static constexpr SAOffset BufferSize = 1 << 20;

    bool WriteAt(const char *data, SAOffset bytes, SAOffset offset)
    {
        // pwrite may take fewer bytes than asked, so the loop goes on with the rest. An
        // interrupted call is repeated; a result of 0 counts as failure, or the loop might never
        // end.
        while (bytes > 0) {
            const ssize_t written = ::pwrite(m_fd, data, std::size_t(bytes), off_t(offset));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            bytes -= SAOffset(written);
            offset += SAOffset(written);
        }
        return true;
    }

    int m_fd;
    SAOffset m_position = 0;
    SAOffset m_bufferStart = 0;
    std::vector<char> m_buffer;
};

TDbfFile *FileOf(SAFile file)
{
    return reinterpret_cast<TDbfFile *>(file);
}

// Translates the stdio modes the library passes: "rb" opens for reading, "rb+" for both ways,
// "wb+" also creates or empties the file. The TDbfFile made here belongs to the handle until
// CheckedClose deletes it.
SAFile OpenFile(const char *name, const char *access)
{
    const bool update = std::strchr(access, '+') != nullptr;
    int flags = O_CLOEXEC;
    if (access[0] == 'w')
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else
        flags |= update ? O_RDWR : O_RDONLY;
    const int fd = ::open(name, flags, 0666);
    if (fd < 0)
        return nullptr;
    return reinterpret_cast<SAFile>(new TDbfFile(fd));
}

SAOffset ReadFile(void *data, SAOffset size, SAOffset count, SAFile file)
{
    // Guards the division below. The result counts whole items, as fread does: 10 bytes read in
    // items of 4 give 2.
    if (size == 0)
        return 0;
    return FileOf(file)->Read(data, size * count) / size;
}

// The result is all or nothing: count when the bytes were taken, otherwise 0. Taken may mean only
// buffered, so a full disk can show at a later write or at the close.
SAOffset CheckedWrite(void *data, SAOffset size, SAOffset count, SAFile file)
{
    if (!FileOf(file)->Write(data, size * count)) {
        t_writeFailed = true;
        return 0;
    }
    return count;
}

SAOffset SeekFile(SAFile file, SAOffset offset, int whence)
{
    return FileOf(file)->Seek(offset, whence) ? 0 : SAOffset(-1);
}

SAOffset TellFile(SAFile file)
{
    return FileOf(file)->Tell();
}

int FlushFile(SAFile file)
{
    if (FileOf(file)->Flush())
        return 0;
    t_writeFailed = true;
    return -1;
}

int CheckedClose(SAFile file)
{
    TDbfFile *f = FileOf(file);
    const bool closed = f->Close();
    // The object is deleted whether or not the close succeeded, so the handle must not be used
    // again after a failure.
    delete f;
    if (!closed)
        t_writeFailed = true;
    return closed ? 0 : -1;
}

void KeepError(const char *message)
{
    t_libraryError = QString::fromLocal8Bit(message);
}

SAHooks WriterHooks()
{
    SAHooks hooks;
    // The defaults fill the hooks not replaced below. The file hooks must be replaced together:
    // the SAFile that OpenFile returns is really a TDbfFile, and a default stdio function would
    // take it for a FILE.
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

// Checked both for fields about to be written and for fields read from a table, so a layout that
// ReadDbfFields returns has types and sizes the writer accepts.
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
        // Integers do not pass through double, which would lose digits of a LongLong above 2^53.
        // The decimals are plain zeros: 12 with two decimals gives "12.00".
        if (decimals == 0)
            return QByteArray::number(value.toLongLong());
        return QByteArray::number(value.toLongLong()) + '.' + QByteArray(decimals, '0');
    default: break;
    }
    const double number = value.toDouble(&ok);
    // Text that is no number, infinity and NaN all end here; SetValue turns the false into an
    // exception naming the field.
    if (!ok || !std::isfinite(number)) {
        ok = false;
        return QByteArray();
    }
    // For example, -0.004 with two decimals gives "-0.00": three zeros in five bytes, and 5 - 2 =
    // 3, so the minus is removed. Without decimals "-0" has one zero in two bytes, and 2 - 1 = 1.
    QByteArray bytes = QByteArray::number(number, 'f', decimals);
    // A small negative number rounds to zero: no sign before it.
    if (bytes.startsWith('-') && bytes.count('0') == bytes.size() - (decimals > 0 ? 2 : 1))
        bytes.remove(0, 1);
    return bytes;
}

// The day number of the framework's own date kinds (each its own variant type).
TDateTime FrameworkDateTime(const QVariant &value)
{
    // Callers check the type beforehand: whatever is neither TDate nor TTime is read as a
    // TDateTime.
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
    // QVariant reads a string here only in ISO form, such as 2024-01-31. Other text gives an
    // invalid date, and SetValue then leaves the field blank.
    return value.toDate();
}

// Digits of a number into a fixed width, with leading zeros.
char *PutDigits(char *to, int number, int width)
{
    // Filled from the right, so 7 in width 2 becomes "07". A number with more digits would lose
    // its leading ones, so callers keep to the range. The returned pointer is where the next part
    // goes.
    for (int i = width - 1; i >= 0; --i) {
        to[i] = char('0' + number % 10);
        number /= 10;
    }
    return to + width;
}

// The program's fixed date and time texts, written without the locale's or
// the time zone's machinery: "dd.MM.yyyy", "hh:mm:ss", both with a space.
// Empty when the date is beyond four-digit years.
QByteArray FixedDateTimeText(const QDate &date, const QTime &time, bool withDate, bool withTime)
{
    if (withDate && (!date.isValid() || date.year() < 1 || date.year() > 9999))
        return QByteArray();
    // An invalid time empties the whole text, even when the date beside it is valid.
    if (withTime && !time.isValid())
        return QByteArray();
    // Room for the longest form, 10 + 1 + 8 characters. The truncate at the end cuts it to what
    // was written: 10 for a date alone, 8 for a time alone.
    QByteArray text(19, ' ');
    char *to = text.data();
    if (withDate) {
        to = PutDigits(to, date.day(), 2);
        *to++ = '.';
        to = PutDigits(to, date.month(), 2);
        *to++ = '.';
        to = PutDigits(to, date.year(), 4);
        if (withTime)
            *to++ = ' ';
    }
    if (withTime) {
        to = PutDigits(to, time.hour(), 2);
        *to++ = ':';
        to = PutDigits(to, time.minute(), 2);
        *to++ = ':';
        to = PutDigits(to, time.second(), 2);
    }
    text.truncate(to - text.data());
    return text;
}

// The Windows-1251 bytes a value gives in a text field: date-times in the
// program's fixed format, never the machine's locale.
QByteArray TextBytesOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TDateTime>()) {
        const TDateTime stamp = FrameworkDateTime(value);
        return FixedDateTimeText(stamp.date(), stamp.time(), true, true);
    }
    if (type == qMetaTypeId<TDate>())
        return FixedDateTimeText(FrameworkDateTime(value).date(), QTime(), true, false);
    if (type == qMetaTypeId<TTime>())
        return FixedDateTimeText(QDate(), FrameworkDateTime(value).time(), false, true);
    switch (type) {
    case QMetaType::QString: return ToCp1251(value.toString());
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        return FixedDateTimeText(stamp.date(), stamp.time(), true, true);
    }
    case QMetaType::QDate: return FixedDateTimeText(value.toDate(), QTime(), true, false);
    case QMetaType::QTime: return FixedDateTimeText(QDate(), value.toTime(), false, true);
    // Raw bytes are taken as UTF-8 text and then converted like a string.
    case QMetaType::QByteArray: return ToCp1251(QString::fromUtf8(value.toByteArray()));
    default: return ToCp1251(value.toString());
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
    // All fields are checked before anything is created, so a refused layout leaves no file
    // behind.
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
    // The temporary file lies in the target's directory because rename() cannot cross file
    // systems. The process id and the counter keep simultaneous writers apart: out.dbf written
    // first by process 4711 becomes ".~out.4711.1.dbf".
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
    // The library counts years from 1900, so 2024 is passed as 124.
    DBFSetLastModifiedDate(handle, lastUpdate.year() - 1900, lastUpdate.month(), lastUpdate.day());
    // Byte 0 of a record is the deletion flag, where a space means a live record. Fields C(10) and
    // N(6) therefore start at 1 and 11, and the record is 17 bytes long.
    int offset = 1;
    for (const TDbfField &field : std::as_const(m_fields)) {
        // The name is passed as a C string, which a null character would end early.
        const QByteArray name = ToCp1251(field.Name).left(10).replace('\0', '_');
        if (DBFAddNativeFieldType(handle, name.constData(), field.Type, field.Width, field.Decimals) < 0) {
            // The destructor does not run when a constructor throws, so the handle and the
            // temporary file are given up here.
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
    // After a successful Finish both the handle and the temporary path are empty, and this does
    // nothing.
    Discard();
}

void TDbfWriter::Discard()
{
    // The table is closed before its file is removed, and both members are cleared, so a second
    // call has no effect.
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
    // Cleared before the write, so a record that failed is not sent again by a later AppendRecord
    // or Finish.
    m_pending = false;
    t_writeFailed = false;
    if (!DBFWriteTuple(Handle(m_handle), m_records, m_record.data()) || t_writeFailed)
        WriteError();
    // The library appends when the number equals its record count, so the count goes up only after
    // a successful write.
    ++m_records;
}

void TDbfWriter::AppendRecord()
{
    if (!m_handle)
        throw Exception(WriteErrorText(m_path));
    FlushRecord();
    // Blanks cover the deletion flag and every field, so a field that gets no value stays empty
    // instead of keeping the one from the previous row.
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
    // A number too long is refused, not cut as text is, because losing digits would change its
    // value. In width 8, "12.50" is written after three blanks.
    if (bytes.size() > width)
        throw Exception(QStringLiteral("Значение %1 не помещается в поле %2 (ширина %3) файла %4")
                            .arg(QString::fromLatin1(bytes), m_fields.at(field).Name)
                            .arg(width)
                            .arg(QDir::toNativeSeparators(m_path)));
    std::memcpy(FieldBytes(field) + (width - bytes.size()), bytes.constData(), std::size_t(bytes.size()));
}

void TDbfWriter::SetValue(int field, const QVariant &value)
{
    // The first value after a written record may open the next one by itself. After Finish this
    // throws, since AppendRecord finds no handle.
    if (!m_pending)
        AppendRecord();
    const TDbfField &def = m_fields.at(field);
    char *target = FieldBytes(field);
    // Blanked first, so that setting a field twice leaves nothing of a longer earlier value.
    std::memset(target, ' ', std::size_t(def.Width));
    if (IsNullValue(value)) {
        if (def.Type == 'L')
            *target = '?';
        return;
    }
    switch (def.Type) {
    case 'C': {
        const QByteArray bytes = TextBytesOf(value);
        // Longer text is cut without an error. Windows-1251 has one byte per character, so the cut
        // cannot split one.
        const std::size_t size = std::size_t(qMin<qsizetype>(bytes.size(), def.Width));
        std::memcpy(target, bytes.constData(), size);
        // A null character inside the field would end the text for readers that take it as a C
        // string.
        std::replace(target, target + size, '\0', ' ');
        return;
    }
    case 'N':
    case 'F': {
        bool ok = false;
        const QByteArray bytes = NumberBytes(value, def.Decimals, ok);
        if (!ok)
            throw Exception(QStringLiteral("Значение \"%1\" поля %2 не число (файл %3)")
                                .arg(FromCp1251(TextBytesOf(value)), def.Name, QDir::toNativeSeparators(m_path)));
        PutRightAligned(field, bytes);
        return;
    }
    case 'D': {
        const QDate date = DateOf(value);
        // A valid date is stored as yyyyMMdd, so 31.01.2024 becomes "20240131"; one outside the
        // years 1 to 9999 leaves the field blank.
        if (date.isValid() && date.year() >= 1 && date.year() <= 9999) {
            target = PutDigits(target, date.year(), 4);
            target = PutDigits(target, date.month(), 2);
            PutDigits(target, date.day(), 2);
        }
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
    // The last record is still only in memory, as no AppendRecord follows it.
    FlushRecord();
    // DBFClose returns nothing, and it is what sends the last buffered bytes to disk, so the flag
    // is the only way to learn that they did not arrive.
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
        // The earlier table is still in place here; only the temporary file is removed.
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
    // Closes the table on return and on the exceptions thrown below.
    const auto close = qScopeGuard([handle] { DBFClose(handle); });
    QVector<TDbfField> fields;
    const int count = DBFGetFieldCount(handle);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(handle, i, name, &width, &decimals);
        // Names are read as Windows-1251 whatever code page the table's header marks.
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
    // Cut to ten bytes before the comparison, because names that differ only after the tenth byte
    // would be the same in the table.
    QByteArray base = ToCp1251(name).replace('\0', '_').left(10);
    if (base.isEmpty())
        base = "FIELD";
    // Compared without case, as ExportDataSetToDbf does when it looks for a field's column.
    auto isTaken = [&taken](const QByteArray &bytes) { return taken.contains(FromCp1251(bytes), Qt::CaseInsensitive); };
    QByteArray result = base;
    for (int number = 1; isTaken(result); ++number) {
        const QByteArray digits = QByteArray::number(number);
        // The number replaces the end of the name only as far as needed: with CUSTOMER_N taken the
        // next is CUSTOMER_1, and the tenth try gives CUSTOMER10. A short SUM becomes SUM1.
        result = base.left(10 - digits.size()) + digits;
    }
    const QString text = FromCp1251(result);
    taken << text;
    return text;
}

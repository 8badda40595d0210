/*
 * Drives packing and unpacking through real archives in a temporary folder and checks what lands
 * on disk, which names come back and which errors are thrown. Ordinary archives come from the
 * module's own packing calls, while malformed ones are built directly on QuaZip and zlib or by
 * changing bytes of a finished archive. Most refusal tests put known files in the target first, or
 * expect it empty, and compare the whole folder afterwards, so partly written results show up.
 * Unpacking limits and the progress slot are state shared by the process, so a test that changes
 * them must put them back before it ends.
 */
#include "zip/fw_zip.h"

#include "fw_errors.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <zlib.h>

namespace {

// Creates missing parent folders and replaces an existing file. It returns void because
// GoogleTest's fatal assertions can only be used in void functions; a failed one leaves this
// helper, not the calling test.
void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Returns a marker text for a file that cannot be opened, so a comparison tells a missing file
// from an empty one.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below a folder with its contents, by relative path.
QMap<QString, QByteArray> Tree(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // The filter lists files, hidden ones included, but no folders. An empty folder left behind is
    // therefore invisible here, and tests that care about one also look at the folder's entryList.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys let trees under different roots be compared directly, such as source
        // against target.
        tree.insert(QDir(folder).relativeFilePath(path), ReadFile(path));
    }
    return tree;
}

// Makes bytes that deflate can hardly shrink, yet the same ones for the same size, so a test can
// call it again to get the expected contents instead of keeping a copy.
QByteArray Binary(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The first step
        // gives 3554416254, whose top byte is 211, so the data start with 0xD3. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
    }
    return data;
}

// An archive written entry by entry, names and attributes as given: what a
// hostile peer could send.
struct RawEntry
{
    QString name;
    QByteArray data;
    // When set, data holds the path the link points to rather than file contents.
    bool symlink = false;
};

// Goes straight to QuaZip so that names such as "../outside/evil.txt" enter the archive unaltered.
// The entries keep the order of the list, which the tests use to put a harmless item before the
// refused one.
void WriteRawArchive(const QString &archive, const QList<RawEntry> &entries)
{
    QuaZip zip(archive);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const RawEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        if (entry.symlink)
            info.externalAttr = (0120777u << 16);
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, info));
        file.write(entry.data);
        file.close();
    }
    // Closing writes the central directory, so it has to come after the last entry is closed and
    // before anything reads the archive.
    zip.close();
}

// An item whose local and central headers claim claimedSize bytes while its
// deflated data unpack to data: a peer lying about sizes.
void WriteLyingArchive(const QString &archive, const QString &name, const QByteArray &data, quint64 claimedSize)
{
    // Zeroed, because deflateInit2 reads the allocator fields and takes null as a request for the
    // default ones.
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and trailer, which is
    // the form a zip entry stores.
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size for this stream's settings, so it needs the
    // initialised stream. With that much room a single deflate call with Z_FINISH must reach
    // Z_STREAM_END.
    QByteArray packed(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(int(stream.total_out));
    deflateEnd(&stream);

    QuaZip zip(archive);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    QuaZipNewInfo info(name);
    info.uncompressedSize = ulong(claimedSize);
    // The checksum is that of the real data, so the size is the only untrue value in the headers.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    QuaZipFile file(&zip);
    // The last argument selects raw mode: QuaZip stores the bytes as they come and takes the
    // checksum from the argument and the unpacked size from info. Without it the data would be
    // deflated a second time and the claimed size would not be kept.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, 9, true));
    file.write(packed);
    file.close();
    zip.close();
}

// Sets unpacking limits for one test and puts the program's back.
struct LimitsScope
{
    // The current limits are saved in the initialiser list, before the body replaces them. The
    // destructor restores them also when an exception or a fatal assertion leaves the scope early.
    explicit LimitsScope(const TUnzipLimits &limits) : saved(UnzipLimits()) { SetUnzipLimits(limits); }
    ~LimitsScope() { SetUnzipLimits(saved); }
    TUnzipLimits saved;
};

// Each test gets a new fixture object and with it an empty folder of its own, removed when the
// fixture is destroyed. Path only composes a name below that folder and creates nothing.
class ZipTest : public ::testing::Test
{
protected:
    QString Path(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ZipTest, FoldersRoundTripWithMasksAndSubfolders)
{
    const QString source = Path(QStringLiteral("src"));
    // The set covers an empty file, one of 300 KiB, a non-ASCII name, and a nested file whose
    // upper-case extension later tests the mask's case rule.
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("a.txt"), QByteArray("первый")},
        {QStringLiteral("empty.dat"), QByteArray()},
        {QStringLiteral("big.bin"), Binary(300 * 1024)},
        {QStringLiteral("Отчёт.xml"), QByteArray("<x/>")},
        {QStringLiteral("sub/deeper/b.TXT"), QByteArray("второй")},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        WriteFile(source + QLatin1Char('/') + it.key(), it.value());

    const QString archive = Path(QStringLiteral("all.zip"));
    ZipFiles(archive, source, QStringLiteral("*.*"), QString(), true);
    const QString names = UnzipFiles(archive, Path(QStringLiteral("out")), QStringLiteral("*.*"), QString());
    EXPECT_EQ(Tree(Path(QStringLiteral("out"))), files);
    // The returned names are joined by commas. None of these names contains one, so the number of
    // parts equals the number of items.
    EXPECT_EQ(names.split(QLatin1Char(',')).size(), 5);
    EXPECT_TRUE(names.contains(QStringLiteral("Отчёт.xml")));

    // Without recursion only the folder's own files; masks ignore case.
    ZipFiles(archive, source, QStringLiteral("*.txt"), QString(), false);
    // The mask also fits b.TXT, but that file lies in sub/deeper, so only a.txt is packed.
    EXPECT_EQ(UnzipFiles(archive, Path(QStringLiteral("flat")), QStringLiteral("*"), QString()),
              QStringLiteral("a.txt"));
    ZipFiles(archive, source, QStringLiteral("*.txt;*.xml"), QString(), true);
    // The names of the whole archive come back even when the mask takes fewer.
    const QString listed = UnzipFiles(archive, Path(QStringLiteral("some")), QStringLiteral("*.xml"), QString());
    // The archive holds a.txt, sub/deeper/b.TXT and the .xml file, so three names are listed
    // although the mask lets just one be written.
    EXPECT_EQ(listed.split(QLatin1Char(',')).size(), 3);
    EXPECT_EQ(Tree(Path(QStringLiteral("some"))).keys(), QStringList({QStringLiteral("Отчёт.xml")}));
}

TEST_F(ZipTest, PasswordProtectedItems)
{
    WriteFile(Path(QStringLiteral("doc.xml")), QByteArray("<документ/>"));
    WriteFile(Path(QStringLiteral("data.bin")), Binary(100000));
    const QString archive = Path(QStringLiteral("secret.zip"));
    ZipFileList(archive, {Path(QStringLiteral("doc.xml")), Path(QStringLiteral("data.bin"))}, QStringLiteral("ключ-SN1"));

    const QString out = Path(QStringLiteral("out"));
    // An empty mask takes everything. The names follow the order of the list given for packing and
    // carry no folder part.
    EXPECT_EQ(UnzipFiles(archive, out, QString(), QStringLiteral("ключ-SN1")), QStringLiteral("doc.xml,data.bin"));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/data.bin")), Binary(100000));

    // A wrong or missing password leaves what is there untouched.
    WriteFile(out + QStringLiteral("/data.bin"), "old");
    EXPECT_THROW(UnzipFiles(archive, out, QString(), QStringLiteral("другой")), Exception);
    EXPECT_THROW(UnzipFiles(archive, out, QString(), QString()), Exception);
    EXPECT_EQ(ReadFile(out + QStringLiteral("/data.bin")), QByteArray("old"));
}

TEST_F(ZipTest, StandardToolsReadOurPasswordsAndWeReadTheirs)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (unzip.isEmpty() || zip.isEmpty())
        GTEST_SKIP() << "zip and unzip are not installed";

    WriteFile(Path(QStringLiteral("in/report.txt")), QByteArray("отчёт за май"));
    const QString ours = Path(QStringLiteral("ours.zip"));
    ZipFiles(ours, Path(QStringLiteral("in")), QStringLiteral("*.*"), QStringLiteral("S3cret!"), false);
    QProcess process;
    // The -o switch overwrites without asking; a prompt would leave unzip waiting for input until
    // the timeout.
    process.start(unzip, {QStringLiteral("-P"), QStringLiteral("S3cret!"), QStringLiteral("-o"), ours,
                          QStringLiteral("-d"), Path(QStringLiteral("by_unzip"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    EXPECT_EQ(ReadFile(Path(QStringLiteral("by_unzip/report.txt"))), QByteArray("отчёт за май"));
    process.start(unzip, {QStringLiteral("-P"), QStringLiteral("wrong"), QStringLiteral("-o"), ours,
                          QStringLiteral("-d"), Path(QStringLiteral("by_unzip_wrong"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_NE(process.exitCode(), 0);

    const QString theirs = Path(QStringLiteral("theirs.zip"));
    // zip stores names as they are given on its command line, so it runs inside the folder and the
    // entry is called just "report.txt". The setting takes effect at the next start.
    process.setWorkingDirectory(Path(QStringLiteral("in")));
    process.start(zip, {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("S3cret!"), theirs,
                        QStringLiteral("report.txt")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Fatal, since the rest of the test unpacks the archive this command was to make.
    ASSERT_EQ(process.exitCode(), 0);
    UnzipFiles(theirs, Path(QStringLiteral("by_us")), QStringLiteral("*.*"), QStringLiteral("S3cret!"));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("by_us/report.txt"))), QByteArray("отчёт за май"));
}

TEST_F(ZipTest, HostileItemsWriteNothingOutsideTheTarget)
{
    const QString target = Path(QStringLiteral("target"));
    const QString outside = Path(QStringLiteral("outside"));
    // The folder must exist, or an escaping write could fail merely for want of it and the
    // emptiness checks below would prove little.
    QDir().mkpath(outside);
    struct Case
    {
        const char *what;
        QList<RawEntry> entries;
    };
    // Each case starts with an acceptable ok.txt, so an empty target shows that the whole archive
    // was judged before the first write. In the nested case the path goes down two folders and up
    // three, ending beside the target.
    const QList<Case> cases = {
        {"parent", {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("../outside/evil.txt"), "x"}}},
        {"nested parent", {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("a/b/../../../outside/evil.txt"), "x"}}},
        {"backslashes", {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("..\\outside\\evil.txt"), "x"}}},
        {"absolute", {{QStringLiteral("ok.txt"), "ok"}, {outside + QStringLiteral("/evil.txt"), "x"}}},
        {"drive", {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("C:/outside/evil.txt"), "x"}}},
        {"link", {{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("out"), "../outside", true},
                  {QStringLiteral("out/evil.txt"), "x"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = Path(QStringLiteral("hostile.zip"));
        QFile::remove(archive);
        WriteRawArchive(archive, c.entries);
        try {
            UnzipFiles(archive, target, QStringLiteral("*.*"), QString());
            ADD_FAILURE() << "extracted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("не распакован"))) << e.message().toStdString();
        }
        EXPECT_TRUE(Tree(outside).isEmpty());
        EXPECT_TRUE(Tree(target).isEmpty()); // refused before anything was written
        // Checked separately because Tree lists files only and would not show a link to a folder.
        EXPECT_FALSE(QFileInfo(target + QStringLiteral("/out")).isSymLink());
    }

    // A link already in the target folder does not lead an item outside.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/out")));
    const QString archive = Path(QStringLiteral("through_link.zip"));
    // The item's name is harmless in itself; only the link found on disk would carry it outside,
    // so checking the name alone cannot catch this.
    WriteRawArchive(archive, {{QStringLiteral("out/evil.txt"), "x"}});
    EXPECT_THROW(UnzipFiles(archive, target, QStringLiteral("*.*"), QString()), Exception);
    EXPECT_TRUE(Tree(outside).isEmpty());
}

// A small archive must not fill the disk: the total and the packing ratio
// are limited (counted on the bytes really unpacked, whatever the headers
// say), and a refused archive leaves the target folder as it was.
TEST_F(ZipTest, OversizedAndBombArchivesAreRefusedWithoutWriting)
{
    const QString target = Path(QStringLiteral("target"));
    WriteFile(target + QStringLiteral("/keep.txt"), "kept");
    // 4 MiB of zeros deflate to a few kilobytes, which serves both the size and the ratio cases.
    const QByteArray zeros(4 << 20, '\0');
    TUnzipLimits small;
    // This is 1048576 bytes, the number expected in the messages below.
    small.maxUnpackedBytes = 1 << 20;
    TUnzipLimits tightRatio;
    // Lowers only the amount exempt from the ratio check, to 1 MiB, so the 4 MiB of zeros come
    // under the default ratio.
    tightRatio.ratioFreeBytes = 1 << 20;
    // In the first case each item of 600000 bytes fits the limit and only their sum of 1200000
    // exceeds it. The second claims 10 bytes but unpacks to 4194304 and is reported as damaged;
    // the third claims 4294967040 for a single byte and is refused for size. Items named keep.txt
    // would replace the file already in the target.
    const struct
    {
        const char *what;
        TUnzipLimits limits;
        std::function<void(const QString &)> write;
        QString why;
    } cases[] = {
        {"over the total", small,
         [&](const QString &a) { WriteRawArchive(a, {{QStringLiteral("a.bin"), Binary(600000)},
                                                     {QStringLiteral("b.bin"), Binary(600000)}}); },
         QStringLiteral("больше 1048576 байт")},
        {"headers claim little", small,
         [&](const QString &a) { WriteLyingArchive(a, QStringLiteral("keep.txt"), zeros, 10); },
         QStringLiteral("повреждён")},
        {"headers claim much", small,
         [&](const QString &a) { WriteLyingArchive(a, QStringLiteral("keep.txt"), "x", 0xFFFFFF00u); },
         QStringLiteral("больше 1048576 байт")},
        {"packed too tightly", tightRatio,
         [&](const QString &a) { WriteRawArchive(a, {{QStringLiteral("keep.txt"), zeros}}); },
         QStringLiteral("сжат подозрительно сильно")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so the defaults are back before the next case and for
        // the unpacking after the loop.
        LimitsScope limits(c.limits);
        const QString archive = Path(QStringLiteral("bomb.zip"));
        QFile::remove(archive);
        c.write(archive);
        try {
            UnzipFiles(archive, target, QStringLiteral("*.*"), QString());
            ADD_FAILURE() << "extracted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(c.why)) << e.message().toStdString();
        }
        EXPECT_EQ(Tree(target), (QMap<QString, QByteArray>{{QStringLiteral("keep.txt"), "kept"}}));
        // Unlike Tree this also sees folders, so a leftover staging folder would fail the test.
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("keep.txt")});
    }

    // The default limits take an ordinary backup of zeros-heavy pages.
    const QString archive = Path(QStringLiteral("pages.zip"));
    // The same kind of archive that the lowered ratio exemption refused; here it must be taken and
    // replace the kept file.
    WriteRawArchive(archive, {{QStringLiteral("keep.txt"), zeros}});
    UnzipFiles(archive, target, QStringLiteral("*.*"), QString());
    EXPECT_EQ(ReadFile(target + QStringLiteral("/keep.txt")), zeros);
}

// A damaged later item leaves the files that earlier items would replace as
// they were: the archive is taken whole or not at all.
TEST_F(ZipTest, DamagedLaterItemReplacesNothing)
{
    const QString source = Path(QStringLiteral("src"));
    WriteFile(source + QStringLiteral("/a.bin"), Binary(70000));
    // Base64 turns the 90000 bytes into 120000 characters carrying six bits each, so this item
    // really gets compressed.
    WriteFile(source + QStringLiteral("/b.bin"), Binary(90000).toBase64());
    const QString archive = Path(QStringLiteral("two.zip"));
    ZipFiles(archive, source, QStringLiteral("*.*"), QString(), false);
    QByteArray bytes = ReadFile(archive);
    // The last bytes of b.bin's data lie just before the central directory.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    // Also catches -1 for a signature not found, before the offset is used to index the bytes.
    ASSERT_GT(central, 100);
    // XOR with a nonzero value is certain to change the byte, whatever it was.
    bytes[central - 20] = char(bytes.at(central - 20) ^ 0x55);
    WriteFile(archive, bytes);

    const QString target = Path(QStringLiteral("target"));
    WriteFile(target + QStringLiteral("/a.bin"), "old a");
    WriteFile(target + QStringLiteral("/b.bin"), "old b");
    try {
        UnzipFiles(archive, target, QStringLiteral("*.*"), QString());
        ADD_FAILURE() << "extracted";
    } catch (const Exception &e) {
        // The error has to name b.bin, the damaged item, and not a.bin, whose data are sound.
        EXPECT_TRUE(e.message().contains(QStringLiteral("b.bin"))) << e.message().toStdString();
    }
    EXPECT_EQ(Tree(target), (QMap<QString, QByteArray>{{QStringLiteral("a.bin"), "old a"},
                                                      {QStringLiteral("b.bin"), "old b"}}));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

    // Sound, the same archive replaces both, and no staging folder stays.
    ZipFiles(archive, source, QStringLiteral("*.*"), QString(), false);
    UnzipFiles(archive, target, QStringLiteral("*.*"), QString());
    // Compares contents with the source, so both old files must have been replaced.
    EXPECT_EQ(Tree(target), Tree(source));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(ZipTest, MissingBrokenAndUnreadableInputs)
{
    // A name that does not exist: an empty file appears, nothing is extracted.
    const QString missing = Path(QStringLiteral("missing.zip"));
    EXPECT_EQ(UnzipFiles(missing, Path(QStringLiteral("out")), QStringLiteral("*.*"), QString()), QString());
    EXPECT_TRUE(QFileInfo::exists(missing));

    const QString broken = Path(QStringLiteral("broken.zip"));
    WriteFile(broken, "this is not a zip archive at all");
    try {
        UnzipFiles(broken, Path(QStringLiteral("out")), QStringLiteral("*.*"), QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("повреждён"))) << e.message().toStdString();
    }

    // A central directory entry whose extra field claims more bytes than the
    // directory holds is refused before the zip reader walks it.
    const QString longExtra = Path(QStringLiteral("long_extra.zip"));
    WriteRawArchive(longExtra, {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"}});
    QByteArray bytes = ReadFile(longExtra);
    const qsizetype entry = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(entry, 0);
    // Offsets 30 and 31 of a central directory header hold the extra field's length, low byte
    // first, so the entry now claims 65535 bytes.
    bytes[entry + 30] = char(0xff);
    bytes[entry + 31] = char(0xff);
    WriteFile(longExtra, bytes);
    EXPECT_THROW(ZipItemNames(longExtra), Exception);
    EXPECT_THROW(UnzipFiles(longExtra, Path(QStringLiteral("out")), QStringLiteral("*.*"), QString()), Exception);

    // A file that cannot be packed names itself; an older archive stays.
    const QString archive = Path(QStringLiteral("list.zip"));
    // Not a zip at all, so finding the same text afterwards shows that the file was neither
    // rewritten nor added to.
    WriteFile(archive, "previous archive");
    WriteFile(Path(QStringLiteral("here.txt")), "here");
    try {
        // The good file comes first, so the failure arrives with one acceptable item already in
        // the list.
        ZipFileList(archive, {Path(QStringLiteral("here.txt")), Path(QStringLiteral("gone.txt"))}, QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка при обработке gone.txt"));
    }
    EXPECT_EQ(ReadFile(archive), QByteArray("previous archive"));
    // No partial output may stay beside the archive after a failure.
    EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral(".part")));
}

TEST_F(ZipTest, ProgressIsTakenOverAndCanCancel)
{
    WriteFile(Path(QStringLiteral("in/a.bin")), Binary(200 * 1024));
    WriteFile(Path(QStringLiteral("in/b.txt")), "b");
    TArchiveProgress handler;
    // The slot receives the address of the variable, so handlers assigned to it later are used
    // without registering again.
    SetArchiveProgressSlot(&handler);
    QStringList captions;
    QList<int> percents;
    bool slotClearedWhileRunning = true;
    handler = [&](const QString &caption, int count, int percent, bool &) {
        EXPECT_EQ(count, 0);
        captions << caption;
        percents << percent;
        // While an item is reported, the registered variable must be empty, since the running
        // operation has taken the callable over. The end report, known by its empty caption, is
        // exempt. Joining with the previous value keeps a single failure from being overwritten by
        // later calls.
        slotClearedWhileRunning = slotClearedWhileRunning && (caption.isEmpty() || !handler);
    };
    const QString archive = Path(QStringLiteral("p.zip"));
    ZipFiles(archive, Path(QStringLiteral("in")), QStringLiteral("*.*"), QString(), false);
    EXPECT_TRUE(slotClearedWhileRunning);
    EXPECT_TRUE(bool(handler)); // given back
    EXPECT_TRUE(captions.contains(QStringLiteral("Добавление  a.bin")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Добавление  b.txt")));
    EXPECT_EQ(captions.last(), QString()); // the end report
    EXPECT_TRUE(percents.contains(100));

    captions.clear();
    UnzipFiles(archive, Path(QStringLiteral("out")), QStringLiteral("*.*"), QString());
    EXPECT_TRUE(captions.contains(QStringLiteral("Inflating")));
    EXPECT_EQ(captions.last(), QString());

    // Cancel stops packing silently and leaves the old archive in place.
    const QByteArray before = ReadFile(archive);
    // Asks to cancel at every report with a caption and leaves the end report alone.
    handler = [](const QString &caption, int, int, bool &cancel) { cancel = !caption.isEmpty(); };
    // Cancelling surfaces as EAbort, distinct from the Exception texts checked for real failures.
    EXPECT_THROW(ZipFiles(archive, Path(QStringLiteral("in")), QStringLiteral("*.*"), QString(), false), EAbort);
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_TRUE(bool(handler));
    // The handler is a local variable, so the slot must stop pointing at it before the test
    // returns.
    SetArchiveProgressSlot(nullptr);
}

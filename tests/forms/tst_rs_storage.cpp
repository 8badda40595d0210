/*
 * Checks the settings storage first in memory and then through its registry-like key file. The
 * memory tests drive a TrsStorage with no data object: path resolving, sections, conversions
 * between value kinds and the Base64 helpers. The fixture tests point the registry folder at a
 * temporary directory, write through one storage, let Close or destruction save it, and load the
 * same key into a new storage, so that the checks see what survived the file. The last tests cover
 * the sealing of listed values and the user key kept in the same folder. Key, path, options,
 * encryption id and key list act on a load only if they are set before it.
 */
#include "../common/scripted_dialogs.h"
#include "rs_reg_data.h"
#include "rs_storage.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "test_print.h"

#include <gtest/gtest.h>

namespace {

// Runs f and accepts only a TrsException of the KeyValue kind whose message names the wanted type;
// kind is the word put into that message, such as "boolean" or "float". An exception of an
// unrelated type is not caught here and fails the calling test.
void expectKeyValueError(const std::function<void()> &f, const QString &kind)
{
    try {
        f();
        // FAIL returns from this helper only, so the calling test still runs its remaining checks.
        FAIL() << "no error";
    } catch (const TrsException &e) {
        EXPECT_EQ(e.kind(), TrsException::KeyValue);
        EXPECT_EQ(e.message(), QStringLiteral("TrsStorage get key value error: Can't read value as %1 type.").arg(kind));
    }
}

} // namespace

TEST(TrsStorage, PathsCreateSectionsAndIgnoreCase)
{
    TrsStorage s;
    // No section is created beforehand: the write itself makes Config.
    s.WriteString(QStringLiteral("\\Config\\Version"), QStringLiteral("1.6"));
    EXPECT_EQ(s.ReadString(QStringLiteral("\\CONFIG\\version"), QString()), QStringLiteral("1.6"));
    EXPECT_EQ(s.ReadString(QStringLiteral("/config/Version"), QString()), QString()); // value names split at "\" only
    // Without a leading "\" a path starts at the root section, which is still empty here, so it
    // reaches the same value.
    EXPECT_EQ(s.ReadString(QStringLiteral("config\\Version"), QString()), QStringLiteral("1.6"));

    // relative and absolute paths under a root section
    s.SetRootSection(QStringLiteral("A\\B"));
    // With the root section at A\B the bare name lands in \A\B\X, while the leading "\" of the
    // next write bypasses the root section. The two values 5 and 7 must stay apart.
    s.WriteInteger(QStringLiteral("X"), 5);
    s.WriteInteger(QStringLiteral("\\X"), 7);
    EXPECT_EQ(s.ReadInteger(QStringLiteral("\\A\\B\\X"), 0), 5);
    EXPECT_EQ(s.ReadInteger(QStringLiteral("\\X"), 0), 7);
    EXPECT_EQ(s.ReadInteger(QStringLiteral("X"), 0), 5);

    // value names may hold "/" and "."
    s.WriteString(QStringLiteral("Grid.Columns/1"), QStringLiteral("v"));
    EXPECT_TRUE(s.ValueExists(QStringLiteral("\\a\\b\\grid.columns/1")));

    // an absent value gives the default and makes nothing
    s.SetRootSection(QString());
    // OpenSection does not create what it is asked for, so its false on the next line shows that
    // the read with a default left no section Nope behind. The root section is emptied first
    // because OpenSection looks below it.
    EXPECT_EQ(s.ReadInteger(QStringLiteral("\\Nope\\Value"), 42), 42);
    EXPECT_FALSE(s.OpenSection(QStringLiteral("Nope")));

    // an empty name inside a path names nothing
    s.WriteString(QStringLiteral("\\Config\\\\Bad\\V"), QStringLiteral("x"));
    s.WriteString(QStringLiteral("\\Config/\\V"), QStringLiteral("x"));
    EXPECT_FALSE(s.ValueExists(QStringLiteral("\\Config\\Bad\\V")));
    EXPECT_EQ(s.ReadString(QStringLiteral("\\Config\\\\Bad\\V"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(TrsStorage, OpenAndCloseSectionKeepRootSection)
{
    TrsStorage s;
    // One call makes all three nested levels, with no value in any of them.
    s.CreateSection(QStringLiteral("A\\B\\C"));
    EXPECT_TRUE(s.OpenSection(QStringLiteral("a")));
    EXPECT_TRUE(s.OpenSection(QStringLiteral("B")));
    // The root section is kept as the caller spelled it: "a" stays small although the section was
    // created as "A".
    EXPECT_EQ(s.RootSection(), QStringLiteral("a\\B"));
    EXPECT_TRUE(s.CloseSection());
    EXPECT_EQ(s.RootSection(), QStringLiteral("a"));
    EXPECT_TRUE(s.CloseSection());
    EXPECT_EQ(s.RootSection(), QString());
    // At the top there is nothing left to close, which is reported by false and not by an
    // exception.
    EXPECT_FALSE(s.CloseSection());
}

TEST(TrsStorage, EraseSectionDropsSubtreeOnly)
{
    TrsStorage s;
    s.WriteString(QStringLiteral("\\Config\\Version"), QStringLiteral("1"));
    s.WriteString(QStringLiteral("\\Config\\Sub\\Deep\\V"), QStringLiteral("2"));
    // Configure begins with the same letters as Config. Erasing by bare text prefix would take it
    // along, so the match has to end at a section boundary.
    s.WriteString(QStringLiteral("\\Configure\\V"), QStringLiteral("3"));
    s.WriteString(QStringLiteral("\\Top"), QStringLiteral("4"));
    s.EraseSection(QStringLiteral("\\Config"));
    EXPECT_FALSE(s.ValueExists(QStringLiteral("\\Config\\Version")));
    EXPECT_FALSE(s.ValueExists(QStringLiteral("\\Config\\Sub\\Deep\\V")));
    EXPECT_EQ(s.ReadString(QStringLiteral("\\Configure\\V"), QString()), QStringLiteral("3"));
    EXPECT_EQ(s.ReadString(QStringLiteral("\\Top"), QString()), QStringLiteral("4"));
    s.SetRootSection(QString());
    // The earlier checks show only that the values are gone; this one shows that the section
    // itself went with them.
    EXPECT_FALSE(s.OpenSection(QStringLiteral("Config")));
}

TEST(TrsStorage, ConversionTable)
{
    TrsStorage s;
    // Each value is written as one kind and read as others below. The defaults passed to the reads
    // differ from the expected results, so a value that went missing could not pass for a
    // converted one.
    s.WriteString(QStringLiteral("s12"), QStringLiteral("12"));
    s.WriteString(QStringLiteral("letters"), QStringLiteral("abc"));
    s.WriteString(QStringLiteral("true"), QStringLiteral("tRuE"));
    s.WriteDateTime(QStringLiteral("dt"), TDateTime(45000.75));
    s.WriteFloat(QStringLiteral("half"), 2.5);
    s.WriteBool(QStringLiteral("b"), true);
    s.WritePoint(QStringLiteral("p"), QPoint(3, -4));
    s.WriteInt64(QStringLiteral("i64"), (qint64(1) << 32) + 7);
    s.WriteBinary(QStringLiteral("bin"), QByteArray("abc"));
    // A currency is held as a whole number of ten-thousandths: 123456 stands for 12.3456, as the
    // reads at the end of this test show.
    s.WriteValue(QStringLiteral("cur"), TrsValue::FromCurrency(123456));

    EXPECT_EQ(s.ReadInteger(QStringLiteral("s12"), 0), 12);
    EXPECT_DOUBLE_EQ(s.ReadFloat(QStringLiteral("s12"), 0), 12.0);
    // There are two kinds of failure. Text may be read as a number, so bad digits raise
    // EConvertError; a conversion the storage does not offer, or text that is no boolean, raises
    // the KeyValue error instead.
    EXPECT_THROW(s.ReadInteger(QStringLiteral("letters"), 0), EConvertError);
    EXPECT_TRUE(s.ReadBool(QStringLiteral("true"), false));
    expectKeyValueError([&] { s.ReadBool(QStringLiteral("letters"), false); }, QStringLiteral("boolean"));

    expectKeyValueError([&] { s.ReadFloat(QStringLiteral("dt"), 0); }, QStringLiteral("float"));
    // 45000.75 is nearer to 45001 than to 45000, so the time of day can push the result to the
    // next day. A date may be read as an integer, yet reading it as a float is refused.
    EXPECT_EQ(s.ReadInteger(QStringLiteral("dt"), 0), 45001); // nearest whole day
    EXPECT_EQ(s.ReadInteger(QStringLiteral("half"), 0), 2);   // halves to even
    EXPECT_EQ(s.ReadString(QStringLiteral("half"), QString()), QStringLiteral("2.5"));

    EXPECT_EQ(s.ReadInteger(QStringLiteral("b"), 0), 1);
    EXPECT_EQ(s.ReadString(QStringLiteral("b"), QString()), QStringLiteral("True"));
    expectKeyValueError([&] { s.ReadFloat(QStringLiteral("b"), 0); }, QStringLiteral("float"));

    EXPECT_EQ(s.ReadString(QStringLiteral("p"), QString()), QStringLiteral("(3,-4)"));
    expectKeyValueError([&] { s.ReadInteger(QStringLiteral("p"), 0); }, QStringLiteral("integer"));

    // The stored number is 4294967296 + 7; the upper half is cut off without an error and 7
    // remains.
    EXPECT_EQ(s.ReadInteger(QStringLiteral("i64"), 0), 7); // low 32 bits
    EXPECT_EQ(s.ReadInt64(QStringLiteral("i64"), 0), (qint64(1) << 32) + 7);

    EXPECT_EQ(s.ReadString(QStringLiteral("bin"), QString()), QStringLiteral("abc"));
    expectKeyValueError([&] { s.ReadInteger(QStringLiteral("bin"), 0); }, QStringLiteral("integer"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_EQ(s.ReadBinaryData(QStringLiteral("bin"), buffer), 3);
    // A value that is not binary gives a count of 0 here, where the typed reads would throw or
    // convert.
    EXPECT_EQ(s.ReadBinaryData(QStringLiteral("s12"), buffer), 0);

    EXPECT_DOUBLE_EQ(s.ReadFloat(QStringLiteral("cur"), 0), 12.3456);
    // The integer read works on the amount, 12.3456, and not on the stored 123456.
    EXPECT_EQ(s.ReadInteger(QStringLiteral("cur"), 0), 12);
    EXPECT_EQ(s.ReadString(QStringLiteral("cur"), QString()), QStringLiteral("12.3456"));
}

TEST(TrsStorage, Base64WithoutPadding)
{
    // Two bytes would normally encode to "YWI="; the trailing "=" is left off, and the decoder
    // accepts only that shorter form.
    EXPECT_EQ(rsBase64Encode(QByteArray("ab")), QByteArray("YWI"));
    EXPECT_EQ(rsBase64Encode(QByteArray("a")), QByteArray("YQ"));
    EXPECT_EQ(rsBase64Decode(QByteArray("YWI")), QByteArray("ab"));
    // Five characters are one full group of four and one left over. A single character carries 6
    // bits, less than a byte, so the whole text is refused and not just its tail.
    EXPECT_TRUE(rsBase64Decode(QByteArray("YWJjZ")).isEmpty()); // length leaves 1
    EXPECT_TRUE(rsBase64Decode(QByteArray("YWI=")).isEmpty());  // padding is refused
    // "-" belongs to the URL variant of the alphabet, not to the standard one. As with the other
    // refusals, the result is an empty array.
    EXPECT_TRUE(rsBase64Decode(QByteArray("Y-I")).isEmpty());
}

// Gives each test a registry folder of its own, so neither key files nor the user key pass from
// one test to another.
class TrsRegDataTest : public ::testing::Test
{
protected:
    void SetUp() override { rsSetRegistryFolder(dir.path()); }
    // Runs before the member dir is destroyed, so the setting does not outlive the directory it
    // names.
    void TearDown() override { rsSetRegistryFolder(QString()); }

    // A storage on the test key, loaded.
    std::unique_ptr<TrsStorage> open(TrsStorageOptions options = soSaveOnClose)
    {
        auto storage = std::make_unique<TrsStorage>();
        // The data object gets its storage at construction, and no test deletes it by hand. It
        // must know its root key and path before Open, which reads from the file they lead to.
        auto *data = new TrsRegData(storage.get());
        data->SetRootKey(rkCurrentUser);
        // The outer "\" signs are trimmed by SetRootPath, and the Cyrillic part makes each fixture
        // test pass through non-ASCII key names.
        data->SetRootPath(QStringLiteral("\\Software\\Tellarn\\Корвел 3\\user\\TFormTestMDI\\"));
        storage->SetStorageData(data);
        storage->SetOptions(options);
        storage->Open();
        return storage;
    }
    // Gives the key file as text, for checks on what was really written. The cast relies on the
    // TrsRegData set in open(), and the text is current only after the storage has saved, so
    // callers close it first.
    QString fileText(TrsStorage &s)
    {
        QFile f(static_cast<TrsRegData *>(s.StorageData())->KeyFileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
};

TEST_F(TrsRegDataTest, RoundTripKeepsTheStoreRules)
{
    {
        auto s = open();
        s->WriteBool(QStringLiteral("\\Config\\Flag"), true);
        s->WriteValue(QStringLiteral("Money"), TrsValue::FromCurrency(123456));
        // A null text is written as an empty one. It must come back as a present value of the
        // string type, which the read below with the default "d" tells apart from a missing value.
        s->WriteString(QStringLiteral("Empty"), QString());
        s->WriteString(QStringLiteral("Lines"), QStringLiteral("a\r\nb=c%\r\n"));
        s->WriteFloat(QStringLiteral("DateBegin.Date"), 45000.5);
        s->WriteDateTime(QStringLiteral("Dt"), TDateTime(45000.25));
        s->WritePoint(QStringLiteral("P"), QPoint(-1, 2));
        s->WriteInt64(QStringLiteral("Big"), -5000000000LL);
        // Four bytes that begin like a two-byte type tag (07 00). Saved typed values are ten bytes
        // long, so the length alone keeps these as plain bytes.
        s->WriteBinary(QStringLiteral("Bin"), QByteArray("\x07\x00zz", 4));
        // Lines in the file have the form name=kind:data, so a name that itself begins with "="
        // and ends in a blank would be split wrongly if it were written as it is.
        s->WriteString(QStringLiteral("=odd name "), QStringLiteral("x"));
        s->WriteValue(QStringLiteral("Nothing"), TrsValue());
        s->CreateSection(QStringLiteral("\\EmptySection"));
        // Close does the saving, because open() sets soSaveOnClose; the file is read only after
        // it.
        s->Close();
        const QString text = fileText(*s);
        // True is saved as -1, all bits set. That is why the loaded value reads as -1, while a
        // boolean still in memory reads as 1 in the conversion test.
        EXPECT_TRUE(text.contains(QStringLiteral("Flag=dword:ffffffff")));
        // Ten bytes: the tag 05 00, then 123456 = 0x1E240 in eight bytes, lowest first, which
        // gives 40 e2 01 and five zero bytes.
        EXPECT_TRUE(text.contains(QStringLiteral("Money=hex:050040e2010000000000")));
        EXPECT_TRUE(text.contains(QStringLiteral("Empty=sz:\n")));
        EXPECT_FALSE(text.contains(QStringLiteral("Nothing")));
        EXPECT_FALSE(text.contains(QStringLiteral("EmptySection")));
    }
    auto s = open();
    const TrsValue *flag = s->ReadValue(QStringLiteral("\\Config\\Flag"));
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->type, rvInteger); // booleans come back as integers
    EXPECT_EQ(s->ReadInteger(QStringLiteral("\\Config\\Flag"), 0), -1);
    EXPECT_TRUE(s->ReadBool(QStringLiteral("\\Config\\Flag"), false));

    const TrsValue *money = s->ReadValue(QStringLiteral("Money"));
    ASSERT_TRUE(money);
    EXPECT_EQ(money->type, rvFloat); // a currency comes back as a float
    EXPECT_DOUBLE_EQ(money->PayloadDouble(), 12.3456);

    EXPECT_EQ(s->ReadValue(QStringLiteral("Empty"))->type, rvString);
    EXPECT_EQ(s->ReadString(QStringLiteral("Empty"), QStringLiteral("d")), QString());
    // Line breaks, "=" and "%" inside the text survive the file; only the line break at its end is
    // lost.
    EXPECT_EQ(s->ReadString(QStringLiteral("Lines"), QString()), QStringLiteral("a\r\nb=c%")); // trimmed
    EXPECT_DOUBLE_EQ(s->ReadFloat(QStringLiteral("DateBegin.Date"), 0), 45000.5);
    EXPECT_EQ(s->ReadValue(QStringLiteral("Dt"))->type, rvDateTime);
    EXPECT_EQ(s->ReadString(QStringLiteral("P"), QString()), QStringLiteral("(-1,2)"));
    EXPECT_EQ(s->ReadInt64(QStringLiteral("Big"), 0), -5000000000LL);
    // ten bytes whose tag is not a typed kind stay bytes; so do other lengths
    EXPECT_EQ(s->ReadValue(QStringLiteral("Bin"))->type, rvBinary);
    EXPECT_EQ(s->ReadString(QStringLiteral("=odd name "), QString()), QStringLiteral("x"));
    s->SetRootSection(QString());
    EXPECT_FALSE(s->OpenSection(QStringLiteral("EmptySection")));
}

TEST_F(TrsRegDataTest, TenByteValueWithOtherTagAndForeignLines)
{
    {
        auto s = open();
        s->WriteString(QStringLiteral("Keep"), QStringLiteral("1"));
        s->Close();
    }
    auto first = open();
    const QString fileName = static_cast<TrsRegData *>(first->StorageData())->KeyFileName();
    // The storage saves when it is destroyed and saving rewrites the whole key, so it has to be
    // gone before foreign lines are appended, or it would wipe them out.
    first.reset();
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The first line holds ten bytes, the length of a typed value, but with tag 7. The nameless
    // line and the unknown kind qword must be skipped without stopping the load, which the two
    // lines after them prove.
    f.write("Seven=hex:07000100000000000000\n"
            "=sz:default value\n"
            "Qword=qword:01\n"
            "Twelve=sz: 12\n"
            "Word=sz:abc\n");
    f.close();
    auto s = open();
    EXPECT_EQ(s->ReadValue(QStringLiteral("Seven"))->type, rvBinary);
    EXPECT_FALSE(s->ValueExists(QString()));
    EXPECT_FALSE(s->ValueExists(QStringLiteral("Qword")));
    // The blank after "sz:" does not hinder the conversion to a number.
    EXPECT_EQ(s->ReadInteger(QStringLiteral("Twelve"), 0), 12);
    EXPECT_THROW(s->ReadInteger(QStringLiteral("Word"), 0), EConvertError);
}

TEST_F(TrsRegDataTest, SaveReplacesTheWholeKey)
{
    {
        // This block has no Close: leaving the scope destroys the storage, and that saves it.
        auto s = open();
        s->WriteString(QStringLiteral("\\Config\\Version"), QStringLiteral("1.5"));
        s->WriteString(QStringLiteral("\\Config\\Sub\\V"), QStringLiteral("x"));
        s->WriteString(QStringLiteral("Top"), QStringLiteral("t"));
    }
    {
        auto s = open();
        EXPECT_EQ(s->ReadString(QStringLiteral("\\Config\\Sub\\V"), QString()), QStringLiteral("x"));
        // If saving only added or updated entries, the erased section and the deleted value would
        // be back at the next load.
        s->EraseSection(QStringLiteral("\\Config"));
        s->DeleteValue(QStringLiteral("Top"));
        s->WriteString(QStringLiteral("New"), QStringLiteral("n"));
    }
    auto s = open();
    s->SetRootSection(QString());
    EXPECT_FALSE(s->OpenSection(QStringLiteral("Config")));
    EXPECT_FALSE(s->ValueExists(QStringLiteral("Top")));
    EXPECT_EQ(s->ReadString(QStringLiteral("New"), QString()), QStringLiteral("n"));
}

TEST_F(TrsRegDataTest, EmptySectionsOnlyWithTheOption)
{
    {
        auto s = open(soSaveOnClose | soSaveEmptySection);
        // Neither section holds a value, so only soSaveEmptySection brings them into the file. The
        // storage opened below lacks the option and still sees them: it matters for saving, not
        // for loading.
        s->CreateSection(QStringLiteral("\\Empty\\Inner"));
    }
    auto s = open();
    EXPECT_TRUE(s->OpenSection(QStringLiteral("Empty")));
    EXPECT_TRUE(s->OpenSection(QStringLiteral("Inner")));
}

TEST_F(TrsRegDataTest, RootPathAndKeyFileStayInsideTheStore)
{
    TrsRegData data;
    // Leading and trailing separators of both kinds are stripped; the one between A and B stays.
    data.SetRootPath(QStringLiteral("//\\A\\B\\//"));
    EXPECT_EQ(data.RootPath(), QStringLiteral("A\\B"));
    // Names made of dots must not climb out of the registry folder or make hidden files, so they
    // may not appear as they are in the file path. With no root key set, the path starts at
    // HKEY_LOCAL_MACHINE.
    data.SetRootPath(QStringLiteral("Software\\..\\..\\x/../.hidden"));
    const QString file = data.KeyFileName();
    EXPECT_TRUE(file.startsWith(dir.path() + QStringLiteral("/HKEY_LOCAL_MACHINE/"))) << file.toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("/../")));
    EXPECT_FALSE(file.contains(QStringLiteral("/.hidden")));
    // Without a root path there is no key file, and the empty name says so.
    data.SetRootPath(QString());
    EXPECT_TRUE(data.KeyFileName().isEmpty());
}

TEST_F(TrsRegDataTest, KeysIgnoreLetterCase)
{
    {
        auto s = open();
        s->WriteInteger(QStringLiteral("A"), 1);
    }
    // Built by hand because open() fixes the spelling of the path. Here Latin and Cyrillic letters
    // differ in case and the outer "\" signs are missing, yet the same file must be found.
    TrsStorage s;
    auto *data = new TrsRegData(&s);
    data->SetRootKey(rkCurrentUser);
    data->SetRootPath(QStringLiteral("software\\TELLARN\\корвел 3\\USER\\tformtestmdi"));
    s.SetStorageData(data);
    s.Open();
    EXPECT_EQ(s.ReadInteger(QStringLiteral("A"), 0), 1);
}

TEST_F(TrsRegDataTest, ListedKeysNeverReachTheFilePlain)
{
    {
        auto s = open();
        s->SetEncryptId(0x1234567);
        // The list takes names with or without the leading "\". The loading half below swaps the
        // two forms to show that they mean the same value.
        s->SetEncryptKeys({QStringLiteral("Login\\Password"), QStringLiteral("\\Login\\Port")});
        s->WriteString(QStringLiteral("\\Login\\Password"), QStringLiteral("masterkey"));
        s->WriteInteger(QStringLiteral("\\Login\\Port"), 3050);
        s->Close();
        // memory keeps the plain values
        EXPECT_EQ(s->ReadString(QStringLiteral("\\Login\\Password"), QString()), QStringLiteral("masterkey"));
        const QString text = fileText(*s);
        EXPECT_FALSE(text.contains(QStringLiteral("masterkey")));
        // A number is sealed too, so its type no longer shows in the file.
        EXPECT_FALSE(text.contains(QStringLiteral("Port=dword")));
        EXPECT_EQ(QFile(static_cast<TrsRegData *>(s->StorageData())->KeyFileName()).permissions()
                      & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
    // open() has already loaded the key before the id and the list are known, so the listed values
    // are still sealed at this point; the Load below reads them again with both in place.
    auto s = open();
    s->SetEncryptId(0x1234567);
    s->SetEncryptKeys({QStringLiteral("\\Login\\Password"), QStringLiteral("Login\\Port")});
    s->Load();
    EXPECT_EQ(s->ReadString(QStringLiteral("\\Login\\Password"), QString()), QStringLiteral("masterkey"));
    // The type tag is sealed together with the data, so the port returns as an integer and not as
    // text.
    EXPECT_EQ(s->ReadValue(QStringLiteral("\\Login\\Port"))->type, rvInteger);
    EXPECT_EQ(s->ReadInteger(QStringLiteral("\\Login\\Port"), 0), 3050);
}

// One text stored twice is stored differently; a value of the first form (no
// nonce) is still read, a changed one is not taken for a value.
TEST_F(TrsRegDataTest, EveryListedValueGetsItsOwnNonce)
{
    const QString key = QStringLiteral("\\Login\\Password");
    // EncryptValue replaces the value in memory by its sealed text, which ReadString then hands
    // out. No data object or file is involved, only the id and the user secret.
    const auto sealed = [&](const QString &plain) {
        TrsStorage storage;
        storage.SetEncryptId(0x1234567);
        storage.WriteString(key, plain);
        storage.EncryptValue(key);
        return storage.ReadString(key, QString());
    };
    // The reverse way, in a fresh storage with the same id. If DecryptValue does not accept the
    // text, it leaves the value as it was, so the caller gets its input back.
    const auto opened = [&](const QString &stored) {
        TrsStorage storage;
        storage.SetEncryptId(0x1234567);
        storage.WriteString(key, stored);
        storage.DecryptValue(key);
        return storage.ReadString(key, QString());
    };
    const QString first = sealed(QStringLiteral("masterkey"));
    const QString second = sealed(QStringLiteral("masterkey"));
    EXPECT_NE(first, second);
    EXPECT_EQ(opened(first), QStringLiteral("masterkey"));
    EXPECT_EQ(opened(second), QStringLiteral("masterkey"));
    QString changed = first;
    // Swaps one character for another letter of the Base64 alphabet, so the text still decodes and
    // only its content is altered. The test for "A" makes sure the character really changes.
    changed[5] = changed[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(opened(changed), changed);

    // The first form: tag and text mixed with SHA-256 of secret, id and block number.
    QByteArray old(2, '\0');
    qToLittleEndian(quint16(rvString), old.data());
    old += QByteArrayLiteral("masterkey");
    QByteArray stream;
    // Each block yields 32 bytes. Two tag bytes and the nine letters of the text make 11, so one
    // block is enough here; the counter matters for longer values.
    for (quint32 block = 0; stream.size() < old.size(); ++block) {
        char id[4];
        char counter[4];
        qToLittleEndian(qint32(0x1234567), id);
        qToLittleEndian(block, counter);
        stream += QCryptographicHash::hash(rsUserSecret() + QByteArray(id, 4) + QByteArray(counter, 4),
                                           QCryptographicHash::Sha256);
    }
    for (qsizetype i = 0; i < old.size(); ++i)
        old[i] = char(old[i] ^ stream[i]);
    EXPECT_EQ(opened(QString::fromLatin1(rsBase64Encode(old))), QStringLiteral("masterkey"));
}

// A damaged key is not silently replaced: it is kept aside and the user is
// told that what it protected is lost.
TEST_F(TrsRegDataTest, ADamagedUserKeyIsKeptAsideAndTheUserIsTold)
{
    const QString keyFile = dir.filePath(QStringLiteral("secret.key"));
    // The second pass, with an empty file, shows that an empty key counts as damaged and not as
    // missing.
    for (const QByteArray &damaged : {QByteArrayLiteral("short"), QByteArray()}) {
        {
            QFile file(keyFile);
            // WriteOnly truncates the file, so the second pass also removes the good key that the
            // first one left. The inner scope closes the file before the key is read.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        ScriptedDialogs dialogs;
        SetUserDialogs(&dialogs);
        const QByteArray secret = rsUserSecret();
        EXPECT_EQ(secret.size(), 32);
        EXPECT_EQ(rsUserSecret(), secret) << "the new key stays";
        // Taken back before the ASSERT lines, since one of them may leave the test early and
        // destroy dialogs while it is still registered.
        SetUserDialogs(nullptr);
        // The first pass has already taken the name ending in ".damaged"; the second must not
        // overwrite that copy, so it gets ".damaged.1".
        const QString aside = damaged.isEmpty() ? keyFile + QStringLiteral(".damaged.1")
                                                : keyFile + QStringLiteral(".damaged");
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        // rsUserSecret was called twice, but only the call that replaced the key may tell the
        // user.
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0],
                  QStringLiteral("Предупреждение: Ключ пользователя ") + keyFile
                      + QStringLiteral(" повреждён и заменён новым: сохранённые пароли утеряны, их нужно ввести"
                                       " заново. Повреждённый файл сохранён как ")
                      + aside);
    }
}

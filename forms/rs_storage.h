#pragma once

#include "fw_errors.h"
#include "fw_types.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <vector>

// Type tag of a stored value. The numbers are part of the stored format (the
// ten-byte typed values carry them), so they never change.
enum TrsValueType : quint16 {
    rvEmpty = 0,
    rvString = 1,
    rvBinary = 2,
    rvInteger = 3,
    rvFloat = 4,
    rvCurrency = 5,
    rvDateTime = 6,
    rvBoolean = 7,
    rvPoint = 8,
    rvInt64 = 9,
};

enum TrsStorageOption { soSaveOnClose = 0x1, soSaveEmptySection = 0x2 };
Q_DECLARE_FLAGS(TrsStorageOptions, TrsStorageOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TrsStorageOptions)

// Error of the property storage: a prefix naming the kind, a blank, the detail.
class TrsException : public Exception
{
public:
    enum Kind { KeyValue, XmlParser, StorageLibrary };
    TrsException(Kind kind, const QString &detail);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A text that does not parse as the number asked for.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// One stored value: its tag and payload. Texts live in `text`, byte strings
// in `bytes`, every other kind in the eight payload bytes (little-endian
// integers, IEEE doubles; a point is x then y).
struct TrsValue
{
    TrsValueType type = rvEmpty;
    QString text;
    QByteArray bytes;
    std::array<char, 8> data{};

    static TrsValue FromString(const QString &value);
    static TrsValue FromBinary(const QByteArray &value);
    static TrsValue FromInteger(qint32 value);
    static TrsValue FromFloat(double value);
    static TrsValue FromCurrency(qint64 scaled);
    static TrsValue FromDateTime(double days);
    static TrsValue FromBool(bool value);
    static TrsValue FromPoint(const QPoint &value);
    static TrsValue FromInt64(qint64 value);
    // Empty and null give rvEmpty; integers of 32 bits and less rvInteger; 64-bit
    // integers rvInt64; floats rvFloat; dates rvDateTime; booleans rvBoolean;
    // byte arrays rvBinary; anything else its text.
    static TrsValue FromVariant(const QVariant &value);

    qint64 PayloadInt64() const;
    double PayloadDouble() const;
    QPoint PayloadPoint() const;

    // Conversions of a stored value to the kind asked for. Incompatible kinds
    // raise TrsException; texts that are not numbers raise EConvertError.
    double AsFloat() const;
    qint64 AsInt64() const;
    qint32 AsInteger() const;
    QString AsString() const;
    bool AsBool() const;
    QVariant AsVariant() const;
};

class TrsStorage;

// Back end that moves a whole storage tree between memory and its medium.
class TrsStorageData : public QObject
{
    Q_OBJECT

public:
    explicit TrsStorageData(QObject *owner = nullptr);
    ~TrsStorageData() override;

    TrsStorage *Storage() const { return m_storage; }

    // Events around the whole read and write.
    std::function<void(TrsStorageData *)> OnBeforeLoad, OnAfterLoad, OnBeforeSave, OnAfterSave;

    void Load();
    void Save();

protected:
    virtual void ReadData() {}
    virtual void WriteData() {}

private:
    friend class TrsStorage;
    QPointer<TrsStorage> m_storage;
};

// An in-memory tree of sections with named, typed values, addressed by
// backslash paths. All reads and writes go to the tree; the medium is touched
// only by Load and Save.
class TrsStorage : public QObject
{
    Q_OBJECT

public:
    struct Section
    {
        int id = 0;
        int parent = 0;
        QString name;
    };
    struct Value
    {
        int section = 0;
        QString name;
        TrsValue value;
    };

    explicit TrsStorage(QObject *owner = nullptr);
    ~TrsStorage() override;

    bool Active() const { return m_active; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    qint32 EncryptId() const { return m_encryptId; }
    void SetEncryptId(qint32 value) { m_encryptId = value; }
    const QStringList &EncryptKeys() const { return m_encryptKeys; }
    void SetEncryptKeys(const QStringList &keys);
    void AddEncryptKey(const QString &key);

    QString RootSection() const { return m_rootSection; }
    void SetRootSection(const QString &path);

    TrsStorageData *StorageData() const { return m_data; }
    void SetStorageData(TrsStorageData *data);

    TrsStorageOptions Options() const { return m_options; }
    void SetOptions(TrsStorageOptions options) { m_options = options; }

    std::function<void(TrsStorage *)> OnBeforeLoad, OnAfterLoad, OnBeforeSave, OnAfterSave;
    // When set, replace the built-in protection of one listed key.
    std::function<void(TrsStorage *, const QString &key)> OnEncryptKey, OnDecryptKey;

    void Load();
    void Save();
    void Clear();

    bool ValueExists(const QString &path);
    QString ReadString(const QString &path, const QString &def);
    qint32 ReadInteger(const QString &path, qint32 def);
    qint64 ReadInt64(const QString &path, qint64 def);
    double ReadFloat(const QString &path, double def);
    bool ReadBool(const QString &path, bool def);
    QVariant ReadVariant(const QString &path, const QVariant &def = QVariant());
    // Appends the bytes of an rvBinary value; returns their count (0 when the
    // value is absent or of another kind).
    qint64 ReadBinaryData(const QString &path, QIODevice &stream);
    // The stored value, or nullptr when absent.
    const TrsValue *ReadValue(const QString &path);

    void WriteString(const QString &path, const QString &value);
    void WriteInteger(const QString &path, qint32 value);
    void WriteFloat(const QString &path, double value);
    void WriteBool(const QString &path, bool value);
    void WriteDateTime(const QString &path, TDateTime value);
    void WriteInt64(const QString &path, qint64 value);
    void WritePoint(const QString &path, const QPoint &value);
    void WriteBinary(const QString &path, const QByteArray &value);
    void WriteBinaryData(const QString &path, QIODevice &stream);
    void WriteVariant(const QString &path, const QVariant &value);
    void WriteValue(const QString &path, const TrsValue &value);

    void DeleteValue(const QString &path);
    void EraseSection(const QString &sectionPath);
    bool CreateSection(const QString &sectionPath);
    bool OpenSection(const QString &name);
    bool CloseSection();
    // Index of the value in the value table or -1; with create, the missing
    // sections and an rvEmpty value are made.
    int FindValue(const QString &path, bool create);

    // Enumeration for back ends: index ranges of the current section's values
    // and child sections (false when there are none), and records by index.
    bool GetSectionValues(int &first, int &last) const;
    bool GetChildSections(int &first, int &last) const;
    const Value *ValueAt(int index) const;
    const Section *SectionAt(int index) const;
    int CurrentSectionId() const { return m_current; }

    void EncryptValue(const QString &key);
    void DecryptValue(const QString &key);
    static qint32 MakeEncryptId();

private:
    friend class TrsStorageData;

    // Section id named by a section path, or -1.
    int ResolveSection(const QString &path, bool create, bool fromRoot = false);
    int FindChild(int parent, const QString &name, bool create);
    int SectionIndex(int id) const;
    bool SplitValuePath(const QString &path, int &section, QString &name, bool create);
    void EraseSubtree(int id);
    void ProtectKeys(bool encrypt);

    bool m_active = false;
    qint32 m_encryptId = 0;
    QStringList m_encryptKeys;
    QString m_rootSection;
    QPointer<TrsStorageData> m_data;
    TrsStorageOptions m_options = soSaveOnClose;
    std::vector<Section> m_sections; // sorted by parent, then name
    std::vector<Value> m_values;     // sorted by section, then name
    int m_counter = 0;
    int m_current = 0;
};

// Base of components that use a storage.
class TrsStorageClient : public QObject
{
    Q_OBJECT

public:
    explicit TrsStorageClient(QObject *owner = nullptr) : QObject(owner) {}
    TrsStorage *Storage() const { return m_storage; }
    virtual void SetStorage(TrsStorage *storage) { m_storage = storage; }

private:
    QPointer<TrsStorage> m_storage;
};

// Base64 without "=" padding; decoding refuses anything else with an empty result.
QByteArray rsBase64Encode(const QByteArray &data);
QByteArray rsBase64Decode(const QByteArray &text);

// Secret of the current user that protects listed keys: kept in its own
// owner-only file in the given folder, made on first use.
void rsSetSecretFolder(const QString &folder);
QByteArray rsUserSecret();

// Case-insensitive (ASCII letters) ordinal comparison of names.
int rsCompareNames(const QString &a, const QString &b);

#pragma once

#include "rs_storage.h"

// Predefined roots of the per-user typed store. Each root is a folder of its
// own below the store's folder.
enum TrsRegRootKey {
    rkClassesRoot,
    rkCurrentUser,
    rkLocalMachine,
    rkUsers,
    rkPerformanceData,
    rkCurrentConfig,
    rkDynData,
};

// Back end of the property storage: keeps the whole section tree of one
// storage under one key of a typed key-value store of our own. A key is one
// UTF-8 text file below the store's folder (the key path made into folders and
// a file name); each section is a "[\path]" header and each value a line
// "name=kind:data" with the kinds "sz" (text), "dword" (32-bit word, hex) and
// "hex" (bytes). Floats, currencies, dates, points and 64-bit integers are ten
// bytes: the 16-bit type tag then the eight payload bytes, all little-endian.
// Saving replaces the whole key.
class TrsRegData : public TrsStorageData
{
    Q_OBJECT

public:
    explicit TrsRegData(QObject *owner = nullptr);
    ~TrsRegData() override;

    TrsRegRootKey RootKey() const { return m_rootKey; }
    void SetRootKey(TrsRegRootKey key) { m_rootKey = key; }
    QString RootPath() const { return m_rootPath; }
    // Leading and trailing separators are dropped.
    void SetRootPath(const QString &path);

    // The file that holds RootKey\RootPath (empty when RootPath is empty).
    QString KeyFileName() const;

protected:
    void ReadData() override;
    void WriteData() override;

private:
    TrsRegRootKey m_rootKey = rkLocalMachine;
    QString m_rootPath;
};

// Folder of the store (the user's configuration folder unless set; tests point
// it at a temporary folder). The secret that protects listed values lives there too.
void rsSetRegistryFolder(const QString &folder);
QString rsRegistryFolder();

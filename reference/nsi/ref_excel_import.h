#pragma once

// Import templates: records of any registered domain class loaded from the
// first worksheet of an ".xls" workbook or from a DBF table, column or field
// to property path, with an optional key that keeps out duplicates.

#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"
#include "nsi/ref_nsi.h"

#include <QStringList>

class TpdExcelImport;
class TpdExcelImportLineList;

class TpdExcelImportLine : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdExcelImportLine, TPDObject)
    Q_PROPERTY(TObjectID ExcelImportId READ ExcelImportId WRITE SetExcelImportId)
    Q_PROPERTY(TpdExcelImport *ExcelImport READ ExcelImport)
    Q_PROPERTY(QString PropName READ PropName WRITE SetPropName)
    Q_PROPERTY(int MainProp READ MainProp WRITE SetMainProp)
    Q_PROPERTY(int NumColumn READ NumColumn WRITE SetNumColumn)
    Q_PROPERTY(QString NameColumn READ NameColumn WRITE SetNameColumn)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Экспорт из Excel - линии"); }

    TObjectID ExcelImportId() const;
    void SetExcelImportId(TObjectID value);
    TpdExcelImport *ExcelImport();
    QString PropName() const { return m_propName; }
    void SetPropName(const QString &value) { SetStringValue(m_propName, value); }
    int MainProp() const { return m_mainProp; }
    void SetMainProp(int value) { SetIntegerValue(m_mainProp, value); }
    int NumColumn() const { return m_numColumn; }
    void SetNumColumn(int value) { SetIntegerValue(m_numColumn, value); }
    QString NameColumn() const { return m_nameColumn; }
    void SetNameColumn(const QString &value) { SetStringValue(m_nameColumn, value); }

protected:
    TpdExcelImportLine() = default;

private:
    TpdExcelImport *m_import = nullptr;
    TObjectID m_importId;
    QString m_propName;
    int m_mainProp = 0;
    int m_numColumn = 0;
    QString m_nameColumn;
};

class TpdExcelImportLineList : public TTypedPDList<TpdExcelImportLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdExcelImportLineList, TPDList)

protected:
    TpdExcelImportLineList() = default;
};

class TpdExcelImport : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdExcelImport, TPDObject)
    Q_PROPERTY(TpdExcelImportLineList *Lines READ Lines)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString PdName READ PdName WRITE SetPdName)
    Q_PROPERTY(int IgnoreFirst READ IgnoreFirst WRITE SetIgnoreFirst)
    Q_PROPERTY(int IgnoreLast READ IgnoreLast WRITE SetIgnoreLast)
    Q_PROPERTY(int IsDbf READ IsDbf WRITE SetIsDbf)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Экспорт из Excel"); }
    static int GetTreeNodeID() { return 6061; }

    // The lines of the template, read on first use.
    TpdExcelImportLineList *Lines();
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString PdName() const { return m_pdName; }
    void SetPdName(const QString &value) { SetStringValue(m_pdName, value); }
    int IgnoreFirst() const { return m_ignoreFirst; }
    void SetIgnoreFirst(int value) { SetIntegerValue(m_ignoreFirst, value); }
    int IgnoreLast() const { return m_ignoreLast; }
    void SetIgnoreLast(int value) { SetIntegerValue(m_ignoreLast, value); }
    int IsDbf() const { return m_isDbf; }
    void SetIsDbf(int value) { SetIntegerValue(m_isDbf, value); }

    // The lines go before their template.
    void Delete() override;
    QString GetDisplayText() const override { return m_name; }

    // Loads the first worksheet of an ".xls" workbook: new objects of PdName
    // under owner (the template's session when none). A row whose key finds
    // an object is skipped; existing objects are never changed. An error
    // takes back what the run saved.
    void ImportExcelFile(const QString &fileName, TFWObject *owner = nullptr, int param = 0);
    // Loads every record of a DBF table; new objects go into target when one
    // is given. A record that cannot be filled is written to log, or the user
    // is asked whether to go on: "No" drops it and commits what came before.
    void ImportDbfFile(const QString &fileName, TPDList *target = nullptr, QStringList *log = nullptr, int param = 0);

protected:
    TpdExcelImport() = default;

private:
    const TPDClass *TargetClass() const;
    TpdExcelImportLineList *m_lines = nullptr;
    QString m_name;
    QString m_info;
    QString m_pdName;
    int m_ignoreFirst = 0;
    int m_ignoreLast = 0;
    int m_isDbf = 0;
};

class TpdExcelImportList : public TTypedPDList<TpdExcelImport>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdExcelImportList, TPDList)

protected:
    TpdExcelImportList() = default;
};

class TdmExcelImport : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmExcelImport)

public:
    QString GetTableName() override { return QStringLiteral("excel_import"); }
    QString GetIDFieldName() override { return QStringLiteral("excel_import_id"); }

protected:
    explicit TdmExcelImport(TDMSession *session);
};

class TdmExcelImportLine : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmExcelImportLine)

public:
    QString GetTableName() override { return QStringLiteral("excel_import_line"); }
    QString GetIDFieldName() override { return QStringLiteral("excel_import_line_id"); }

protected:
    explicit TdmExcelImportLine(TDMSession *session);
};

// The text of a DBF table by the code page its header names: 866 or 1251,
// Windows-1251 when it names none.
QString DecodeDbfText(const QByteArray &bytes, int codePage);
// The code page a DBF header's language mark names (866, 1251), 0 for none.
int DbfCodePage(const QString &shapelibCodePage);

// The classes, mappers and tables. Safe to call again.
void RegisterExcelImport();

#pragma once

// Descriptions of domain classes: each published property with its caption,
// type, the column and table its mapper stores it in and, for the record under
// a list's cursor, its value and the grid column that shows it. Built in
// memory for the information window of a list; nothing is stored.

#include "fw_dm.h"
#include "fw_typed_pdlist.h"

class TDataSet;
class TGridView;

class TpdKorvelInfo : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKorvelInfo, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString DBName READ DBName WRITE SetDBName)
    Q_PROPERTY(QString DBTableName READ DBTableName WRITE SetDBTableName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString PropType READ PropType WRITE SetPropType)
    Q_PROPERTY(QString PropValue READ PropValue WRITE SetPropValue)
    Q_PROPERTY(QString GridColumn READ GridColumn WRITE SetGridColumn)
    Q_PROPERTY(QString GridBand READ GridBand WRITE SetGridBand)
    Q_PROPERTY(bool FoundInForm READ FoundInForm WRITE SetFoundInForm)
    Q_PROPERTY(bool PropClass READ PropClass WRITE SetPropClass)
    Q_PROPERTY(bool IsDataset READ IsDataset WRITE SetIsDataset)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Корвел3-описание пд-объектов"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    QString DBName() const { return m_dbName; }
    void SetDBName(const QString &value) { m_dbName = value; }
    QString DBTableName() const { return m_dbTableName; }
    void SetDBTableName(const QString &value) { m_dbTableName = value; }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { m_info = value; }
    QString PropType() const { return m_propType; }
    void SetPropType(const QString &value) { m_propType = value; }
    QString PropValue() const { return m_propValue; }
    void SetPropValue(const QString &value) { m_propValue = value; }
    QString GridColumn() const { return m_gridColumn; }
    void SetGridColumn(const QString &value) { m_gridColumn = value; }
    QString GridBand() const { return m_gridBand; }
    void SetGridBand(const QString &value) { m_gridBand = value; }
    bool FoundInForm() const { return m_foundInForm; }
    void SetFoundInForm(bool value) { m_foundInForm = value; }
    bool PropClass() const { return m_propClass; }
    void SetPropClass(bool value) { m_propClass = value; }
    bool IsDataset() const { return m_isDataset; }
    void SetIsDataset(bool value) { m_isDataset = value; }

protected:
    TpdKorvelInfo() = default;

private:
    QString m_name;
    QString m_dbName;
    QString m_dbTableName;
    QString m_info;
    QString m_propType;
    QString m_propValue;
    QString m_gridColumn;
    QString m_gridBand;
    bool m_foundInForm = false;
    bool m_propClass = false;
    bool m_isDataset = false;
};

class TpdKorvelInfoList : public TTypedPDList<TpdKorvelInfo>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKorvelInfoList, TPDList)

public:
    // The description of a class (none: an empty list) in the session; the
    // values, extra dataset rows and grid captions come from the grid's
    // dataset and columns, or from the dataset alone.
    static TpdKorvelInfoList *CreateForClass(TDMSession *session, const TPDClass *pdClass, TGridView *grid);
    static TpdKorvelInfoList *CreateForClass(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset);

protected:
    TpdKorvelInfoList() = default;
};

// The name a description gives a property's type ("String", "TObjectID", "TpdOrg").
QString KorvelPropTypeName(const char *typeName);

void RegisterShellClassInfo();

#pragma once

// The fields of a document class that entry formulas may use, and the values
// of those fields stored for a posted document. One record class carries
// both: read from the entry-field settings file it describes a field, stored
// in wire_doc_detail it holds a field's value for one document or line.
//
// The settings file of a process is REPORTS_FOLDER + "Wire\Wire" + the
// process's document class + ".xml":
//   <root><wire PDSClass="..."><doc><field NamePD=".." IsObject="true|false"
//   TableName=".." PropType=".."/>...</doc><lines>...</lines></wire></root>
// Without it the older text form (the same path without ".xml") is read: a
// title line, then "_aDocFields_:" and "_aLinesFields_:" sections of names.

#include "accounts/fin_wire_nsi.h"
#include "fw_typed_pdlist.h"
#include "processes/fin_process.h"
#include "sql/sql_object3.h"

class TXmlNode;

class TpdWireDocDetail : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdWireDocDetail, TPDObject)
    Q_PROPERTY(TObjectID DocInID READ DocInID WRITE SetDocInID)
    Q_PROPERTY(TObjectID DocLineInID READ DocLineInID WRITE SetDocLineInID)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(QString DocInfo READ DocInfo WRITE SetDocInfo)
    Q_PROPERTY(QString NamePd READ NamePd WRITE SetNamePd)
    Q_PROPERTY(QString FValue READ FValue WRITE SetFValue)
    Q_PROPERTY(TObjectID WireNsiId READ WireNsiId WRITE SetWireNsiId)
    Q_PROPERTY(TpdWireNsi *Wirensi READ Wirensi)
    Q_PROPERTY(TObjectID NsiIdIn READ NsiIdIn WRITE SetNsiIdIn)
    Q_PROPERTY(TObjectID FlowProcessInId READ FlowProcessInId WRITE SetFlowProcessInId)
    Q_PROPERTY(TpdFinProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(TObjectID WireId READ WireId WRITE SetWireId)
    Q_PROPERTY(QString PropType READ PropType WRITE SetPropType)
    Q_PROPERTY(bool IsObject READ IsObject WRITE SetIsObject)
    Q_PROPERTY(QString Choosed READ Choosed WRITE SetChoosed)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Хрень для проводок"); }
    static int GetTreeNodeID() { return 1245; }

    TObjectID DocInID() const { return m_docInId; }
    void SetDocInID(TObjectID value) { SetIDValue(m_docInId, value); }
    TObjectID DocLineInID() const { return m_docLineInId; }
    void SetDocLineInID(TObjectID value) { SetIDValue(m_docLineInId, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    QString DocInfo() const { return m_docInfo; }
    void SetDocInfo(const QString &value) { SetStringValue(m_docInfo, value); }
    QString NamePd() const { return m_namePd; }
    void SetNamePd(const QString &value) { SetStringValue(m_namePd, value); }
    QString FValue() const { return m_fValue; }
    void SetFValue(const QString &value) { SetStringValue(m_fValue, value); }
    TObjectID WireNsiId() const { return ObjectIDDef(m_wireNsi, m_wireNsiId); }
    void SetWireNsiId(TObjectID value) { SetRefIDValue(SyncRefID(m_wireNsiId, m_wireNsi), m_wireNsi, value); }
    TpdWireNsi *Wirensi() { return GetRefObject(m_wireNsi, m_wireNsiId); }
    TObjectID NsiIdIn() const { return m_nsiIdIn; }
    void SetNsiIdIn(TObjectID value) { SetIDValue(m_nsiIdIn, value); }
    TObjectID FlowProcessInId() const { return ObjectIDDef(m_process, m_processId); }
    void SetFlowProcessInId(TObjectID value) { SetRefIDValue(SyncRefID(m_processId, m_process), m_process, value); }
    TpdFinProcessIn *FlowProcessIn() { return GetRefObject(m_process, m_processId); }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }

    // Kept in memory only.
    TObjectID WireId() const { return m_wireId; }
    void SetWireId(TObjectID value) { SetIDValue(m_wireId, value); }
    QString PropType() const { return m_propType; }
    void SetPropType(const QString &value) { SetStringValue(m_propType, value); }
    bool IsObject() const { return m_isObject; }
    void SetIsObject(bool value) { SetBooleanValue(m_isObject, value); }
    QString Choosed() const { return m_choosed; }
    void SetChoosed(const QString &value) { SetStringValue(m_choosed, value); }

protected:
    TpdWireDocDetail() = default;

private:
    TObjectID m_docInId;
    TObjectID m_docLineInId;
    TObjectID m_currencyId;
    QString m_docInfo;
    QString m_namePd;
    QString m_fValue;
    TObjectID m_wireNsiId;
    TpdWireNsi *m_wireNsi = nullptr;
    TObjectID m_nsiIdIn;
    TObjectID m_processId;
    TpdFinProcessIn *m_process = nullptr;
    QString m_tableName;
    TObjectID m_wireId;
    QString m_propType;
    bool m_isObject = false;
    QString m_choosed;
};

// Which fields a settings file lists.
enum TWireFieldKind
{
    wfkDocument = 0,
    wfkLines = 1
};

class TpdWireDocDetailList : public TTypedPDList<TpdWireDocDetail>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWireDocDetailList, TPDList)

public:
    // The field descriptions of the process's settings file (in memory only):
    // document fields numbered 0, 1, ..., line fields 10000, 10001, ...;
    // from the older text file, each numbered by its line. An XML file that
    // cannot be read gives none; a missing text file raises the file error.
    static TpdWireDocDetailList *CreateFromSettings(TDMSession *session, int kind, TObjectID processId);

protected:
    TpdWireDocDetailList() = default;
};

// The settings file of a document class: REPORTS_FOLDER + "Wire\Wire" +
// class + ".xml" (the text form without ".xml").
QString WireSettingsFileName(const QString &pdsClass);
QString WireSettingsTextFileName(const QString &pdsClass);

// The reference a picked field puts into a formula cell: "[" + name + "]"
// for a document field, "[." + name + "]" for a line field, the first "*"
// of that text dropped.
QString WireFieldReference(const QString &name, bool lineField);

// The settings document of the path (from the store in packed mode); nil
// when it cannot be parsed or brings a document type declaration.
TXmlNode LoadWireSettingsDocument(const QString &path);

// The "IsObject" attribute: "true"/"false" in any case, or a number that is
// not 0; anything else is false.
bool WireSettingsBoolean(const QString &text);

// One field of a settings file as the editor writes it (IsObject "true" for
// a field of type TObjectID).
struct TWireSettingField
{
    QString namePd;
    bool isObject = false;
    QString tableName;
    QString propType;
};

// Writes the settings file of a document class through a temporary file, so
// a failed write leaves the old one whole; then the older text file, if
// any, is renamed with "_del" appended (deleted when it cannot be). Raises
// when the XML file cannot be written.
void SaveWireSettings(const QString &pdsClass, const QList<TWireSettingField> &docFields,
                      const QList<TWireSettingField> &lineFields);

class TdmDireDocDetail : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmDireDocDetail)

public:
    QString GetTableName() override { return QStringLiteral("wire_doc_detail"); }
    QString GetIDFieldName() override { return QStringLiteral("wire_doc_detail_id"); }

protected:
    explicit TdmDireDocDetail(TDMSession *session);
};

void RegisterWireDocDetails();
void UnregisterWireDocDetails();

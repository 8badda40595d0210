#pragma once

#include "fw_typed_pdlist.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

#include <QString>
#include <QStringList>

// Record states: per task-tree node number, the named states that records of
// reference books and journals can be in, with the flags that forbid
// deleting, editing, copying or changing the state of such a record. The
// flags mean "forbidden" only at the value 1.
class TpdCondition : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdCondition, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)
    Q_PROPERTY(QString Code READ Code WRITE SetCode)
    Q_PROPERTY(TPickObject *TypeCondition READ TypeCondition)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(int IsAuto READ IsAuto WRITE SetIsAuto)
    Q_PROPERTY(int IsBlocked READ IsBlocked WRITE SetIsBlocked)
    Q_PROPERTY(int IsCanDel READ IsCanDel WRITE SetIsCanDel)
    Q_PROPERTY(int IsCanOpen READ IsCanOpen WRITE SetIsCanOpen)
    Q_PROPERTY(int IsTreeAdmin READ IsTreeAdmin WRITE SetIsTreeAdmin)
    Q_PROPERTY(int IconIndex READ IconIndex WRITE SetIconIndex)

public:
    static QString GetClassCaption() { return QStringLiteral("Состояния"); }

    // Kinds of state (TypeCondition.ValueIndex) and of record (TypeObject.ValueIndex).
    enum
    {
        tcNone = 0,
        tcDeleted = 1,
        tcInserted = 2,
        tcCopied = 3,
        tcImported = 4,
        tcPrinted = 5,
        tcExported = 6
    };
    enum
    {
        toDocument = 0,
        toDocumentLine = 1,
        toReference = 2
    };
    static QStringList TypeConditionNames();
    static QStringList TypeObjectNames();

    // The first state a record of the node's book receives when inserted,
    // imported or copied (named queries "CreateForNsiInsert", "...Import",
    // "...Copy" of flow_condition, variable "TreeNum"); null when the node has
    // none. The result stays owned by the session.
    static TpdCondition *GetForNsiInsert(TDMSession *session, int treeNum);
    static TpdCondition *GetForNsiImport(TDMSession *session, int treeNum);
    static TpdCondition *GetForNsiCopy(TDMSession *session, int treeNum);

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    int TreeNum() const { return m_treeNum; }
    void SetTreeNum(int value) { SetIntegerValue(m_treeNum, value); }
    QString Code() const { return m_code; }
    void SetCode(const QString &value) { SetStringValue(m_code, value); }
    TPickObject *TypeCondition();
    TPickObject *TypeObject();
    int IsAuto() const { return m_isAuto; }
    void SetIsAuto(int value) { SetIntegerValue(m_isAuto, value); }
    int IsBlocked() const { return m_isBlocked; }
    void SetIsBlocked(int value) { SetIntegerValue(m_isBlocked, value); }
    int IsCanDel() const { return m_isCanDel; }
    void SetIsCanDel(int value) { SetIntegerValue(m_isCanDel, value); }
    int IsCanOpen() const { return m_isCanOpen; }
    void SetIsCanOpen(int value) { SetIntegerValue(m_isCanOpen, value); }
    int IsTreeAdmin() const { return m_isTreeAdmin; }
    void SetIsTreeAdmin(int value) { SetIntegerValue(m_isTreeAdmin, value); }
    int IconIndex() const { return m_iconIndex; }
    void SetIconIndex(int value) { SetIntegerValue(m_iconIndex, value); }

    // What the flags allow a record in this state.
    bool AllowsDelete() const { return m_isCanDel != 1; }
    bool AllowsEdit() const { return m_isCanOpen != 1 && m_isBlocked != 1; }
    bool AllowsCopy() const { return m_isBlocked != 1; }
    bool AllowsStateChange() const { return m_isBlocked != 1; }

protected:
    TpdCondition() = default;

private:
    static TpdCondition *FirstOfQuery(TDMSession *session, int treeNum, const QString &queryName);

    QString m_name;
    int m_treeNum = 0;
    QString m_code;
    TPickObject *m_typeCondition = nullptr;
    TPickObject *m_typeObject = nullptr;
    int m_isAuto = 0;
    int m_isBlocked = 0;
    int m_isCanDel = 0;
    int m_isCanOpen = 0;
    int m_isTreeAdmin = 0;
    int m_iconIndex = 0;
};

// Titles and texts of the refusals the lists show as tray messages.
extern const QString StateDeleteTitle;   // "Удаление"
extern const QString StateDeleteRefused; // "Удаление запрещено"
extern const QString StateEditTitle;     // "Редактирование"
extern const QString StateEditRefused;   // "Редактирование запрещено"
extern const QString StateCopyTitle;     // "Копирование"
extern const QString StateCopyRefused;   // "Копирование запрещено"
extern const QString StateChangeTitle;   // "Изменение состояния"
extern const QString StateChangeRefused; // "Изменение состояния запрещено"

class TpdConditionList : public TTypedPDList<TpdCondition>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdConditionList, TPDList)

protected:
    TpdConditionList() = default;
};

class TdmFlowCondition : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowCondition)

public:
    QString GetTableName() override { return QStringLiteral("flow_condition"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_condition_id"); }

protected:
    explicit TdmFlowCondition(TDMSession *session);
};

// A picture of the task-tree nodes. The picture is kept as the bytes of an
// image file (any format Qt reads); assigning one copies it.
class TpdIcon : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdIcon, TPDObject)
    Q_PROPERTY(QByteArray Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)

public:
    QByteArray Icon() const { return m_icon; }
    void SetIcon(const QByteArray &value);
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }

protected:
    TpdIcon() = default;

private:
    QByteArray m_icon;
    QString m_description;
};

class TpdIconList : public TTypedPDList<TpdIcon>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdIconList, TPDList)

protected:
    TpdIconList() = default;
};

class TSQLpdIcon : public TSQLObject
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdIcon)

public:
    QString GetTableName() override { return QStringLiteral("icon"); }
    QString GetIDFieldName() override { return QStringLiteral("icon_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdIcon(TDMSession *session) : TSQLObject(session) {}
    void OpenAll() override;
};

// The import register: one row per record an exchange import created.
class TpdSysExportFrom : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdSysExportFrom, TPDObject)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString OrgKod READ OrgKod WRITE SetOrgKod)
    Q_PROPERTY(double IdTo READ IdTo WRITE SetIdTo)
    Q_PROPERTY(double IdFrom READ IdFrom WRITE SetIdFrom)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(int RecType READ RecType WRITE SetRecType)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    QString OrgKod() const { return m_orgKod; }
    void SetOrgKod(const QString &value) { SetStringValue(m_orgKod, value); }
    double IdTo() const { return m_idTo; }
    void SetIdTo(double value) { SetFloatValue(m_idTo, value); }
    double IdFrom() const { return m_idFrom; }
    void SetIdFrom(double value) { SetFloatValue(m_idFrom, value); }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }
    int RecType() const { return m_recType; }
    void SetRecType(int value) { SetIntegerValue(m_recType, value); }

protected:
    TpdSysExportFrom() = default;

private:
    double m_num = 0;
    TDateTime m_dat;
    QString m_orgKod;
    double m_idTo = 0;
    double m_idFrom = 0;
    QString m_tableName;
    int m_recType = 0;
};

class TpdSysExportFromList : public TTypedPDList<TpdSysExportFrom>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdSysExportFromList, TPDList)

protected:
    TpdSysExportFromList() = default;
};

// The export register: per receiving organisation the number of its next
// export file and the time of the last export.
class TpdSysExportTo : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdSysExportTo, TPDObject)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(QString OrgKod READ OrgKod WRITE SetOrgKod)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    QString OrgKod() const { return m_orgKod; }
    void SetOrgKod(const QString &value) { SetStringValue(m_orgKod, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }

protected:
    TpdSysExportTo() = default;

private:
    double m_num = 0;
    QString m_orgKod;
    TDateTime m_dat;
};

class TpdSysExportToList : public TTypedPDList<TpdSysExportTo>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdSysExportToList, TPDList)

protected:
    TpdSysExportToList() = default;
};

class TdmSysExportFrom : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmSysExportFrom)

public:
    QString GetTableName() override { return QStringLiteral("sys_export_from"); }
    QString GetIDFieldName() override { return QStringLiteral("sys_export_from_id"); }

protected:
    explicit TdmSysExportFrom(TDMSession *session);
};

class TdmSysExportTo : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmSysExportTo)

public:
    QString GetTableName() override { return QStringLiteral("sys_export_to"); }
    QString GetIDFieldName() override { return QStringLiteral("sys_export_to_id"); }

protected:
    explicit TdmSysExportTo(TDMSession *session);
};

// Record kinds of the import register.
enum
{
    ImportedDocument = 0,
    ImportedReference = 1
};

// Whether a record may be deleted: true when no import created it; otherwise
// the user is asked (kind 1 "Запись используется при импорте. Удалить?",
// kind 0 "Документ был загружен. Удалить?") unless quiet, and on consent
// its register rows are deleted ("DeleteImported") in the session's
// transaction, which the caller commits together with the record's deletion.
bool CheckDeleteImported(TDMSession *session, const QString &tableName, int recType, bool quiet, TObjectID id);

// Registers the classes of record states, icons and the exchange registers,
// their mappers and their schema scripts.
void RegisterShellStates();

#pragma once

// The two small books of the support jobs: the kinds of work (each with the
// folder that keeps the attachments of its jobs) and the program products
// of the house the jobs are about.

#include "nsi/ref_nsi.h"
#include "sql/sql_object3.h"

// Task-tree numbers of the books.
constexpr int CrmIssueTypeBookNum = 20001;
constexpr int CrmProgramBookNum = 20003;

class TpdCrmIssueType : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdCrmIssueType, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int Def READ Def WRITE SetDef)
    Q_PROPERTY(QString Attachment READ Attachment WRITE SetAttachment)

public:
    static QString GetClassCaption() { return QString(); }
    static int GetTreeNodeID() { return CrmIssueTypeBookNum; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // 1 for the type a new job starts with.
    int Def() const { return m_def; }
    void SetDef(int value) { SetIntegerValue(m_def, value); }
    // The folder the attachments of the type's jobs are copied into.
    QString Attachment() const { return m_attachment; }
    void SetAttachment(const QString &value) { SetStringValue(m_attachment, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdCrmIssueType() = default;

private:
    QString m_name;
    QString m_info;
    int m_def = 0;
    QString m_attachment;
};

class TpdCrmIssueTypeList : public TTypedPDList<TpdCrmIssueType>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCrmIssueTypeList, TPDList)

protected:
    TpdCrmIssueTypeList() = default;
};

class TdmCrmIssueType : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmCrmIssueType)

protected:
    explicit TdmCrmIssueType(TDMSession *session);
};

class TpdCrmProgram : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdCrmProgram, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString Ver READ Ver WRITE SetVer)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(TDateTime DateTo READ DateTo WRITE SetDateTo)

public:
    static QString GetClassCaption() { return QStringLiteral("Программный продукт"); }
    static int GetTreeNodeID() { return CrmProgramBookNum; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    QString Ver() const { return m_ver; }
    void SetVer(const QString &value) { SetStringValue(m_ver, value); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    // The last day the product is offered for new jobs; empty for no end.
    TDateTime DateTo() const { return m_dateTo; }
    void SetDateTo(TDateTime value) { SetDateTimeValue(m_dateTo, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdCrmProgram() = default;

private:
    QString m_name;
    QString m_shortName;
    QString m_ver;
    QString m_description;
    TDateTime m_dateTo;
};

class TpdCrmProgramList : public TTypedPDList<TpdCrmProgram>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCrmProgramList, TPDList)

protected:
    TpdCrmProgramList() = default;
};

class TdmCrmProgram : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmCrmProgram)

protected:
    explicit TdmCrmProgram(TDMSession *session);
};

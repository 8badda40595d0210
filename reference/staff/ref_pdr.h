#pragma once

// Departments: units of an organisation (a branch, a shop, a cash desk),
// numbered uniquely across the table.

#include "org/ref_org.h"

class TpdPdr : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdPdr, TpdBaseNsi)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString NameFull READ NameFull WRITE SetNameFull)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(int IsFiscal READ IsFiscal WRITE SetIsFiscal)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Подразделение"); }
    static int GetTreeNodeID() { return 6002; }

    // A department with the first row whose upper-cased name equals the name
    // trimmed and upper-cased (identifier 0 when none).
    static TpdPdr *CreateByName(TDMSession *session, const QString &name);

    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString Name() const { return m_name; }
    // A department held as a reference loads the department of that key instead.
    void SetName(const QString &value) { SetStringValue(m_name, value, true); }
    int Num() const { return m_num; }
    void SetNum(int value) { SetIntegerValue(m_num, value); }
    QString Address() const { return m_address; }
    void SetAddress(const QString &value) { SetStringValue(m_address, value); }
    QString NameFull() const { return m_nameFull; }
    void SetNameFull(const QString &value) { SetStringValue(m_nameFull, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    int IsFiscal() const { return m_isFiscal; }
    void SetIsFiscal(int value) { SetIntegerValue(m_isFiscal, value); }

    // The first department of that number; true when found.
    bool LoadByNum(const QString &num);
    // Raises "Запись не уникальна." when another department has the number.
    void CheckNumUnique();

    QVariant GetKeyValue() const override { return QVariant(qint32(m_num)); }
    void SetKeyValue(const QVariant &value) override { SetNum(value.toInt()); }
    bool LoadByKeyValue(const QVariant &value) override;
    bool GetPropertyCaption(const QString &name, QString &caption) const override;
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdPdr() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    QString m_name;
    int m_num = 0;
    QString m_address;
    QString m_nameFull;
    QString m_rem;
    int m_isFiscal = 0;
};

class TpdPdrList : public TTypedPDList<TpdPdr>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPdrList, TPDList)

protected:
    TpdPdrList() = default;
};

class IDMPdr
{
public:
    virtual ~IDMPdr() = default;
    virtual void SelectByNum(const QString &num) = 0;
    virtual void SelectByName(const QString &name) = 0;
    // Whether a department other than id has the number.
    virtual bool NumExists(int num, TObjectID id) = 0;
};

class TSQLpdPdr : public TdmBaseNsi, public IDMPdr
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdPdr)

public:
    void SelectByNum(const QString &num) override;
    void SelectByName(const QString &name) override;
    bool NumExists(int num, TObjectID id) override;

protected:
    explicit TSQLpdPdr(TDMSession *session);
};

// Every department as identifier and name, sorted by name (the status
// bar's "Подразделение").
QList<QPair<TObjectID, QString>> DepartmentsByName(TDMSession *session);
// The identifier of the department of that name (CreateByName); 0 when none.
TObjectID FindDepartmentByName(TDMSession *session, const QString &name);

void RegisterPdr();

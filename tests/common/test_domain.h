#pragma once

// Small domain classes for the framework and storage contract tests: an
// organisation keyed by its code, an item with one property of every stored
// kind and a reference to an organisation, and a document with a line list.
// A storage under contract test stores these classes (tables "testorg",
// "testitem", "testdoc", "testline").

#include "fw_dm.h"
#include "fw_pdlist.h"

#include <QStringList>

#include <functional>

// Hooks of the test classes write here in the order they run.
QStringList &TestHookLog();

class TpdTestOrg : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTestOrg, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Организация"); }
    static int GetTreeNodeID() { return 6002; }

    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value, true); }
    QString Name() const { return m_name; }
    void SetName(const QString &value);

    QVariant GetKeyValue() const override { return Kod(); }
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;

    // Runs only on idle objects: counts the dependent updates a loader must not trigger.
    int nameSideEffects = 0;

protected:
    TpdTestOrg() = default;

private:
    // Kept as the reference books keep their codes.
    TCompactText m_kod;
    QString m_name;
};

class TpdTestItem : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTestItem, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)
    Q_PROPERTY(int Qty READ Qty WRITE SetQty)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdTestOrg *Org READ Org)
    Q_PROPERTY(TPickObject *State READ State)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double Amount() const { return m_amount; }
    void SetAmount(double value) { SetFloatValue(m_amount, value); }
    int Qty() const { return m_qty; }
    void SetQty(int value) { SetIntegerValue(m_qty, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    bool Flag() const { return m_flag; }
    void SetFlag(bool value) { SetBooleanValue(m_flag, value); }
    TObjectID OrgID() const { return m_orgID; }
    void SetOrgID(TObjectID value) { SetRefIDValue(m_orgID, m_org, value); }
    TpdTestOrg *Org() { return GetRefObject(m_org, m_orgID); }
    // "Черновик", "Принят", "Закрыт"; kept in no column, made on first use.
    TPickObject *State();

    void AfterSetID() override { TestHookLog() << QStringLiteral("AfterSetID ") + IDToStr(GetID()); }
    bool KeepOwner() const override { return keepOwner; }
    // A test's own check before a delete: a throw stops it midway.
    void BeforeDelete() override
    {
        if (beforeDelete)
            beforeDelete(this);
    }

    static inline bool keepOwner = false;
    static inline std::function<void(TpdTestItem *)> beforeDelete;

protected:
    TpdTestItem() = default;

private:
    QString m_kod;
    QString m_name;
    double m_amount = 0;
    int m_qty = 0;
    TDateTime m_dat;
    bool m_flag = false;
    TObjectID m_orgID;
    TpdTestOrg *m_org = nullptr;
    TPickObject *m_state = nullptr;
};

class TpdTestLine : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTestLine, TPDObject)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)

public:
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double Amount() const { return m_amount; }
    void SetAmount(double value) { SetFloatValue(m_amount, value); }

protected:
    TpdTestLine() = default;

private:
    TObjectID m_docID;
    QString m_name;
    double m_amount = 0;
};

class TpdTestLineList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTestLineList, TPDList)

public:
    TpdTestLine *Line(int index) { return static_cast<TpdTestLine *>(GetItem(index)); }

protected:
    TpdTestLineList() = default;
};

// A document keyed by its number; its lines are loaded on first use.
class TpdTestDoc : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTestDoc, TPDObject)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(TpdTestLineList *Lines READ Lines)

public:
    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    TpdTestLineList *Lines();

    QVariant GetKeyValue() const override { return m_num; }
    void SetKeyValue(const QVariant &value) override { SetNum(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;
    void Load(TObjectID id) override;
    // New lines get the document's identifier when it has one.
    void Save() override;

protected:
    TpdTestDoc() = default;

private:
    QString m_num;
    TpdTestLineList *m_lines = nullptr;
};

// Registers the mapper class dm for every test class with factory.
void RegisterTestClasses(TDMObjectFactory *factory, const TDMClass &dm);

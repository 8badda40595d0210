#pragma once

// The book of own organisations: which organisations of the organisation
// book are the user's own legal entities, with their per-entity defaults.

#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

class TpdMainOrg : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdMainOrg, TPDObject)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(int StorageNum READ StorageNum WRITE SetStorageNum)
    Q_PROPERTY(int UseNds READ UseNds WRITE SetUseNds)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(int TypeMessage READ TypeMessage WRITE SetTypeMessage)
    Q_PROPERTY(QString NumPrice READ NumPrice WRITE SetNumPrice)
    Q_PROPERTY(QString NumPriceOpt READ NumPriceOpt WRITE SetNumPriceOpt)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(int Dostavka READ Dostavka WRITE SetDostavka)
    Q_PROPERTY(int UseVed READ UseVed WRITE SetUseVed)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Справочник собственных организаций"); }
    static int GetTreeNodeID() { return 12086; }

    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    int StorageNum() const { return m_storageNum; }
    void SetStorageNum(int value) { SetIntegerValue(m_storageNum, value); }
    int UseNds() const { return m_useNds; }
    void SetUseNds(int value) { SetIntegerValue(m_useNds, value); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    int TypeMessage() const { return m_typeMessage; }
    void SetTypeMessage(int value) { SetIntegerValue(m_typeMessage, value); }
    // The name of a numbering sequence, kept as text: renaming the sequence
    // later leaves it as it was.
    QString NumPrice() const { return m_numPrice; }
    void SetNumPrice(const QString &value) { SetStringValue(m_numPrice, value); }
    QString NumPriceOpt() const { return m_numPriceOpt; }
    void SetNumPriceOpt(const QString &value) { SetStringValue(m_numPriceOpt, value); }
    double Course() const { return m_course; }
    void SetCourse(double value) { SetFloatValue(m_course, value); }
    int Dostavka() const { return m_dostavka; }
    void SetDostavka(int value) { SetIntegerValue(m_dostavka, value); }
    int UseVed() const { return m_useVed; }
    void SetUseVed(int value) { SetIntegerValue(m_useVed, value); }

    // Refuses a row without an organisation ("Организация не заполнена") and
    // one whose organisation another row names ("Запись не уникальна.").
    void CheckUnique();

protected:
    TpdMainOrg() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    int m_storageNum = 0;
    int m_useNds = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    int m_typeMessage = 0;
    QString m_numPrice;
    QString m_numPriceOpt;
    double m_course = 0;
    int m_dostavka = 0;
    int m_useVed = 0;
};

class TpdMainOrgList : public TTypedPDList<TpdMainOrg>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdMainOrgList, TPDList)

protected:
    TpdMainOrgList() = default;
};

class IDMMainOrg
{
public:
    virtual ~IDMMainOrg() = default;
    // No row names the organisation except the one of the given identifier.
    virtual bool IsOrgUnique(TObjectID ownId, TObjectID orgId) = 0;
};

class TdmMainOrg : public TSQLObject3, public IDMMainOrg
{
    Q_GADGET
    FW_DM_CLASS(TdmMainOrg)

public:
    QString GetTableName() override { return QStringLiteral("main_org"); }
    QString GetIDFieldName() override { return QStringLiteral("main_org_id"); }
    bool IsOrgUnique(TObjectID ownId, TObjectID orgId) override;

protected:
    explicit TdmMainOrg(TDMSession *session);
};

// Refusals of the own-organisation check.
inline const QString MainOrgNoOrgMessage = QStringLiteral("Организация не заполнена");
inline const QString MainOrgNotUniqueMessage = QStringLiteral("Запись не уникальна.");

// The class, its mapper, the table and the book's task-tree node; safe to call again.
void RegisterMainOrgBook();

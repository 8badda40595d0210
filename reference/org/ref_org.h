#pragma once

// Organisations (counterparties): the few fixed columns of table org, the
// groups they belong to (the organisation tree and its references) and the
// open set of typed parameters whose values describe them.

#include "geo/ref_geo.h"
#include "shell_session.h"
#include "shell_users.h"

class TpdOrgTreeList;
class TpdOrgTreeRefList;
class TpdOrgParamsList;
class TpdOrgParamsValuesList;
class TpdOrgList;
class TpdOrgBankAccList;
class TpdPeopleList;

// --- organisation tree ---

// A group of organisations: one node of the organisation tree.
class TpdOrgTree : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdOrgTree, TPDObject)
    Q_PROPERTY(TpdOrgTree *Parent READ Parent)
    Q_PROPERTY(TObjectID ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Code READ Code WRITE SetCode)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(TObjectID UserGroupsId READ UserGroupsId WRITE SetUserGroupsId)
    Q_PROPERTY(TpdUserGroup *UserGroups READ UserGroups)
    Q_PROPERTY(int SettAccount READ SettAccount WRITE SetSettAccount)
    Q_PROPERTY(int People READ People WRITE SetPeople)
    Q_PROPERTY(int Group READ Group WRITE SetGroup)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)

public:
    static int GetTreeNodeID() { return 6004; }
    // Kinds of group (TypeObject.ValueIndex); "Закрытые" is exclusive in the card.
    enum { tkNone = 0, tkAgents = 1, tkAvia = 2, tkBanks = 3, tkBuyers = 4, tkClosed = 5 };
    static QStringList TypeObjectNames();
    static int TypeObjectCode(int index);

    // The node without a parent; id 0 when there is none. The caller frees it.
    static TpdOrgTree *CreateRoot(TDMSession *session);
    // The node of that code; id 0 when there is none. The caller frees it.
    static TpdOrgTree *CreateByCode(TDMSession *session, int code);

    TpdOrgTree *Parent() { return GetRefObject(m_parent, m_parentID); }
    // The node owning the list this node was loaded into, else the held
    // parent, else the stored id.
    TObjectID ParentID() const;
    void SetParentID(TObjectID value) { SetRefIDValue(SyncRefID(m_parentID, m_parent), m_parent, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    int Code() const { return m_code; }
    void SetCode(int value) { SetIntegerValue(m_code, value); }
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList &value);
    TPickObject *TypeObject();
    TObjectID UserGroupsId() const { return ObjectIDDef(m_userGroups, m_userGroupsID); }
    void SetUserGroupsId(TObjectID value);
    TpdUserGroup *UserGroups();
    int SettAccount() const { return m_settAccount; }
    void SetSettAccount(int value) { SetIntegerValue(m_settAccount, value); }
    int People() const { return m_people; }
    void SetPeople(int value) { SetIntegerValue(m_people, value); }
    int Group() const { return m_group; }
    void SetGroup(int value) { SetIntegerValue(m_group, value); }
    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }

    // Children ordered by name, loaded on first use, owned by the node.
    TpdOrgTreeList *GetChildren();
    // The organisations of the node ("CreateByTreeId"), owned by the node.
    TpdOrgList *GetOrgs();

    QVariant GetKeyValue() const override { return m_name; }
    void SetKeyValue(const QVariant &value) override { SetName(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdOrgTree() = default;

private:
    TpdOrgTree *m_parent = nullptr;
    TObjectID m_parentID;
    QString m_name;
    int m_code = 0;
    QStringList m_params;
    TPickObject *m_typeObject = nullptr;
    TObjectID m_userGroupsID;
    TpdUserGroup *m_userGroups = nullptr;
    int m_settAccount = 0;
    int m_people = 0;
    int m_group = 0;
    QString m_kod;
    TpdOrgTreeList *m_children = nullptr;
    TpdOrgList *m_orgs = nullptr;
};

class TpdOrgTreeList : public TTypedPDList<TpdOrgTree>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgTreeList, TPDList)

public:
    static TpdOrgTreeList *CreateByParent(TFWObject *owner, const TpdOrgTree *parent);

protected:
    TpdOrgTreeList() = default;
};

class IDMOrgTree
{
public:
    virtual ~IDMOrgTree() = default;
    virtual void SelectChildren(const TpdOrgTree *parent) = 0;
    virtual void SelectRoot() = 0;
    virtual void SelectByName(const QString &name) = 0;
    virtual void SelectByCode(int code) = 0;
    virtual bool IsTypeUsed(int typeIndex, TObjectID id) = 0;
};

class TSQLpdOrgTree : public TSQLObject3, public IDMOrgTree
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdOrgTree)

public:
    QString GetTableName() override { return QStringLiteral("org_tree"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void SelectChildren(const TpdOrgTree *parent) override;
    void SelectRoot() override;
    void SelectByName(const QString &name) override;
    void SelectByCode(int code) override;
    bool IsTypeUsed(int typeIndex, TObjectID id) override;

protected:
    explicit TSQLpdOrgTree(TDMSession *session);
    // Every node in id order.
    void OpenAll() override;
};

// --- parameter definitions ---

class TpdOrgParams : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdOrgParams, TpdBaseNsi)
    Q_PROPERTY(QString NameRus READ NameRus WRITE SetNameRus)
    Q_PROPERTY(int FlClose READ FlClose WRITE SetFlClose)
    Q_PROPERTY(int NumForKod READ NumForKod WRITE SetNumForKod)
    Q_PROPERTY(QString Parameter READ Parameter WRITE SetParameter)
    Q_PROPERTY(double OrderNum READ OrderNum WRITE SetOrderNum)
    Q_PROPERTY(TPickObject *TypeEdit READ TypeEdit)
    Q_PROPERTY(QString EditParams READ EditParams WRITE SetEditParams)
    Q_PROPERTY(int FlReadonly READ FlReadonly WRITE SetFlReadonly)
    Q_PROPERTY(int FlComposite READ FlComposite WRITE SetFlComposite)
    Q_PROPERTY(QString CompositeParams READ CompositeParams WRITE SetCompositeParams)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Параметры организаций"); }
    static int GetTreeNodeID() { return 6056; }
    // Editor kinds (TypeEdit.ValueIndex), in the order of TypeEditNames.
    enum {
        teNone,
        teBlob,
        teButton,
        teCalc,
        teCheckBox,
        teComboBox,
        teDate,
        teHyperLink,
        teMask,
        teLabel,
        teSpin,
        teText,
        teTime
    };
    static QStringList TypeEditNames();

    QString NameRus() const { return m_nameRus; }
    void SetNameRus(const QString &value) { SetStringValue(m_nameRus, value); }
    int FlClose() const { return m_flClose; }
    void SetFlClose(int value) { SetIntegerValue(m_flClose, value); }
    int NumForKod() const { return m_numForKod; }
    void SetNumForKod(int value) { SetIntegerValue(m_numForKod, value); }
    QString Parameter() const { return m_parameter; }
    void SetParameter(const QString &value) { SetStringValue(m_parameter, value); }
    double OrderNum() const { return m_orderNum; }
    void SetOrderNum(double value) { SetFloatValue(m_orderNum, value); }
    TPickObject *TypeEdit();
    QString EditParams() const { return m_editParams; }
    void SetEditParams(const QString &value) { SetStringValue(m_editParams, value); }
    int FlReadonly() const { return m_flReadonly; }
    void SetFlReadonly(int value) { SetIntegerValue(m_flReadonly, value); }
    int FlComposite() const { return m_flComposite; }
    void SetFlComposite(int value) { SetIntegerValue(m_flComposite, value); }
    QString CompositeParams() const { return m_compositeParams; }
    void SetCompositeParams(const QString &value) { SetStringValue(m_compositeParams, value); }

    // Raises "Запись не заполнена." without a Russian name or a code.
    void CheckFilled() const;

protected:
    TpdOrgParams() = default;

private:
    QString m_nameRus;
    int m_flClose = 0;
    int m_numForKod = 0;
    QString m_parameter;
    double m_orderNum = 0;
    TPickObject *m_typeEdit = nullptr;
    QString m_editParams;
    int m_flReadonly = 0;
    int m_flComposite = 0;
    QString m_compositeParams;
};

class TpdOrgParamsList : public TTypedPDList<TpdOrgParams>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgParamsList, TPDList)

protected:
    TpdOrgParamsList() = default;
};

class TdmOrgParams : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmOrgParams)

protected:
    explicit TdmOrgParams(TDMSession *session);
};

// --- organisations ---


class TpdOrg : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdOrg, TpdBaseNsi)
    Q_PROPERTY(TpdCountry *Country READ Country)
    Q_PROPERTY(TpdCity *City READ City)
    Q_PROPERTY(TObjectID CountryID READ CountryID WRITE SetCountryID)
    Q_PROPERTY(TObjectID CityID READ CityID WRITE SetCityID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString CountryName READ CountryName)
    Q_PROPERTY(QString CityName READ CityName)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString WholeName READ WholeName WRITE SetWholeName)
    Q_PROPERTY(QString UNN READ UNN WRITE SetUNN)
    Q_PROPERTY(QString OKPO READ OKPO WRITE SetOKPO)
    Q_PROPERTY(QString ZipCode READ ZipCode WRITE SetZipCode)
    Q_PROPERTY(QString MailAddress READ MailAddress WRITE SetMailAddress)
    Q_PROPERTY(QString PhoneFax READ PhoneFax WRITE SetPhoneFax)
    Q_PROPERTY(QString Email READ Email WRITE SetEmail)
    Q_PROPERTY(QString InfoContakt1 READ InfoContakt1 WRITE SetInfoContakt1)
    Q_PROPERTY(QString InfoContakt2 READ InfoContakt2 WRITE SetInfoContakt2)
    Q_PROPERTY(QString InfoContakt3 READ InfoContakt3 WRITE SetInfoContakt3)
    Q_PROPERTY(QString InfoContakt4 READ InfoContakt4 WRITE SetInfoContakt4)
    Q_PROPERTY(QString Licence READ Licence WRITE SetLicence)

public:
    static QString GetClassCaption() { return QStringLiteral("Организация"); }
    static int GetTreeNodeID() { return 6001; }

    // A new organisation loaded with the one of that code (id 0 when none).
    static TpdOrg *CreateByKod(TDMSession *session, const QString &kod);
    // No organisation other than id has the name (letter case ignored).
    static bool IsNameFree(TDMSession *session, const QString &name, TObjectID id);

    TpdCountry *Country() { return GetRefObject(m_country, m_countryID); }
    TpdCity *City() { return GetRefObject(m_city, m_cityID); }
    TObjectID CountryID() const { return ObjectIDDef(m_country, m_countryID); }
    void SetCountryID(TObjectID value) { SetRefIDValue(SyncRefID(m_countryID, m_country), m_country, value); }
    TObjectID CityID() const { return ObjectIDDef(m_city, m_cityID); }
    void SetCityID(TObjectID value) { SetRefIDValue(SyncRefID(m_cityID, m_city), m_city, value); }
    QString Name() const { return m_name; }
    // Offered to the referenced-object rule first; stored upper-cased
    // (Windows-1251 letters) and trimmed.
    void SetName(const QString &value);
    QString CountryName() { return CountryID().isNull() ? QString() : Country()->Name(); }
    QString CityName() { return CityID().isNull() ? QString() : City()->Name(); }
    // The organisation's own code: a plain value, never a key lookup.
    void SetKod(const QString &value) override { StoreKod(value); }

    QString WholeName() { return GetParamValue(QStringLiteral("OrgName")); }
    void SetWholeName(const QString &v) { SetParamValue(QStringLiteral("OrgName"), v); }
    QString UNN() { return GetParamValue(QStringLiteral("UNN")); }
    void SetUNN(const QString &v) { SetParamValue(QStringLiteral("UNN"), v); }
    QString OKPO() { return GetParamValue(QStringLiteral("OKPO")); }
    void SetOKPO(const QString &v) { SetParamValue(QStringLiteral("OKPO"), v); }
    QString ZipCode() { return GetParamValue(QStringLiteral("ZipCode")); }
    void SetZipCode(const QString &v) { SetParamValue(QStringLiteral("ZipCode"), v); }
    QString MailAddress() { return GetParamValue(QStringLiteral("MailAddress")); }
    void SetMailAddress(const QString &v) { SetParamValue(QStringLiteral("MailAddress"), v); }
    QString PhoneFax() { return GetParamValue(QStringLiteral("PhoneFax")); }
    void SetPhoneFax(const QString &v) { SetParamValue(QStringLiteral("PhoneFax"), v); }
    QString Email() { return GetParamValue(QStringLiteral("Email")); }
    void SetEmail(const QString &v) { SetParamValue(QStringLiteral("Email"), v); }
    QString InfoContakt1() { return GetParamValue(QStringLiteral("InfoContakt")); }
    void SetInfoContakt1(const QString &v) { SetParamValue(QStringLiteral("InfoContakt"), v); }
    QString InfoContakt2() { return GetParamValue(QStringLiteral("InfoContakt2")); }
    void SetInfoContakt2(const QString &v) { SetParamValue(QStringLiteral("InfoContakt2"), v); }
    QString InfoContakt3() { return GetParamValue(QStringLiteral("InfoContakt3")); }
    void SetInfoContakt3(const QString &v) { SetParamValue(QStringLiteral("InfoContakt3"), v); }
    QString InfoContakt4() { return GetParamValue(QStringLiteral("InfoContakt4")); }
    void SetInfoContakt4(const QString &v) { SetParamValue(QStringLiteral("InfoContakt4"), v); }
    QString Licence() { return GetParamValue(QStringLiteral("Licence")); }
    void SetLicence(const QString &v) { SetParamValue(QStringLiteral("Licence"), v); }

    bool LoadByKod(const QString &kod);
    bool LoadByName(const QString &name);

    // The value of the parameter of that code (ASCII letters upper-cased);
    // empty when the parameter, its value row or an open value is missing.
    QString GetParamValue(const QString &code);
    // Sets the open value row of that code, while idle; no row is created
    // and nothing is saved here.
    void SetParamValue(const QString &code, const QString &value);
    // Every parameter definition (loaded once).
    TpdOrgParamsList *GetParamsList();
    // The organisation's value rows that are not closed (loaded once).
    TpdOrgParamsValuesList *GetParamsValues();
    void ReloadParamsValues();
    TpdOrgTreeRefList *GetTreeRefs();
    // The organisation's bank accounts (loaded once).
    TpdOrgBankAccList *GetBankAccs();
    // The people whose organisation this is (loaded once, freed with the
    // organisation); ReloadPeople reads them again.
    TpdPeopleList *GetPeople();
    void ReloadPeople();
    // The code made of the values of the key parameters (NumForKod order),
    // separated by blanks.
    void ComposeKod();

    // [Name, Kod].
    QVariant GetKeyValue() const override;
    void SetKeyValue(const QVariant &value) override { SetName(Variant::ToString(value)); }
    // By name first, then by code.
    bool LoadByKeyValue(const QVariant &value) override;
    bool GetPropertyCaption(const QString &name, QString &caption) const override;
    QString GetDisplayText() const override { return m_name; }
    // With the group references and every value row (closed ones too);
    // nothing at all when the import links forbid it.
    void Delete() override;
    // The copy out of or into another session also brings the group and the
    // values of the parameters of that group.
    void CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew) override;

protected:
    TpdOrg() = default;

private:
    TpdCountry *m_country = nullptr;
    TObjectID m_countryID;
    TpdCity *m_city = nullptr;
    TObjectID m_cityID;
    QString m_name;
    TpdOrgParamsList *m_paramsList = nullptr;
    TpdOrgParamsValuesList *m_paramsValues = nullptr;
    TpdOrgTreeRefList *m_treeRefs = nullptr;
    TpdOrgBankAccList *m_bankAccs = nullptr;
    TpdPeopleList *m_people = nullptr;
};

class TpdOrgList : public TTypedPDList<TpdOrg>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgList, TPDList)

public:
    static TpdOrgList *CreateByOrgTree(TFWObject *owner, const TpdOrgTree *node);
    // The organisations of the group ("CreateByTreeId").
    static TpdOrgList *CreateByTreeId(TFWObject *owner, TObjectID treeId);
    // Department 0: every organisation owning a department.
    static TpdOrgList *CreateByPdr(TFWObject *owner, TObjectID pdrId);
    // The organisations whose name contains the typed text ("CreateLikeName",
    // the text upper-cased and bound). A bank code narrows them to those with
    // an account at that bank, an account to its owner, each only when that
    // leaves any.
    static TpdOrgList *CreateLikeName(TFWObject *owner, const QString &typed, const QString &bankKod = QString(),
                                      TObjectID accId = TObjectID());

protected:
    TpdOrgList() = default;
};

class IDMOrg
{
public:
    virtual ~IDMOrg() = default;
    virtual void SelectByName(const QString &name) = 0;
    virtual void SelectByOrgTree(const TpdOrgTree *node) = 0;
    virtual bool IsKodFree(const QString &kod, TObjectID id) = 0;
    virtual bool IsNameFree(const QString &name, TObjectID id) = 0;
    virtual void SelectWithContracts() = 0;
    virtual void SelectByIDs(TPDList *list) = 0;
    virtual void SelectByPdr(TObjectID pdrId) = 0;
};

class TSQLpdOrg : public TdmBaseNsi, public IDMOrg
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdOrg)

public:
    void SelectByName(const QString &name) override;
    void SelectByOrgTree(const TpdOrgTree *node) override;
    bool IsKodFree(const QString &kod, TObjectID id) override;
    bool IsNameFree(const QString &name, TObjectID id) override;
    void SelectWithContracts() override;
    void SelectByIDs(TPDList *list) override;
    void SelectByPdr(TObjectID pdrId) override;

protected:
    explicit TSQLpdOrg(TDMSession *session);
};

// --- group references ---

class TpdOrgTreeRef : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdOrgTreeRef, TPDObject)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TObjectID TreeID READ TreeID WRITE SetTreeID)
    Q_PROPERTY(QString OrgTreeName READ OrgTreeName)
    Q_PROPERTY(QStringList OrgTreeParams READ OrgTreeParams)

public:
    TpdOrgTree *OrgTree() { return GetRefObject(m_tree, m_treeID); }
    // The organisation owning the list this reference was loaded for, else
    // the referenced one.
    TpdOrg *Org();
    TObjectID OrgID() const;
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    TObjectID TreeID() const { return ObjectIDDef(m_tree, m_treeID); }
    void SetTreeID(TObjectID value) { SetRefIDValue(SyncRefID(m_treeID, m_tree), m_tree, value); }
    QString OrgTreeName() { return TreeID().isNull() ? QString() : OrgTree()->Name(); }
    QStringList OrgTreeParams() { return TreeID().isNull() ? QStringList() : OrgTree()->Params(); }

    // [organisation code, node name].
    QVariant GetKeyValue() const override;
    bool LoadByKeyValue(const QVariant &value) override;

protected:
    TpdOrgTreeRef() = default;

private:
    TpdOrgTree *m_tree = nullptr;
    TObjectID m_treeID;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgID;
};

class TpdOrgTreeRefList : public TTypedPDList<TpdOrgTreeRef>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgTreeRefList, TPDList)

public:
    static TpdOrgTreeRefList *CreateByOrg(TFWObject *owner, const TpdOrg *org);
    // The organisation the list was loaded for (null otherwise).
    TpdOrg *ForOrg() const { return m_org; }

protected:
    TpdOrgTreeRefList() = default;

private:
    TpdOrg *m_org = nullptr;
};

class IDMOrgTreeRef
{
public:
    virtual ~IDMOrgTreeRef() = default;
    virtual void SelectByTreeCode(int code) = 0;
    virtual void SelectByOrg(const TpdOrg *org) = 0;
    virtual void SelectByOrgKodAndTreeName(const QString &kod, const QString &treeName) = 0;
};

class TSQLpdOrgTreeRef : public TSQLObject3, public IDMOrgTreeRef
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdOrgTreeRef)

public:
    QString GetTableName() override { return QStringLiteral("org_tree_ref"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void SelectByTreeCode(int code) override;
    void SelectByOrg(const TpdOrg *org) override;
    void SelectByOrgKodAndTreeName(const QString &kod, const QString &treeName) override;

protected:
    explicit TSQLpdOrgTreeRef(TDMSession *session);
};

// --- parameter values and attachments ---

class TpdOrgParamsValues : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdOrgParamsValues, TPDObject)
    Q_PROPERTY(TObjectID OrgParamsId READ OrgParamsId WRITE SetOrgParamsId)
    Q_PROPERTY(TpdOrgParams *OrgParams READ OrgParams)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString Fvalue READ Fvalue WRITE SetFvalue)
    Q_PROPERTY(TObjectID FvalueID READ FvalueID WRITE SetFvalueID)
    Q_PROPERTY(QString InsertUser READ InsertUser WRITE SetInsertUser)
    Q_PROPERTY(QString CommitUser READ CommitUser WRITE SetCommitUser)
    Q_PROPERTY(int IsClosed READ IsClosed WRITE SetIsClosed)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TObjectID OrgParamsId() const { return ObjectIDDef(m_params, m_paramsID); }
    void SetOrgParamsId(TObjectID value) { SetRefIDValue(SyncRefID(m_paramsID, m_params), m_params, value); }
    TpdOrgParams *OrgParams() { return GetRefObject(m_params, m_paramsID); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgID); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgID); }
    QString Fvalue() const { return m_fvalue; }
    void SetFvalue(const QString &value) { SetStringValue(m_fvalue, value); }
    TObjectID FvalueID() const { return m_fvalueID; }
    void SetFvalueID(TObjectID value) { SetIDValue(m_fvalueID, value); }
    QString InsertUser() const { return m_insertUser; }
    void SetInsertUser(const QString &value) { SetStringValue(m_insertUser, value); }
    QString CommitUser() const { return m_commitUser; }
    void SetCommitUser(const QString &value) { SetStringValue(m_commitUser, value); }
    int IsClosed() const { return m_commitUser.isEmpty() ? 0 : 1; }
    // While idle: closing stamps the current user's name, 0 reopens.
    void SetIsClosed(int value);
    // The parameter's code ("" without a parameter).
    QString ParamKod() { return OrgParamsId().isNull() ? QString() : OrgParams()->Kod(); }

protected:
    TpdOrgParamsValues() = default;

private:
    TpdOrgParams *m_params = nullptr;
    TObjectID m_paramsID;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgID;
    QString m_fvalue;
    TObjectID m_fvalueID;
    QString m_insertUser;
    QString m_commitUser;
};

class TpdOrgParamsValuesList : public TTypedPDList<TpdOrgParamsValues>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgParamsValuesList, TPDList)

public:
    // The organisation's values that are not closed ("CreateNotClosed").
    static TpdOrgParamsValuesList *CreateNotClosed(TFWObject *owner, TObjectID orgId);

protected:
    TpdOrgParamsValuesList() = default;
};

class TdmOrgParamsValues : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmOrgParamsValues)

public:
    QString GetTableName() override { return QStringLiteral("org_params_values"); }
    QString GetIDFieldName() override { return QStringLiteral("org_params_values_id"); }

protected:
    explicit TdmOrgParamsValues(TDMSession *session);
};

class TpdOrgParamsAndTree : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdOrgParamsAndTree, TPDObject)
    Q_PROPERTY(TObjectID OrgParamsId READ OrgParamsId WRITE SetOrgParamsId)
    Q_PROPERTY(TpdOrgParams *OrgParams READ OrgParams)
    Q_PROPERTY(TObjectID OrgTreeId READ OrgTreeId WRITE SetOrgTreeId)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(int FlOb READ FlOb WRITE SetFlOb)
    Q_PROPERTY(int FlUniq READ FlUniq WRITE SetFlUniq)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка параметров организации"); }
    static int GetTreeNodeID() { return 6117; }

    TObjectID OrgParamsId() const { return ObjectIDDef(m_params, m_paramsID); }
    void SetOrgParamsId(TObjectID value) { SetRefIDValue(SyncRefID(m_paramsID, m_params), m_params, value); }
    TpdOrgParams *OrgParams() { return GetRefObject(m_params, m_paramsID); }
    TObjectID OrgTreeId() const { return ObjectIDDef(m_tree, m_treeID); }
    void SetOrgTreeId(TObjectID value) { SetRefIDValue(SyncRefID(m_treeID, m_tree), m_tree, value); }
    TpdOrgTree *OrgTree() { return GetRefObject(m_tree, m_treeID); }
    int FlOb() const { return m_flOb; }
    void SetFlOb(int value) { SetIntegerValue(m_flOb, value); }
    int FlUniq() const { return m_flUniq; }
    void SetFlUniq(int value) { SetIntegerValue(m_flUniq, value); }

    // Raises "Запись не заполнена." without a parameter or a group.
    void CheckFilled() const;

protected:
    TpdOrgParamsAndTree() = default;

private:
    TpdOrgParams *m_params = nullptr;
    TObjectID m_paramsID;
    TpdOrgTree *m_tree = nullptr;
    TObjectID m_treeID;
    int m_flOb = 0;
    int m_flUniq = 0;
};

class TpdOrgParamsAndTreeList : public TTypedPDList<TpdOrgParamsAndTree>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgParamsAndTreeList, TPDList)

protected:
    TpdOrgParamsAndTreeList() = default;
};

class TdmOrgParamsAndTree : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmOrgParamsAndTree)

public:
    QString GetTableName() override { return QStringLiteral("org_params_and_tree"); }
    QString GetIDFieldName() override { return QStringLiteral("org_params_and_tree_id"); }

protected:
    explicit TdmOrgParamsAndTree(TDMSession *session);
};

// The parameter code as a lookup key: ASCII letters upper-cased only.
QString OrgParamCode(const QString &code);

// Registration of the organisation classes, their mappers and schema.
void RegisterOrganisations();
void RegisterOrgSchema();

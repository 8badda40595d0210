/*
 * Declares six reference books, each as a record class, a typed list of it and a database mapper.
 * A record keeps a reference to another book as a pair, the object pointer and its ID, and reads
 * and writes both through the same few helpers, so that the two stay in step. The fields are also
 * Qt properties, because grids and dialogs address them by name, down to dotted paths such as
 * City.CountryName. Constructors are protected, so outside code cannot make these objects with a
 * plain new. A template at the end chooses between one owner's records and the common ones.
 */
#pragma once

// The small books of the travel and transport documents: buildings (hotels),
// carriers, delivery types, acquisition purposes, vehicle owners, and the
// rate type a named task uses for each kind of currency operation.

#include "geo/ref_geo.h"
#include "org/ref_org.h"
#include "rates/ref_rates.h"

#include "fw_ptr.h"

// The building forms use these property names as strings, for edits, lookups and grid columns, so
// a renamed property still compiles but is no longer found at run time. City, Country and
// BaseNsiHotelType have no WRITE: they change through their ID properties.
class TpdBuilding : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdBuilding, TpdBaseNsi)
    // The country only narrows the dialog's city choice: the city names it.
    Q_CLASSINFO("MemoryOnly", "CountryID")
    Q_PROPERTY(QString Adress READ Adress WRITE SetAdress)
    Q_PROPERTY(QString Floor READ Floor WRITE SetFloor)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString InfoUrl READ InfoUrl WRITE SetInfoUrl)
    Q_PROPERTY(QString Info1 READ Info1 WRITE SetInfo1)
    Q_PROPERTY(QString Info2 READ Info2 WRITE SetInfo2)
    Q_PROPERTY(QString Info3 READ Info3 WRITE SetInfo3)
    Q_PROPERTY(QString Info4 READ Info4 WRITE SetInfo4)
    Q_PROPERTY(QString Info5 READ Info5 WRITE SetInfo5)
    Q_PROPERTY(TpdCity *City READ City)
    Q_PROPERTY(TObjectID CityID READ CityID WRITE SetCityID)
    Q_PROPERTY(TpdCountry *Country READ Country)
    Q_PROPERTY(TObjectID CountryID READ CountryID WRITE SetCountryID)
    Q_PROPERTY(TObjectID BaseNsiHotelTypeId READ BaseNsiHotelTypeId WRITE SetBaseNsiHotelTypeId)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiHotelType READ BaseNsiHotelType)
    Q_PROPERTY(QString CityName READ CityName)
    Q_PROPERTY(QString CountryName READ CountryName)

public:
    // Adds this class's own mark to the inherited one, so the text grows by one part with each
    // level of the class chain.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Здание"); }
    // The number that stands for this book in the task tree. The forms pass the same function of
    // TpdCity and TpdKursType to their pick buttons to say which book to open.
    static int GetTreeNodeID() { return 6067; }

    QString Adress() const { return m_adress; }
    // Text setters hand the member to SetStringValue instead of assigning it, so a change goes
    // through the record's common write path. A direct assignment to m_adress would bypass that.
    void SetAdress(const QString &value) { SetStringValue(m_adress, value); }
    QString Floor() const { return m_floor; }
    void SetFloor(const QString &value) { SetStringValue(m_floor, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString InfoUrl() const { return m_infoUrl; }
    void SetInfoUrl(const QString &value) { SetStringValue(m_infoUrl, value); }
    // The property names count from one and the array from zero: Info1 is m_infos[0] and Info5 is
    // m_infos[4]. The dialog builds the names from its loop index plus one, so the two must keep
    // this offset.
    QString Info1() const { return m_infos[0]; }
    void SetInfo1(const QString &value) { SetStringValue(m_infos[0], value); }
    QString Info2() const { return m_infos[1]; }
    void SetInfo2(const QString &value) { SetStringValue(m_infos[1], value); }
    QString Info3() const { return m_infos[2]; }
    void SetInfo3(const QString &value) { SetStringValue(m_infos[2], value); }
    QString Info4() const { return m_infos[3]; }
    void SetInfo4(const QString &value) { SetStringValue(m_infos[3], value); }
    QString Info5() const { return m_infos[4]; }
    void SetInfo5(const QString &value) { SetStringValue(m_infos[4], value); }
    // Not const, unlike CityID(), so code that holds a const building can read the ID but cannot
    // ask for the object.
    TpdCity *City() { return GetRefObject(m_city, m_cityID); }
    // Takes both halves of the pair, since m_cityID alone need not be current: the setter below
    // also brings it in line with m_city before writing.
    TObjectID CityID() const { return ObjectIDDef(m_city, m_cityID); }
    // Arguments are evaluated before the call, so SyncRefID has matched the stored ID to m_city by
    // the time SetRefIDValue gets the new value. The other reference setters follow the same
    // pattern; when copying one, keep the ID and the pointer of the same pair together in all
    // three places.
    void SetCityID(TObjectID value) { SetRefIDValue(SyncRefID(m_cityID, m_city), m_city, value); }
    TpdCountry *Country() { return GetRefObject(m_country, m_countryID); }
    TObjectID CountryID() const { return ObjectIDDef(m_country, m_countryID); }
    // Setting the country leaves the city alone, and SetCityID leaves the country alone. The two
    // are brought together by TFormBuildingDlg::OpenEditing, which copies the city's country in
    // here.
    void SetCountryID(TObjectID value) { SetRefIDValue(SyncRefID(m_countryID, m_country), m_country, value); }
    TObjectID BaseNsiHotelTypeId() const { return ObjectIDDef(m_hotelType, m_hotelTypeID); }
    void SetBaseNsiHotelTypeId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_hotelTypeID, m_hotelType), m_hotelType, value);
    }
    TpdFormBaseNsi *BaseNsiHotelType() { return GetRefObject(m_hotelType, m_hotelTypeID); }
    // The ID is tested first, so City() is dereferenced only when the building has a city. Without
    // one the name is a null string.
    QString CityName() { return CityID().isNull() ? QString() : City()->Name(); }
    // Reads the building's own country, which the dialog fills in on opening. The grid shows
    // City.CountryName instead, which follows the city and needs no such step.
    QString CountryName() { return CountryID().isNull() ? QString() : Country()->Name(); }

    QString GetPropertyNsiKind(const QString &propertyName) const override;
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdBuilding() = default;

private:
    QString m_adress;
    QString m_floor;
    QString m_info;
    QString m_name;
    QString m_infoUrl;
    QString m_infos[5];
    TpdCity *m_city = nullptr;
    TObjectID m_cityID;
    TpdCountry *m_country = nullptr;
    TObjectID m_countryID;
    // An entry of the general TpdFormBaseNsi book. The dialog and the grid both narrow the choice
    // to the HOTEL_TYPE entries.
    TpdFormBaseNsi *m_hotelType = nullptr;
    TObjectID m_hotelTypeID;
};

// CreateByContract serves list number 2 of the buildings form, which takes both IDs from its
// filter value: element 0 is the organisation, element 1 the contract.
class TpdBuildingList : public TTypedPDList<TpdBuilding>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBuildingList, TPDList)

public:
    // The buildings a contract of the organisation names.
    static TpdBuildingList *CreateByContract(TFWObject *owner, TObjectID orgId, TObjectID contractId);

protected:
    TpdBuildingList() = default;
};

// Lets a caller ask for the contract query without depending on the mapper class. The virtual
// destructor allows deletion through this type.
class IDMBuilding
{
public:
    virtual ~IDMBuilding() = default;
    virtual void SelectByContract(TObjectID orgId, TObjectID contractId) = 0;
};

// Leaves the table and key names to TdmBaseNsi, where TdmCurrier below has to give its own, and
// adds only the contract query.
class TdmBuilding : public TdmBaseNsi, public IDMBuilding
{
    Q_GADGET
    FW_DM_CLASS(TdmBuilding)

public:
    // Both arguments have the same type, so a call with them swapped still compiles. The order is
    // organisation, then contract.
    void SelectByContract(TObjectID orgId, TObjectID contractId) override;

protected:
    explicit TdmBuilding(TDMSession *session);
};

// In the form a record reads as one vehicle of a carrier: Org is the carrier, while Num (the
// plate), Auto (the make) and OwnerAuto (the owner) are plain text. Only Org and
// BaseNsiCurrierType are references, so only they have IDs to pick or clear.
class TpdCurrier : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdCurrier, TPDObject)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(QString OwnerAuto READ OwnerAuto WRITE SetOwnerAuto)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID BaseNsiCurrierTypeId READ BaseNsiCurrierTypeId WRITE SetBaseNsiCurrierTypeId)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiCurrierType READ BaseNsiCurrierType)
    Q_PROPERTY(QString Auto READ Auto WRITE SetAuto)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Перевозчик"); }
    static int GetTreeNodeID() { return 6064; }

    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    QString OwnerAuto() const { return m_ownerAuto; }
    void SetOwnerAuto(const QString &value) { SetStringValue(m_ownerAuto, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID BaseNsiCurrierTypeId() const { return ObjectIDDef(m_type, m_typeId); }
    // The property behind this setter is also the filter of list 1 in TFormCurrier, which finds it
    // by its string name.
    void SetBaseNsiCurrierTypeId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeId, m_type), m_type, value); }
    TpdFormBaseNsi *BaseNsiCurrierType() { return GetRefObject(m_type, m_typeId); }
    QString Auto() const { return m_auto; }
    void SetAuto(const QString &value) { SetStringValue(m_auto, value); }

protected:
    TpdCurrier() = default;

private:
    QString m_info;
    QString m_num;
    QString m_ownerAuto;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgId;
    // The grid shows this entry as the route and offers the TRANSFER_EXT kind for it.
    TpdFormBaseNsi *m_type = nullptr;
    TObjectID m_typeId;
    QString m_auto;
};

class TpdCurrierList : public TTypedPDList<TpdCurrier>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCurrierList, TPDList)

protected:
    TpdCurrierList() = default;
};

class TdmCurrier : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmCurrier)

public:
    // In the four mappers here that name a table, the key field is the table name with "_id"
    // added: currier gives currier_id.
    QString GetTableName() override { return QStringLiteral("currier"); }
    QString GetIDFieldName() override { return QStringLiteral("currier_id"); }

protected:
    explicit TdmCurrier(TDMSession *session);
};

class TpdTypeDostavka : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTypeDostavka, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Тип доставки"); }
    static int GetTreeNodeID() { return 6059; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Kod() const { return m_kod; }
    // The key of a delivery type: offered to the referenced-object rule first.
    void SetKod(const QString &value) { SetStringValue(m_kod, value, true); }

    // The code serves as the key value of a delivery type, so a record can be found by what the
    // user types and not only by its object ID.
    QVariant GetKeyValue() const override { return m_kod; }
    // Goes through SetKod instead of writing m_kod, so a key set from outside meets the same rule
    // as a code typed in the grid.
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value)); }
    // The delivery type of that code, letter case ignored.
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdTypeDostavka() = default;

private:
    QString m_name;
    QString m_kod;
};

class TpdTypeDostavkaList : public TTypedPDList<TpdTypeDostavka>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTypeDostavkaList, TPDList)

protected:
    TpdTypeDostavkaList() = default;
};

// Keeps the search by code behind a narrow interface, apart from the mapper that carries it out.
class IDMTypeDostavka
{
public:
    virtual ~IDMTypeDostavka() = default;
    virtual void SelectByKod(const QString &kod) = 0;
};

class TdmTypeDostavka : public TSQLObject3, public IDMTypeDostavka
{
    Q_GADGET
    FW_DM_CLASS(TdmTypeDostavka)

public:
    QString GetTableName() override { return QStringLiteral("st_type_dostavka"); }
    QString GetIDFieldName() override { return QStringLiteral("st_type_dostavka_id"); }
    void SelectByKod(const QString &kod) override;

protected:
    explicit TdmTypeDostavka(TDMSession *session);
};

// An empty OrgId marks a purpose as common; a filled one gives it to that organisation.
// CreateOwnOrCommon relies on this, so filling OrgId in a common record takes it away from the
// organisations that fall back on the common ones.
class TpdObjectPriobretenia : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdObjectPriobretenia, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Цель приобретения"); }
    static int GetTreeNodeID() { return 6052; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdObjectPriobretenia() = default;

private:
    QString m_name;
    QString m_info;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgId;
};

class TpdObjectPriobreteniaList : public TTypedPDList<TpdObjectPriobretenia>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdObjectPriobreteniaList, TPDList)

protected:
    TpdObjectPriobreteniaList() = default;
};

// Like TdmBuilding, leaves the table and key names to TdmBaseNsi.
class TdmObjectPriobretenia : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmObjectPriobretenia)

protected:
    explicit TdmObjectPriobretenia(TDMSession *session);
};

// OrgOwnerAuto is plain text in spite of its name; the one reference is OrgPoluh, the consignee.
// As with purposes, an entry with an empty OrgPoluhId counts as common.
class TpdOwnerAuto : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdOwnerAuto, TPDObject)
    Q_PROPERTY(QString Automobile READ Automobile WRITE SetAutomobile)
    Q_PROPERTY(QString OrgOwnerAuto READ OrgOwnerAuto WRITE SetOrgOwnerAuto)
    Q_PROPERTY(TObjectID OrgPoluhId READ OrgPoluhId WRITE SetOrgPoluhId)
    Q_PROPERTY(TpdOrg *OrgPoluh READ OrgPoluh)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Владелец транспорта"); }
    static int GetTreeNodeID() { return 6058; }

    QString Automobile() const { return m_automobile; }
    void SetAutomobile(const QString &value) { SetStringValue(m_automobile, value); }
    QString OrgOwnerAuto() const { return m_orgOwnerAuto; }
    void SetOrgOwnerAuto(const QString &value) { SetStringValue(m_orgOwnerAuto, value); }
    TObjectID OrgPoluhId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgPoluhId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *OrgPoluh() { return GetRefObject(m_org, m_orgId); }

protected:
    TpdOwnerAuto() = default;

private:
    QString m_automobile;
    QString m_orgOwnerAuto;
    // Holds the consignee, not the owner of the vehicle, who is the text in m_orgOwnerAuto.
    TpdOrg *m_org = nullptr;
    TObjectID m_orgId;
};

class TpdOwnerAutoList : public TTypedPDList<TpdOwnerAuto>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOwnerAutoList, TPDList)

protected:
    TpdOwnerAutoList() = default;
};

class TdmOwnerAuto : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmOwnerAuto)

public:
    QString GetTableName() override { return QStringLiteral("owner_auto"); }
    QString GetIDFieldName() override { return QStringLiteral("owner_auto_id"); }

protected:
    explicit TdmOwnerAuto(TDMSession *session);
};

// Task is plain text and TypeOper a pick object, so the rate type is the only reference here with
// an ID to write.
class TpdCourseTypeTask : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdCourseTypeTask, TPDObject)
    Q_PROPERTY(TObjectID KursTypeId READ KursTypeId WRITE SetKursTypeId)
    Q_PROPERTY(TpdKursType *KursType READ KursType)
    Q_PROPERTY(QString Task READ Task WRITE SetTask)
    Q_PROPERTY(TPickObject *TypeOper READ TypeOper)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QString(); }
    static int GetTreeNodeID() { return 6095; }

    TObjectID KursTypeId() const { return ObjectIDDef(m_kursType, m_kursTypeId); }
    void SetKursTypeId(TObjectID value) { SetRefIDValue(SyncRefID(m_kursTypeId, m_kursType), m_kursType, value); }
    TpdKursType *KursType() { return GetRefObject(m_kursType, m_kursTypeId); }
    QString Task() const { return m_task; }
    void SetTask(const QString &value) { SetStringValue(m_task, value); }
    // "продажа (>)", "покупка (<)", "обмен".
    TPickObject *TypeOper();

    // The choices of the operation column. TFormCourseTypeTask::FormShow uses each name both as
    // the value and as the text shown, so a changed name changes both.
    static const QStringList &TypeOperNames();

protected:
    TpdCourseTypeTask() = default;

private:
    TpdKursType *m_kursType = nullptr;
    TObjectID m_kursTypeId;
    QString m_task;
    // Has no ID beside it and no setter, unlike the references: the operation is chosen inside the
    // object that TypeOper() hands out.
    TPickObject *m_typeOper = nullptr;
};

class TpdCourseTypeTaskList : public TTypedPDList<TpdCourseTypeTask>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCourseTypeTaskList, TPDList)

protected:
    TpdCourseTypeTaskList() = default;
};

class TdmCourseTypeTask : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmCourseTypeTask)

public:
    QString GetTableName() override { return QStringLiteral("course_type_task"); }
    QString GetIDFieldName() override { return QStringLiteral("course_type_task_id"); }

protected:
    explicit TdmCourseTypeTask(TDMSession *session);
};

// The records of a book whose reference column holds the value; when none
// does, those where it is empty (the common records).
template<class L>
L *CreateOwnOrCommon(TFWObject *owner, const TPDClass *pdClass, const QString &property, const QVariant &value)
{
    // The holder owns the first list until it is known to be wanted. With a value of 12 this asks
    // for the records whose property is 12.
    TFWPtr<L> own(TPDList::CreateByFilterValues<L>(owner, {value}, property, pdClass));
    // One record of its own is enough to leave out the common ones; the two sets are not merged.
    // release() gives the list up to the caller, as the holder would otherwise destroy it on
    // return.
    if (own->GetCount() > 0)
        return own.release();
    // Drops the empty list before the second query. An empty variant then asks for records without
    // a reference; if there are none either, the caller gets an empty list.
    own.reset();
    return TPDList::CreateByFilterValues<L>(owner, {QVariant()}, property, pdClass);
}

// Classes, mappers, the tables, the task-tree nodes and the forms. Safe to call again.
void RegisterTravelBooks();

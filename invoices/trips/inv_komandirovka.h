#pragma once

// Business-trip certificates: a numbered document without lines recording
// that an employee is sent to an organisation in a city for a period, on
// the basis of an order.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "geo/ref_geo.h"
#include "org/ref_org.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_posts.h"

class TpdFinKomandirovkaDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKomandirovkaDoc, TpdFlowDocDatNum)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TObjectID PostId READ PostId WRITE SetPostId)
    Q_PROPERTY(TpdPost *Post READ Post)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID CityId READ CityId WRITE SetCityId)
    Q_PROPERTY(TpdCity *City READ City)
    Q_PROPERTY(TObjectID CountryId READ CountryId WRITE SetCountryId)
    Q_PROPERTY(TpdCountry *Country READ Country)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(QString InfoKom READ InfoKom WRITE SetInfoKom)
    Q_PROPERTY(QString PrikazNum READ PrikazNum WRITE SetPrikazNum)
    Q_PROPERTY(TDateTime PrikazDat READ PrikazDat WRITE SetPrikazDat)
    Q_PROPERTY(QString InfoDoc READ InfoDoc WRITE SetInfoDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Командировка"); }

    TObjectID PdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }
    void SetPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TObjectID PostId() const { return ObjectIDDef(m_post, m_postId); }
    TpdPost *Post() { return GetRefObject(m_post, m_postId); }
    void SetPostId(TObjectID value) { SetRefIDValue(SyncRefID(m_postId, m_post), m_post, value); }
    TObjectID MolId() const { return ObjectIDDef(m_mol, m_molId); }
    TpdEmployes *Mol() { return GetRefObject(m_mol, m_molId); }
    // Another employee on an idle certificate writes his identity document
    // as text and takes his subdivision.
    void SetMolId(TObjectID value);
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TObjectID CityId() const { return ObjectIDDef(m_city, m_cityId); }
    TpdCity *City() { return GetRefObject(m_city, m_cityId); }
    void SetCityId(TObjectID value) { SetRefIDValue(SyncRefID(m_cityId, m_city), m_city, value); }
    TObjectID CountryId() const { return ObjectIDDef(m_country, m_countryId); }
    TpdCountry *Country() { return GetRefObject(m_country, m_countryId); }
    void SetCountryId(TObjectID value) { SetRefIDValue(SyncRefID(m_countryId, m_country), m_country, value); }
    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    QString InfoKom() const { return m_infoKom; }
    void SetInfoKom(const QString &value) { SetStringValue(m_infoKom, value); }
    QString PrikazNum() const { return m_prikazNum; }
    void SetPrikazNum(const QString &value) { SetStringValue(m_prikazNum, value); }
    TDateTime PrikazDat() const { return m_prikazDat; }
    void SetPrikazDat(TDateTime value) { SetDateTimeValue(m_prikazDat, value); }
    QString InfoDoc() const { return m_infoDoc; }
    void SetInfoDoc(const QString &value) { SetStringValue(m_infoDoc, value); }

    // The whole days from DatBeg to DatEnd, the first day counted too (the
    // card's days field); 0 without both dates.
    int TripDays() const;
    // DatEnd := DatBeg + days - 1; fewer than one day count as one.
    void SetTripDays(int days);

    // A certificate has no lines: it neither loads nor deletes any.
    bool OwnsLines() override { return false; }

protected:
    TpdFinKomandirovkaDoc() = default;

private:
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
    TObjectID m_postId;
    TpdPost *m_post = nullptr;
    TObjectID m_molId;
    TpdEmployes *m_mol = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_cityId;
    TpdCity *m_city = nullptr;
    TObjectID m_countryId;
    TpdCountry *m_country = nullptr;
    TDateTime m_datBeg;
    TDateTime m_datEnd;
    QString m_infoKom;
    QString m_prikazNum;
    TDateTime m_prikazDat;
    QString m_infoDoc;
};

class TpdFinKomandirovkaDocList : public TTypedPDList<TpdFinKomandirovkaDoc, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKomandirovkaDocList, TpdFlowDocDatNumList)

protected:
    TpdFinKomandirovkaDocList() = default;
};

// The selection by number is the base mapper's: the number is bound.
class TdmFinKomandirovkaDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKomandirovkaDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_komandirovka_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_komandirovka_doc_id"); }

protected:
    explicit TdmFinKomandirovkaDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

// The whole days between two dates, without adding one (the printed form's
// "GETSROK").
int DaysBetween(TDateTime from, TDateTime to);

void RegisterBusinessTrips();

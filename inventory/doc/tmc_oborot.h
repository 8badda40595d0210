#pragma once

// A stock lot: goods of one item at one holder, made by a positive line of
// an inventory document and consumed by negative lines of later ones.

#include "accounts/fin_tmc.h"
#include "nsi/ref_nsi.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include "sql/sql_object3.h"

class TpdTmcOborot : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcOborot, TPDObject)
    Q_PROPERTY(int PrOborot READ PrOborot WRITE SetPrOborot)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(int Used READ Used WRITE SetUsed)
    Q_PROPERTY(TDateTime DatAllow READ DatAllow WRITE SetDatAllow)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TObjectID TmcId READ TmcId WRITE SetTmcId)
    Q_PROPERTY(TpdTmc *Tmc READ Tmc)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    Q_PROPERTY(TObjectID IdDoc READ IdDoc WRITE SetIdDoc)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(double KolIn READ KolIn WRITE SetKolIn)
    Q_PROPERTY(double PSumIn READ PSumIn WRITE SetPSumIn)
    Q_PROPERTY(double KolOut READ KolOut WRITE SetKolOut)
    Q_PROPERTY(double PSumOut READ PSumOut WRITE SetPSumOut)
    Q_PROPERTY(double PWear READ PWear WRITE SetPWear)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(QString SubRep READ SubRep WRITE SetSubRep)
    Q_PROPERTY(TDateTime PayDat READ PayDat WRITE SetPayDat)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    int PrOborot() const { return m_prOborot; }
    void SetPrOborot(int value) { SetIntegerValue(m_prOborot, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    int Used() const { return m_used; }
    void SetUsed(int value) { SetIntegerValue(m_used, value); }
    TDateTime DatAllow() const { return m_datAllow; }
    void SetDatAllow(TDateTime value) { SetDateTimeValue(m_datAllow, value); }
    TObjectID MolId() const { return m_molId; }
    void SetMolId(TObjectID value) { SetIDValue(m_molId, value); }
    TObjectID PdrId() const { return m_pdrId; }
    void SetPdrId(TObjectID value) { SetIDValue(m_pdrId, value); }
    TObjectID TmcId() const { return ObjectIDDef(m_tmc, m_tmcId); }
    void SetTmcId(TObjectID value) { SetRefIDValue(SyncRefID(m_tmcId, m_tmc), m_tmc, value); }
    TpdTmc *Tmc() { return GetRefObject(m_tmc, m_tmcId); }
    double Kol() const { return m_kol; }
    void SetKol(double value) { SetFloatValue(m_kol, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetFloatValue(m_psum, value); }
    double Course() const { return m_course; }
    void SetCourse(double value) { SetFloatValue(m_course, value); }
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double value) { SetFloatValue(m_psumNde, value); }
    // The document whose line made the lot.
    TObjectID IdDoc() const { return m_idDoc; }
    void SetIdDoc(TObjectID value) { SetIDValue(m_idDoc, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    double KolIn() const { return m_kolIn; }
    void SetKolIn(double value) { SetFloatValue(m_kolIn, value); }
    double PSumIn() const { return m_psumIn; }
    void SetPSumIn(double value) { SetFloatValue(m_psumIn, value); }
    double KolOut() const { return m_kolOut; }
    void SetKolOut(double value) { SetFloatValue(m_kolOut, value); }
    double PSumOut() const { return m_psumOut; }
    void SetPSumOut(double value) { SetFloatValue(m_psumOut, value); }
    double PWear() const { return m_pwear; }
    void SetPWear(double value) { SetFloatValue(m_pwear, value); }
    TObjectID ParentId() const { return m_parentId; }
    void SetParentId(TObjectID value) { SetIDValue(m_parentId, value); }
    QString SubRep() const { return m_subRep; }
    void SetSubRep(const QString &value) { SetStringValue(m_subRep, value); }
    TDateTime PayDat() const { return m_payDat; }
    void SetPayDat(TDateTime value) { SetDateTimeValue(m_payDat, value); }
    int X() const { return m_x; }
    void SetX(int value) { SetIntegerValue(m_x, value); }
    TObjectID BalanceArticleID() const { return m_balanceArticleId; }
    void SetBalanceArticleID(TObjectID value) { SetIDValue(m_balanceArticleId, value); }

protected:
    TpdTmcOborot() = default;

private:
    int m_prOborot = 0;
    TDateTime m_dat;
    int m_used = 0;
    TDateTime m_datAllow;
    TObjectID m_molId;
    TObjectID m_pdrId;
    TObjectID m_tmcId;
    TpdTmc *m_tmc = nullptr;
    double m_kol = 0;
    TObjectID m_currencyId;
    double m_psum = 0;
    double m_course = 0;
    double m_psumNde = 0;
    TObjectID m_idDoc;
    QString m_rem;
    double m_kolIn = 0;
    double m_psumIn = 0;
    double m_kolOut = 0;
    double m_psumOut = 0;
    double m_pwear = 0;
    TObjectID m_parentId;
    QString m_subRep;
    TDateTime m_payDat;
    int m_x = 0;
    TObjectID m_balanceArticleId;
};

class TpdTmcOborotList : public TTypedPDList<TpdTmcOborot>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcOborotList, TPDList)

protected:
    TpdTmcOborotList() = default;
};

class TdmTmcOborot : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcOborot)

public:
    QString GetTableName() override { return QStringLiteral("tmc_oborot"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_oborot_id"); }

protected:
    explicit TdmTmcOborot(TDMSession *session);
};

void RegisterTmcOborot();

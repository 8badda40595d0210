#pragma once

// A stock lot: goods of one item at one holder, made by a positive line of
// an inventory document and consumed by negative lines of later ones.

#include "accounts/fin_tmc.h"
#include "nsi/ref_nsi.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include "sql/sql_object3.h"

class TpdTmcDocDetailList;
class TpdTmcDoc;
class TpdCurrency;

// The row kinds of a lot: rest rows mark the stock at a date and are the
// only rows the rest operations touch; posting makes turnover rows.
enum TTmcOborotKind
{
    okRest = 0,     // "Остаток"
    okExternal = 1, // a lot made by a document's line
    okInternal = 2, // a lot made from another lot (a move's receiving line)
};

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
    Q_PROPERTY(TpdMol *Mol READ Mol)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(QString PrOborotName READ PrOborotName)
    Q_PROPERTY(int IsPaid READ IsPaid WRITE SetIsPaid)
    Q_PROPERTY(TObjectID FinBalanceID READ FinBalanceID WRITE SetFinBalanceID)
    Q_PROPERTY(double SelKol READ SelKol WRITE SetSelKol)
    Q_PROPERTY(double KolRest READ KolRest)
    Q_PROPERTY(double PSumRest READ PSumRest)
    Q_PROPERTY(double PCostNDE READ PCostNDE)
    Q_PROPERTY(double PriceInCur READ PriceInCur)
    Q_PROPERTY(double PriceInNDE READ PriceInNDE)
    Q_PROPERTY(double PValue READ PValue)
    Q_PROPERTY(QString PdrName READ PdrName)
    Q_PROPERTY(QString MolName READ MolName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod)
    Q_PROPERTY(QString TmcName READ TmcName)
    Q_PROPERTY(QString TmcNum READ TmcNum)
    Q_PROPERTY(QString EdIzName READ EdIzName)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString DocTypeName READ DocTypeName)
    Q_PROPERTY(TpdTmcDoc *TmcDoc READ TmcDoc)
    Q_PROPERTY(TpdTmcDocDetailList *Lines READ GetLines)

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

    TpdMol *Mol();
    TpdPdr *Pdr();
    // The texts of the row kinds by PrOborot.
    static const QStringList &PrOborotNames();
    QString PrOborotName() const;
    // 1 when paid (PayDat after 0); writing 1 pays now, 0 clears the date.
    int IsPaid() const { return m_payDat.value() > 0 ? 1 : 0; }
    void SetIsPaid(int value);
    // The balance article set at posting; kept in memory only.
    TObjectID FinBalanceID() const { return m_finBalanceId; }
    void SetFinBalanceID(TObjectID value) { m_finBalanceId = value; }
    double SelKol() const { return m_selKol; }
    // A quantity above Kol is cut to Kol.
    void SetSelKol(double value);
    double KolRest() const { return m_kol + m_kolIn - m_kolOut; }
    double PSumRest() const { return m_psumNde + m_psumIn - m_psumOut; }
    double PCostNDE() const { return m_kol != 0 ? m_psumNde / m_kol : m_psumNde; }
    double PriceInCur() { return RoundedPrice(m_psum); }
    double PriceInNDE() { return RoundedPrice(m_psumNde); }
    double PValue() const { return m_psumNde - m_pwear; }
    QString PdrName();
    QString MolName();
    QString CurrencyKod();
    // The code of the ledger account the lot was posted to.
    QString BalanceArticleKod();
    QString TmcName();
    QString TmcNum();
    QString EdIzName();
    QString OrgName();
    QString DocTypeName();
    // The document that made the lot, loaded on first use (none without one).
    TpdTmcDoc *TmcDoc();
    // The lines that name the lot, loaded on first use.
    TpdTmcDocDetailList *GetLines();

    // Kol, Psum and PsumNde summed over the lot's lines
    // ("GetKolPSumForOborotId"); then the lot is saved. Without a row the
    // lot stays as it is.
    void RecalcFromLines();
    // 0 when the holder has the goods to cover a negative Kol; -1 when not at
    // the lot's date, -2 when not today.
    int CheckStock();
    // A lot left below zero is refused unless the holder has the item
    // elsewhere (CheckStock), with the shortage in the message.
    void Save() override;

protected:
    TpdTmcOborot() = default;

private:
    double RoundedPrice(double sum);

    TpdMol *m_mol = nullptr;
    TpdPdr *m_pdr = nullptr;
    TpdTmcDoc *m_tmcDoc = nullptr;
    TpdTmcDocDetailList *m_lines = nullptr;
    TObjectID m_finBalanceId;
    double m_selKol = 0;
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

public:
    // The lots dated on or before the date with stock (kol > 0), or with
    // zeroQtyWithSum the empty lots that still carry a value; the condition
    // is added with " and ".
    static TpdTmcOborotList *CreateStockAt(TFWObject *owner, bool zeroQtyWithSum, const QString &condition,
                                           TDateTime date);
    // The stock of one holder at a date: given for use (subRepOnly) or not,
    // without the lots the document's lines already name, of one item when
    // one is given.
    static TpdTmcOborotList *CreateHolderStock(TFWObject *owner, bool zeroQtyWithSum, const QString &condition,
                                               TObjectID tmcId, TObjectID excludeDocId, TDateTime date, TObjectID molId,
                                               TObjectID pdrId, bool subRepOnly);
    // The holder's lots of a material in the order a posting by technology
    // card consumes them ("CreateForPosting").
    static TpdTmcOborotList *CreateForPosting(TFWObject *owner, TObjectID tmcId, TObjectID pdrId, TObjectID molId,
                                              TDateTime date, int x);

    // The rests: the latest rest date (0 for none); computing rests at a
    // date re-dates every lot with stock on or before it to that date and
    // records the rest date; deleting rests removes the rest rows on or after
    // a date. Lots made by posting are never removed by either.
    static TDateTime GetLastRestDate(TDMSession *session);
    static void ComputeRests(TDMSession *session, TDateTime date);
    static void DeleteRests(TDMSession *session, TDateTime date);

    // The condition texts of the two selections above.
    static QString StockAtCondition(bool zeroQtyWithSum, const QString &condition, TDateTime date);
    static QString HolderStockCondition(bool zeroQtyWithSum, const QString &condition, TObjectID tmcId,
                                        TObjectID excludeDocId, TDateTime date, TObjectID molId, TObjectID pdrId,
                                        bool subRepOnly);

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

#pragma once

// Prices of the works: the price-list documents ("Прейскурант цен") that
// set a work's price without VAT and its VAT rate from a start date, and the
// current price table ("Прайс - лист") that closing one publishes.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "staff/ref_pdr.h"
#include "works/inv_works.h"

// The VAT of a price: price × rate ÷ 100.
double PriceNds(double cost, double percent);

class TpdFinEntPrice : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntPrice, TPDObject)
    Q_PROPERTY(TObjectID FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)
    Q_PROPERTY(double CostNde READ CostNde WRITE SetCostNde)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PsumSNds READ PsumSNds)
    Q_PROPERTY(double PsumCurrSprecl READ PsumCurrSprecl WRITE SetPsumCurrSprecl)
    Q_PROPERTY(double CostCurr READ CostCurr WRITE SetCostCurr)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Прайс"); }

    TObjectID FinEntRabotyId() const { return ObjectIDDef(m_raboty, m_rabotyId); }
    // Another work on an idle entry brings its unit.
    void SetFinEntRabotyId(TObjectID value);
    TpdFinEntRaboty *FinEntRaboty() { return GetRefObject(m_raboty, m_rabotyId); }
    TObjectID EdizId() const { return ObjectIDDef(m_ediz, m_edizId); }
    // The unit always follows the work: on an idle entry the work's unit is
    // stored whatever is given; a loaded value stays.
    void SetEdizId(TObjectID value);
    TpdEDIZ *Ediz() { return GetRefObject(m_ediz, m_edizId); }
    // Rounded to the national currency; a change recomputes the VAT.
    double CostNde() const { return m_costNde; }
    void SetCostNde(double value);
    // A change recomputes the VAT.
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double value);
    // Rounded to the national currency.
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value);
    double PsumSNds() const { return m_costNde + m_psumNds; }
    double PsumCurrSprecl() const { return m_psumCurrSprecl; }
    void SetPsumCurrSprecl(double value) { SetFloatValue(m_psumCurrSprecl, value); }
    double CostCurr() const { return m_costCurr; }
    void SetCostCurr(double value) { SetFloatValue(m_costCurr, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }

protected:
    TpdFinEntPrice() = default;

private:
    double Rounded(double value);

    TObjectID m_rabotyId;
    TpdFinEntRaboty *m_raboty = nullptr;
    TObjectID m_edizId;
    TpdEDIZ *m_ediz = nullptr;
    double m_costNde = 0;
    double m_percentNds = 0;
    double m_psumNds = 0;
    double m_psumCurrSprecl = 0;
    double m_costCurr = 0;
    TDateTime m_datEnd;
    TpdCurrency *m_national = nullptr;
};

class TpdFinEntPriceList : public TTypedPDList<TpdFinEntPrice>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntPriceList, TPDList)

public:
    // The work's entries still valid on the date.
    static TpdFinEntPriceList *CreateValidFor(TFWObject *owner, TObjectID rabotyId, TDateTime dat);

protected:
    TpdFinEntPriceList() = default;
};

class IDMFinEntPrice
{
public:
    virtual ~IDMFinEntPrice() = default;
    virtual void SelectValidFor(TObjectID rabotyId, TDateTime dat) = 0;
};

class TdmFinEntPrice : public TSQLObject3, public IDMFinEntPrice
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntPrice)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_price"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_price_id"); }
    void SelectValidFor(TObjectID rabotyId, TDateTime dat) override;

protected:
    explicit TdmFinEntPrice(TDMSession *session);
};

class TpdFinEntPriceDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntPriceDoc, TpdFlowDocDatNum)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Прейскурант цен"); }

    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TObjectID PdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    void SetPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }

    const TPDClass *LineClass() override;
    // The price table replaced by the lines, then the process's close.
    bool Close() override;
    // Only the latest price list; the price table emptied, then the
    // process's re-open.
    void Open() override;
    // The head with the next number, and the lines that name a work.
    void CopyFrom(TPDObject *source) override;

    // Empties the whole price table.
    void ClearPrices();
    // No price list starts later than this one.
    bool IsLatest();

protected:
    TpdFinEntPriceDoc() = default;

private:
    TDateTime m_datBeg;
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
};

class TpdFinEntPriceDocList : public TTypedPDList<TpdFinEntPriceDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntPriceDocList, TPDList)

public:
    // The price lists in effect on the date, the latest first.
    static TpdFinEntPriceDocList *CreateEffectiveOn(TFWObject *owner, TDateTime dat);

protected:
    TpdFinEntPriceDocList() = default;
};

class TpdFinEntPriceLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntPriceLine, TpdFlowLineDatNum)
    Q_PROPERTY(TpdFinEntPriceDoc *Doc READ Doc)
    Q_PROPERTY(TObjectID FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    Q_PROPERTY(double CostNde READ CostNde WRITE SetCostNde)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PsumSNds READ PsumSNds)
    Q_PROPERTY(double PsumCurrSprecl READ PsumCurrSprecl WRITE SetPsumCurrSprecl)
    Q_PROPERTY(double CostCurr READ CostCurr WRITE SetCostCurr)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии прейскуранта цен"); }

    TpdFinEntPriceDoc *Doc() { return static_cast<TpdFinEntPriceDoc *>(TpdFlowLineDatNum::Doc()); }
    TObjectID FinEntRabotyId() const { return ObjectIDDef(m_raboty, m_rabotyId); }
    void SetFinEntRabotyId(TObjectID value) { SetRefIDValue(SyncRefID(m_rabotyId, m_raboty), m_raboty, value); }
    TpdFinEntRaboty *FinEntRaboty() { return GetRefObject(m_raboty, m_rabotyId); }
    // Rounded to the national currency; a change recomputes the VAT.
    double CostNde() const { return m_costNde; }
    void SetCostNde(double value);
    // A change recomputes the VAT.
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double value);
    // Rounded to the national currency.
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value);
    double PsumSNds() const { return m_costNde + m_psumNds; }
    double PsumCurrSprecl() const { return m_psumCurrSprecl; }
    void SetPsumCurrSprecl(double value) { SetFloatValue(m_psumCurrSprecl, value); }
    double CostCurr() const { return m_costCurr; }
    void SetCostCurr(double value) { SetFloatValue(m_costCurr, value); }

    const TPDClass *DocClass() override { return &TpdFinEntPriceDoc::Class(); }

protected:
    TpdFinEntPriceLine() = default;

private:
    double Rounded(double value);

    TObjectID m_rabotyId;
    TpdFinEntRaboty *m_raboty = nullptr;
    double m_costNde = 0;
    double m_percentNds = 0;
    double m_psumNds = 0;
    double m_psumCurrSprecl = 0;
    double m_costCurr = 0;
    TpdCurrency *m_national = nullptr;
};

class IDMFinEntPriceDoc
{
public:
    virtual ~IDMFinEntPriceDoc() = default;
    // No price list starts later than the document.
    virtual bool IsLatest(TObjectID id) = 0;
    // Opens the price lists in effect on the date, the latest first.
    virtual void SelectEffectiveOn(TDateTime dat) = 0;
};

class TdmFinEntPriceDoc : public TdmFlowDocDatNum3, public IDMFinEntPriceDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntPriceDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_price_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_price_doc_id"); }
    bool IsLatest(TObjectID id) override;
    void SelectEffectiveOn(TDateTime dat) override;

protected:
    explicit TdmFinEntPriceDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFinEntPriceLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntPriceLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_price_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_price_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_ent_price_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_ENT_PRICE_DOC"); }

protected:
    explicit TdmFinEntPriceLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The national currency of the session, loaded for one object once (into
// cached, which the owner keeps).
TpdCurrency *NationalCurrency(TPDObject *owner, TpdCurrency *&cached);

// The classes and their mappers.
void RegisterPriceClasses();

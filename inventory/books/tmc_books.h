/*
 * Declares the stored objects, the lists that hold them and the mappers that read and write them.
 * A card reaches its materials through Lines(), and each line refers back to the card by ID.
 * Setters go through the framework's value helpers instead of assigning members, and the
 * Q_PROPERTY names are repeated as strings in the mapper constructors. Two small interfaces let
 * lines and reasons ask for a special select without knowing the SQL class behind it.
 */
#pragma once

// The inventory's small books: technology cards (the materials one unit of a
// product or one work consumes), write-off reasons of write-off lines, and
// the extra-loss coefficients shown beside a card.

#include "accounts/fin_tmc.h"
#include "nsi/ref_nsi.h"
#include "units/ref_units.h"
#include "works/inv_works.h"

// Declared ahead because the card names the line list before that class is defined; a pointer
// needs no more than this.
class TpdTmcTechKartLine;
class TpdTmcTechKartLineList;

// A card may stand for a product, a work or both. Each reference is kept as an ID and an object
// pointer that go to the helpers together, so neither member should be changed on its own.
class TpdTmcTechKartDoc : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcTechKartDoc, TPDObject)
    Q_PROPERTY(TObjectID TmcId READ TmcId WRITE SetTmcId)
    Q_PROPERTY(TpdTmc *Tmc READ Tmc)
    Q_PROPERTY(TObjectID FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int IsDisable READ IsDisable WRITE SetIsDisable)
    Q_PROPERTY(TObjectID EdIzRecalcId READ EdIzRecalcId WRITE SetEdIzRecalcId)
    Q_PROPERTY(TpdEDIZRecalc *EdIzRecalc READ EdIzRecalc)
    Q_PROPERTY(TpdTmcTechKartLineList *Lines READ Lines)
    Q_PROPERTY(QString TmcShortName READ TmcShortName)
    Q_PROPERTY(QString RabotyKod READ RabotyKod)
    Q_PROPERTY(QString RabotyName READ RabotyName)
    Q_PROPERTY(QString TmcEdizName READ TmcEdizName)
    Q_PROPERTY(QString PackingName READ PackingName)
    Q_PROPERTY(double PackingNom READ PackingNom)

public:
    // The class adds its own part to the inherited revision instead of replacing it.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Оприходование ТМЦ из производства"); }
    static int GetTreeNodeID() { return 13017; }

    TObjectID TmcId() const { return ObjectIDDef(m_tmc, m_tmcId); }
    void SetTmcId(TObjectID value) { SetRefIDValue(SyncRefID(m_tmcId, m_tmc), m_tmc, value); }
    // The text getters below test the ID before they use the object, and other callers should do
    // the same.
    TpdTmc *Tmc() { return GetRefObject(m_tmc, m_tmcId); }
    // The work the card belongs to.
    TObjectID FinEntRabotyId() const { return ObjectIDDef(m_raboty, m_rabotyId); }
    void SetFinEntRabotyId(TObjectID value) { SetRefIDValue(SyncRefID(m_rabotyId, m_raboty), m_raboty, value); }
    TpdFinEntRaboty *FinEntRaboty() { return GetRefObject(m_raboty, m_rabotyId); }
    double Kol() const { return m_kol; }
    // Rounded half away from zero to the product unit's places on an idle card.
    void SetKol(double value);
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    int IsDisable() const { return m_isDisable; }
    void SetIsDisable(int value) { SetIntegerValue(m_isDisable, value); }
    // The packing behind PackingName() and PackingNom(); a card can be without one.
    TObjectID EdIzRecalcId() const { return ObjectIDDef(m_recalc, m_recalcId); }
    void SetEdIzRecalcId(TObjectID value) { SetRefIDValue(SyncRefID(m_recalcId, m_recalc), m_recalc, value); }
    TpdEDIZRecalc *EdIzRecalc() { return GetRefObject(m_recalc, m_recalcId); }
    // The materials, loaded on first use (none for a new card).
    TpdTmcTechKartLineList *Lines();
    // The texts the card's forms show: empty without a product or a packing.
    QString TmcShortName() { return TmcId().isNull() ? QString() : Tmc()->ShortName(); }
    QString TmcEdizName() { return TmcId().isNull() ? QString() : Tmc()->EdizName(); }
    // The work's code and name; empty without a work.
    QString RabotyKod();
    QString RabotyName();
    QString PackingName() { return EdIzRecalcId().isNull() ? QString() : EdIzRecalc()->NomName(); }
    // Here 0 means no packing, so a caller that divides by the result must test it first.
    double PackingNom() { return EdIzRecalcId().isNull() ? 0 : EdIzRecalc()->Nom(); }

    // Refuses with "Документ не заполнен." without a work and a product, or
    // with a zero quantity.
    void CheckFilled();
    // The lines go first (their deletion is saved), then the card.
    void Delete() override;
    // The lines loaded are saved with the card.
    void Save() override;

protected:
    // Protected, so outside code cannot construct a card directly; the lists, the other objects
    // and the mappers follow the same pattern.
    TpdTmcTechKartDoc() = default;

private:
    TObjectID m_tmcId;
    TpdTmc *m_tmc = nullptr;
    TObjectID m_rabotyId;
    TpdFinEntRaboty *m_raboty = nullptr;
    // Starts at 0, which CheckFilled() refuses, so a new card must be given a quantity.
    double m_kol = 0;
    QString m_info;
    int m_isDisable = 0;
    TObjectID m_recalcId;
    TpdEDIZRecalc *m_recalc = nullptr;
    // Null means the lines have not been asked for yet, not that there are none. Save() writes no
    // lines in that state, and Delete() returns to it.
    TpdTmcTechKartLineList *m_lines = nullptr;
};

// The three factories differ in the query they run and in its variables; all go through one helper
// that passes the owner on.
class TpdTmcTechKartDocList : public TTypedPDList<TpdTmcTechKartDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcTechKartDocList, TPDList)

public:
    // The cards of a work ("CreateByRabotyID").
    static TpdTmcTechKartDocList *CreateByRabotyID(TFWObject *owner, TObjectID rabotyId);
    // The other cards of the card's work ("CreateByRabotyIDDocID").
    static TpdTmcTechKartDocList *CreateByRabotyIDDocID(TFWObject *owner, TObjectID rabotyId, TObjectID cardId);
    // The cards offered when a produced item is picked ("CreateForPosting").
    static TpdTmcTechKartDocList *CreateForPosting(TFWObject *owner);

protected:
    TpdTmcTechKartDocList() = default;
};

// One material of a card and its quantity. The card's Save() fills in the card ID, so a line added
// to a new card can be without one until then.
class TpdTmcTechKartLine : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcTechKartLine, TPDObject)
    Q_PROPERTY(TObjectID TmcTechKartDocId READ TmcTechKartDocId WRITE SetTmcTechKartDocId)
    Q_PROPERTY(TpdTmcTechKartDoc *TmcTechKartDoc READ TmcTechKartDoc)
    Q_PROPERTY(TObjectID TmcId READ TmcId WRITE SetTmcId)
    Q_PROPERTY(TpdTmc *Tmc READ Tmc)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(int NotWriteOff READ NotWriteOff WRITE SetNotWriteOff)
    Q_PROPERTY(QString FormSpisMc READ FormSpisMc WRITE SetFormSpisMc)
    Q_PROPERTY(QString TmcShortName READ TmcShortName)
    Q_PROPERTY(QString TmcName READ TmcName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Технологическая карта - линии"); }

    TObjectID TmcTechKartDocId() const { return ObjectIDDef(m_card, m_cardId); }
    void SetTmcTechKartDocId(TObjectID value) { SetRefIDValue(SyncRefID(m_cardId, m_card), m_card, value); }
    TpdTmcTechKartDoc *TmcTechKartDoc() { return GetRefObject(m_card, m_cardId); }
    TObjectID TmcId() const { return ObjectIDDef(m_tmc, m_tmcId); }
    // A new material does not round the quantity again, so set the material first and the quantity
    // after it.
    void SetTmcId(TObjectID value) { SetRefIDValue(SyncRefID(m_tmcId, m_tmc), m_tmc, value); }
    TpdTmc *Tmc() { return GetRefObject(m_tmc, m_tmcId); }
    double Kol() const { return m_kol; }
    // Rounded to the material unit's places on an idle line.
    void SetKol(double value);
    int NotWriteOff() const { return m_notWriteOff; }
    void SetNotWriteOff(int value) { SetIntegerValue(m_notWriteOff, value); }
    QString FormSpisMc() const { return m_formSpisMc; }
    void SetFormSpisMc(const QString &value) { SetStringValue(m_formSpisMc, value); }
    // Empty until a material is chosen, so an unfinished line can still be shown.
    QString TmcShortName() { return TmcId().isNull() ? QString() : Tmc()->ShortName(); }
    QString TmcName() { return TmcId().isNull() ? QString() : Tmc()->Name(); }

protected:
    TpdTmcTechKartLine() = default;

private:
    TObjectID m_cardId;
    TpdTmcTechKartDoc *m_card = nullptr;
    TObjectID m_tmcId;
    TpdTmc *m_tmc = nullptr;
    double m_kol = 0;
    int m_notWriteOff = 0;
    QString m_formSpisMc;
};

// The same list type serves the card's cached lines and the fresh list that the card reads when it
// is deleted.
class TpdTmcTechKartLineList : public TTypedPDList<TpdTmcTechKartLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcTechKartLineList, TPDList)

public:
    // The lines of one card; every line of every card with cardId 0.
    static TpdTmcTechKartLineList *CreateByCard(TFWObject *owner, TObjectID cardId);

protected:
    TpdTmcTechKartLineList() = default;
};

// A reason is identified by its code and not by its database ID: the key methods work with m_kod,
// and the name is what is displayed.
class TpdTmcReasonWoff : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcReasonWoff, TPDObject)
    Q_PROPERTY(double Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Причина списания ТМЦ"); }
    static int GetTreeNodeID() { return 13008; }

    double Kod() const { return m_kod; }
    void SetKod(double value) { SetFloatValue(m_kod, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }

    QVariant GetKeyValue() const override { return m_kod; }
    // Sets the code alone and loads nothing; a value that does not convert to a number gives 0.
    // LoadByKeyValue() is the call that reads the stored reason.
    void SetKeyValue(const QVariant &value) override { SetKod(value.toDouble()); }
    // The reason of exactly that code.
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdTmcReasonWoff() = default;

private:
    // A floating number, so a code such as 1.5 is possible; the lookup compares it for equality.
    double m_kod = 0;
    QString m_shortName;
    QString m_name;
};

class TpdTmcReasonWoffList : public TTypedPDList<TpdTmcReasonWoff>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcReasonWoffList, TPDList)

protected:
    TpdTmcReasonWoffList() = default;
};

// Built on the reference book base class, unlike the other objects here, so its mapper builds on
// the matching mapper base.
class TpdTmcKoefDopParams : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcKoefDopParams, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Fvalues READ Fvalues WRITE SetFvalues)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Доп. потери"); }
    static int GetTreeNodeID() { return 13016; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    // Kept as given, without the rounding to a unit that the card quantities get.
    double Fvalues() const { return m_fvalues; }
    void SetFvalues(double value) { SetFloatValue(m_fvalues, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdTmcKoefDopParams() = default;

private:
    QString m_name;
    double m_fvalues = 0;
};

class TpdTmcKoefDopParamsList : public TTypedPDList<TpdTmcKoefDopParams>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcKoefDopParamsList, TPDList)

protected:
    TpdTmcKoefDopParamsList() = default;
};

// --- mappers ---

class TdmTmcTechKartDoc : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcTechKartDoc)

public:
    // The table and its key column are a pair and have to be changed together.
    QString GetTableName() override { return QStringLiteral("tmc_tech_kart_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_tech_kart_doc_id"); }

protected:
    explicit TdmTmcTechKartDoc(TDMSession *session);
};

// What the line list factory needs from a mapper beyond the ordinary select. The factory asks for
// this interface by type, so the line mapper must inherit it.
class IDMTmcTechKartLine
{
public:
    // Virtual, so deleting through the interface destroys the whole mapper.
    virtual ~IDMTmcTechKartLine() = default;
    virtual void SelectByCard(TObjectID cardId) = 0;
};

class TdmTmcTechKartLine : public TSQLObject3, public IDMTmcTechKartLine
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcTechKartLine)

public:
    QString GetTableName() override { return QStringLiteral("tmc_tech_kart_line"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_tech_kart_line_id"); }
    // Narrows the inherited select to one card; a null ID leaves it without a condition.
    void SelectByCard(TObjectID cardId) override;

protected:
    explicit TdmTmcTechKartLine(TDMSession *session);
};

// The lookup LoadByKeyValue() uses; the interface keeps the reason object independent of the SQL
// class.
class IDMTmcReasonWoff
{
public:
    virtual ~IDMTmcReasonWoff() = default;
    virtual void OpenByKod(double kod) = 0;
};

class TdmTmcReasonWoff : public TSQLObject3, public IDMTmcReasonWoff
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcReasonWoff)

public:
    QString GetTableName() override { return QStringLiteral("tmc_reason_woff"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_reason_woff_id"); }
    // The select, " where kod = " and the code.
    QString OpenByKodSQL(double kod);
    // Runs the text built by OpenByKodSQL() and leaves the rows open for the caller to fetch.
    void OpenByKod(double kod) override;

protected:
    explicit TdmTmcReasonWoff(TDMSession *session);
};

// Overrides no table or key name, because its constructor hands both to the base.
class TdmTmcKoefDopParams : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcKoefDopParams)

protected:
    explicit TdmTmcKoefDopParams(TDMSession *session);
};

// Call it before objects of these classes are loaded or saved, since it links them to their
// mappers.
void RegisterTmcBooks();

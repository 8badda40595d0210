/*
 * Describes units of measure and the ratios between two units as persistent objects, with lists
 * and database mappers for both. A unit refers to its base unit and to the ratios it takes part
 * in; a ratio refers to its two units by identifier, and the unit objects are obtained through
 * those identifiers when asked for. The mapper interfaces keep the searches apart from the SQL
 * classes that carry them out, so the object classes contain no SQL.
 */
#pragma once

// Units of measure and the ratios between pairs of units.

#include "nsi/ref_nsi.h"

class TpdEDIZRecalcList;

// A unit keeps a cached list of its ratios, while its base unit is held as an object pointer
// paired with an identifier.
class TpdEDIZ : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdEDIZ, TpdBaseNsi)
    Q_PROPERTY(TpdEDIZ *EDIZBase READ EDIZBase)
    Q_PROPERTY(TpdEDIZRecalcList *RecalcList READ RecalcList)
    Q_PROPERTY(int RoundTo READ RoundTo WRITE SetRoundTo)
    Q_PROPERTY(QString NameFull READ NameFull WRITE SetNameFull)
    Q_PROPERTY(QString NameShort READ NameShort WRITE SetNameShort)
    Q_PROPERTY(QString FlagDel READ FlagDel WRITE SetFlagDel)
    Q_PROPERTY(QString Inword1 READ Inword1 WRITE SetInword1)
    Q_PROPERTY(QString Inword3 READ Inword3 WRITE SetInword3)
    Q_PROPERTY(QString Inword5 READ Inword5 WRITE SetInword5)
    Q_PROPERTY(QString InwordSum READ InwordSum WRITE SetInwordSum)
    Q_PROPERTY(TObjectID EDIZBaseID READ EDIZBaseID WRITE SetEDIZBaseID)
    Q_PROPERTY(QString EDIZBaseNameShort READ EDIZBaseNameShort)
    Q_PROPERTY(QString EDIZBaseNameFull READ EDIZBaseNameFull)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Единицы измерения"); }
    static int GetTreeNodeID() { return 7011; }

    // Not const, because the reference helper is handed m_base and may fill it from the
    // identifier.
    TpdEDIZ *EDIZBase() { return GetRefObject(m_base, m_baseID); }
    // The ratios in which the unit takes part, on first use.
    TpdEDIZRecalcList *RecalcList();
    int RoundTo() const { return m_roundTo; }
    void SetRoundTo(int value) { SetIntegerValue(m_roundTo, value); }
    QString NameFull() const { return m_nameFull; }
    void SetNameFull(const QString &value) { SetStringValue(m_nameFull, value); }
    QString NameShort() const { return m_nameShort; }
    // The key of a unit: offered to the referenced-object rule first.
    void SetNameShort(const QString &value) { SetStringValue(m_nameShort, value, true); }
    // The unit dialog writes "1" or "0" here from its divisible mark; a value other than "1", an
    // empty one included, leaves the ratios closed to changes there.
    QString FlagDel() const { return m_flagDel; }
    void SetFlagDel(const QString &value) { SetStringValue(m_flagDel, value); }
    // This and the next three texts are the unit's forms for amounts in words: for 1, 3 and 5 and
    // for a sum, by the captions of the unit dialog.
    QString Inword1() const { return m_inword1; }
    void SetInword1(const QString &value) { SetStringValue(m_inword1, value); }
    QString Inword3() const { return m_inword3; }
    void SetInword3(const QString &value) { SetStringValue(m_inword3, value); }
    QString Inword5() const { return m_inword5; }
    void SetInword5(const QString &value) { SetStringValue(m_inword5, value); }
    QString InwordSum() const { return m_inwordSum; }
    void SetInwordSum(const QString &value) { SetStringValue(m_inwordSum, value); }
    // The identifier is worked out from the object and the stored number together, so read it here
    // and not from m_baseID.
    TObjectID EDIZBaseID() const { return ObjectIDDef(m_base, m_baseID); }
    void SetEDIZBaseID(TObjectID value) { SetRefIDValue(SyncRefID(m_baseID, m_base), m_base, value); }
    // The identifier is tested first, so a unit without a base gives an empty name and EDIZBase is
    // not dereferenced.
    QString EDIZBaseNameShort() { return EDIZBaseID().isNull() ? QString() : EDIZBase()->NameShort(); }
    QString EDIZBaseNameFull() { return EDIZBaseID().isNull() ? QString() : EDIZBase()->NameFull(); }

    // The key methods work on the short name alone: LoadByKeyValue searches by the same value that
    // GetKeyValue returns.
    QVariant GetKeyValue() const override { return NameShort(); }
    void SetKeyValue(const QVariant &value) override { SetNameShort(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;
    // The unit's ratios go first, so that none points to a deleted unit.
    void Delete() override;
    // The ratios are read again on next use.
    void Load(TObjectID id) override;

protected:
    TpdEDIZ() = default;

private:
    TpdEDIZ *m_base = nullptr;
    TObjectID m_baseID;
    // Null until RecalcList is first called; created with this unit as owner and set back to null
    // by Load.
    TpdEDIZRecalcList *m_recalcList = nullptr;
    int m_roundTo = 0;
    TCompactText m_nameFull;
    TCompactText m_nameShort;
    TCompactText m_flagDel;
    TCompactText m_inword1, m_inword3, m_inword5, m_inwordSum;
};

class TpdEDIZList : public TTypedPDList<TpdEDIZ>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdEDIZList, TPDList)

protected:
    TpdEDIZList() = default;
};

// A ratio: Nom numerator units make DeNom denominator units.
class TpdEDIZRecalc : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdEDIZRecalc, TpdBaseNsi)
    Q_PROPERTY(TpdEDIZ *Nominator READ Nominator)
    Q_PROPERTY(TpdEDIZ *DeNominator READ DeNominator)
    Q_PROPERTY(TObjectID NominatorID READ NominatorID WRITE SetNominatorID)
    Q_PROPERTY(TObjectID DeNominatorID READ DeNominatorID WRITE SetDeNominatorID)
    Q_PROPERTY(double Nom READ Nom WRITE SetNom)
    Q_PROPERTY(double DeNom READ DeNom WRITE SetDeNom)
    Q_PROPERTY(QString NomName READ NomName)
    Q_PROPERTY(QString DeNomName READ DeNomName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Конвертор единиц измерения"); }
    static int GetTreeNodeID() { return 7012; }

    // The two sides are not interchangeable: swapping the units without swapping Nom and DeNom
    // changes the meaning of the ratio.
    TpdEDIZ *Nominator() { return GetRefObject(m_nominator, m_nominatorID); }
    TpdEDIZ *DeNominator() { return GetRefObject(m_denominator, m_denominatorID); }
    TObjectID NominatorID() const { return ObjectIDDef(m_nominator, m_nominatorID); }
    void SetNominatorID(TObjectID value) { SetRefIDValue(SyncRefID(m_nominatorID, m_nominator), m_nominator, value); }
    TObjectID DeNominatorID() const { return ObjectIDDef(m_denominator, m_denominatorID); }
    void SetDeNominatorID(TObjectID value) { SetRefIDValue(SyncRefID(m_denominatorID, m_denominator), m_denominator, value); }
    double Nom() const { return m_nom; }
    void SetNom(double value) { SetFloatValue(m_nom, value); }
    double DeNom() const { return m_deNom; }
    void SetDeNom(double value) { SetFloatValue(m_deNom, value); }
    // Full names, shown in the unit dialog's grid and in the ratio dialog; empty while the side
    // has no unit.
    QString NomName() { return NominatorID().isNull() ? QString() : Nominator()->NameFull(); }
    QString DeNomName() { return DeNominatorID().isNull() ? QString() : DeNominator()->NameFull(); }

protected:
    TpdEDIZRecalc() = default;

private:
    TpdEDIZ *m_nominator = nullptr;
    TpdEDIZ *m_denominator = nullptr;
    TObjectID m_nominatorID;
    TObjectID m_denominatorID;
    double m_nom = 0;
    // Zero until entered: the ratio dialog refuses to accept it, and ConvertPrice then returns the
    // price unchanged.
    double m_deNom = 0;
};

class TpdEDIZRecalcList : public TTypedPDList<TpdEDIZRecalc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdEDIZRecalcList, TPDList)

public:
    // The ratios in which the unit takes part (numerator or denominator).
    static TpdEDIZRecalcList *CreateByUnit(TFWObject *owner, TObjectID unitId);
    // The ratios of that ordered pair.
    static TpdEDIZRecalcList *CreateByUnits(TFWObject *owner, TObjectID nominatorId, TObjectID denominatorId);
    // A price per numerator unit as the price per denominator unit; unchanged
    // when the pair has no ratio (or a ratio with a zero denominator).
    static double ConvertPrice(TFWObject *owner, TObjectID nominatorId, TObjectID denominatorId, double price);

protected:
    TpdEDIZRecalcList() = default;
};

// Lets TpdEDIZ ask for a search by short name without knowing the SQL class. The call returns
// nothing; the row is fetched from the mapper afterwards.
class IDMEDIZ
{
public:
    virtual ~IDMEDIZ() = default;
    virtual void SelectByNameShort(const QString &nameShort) = 0;
};

class TSQLEDIZ : public TdmBaseNsi, public IDMEDIZ
{
    Q_GADGET
    FW_DM_CLASS(TSQLEDIZ)

public:
    void SelectByNameShort(const QString &nameShort) override;

protected:
    explicit TSQLEDIZ(TDMSession *session);
};

// Two ways to find ratios: by one unit on either side, for a unit's own list, and by an ordered
// pair, for price conversion.
class IDMEDIZRecalc
{
public:
    virtual ~IDMEDIZRecalc() = default;
    virtual void SelectByUnit(TObjectID unitId) = 0;
    virtual void SelectByUnits(TObjectID nominatorId, TObjectID denominatorId) = 0;
};

class TSQLEDIZRecalc : public TdmBaseNsi, public IDMEDIZRecalc
{
    Q_GADGET
    FW_DM_CLASS(TSQLEDIZRecalc)

public:
    void SelectByUnit(TObjectID unitId) override;
    void SelectByUnits(TObjectID nominatorId, TObjectID denominatorId) override;

protected:
    explicit TSQLEDIZRecalc(TDMSession *session);
};

void RegisterUnits();

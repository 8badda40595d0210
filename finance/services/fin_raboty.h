#pragma once

// The two books of works and services that invoice lines name: received
// services and works, a tree of folders and items with hierarchical codes
// ("1:02"), short names and units of measure; and rendered services, a flat
// book with a unit of measure and a VAT rate.

#include "nsi/ref_nsi.h"
#include "units/ref_units.h"

class TpdRaboty : public TpdObjectParented
{
    Q_GADGET
    FW_PD_CLASS(TpdRaboty, TpdObjectParented)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(int Sign READ Sign WRITE SetSign)
    Q_PROPERTY(TObjectID EDIZID READ EDIZID WRITE SetEDIZID)
    Q_PROPERTY(TpdEDIZ *EDIZ READ EDIZ)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Услуги"); }
    static int GetTreeNodeID() { return 12063; }

    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    int Sign() const { return m_sign; }
    void SetSign(int value) { SetIntegerValue(m_sign, value); }
    TObjectID EDIZID() const { return ObjectIDDef(m_ediz, m_edizID); }
    void SetEDIZID(TObjectID value) { SetRefIDValue(SyncRefID(m_edizID, m_ediz), m_ediz, value); }
    TpdEDIZ *EDIZ() { return GetRefObject(m_ediz, m_edizID); }

    QVariant GetKeyValue() const override { return m_kod; }
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override { return LoadByKod(Variant::ToString(value)); }
    QString GetKodFieldName() const override { return QStringLiteral("Kod"); }

    // On a folder: the code of a new child (NextChildKodOf).
    QString NextChildKod();
    // Loads the item (never a folder) whose code matches, letter case aside.
    bool LoadByKod(const QString &kod);

protected:
    TpdRaboty() = default;

private:
    QString m_kod;
    QString m_shortName;
    int m_sign = 0;
    TObjectID m_edizID;
    TpdEDIZ *m_ediz = nullptr;
};

class TpdRabotyList : public TTypedPDList<TpdRaboty>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdRabotyList, TPDList)

protected:
    TpdRabotyList() = default;
};

class IDMRaboty
{
public:
    virtual ~IDMRaboty() = default;
    virtual void SelectByKod(const QString &kod) = 0;
};

class TSQLRaboty : public TSQLObject3, public IDMObjectParented, public IDMRaboty
{
    Q_GADGET
    FW_DM_CLASS(TSQLRaboty)

public:
    QString GetTableName() override { return QStringLiteral("fin_Raboty"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_Raboty_id"); }
    void SelectChildren(const QString &condition, TObjectID parentId) override;
    void SelectGroups(const QString &condition) override;
    void SelectByKod(const QString &kod) override;

protected:
    explicit TSQLRaboty(TDMSession *session);
};

// The code tail a child's code gives for the next one: the text after the
// last ":" or "." (the whole code without either) as a number, 0 when it is none.
int KodTail(const QString &kod);
// The code of a new child of a folder whose children's key values are their
// codes: the folder's code, ":" and one more than the largest code tail of
// its children (two digits at least; the number alone when the folder has
// no code). An empty folder's first child gets 02.
QString NextChildKodOf(TpdObjectParented *folder, const QString &folderKod);

class TpdFinUslugi : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinUslugi, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID EdIzId READ EdIzId WRITE SetEdIzId)
    Q_PROPERTY(TpdEDIZ *EdIz READ EdIz)
    Q_PROPERTY(double PercentNDS READ PercentNDS WRITE SetPercentNDS)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Услуги"); }
    static int GetTreeNodeID() { return 12034; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID EdIzId() const { return ObjectIDDef(m_edIz, m_edIzId); }
    // Another unit drops the loaded one, so EdIz follows the identifier.
    void SetEdIzId(TObjectID value) { SetRefIDValue(SyncRefID(m_edIzId, m_edIz), m_edIz, value); }
    TpdEDIZ *EdIz() { return GetRefObject(m_edIz, m_edIzId); }
    double PercentNDS() const { return m_percentNds; }
    void SetPercentNDS(double value) { SetFloatValue(m_percentNds, value); }

protected:
    TpdFinUslugi() = default;

private:
    QString m_name;
    TObjectID m_edIzId;
    TpdEDIZ *m_edIz = nullptr;
    double m_percentNds = 0;
};

class TpdFinUslugiList : public TTypedPDList<TpdFinUslugi>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinUslugiList, TPDList)

protected:
    TpdFinUslugiList() = default;
};

class TdmFinUslugi : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmFinUslugi)

protected:
    explicit TdmFinUslugi(TDMSession *session);
};

// The two books in the class registry and the object factory, and their
// tables in a new database.
void RegisterServiceBooks();

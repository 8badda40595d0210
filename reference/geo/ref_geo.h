/*
 * Declares the persistent country and city records, their typed lists and the database mappers
 * that select them. A city refers to its country, and a country to its currency, part of the world
 * and location; such a reference is a pointer and an identifier that the accessors hand together
 * to GetRefObject, ObjectIDDef and SyncRefID. Texts of a referenced object, such as the currency's
 * name, are read through it at the time of the call, so no copy can go stale. Lookups by code or
 * name are declared in the interfaces IDMCountry and IDMCity, which the mappers implement next to
 * their common base TdmBaseNsi.
 */
#pragma once

// Countries and cities.

#include "rates/ref_currency.h"

// The two-letter code has no member here: it is the inherited Kod, which the country dialog and
// list caption as Alpha2. Dialogs, grids and import templates reach the properties by name, so
// renaming one also means changing those texts, including the ones stored in templates.
class TpdCountry : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdCountry, TpdBaseNsi)
    // KM is a number of the running program (copied with the country), never stored.
    Q_CLASSINFO("MemoryOnly", "KM")
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString KodDigital READ KodDigital WRITE SetKodDigital)
    Q_PROPERTY(QString KodAlpha3 READ KodAlpha3 WRITE SetKodAlpha3)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString NameFull READ NameFull WRITE SetNameFull)
    Q_PROPERTY(QString NameLat READ NameLat WRITE SetNameLat)
    Q_PROPERTY(QString CurrencyName READ CurrencyName)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(QString CurrencyFullName READ CurrencyFullName WRITE SetCurrencyFullName)
    Q_PROPERTY(double KM READ KM WRITE SetKM)
    Q_PROPERTY(TObjectID BaseNsiPartOfWorldId READ BaseNsiPartOfWorldId WRITE SetBaseNsiPartOfWorldId)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiPartOfWorld READ BaseNsiPartOfWorld)
    Q_PROPERTY(TObjectID BaseNsiLocationId READ BaseNsiLocationId WRITE SetBaseNsiLocationId)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiLocation READ BaseNsiLocation)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Страна"); }
    // TFormCountry and TFormCountryDlg return the same number from GetTreeID.
    static int GetTreeNodeID() { return 6026; }
    QString GetListCaption() const override { return QStringLiteral("Страны"); }

    // Not const, unlike CurrencyID, so methods that go through the object, such as CurrencyName,
    // cannot be const either.
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyID); }
    QString KodDigital() const { return m_kodDigital; }
    void SetKodDigital(const QString &value) { SetStringValue(m_kodDigital, value); }
    QString KodAlpha3() const { return m_kodAlpha3; }
    void SetKodAlpha3(const QString &value) { SetStringValue(m_kodAlpha3, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString NameFull() const { return m_nameFull; }
    void SetNameFull(const QString &value) { SetStringValue(m_nameFull, value); }
    QString NameLat() const { return m_nameLat; }
    void SetNameLat(const QString &value) { SetStringValue(m_nameLat, value); }
    // The identifier is tested first because a country without a currency has no object to ask for
    // a name; the result is then an empty text.
    QString CurrencyName() { return CurrencyID().isNull() ? QString() : Currency()->Name(); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyID); }
    // The pointer goes along with the identifier: writing m_currencyID alone would leave
    // m_currency on the former currency.
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyID, m_currency), m_currency, value); }
    QString CurrencyFullName() { return CurrencyID().isNull() ? QString() : Currency()->FullName(); }
    // A currency code selects the currency; empty clears it (idle only).
    void SetCurrencyFullName(const QString &value);
    double KM() const { return m_km; }
    // A plain assignment, without the SetStringValue or SetRefIDValue that the other inline
    // setters go through, as KM is a memory-only value.
    void SetKM(double value) { m_km = value; }
    // Part of the world and location are both records of TpdFormBaseNsi. The setters take a bare
    // identifier, so the choice of the right kind rests on the table_name condition of the lookups
    // in TFormCountryDlg.
    TObjectID BaseNsiPartOfWorldId() const { return ObjectIDDef(m_partOfWorld, m_partOfWorldID); }
    void SetBaseNsiPartOfWorldId(TObjectID value) { SetRefIDValue(SyncRefID(m_partOfWorldID, m_partOfWorld), m_partOfWorld, value); }
    TpdFormBaseNsi *BaseNsiPartOfWorld() { return GetRefObject(m_partOfWorld, m_partOfWorldID); }
    TObjectID BaseNsiLocationId() const { return ObjectIDDef(m_location, m_locationID); }
    void SetBaseNsiLocationId(TObjectID value) { SetRefIDValue(SyncRefID(m_locationID, m_location), m_location, value); }
    TpdFormBaseNsi *BaseNsiLocation() { return GetRefObject(m_location, m_locationID); }

    QString GetPropertyNsiKind(const QString &propertyName) const override;
    void CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew) override;
    bool LoadByName(const QString &name);

protected:
    // Protected, so a country is not made with a bare new from outside; the importer, for one,
    // calls Create of the class object and passes an owner.
    TpdCountry() = default;

private:
    // Pointer and identifier describe one reference, and a null identifier means that no currency
    // is chosen. The part of the world and the location below are kept the same way.
    TpdCurrency *m_currency = nullptr;
    TObjectID m_currencyID;
    QString m_kodDigital;
    QString m_kodAlpha3;
    QString m_name;
    QString m_nameFull;
    QString m_nameLat;
    double m_km = 0;
    TObjectID m_partOfWorldID;
    TpdFormBaseNsi *m_partOfWorld = nullptr;
    TObjectID m_locationID;
    TpdFormBaseNsi *m_location = nullptr;
};

// The list type behind the country form, which calls CreateByCalcDoc for its list number 1 and
// passes the session as the owner.
class TpdCountryList : public TTypedPDList<TpdCountry>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCountryList, TPDList)

public:
    // The countries of a calculation document; all countries when it has none.
    static TpdCountryList *CreateByCalcDoc(TFWObject *owner, TObjectID docId);

protected:
    TpdCountryList() = default;
};

// Country queries beyond those of the common mapper. The Select methods return no rows themselves,
// while CountKod and CodeOrNameExists answer directly. CountKod takes the identifier of the
// country being checked, so that a stored country is not counted as its own duplicate.
class IDMCountry
{
public:
    virtual ~IDMCountry() = default;
    // Rows other than id whose kod equals the code exactly.
    virtual int CountKod(const QString &kod, TObjectID id) = 0;
    virtual void SelectByName(const QString &name) = 0;
    virtual void SelectNotInRoute(TObjectID routeId) = 0;
    virtual void SelectInRoute(TObjectID routeId) = 0;
    virtual void SelectNotInReport(bool operative, TObjectID routeId, TObjectID reportId) = 0;
    virtual void SelectInReport(bool operative, TObjectID routeId, TObjectID reportId) = 0;
    virtual bool CodeOrNameExists(const QString &kodDigital, const QString &kod, const QString &name,
                                  TObjectID id) = 0;
    virtual void SelectByCalcDoc(TObjectID docId) = 0;
};

// SelectByKod is not part of IDMCountry: it overrides the method of TdmBaseNsi, so a lookup by
// code made through the base class also accepts the numeric code.
class TSQLpdCountry : public TdmBaseNsi, public IDMCountry
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdCountry)

public:
    // By the letter code or the numeric code.
    void SelectByKod(const QString &kod) override;
    int CountKod(const QString &kod, TObjectID id) override;
    void SelectByName(const QString &name) override;
    void SelectNotInRoute(TObjectID routeId) override;
    void SelectInRoute(TObjectID routeId) override;
    void SelectNotInReport(bool operative, TObjectID routeId, TObjectID reportId) override;
    void SelectInReport(bool operative, TObjectID routeId, TObjectID reportId) override;
    bool CodeOrNameExists(const QString &kodDigital, const QString &kod, const QString &name, TObjectID id) override;
    void SelectByCalcDoc(TObjectID docId) override;

protected:
    explicit TSQLpdCountry(TDMSession *session);

private:
    void SelectRoute(bool in, TObjectID routeId);
    void SelectReport(bool in, bool operative, TObjectID routeId, TObjectID reportId);
};

// The key of a city depends on its data: CodeSim "PAR" gives the key "PAR", while an empty CodeSim
// with the name "Paris" gives "Paris". Two cities without a letter code that share a name
// therefore share the key too.
class TpdCity : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdCity, TpdBaseNsi)
    Q_PROPERTY(TpdCountry *Country READ Country)
    Q_PROPERTY(QString CodeSim READ CodeSim WRITE SetCodeSim)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString NameLat READ NameLat WRITE SetNameLat)
    Q_PROPERTY(TObjectID CountryID READ CountryID WRITE SetCountryID)
    Q_PROPERTY(QString CountryName READ CountryName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Города"); }
    // TFormCity and TFormCityDlg return the same number from GetTreeID.
    static int GetTreeNodeID() { return 6028; }

    TpdCountry *Country() { return GetRefObject(m_country, m_countryID); }
    QString CodeSim() const { return m_codeSim; }
    // Stored upper-cased; while idle the code follows it.
    void SetCodeSim(const QString &value);
    QString Name() const { return m_name; }
    // While idle the code becomes the name followed by the country's name.
    void SetName(const QString &value);
    QString NameLat() const { return m_nameLat; }
    void SetNameLat(const QString &value) { SetStringValue(m_nameLat, value); }
    TObjectID CountryID() const { return ObjectIDDef(m_country, m_countryID); }
    void SetCountryID(TObjectID value);
    // Read through the country object, so the city stores no name of its own that would have to
    // follow a renamed country.
    QString CountryName() { return CountryID().isNull() ? QString() : Country()->Name(); }

    // The letter code, or the name when there is none.
    QVariant GetKeyValue() const override { return m_codeSim.isEmpty() ? m_name : m_codeSim; }
    bool LoadByName(const QString &name);

protected:
    TpdCity() = default;

private:
    void KodFromNames();

    TpdCountry *m_country = nullptr;
    TObjectID m_countryID;
    // Empty is a meaningful state here, as GetKeyValue then falls back to m_name.
    QString m_codeSim;
    QString m_name;
    QString m_nameLat;
};

// CreateById takes a QVariant, so TFormCity can pass its filter value on without converting it.
class TpdCityList : public TTypedPDList<TpdCity>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCityList, TPDList)

public:
    // The city of that identifier; every city for 0.
    static TpdCityList *CreateById(TFWObject *owner, const QVariant &value);

protected:
    TpdCityList() = default;
};

class IDMCity
{
public:
    virtual ~IDMCity() = default;
    virtual bool CodeOrNameExists(const QString &codeSim, const QString &name, TObjectID id) = 0;
    virtual void SelectById(const QVariant &value) = 0;
    virtual int CountCodeSim(const QString &codeSim, TObjectID id) = 0;
    virtual void SelectByCodeSim(const QString &codeSim) = 0;
    virtual void SelectByName(const QString &name) = 0;
    // Cities of different countries can share a name, so the name alone may select several rows.
    // The country is given by its name as well, not by its identifier.
    virtual void SelectByNameAndCountry(const QString &name, const QString &countryName) = 0;
    virtual void SelectByNameLat(const QString &nameLat) = 0;
};

// Joins the common mapper and IDMCity, so a caller that holds the interface does not depend on
// this class.
class TdmCity : public TdmBaseNsi, public IDMCity
{
    Q_GADGET
    FW_DM_CLASS(TdmCity)

public:
    bool CodeOrNameExists(const QString &codeSim, const QString &name, TObjectID id) override;
    void SelectById(const QVariant &value) override;
    int CountCodeSim(const QString &codeSim, TObjectID id) override;
    void SelectByCodeSim(const QString &codeSim) override;
    void SelectByName(const QString &name) override;
    void SelectByNameAndCountry(const QString &name, const QString &countryName) override;
    void SelectByNameLat(const QString &nameLat) override;

protected:
    explicit TdmCity(TDMSession *session);
};

void RegisterGeo();

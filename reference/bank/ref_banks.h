/*
 * Declares banks and correspondent accounts as persistent objects, each with a list class and a
 * mapper. Setters pass through the base class helpers, and the properties carry the names by which
 * the mapper constructors address the values. A reference is held as an id together with an object
 * pointer, and the accessors work on the pair. In a correspondent account the code is built from
 * the number, the bank and the correspondent bank, so the order in which they are set affects it.
 */
#pragma once

// Banks and the correspondent accounts that link an organisation's account
// to a correspondent bank.

#include "geo/ref_geo.h"

// A forward declaration is enough here because the members that need the full class are defined in
// the .cpp file.
class TpdOrgBankAcc;
// Gives the code generated by moc the full type behind the BankAcc property without including that
// header here.
Q_MOC_INCLUDE("bank/ref_bank_acc.h")

class TpdBanks : public TpdBaseNsi
{
    // The property names are repeated as strings in the TSQLpdBanks constructor, so renaming one
    // here means renaming it there. Kod has a property but no member in this class: it is kept by
    // the base class.
    Q_GADGET
    FW_PD_CLASS(TpdBanks, TpdBaseNsi)
    Q_PROPERTY(QString Adress READ Adress WRITE SetAdress)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString AdressEng READ AdressEng WRITE SetAdressEng)
    Q_PROPERTY(QString NameEng READ NameEng WRITE SetNameEng)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString Swift READ Swift WRITE SetSwift)
    Q_PROPERTY(TObjectID CityId READ CityId WRITE SetCityId)
    Q_PROPERTY(TpdCity *City READ City)
    Q_PROPERTY(TObjectID CountryId READ CountryId WRITE SetCountryId)
    Q_PROPERTY(TpdCountry *Country READ Country)
    Q_PROPERTY(int IsKorrBank READ IsKorrBank WRITE SetIsKorrBank)
    Q_PROPERTY(QString Bik READ Bik WRITE SetBik)
    Q_PROPERTY(QString Acc READ Acc WRITE SetAcc)

public:
    static QString GetClassCaption() { return QStringLiteral("Банки"); }
    // The same number as in the node that RegisterBankSchema creates for the banks list.
    static int GetTreeNodeID() { return 6021; }

    QString Adress() const { return m_adress; }
    void SetAdress(const QString &value) { SetStringValue(m_adress, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString AdressEng() const { return m_adressEng; }
    void SetAdressEng(const QString &value) { SetStringValue(m_adressEng, value); }
    QString NameEng() const { return m_nameEng; }
    void SetNameEng(const QString &value) { SetStringValue(m_nameEng, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    QString Swift() const { return m_swift; }
    void SetSwift(const QString &value) { SetStringValue(m_swift, value); }
    // Reads the pair of object and id together; use this instead of m_cityId, which is only one
    // half of the reference.
    TObjectID CityId() const { return ObjectIDDef(m_city, m_cityId); }
    // A new city brings its country (while idle: a loaded row has its own).
    void SetCityId(TObjectID value);
    TpdCity *City() { return GetRefObject(m_city, m_cityId); }
    TObjectID CountryId() const { return ObjectIDDef(m_country, m_countryId); }
    // Leaves the city alone, so a bank may hold a country other than its city's. The dependency
    // runs one way, from city to country.
    void SetCountryId(TObjectID value) { SetRefIDValue(SyncRefID(m_countryId, m_country), m_country, value); }
    TpdCountry *Country() { return GetRefObject(m_country, m_countryId); }
    // Kept in a NUMERIC(1,0) column, so the value must fit in one digit.
    int IsKorrBank() const { return m_isKorrBank; }
    void SetIsKorrBank(int value) { SetIntegerValue(m_isKorrBank, value); }
    QString Bik() const { return m_bik; }
    void SetBik(const QString &value) { SetStringValue(m_bik, value); }
    QString Acc() const { return m_acc; }
    void SetAcc(const QString &value) { SetStringValue(m_acc, value); }

protected:
    // Protected, so objects are made through the framework, as with
    // TFWObject::Create<TpdBanks>(session), and not with a plain constructor call.
    TpdBanks() = default;

private:
    QString m_adress;
    QString m_name;
    QString m_adressEng;
    QString m_nameEng;
    QString m_shortName;
    QString m_swift;
    // Id and pointer describe one reference. Writing either directly would bypass SyncRefID and
    // SetRefIDValue, which the setters use to treat the two as a pair.
    TObjectID m_cityId;
    TpdCity *m_city = nullptr;
    TObjectID m_countryId;
    TpdCountry *m_country = nullptr;
    int m_isKorrBank = 0;
    QString m_bik;
    QString m_acc;
};

class TpdBanksList : public TTypedPDList<TpdBanks>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBanksList, TPDList)

public:
    // The banks of a named query file of table bank with "aName" = the text
    // upper-cased ("CreateLikeKod", "CreateLikeName", "CreateLikeSwift").
    static TpdBanksList *CreateLike(TFWObject *owner, const QString &query, const QString &text);

protected:
    TpdBanksList() = default;
};

// Maps the properties of TpdBanks to the columns of table bank; the whole mapping is made in the
// constructor.
class TSQLpdBanks : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBanks)

protected:
    explicit TSQLpdBanks(TDMSession *session);
};

// Links an organisation's account and its bank to a correspondent bank, with the account number
// held there. Its code is derived and not meant to be typed in: a change of the bank, the account
// or the number rebuilds it. To get the correspondent's SWIFT code into it, set BankCorrID first
// and one of the others, such as AccCorr, afterwards.
class TpdBankAccCorr : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdBankAccCorr, TpdBaseNsi)
    Q_PROPERTY(TObjectID BankID READ BankID WRITE SetBankID)
    Q_PROPERTY(TpdBanks *Bank READ Bank)
    Q_PROPERTY(TObjectID BankAccID READ BankAccID WRITE SetBankAccID)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(TObjectID BankCorrID READ BankCorrID WRITE SetBankCorrID)
    Q_PROPERTY(TpdBanks *BankCorr READ BankCorr)
    Q_PROPERTY(QString AccCorr READ AccCorr WRITE SetAccCorr)

public:
    TObjectID BankID() const { return ObjectIDDef(m_bank, m_bankId); }
    // Rebuilds the code as well, since the bank's code is its middle part.
    void SetBankID(TObjectID value);
    TpdBanks *Bank() { return GetRefObject(m_bank, m_bankId); }
    // Defined in the .cpp file, unlike the other id getters, because it needs TpdOrgBankAcc to be
    // a complete type.
    TObjectID BankAccID() const;
    // The account's bank becomes the beneficiary's bank first.
    void SetBankAccID(TObjectID value);
    TpdOrgBankAcc *BankAcc();
    TObjectID BankCorrID() const { return ObjectIDDef(m_bankCorr, m_bankCorrId); }
    // Stored only: the code follows at the next change of the others.
    void SetBankCorrID(TObjectID value) { SetRefIDValue(SyncRefID(m_bankCorrId, m_bankCorr), m_bankCorr, value); }
    TpdBanks *BankCorr() { return GetRefObject(m_bankCorr, m_bankCorrId); }
    QString AccCorr() const { return m_accCorr; }
    // The number opens the derived code, so changing it while idle changes the code too.
    void SetAccCorr(const QString &value);

protected:
    TpdBankAccCorr() = default;

private:
    // While idle: the number, "/", the bank's code, "/", the correspondent's SWIFT code.
    void DeriveKod();

    TObjectID m_bankId;
    TpdBanks *m_bank = nullptr;
    TObjectID m_bankAccId;
    // Held by the base type because TpdOrgBankAcc is incomplete here; BankAcc() casts it back.
    TPDObject *m_bankAcc = nullptr;
    TObjectID m_bankCorrId;
    TpdBanks *m_bankCorr = nullptr;
    QString m_accCorr;
};

class TpdBankAccCorrList : public TTypedPDList<TpdBankAccCorr>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankAccCorrList, TPDList)

protected:
    TpdBankAccCorrList() = default;
};

// Maps TpdBankAccCorr to table bank_acc_corr, where both BankID and BankCorrID refer to table
// bank.
class TdmBankAccCorr : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmBankAccCorr)

protected:
    explicit TdmBankAccCorr(TDMSession *session);
};

void RegisterBanks();

/*
 * Implements the setters of banks and correspondent accounts that change more than one value, and
 * the mappers that tie both classes to their tables. A change of reference goes through
 * SetRefIDValue, and its result decides whether dependent values are recalculated. Those
 * recalculations also require IsIdle(), so that values being loaded from a row are not replaced by
 * derived ones. RegisterBanks joins each class to its mapper.
 */
#include "bank/ref_banks.h"

#include "bank/ref_bank_acc.h"

#include "sql/sql_file_list.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

// --- TpdBanks ---

void TpdBanks::SetCityId(TObjectID value)
{
    // The id is stored first, because City() must already resolve to the new city when its country
    // is read. Clearing the city clears the country too. A caller that wants a different country
    // has to set it after the city, as ImportBank does.
    if (SetRefIDValue(SyncRefID(m_cityId, m_city), m_city, value) && IsIdle())
        SetCountryId(value.isNull() ? TObjectID() : City()->CountryID());
}

TpdBanksList *TpdBanksList::CreateLike(TFWObject *owner, const QString &query, const QString &text)
{
    return ListBySQLFile<TpdBanksList>(owner, TpdBanks::Class(), query, {{QStringLiteral("aName"), UpperCp1251(text)}},
                                       true);
}

TSQLpdBanks::TSQLpdBanks(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bank"), QStringLiteral("bank_id"), &TpdBanks::staticMetaObject)
{
    // Each line ties a property name of TpdBanks to a column; references carry the name of the
    // table they point to and a zero size. The text widths equal those in RegisterBankSchema.
    const QMetaObject *pd = &TpdBanks::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("Adress"), 0, 250, QString(), QStringLiteral("Adress"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Acc"), 0, 20, QString(), QStringLiteral("acc"));
    CreateSyncedParam(pd, QStringLiteral("Swift"), 0, 250, QString(), QStringLiteral("Swift"));
    CreateSyncedParam(pd, QStringLiteral("CityId"), 0, 0, QStringLiteral("city"), QStringLiteral("city_id"));
    CreateSyncedParam(pd, QStringLiteral("CountryId"), 0, 0, QStringLiteral("country"), QStringLiteral("country_id"));
    CreateSyncedParam(pd, QStringLiteral("IsKorrBank"), 0, 1, QString(), QStringLiteral("is_korr_bank"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 250, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("AdressEng"), 0, 250, QString(), QStringLiteral("AdressEng"));
    CreateSyncedParam(pd, QStringLiteral("NameEng"), 0, 250, QString(), QStringLiteral("NameEng"));
    // Kept so that a BIK an import brings survives the save.
    CreateSyncedParam(pd, QStringLiteral("Bik"), 0, 50, QString(), QStringLiteral("bik"));
}

// --- TpdBankAccCorr ---

void TpdBankAccCorr::DeriveKod()
{
    if (!IsIdle())
        return;
    // Missing references give empty parts but the slashes remain: number "123", bank code "B7" and
    // SWIFT "ABCD" give "123/B7/ABCD", while the number alone gives "123//".
    const QString bankKod = BankID().isNull() ? QString() : Bank()->Kod();
    const QString swift = BankCorrID().isNull() ? QString() : BankCorr()->Swift();
    StoreKod(m_accCorr + QLatin1Char('/') + bankKod + QLatin1Char('/') + swift);
}

void TpdBankAccCorr::SetBankID(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_bankId, m_bank), m_bank, value))
        DeriveKod();
}

TObjectID TpdBankAccCorr::BankAccID() const
{
    return ObjectIDDef(m_bankAcc, m_bankAccId);
}

TpdOrgBankAcc *TpdBankAccCorr::BankAcc()
{
    // The cast relies on the object having been requested by TpdOrgBankAcc::Class(), since the
    // member itself is declared with the base type.
    return static_cast<TpdOrgBankAcc *>(GetRefObject(TpdOrgBankAcc::Class(), m_bankAcc, m_bankAccId));
}

void TpdBankAccCorr::SetBankAccID(TObjectID value)
{
    // Setting the same account again changes nothing, so a bank chosen separately through
    // SetBankID is kept.
    if (value == BankAccID())
        return;
    // The account is loaded just to read its bank. An account without a bank clears the bank here,
    // whereas a null account leaves the bank as it was. During loading the step is skipped,
    // because the row carries its own bank_id.
    if (IsIdle() && !value.isNull()) {
        TFWPtr<TpdOrgBankAcc> account(TPDObject::CreateById<TpdOrgBankAcc>(GetSession(), value));
        SetBankID(account->BankId());
    }
    if (SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value))
        DeriveKod();
}

void TpdBankAccCorr::SetAccCorr(const QString &value)
{
    if (SetStringValue(m_accCorr, value))
        DeriveKod();
}

TdmBankAccCorr::TdmBankAccCorr(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bank_acc_corr"), QStringLiteral("bank_acc_corr_id"),
                 &TpdBankAccCorr::staticMetaObject)
{
    const QMetaObject *pd = &TpdBankAccCorr::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("BankID"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccID"), 0, 0, QStringLiteral("org_bank_acc"),
                      QStringLiteral("bank_acc_id"));
    CreateSyncedParam(pd, QStringLiteral("BankCorrID"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_corr_id"));
    CreateSyncedParam(pd, QStringLiteral("AccCorr"), 0, 250, QString(), QStringLiteral("acc_corr"));
}

// Makes both classes known and pairs each with the mapper that reads and writes its table. The
// correspondent account is registered with an empty caption.
void RegisterBanks()
{
    RegisterPDClass(TpdBanks::Class(), TpdBanks::GetClassCaption());
    RegisterPDClass(TpdBankAccCorr::Class(), QString());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdBanks::Class(), TSQLpdBanks::Class());
    factory->RegisterClasses(TpdBankAccCorr::Class(), TdmBankAccCorr::Class());
}

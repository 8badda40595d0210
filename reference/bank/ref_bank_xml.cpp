/*
 * Writes an organisation's bank accounts into XML and reads them back as new accounts. References
 * travel as codes and names instead of ids: the currency and the bank by code, the city and the
 * country by name, and the import looks each of them up again in its own session. The importer
 * works from the inside out, so that a bank is saved before the account that points to it. Element
 * and attribute names are shared by both directions and have to be changed together.
 */
#include "bank/ref_bank_xml.h"

#include "fw_ptr.h"
#include "bank/ref_bank_acc.h"
#include "xml/fw_xml.h"

namespace {

// Turns a name into an id by loading a temporary object, so T needs a LoadByName. A null id means
// that the name was empty or not found, and callers treat both cases alike.
template<class T>
TObjectID IdByName(TDMSession *session, const QString &name)
{
    if (name.isEmpty())
        return TObjectID();
    TFWPtr<T> found(TFWObject::Create<T>(session));
    return found->LoadByName(name) ? found->GetID() : TObjectID();
}

} // namespace

// Walks the accounts in list order and writes one "acc" for each, with the bank's details repeated
// in full under every account that has a bank.
void ExportOrgBankAccs(TpdOrg *org, const TXmlNode &item)
{
    TpdOrgBankAccList *accounts = org->GetBankAccs();
    for (int i = 0; i < accounts->GetCount(); ++i) {
        TpdOrgBankAcc *account = accounts->Item(i);
        // The "bankacc" parent is looked up or added inside the loop: the first account creates
        // it, the later ones find it, and an organisation without accounts leaves no empty element
        // behind.
        const TXmlNode acc = XmlAddElement(XmlFindOrAddElement(item, QStringLiteral("bankacc")), QStringLiteral("acc"));
        XmlSetAttribute(acc, QStringLiteral("kod"), account->BankAcc());
        XmlSetAttribute(acc, QStringLiteral("name"), account->Name());
        // The null check comes before Currency() is used. An empty attribute is what ImportItem
        // reads as "no currency".
        XmlSetAttribute(acc, QStringLiteral("currency"),
                        account->CurrencyId().isNull() ? QString() : account->Currency()->Kod());
        // The "acc" stays without a "bank" child, and ImportItem then leaves the bank of the new
        // account unset.
        if (account->BankId().isNull())
            continue;
        TpdBanks *bank = account->Bank();
        const TXmlNode element = XmlAddElement(acc, QStringLiteral("bank"));
        XmlAddElementText(element, QStringLiteral("Kod"), bank->Kod());
        XmlAddElementText(element, QStringLiteral("Name"), bank->Name());
        XmlAddElementText(element, QStringLiteral("NameEng"), bank->NameEng());
        XmlAddElementText(element, QStringLiteral("ShortName"), bank->ShortName());
        XmlAddElementText(element, QStringLiteral("Swift"), bank->Swift());
        XmlAddElementText(element, QStringLiteral("Bik"), bank->Bik());
        XmlAddElementText(element, QStringLiteral("City"), bank->CityId().isNull() ? QString() : bank->City()->Name());
        XmlAddElementText(element, QStringLiteral("Country"),
                          bank->CountryId().isNull() ? QString() : bank->Country()->Name());
    }
}

TBankAccImporter::TBankAccImporter(TDMSession *session) : m_session(session) {}

// Saves account by account, so that NumberExists finds a number repeated later in the same XML and
// the second "acc" is skipped. The organisation must have its row by then, because
// org_bank_acc.org_id is a foreign key to org.
void TBankAccImporter::ImportItem(TpdOrg *org, const TXmlNode &item)
{
    for (const TXmlNode &bankacc : XmlChildElements(item, QStringLiteral("bankacc"))) {
        for (const TXmlNode &acc : XmlChildElements(bankacc, QStringLiteral("acc"))) {
            const QString number = XmlGetAttribute(acc, QStringLiteral("kod"));
            // The session sees the accounts this import saved as well.
            if (TpdOrgBankAcc::NumberExists(m_session, number))
                continue;
            TFWPtr<TpdOrgBankAcc> account(TFWObject::Create<TpdOrgBankAcc>(m_session));
            account->SetBankAcc(number);
            account->SetName(XmlGetAttribute(acc, QStringLiteral("name")));
            // An unknown currency code leaves the account without a currency.
            const QString currency = XmlGetAttribute(acc, QStringLiteral("currency"));
            if (!currency.isEmpty()) {
                // The code is resolved through a separate object, so a failed lookup leaves the
                // account untouched.
                TFWPtr<TpdCurrency> found(TFWObject::Create<TpdCurrency>(m_session));
                if (found->LoadByKod(currency))
                    account->SetCurrencyId(found->GetID());
            }
            account->SetOrgId(org->GetID());
            const QList<TXmlNode> banks = XmlChildElements(acc, QStringLiteral("bank"));
            // Just the first "bank" element counts. ImportBank returns the id of a bank that is
            // already stored, which the foreign key on bank_id needs when the account is saved
            // below.
            if (!banks.isEmpty())
                account->SetBankId(ImportBank(banks.first()));
            account->SetModified(true);
            account->Save();
        }
    }
}

// A bank found by code is returned as it stands: the other elements of the XML do not update it.
// An empty code skips the lookup and leads straight to a new bank.
TObjectID TBankAccImporter::ImportBank(const TXmlNode &element)
{
    const QString kod = XmlGetElementText(element, QStringLiteral("Kod"));
    TFWPtr<TpdBanks> bank(TFWObject::Create<TpdBanks>(m_session));
    if (!kod.isEmpty() && bank->LoadByKeyValue(kod))
        return bank->GetID();
    bank->SetKod(kod);
    bank->SetName(XmlGetElementText(element, QStringLiteral("Name")));
    bank->SetNameEng(XmlGetElementText(element, QStringLiteral("NameEng")));
    bank->SetShortName(XmlGetElementText(element, QStringLiteral("ShortName")));
    bank->SetSwift(XmlGetElementText(element, QStringLiteral("Swift")));
    bank->SetBik(XmlGetElementText(element, QStringLiteral("Bik")));
    // The country first: a city would otherwise bring its own.
    bank->SetCountryId(IdByName<TpdCountry>(m_session, XmlGetElementText(element, QStringLiteral("Country"))));
    const TObjectID city = IdByName<TpdCity>(m_session, XmlGetElementText(element, QStringLiteral("City")));
    if (!city.isNull()) {
        // SetCityId replaces the country with the city's own while the object is idle, so the
        // country found by name is remembered and put back. With country 7 from the XML and a city
        // belonging to country 9, the bank goes 7, 9, 7. If the country was not found, the city's
        // 9 stays.
        const TObjectID country = bank->CountryId();
        bank->SetCityId(city);
        if (!country.isNull())
            bank->SetCountryId(country);
    }
    bank->SetModified(true);
    bank->Save();
    return bank->GetID();
}

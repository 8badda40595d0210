/*
 * Answers the questions report templates ask about the organisation, the responsible people, the
 * work date and currency amounts. The organisation and people getters pass through small private
 * helpers that turn a missing object, or one without an identifier, into empty text. The currency
 * getters load a currency for the one call and return no value when it is not found. A single
 * shared instance is handed to the report code.
 */
#include "ref_report_values.h"

#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "rates/ref_currency.h"
#include "org/ref_org.h"
#include "report/report_values.h"
#include "shell_session.h"
#include "shell_users.h"

namespace {

class TReferenceReportValues : public IReportValues
{
public:
    QString OrgParam(TDMSession *session, const QString &code) override
    {
        TpdOrg *org = Org(session);
        return org ? org->GetParamValue(code) : QString();
    }
    QString OrgFullName(TDMSession *session) override
    {
        TpdOrg *org = Org(session);
        return org ? org->WholeName() : QString();
    }
    QString OrgUNN(TDMSession *session) override
    {
        TpdOrg *org = Org(session);
        return org ? org->UNN() : QString();
    }
    QString CurrentUserName() override { return SessionUser() ? SessionUser()->Name() : QString(); }
    // The people named by the constants are objects of the personnel books;
    // they are read by their published names.
    QString MolName(TDMSession *session) override { return Text(GetMol(session), QStringLiteral("Name")); }
    QString BossName(TDMSession *session) override { return Text(GetBoss(session), QStringLiteral("Name")); }
    QString BossPost(TDMSession *session) override { return Text(GetBoss(session), QStringLiteral("PostName")); }
    QString BookKeeperName(TDMSession *session) override
    {
        return Text(GetBookKeeper(session), QStringLiteral("Name"));
    }
    TDateTime DateWork() override
    {
        const TDateTime date = GetDateWork();
        // Dates up to and including EmptyDateValue count as not set and become a default
        // TDateTime.
        return date.value() <= EmptyDateValue ? TDateTime() : date;
    }
    std::optional<QString> SumInWords(TDMSession *session, TObjectID currencyId, double amount, bool english) override
    {
        TFWPtr<TpdCurrency> currency(Currency(session, currencyId));
        // Returning nullopt lets the caller tell an unknown currency from a text that is merely
        // empty. The loaded currency belongs to the smart pointer and is freed on return.
        if (!currency)
            return std::nullopt;
        return currency->SumInWords(amount, true, english, QStringLiteral(" "), false);
    }
    std::optional<QString> NumberWithUnitName(TDMSession *session, TObjectID currencyId, double number) override
    {
        TFWPtr<TpdCurrency> currency(Currency(session, currencyId));
        if (!currency)
            return std::nullopt;
        return currency->NumberWithUnitName(number);
    }

private:
    static TpdOrg *Org(TDMSession *session)
    {
        if (!session)
            return nullptr;
        TPDObject *org = GetOrg(session);
        // The class test must come before the static_cast, which checks nothing itself. The
        // organisation is returned without being wrapped in an owning pointer, unlike the currency
        // below, so callers here must not free it.
        return org && org->GetClass().InheritsFrom(TpdOrg::Class()) && !org->GetID().isNull()
                   ? static_cast<TpdOrg *>(org)
                   : nullptr;
    }
    static QString Text(TPDObject *object, const QString &property)
    {
        // The object's class is not known here, so the property is looked up by name at run time.
        if (!object || object->GetID().isNull())
            return QString();
        return Variant::ToString(GetPropValueByPath(object, property));
    }
    // The currency of that identifier, or null when there is none.
    static TpdCurrency *Currency(TDMSession *session, TObjectID id)
    {
        if (!session || id.isNull())
            return nullptr;
        TFWPtr<TpdCurrency> currency;
        try {
            currency.reset(TPDObject::CreateById<TpdCurrency>(session, id));
        } catch (const EAbort &) {
            // An abort is passed on to the caller instead of being taken for a missing currency.
            // Handlers are tried in order, so this one has to stay above the general one.
            throw;
        } catch (const Exception &) {
            // An identifier no currency has: the template shows nothing.
            return nullptr;
        }
        // With a null identifier the smart pointer frees the object; otherwise release hands
        // ownership to the caller.
        return currency->GetID().isNull() ? nullptr : currency.release();
    }
};

} // namespace

void InstallReferenceReportValues()
{
    // The report code keeps a pointer, so the object is static and outlives this call; calling
    // again installs the same object.
    static TReferenceReportValues values;
    SetReportValues(&values);
}

/*
 * Keeps the open rest of a card transaction in step with its sum, builds its caption and binds the
 * class to its storage mapper.
 */
#include "creditchecks/inv_credit_check.h"

#include "creditcheck/fin_credit_check_store.h"
#include "sql/sql_session.h"

void TpdFinCreditCheck::SetPsumCurr(double value)
{
    SetFloatValue(m_psumCurr, value);
    // While loading, the stored rest must survive: for a sum of 100 with 40 still open, copying
    // the sum would reopen all 100. Outside loading, a changed sum discards the earlier rest.
    if (!Loading())
        SetPsumOstCurr(value);
}

QString TpdFinCreditCheck::Info()
{
    if (!HasID())
        return QString();
    // Without a currency the text ends in the space after the date.
    return QStringLiteral("№ ") + m_numCreditCheck + QStringLiteral(" на ") + DateToStr(m_datOper) + QLatin1Char(' ') +
           (Currency() ? Currency()->Kod() : QString());
}

void RegisterCreditChecks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinCreditCheck::Class(), QStringLiteral("Кредитные чеки"));
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinCreditCheck::Class(), TdmFinCreditCheck::Class());
}

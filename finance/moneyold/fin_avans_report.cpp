/*
 * Gives advance reports and their lines their rest lookup, account codes, stored fields and class
 * registration. In the new generation, the report's account can be chosen by the currency setter,
 * while a line's account is found from a typed code. Both are kept in balance_article_id, which
 * the two mappers read and write after the base fields. RegisterAvansReports binds each business
 * class to its mapper.
 */
#include "moneyold/fin_avans_report.h"

#include "fw_dm.h"
#include "fw_ptr.h"

TpdFinMoneyDoc *TpdAvansReportContract::GetMoneyDoc()
{
    return MoneyDocAs(TpdAvansReport::Class());
}

TpdFinMoneyDoc *TpdAvansReportNewContract::GetMoneyDoc()
{
    return MoneyDocAs(TpdAvansReportNew::Class());
}

QString TpdAvansReportNewContract::BalanceArticleKod()
{
    return BalanceArticleId().isNull() ? QString() : BalanceArticle()->Kod();
}

void TpdAvansReportNewContract::SetBalanceArticleKod(const QString &value)
{
    // An unchanged code ends here without a lookup. That includes an empty value on a line that
    // has no account.
    if (value == BalanceArticleKod())
        return;
    if (value.isEmpty()) {
        SetBalanceArticleId(TObjectID());
        return;
    }
    TFWPtr<TpdBalanceArticle> account = MakeOwned(TFWObject::Create<TpdBalanceArticle>(this));
    // The search depends on FinArticleId(), so the article has to be set before the code.
    if (account->LoadBalanceArticleOfFinArticle(value, FinArticleId()))
        SetBalanceArticleId(account->GetID());
}

double TpdAvansReport::GetLeaveDB()
{
    auto *dm = dynamic_cast<IDMFinMoneyDocOld *>(GetDMInterface());
    const double rest = dm ? dm->CalcRest(CurrencyId(), MolSrcId(), Dat(), GetID()) : 0;
    // Asking for the rest changes the document: while it is idle, a new Psum also recalculates the
    // VAT.
    SetPsum(rest);
    return rest;
}

QString TpdAvansReportNew::BalanceArticleKod()
{
    return BalanceArticleID().isNull() ? QString() : BalanceArticle()->Kod();
}

void TpdAvansReportNew::SetCurrencyId(TObjectID value)
{
    TpdAvansReport::SetCurrencyId(value);
    const TObjectID account = SingleCashServiceAccount(this, value);
    if (!account.isNull())
        SetBalanceArticleID(account);
}

void TdmAvansReportNew::ReadFields(TPDObject *object)
{
    // The base fields come first, so the stored account has the last word over one chosen by
    // SetCurrencyId during the read.
    TdmFinMoneyDoc::ReadFields(object);
    static_cast<TpdAvansReportNew *>(object)->SetBalanceArticleID(ReadID(QStringLiteral("balance_article_id")));
}

void TdmAvansReportNew::WriteFields(TPDObject *object)
{
    TdmFinMoneyDoc::WriteFields(object);
    WriteID(QStringLiteral("balance_article_id"), static_cast<TpdAvansReportNew *>(object)->BalanceArticleID());
}

void TdmAvansReportNewContract::ReadFields(TPDObject *object)
{
    TdmFinMoneyDocContract::ReadFields(object);
    static_cast<TpdAvansReportNewContract *>(object)->SetBalanceArticleId(ReadID(QStringLiteral("balance_article_id")));
}

void TdmAvansReportNewContract::WriteFields(TPDObject *object)
{
    TdmFinMoneyDocContract::WriteFields(object);
    WriteID(QStringLiteral("balance_article_id"), static_cast<TpdAvansReportNewContract *>(object)->BalanceArticleId());
}

void RegisterAvansReports()
{
    for (const TPDClass *pd : {&TpdAvansReport::Class(), &TpdAvansReportContract::Class(), &TpdAvansReportNew::Class(),
                               &TpdAvansReportNewContract::Class()})
        RegisterPDClass(*pd, pd->GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // The plain report and its line have no field of their own to store, so the base mappers serve
    // them.
    factory->RegisterClasses(TpdAvansReport::Class(), TdmFinMoneyDoc::Class());
    factory->RegisterClasses(TpdAvansReportContract::Class(), TdmFinMoneyDocContract::Class());
    factory->RegisterClasses(TpdAvansReportNew::Class(), TdmAvansReportNew::Class());
    factory->RegisterClasses(TpdAvansReportNewContract::Class(), TdmAvansReportNewContract::Class());
}

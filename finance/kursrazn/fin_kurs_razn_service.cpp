/*
 * Loads and stores the setting that tells which accounts take the exchange-rate difference of a
 * balance account. CreateByArticle makes an empty setting, has the mapper select by account and
 * fills the setting when a row comes; the text getters then read through the referenced accounts.
 * RegisterKursRazn ties the class to its mapper and adds the table, after registering the analysis
 * and document classes that belong to the same subject.
 */
#include "kursrazn/fin_kurs_razn_service.h"

#include "analysis/fin_analysis.h"
#include "kursrazn/fin_kurs_razn_doc.h"
#include "spravka/fin_spravka.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi.h"

TpdFinKursRaznService *TpdFinKursRaznService::CreateByArticle(TObjectID accountId, TFWObject *owner)
{
    // Held by the guard until the return, so an exception in the select or the fetch does not
    // leave a half-made setting behind.
    auto setting = MakeOwned(static_cast<TpdFinKursRaznService *>(Class().Create(owner)));
    IDMInterface *dm = setting->GetDMInterface();
    MapperInterface<IDMFinKursRaznService>(setting.get())->SelectByArticle(accountId);
    // Only the first row is used. Without a row the setting is still returned, with null ids, so a
    // caller tests the ids and not the pointer.
    if (dm->NotEof())
        dm->FetchObject(setting.get());
    return setting.release();
}

QString TpdFinKursRaznService::BalArtName()
{
    // The id is tested first because the loaded account is used at once; an unset reference gives
    // an empty text. The getters below follow the same rule.
    return m_accountId.isNull() ? QString() : BalanceArticle()->ShortName();
}

QString TpdFinKursRaznService::BalArtSrName()
{
    return m_srId.isNull() ? QString() : BalanceArticleSr()->ShortName();
}

QString TpdFinKursRaznService::BalArtObName()
{
    return m_obId.isNull() ? QString() : BalanceArticleOb()->ShortName();
}

QString TpdFinKursRaznService::BalArtKod()
{
    return m_accountId.isNull() ? QString() : BalanceArticle()->Kod();
}

QString TpdFinKursRaznService::TypeBalName()
{
    return m_accountId.isNull() ? QString() : BalanceArticle()->TypeBalName();
}

// --- TdmFinKursRaznService ---

void TdmFinKursRaznService::ReadFields(TPDObject *object)
{
    // The columns are listed by hand here and in WriteFields. A new column has to go into both,
    // and into the table script below, or its value is lost on the way.
    auto *setting = static_cast<TpdFinKursRaznService *>(object);
    setting->SetOwner(ReadString(QStringLiteral("owner")));
    setting->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    setting->SetInfo(ReadString(QStringLiteral("info")));
    setting->SetBalanceArticleSrId(ReadID(QStringLiteral("balance_article_sr_id")));
    setting->SetBalanceArticleObId(ReadID(QStringLiteral("balance_article_ob_id")));
    setting->SetBalanceArticleId(ReadID(QStringLiteral("balance_article_id")));
    setting->SetPrAnalit(ReadInteger(QStringLiteral("pr_analit")));
}

void TdmFinKursRaznService::WriteFields(TPDObject *object)
{
    auto *setting = static_cast<TpdFinKursRaznService *>(object);
    WriteString(QStringLiteral("owner"), setting->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), setting->GetChangeTime());
    WriteString(QStringLiteral("info"), setting->Info());
    WriteID(QStringLiteral("balance_article_sr_id"), setting->BalanceArticleSrId());
    WriteID(QStringLiteral("balance_article_ob_id"), setting->BalanceArticleObId());
    WriteID(QStringLiteral("balance_article_id"), setting->BalanceArticleId());
    WriteInteger(QStringLiteral("pr_analit"), setting->PrAnalit());
}

void TdmFinKursRaznService::SelectByArticle(TObjectID accountId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where balance_article_id = ") + IDToStr(accountId), {});
}

void RegisterKursRazn()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a registration that leads back here returns at once instead
    // of running twice.
    registered = true;
    RegisterAccountAnalysis();
    RegisterKursRaznDocuments();
    RegisterSpravkaDocuments();
    RegisterPDClass(TpdFinKursRaznService::Class(), TpdFinKursRaznService::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinKursRaznService::Class(), TdmFinKursRaznService::Class());
    // The foreign keys point at fin_balance_article, so the order number has to place this script
    // after the one creating that table.
    RegisterSchemaScript(QStringLiteral("finance.kursrazn.service"), FinanceDocumentsOrder + 40, QStringLiteral(R"sql(
CREATE TABLE fin_kurs_razn_service (
  fin_kurs_razn_service_id NUMERIC(18,0) NOT NULL,
  balance_article_id NUMERIC(18,0),
  balance_article_sr_id NUMERIC(18,0),
  balance_article_ob_id NUMERIC(18,0),
  info VARCHAR(250),
  pr_analit NUMERIC(5,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (fin_kurs_razn_service_id));
ALTER TABLE fin_kurs_razn_service ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE fin_kurs_razn_service ADD FOREIGN KEY (balance_article_sr_id) REFERENCES fin_balance_article;
ALTER TABLE fin_kurs_razn_service ADD FOREIGN KEY (balance_article_ob_id) REFERENCES fin_balance_article;
CREATE INDEX fin_kurs_razn_service_acc ON fin_kurs_razn_service (balance_article_id);
)sql"));
}

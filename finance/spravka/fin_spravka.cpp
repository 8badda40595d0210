/*
 * Turns certificates into primary documents and keeps the sums on their lines consistent. When
 * primary documents are in use, closing a certificate writes one document per line with a debit
 * and a credit detail, and reopening removes them again if none has moved past its first status.
 * On a line, changes of date, currency, sum or rate flow through TakeRate, SetPsum and SetKurs
 * into the national-currency sum. The rest maps both classes to their tables, creates those tables
 * with a numbering and a business process, and registers everything once.
 */
#include "spravka/fin_spravka.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_ptr.h"
#include "primary/fin_primary_doc.h"
#include "rates/ref_currency.h"
#include "shell_session.h"

#include <cmath>

// --- the certificate ---

const TPDClass *TpdFinSpravkaDoc::LineClass()
{
    // Close casts the items of GetLines to this class, so the two must agree. DocClass is the
    // opposite link, from line to document.
    return &TpdFinSpravkaLine::Class();
}

namespace {

// Close gives this status to new documents and CanReopen demands it. With another number here,
// documents created earlier would count as processed and block reopening.
constexpr int ImportedStatus = 5;

// A detail of a primary document with the line's common values.
void AddDetail(TpdPrimaryDoc *doc, TpdFinSpravkaLine *line, TObjectID article, TObjectID analitica, const QString &info,
               TTypeDK side)
{
    // Both details of a line carry the same two accounts, currency and sums. They differ in
    // article, analytics, text and side, which is why those come in as parameters.
    auto *detail = static_cast<TpdPrimaryDocDetail *>(doc->PrimaryDocDetail()->Append());
    detail->SetPrimaryDocID(doc->GetID());
    detail->SetBalanceArticleSrID(line->BalanceArticleSrId());
    detail->SetBalanceArticleObID(line->BalanceArticleObId());
    detail->SetCurrencyID(line->CurrencyId());
    detail->SetPSum(line->Psum());
    detail->SetPSumNDE(line->PsumNde());
    detail->SetFinArticleID(article);
    detail->SetFinAnaliticaId(analitica);
    detail->SetInfo(info);
    detail->SetTypeDK(side);
    detail->Save();
}

} // namespace

bool TpdFinSpravkaDoc::Close()
{
    // Without primary documents closing goes straight to the base class.
    if (UsePrimaryDoc()) {
        TpdFlowLineDatNumList *lines = GetLines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdFinSpravkaLine *>(lines->GetItem(i));
            // The holder releases the document object at the end of the pass; what remains is the
            // saved record.
            auto doc = MakeOwned(static_cast<TpdPrimaryDoc *>(TpdPrimaryDoc::Class().Create(GetSession())));
            doc->SetProcessStatusID(TObjectID::fromInt(ImportedStatus));
            doc->SetFlowProcessInID(FlowProcessInID());
            // This link is how CanReopen finds the documents again.
            doc->SetDocID(GetID());
            // The date comes from the line but the number from the certificate, so documents made
            // from one certificate share a number and may differ in date.
            doc->SetDat(line->Dat());
            doc->SetDatReg(line->Dat());
            doc->SetNum(Num());
            doc->SetNumReg(Num());
            // The "Sr" side of the line becomes the receiver and the "Ob" side the supplier; the
            // "Mol" fields below follow the same direction.
            doc->SetOrgRecID(line->OrgSrId());
            doc->SetOrgSupID(line->OrgObId());
            doc->SetMolTgtID(line->MolSrId());
            doc->SetMolSrcID(line->MolObId());
            // A document holds one contract, so the "Sr" side takes precedence: with 7 and 15 it
            // gets 7, and with null and 15 it gets 15.
            doc->SetContractID(line->FinContractSrId().isNull() ? line->FinContractObId() : line->FinContractSrId());
            // The document is saved before its details, which refer to it by identifier.
            doc->Save();
            // The pair balances by construction: a line of 100 gives a debit of 100 and a credit
            // of 100.
            AddDetail(doc.get(), line, line->FinArticleSrId(), line->FinAnaliticaSrId(), line->InfoSr(), tdkDebet);
            AddDetail(doc.get(), line, line->FinArticleObId(), line->FinAnaliticaObId(), line->InfoOb(), tdkCredit);
        }
    }
    // The base class closes the certificate last, so an exception while writing a document leaves
    // this step undone.
    return TpdFlowDocDatNum::Close();
}

// Does more than answer a question: it deletes the primary documents that Close made, so do not
// call it merely to test whether reopening is possible.
bool TpdFinSpravkaDoc::CanReopen()
{
    if (UsePrimaryDoc()) {
        auto docs = MakeOwned(TpdPrimaryDocList::CreateOfDocument(GetSession(), GetID()));
        for (int i = 0; i < docs->GetCount(); ++i) {
            TpdPrimaryDoc *doc = docs->Item(i);
            // Statuses are checked in a loop of their own, ahead of the deletions. If the third of
            // three documents has been processed, the exception comes before any of them is
            // deleted.
            if (doc->ProcessStatusID() != TObjectID::fromInt(ImportedStatus))
                throw Exception(PrimaryDocProcessedMessage());
            doc->Open();
        }
        for (int i = 0; i < docs->GetCount(); ++i)
            docs->Item(i)->Delete();
    }
    return TpdFlowDocDatNum::CanReopen();
}

// --- lines ---

const TPDClass *TpdFinSpravkaLine::DocClass()
{
    return &TpdFinSpravkaDoc::Class();
}

TpdCurrency *TpdFinSpravkaLine::Currency()
{
    // Does not test for an unset currency itself; TakeRate and SetPsum check the identifier before
    // calling it.
    return static_cast<TpdCurrency *>(GetRefObject(TpdCurrency::Class(), m_currency, m_currencyId));
}

TpdCurrency *TpdFinSpravkaLine::GetNationalCurrency()
{
    // Loaded on first use and kept in m_national, so later roundings need no further load.
    if (!m_national) {
        m_national = static_cast<TpdCurrency *>(TpdCurrency::Class().Create(this));
        m_national->Load(GetCurrencyId());
    }
    return m_national;
}

void TpdFinSpravkaLine::TakeRate()
{
    // The rate is looked up for the line's current date, so a change of either date or currency
    // fetches it again. Outside the idle state nothing is fetched and the line keeps the rate it
    // was given.
    if (IsIdle() && !m_currencyId.isNull())
        SetKurs(Currency()->GetCourseFromDb(2, m_dat));
}

void TpdFinSpravkaLine::SetDat(TDateTime value)
{
    // The setter's result guards the lookup, so the rate is not fetched when it reports no change.
    if (SetDateTimeValue(m_dat, value))
        TakeRate();
}

void TpdFinSpravkaLine::SetCurrencyId(TObjectID value)
{
    if (SetRefIDValue(m_currencyId, m_currency, value))
        TakeRate();
}

void TpdFinSpravkaLine::SetPsum(double value)
{
    // Outside the idle state the sum is stored as given, without rounding or recalculation, so the
    // three related values can be set independently of each other.
    if (!IsIdle()) {
        SetFloatValue(m_psum, value);
        return;
    }
    const double rounded = m_currencyId.isNull() ? value : Currency()->RoundSum(value);
    // Multiplies the stored, already rounded sum: 100 at a rate of 2.5 gives 250. A sum reported
    // as unchanged leaves the national sum alone.
    if (SetFloatValue(m_psum, rounded))
        SetPsumNde(m_psum * m_kurs);
}

void TpdFinSpravkaLine::SetKurs(double value)
{
    if (!IsIdle()) {
        SetFloatValue(m_kurs, value);
        return;
    }
    // Six digits match the scale of the Kurs column: 1.23456789 becomes 1.234568. The national sum
    // is then recomputed from the existing sum.
    if (SetFloatValue(m_kurs, RoundToDigits(6, value)))
        SetPsumNde(m_psum * m_kurs);
}

void TpdFinSpravkaLine::SetPsumNde(double value)
{
    // Neither the sum nor the rate is adjusted from here, so a national sum entered by hand stands
    // until one of them changes.
    SetFloatValue(m_psumNde, IsIdle() ? GetNationalCurrency()->RoundSum(value) : value);
}

// --- mappers ---

void TdmFinSpravkaDoc::DeclareColumns()
{
    // The base class declares its own columns first; this override adds just the one that is
    // special to certificates.
    TdmFlowDocDatNum3::DeclareColumns();
    CreateSyncedParam(&TpdFinSpravkaDoc::staticMetaObject, QStringLiteral("Info"), 0, 250, QString(),
                      QStringLiteral("Info"));
}

void TdmFinSpravkaLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinSpravkaLine::staticMetaObject;
    // Arguments run property, column, scale, size, reference, so 6, 18 stands for NUMERIC(18,6). A
    // missing reference becomes an empty string.
    const auto column = [&](const char *property, const char *name, int scale = 0, int size = 0,
                            const char *ref = nullptr) {
        CreateSyncedParam(pd, QString::fromLatin1(property), scale, size, ref ? QString::fromLatin1(ref) : QString(),
                          QString::fromLatin1(name));
    };
    column("Dat", "Dat");
    column("CurrencyId", "currency_id", 0, 0, "CURRENCY");
    column("PrBalance", "pr_balance", 0, 5);
    column("Psum", "Psum", 6, 18);
    column("PsumNde", "psum_nde", 6, 18);
    column("Kurs", "Kurs", 6, 18);
    // The "Sr" columns are not named uniformly: organisation, article, analytics and info have no
    // "sr" in the column name, while mol, contract and account do. Check the table script before
    // adding one.
    column("OrgSrId", "org_id", 0, 0, "ORG");
    column("OrgObId", "org_ob_id", 0, 0, "ORG");
    column("MolSrId", "mol_sr_id", 0, 0, "EMPLOYES");
    column("MolObId", "mol_ob_id", 0, 0, "EMPLOYES");
    column("FinContractSrId", "fin_contract_sr_id", 0, 0, "FIN_CONTRACT");
    column("FinContractObId", "fin_contract_ob_id", 0, 0, "FIN_CONTRACT");
    column("BalanceArticleObId", "balance_article_ob_id", 0, 0, "FIN_BALANCE_ARTICLE");
    column("BalanceArticleSrId", "balance_article_sr_id", 0, 0, "FIN_BALANCE_ARTICLE");
    column("FinArticleSrId", "fin_article_id", 0, 0, "FIN_ARTICLE");
    column("FinArticleObId", "fin_article_ob_id", 0, 0, "FIN_ARTICLE");
    column("FinAnaliticaSrId", "fin_analitica_id", 0, 0, "FIN_ANALITICA");
    column("FinAnaliticaObId", "fin_analitica_ob_id", 0, 0, "FIN_ANALITICA");
    column("InfoSr", "info", 0, 250);
    column("InfoOb", "info_ob", 0, 250);
}

// --- registration ---

namespace {

// One number serves as the identifier of both the sequence and the business process.
constexpr int SpravkaProcessID = -1213701;

// The document table comes first because the line table refers to it. The mol and contract columns
// have no foreign key in this script, so the database does not check them here.
QString SpravkaSchema()
{
    return QStringLiteral(R"sql(
CREATE TABLE fin_spravka_doc (
  spravka_doc_id NUMERIC(18,0) NOT NULL,
  Dat TIMESTAMP,
  Num NUMERIC(18,0),
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  Info VARCHAR(250),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (spravka_doc_id));
ALTER TABLE fin_spravka_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_spravka_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
CREATE INDEX fin_spravka_doc_dat ON fin_spravka_doc (Dat);
CREATE TABLE fin_spravka_line (
  spravka_line_id NUMERIC(18,0) NOT NULL,
  spravka_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  Dat TIMESTAMP,
  currency_id NUMERIC(18,0),
  pr_balance NUMERIC(5,0),
  Psum NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  Kurs NUMERIC(18,6),
  org_id NUMERIC(18,0),
  org_ob_id NUMERIC(18,0),
  mol_sr_id NUMERIC(18,0),
  mol_ob_id NUMERIC(18,0),
  fin_contract_sr_id NUMERIC(18,0),
  fin_contract_ob_id NUMERIC(18,0),
  balance_article_ob_id NUMERIC(18,0),
  balance_article_sr_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  fin_article_ob_id NUMERIC(18,0),
  fin_analitica_id NUMERIC(18,0),
  fin_analitica_ob_id NUMERIC(18,0),
  info VARCHAR(250),
  info_ob VARCHAR(250),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (spravka_line_id));
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (spravka_doc_id) REFERENCES fin_spravka_doc;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (org_ob_id) REFERENCES org;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (balance_article_ob_id) REFERENCES fin_balance_article;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (balance_article_sr_id) REFERENCES fin_balance_article;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (fin_article_ob_id) REFERENCES fin_article;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (fin_analitica_id) REFERENCES fin_analitica;
ALTER TABLE fin_spravka_line ADD FOREIGN KEY (fin_analitica_ob_id) REFERENCES fin_analitica;
CREATE INDEX fin_spravka_line_doc ON fin_spravka_line (spravka_doc_id);
)sql");
}

// The numbering and the business process a new database makes
// certificates by.
QString SpravkaData()
{
    // The sequence is inserted before the process that names it. A single arg call fills all three
    // %1 places. The pd_class text must match the class name, or the process would point at
    // another class.
    return QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, 'FIN_SPRAVKA_DOC', "
                          "0, 0, 0);\n"
                          "INSERT INTO flow_process_in (id, kod, name, pd_class, sequences_id) VALUES (%1, "
                          "'FIN_SPRAVKA_DOC', 'Справка', 'TpdFinSpravkaDoc', %1);\n")
        .arg(SpravkaProcessID);
}

} // namespace

void RegisterSpravkaDocuments()
{
    // The flag makes repeated calls harmless, so the classes and scripts are not registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinSpravkaDoc::Class(), TpdFinSpravkaDoc::GetClassCaption());
    RegisterPDClass(TpdFinSpravkaLine::Class(), TpdFinSpravkaLine::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinSpravkaDoc::Class(), TdmFinSpravkaDoc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinSpravkaLine::Class(), TdmFinSpravkaLine::Class());
    RegisterSchemaScript(QStringLiteral("finance.spravka.documents"), FinanceDocumentsOrder + 42, SpravkaSchema());
    // The rows are a separate script with its own order value, because they need the sequences and
    // flow_process_in tables to exist already.
    RegisterSchemaScript(QStringLiteral("finance.spravka.data"), FinanceDocumentsDataOrder, SpravkaData());
}

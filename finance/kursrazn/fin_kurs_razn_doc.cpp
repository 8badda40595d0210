/*
 * Revalues the currency balances of chosen accounts at the rate of an accounting date and keeps
 * the differences in national currency as document lines. The document holds two sublists,
 * accounts and currencies, loaded on first use; FillLines crosses them, reads the balances of each
 * pair and has FillLine turn a balance row into a line or reject it. Both sublists therefore have
 * to be filled before FillLines runs. Sublist rows reach their document through the parent chain
 * and take its identifier and date from there. The rest maps the classes to their tables and
 * registers them together with the scripts that create and seed those tables.
 */
#include "kursrazn/fin_kurs_razn_doc.h"

#include "analysis/fin_analysis.h"
#include "articles/fin_article.h"
#include "books/fin_small_books.h"
#include "contracts/fin_contract.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_ptr.h"
#include "kursrazn/fin_kurs_razn_service.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "orgs/fin_analytics.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "staff/ref_employes.h"

// --- sublist rows ---

TpdFinKursRaznDoc *TpdFinKursRaznDocRow::OwningDoc() const
{
    // A row's parent is its list and the list's parent is the document, so two steps are needed. A
    // row outside a list, or in a list with another owner, gives null, which callers have to
    // check.
    TFWObject *list = Parent();
    return list ? dynamic_cast<TpdFinKursRaznDoc *>(list->Parent()) : nullptr;
}

TObjectID TpdFinKursRaznDocRow::FinKursRaznDocId() const
{
    // The live document wins over the stored value: a row added before the document had an
    // identifier reports the new one as soon as the document gets it. Without such a document the
    // row falls back on its own m_docId.
    if (TpdFinKursRaznDoc *doc = OwningDoc(); doc && doc->HasID())
        return doc->GetID();
    return m_docId;
}

void TpdFinKursRaznDocCurr::SetCurrencyId(TObjectID value)
{
    // The cached rate belongs to the old currency, so a change makes the next Course() read again.
    if (SetRefIDValue(m_currencyId, m_currency, value))
        m_courseRead = false;
}

TpdCurrency *TpdFinKursRaznDocCurr::Currency()
{
    return GetRefObject(m_currency, m_currencyId);
}

QString TpdFinKursRaznDocCurr::CurrencyKod()
{
    // The check comes first so that a row without a currency gives an empty string and never
    // dereferences a reference object.
    return m_currencyId.isNull() ? QString() : Currency()->Kod();
}

QString TpdFinKursRaznDocCurr::CurrencyName()
{
    return m_currencyId.isNull() ? QString() : Currency()->Name();
}

TDateTime TpdFinKursRaznDocCurr::DatAccount() const
{
    TpdFinKursRaznDoc *doc = OwningDoc();
    return doc ? doc->DatAccount() : TDateTime();
}

// The rate is read from the database once and then kept, because FillLines asks for it again for
// every balance row of the currency. A row without a currency gets 0, and the flag, not the value,
// marks it as read, so a rate of 0 is cached too.
double TpdFinKursRaznDocCurr::Course()
{
    if (!m_courseRead) {
        m_course = m_currencyId.isNull() ? 0 : Currency()->GetCourseFromDb(2, DatAccount());
        m_courseRead = true;
    }
    return m_course;
}

// --- the document ---

const TPDClass *TpdFinKursRaznDoc::LineClass()
{
    return &TpdFinKursRaznLine::Class();
}

// Handles the notifications of both sublists. An appended row gets the document's identifier and
// marks the document modified; other kinds of notification, and rows appended while the document
// is not idle, change nothing.
void TpdFinKursRaznDoc::RowAdded(TPDObject *row, int kind)
{
    if (kind != nkAppended || !IsIdle())
        return;
    if (auto *own = dynamic_cast<TpdFinKursRaznDocRow *>(row))
        own->SetFinKursRaznDocId(GetID());
    SetModified(true);
}

// Shared lazy getter of the two sublists. The caller's member is taken by reference, so the list
// created here stays in it until DropSublists or ReplaceBySQLFile frees it. The document is passed
// as owner, which OwningDoc relies on.
template<class L>
L *TpdFinKursRaznDoc::Sublist(L *&list, const TPDClass &rowClass)
{
    if (!list) {
        if (HasID()) {
            // The condition is glued to the end of the mapper's select-all statement, so that
            // statement must not end in a where clause of its own.
            const QString where = QStringLiteral(" where fin_kurs_razn_doc_id = ") + IDToStr(GetID());
            list = CreateFilledList<L>(this, [&](L *rows) {
                auto *dm = dynamic_cast<TSQLObjectBase *>(rows->GetDMInterface(&rowClass));
                OpenSelect(dm, dm->GetSelectAllSQL() + where, {});
                rows->LoadItems(&rowClass, dm);
            });
        } else {
            // Without an identifier there is nothing to select by, so the list starts empty and no
            // query is run.
            list = TPDList::CreateFromDM<L>(this, nullptr, &rowClass);
        }
        // Attached after the fill, so rows loaded from the database do not pass through RowAdded
        // and do not mark the document modified.
        list->OnNotify = [this](TFWObject *, TPDObject *row, int kind) { RowAdded(row, kind); };
    }
    return list;
}

TpdFinKursRaznDocAccountList *TpdFinKursRaznDoc::GetAccountList()
{
    return Sublist(m_accounts, TpdFinKursRaznDocAccount::Class());
}

TpdFinKursRaznDocCurrList *TpdFinKursRaznDoc::GetCurrList()
{
    return Sublist(m_currencies, TpdFinKursRaznDocCurr::Class());
}

// Swaps a sublist for the result of the CreateAllForDoc query, run with the document's identifier
// and the current user. The result may mix rows that already have an identifier with new ones;
// only the new ones are marked for saving.
template<class L>
void TpdFinKursRaznDoc::ReplaceBySQLFile(L *&list, const TPDClass &rowClass)
{
    L *rows = ListBySQLFile<L>(
        this, rowClass, QStringLiteral("CreateAllForDoc"),
        {{QStringLiteral("DocID"), GetID().toDouble()}, {QStringLiteral("Owner"), CurrentUserName()}}, true);
    // Rows the document does not store yet are saved with it.
    for (int i = 0; i < rows->GetCount(); ++i)
        if (!rows->GetItem(i)->HasID())
            rows->GetItem(i)->SetModified(true);
    // The old list is freed only after the new one has been built, so an exception in the query
    // leaves the document with its former list. Pointers taken earlier from GetAccountList or
    // GetCurrList are invalid from here on.
    if (list)
        list->Free();
    list = rows;
    list->OnNotify = [this](TFWObject *, TPDObject *row, int kind) { RowAdded(row, kind); };
    // The handler was attached after the rows arrived, so it did not report them; the document has
    // to be marked modified explicitly.
    SetModified(true);
}

void TpdFinKursRaznDoc::CreateAllAccountsForDoc()
{
    ReplaceBySQLFile(m_accounts, TpdFinKursRaznDocAccount::Class());
}

void TpdFinKursRaznDoc::CreateAllCurrForDoc()
{
    ReplaceBySQLFile(m_currencies, TpdFinKursRaznDocCurr::Class());
}

// Resetting the pointers to null matters as much as freeing the lists: it makes the next getter
// call build the list anew for the identifier the document has then.
void TpdFinKursRaznDoc::DropSublists()
{
    for (TPDList **list : {reinterpret_cast<TPDList **>(&m_accounts), reinterpret_cast<TPDList **>(&m_currencies)})
        if (*list) {
            (*list)->Free();
            *list = nullptr;
        }
}

void TpdFinKursRaznDoc::Load(TObjectID id)
{
    // The lists belong to the identifier held so far; kept, they would show the previous
    // document's accounts and currencies under the new one.
    DropSublists();
    TpdFlowDocDatNum::Load(id);
}

void TpdFinKursRaznDoc::Delete()
{
    // Done() is reached only when all the deletions below have returned without an exception.
    TSaveScope scope(SessionOrNull());
    if (HasID()) {
        // Both sublist tables refer to the document by foreign keys without a cascade, so their
        // rows must go before the document's own. The getters load the lists if nobody has used
        // them yet, so stored rows are not missed.
        for (TPDList *list : {static_cast<TPDList *>(GetAccountList()), static_cast<TPDList *>(GetCurrList())})
            for (int i = 0; i < list->GetCount(); ++i)
                list->GetItem(i)->Delete();
        DropSublists();
    }
    TpdFlowDocDatNum::Delete();
    scope.Done();
}

// Fills one line from a balance row and returns false when no entry is to be made; the caller then
// frees the line. Kurs has to be set beforehand, since the new value is computed from it. The row
// and the setting serve only as sources of values and identifiers.
bool TpdFinKursRaznDoc::FillLine(TpdFinKursRaznLine *line, TpdRepAnalysis *row, TpdFinKursRaznService *setting,
                                 const TpdCurrency *national)
{
    line->SetDat(m_datAccount);
    line->SetCurrencyId(row->CurrencyID());
    line->SetOrgId(row->OrgID());
    line->SetContractId(row->ContractID());
    line->SetEnclosureId(row->EnclosureID());
    line->SetFinAnaliticaId(row->FinAnaliticaID());
    line->SetMolId(row->MolID());
    const double snd = row->SND(), snc = row->SNC(), sndNde = row->SNDNDE(), sncNde = row->SNCNDE();
    line->SetPsumCurrPrev(snd + snc);
    // The sums lose the side, which the accounts chosen below express instead. When currency and
    // national values lie on opposite sides the old value turns negative: SND 100 with SNCNDE 50
    // gives -50, and at a rate of 90 the difference is 9000 - (-50) = 9050.
    double prev = sndNde + sncNde;
    // The national value lies on the other side from the currency value.
    if (sndNde * snc != 0 || snd * sncNde != 0)
        prev = -prev;
    line->SetPsumNdePrev(prev);
    // Rounded by the national currency's rule before subtracting, so the difference is taken from
    // the amount as it will stand. SND 100 and SNDNDE 9000 at a rate of 92.5 give 9250 and a
    // difference of 250.
    line->SetPsumNdeNew(national->RoundSum(line->PsumCurrPrev() * line->Kurs()));
    line->SetPsumNdeKursRazn(line->PsumNdeNew() - line->PsumNdePrev());
    // A balance already standing at the new rate needs no entry.
    if (line->PsumNdeKursRazn() == 0)
        return false;
    const TObjectID account = setting->BalanceArticleId().isNull() ? TObjectID() : setting->BalanceArticleId();
    // The currency balance decides the side; the national one does so only when the currency sum
    // is zero. So a remainder of SNDNDE 0.4 without any currency gives a new value of 0 and a
    // difference of -0.4, booked with the revalued account as Sr. The opposite account comes from
    // the setting, from its Sr field here and from its Ob field in the other branch.
    if (snd != 0 || (snd + snc == 0 && sndNde != 0)) {
        line->SetBalanceArticleSrId(account);
        line->SetBalanceArticleObId(setting->BalanceArticleSrId());
    } else if (snc != 0 || (snd + snc == 0 && sncNde != 0)) {
        line->SetBalanceArticleObId(account);
        line->SetBalanceArticleSrId(setting->BalanceArticleObId());
    }
    // An entry needs both accounts; if the setting lacks the opposite one, or no side was found,
    // the line is rejected.
    return !line->BalanceArticleSrId().isNull() && !line->BalanceArticleObId().isNull();
}

// Runs one analysis per pair of currency and account, so 2 currencies and 3 accounts make 6. Lines
// are appended to those already present, and nothing here removes earlier ones.
void TpdFinKursRaznDoc::FillLines()
{
    TDMSession *session = GetSession();
    auto national = MakeOwned(static_cast<TpdCurrency *>(TpdCurrency::Class().Create(session)));
    national->Load(GetCurrencyId());
    TpdFinKursRaznDocCurrList *currencies = GetCurrList();
    TpdFinKursRaznDocAccountList *accounts = GetAccountList();
    TpdFlowLineDatNumList *lines = GetLines();
    // The analysis below receives this day as its first date and the accounting date as its
    // second, so the later date comes first: for 31 March the pair is 1 April, 31 March.
    const TDateTime dayAfter = TDateTime::fromDate(m_datAccount.date().addDays(1));
    for (int c = 0; c < currencies->GetCount(); ++c) {
        TpdFinKursRaznDocCurr *currency = currencies->Item(c);
        for (int a = 0; a < accounts->GetCount(); ++a) {
            const TObjectID accountId = accounts->Item(a)->BalanceArticleId();
            auto setting = MakeOwned(TpdFinKursRaznService::CreateByArticle(accountId, session));
            // The revalued account as the setting names it, so that an
            // account without a setting gives no pair.
            setting->SetBalanceArticleId(accountId);
            auto analysis = MakeOwned(TpdRepAnalysisList::CreateByAccount(session, QString(), dayAfter, m_datAccount,
                                                                          accountId, currency->CurrencyId()));
            for (int r = 0; r < analysis->GetCount(); ++r) {
                auto *line = static_cast<TpdFinKursRaznLine *>(lines->Append());
                // Must precede FillLine, which multiplies the currency balance by the line's rate.
                line->SetKurs(currency->Course());
                if (!FillLine(line, analysis->Item(r), setting.get(), national.get()))
                    line->Free();
            }
        }
    }
}

// --- lines ---

namespace {

// The line keeps its references as plain TPDObject pointers, and the class is supplied here. The
// cast is valid only as long as one reference field is used with one T, as the getters below do.
template<class T>
T *RefOf(TPDObject *owner, TPDObject *&ref, TObjectID id)
{
    return static_cast<T *>(owner->GetRefObject(T::Class(), ref, id));
}

} // namespace

TpdCurrency *TpdFinKursRaznLine::Currency()
{
    return RefOf<TpdCurrency>(this, m_currency, m_currencyId);
}

TpdOrg *TpdFinKursRaznLine::Org()
{
    return RefOf<TpdOrg>(this, m_org, m_orgId);
}

TpdContract *TpdFinKursRaznLine::Contract()
{
    return RefOf<TpdContract>(this, m_contract, m_contractId);
}

// An enclosure is also a TpdContract, but has its own identifier and reference field beside those
// of the contract.
TpdContract *TpdFinKursRaznLine::Enclosure()
{
    return RefOf<TpdContract>(this, m_enclosure, m_enclosureId);
}

TpdFinAnalitica *TpdFinKursRaznLine::FinAnalitica()
{
    return RefOf<TpdFinAnalitica>(this, m_finAnalitica, m_finAnaliticaId);
}

TpdMol *TpdFinKursRaznLine::Mol()
{
    return RefOf<TpdMol>(this, m_mol, m_molId);
}

TpdPrimaryDocArticle *TpdFinKursRaznLine::PrimaryDocArticle()
{
    return RefOf<TpdPrimaryDocArticle>(this, m_primaryDocArticle, m_primaryDocArticleId);
}

// A part the balance lacked is stored as -1 and has no object.
QString TpdFinKursRaznLine::OrgName()
{
    // Identifiers below -1 still count as organizations: -2 is looked up, while 0 and -1 give an
    // empty name. Contracts and enclosures below accept positive identifiers only.
    return m_orgId.toInt() > 0 || m_orgId.toInt() < -1 ? Org()->Name() : QString();
}

QString TpdFinKursRaznLine::TypeLinePrDoc()
{
    return m_primaryDocArticleId.isNull() ? QString() : PrimaryDocArticle()->ShortName();
}

QString TpdFinKursRaznLine::ContractName()
{
    return m_contractId.toInt() > 0 ? Contract()->ContractInfo() : QString();
}

QString TpdFinKursRaznLine::EnclosureName()
{
    return m_enclosureId.toInt() > 0 ? Enclosure()->EnclosureOnlyInfo() : QString();
}

QString TpdFinKursRaznLine::CurrencyKod()
{
    return m_currencyId.isNull() ? QString() : Currency()->Kod();
}

const TPDClass *TpdFinKursRaznLine::DocClass()
{
    return &TpdFinKursRaznDoc::Class();
}

// Differences are signed, so rises and falls offset each other: 250 and -100 give 150, and an
// empty list gives 0. The items must be TpdFinKursRaznLine, as the cast is unchecked.
double TpdFinKursRaznLine::SumPsumNdeKursRazn(TPDList *lines)
{
    double sum = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        sum += static_cast<TpdFinKursRaznLine *>(lines->GetItem(i))->PsumNdeKursRazn();
    return sum;
}

// --- the document list ---

QString TpdFinKursRaznDocList::FilterCondition(TDMSession *session, const QString &filter)
{
    // A bound that is not set, that is, whose value is not above zero, is replaced by the year
    // 1000 or 3000, so the condition can keep its between form with one or both ends open.
    const TDateTime begin = GetDateWPeriodBegin();
    const TDateTime end = GetDateWPeriodEnd();
    const TDateTime from = begin.value() > 0 ? begin : TDateTime::fromDate(QDate(1000, 1, 1));
    const TDateTime to = end.value() > 0 ? end : TDateTime::fromDate(QDate(3000, 1, 1));
    const QString period = QStringLiteral(" dat between '") + session->DateToStrSession(from) +
                           QStringLiteral("' and '") + session->DateToStrSession(to) + QLatin1Char('\'');
    // No filter of the caller leaves the working period alone, not a dangling "and".
    return filter.trimmed().isEmpty() ? period : period + QStringLiteral(" and ") + filter;
}

TpdFinKursRaznDocList *TpdFinKursRaznDocList::CreateByFilter(TDMSession *session, const QString &filter)
{
    return TPDList::CreateByFilter<TpdFinKursRaznDocList>(session, FilterCondition(session, filter),
                                                          &TpdFinKursRaznDoc::Class());
}

// --- mappers ---

void TdmFinKursRaznDoc::DeclareColumns()
{
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinKursRaznDoc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("DatAccount"), 0, 0, QString(), QStringLiteral("dat_pereshet"));
    CreateSyncedParam(pd, QStringLiteral("AccInfo"), 0, 200, QString(), QStringLiteral("AccInfo"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 500, QString(), QStringLiteral("Info"));
}

// Declares the columns the two sublist tables have in common, then calls DeclareColumns, where the
// account and currency mappers each add their one reference column.
void TdmFinKursRaznDocRow::AfterConstruction()
{
    const QMetaObject *pd = &TpdFinKursRaznDocRow::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("FinKursRaznDocId"), 0, 0, QStringLiteral("FIN_KURS_RAZN_DOC"),
                      QStringLiteral("fin_kurs_razn_doc_id"));
    DeclareColumns();
}

void TdmFinKursRaznDocAccount::DeclareColumns()
{
    CreateSyncedParam(&TpdFinKursRaznDocAccount::staticMetaObject, QStringLiteral("BalanceArticleId"), 0, 0,
                      QStringLiteral("FIN_BALANCE_ARTICLE"), QStringLiteral("balance_article_id"));
}

void TdmFinKursRaznDocCurr::DeclareColumns()
{
    CreateSyncedParam(&TpdFinKursRaznDocCurr::staticMetaObject, QStringLiteral("CurrencyId"), 0, 0,
                      QStringLiteral("CURRENCY"), QStringLiteral("currency_id"));
}

void TdmFinKursRaznLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinKursRaznLine::staticMetaObject;
    const QString none;
    // Scale comes before size: 6, 18 stands for NUMERIC(18,6) and 0, 250 for VARCHAR(250). These
    // figures repeat those in KursRaznSchema, so a column changed in one place has to be changed
    // in the other.
    const auto column = [&](const char *property, const char *name, int scale = 0, int size = 0,
                            const QString &ref = QString()) {
        CreateSyncedParam(pd, QString::fromLatin1(property), scale, size, ref, QString::fromLatin1(name));
    };
    column("Dat", "dat");
    column("CurrencyId", "currency_id", 0, 0, QStringLiteral("CURRENCY"));
    // The parts a balance lacks are stored as -1: no reference.
    column("OrgId", "org_id");
    column("PrBalance", "pr_balance", 0, 5);
    column("PrimaryDocArticleId", "primary_doc_article_id", 0, 0, QStringLiteral("FIN_PRIMARY_DOC_ARTICLE"));
    column("Info", "info", 0, 250);
    column("Kurs", "kurs", 6, 18);
    column("EnclosureId", "enclosure_id");
    column("ContractId", "contract_id");
    column("BalanceArticleSrId", "balance_article_sr_id", 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"));
    column("BalanceArticleObId", "balance_article_ob_id", 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"));
    column("FinAnaliticaId", "fin_analitica_id");
    column("MolId", "mol_id");
    column("PsumNdeKursRazn", "psum_nde_kurs_razn", 6, 18);
    column("PsumCurrPrev", "psum_curr_prev", 6, 18);
    column("PsumNdePrev", "psum_nde_prev", 6, 18);
    column("PsumNdeNew", "psum_nde_new", 6, 18);
}

// --- registration ---

namespace {

constexpr int KursRaznProcessID = -1212501;

// The document table comes first because the other three refer to it; process_status,
// flow_process_in, currency and fin_balance_article must exist already. The organization,
// contract, enclosure, analytics and mol columns of the lines have no foreign key, as a stored -1
// would violate it.
QString KursRaznSchema()
{
    return QStringLiteral(R"sql(
CREATE TABLE fin_kurs_razn_doc (
  fin_kurs_razn_doc_id NUMERIC(18,0) NOT NULL,
  dat TIMESTAMP,
  num NUMERIC(18,0),
  status_id NUMERIC(18,0),
  flow_proces_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  dat_pereshet TIMESTAMP,
  AccInfo VARCHAR(200),
  Info VARCHAR(500),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (fin_kurs_razn_doc_id));
ALTER TABLE fin_kurs_razn_doc ADD FOREIGN KEY (status_id) REFERENCES process_status;
ALTER TABLE fin_kurs_razn_doc ADD FOREIGN KEY (flow_proces_in_id) REFERENCES flow_process_in;
CREATE INDEX fin_kurs_razn_doc_dat ON fin_kurs_razn_doc (dat);
CREATE TABLE fin_kurs_razn_doc_account (
  fin_kurs_razn_doc_account_id NUMERIC(18,0) NOT NULL,
  fin_kurs_razn_doc_id NUMERIC(18,0),
  balance_article_id NUMERIC(18,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (fin_kurs_razn_doc_account_id));
ALTER TABLE fin_kurs_razn_doc_account ADD FOREIGN KEY (fin_kurs_razn_doc_id) REFERENCES fin_kurs_razn_doc;
ALTER TABLE fin_kurs_razn_doc_account ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
CREATE TABLE fin_kurs_razn_doc_curr (
  fin_kurs_razn_doc_curr_id NUMERIC(18,0) NOT NULL,
  fin_kurs_razn_doc_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (fin_kurs_razn_doc_curr_id));
ALTER TABLE fin_kurs_razn_doc_curr ADD FOREIGN KEY (fin_kurs_razn_doc_id) REFERENCES fin_kurs_razn_doc;
ALTER TABLE fin_kurs_razn_doc_curr ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE TABLE fin_kurs_razn_line (
  fin_kurs_razn_line_id NUMERIC(18,0) NOT NULL,
  fin_kurs_razn_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  dat TIMESTAMP,
  currency_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  pr_balance NUMERIC(5,0),
  primary_doc_article_id NUMERIC(18,0),
  info VARCHAR(250),
  kurs NUMERIC(18,6),
  enclosure_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  balance_article_sr_id NUMERIC(18,0),
  balance_article_ob_id NUMERIC(18,0),
  fin_analitica_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  psum_nde_kurs_razn NUMERIC(18,6),
  psum_curr_prev NUMERIC(18,6),
  psum_nde_prev NUMERIC(18,6),
  psum_nde_new NUMERIC(18,6),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (fin_kurs_razn_line_id));
ALTER TABLE fin_kurs_razn_line ADD FOREIGN KEY (fin_kurs_razn_doc_id) REFERENCES fin_kurs_razn_doc;
ALTER TABLE fin_kurs_razn_line ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_kurs_razn_line ADD FOREIGN KEY (balance_article_sr_id) REFERENCES fin_balance_article;
ALTER TABLE fin_kurs_razn_line ADD FOREIGN KEY (balance_article_ob_id) REFERENCES fin_balance_article;
CREATE INDEX fin_kurs_razn_line_doc ON fin_kurs_razn_line (fin_kurs_razn_doc_id);
)sql");
}

// The numbering and the business process a new database makes these
// documents by.
QString KursRaznData()
{
    // A single arg() call fills all three places, because QString replaces every occurrence of %1.
    // The sequence and the process thus share one identifier, and the sequence is inserted first
    // since the process refers to it. The document class is named as text, so renaming the class
    // means changing it here too.
    return QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, 'FIN_KURS_RAZN_DOC', "
                          "0, 0, 0);\n"
                          "INSERT INTO flow_process_in (id, kod, name, pd_class, sequences_id) VALUES (%1, "
                          "'FIN_KURS_RAZN_DOC', 'Документ расчёта курсовой разницы', 'TpdFinKursRaznDoc', %1);\n")
        .arg(KursRaznProcessID);
}

} // namespace

// The static flag makes repeated calls do nothing, so classes and scripts are registered once per
// run. Each persistent class is paired with the mapper that declares its columns.
void RegisterKursRaznDocuments()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinKursRaznDoc::Class(), TpdFinKursRaznDoc::GetClassCaption());
    RegisterPDClass(TpdFinKursRaznDocAccount::Class(), TpdFinKursRaznDocRow::GetClassCaption());
    RegisterPDClass(TpdFinKursRaznDocCurr::Class(), TpdFinKursRaznDocRow::GetClassCaption());
    RegisterPDClass(TpdFinKursRaznLine::Class(), TpdFinKursRaznLine::GetClassCaption());
    auto *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinKursRaznDoc::Class(), TdmFinKursRaznDoc::Class());
    factory->RegisterClasses(TpdFinKursRaznDocAccount::Class(), TdmFinKursRaznDocAccount::Class());
    factory->RegisterClasses(TpdFinKursRaznDocCurr::Class(), TdmFinKursRaznDocCurr::Class());
    factory->RegisterClasses(TpdFinKursRaznLine::Class(), TdmFinKursRaznLine::Class());
    RegisterSchemaScript(QStringLiteral("finance.kursrazn.documents"), FinanceDocumentsOrder + 41, KursRaznSchema());
    RegisterSchemaScript(QStringLiteral("finance.kursrazn.data"), FinanceDocumentsDataOrder, KursRaznData());
}

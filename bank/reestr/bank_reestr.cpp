/*
 * Links payment requests to a register, totals them and stores registers in the bank_reestr table.
 * The requests are read once into a cached list that loading, deleting and destroying the register
 * drop through ReloadLines. RecalcTotals counts that cache, so requests changed through other
 * objects call for ReloadLines first. The number lookup runs through the mapper interface as a
 * parameterised query.
 */
#include "reestr/bank_reestr.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "fw_ptr.h"
#include "sql/sql_params.h"

TpdBankReestr::~TpdBankReestr()
{
    ReloadLines();
}

TpdBankPdDocList *TpdBankReestr::Lines()
{
    if (!m_reestrLines) {
        m_reestrLines = TpdBankPdDocList::CreateByReestr(this, GetID());
        m_reestrLines->OnNotify = [this](TFWObject *, TPDObject *, int) { SetModified(true); };
    }
    return m_reestrLines;
}

// Requests of 100 and 250.5 give a count of 2 and a sum of 350.5; an empty register gives zeros.
void TpdBankReestr::RecalcTotals()
{
    TpdBankPdDocList *lines = Lines();
    double total = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        total += lines->Item(i)->Summa();
    SetKolPT(lines->GetCount());
    SetSummaPT(total);
}

void TpdBankReestr::ReloadLines()
{
    if (m_reestrLines) {
        // The member is cleared and the callback detached before the list is freed, so a
        // notification during freeing cannot mark the register modified.
        TpdBankPdDocList *lines = m_reestrLines;
        m_reestrLines = nullptr;
        lines->OnNotify = nullptr;
        lines->Free();
    }
}

void TpdBankReestr::Load(TObjectID id)
{
    // Otherwise the requests of the previously loaded identifier would stay in the cache.
    ReloadLines();
    inherited::Load(id);
}

void TpdBankReestr::Delete()
{
    TSaveScope scope(SessionOrNull());
    // The requests are unlinked and saved first because bank_pd_doc refers to bank_reestr by a
    // foreign key. An unsaved register has nothing to unlink.
    if (HasID()) {
        TpdBankPdDocList *lines = Lines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            lines->Item(i)->SetBankReestrID(TObjectID());
            lines->Item(i)->Save();
        }
        ReloadLines();
    }
    inherited::Delete();
    scope.Done();
}

bool BankReestrNumberTaken(TpdBankReestr *reestr)
{
    TFWPtr<TpdBankReestrList> found(CreateListFromMapper<IdmBankReestr, TpdBankReestrList>(
        reestr->GetSession(), &TpdBankReestr::Class(),
        [&](IdmBankReestr *dm) { dm->SelectOtherWithNumber(reestr->Num(), reestr->GetID()); }));
    return found->GetCount() > 0;
}

void TdmBankReestr::SelectOtherWithNumber(double number, TObjectID exceptId)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("Num"), number);
    QString sql = GetSelectAllSQL() + QStringLiteral(" where num = :Num");
    // A register without an identifier is compared with all rows: in SQL a comparison with NULL is
    // not true, so keeping the condition would find nothing.
    if (!exceptId.isNull()) {
        params.SetValue(QStringLiteral("ID"), QVariant::fromValue(exceptId));
        sql += QStringLiteral(" and bank_reestr_id <> :ID");
    }
    RunSQLParams(sql, QString(), &params, nullptr);
}

void TdmBankReestr::DeclareColumns()
{
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdBankReestr::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, none, QStringLiteral("dat"));
    CreateSyncedParam(pd, QStringLiteral("OrgAccount"), 0, 250, none, QStringLiteral("org_account"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 0, none, QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("KolPT"), 0, 0, none, QStringLiteral("kol_pt"));
    CreateSyncedParam(pd, QStringLiteral("SummaPT"), 0, 0, none, QStringLiteral("summa_pt"));
}

namespace {

// The last statement alters bank_pd_doc, so that table must exist before this script runs, as must
// the two flow tables referred to.
const char BankReestrTablesScript[] = R"sql(
CREATE TABLE bank_reestr (
  bank_reestr_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  dat TIMESTAMP,
  org_account VARCHAR(250),
  num NUMERIC(18,0),
  kol_pt INTEGER,
  summa_pt NUMERIC(18,6),
  PRIMARY KEY (bank_reestr_id));
ALTER TABLE bank_reestr ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE bank_reestr ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (bank_reestr_id) REFERENCES bank_reestr;
)sql";

} // namespace

void RegisterBankReestr()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a later call returns at once.
    registered = true;
    RegisterPDClass(TpdBankReestr::Class(), TpdBankReestr::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBankReestr::Class(), TdmBankReestr::Class());
    RegisterSchemaScript(QStringLiteral("bank.reestr.tables"), BankOrder + 5,
                         QString::fromUtf8(BankReestrTablesScript));
}

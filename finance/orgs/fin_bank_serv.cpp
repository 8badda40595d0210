/*
 * Keeps the link from a bank account or cashier to a ledger account, and finds such links for
 * other finance code. Setters of TpdBankServ carry side effects: a new bank account brings its
 * currency, a ledger code is resolved to an identifier, and the kind is held in step with its pick
 * list. TdmBankServ maps the properties to bank_service and adds two selections, which the
 * CreateBankServList functions turn into lists belonging to the given owner. RegisterBankServices
 * has to come first, since it pairs class and mapper.
 */
#include "orgs/fin_bank_serv.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_errors.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"
#include "sql/sql_session.h"

// A name's position is the stored type_zap value, matching TKind: index 0 is Bank and index 1 is
// Cash. Reordering the names would relabel saved rows.
const QStringList &TpdBankServ::TypeZapNames()
{
    static const QStringList names{QStringLiteral("Банк"), QStringLiteral("Касса")};
    return names;
}

QString TpdBankServ::BalanceArticleKod()
{
    // Reading the code may load the ledger account, as BalanceArticle() fetches it on first use.
    TpdBalanceArticle *account = BalanceArticle();
    return account ? account->Kod() : QString();
}

void TpdBankServ::SetBalanceArticleKod(const QString &value)
{
    // A service with no account has an empty code, so assigning an empty text to it also ends
    // here.
    if (value == BalanceArticleKod())
        return;
    if (value.isEmpty()) {
        SetBalanceArticleId(TObjectID());
        return;
    }
    // A temporary account serves only to turn the code into an identifier. It is released on
    // leaving the function, and the service later loads its own object through BalanceArticle().
    TFWPtr<TpdBalanceArticle> account(TFWObject::Create<TpdBalanceArticle>(GetSession()));
    // Abort leaves before the setter below is reached, which is what keeps the former account in
    // place.
    if (!account->LoadByKeyValue(value))
        Abort();
    SetBalanceArticleId(account->GetID());
}

void TpdBankServ::SetBankAccId(TObjectID value)
{
    // The assignment stands first in the condition, so the identifier is stored whatever the other
    // tests say. The currency is left alone when the account did not change, when the object is
    // not idle, and when the account is being cleared.
    if (!SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value) || !IsIdle() || value.isNull())
        return;
    if (TpdOrgBankAcc *account = BankAcc())
        SetCurrencyID(account->CurrencyId());
}

void TpdBankServ::SetTypeZap(int value)
{
    SetIntegerValue(m_typeZap, value);
    // The pick exists only once TypeZapDataSet() has been called. From then on a kind set in code
    // has to be passed to it, or the pick would go on showing the former name.
    if (m_typeZapDataSet)
        m_typeZapDataSet->SetValueIndex(value);
}

TPickObject *TpdBankServ::TypeZapDataSet()
{
    if (!m_typeZapDataSet) {
        // Showing the kind changes nothing of the service.
        const bool modified = Modified();
        m_typeZapDataSet = TPickObject::CreateWithNames(this, TypeZapNames());
        m_typeZapDataSet->SetValueIndex(m_typeZap);
        // Attached after the initial index is set, so filling the pick does not come back through
        // SetTypeZap. Later choices do: picking "Касса" gives index 1 and stores m_typeZap = 1.
        m_typeZapDataSet->OnSetName = [this](int, int index) { SetTypeZap(index); };
        SetModified(modified);
    }
    return m_typeZapDataSet;
}

TdmBankServ::TdmBankServ(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bank_service"), QStringLiteral("bank_service_id"),
                 &TpdBankServ::staticMetaObject)
{
    const QMetaObject *pd = &TpdBankServ::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("ORG_ID"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyID"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("CURRENCY_ID"));
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleId"), 0, 0, QStringLiteral("fin_balance_article"),
                      QStringLiteral("balance_article_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccId"), 0, 0, QStringLiteral("org_bank_acc"),
                      QStringLiteral("bank_acc_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeZap"), 0, 9, QString(), QStringLiteral("type_zap"));
    CreateSyncedParam(pd, QStringLiteral("MolID"), 0, 0, QString(), QStringLiteral("MOL_ID"));
}

void TdmBankServ::SelectByBankAcc(TObjectID bankAccId)
{
    // The condition is appended as text, so GetSelectAllSQL() must end without a where clause of
    // its own. The identifier travels as a bound parameter.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where bank_acc_id = :acc"),
               {{QStringLiteral("acc"), IDValue(bankAccId)}});
}

void TdmBankServ::SelectCashOfMol(TObjectID molId, TObjectID currencyId)
{
    // type_zap = 1 is the Cash kind. A row of the same cashier and currency with type_zap 0 or
    // NULL is left out.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where MOL_ID = :mol and CURRENCY_ID = :currency and type_zap = 1"),
               {{QStringLiteral("mol"), IDValue(molId)}, {QStringLiteral("currency"), IDValue(currencyId)}});
}

TpdBankServList *CreateBankServListOfAccount(TFWObject *owner, TObjectID bankAccId)
{
    return CreateListFromMapper<IDMBankServ, TpdBankServList>(
        owner, &TpdBankServ::Class(), [bankAccId](IDMBankServ *dm) { dm->SelectByBankAcc(bankAccId); });
}

TpdBankServList *CreateBankServListOfMol(TFWObject *owner, TObjectID molId, TObjectID currencyId)
{
    return CreateListFromMapper<IDMBankServ, TpdBankServList>(
        owner, &TpdBankServ::Class(), [=](IDMBankServ *dm) { dm->SelectCashOfMol(molId, currencyId); });
}

TpdBankServ *CurrentBankServ(TPDList *list)
{
    // Null comes back for a null list, for a list with no current item and for an item of another
    // class.
    return list ? dynamic_cast<TpdBankServ *>(list->GetCurrent()) : nullptr;
}

namespace {

// MOL_ID gets an index but no foreign key, so the database itself does not check that the cashier
// exists. The two indexes serve SelectByBankAcc and SelectCashOfMol.
void RegisterBankServSchema()
{
    // parent_id is no property of the service: the chart of accounts' list
    // of a bank account's accounts narrows by it when asked to.
    RegisterSchemaScript(
        QStringLiteral("finance.orgs.bank_service"), FinanceBooksOrder,
        NsiTableScript(QStringLiteral("bank_service"), QStringLiteral("bank_service_id"), QStringLiteral(R"sql(
  ORG_ID NUMERIC(18,0),
  CURRENCY_ID NUMERIC(18,0),
  balance_article_id NUMERIC(18,0),
  bank_acc_id NUMERIC(18,0),
  type_zap NUMERIC(9,0),
  MOL_ID NUMERIC(18,0),
  parent_id NUMERIC(18,0))sql")) +
            QStringLiteral(R"sql(ALTER TABLE bank_service ADD FOREIGN KEY (ORG_ID) REFERENCES ORG;
ALTER TABLE bank_service ADD FOREIGN KEY (CURRENCY_ID) REFERENCES CURRENCY;
ALTER TABLE bank_service ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE bank_service ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
CREATE INDEX bank_service_bank_acc ON bank_service (bank_acc_id);
CREATE INDEX bank_service_mol ON bank_service (MOL_ID);
)sql"));
    RegisterSchemaScript(QStringLiteral("finance.orgs.bank_service.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-1244, ReferenceBooksFolderID, QStringLiteral("Настройка банка"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormBankService"),
                                           1244, 141));
}

} // namespace

void RegisterBankServices()
{
    static bool registered = false;
    if (registered)
        return;
    // Raised ahead of the registrations so that a repeated call, even a nested one, adds no second
    // script or mapper.
    registered = true;
    RegisterPDClass(TpdBankServ::Class(), TpdBankServ::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBankServ::Class(), TdmBankServ::Class());
    RegisterBankServSchema();
}

/*
 * Finds bank accounts by organisation, bank, number, currency and bank code, and keeps an
 * account's own code in step with its number and bank. A finder passes a lambda to FetchFirst for
 * one account or to ListOf for a list; the lambda calls a Select method of the mapper. Most of the
 * Select methods differ just in the condition and bound values they build, and SelectWhere turns
 * these into the full statement. Texts and ids from the caller travel as bound values and are not
 * pasted into the SQL.
 */
#include "bank/ref_bank_acc.h"

#include "fw_ptr.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

namespace {

// The code of the account's bank, read in the select itself.
const char BankKodOfRow[] = "(select b.Kod from bank b where b.bank_id = org_bank_acc.bank_id)";

// An account fetched from the first row that select opens (id 0 when none).
template<class Select>
bool FetchFirst(TpdOrgBankAcc *account, Select &&select)
{
    // The select has to be opened before the fetch, and on the mapper of this same account,
    // because FetchObject reads from the rows that mapper has open.
    select(MapperInterface<IDMOrgBankAcc>(account));
    return account->GetDMInterface()->FetchObject(account);
}

// The list counterpart of FetchFirst: select receives the mapper and opens the rows that fill the
// new list.
template<class Select>
TpdOrgBankAccList *ListOf(TFWObject *owner, Select &&select)
{
    return CreateListFromMapper<IDMOrgBankAcc, TpdOrgBankAccList>(owner, &TpdOrgBankAcc::Class(),
                                                                  std::forward<Select>(select));
}

} // namespace

// --- TpdOrgBankAcc ---

TpdOrgBankAcc *TpdOrgBankAcc::CreateByOrgCurrency(TDMSession *session, TObjectID orgId, TObjectID currencyId)
{
    // The result of FetchFirst is dropped on purpose of the contract: the caller gets an object
    // either way and has to look at its id to learn whether an account was found. With release the
    // caller takes over the object.
    TFWPtr<TpdOrgBankAcc> account(TFWObject::Create<TpdOrgBankAcc>(session));
    FetchFirst(account.get(), [&](IDMOrgBankAcc *dm) { dm->SelectByOrgCurrency(orgId, currencyId); });
    return account.release();
}

bool TpdOrgBankAcc::NumberExists(TDMSession *session, const QString &bankAcc)
{
    // The probe is not loaded; it is there to reach a mapper of the session and goes away with the
    // method.
    TFWPtr<TpdOrgBankAcc> probe(TFWObject::Create<TpdOrgBankAcc>(session));
    return MapperInterface<IDMOrgBankAcc>(probe.get())->BankAccExists(bankAcc);
}

// Joins number and bank code with a slash: number 123 at a bank with code 77 gives "123/77".
// Without a bank the slash stays, giving "123/". The number is a parameter because SetBankAcc
// calls this while m_bankAcc still holds the old one.
QString TpdOrgBankAcc::DerivedKod(const QString &bankAcc)
{
    return bankAcc + QLatin1Char('/') + (BankId().isNull() ? QString() : Bank()->Kod());
}

void TpdOrgBankAcc::SetBankAcc(const QString &value)
{
    // An unchanged number leaves the code alone as well, even one that was set by other means.
    if (value == m_bankAcc)
        return;
    // A reference held by another object takes the number as a look-up:
    // the record found brings its own code, and a failed look-up leaves the
    // object as it was.
    if (IsIdle() && !IsAutoReference())
        StoreKod(DerivedKod(value));
    SetStringValue(m_bankAcc, value, true);
}

void TpdOrgBankAcc::SetBankId(TObjectID value)
{
    // The order matters: DerivedKod reads BankId and Bank, so the new bank must be in place before
    // the code is built. No code is stored when SetRefIDValue returns false or the object is not
    // idle.
    if (SetRefIDValue(SyncRefID(m_bankId, m_bank), m_bank, value) && IsIdle())
        StoreKod(DerivedKod(m_bankAcc));
}

QVariant TpdOrgBankAcc::GetKeyValue() const
{
    // Number first, currency second: SetKeyValue and LoadByKeyValue read the parts by these
    // positions.
    return QVariantList{m_bankAcc, QVariant::fromValue(CurrencyId())};
}

void TpdOrgBankAcc::SetKeyValue(const QVariant &value)
{
    // A single value counts as a key of the number alone, and the currency then stays as it is. On
    // an empty list value(0) yields an invalid variant where at(0) would be out of range.
    const QVariantList key = Variant::IsArray(value) ? value.toList() : QVariantList{value};
    SetBankAcc(Variant::ToString(key.value(0)));
    if (key.size() > 1)
        SetCurrencyId(IDFromValue(key.at(1)));
}

bool TpdOrgBankAcc::LoadByKeyValue(const QVariant &value)
{
    // A key with a currency is compared in upper case by SelectByBankAccCurrency; a single value
    // goes to LoadByBankAcc, which compares the number as given.
    if (Variant::IsArray(value)) {
        const QVariantList key = value.toList();
        return FetchFirst(this, [&](IDMOrgBankAcc *dm) {
            dm->SelectByBankAccCurrency(Variant::ToString(key.value(0)), IDFromValue(key.value(1)));
        });
    }
    return LoadByBankAcc(Variant::ToString(value));
}

bool TpdOrgBankAcc::LoadByBankAcc(const QString &bankAcc)
{
    return FetchFirst(this, [&](IDMOrgBankAcc *dm) { dm->SelectByBankAcc(bankAcc); });
}

bool TpdOrgBankAcc::LoadByBankAccAndBankKod(const QString &bankAcc, const QString &bankKod, TObjectID currencyId)
{
    return FetchFirst(this, [&](IDMOrgBankAcc *dm) { dm->SelectByBankAccBankKod(bankAcc, bankKod, currencyId); });
}

// --- TpdOrgBankAccList ---

TpdOrgBankAccList *TpdOrgBankAccList::CreateByOrg(TFWObject *owner, TObjectID orgId)
{
    return ListOf(owner, [&](IDMOrgBankAcc *dm) { dm->SelectByOrg(orgId); });
}

TpdOrgBankAccList *TpdOrgBankAccList::CreateByOrgCurrency(TFWObject *owner, TObjectID orgId, TObjectID currencyId)
{
    return ListOf(owner, [&](IDMOrgBankAcc *dm) { dm->SelectByOrgCurrency(orgId, currencyId); });
}

TpdOrgBankAccList *TpdOrgBankAccList::CreateByBank(TFWObject *owner, TObjectID bankId)
{
    return ListOf(owner, [&](IDMOrgBankAcc *dm) { dm->SelectByBank(bankId); });
}

TpdOrgBankAccList *TpdOrgBankAccList::CreateByBankKodCurrency(TFWObject *owner, const QString &bankKod,
                                                              TObjectID currencyId, TObjectID orgId)
{
    return ListOf(owner, [&](IDMOrgBankAcc *dm) { dm->SelectByCurrencyBankKod(bankKod, currencyId, orgId); });
}

TObjectID TpdOrgBankAccList::GetFirstIdByOrgCurrency(TFWObject *owner, TObjectID orgId, TObjectID currencyId)
{
    // The list is freed on return, so the id is handed back by value and not the account. An empty
    // list gives a null id.
    auto list = MakeOwned(CreateByOrgCurrency(owner, orgId, currencyId));
    return list->GetCount() > 0 ? list->GetItem(0)->GetID() : TObjectID();
}

// --- TdmOrgBankAcc ---

TdmOrgBankAcc::TdmOrgBankAcc(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("org_bank_acc"), QStringLiteral("bank_acc_id"),
                 &TpdOrgBankAcc::staticMetaObject)
{
    const QMetaObject *pd = &TpdOrgBankAcc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("BankAcc"), 0, 50, QString(), QStringLiteral("bank_acc"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    // This and BankKorrId below both refer to the bank book, through separate columns.
    CreateSyncedParam(pd, QStringLiteral("BankId"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_id"));
    // What the accounts frame shows of the correspondent is kept too, so
    // that it survives the save.
    CreateSyncedParam(pd, QStringLiteral("BankAccKor"), 0, 50, QString(), QStringLiteral("bank_acc_kor"));
    CreateSyncedParam(pd, QStringLiteral("BankKorrId"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_korr_id"));
}

void TdmOrgBankAcc::SelectWhere(const QString &condition, const QVariantMap &values)
{
    // The condition follows "where" directly, so it must not be empty, and an "or" in it needs its
    // own brackets, or the filter added behind would bind to the last part alone. The filter is
    // joined without a word between and has to bring its own "and".
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where ") + condition + GetConditionFilter(), values);
}

void TdmOrgBankAcc::SelectByOrg(TObjectID orgId)
{
    SelectWhere(QStringLiteral("org_id = :org"), {{QStringLiteral("org"), IDValue(orgId)}});
}

void TdmOrgBankAcc::SelectByBank(TObjectID bankId)
{
    SelectWhere(QStringLiteral("bank_id = :bank"), {{QStringLiteral("bank"), IDValue(bankId)}});
}

void TdmOrgBankAcc::SelectByBankAcc(const QString &bankAcc)
{
    SelectWhere(QStringLiteral("bank_acc = :acc"), {{QStringLiteral("acc"), bankAcc}});
}

void TdmOrgBankAcc::SelectByOrgCurrency(TObjectID orgId, TObjectID currencyId)
{
    QString condition = QStringLiteral("org_id = :org");
    QVariantMap values{{QStringLiteral("org"), IDValue(orgId)}};
    // Without a currency the test is left out and the organisation's accounts in every currency
    // are selected. With currency 5 the rows holding 5, 0 or NULL match, and a row holding 7 does
    // not.
    if (!currencyId.isNull()) {
        // An account without a currency serves every currency.
        condition += QStringLiteral(" and (currency_id = :cur or currency_id = 0 or currency_id is null)");
        values.insert(QStringLiteral("cur"), IDValue(currencyId));
    }
    SelectWhere(condition, values);
}

void TdmOrgBankAcc::SelectByBankAccCurrency(const QString &bankAcc, TObjectID currencyId)
{
    // The key of an account without a currency holds 0, which is stored as NULL.
    const QString currency = currencyId.isNull() ? QStringLiteral("(currency_id is null or currency_id = 0)")
                                                 : QStringLiteral("currency_id = :cur");
    // Both sides are in upper case, so the case of letters in the number does not matter. The
    // value cur is passed even when the condition has no :cur, so OpenSelect must accept a value
    // that the text does not use.
    SelectWhere(QStringLiteral("upper(bank_acc) = :acc and ") + currency,
                {{QStringLiteral("acc"), UpperCp1251(bankAcc)}, {QStringLiteral("cur"), IDValue(currencyId)}});
}

void TdmOrgBankAcc::SelectByBankAccBankKod(const QString &bankAcc, const QString &bankKod, TObjectID currencyId)
{
    // Trimmed before the test below, so a number of blanks counts as empty; " ab1 " is looked up
    // as "AB1".
    const QString number = bankAcc.trimmed();
    const QString bank = QString::fromLatin1(BankKodOfRow);
    QVariantMap values{{QStringLiteral("cur"), IDValue(currencyId)}};
    QString condition;
    // An empty number looks for accounts without one, stored as NULL or as an empty string; it
    // does not mean any number.
    if (number.isEmpty()) {
        condition = QStringLiteral("(bank_acc is null or bank_acc = '')");
    } else {
        condition = QStringLiteral("upper(bank_acc) = :acc");
        values.insert(QStringLiteral("acc"), UpperCp1251(number));
    }
    // The same rule for the bank: an empty code asks for accounts whose bank has no code. The
    // sub-select also gives NULL for an account with no bank, so those match too.
    if (bankKod.isEmpty()) {
        condition += QStringLiteral(" and (") + bank + QStringLiteral(" is null or ") + bank + QStringLiteral(" = '')");
    } else {
        condition += QStringLiteral(" and ") + bank + QStringLiteral(" = :kod");
        values.insert(QStringLiteral("kod"), bankKod);
    }
    // The brackets keep the "or" inside the currency test; without them a row with no currency
    // would match whatever its number and bank.
    SelectWhere(condition + QStringLiteral(" and (currency_id = :cur or currency_id is null)"), values);
}

void TdmOrgBankAcc::SelectByCurrencyBankKod(const QString &bankKod, TObjectID currencyId, TObjectID orgId)
{
    // The currency is tested in every case, while an empty bank code or a null organisation drops
    // its own test. This differs from SelectByBankAccBankKod, where an empty bank code is itself a
    // condition.
    QString condition = QStringLiteral("currency_id = :cur");
    QVariantMap values{{QStringLiteral("cur"), IDValue(currencyId)}};
    if (!bankKod.isEmpty()) {
        condition += QStringLiteral(" and ") + QString::fromLatin1(BankKodOfRow) + QStringLiteral(" = :kod");
        values.insert(QStringLiteral("kod"), bankKod);
    }
    if (!orgId.isNull()) {
        condition += QStringLiteral(" and org_id = :org");
        values.insert(QStringLiteral("org"), IDValue(orgId));
    }
    SelectWhere(condition, values);
}

bool TdmOrgBankAcc::BankAccExists(const QString &bankAcc)
{
    // An empty number may be stored as NULL.
    const QString condition =
        bankAcc.isEmpty() ? QStringLiteral("(bank_acc is null or bank_acc = '')") : QStringLiteral("bank_acc = :acc");
    // One row is enough for true. The statement is built here and not by SelectWhere, so
    // GetConditionFilter does not narrow it, and accounts the filter would hide count as well.
    return !SelectApart(this, QStringLiteral("select bank_acc_id from org_bank_acc where ") + condition,
                        {{QStringLiteral("acc"), bankAcc}})
                ->IsEmpty();
}

// --- TpdOrg ---

TpdOrgBankAccList *TpdOrg::GetBankAccs()
{
    // Selected on the first call and kept with the organisation as owner; later calls return the
    // same list without a new select.
    if (!m_bankAccs)
        m_bankAccs = TpdOrgBankAccList::CreateByOrg(this, GetID());
    return m_bankAccs;
}

void RegisterOrgBankAccounts()
{
    RegisterPDClass(TpdOrgBankAcc::Class(), TpdOrgBankAcc::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdOrgBankAcc::Class(), TdmOrgBankAcc::Class());
}

#include "turnover/fin_money_oborot.h"

#include "db/db_datetime.h"
#include "db/db_dialect.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <cmath>

namespace {

const QString BankAccountKey = QStringLiteral("l.bank_racc_id");
const QString BankAccountRef = QStringLiteral("a.bank_acc_id");

QString BankAccountJoin(const TSQLDialect &dialect)
{
    return dialect.OuterJoinTable(QStringLiteral("org_bank_acc"), QStringLiteral("a"), BankAccountKey, BankAccountRef);
}

// The day of a date as a bound value: the rests and reports compare whole
// days. It goes as the day number, since a date parameter binds the zero
// date as NULL, and the zero date is the snapshot date while there is none.
QVariant DayValue(TDateTime date)
{
    return std::floor(date.value());
}

// A report's columns over the alias l, grouped into one balance per place
// where money is held: the part that opens and the part that closes a
// period differ only in their marker date, caption, blanks and condition.
QString BalanceSelect(const TSQLDialect &dialect, const QString &markerDate, const QString &indent,
                      const QString &bankAccount, const QString &caption, const QString &psumOutTail)
{
    return QStringLiteral(" select ") + dialect.CastID(QStringLiteral("0")) + QStringLiteral(" money_oborot_id, ") +
           dialect.CastInteger(QStringLiteral("0")) + QStringLiteral(" pr_oborot, ") +
           dialect.DateConstant(markerDate) + QStringLiteral(" dat, ") + indent + QStringLiteral("l.pdr_id pdr_id, ") +
           dialect.CastID(QStringLiteral("0")) + QStringLiteral(" doc_id, ") +
           dialect.CastText(QStringLiteral("''"), 32) + QStringLiteral(" owner, max(l.dat) changetime, ") + indent +
           bankAccount + QStringLiteral("l.currency_id currency_id, ") + indent +
           QStringLiteral("l.mol_id mol_id, l.status_mol status_mol, ") +
           dialect.CastMoney(QStringLiteral("Sum(l.psum_in - l.psum_out)")) + QStringLiteral(" psum_in, ") +
           dialect.CastMoney(QStringLiteral("0")) + psumOutTail + indent + dialect.CastText(caption, 250) +
           QStringLiteral(" typedoc ");
}

} // namespace

// --- statements ---

QString MoneyOborotSQL::LastRestBefore()
{
    return QStringLiteral("select max(dat) from fin_money_oborot  where pr_oborot=0 and dat<:dat_from");
}

QString MoneyOborotSQL::RestsAt(const TSQLDialect &dialect, const QString &condition)
{
    return BalanceSelect(dialect, QStringLiteral("'30.12.1899'"), QStringLiteral("   "),
                         QStringLiteral("l.bank_racc_id , "), QStringLiteral("'1.Остатки на начало периода'"),
                         QStringLiteral(" psum_out,")) +
           QStringLiteral(" from fin_money_oborot l") + BankAccountJoin(dialect) + QStringLiteral(" where ") +
           (condition.isEmpty() ? QStringLiteral("(0=0)") : condition) + QStringLiteral(" and ") +
           dialect.OuterJoinLeading(BankAccountKey, BankAccountRef) + QStringLiteral("  l.dat<:dat_from and ") +
           QStringLiteral("  l.dat >=:rest_dat") +
           QStringLiteral(" group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol ");
}

QString MoneyOborotSQL::MoveReport(const TSQLDialect &dialect, const QString &condition, bool byCurrency)
{
    const QString currency = QStringLiteral("l.currency_id=:currency_id");
    const QString c0 = byCurrency ? currency : QStringLiteral("(0=0)");
    const QString cf = condition.isEmpty() ? c0 : c0 + QStringLiteral(" and ") + condition;

    const QString opening = RestsAt(dialect, cf);

    QString turnovers = QStringLiteral(" select l.money_oborot_id money_oborot_id, ") +
                        dialect.CastInteger(QStringLiteral("1")) + QStringLiteral(" pr_oborot, ") +
                        QStringLiteral(" l.dat dat, l.pdr_id pdr_id, l.doc_id doc_id, l.owner owner, ") +
                        QStringLiteral(" l.changetime changetime, l.bank_racc_id bank_racc_id, ") +
                        QStringLiteral(" l.currency_id, l.mol_id mol_id, l.status_mol status_mol, ") +
                        QStringLiteral(" l.psum_in psumin, l.psum_out psumout ") + QStringLiteral(", ") +
                        dialect.CastText(QStringLiteral("'2.Обороты'"), 250) + QStringLiteral(" typedoc ") +
                        QStringLiteral(" from fin_money_oborot l ") + BankAccountJoin(dialect) +
                        QStringLiteral(" where 0=0 ") + dialect.OuterJoinTrailing(BankAccountKey, BankAccountRef);
    if (!condition.isEmpty())
        turnovers += QStringLiteral(" and ") + condition;
    if (byCurrency)
        turnovers += QStringLiteral(" and ") + currency;
    turnovers += QStringLiteral(" and l.dat<=:dat_to and l.dat>=:dat_from and l.pr_oborot=1");

    const QString closing =
        BalanceSelect(dialect, QStringLiteral("'31.12.1899'"), QStringLiteral("    "),
                      QStringLiteral("l.bank_racc_id bank_racc_id, "), QStringLiteral("'3.Остатки на конец периода'"),
                      QStringLiteral(" psum_out, ")) +
        QStringLiteral(" from fin_money_oborot l ") + BankAccountJoin(dialect) + QStringLiteral(" where ") + cf +
        QStringLiteral(" and ") + dialect.OuterJoinLeading(BankAccountKey, BankAccountRef) +
        QStringLiteral(" ((l.dat<:dat_from and ") + QStringLiteral("   l.dat >=:rest_dat") + QStringLiteral(") or ") +
        QStringLiteral("  (l.dat<=:dat_to and ") + QStringLiteral("   l.dat>=:dat_from and ") +
        QStringLiteral("   l.pr_oborot=1)) ") +
        QStringLiteral(" group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol");

    return opening + QStringLiteral(" union ") + turnovers + QStringLiteral(" union ") + closing;
}

// --- the mapper ---

void TdmFinMoneyOborot::ReadFields(TPDObject *object)
{
    auto *row = static_cast<TpdFinMoneyOborot *>(object);
    row->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    row->SetOwner(ReadString(QStringLiteral("owner")));
    row->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    row->SetPrOborot(ReadFloat(QStringLiteral("pr_oborot")));
    row->SetDat(ReadDateTime(QStringLiteral("dat")));
    row->SetPsumIn(ReadFloat(QStringLiteral("psum_in")));
    row->SetPsumOut(ReadFloat(QStringLiteral("psum_out")));
    row->SetBankRaccId(ReadID(QStringLiteral("bank_racc_id")));
    row->SetPdrId(ReadID(QStringLiteral("pdr_id")));
    row->SetMolId(ReadID(QStringLiteral("mol_id")));
    row->SetStatusMol(ReadFloat(QStringLiteral("status_mol")));
    row->SetDocId(ReadID(QStringLiteral("doc_id")));
    if (Reading() && ReadingQuery()->HasColumn(QStringLiteral("typedoc")))
        row->SetTypeDoc(ReadString(QStringLiteral("typedoc")));
}

void TdmFinMoneyOborot::WriteFields(TPDObject *object)
{
    auto *row = static_cast<TpdFinMoneyOborot *>(object);
    WriteDateTime(QStringLiteral("changetime"), row->GetChangeTime());
    WriteString(QStringLiteral("owner"), row->GetOwner());
    WriteID(QStringLiteral("currency_id"), row->CurrencyID());
    WriteFloat(QStringLiteral("pr_oborot"), row->PrOborot());
    WriteDateTime(QStringLiteral("dat"), row->Dat());
    WriteFloat(QStringLiteral("psum_in"), row->PsumIn());
    WriteFloat(QStringLiteral("psum_out"), row->PsumOut());
    WriteID(QStringLiteral("bank_racc_id"), row->BankRaccId());
    WriteID(QStringLiteral("pdr_id"), row->PdrId());
    WriteID(QStringLiteral("mol_id"), row->MolId());
    WriteFloat(QStringLiteral("status_mol"), row->StatusMol());
    WriteID(QStringLiteral("doc_id"), row->DocId());
}

TDateTime TdmFinMoneyOborot::LastRestBefore(TDateTime date)
{
    const QVariant value =
        SelectValue(this, MoneyOborotSQL::LastRestBefore(), {{QStringLiteral("dat_from"), DayValue(date)}});
    return value.isNull() ? TDateTime() : TDBDateTimeValue(value);
}

void TdmFinMoneyOborot::Open(const QString &sql, const QVariantMap &values)
{
    OpenSelect(this, sql, values);
}

void TdmFinMoneyOborot::OpenRestsAt(const QString &, TDateTime date)
{
    Open(MoneyOborotSQL::RestsAt(Session()->Dialect(), QString()),
         {{QStringLiteral("dat_from"), DayValue(date)}, {QStringLiteral("rest_dat"), DayValue(LastRestBefore(date))}});
}

TDateTime TdmFinMoneyOborot::GetLastRestDate(TDateTime date)
{
    const QVariant value =
        SelectValue(this, QStringLiteral(" select MAX(dat) from fin_money_oborot where pr_oborot = 0  and dat <= :dat"),
                    {{QStringLiteral("dat"), DayValue(date)}});
    return value.isNull() ? TDateTime() : TDBDateTimeValue(value);
}

void TdmFinMoneyOborot::DeleteRestsFrom(TDateTime date)
{
    // Apart from the mapper's dataset, so that rests just read stay readable.
    SelectApart(this, QStringLiteral(" delete from fin_money_oborot where pr_oborot = 0 and dat >= :dat"),
                {{QStringLiteral("dat"), DayValue(date)}});
}

void TdmFinMoneyOborot::OpenRestsFrom(TDateTime date)
{
    Open(GetSelectAllSQL() + QStringLiteral(" where pr_oborot=0 and dat >= :dat"),
         {{QStringLiteral("dat"), DayValue(date)}});
}

void TdmFinMoneyOborot::OpenMoveReport(const QString &condition, TObjectID currencyId, TDateTime dateTo,
                                       TDateTime dateFrom)
{
    QVariantMap values{{QStringLiteral("dat_from"), DayValue(dateFrom)},
                       {QStringLiteral("dat_to"), DayValue(dateTo)},
                       {QStringLiteral("rest_dat"), DayValue(LastRestBefore(dateFrom))}};
    const bool byCurrency = !currencyId.isNull();
    if (byCurrency)
        values.insert(QStringLiteral("currency_id"), IDValue(currencyId));
    Open(MoneyOborotSQL::MoveReport(Session()->Dialect(), condition, byCurrency), values);
}

void TdmFinMoneyOborot::OpenRestsAtDate(TDateTime date)
{
    OpenRestsAt(QString(), date);
}

void TdmFinMoneyOborot::OpenByDoc(TObjectID docId)
{
    Open(GetSelectAllSQL() + QStringLiteral(" where doc_id=:doc_id"), {{QStringLiteral("doc_id"), IDValue(docId)}});
}

void RegisterMoneyOborot()
{
    RegisterPDClass(TpdFinMoneyOborot::Class(), TpdFinMoneyOborot::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinMoneyOborot::Class(), TdmFinMoneyOborot::Class());
}

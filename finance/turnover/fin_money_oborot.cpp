/*
 * Keeps the money register and reports on it. One table, fin_money_oborot, holds both balance
 * snapshots (pr_oborot 0) and movements (pr_oborot 1). A balance before a day is the last snapshot
 * dated earlier plus the movements from that snapshot's day on, so every report first looks up the
 * snapshot date and binds it as rest_dat. MoneyOborotSQL builds the statements, the mapper binds
 * the days and opens them, and the record turns ids into names for display. New snapshots are made
 * from the same balance select and written back as ordinary rows.
 */
#include "turnover/fin_money_oborot.h"

#include "articles/fin_article.h"
#include "bank/ref_banks.h"
#include "contracts/fin_contract.h"
#include "db/db_datetime.h"
#include "fw_ptr.h"
#include "org/ref_org.h"
#include "db/db_dialect.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <cmath>

namespace {

// The two sides of the join to the bank accounts. The same pair goes to the dialect for the table
// part and for the where part, so that both speak of one condition.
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
    // Day 45000.75 becomes 45000, so the time of day plays no part in the bound value.
    return std::floor(date.value());
}

// A report's columns over the alias l, grouped into one balance per place
// where money is held: the part that opens and the part that closes a
// period differ only in their marker date, caption, blanks and condition.
QString BalanceSelect(const TSQLDialect &dialect, const QString &markerDate, const QString &indent,
                      const QString &bankAccount, const QString &caption, const QString &psumOutTail)
{
    // The net balance goes into psum_in and psum_out is a plain 0: receipts of 500 and 200 with a
    // payment of 150 give 550 and 0. A snapshot saved in this form can be summed again together
    // with movements. The order of the columns must match the turnover select in MoveReport, since
    // a union pairs columns by position.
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
    // Strictly before the day: a snapshot dated on the day itself is not a starting point for the
    // balance that precedes it.
    return QStringLiteral("select max(dat) from fin_money_oborot  where pr_oborot=0 and dat<:dat_from");
}

QString MoneyOborotSQL::RestsAt(const TSQLDialect &dialect, const QString &condition)
{
    // Sums the snapshot of rest_dat and all that follows it up to the day before dat_from. With a
    // snapshot on day 100 and dat_from 110 that is the snapshot plus the movements of days 100 to
    // 109. No second snapshot can fall into the span, because rest_dat is the latest one before
    // dat_from. An empty condition becomes (0=0) so that the "and" after it has something to join.
    // The text of OuterJoinLeading is followed directly by the date test, so it has to bring its
    // own "and" when it is not empty.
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
    // The currency test enters the opening and closing parts through cf and the turnovers
    // separately. The parameter stands in all three parts but is bound once, by name. The
    // condition is placed in the text without brackets, so one with an "or" at its top level must
    // arrive bracketed.
    const QString currency = QStringLiteral("l.currency_id=:currency_id");
    const QString c0 = byCurrency ? currency : QStringLiteral("(0=0)");
    const QString cf = condition.isEmpty() ? c0 : c0 + QStringLiteral(" and ") + condition;

    const QString opening = RestsAt(dialect, cf);

    // Movements are listed one by one, not grouped. Their sums are called psumin and psumout here,
    // but a union takes its column names from the first select, so the result still has the
    // psum_in and psum_out that ReadFields asks for. The opening part therefore has to stay first.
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

    // The closing balance repeats the opening span and adds the movements of the period. The test
    // pr_oborot=1 keeps out snapshots dated inside the period, which already contain earlier
    // money: opening 100, receipts 50 and payments 30 make 120, but a snapshot of 120 within the
    // period would turn that into 240.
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

    // A plain union drops equal rows. Opening and closing balances of the same amount both survive
    // because their marker dates and captions differ, and movements carry their own
    // money_oborot_id.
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
    // Only the balance and report selects are sure to have this caption column, so it is looked
    // for before it is read. WriteFields leaves it out, as it describes a report row and not a
    // stored one.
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
    // max over no rows gives NULL, which becomes the zero date; the balance then starts from the
    // beginning of the register.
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
    // Unlike LastRestBefore this accepts a snapshot dated on the day itself.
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
    // Only snapshots are opened; movements of the same days are left out by pr_oborot=0.
    Open(GetSelectAllSQL() + QStringLiteral(" where pr_oborot=0 and dat >= :dat"),
         {{QStringLiteral("dat"), DayValue(date)}});
}

void TdmFinMoneyOborot::OpenMoveReport(const QString &condition, TObjectID currencyId, TDateTime dateTo,
                                       TDateTime dateFrom)
{
    // The snapshot is looked up from the start of the period, not its end, since both balances of
    // the report are built up from it.
    QVariantMap values{{QStringLiteral("dat_from"), DayValue(dateFrom)},
                       {QStringLiteral("dat_to"), DayValue(dateTo)},
                       {QStringLiteral("rest_dat"), DayValue(LastRestBefore(dateFrom))}};
    const bool byCurrency = !currencyId.isNull();
    // The parameter is bound only when the statement mentions it; byCurrency steers both, so the
    // text and the values cannot disagree.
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

TMoneyOborotDocLine TdmFinMoneyOborot::ReadDocLine(TObjectID oborotId, TObjectID docId)
{
    // Collects what the document and its contract line say about one movement. The organisations
    // of both are kept apart so that LineOrg can choose. Whatever is not found stays at its
    // default, so a document without a matching contract line still gives its organisation and
    // remark.
    TMoneyOborotDocLine line;
    const QVariant doc = IDValue(docId);
    std::unique_ptr<TSQLQuery> head =
        SelectApart(this, QStringLiteral("select org_id, rem from fin_money_doc where money_doc_id = :doc_id"),
                    {{QStringLiteral("doc_id"), doc}});
    if (!head->IsEmpty()) {
        head->First();
        line.DocOrgId = IDFromValue(head->RawValue(QStringLiteral("org_id")));
        line.Rem = head->RawValue(QStringLiteral("rem")).toString();
    }
    std::unique_ptr<TSQLQuery> lines =
        SelectApart(this,
                    QStringLiteral("select contract_id, fin_article_id, org_id from fin_money_doc_contract "
                                   "where money_doc_id = :doc_id and money_oborot_id = :oborot_id"),
                    {{QStringLiteral("doc_id"), doc}, {QStringLiteral("oborot_id"), IDValue(oborotId)}});
    // Only the first matching line is used if there are several.
    if (!lines->IsEmpty()) {
        lines->First();
        line.ContractId = IDFromValue(lines->RawValue(QStringLiteral("contract_id")));
        line.FinArticleId = IDFromValue(lines->RawValue(QStringLiteral("fin_article_id")));
        line.OrgId = IDFromValue(lines->RawValue(QStringLiteral("org_id")));
    }
    return line;
}

// --- the turnover record ---

namespace {

IDMFinMoneyOborot *OborotMapper(const TPDObject *object)
{
    // The mapper is reached through the object's interface; one of another kind ends in an
    // exception here, so callers need not test for null.
    auto *dm = dynamic_cast<IDMFinMoneyOborot *>(object->GetDMInterface());
    if (!dm)
        throw Exception(QStringLiteral("Interface not supported"));
    return dm;
}

// A probe record of the session: the way to the mapper for the operations
// that work on the whole table.
TFWPtr<TpdFinMoneyOborot> OborotProbe(TDMSession *session)
{
    return MakeOwned(TFWObject::Create<TpdFinMoneyOborot>(session));
}

// "№ " and the number, " от " and the date with its time.
QString OborotNumberFrom(const QString &number, TDateTime date)
{
    return QStringLiteral("№ ") + number + QStringLiteral(" от ") + DateTimeToStr(date);
}

bool OborotContractNumbered(const QString &number)
{
    // A number made up of blanks counts as missing.
    return !number.trimmed().isEmpty();
}

} // namespace

QString TpdFinMoneyOborot::CurrencyKod()
{
    return CurrencyID().isNull() ? QString() : Currency()->Kod();
}

QString TpdFinMoneyOborot::BankAcc()
{
    return BankRaccId().isNull() ? QString() : BankRacc()->BankAcc();
}

QString TpdFinMoneyOborot::BankKod()
{
    // Both links are tested before Bank() is followed: the row may have no account, and the
    // account may name no bank.
    if (BankRaccId().isNull() || BankRacc()->BankId().isNull())
        return QString();
    return BankRacc()->Bank()->Kod();
}

QString TpdFinMoneyOborot::PdrName()
{
    return PdrId().isNull() ? QString() : Pdr()->Name();
}

QString TpdFinMoneyOborot::MolName()
{
    return MolId().isNull() ? QString() : Mol()->Name();
}

QString TpdFinMoneyOborot::StatusMolName()
{
    // Only status 1 means money handed out on account; any other value is shown as the cash desk.
    const QString status = m_statusMol == 1 ? QStringLiteral("(под отчёт)") : QStringLiteral("(касса)");
    return MolName() + QLatin1Char(' ') + status;
}

QString TpdFinMoneyOborot::AccountMol()
{
    // Money is held either by a person or on a bank account, and the person wins when both are
    // set. BankPdr makes the same choice, so the two columns describe the same holder.
    return MolId().isNull() ? BankAcc() : MolName();
}

QString TpdFinMoneyOborot::BankPdr()
{
    if (!MolId().isNull())
        return PdrName();
    if (BankRaccId().isNull() || BankRacc()->BankId().isNull())
        return QString();
    return BankRacc()->Bank()->Name();
}

double TpdFinMoneyOborot::KursNDE()
{
    return CurrencyID().isNull() ? 0 : Currency()->GetCourseFromDb(0, m_dat);
}

double TpdFinMoneyOborot::KursBase()
{
    if (CurrencyID().isNull())
        return 0;
    // A currency mapper without this interface gives 0 here, whereas OborotMapper throws in the
    // like case.
    auto *dm = dynamic_cast<IDMCurrency *>(Currency()->GetDMInterface());
    return dm ? dm->BaseCourse(CurrencyID(), m_dat) : 0;
}

const TMoneyOborotDocLine &TpdFinMoneyOborot::DocLine()
{
    // The line is read once and kept for the columns that draw on it. It is read again when the
    // record's id or its document changes; m_lineRead is needed besides, because a new record with
    // null ids would look like one already read. Changes made to the document's tables meanwhile
    // are not noticed.
    if (!m_lineRead || m_lineOfId != GetID() || m_lineOfDoc != m_docId) {
        m_line = m_docId.isNull() ? TMoneyOborotDocLine() : OborotMapper(this)->ReadDocLine(GetID(), m_docId);
        // The keys are set after the read, so a read that throws leaves them unmatched and the
        // next call tries again. The returned reference is to m_line and shows new content after a
        // later read.
        m_lineOfId = GetID();
        m_lineOfDoc = m_docId;
        m_lineRead = true;
    }
    return m_line;
}

TpdContract *TpdFinMoneyOborot::LineContract()
{
    const TObjectID id = DocLine().ContractId;
    return id.isNull() ? nullptr : GetRefObject(m_contract, id);
}

TpdArticle *TpdFinMoneyOborot::LineArticle()
{
    const TObjectID id = DocLine().FinArticleId;
    return id.isNull() ? nullptr : GetRefObject(m_article, id);
}

TpdOrg *TpdFinMoneyOborot::LineOrg()
{
    const TMoneyOborotDocLine &line = DocLine();
    // The contract line's organisation comes first; the document's own stands in when the line
    // names none or there is no line.
    const TObjectID id = line.OrgId.isNull() ? line.DocOrgId : line.OrgId;
    return id.isNull() ? nullptr : GetRefObject(m_org, id);
}

QString TpdFinMoneyOborot::Rem()
{
    return DocLine().Rem;
}

QString TpdFinMoneyOborot::ContractInfo()
{
    TpdContract *contract = LineContract();
    // Without a contract number the column stays blank, whatever else is known about the contract.
    if (!contract || !contract->HasID() || !OborotContractNumbered(contract->NumContract()))
        return QString();
    // Type 2 is shown on its own, as "Дог. № 15 от" and its date. Type 0 is an annex and is shown
    // with its parent, as "Прил. № 3 от" and its date, then "Дог. № 15 от" and the parent's date.
    // Other types give a blank.
    if (contract->TypeZap() == 2)
        return QStringLiteral("Дог. ") + OborotNumberFrom(contract->NumContract(), contract->Dat());
    if (contract->TypeZap() != 0)
        return QString();
    TpdContract *parent = contract->ParentId().isNull() ? nullptr : contract->ParentContract();
    // An annex whose parent is absent or has no number is left blank altogether, not shown by
    // halves.
    if (!parent || !parent->HasID() || !OborotContractNumbered(parent->NumContract()))
        return QString();
    return QStringLiteral("Прил. ") + OborotNumberFrom(contract->NumContract(), contract->Dat()) +
           QStringLiteral(" Дог. ") + OborotNumberFrom(parent->NumContract(), parent->Dat());
}

QString TpdFinMoneyOborot::FinArticle()
{
    TpdArticle *article = LineArticle();
    return article ? article->ShortName() : QString();
}

QString TpdFinMoneyOborot::FinArticleName()
{
    TpdArticle *article = LineArticle();
    return article ? article->Name() : QString();
}

QString TpdFinMoneyOborot::OrgName()
{
    TpdOrg *org = LineOrg();
    return org ? org->Name() : QString();
}

QString TpdFinMoneyOborot::OrgCountry()
{
    TpdOrg *org = LineOrg();
    return org ? org->CountryName() : QString();
}

// --- rests ---

TpdFinMoneyOborotList *TpdFinMoneyOborotList::CreateRestsAtDate(TDMSession *session, const QString &condition,
                                                                TDateTime date)
{
    // The lambda refers to the parameters by reference, so it must not be kept beyond this call.
    return CreateListFromMapper<IDMFinMoneyOborot, TpdFinMoneyOborotList>(
        session, &TpdFinMoneyOborot::Class(), [&](IDMFinMoneyOborot *dm) { dm->OpenRestsAt(condition, date); });
}

void TpdFinMoneyOborot::CreateMoneyRestsOnDate(TDMSession *session, TDateTime date)
{
    // Rests are whole-day snapshots.
    const TDateTime day(std::floor(date.value()));
    // The balances are read before anything is deleted. They rest only on rows dated before the
    // day, while the delete touches snapshots from that day on, so the two do not overlap.
    TFWPtr<TpdFinMoneyOborotList> rests = MakeOwned(TpdFinMoneyOborotList::CreateRestsAtDate(session, QString(), day));
    // Has to come before the saving below, or the new snapshots, dated on the same day, would be
    // deleted too. Later snapshots go as well: with snapshots on days 100, 130 and 160, a call for
    // 130 removes the last two and writes a new one for 130 from that of day 100 and the movements
    // of days 100 to 129.
    DeleteMoneyRestsFrom(session, day);
    for (int i = 0; i < rests->GetCount(); ++i) {
        TpdFinMoneyOborot *rest = rests->GetItem(i);
        // Replaces the marker date from the select; left in place, it would keep LastRestBefore
        // from finding the snapshot under its real day.
        rest->SetDat(day);
        rest->SetModified(true);
        rest->Save();
    }
    rests->SaveAll();
}

void TpdFinMoneyOborot::DeleteMoneyRestsFrom(TDMSession *session, TDateTime date)
{
    // The probe is a temporary that lives until the end of the whole statement, so its mapper can
    // still be used for the call. Storing the mapper pointer and using it in a later statement
    // would outlive the probe.
    OborotMapper(OborotProbe(session).get())->DeleteRestsFrom(date);
}

TDateTime TpdFinMoneyOborot::GetLastMoneyRestDate(TDMSession *session)
{
    // The far date stands for "any": no stored rest lies after it.
    return OborotMapper(OborotProbe(session).get())->GetLastRestDate(TDateTime(700000));
}

TpdFinMoneyOborotList *TpdFinMoneyOborot::CreateMoneyOborotListOfDoc(TFWObject *owner, TObjectID docId)
{
    // Takes every row of the document, without regard to pr_oborot.
    return CreateListFromMapper<IDMFinMoneyOborot, TpdFinMoneyOborotList>(
        owner, &TpdFinMoneyOborot::Class(), [&](IDMFinMoneyOborot *dm) { dm->OpenByDoc(docId); });
}

void RegisterMoneyOborot()
{
    RegisterPDClass(TpdFinMoneyOborot::Class(), TpdFinMoneyOborot::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinMoneyOborot::Class(), TdmFinMoneyOborot::Class());
}

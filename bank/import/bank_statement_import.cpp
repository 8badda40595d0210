/*
 * Turns bank statement files into stored statement documents with their lines. Each Import
 * function reads its file into TImportStatement records, PrepareStatements gives them a process
 * and a currency, and TStatementWriter then stores them one at a time: header, lines, balance
 * comparison. The reader kind, TReader, goes along the whole way and selects the matching, amount
 * and balance rules. BPS statements of one file share a single transaction, while text statements
 * get one each. Progress, notices and the choice of process pass through one global interface
 * pointer, so it must be installed before an import that needs the user's choice.
 */
#include "import/bank_statement_import.h"

#include "import/bank_statement_files.h"

#include "docs/bank_pd_doc.h"
#include "exchange/bank_file_text.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "orgs/fin_bank_serv.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"
#include "statements/bank_statement.h"
#include "txt/fw_pd_txt.h"
#include "xml/fw_xml.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// A bare pointer that is not deleted here: whoever installs the interface keeps it alive and puts
// null back through SetStatementImportUI before it goes.
IStatementImportUI *g_importUI = nullptr;

constexpr int NoticeInfo = 1;
constexpr int NoticeError = 3;
const QString Korvel3 = QStringLiteral("Korvel3");

void Progress(const QString &text, int percent)
{
    if (g_importUI)
        g_importUI->Progress(text, percent);
}

void Notice(const QString &title, const QString &text, int icon)
{
    if (g_importUI)
        g_importUI->Notice(title, text, icon);
}

// The source format of a statement. It decides how a line is matched, whether national amounts are
// taken, which text a line keeps and how far the balances are compared, so a new value has to be
// considered in StoreLine, CompareAll, ChooseProcess and PrepareStatements.
enum class TReader
{
    Bps,
    Prior,
    Idea,
    Mtb
};

// --- the storing pass ---

class TStatementWriter
{
public:
    // A comma is the decimal separator for BPS and MTBank, a dot for Priorbank and Idea Bank; it
    // affects only the numbers that Compare writes to the import log.
    TStatementWriter(TDMSession *session, TReader reader, bool monedocAuto)
        : m_session(session), m_reader(reader), m_monedocAuto(monedocAuto),
          m_separator(reader == TReader::Bps || reader == TReader::Mtb ? QLatin1Char(',') : QLatin1Char('.'))
    {}

    // Stores one statement with its lines; the caller commits.
    TpdBankMoneyDocAuto *Store(const TImportStatement &source, TFWPtr<TpdBankMoneyDocAuto> &owned);

private:
    void FindOwnAccount(TpdBankMoneyDocAuto *statement, const TImportStatement &source);
    void StoreLine(TpdBankMoneyDocAuto *statement, const TImportDoc &doc);
    TpdOrgBankAcc *FindCounterpartyAccount(TpdBankMoneyDocAuto *statement, const TImportDoc &doc,
                                           TFWPtr<TpdOrgBankAcc> &owned);
    // The counterparty of an MTBank document: its account, organisation and
    // bank are made when the reference books lack them.
    void ResolveMtbCounterparty(TpdBankMoneyDocAuto *statement, TpdBankMoneyLine *line, const TImportDoc &doc);
    void LogAccountNotFound(TpdBankMoneyDocAuto *statement, TpdBankMoneyLine *line, const TImportDoc &doc);
    void Log(TpdBankMoneyDocAuto *statement, const QString &text);
    void Compare(TpdBankMoneyDocAuto *statement, const QString &label, double computed, double loaded);
    void CompareAll(TpdBankMoneyDocAuto *statement, const TImportStatement &source);

    // Not owned: the session has to outlive the writer.
    TDMSession *m_session;
    TReader m_reader;
    bool m_monedocAuto;
    QChar m_separator;
};

// Appends, then cuts to 2000 characters: with 1990 already there, a message of 30 leaves its first
// 10, and later messages leave nothing. Callers put their own line break in front of the text.
void TStatementWriter::Log(TpdBankMoneyDocAuto *statement, const QString &text)
{
    // The log holds what its column takes; the beginning tells most.
    statement->SetImpLog((statement->ImpLog() + text).left(2000));
}

// Logs a difference only when the magnitudes differ after rounding. Signs are dropped, so a
// computed -120.00 equals a loaded 120.00; without a currency the rounding is to 2 places, where
// 120.004 also equals 120.00 but 120.01 does not.
void TStatementWriter::Compare(TpdBankMoneyDocAuto *statement, const QString &label, double computed, double loaded)
{
    TpdCurrency *currency = statement->CurrencyId().isNull() ? nullptr : statement->Currency();
    auto round = [currency](double value) { return currency ? currency->RoundSum(value) : fwRoundTo(value, 2); };
    if (std::abs(round(std::abs(computed)) - round(std::abs(loaded))) < 1e-9)
        return;
    Log(statement, QStringLiteral("\r\n") + label + FloatToStrSep(computed, m_separator) +
                       QStringLiteral(" загружено ") + FloatToStrSep(loaded, m_separator));
}

// Picks the first account that fits by number and currency and has at least one bank service,
// since the balance article comes from the first service. When none qualifies, the statement is
// left as it was and storing goes on.
void TStatementWriter::FindOwnAccount(TpdBankMoneyDocAuto *statement, const TImportStatement &source)
{
    TFWPtr<TpdOrgBankAccList> accounts(
        ListBySQLFile<TpdOrgBankAccList>(m_session, TpdOrgBankAcc::Class(), QStringLiteral("CreateLikeBankAcc"),
                                         {{QStringLiteral("BankAcc"), source.account.toUpper()},
                                          {QStringLiteral("BankKod"), QString()},
                                          {QStringLiteral("OrgID"), IDToStr(GetOrgId()).toLongLong()}},
                                         true));
    for (int i = 0; i < accounts->GetCount(); ++i) {
        TpdOrgBankAcc *account = accounts->Item(i);
        if (!source.currencyId.isNull() && account->CurrencyId() != source.currencyId)
            continue;
        TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(m_session, account->GetID()));
        if (services->GetCount() == 0)
            continue;
        statement->SetBalArtId(services->Item(0)->BalanceArticleId());
        statement->SetLoading(true);
        statement->SetBankAccId(account->GetID());
        statement->SetLoading(false);
        return;
    }
}

// Returns a pointer into owned, which the caller must keep while using the account. Null means not
// found, even though owned may then hold an empty object, so the result is what has to be tested,
// not owned.
TpdOrgBankAcc *TStatementWriter::FindCounterpartyAccount(TpdBankMoneyDocAuto *statement, const TImportDoc &doc,
                                                         TFWPtr<TpdOrgBankAcc> &owned)
{
    if (doc.account.trimmed().isEmpty())
        return nullptr;
    owned = MakeOwned(TFWObject::Create<TpdOrgBankAcc>(m_session));
    if (m_reader == TReader::Bps) {
        const QString bic = QString(doc.bic).remove(QLatin1Char('\''));
        if (owned->LoadByBankAccAndBankKod(doc.account, bic, statement->CurrencyId()))
            return owned.get();
        // Second try without the part after the slash: an account given as 3012000/15 is looked up
        // as 3012000, with the same bank and currency.
        const int slash = doc.account.indexOf(QLatin1Char('/'));
        if (slash >= 0 && owned->LoadByBankAccAndBankKod(doc.account.left(slash), bic, statement->CurrencyId()))
            return owned.get();
        return nullptr;
    }
    return owned->LoadByBankAcc(doc.account) ? owned.get() : nullptr;
}

// Finds or adds the line for one document, then fills amounts, purpose and counterparty by the
// rules of the reader. It relies on Store having set the account, date and currency of the
// statement and saved it, as the search and the new line use them.
void TStatementWriter::StoreLine(TpdBankMoneyDocAuto *statement, const TImportDoc &doc)
{
    // The line joins the statement's list: it finds its statement, rate and
    // currencies there, and the totals need no second read of the lines. A
    // matched line of another statement stays where it is.
    TFWPtr<TpdBankMoneyLineList> found;
    TpdBankMoneyLine *line = nullptr;
    bool matched = false;
    // Received BPS documents are not searched for and become new lines. For the rest the number,
    // date and own account must agree; a paid BPS document is searched by the date of the
    // statement and not by its own.
    if (!(m_reader == TReader::Bps && doc.received)) {
        const TDateTime date = m_reader == TReader::Bps ? statement->Dat() : doc.date;
        found.reset(ListBySQLFile<TpdBankMoneyLineList>(
            m_session, TpdBankMoneyLine::Class(), QStringLiteral("LoadBankMoneyLineByDatNum"),
            {{QStringLiteral("Num"), doc.num},
             {QStringLiteral("DocDat"), date.toQDateTime()},
             {QStringLiteral("BankAccID"), IDToStr(statement->BankAccId()).toLongLong()}},
            true));
        if (found->GetCount() > 0) {
            matched = true;
            TpdBankMoneyLine *stored = found->Item(0);
            const TObjectID elsewhere = stored->GetDocId();
            // A line owned by a different statement is updated in place through the found list,
            // which therefore has to live until the end of the method. A free line is copied into
            // a new line of this statement.
            if (!elsewhere.isNull() && elsewhere != statement->GetID()) {
                line = stored;
            } else {
                line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
                line->CopyFrom(stored, false, false);
            }
        }
    }
    if (!matched) {
        line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
        line->SetNum(doc.num);
        if (m_reader != TReader::Bps)
            line->SetDocDat(doc.date);
    }
    if (line->GetDocId().isNull())
        line->SetDocId(statement->GetID());
    if (matched) {
        // The parent of a matched line is the payment order that left it, and its status moves on
        // now that the payment is in a statement. A BPS match without an order marks the whole
        // statement with an error condition, when that condition exists, and logs the number.
        if (!line->ParentID().isNull()) {
            TFWPtr<TpdBankPdDoc> order(TPDObject::CreateById<TpdBankPdDoc>(m_session, line->ParentID()));
            order->SetProcessStatusID(BankDocStatus::Matched);
            order->Save();
        } else if (m_reader == TReader::Bps) {
            TFWPtr<TPDList> conditions(
                TPDList::CreateByFilterValues(m_session, {12057, QStringLiteral("BANKMONEYDOC_ERROR")},
                                              QStringLiteral("TreeNum;Code"), &TpdCondition::Class()));
            if (conditions->GetCount() > 0)
                statement->SetConditionID(conditions->GetItem(0)->GetID());
            Log(statement, QStringLiteral("\r\nНе найдена либо не проведена платежка №") + doc.num);
        }
    }
    line->SetCurrencyID(statement->CurrencyId());
    line->SetBankAccId(statement->BankAccId());
    // MTBank gives no national amounts: the line converts its own.
    const bool national = m_reader != TReader::Mtb;
    // The opposite side is set to zero because a matched line arrives with amounts of its own.
    if (doc.received) {
        line->SetPsumObKt(0);
        line->SetPsumObDt(doc.amount);
        if (national)
            line->SetPsumObDtNde(doc.amountNde);
    } else {
        line->SetPsumObDt(0);
        line->SetPsumObKt(doc.amount);
        if (national)
            line->SetPsumObKtNde(doc.amountNde);
    }
    // Who wins on the purpose text: BPS keeps the text of a matched line unless it is empty,
    // Priorbank and Idea Bank keep it whenever the line was matched, and MTBank overwrites it in
    // either case.
    switch (m_reader) {
    case TReader::Bps:
        if (doc.received || line->Rem().isEmpty())
            line->SetRem(doc.ground);
        break;
    case TReader::Prior:
    case TReader::Idea:
        if (!matched)
            line->SetRem(doc.ground);
        break;
    case TReader::Mtb: line->SetRem(doc.ground); break;
    }
    // A BPS line that already has a counterparty account, taken over from its match, keeps it
    // without a search. For Priorbank and Idea Bank the account is searched each time, and a
    // failed search is logged without clearing what the line had.
    if (m_reader == TReader::Mtb)
        ResolveMtbCounterparty(statement, line, doc);
    else if (line->BankAccOrgId().isNull() || m_reader != TReader::Bps) {
        TFWPtr<TpdOrgBankAcc> owned;
        if (TpdOrgBankAcc *account = FindCounterpartyAccount(statement, doc, owned)) {
            line->SetBankAccOrgId(account->GetID());
            TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(m_session, account->GetID()));
            if (services->GetCount() > 0)
                line->SetFinBalanceId(services->Item(0)->BalanceArticleId());
        } else {
            LogAccountNotFound(statement, line, doc);
        }
    }
    line->SetModified(true);
    line->Save();
}

void TStatementWriter::LogAccountNotFound(TpdBankMoneyDocAuto *statement, TpdBankMoneyLine *line, const TImportDoc &doc)
{
    Log(statement, (statement->ImpLog().isEmpty() ? QString() : QStringLiteral("\r\n")) +
                       QStringLiteral("Для док-та №") + line->Num() + QStringLiteral(" не найден р/с №") + doc.account +
                       QStringLiteral(" код банка - ") + doc.bic + QLatin1Char(' ') + doc.bankName +
                       QStringLiteral(" УНП - ") + doc.unn + QLatin1Char(' ') + doc.name);
}

// Works in three steps: find or make the account, give it an organisation, give it a bank. The
// later steps run only if their value is still missing, so an account found complete changes just
// the line.
void TStatementWriter::ResolveMtbCounterparty(TpdBankMoneyDocAuto *statement, TpdBankMoneyLine *line,
                                              const TImportDoc &doc)
{
    auto account = MakeOwned(TFWObject::Create<TpdOrgBankAcc>(m_session));
    // The key here is account number plus currency; the bank code plays no part in the search,
    // unlike for BPS.
    if (account->LoadByKeyValue(QVariantList{doc.account, IDToStr(statement->CurrencyId())})) {
        line->SetBankAccOrgId(account->GetID());
        TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(m_session, account->GetID()));
        if (services->GetCount() > 0)
            line->SetFinBalanceId(services->Item(0)->BalanceArticleId());
    } else {
        account->SetBankAcc(doc.account);
        account->SetCurrencyId(statement->CurrencyId());
        // Bank and organisation are taken from the reference books if their codes are there; what
        // stays null is filled in below.
        TFWPtr<TPDList> banks(
            TPDList::CreateByFilterValues(m_session, {doc.bic}, QStringLiteral("Kod"), &TpdBanks::Class()));
        if (banks->GetCount() > 0)
            account->SetBankId(banks->GetItem(0)->GetID());
        auto org = MakeOwned(TFWObject::Create<TpdOrg>(m_session));
        if (!doc.unn.isEmpty() && org->LoadByKod(doc.unn))
            account->SetOrgId(org->GetID());
        account->Save();
        line->SetBankAccOrgId(account->GetID());
    }
    if (!account->HasID()) {
        LogAccountNotFound(statement, line, doc);
        return;
    }
    if (account->OrgId().isNull()) {
        auto org = MakeOwned(TFWObject::Create<TpdOrg>(m_session));
        if (doc.unn.isEmpty() || !org->LoadByKod(doc.unn)) {
            // A fresh object replaces the one the search used, so that nothing from the failed
            // load gets into the new record.
            org = MakeOwned(TFWObject::Create<TpdOrg>(m_session));
            org->SetKod(doc.unn);
            org->SetName(doc.name);
            // Saved before its parameters, whose rows take the ID of the organisation.
            org->Save();
            SetOrgParamValue(org.get(), QStringLiteral("UNN"), doc.unn);
            SetOrgParamValue(org.get(), QStringLiteral("ORGNAME"), doc.name);
        }
        line->SetOrgId(org->GetID());
        account->SetOrgId(org->GetID());
        account->Save();
    }
    if (account->BankId().isNull()) {
        auto bank = MakeOwned(TFWObject::Create<TpdBanks>(m_session));
        bank->SetKod(doc.bic);
        bank->SetName(doc.bankName);
        bank->Save();
        account->Save();
        // The new bank reaches the account through a separate update by the two IDs, and the
        // account is loaded again afterwards so that the object shows the stored bank.
        const QVariantList names{QStringLiteral("RecID"), QStringLiteral("BankID")};
        const QVariantList values{IDToStr(account->GetID()).toLongLong(), IDToStr(bank->GetID()).toLongLong()};
        TSQLParams params;
        params.SetValue(QStringLiteral("RecID"), values.at(0));
        params.SetValue(QStringLiteral("BankID"), values.at(1));
        std::unique_ptr<TSQLQuery> query = m_session->CreateQuery();
        OpenClassSQLFile(m_session, &TpdOrgBankAcc::Class(), query.get(), values, names, QStringLiteral("UpdateBankID"),
                         &params);
        account->Load(account->GetID());
        if (line->BankKodOrg().isEmpty())
            line->SetBankKodOrg(doc.bic);
    }
}

// Compares computed balances with the bank's and, for some readers, replaces them. How far it goes
// depends: MTBank checks the closing balance only; BPS and Idea Bank with the automatic mode on
// check the opening balance only; the rest go on through the turnovers and the closing balance.
void TStatementWriter::CompareAll(TpdBankMoneyDocAuto *s, const TImportStatement &source)
{
    const QString in = QStringLiteral("Вх. остаток не равен загруженому: ");
    const QString inNde = QStringLiteral("Вх. остаток в НДЕ не равен загруженому: ");
    const QString dt = QStringLiteral("Обороты по дебету не равны загруженому: ");
    const QString dtNde = QStringLiteral("Обороты по дебету в НДЕ не равен загруженому: ");
    const QString kt = QStringLiteral("Обороты по кредиту не равны загруженому: ");
    const QString ktNde = QStringLiteral("Обороты по кредиту в НДЕ не равен загруженому: ");
    const QString out = QStringLiteral("Исх. остаток не равен загруженому: ");
    const QString outNde = QStringLiteral("Исх. остаток в НДЕ не равен загруженому: ");
    if (m_reader == TReader::Mtb) {
        // The opening balance is the bank's.
        s->RecalcTotals();
        // Comparing before overwriting matters: once the bank's closing balance is set, the
        // difference could no longer be seen.
        Compare(s, out, s->PsumOstOut(), source.closeBal);
        Compare(s, outNde, s->PsumOstOutNde(), source.closeBalNde);
        s->SetPsumRestOut(source.closeBal);
        s->SetPsumRestOutNde(source.closeBalNde);
        return;
    }
    s->RecalcOstIn();
    if (m_monedocAuto) {
        Compare(s, in, s->PsumOstIn(), source.openBal);
        Compare(s, inNde, s->PsumOstInNde(), source.openBalNde);
        s->SetPsumOstIn(source.openBal);
        s->SetPsumOstInNde(source.openBalNde);
        s->RecalcTotals();
        if (m_reader == TReader::Bps)
            return;
    } else {
        Compare(s, in, s->PsumOstIn(), source.openBal);
    }
    if (m_reader == TReader::Idea && m_monedocAuto)
        return;
    Compare(s, inNde, s->PsumOstInNde(), source.openBalNde);
    Compare(s, dt, s->PsumObDt(), source.turnDt);
    Compare(s, dtNde, s->PsumObDtNde(), source.turnDtNde);
    Compare(s, kt, s->PsumObKt(), source.turnKt);
    Compare(s, ktNde, s->PsumObKtNde(), source.turnKtNde);
    Compare(s, out, s->PsumOstOut(), source.closeBal);
    Compare(s, outNde, s->PsumOstOutNde(), source.closeBalNde);
}

// Stores the header first, then the lines, then compares. The returned pointer belongs to owned
// and dies with it. The account and date are set before the loop, as the search for lines needs
// them, and the second save keeps the log, condition and balances that the loop and CompareAll
// changed.
TpdBankMoneyDocAuto *TStatementWriter::Store(const TImportStatement &source, TFWPtr<TpdBankMoneyDocAuto> &owned)
{
    owned = MakeOwned(TFWObject::Create<TpdBankMoneyDocAuto>(m_session));
    TpdBankMoneyDocAuto *statement = owned.get();
    statement->SetProcessStatusID(FlowStatus::Imported);
    statement->SetFlowProcessInID(source.processId);
    statement->SetLoading(true);
    statement->SetCurrencyId(source.currencyId);
    statement->SetLoading(false);
    FindOwnAccount(statement, source);
    statement->SetDat(source.dat);
    statement->SetDatPrev(source.datPrev);
    if (m_reader == TReader::Idea)
        statement->SetDatFrom(source.datFrom);
    // MTBank's opening balance is taken as given, since CompareAll computes the closing one from
    // it.
    if (m_reader == TReader::Mtb) {
        statement->SetPsumOstIn(source.openBal);
        statement->SetPsumOstInNde(source.openBalNde);
    }
    statement->Save();
    // Progress goes by side: the paid documents, then the received ones.
    int paid = 0;
    for (const TImportDoc &doc : source.docs)
        paid += doc.received ? 0 : 1;
    const int received = int(source.docs.size()) - paid;
    int donePaid = 0;
    int doneReceived = 0;
    for (const TImportDoc &doc : source.docs) {
        // The divisors cannot be zero: a branch runs only when a document of its side exists. With
        // 4 paid documents the second one reports 100 * 2 / 4 = 50.
        if (m_reader == TReader::Bps) {
            if (doc.received)
                Progress(QStringLiteral("Импорт кредитовой выписки (документ). Всего ") + QString::number(received),
                         100 * ++doneReceived / received);
            else
                Progress(QStringLiteral("Импорт дебетовой выписки (документы). Всего ") + QString::number(paid),
                         100 * ++donePaid / paid);
        }
        StoreLine(statement, doc);
    }
    CompareAll(statement, source);
    statement->Save();
    return statement;
}

// --- the process and the currency, checked before anything is stored ---

bool MonedocAuto()
{
    // Only 1 or the word true in any letter case turns the mode on, after trimming; empty and
    // other texts leave it off.
    const QString text = GetUserOrConstStr(QStringLiteral("BANK_MONEDOC_AUTO")).trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Returns a null ID when no process could be determined, which PrepareStatements turns into an
// exception. A template with an ID supplies its process unless the user setting for the format
// asks for a choice.
TObjectID ChooseProcess(TReader reader, TpdBankMoneyDoc *templ, bool monedocAuto)
{
    const bool hasTemplate = templ && templ->HasID();
    if (reader == TReader::Mtb) {
        if (hasTemplate && !GetUserConstBool(QStringLiteral("BANK_IMP_MTB_CHOOSE_BP")))
            return templ->FlowProcessInID();
        return g_importUI ? g_importUI->PickProcess(QStringLiteral("TpdBankMoneyDocAuto")) : TObjectID();
    }
    if (reader == TReader::Bps) {
        if (hasTemplate && !GetUserConstBool(QStringLiteral("BANK_IMP_BPS_CHOOSE_BP")))
            return templ->FlowProcessInID();
        // Offered again while nothing is chosen; an interface that gives
        // nothing twice ends the choice.
        for (int attempt = 0; attempt < 2 && g_importUI; ++attempt) {
            const TObjectID picked = g_importUI->PickProcess(QStringLiteral("TpdBankMoneyDocAuto"));
            if (!picked.isNull())
                return picked;
        }
        return TObjectID();
    }
    // Priorbank and Idea Bank share this setting. Even when it asks for a choice, the template's
    // process is used if the automatic mode is off or no interface is installed; otherwise two
    // document classes are offered, the second only after an empty first pick.
    if (hasTemplate && !GetUserConstBool(QStringLiteral("BANK_IMP_PRIOR_CHOOSE_BP")))
        return templ->FlowProcessInID();
    if (!monedocAuto || !g_importUI)
        return hasTemplate ? templ->FlowProcessInID() : TObjectID();
    TObjectID picked = g_importUI->PickProcess(QStringLiteral("TpdBankMoneyDocAuto"));
    if (picked.isNull())
        picked = g_importUI->PickProcess(QStringLiteral("TpdBankMoneyDoc"));
    return picked;
}

// The process, the currency and the currency kind of every statement.
void PrepareStatements(TDMSession *session, TReader reader, QList<TImportStatement> &statements, TpdBankMoneyDoc *templ,
                       bool monedocAuto)
{
    const TObjectID national = GetCurrencyId();
    if (statements.isEmpty())
        return;
    // The statements of one file go to one process: the user is asked once.
    const TObjectID processId = ChooseProcess(reader, templ, monedocAuto);
    if (processId.isNull())
        throw Exception(reader == TReader::Bps ? QStringLiteral("Не указан бизнес-процесс")
                                               : QStringLiteral("не указан бизнес-процесс"));
    for (TImportStatement &s : statements) {
        s.processId = processId;
        if (reader == TReader::Idea) {
            s.currencyId = national;
        } else if (reader == TReader::Mtb) {
            TFWPtr<TPDList> found(TPDList::CreateByFilterValues(session, {s.currencyKod.toInt()},
                                                                QStringLiteral("KodDigital"), &TpdCurrency::Class()));
            if (found->GetCount() == 0)
                throw Exception(QStringLiteral("Валюта с цифровым кодом ") + s.currencyKod +
                                QStringLiteral(" не найдена"));
            s.currencyId = found->GetItem(0)->GetID();
            // MTBank leaves here, so the comparison with the template's currency below does not
            // apply to it.
            continue;
        } else {
            auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(session));
            if (currency->LoadByKod(s.currencyKod))
                s.currencyId = currency->GetID();
        }
        // A template pins the side: a national one takes only national statements, a foreign one
        // accepts any currency except the national.
        if (templ && templ->HasID()) {
            const bool templateNational = templ->CurrencyId() == national;
            if (templateNational && s.currencyId != national)
                throw Exception(QStringLiteral("Невозможно загрузить выписку вал. банка в рублевый банк!"));
            if (!templateNational && s.currencyId == national)
                throw Exception(QStringLiteral("Невозможно загрузить выписку руб. банка в валютный банк!"));
        }
    }
}

QString SuccessText(TpdBankMoneyDocAuto *statement)
{
    // Null references are shown as empty text, since a statement may be stored without an account
    // having been found.
    return QStringLiteral("Док №") + statement->NumStr() + QStringLiteral(" от ") + DateToStr(statement->Dat()) +
           QStringLiteral(" счет ") + (statement->BalArtId().isNull() ? QString() : statement->BalArt()->Kod()) +
           QStringLiteral("\r\n р/с ") +
           (statement->BankAccId().isNull() ? QString() : statement->BankAcc()->BankAcc());
}

// Text statements are committed one by one: a failure keeps the earlier ones
// and rolls back the one being stored.
TStatementImportResult StoreTextStatements(TDMSession *session, TReader reader,
                                           const QList<TImportStatement> &statements, const QString &heading,
                                           bool monedocAuto)
{
    TStatementImportResult result;
    QString text;
    TStatementWriter writer(session, reader, monedocAuto);
    for (const TImportStatement &source : statements) {
        // One guard per statement. An exception here does not mean that nothing was stored: with a
        // failure at the third statement, the first two stay committed.
        TTransactionGuard guard(session);
        TFWPtr<TpdBankMoneyDocAuto> owned;
        TpdBankMoneyDocAuto *statement = writer.Store(source, owned);
        guard.Commit();
        result.imported = true;
        result.lastId = statement->GetID();
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += heading + QStringLiteral("\r\n") + SuccessText(statement);
    }
    Notice(Korvel3, text.isEmpty() ? QStringLiteral("В файле нет выписок") : text, NoticeInfo);
    return result;
}

} // namespace

void SetStatementImportUI(IStatementImportUI *ui)
{
    g_importUI = ui;
}

IStatementImportUI *StatementImportUI()
{
    return g_importUI;
}

// Refuses in order: unreadable XML, an error reply in place of a statement, another organisation's
// payer number. Only then are statements read and prepared, and the transaction opens last, so a
// refusal up to that point has changed nothing in the database.
TStatementImportResult ImportBpsStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ)
{
    TXmlLoadError error;
    const TXmlNode document = XmlLoadFromData(ReadWholeFile(fileName), error);
    const TXmlNode root = document.isNull() ? TXmlNode() : document.documentElement();
    if (root.isNull()) {
        Notice(QStringLiteral("Ошибка"), QStringLiteral("Формат файла не распознан"), NoticeError);
        Refuse(fileName,
               error.line > 0 ? QStringLiteral("строка %1, позиция %2").arg(error.line).arg(error.column) : QString(),
               QStringLiteral("Формат файла не распознан. ") + error.reason);
    }
    // The bank can answer with an error document; its first child carries the message, which is
    // shown and thrown as it stands.
    if (root.name() == QLatin1String("error")) {
        const TXmlNode first = root.firstChild();
        const QString text = first.isNull() ? QString() : first.attribute(QStringLiteral("text"));
        Notice(QStringLiteral("Ошибка"), text, NoticeError);
        throw Exception(text);
    }
    // Both numbers are trimmed. Without an own organisation the expected number is empty, so only
    // a file without a number passes.
    const QString unn = XmlGetElementText(root, QStringLiteral("UNN")).trimmed();
    QString ownUnn;
    if (!GetOrgId().isNull())
        ownUnn = TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, GetOrgId()))->UNN();
    if (unn != ownUnn.trimmed())
        throw Exception(QStringLiteral("Ошибка обработки УНП не совпадают!"));
    QList<TImportStatement> statements = ReadBpsStatements(root, fileName);
    const bool monedocAuto = MonedocAuto();
    PrepareStatements(session, TReader::Bps, statements, templ, monedocAuto);

    TStatementImportResult result;
    // One transaction for the whole file, unlike text statements: a failure at any statement
    // leaves the guard uncommitted and discards them all. It is declared outside the try block, so
    // it is still there when the exception is thrown again with a heading.
    TTransactionGuard guard(session);
    try {
        TStatementWriter writer(session, TReader::Bps, monedocAuto);
        const int count = int(statements.size());
        for (int i = 0; i < count; ++i) {
            Progress(QStringLiteral("Импорт выписки. Всего ") + QString::number(count), 100 * (i + 1) / count);
            TFWPtr<TpdBankMoneyDocAuto> owned;
            result.lastId = writer.Store(statements.at(i), owned)->GetID();
            result.imported = true;
        }
        guard.Commit();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка обработки \r\n") + e.message());
    }
    Notice(Korvel3,
           result.imported ? QStringLiteral("Выписка успешно загружена") : QStringLiteral("В файле нет выписок"),
           NoticeInfo);
    return result;
}

TStatementImportResult ImportPriorStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ)
{
    const TBankCodePage codePage =
        GetUserConstBool(QStringLiteral("BANK_IMP_USE_WIN")) ? TBankCodePage::Windows : TBankCodePage::Dos;
    const QStringList lines = DecodeStatementLines(ReadWholeFile(fileName), codePage);
    QList<TImportStatement> statements = ReadPriorStatements(lines, fileName);
    const bool monedocAuto = MonedocAuto();
    PrepareStatements(session, TReader::Prior, statements, templ, monedocAuto);
    Progress(QStringLiteral("Импорт выписки. "), 100);
    return StoreTextStatements(session, TReader::Prior, statements,
                               QStringLiteral("Выписка Приорбанк успешно загружена"), monedocAuto);
}

TStatementImportResult ImportIdeaStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ)
{
    // Idea Bank files are decoded as Windows text in every case; the setting used for the other
    // text formats is not asked.
    const QStringList lines = DecodeStatementLines(ReadWholeFile(fileName), TBankCodePage::Windows);
    QList<TImportStatement> statements = ReadIdeaStatements(lines, fileName);
    const bool monedocAuto = MonedocAuto();
    PrepareStatements(session, TReader::Idea, statements, templ, monedocAuto);
    Progress(QStringLiteral("Импорт выписки Идея Банк. "), 100);
    return StoreTextStatements(session, TReader::Idea, statements, QStringLiteral("Выписка успешно загружена"),
                               monedocAuto);
}

TStatementImportResult ImportMtbStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ)
{
    const TBankCodePage codePage =
        GetUserConstBool(QStringLiteral("BANK_IMP_USE_WIN")) ? TBankCodePage::Windows : TBankCodePage::Dos;
    const QStringList lines = DecodeStatementLines(ReadWholeFile(fileName), codePage);
    QList<TImportStatement> statements = ReadMtbStatements(lines, fileName);
    // The automatic mode is passed as false because the MTBank branches of ChooseProcess and
    // CompareAll do not look at it.
    PrepareStatements(session, TReader::Mtb, statements, templ, false);
    Progress(QStringLiteral("Импорт выписки MTБанк. "), 100);
    return StoreTextStatements(session, TReader::Mtb, statements, QStringLiteral("Выписка успешно загружена"), false);
}

// Changes the first open row whose parameter code matches, ignoring letter case, or adds a row.
// The organisation needs an ID beforehand. A code missing from the parameter reference leaves
// everything as it was, without an error.
void SetOrgParamValue(TpdOrg *org, const QString &code, const QString &value)
{
    TpdOrgParamsValuesList *values = org->GetParamsValues();
    for (int i = 0; i < values->GetCount(); ++i) {
        TpdOrgParamsValues *row = values->Item(i);
        if (row->IsClosed() == 0 && !row->OrgParamsId().isNull() &&
            row->OrgParams()->Kod().compare(code, Qt::CaseInsensitive) == 0) {
            row->SetFvalue(value);
            row->Save();
            return;
        }
    }
    TFWPtr<TPDList> params(
        TPDList::CreateByFilterValues(org->GetSession(), {code}, QStringLiteral("Kod"), &TpdOrgParams::Class()));
    if (params->GetCount() == 0)
        return;
    auto *row = static_cast<TpdOrgParamsValues *>(values->Append());
    row->SetOrgId(org->GetID());
    row->SetOrgParamsId(params->GetItem(0)->GetID());
    row->SetFvalue(value);
    row->Save();
}

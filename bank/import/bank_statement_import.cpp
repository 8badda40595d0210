#include "import/bank_statement_import.h"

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

// --- reading and checking ---

// A refusal naming the file and the place in it.
[[noreturn]] void Refuse(const QString &fileName, const QString &place, const QString &what)
{
    QString text = QStringLiteral("Файл ") + QFileInfo(fileName).fileName();
    if (!place.isEmpty())
        text += QStringLiteral(", ") + place;
    throw Exception(text + QStringLiteral(": ") + what);
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(fileName, QString(), QStringLiteral("не удалось открыть файл: ") + file.errorString());
    if (file.size() > MaxStatementFileSize)
        Refuse(fileName, QString(),
               QStringLiteral("файл больше допустимого размера (%1 байт)").arg(MaxStatementFileSize));
    return file.readAll();
}

// A number of the file with its decimal separators; empty reads as 0, any
// other text that is no number refuses the file.
double ReadAmount(const QString &text, const QString &separators, const QString &fileName, const QString &place)
{
    QString clean = RemoveSpaces(text);
    if (clean.isEmpty())
        return 0;
    // A separator the file does not use makes no number: an amount written
    // with a point in a file of commas must not read as something else.
    bool ok = true;
    for (QChar foreign : {QLatin1Char('.'), QLatin1Char(',')})
        if (!separators.contains(foreign) && clean.contains(foreign))
            ok = false;
    for (QChar separator : separators)
        clean.replace(separator, QLatin1Char('.'));
    ok = ok && clean.count(QLatin1Char('.')) <= 1;
    double value = 0;
    if (ok) {
        value = clean.toDouble(&ok);
        ok = ok && std::isfinite(value);
    }
    if (!ok)
        Refuse(fileName, place, QStringLiteral("неверное число \"") + text + QLatin1Char('"'));
    return value;
}

// A date "dd.MM.yyyy"; empty reads as no date, any other text that is no
// date refuses the file.
TDateTime ReadDate(const QString &text, const QString &fileName, const QString &place)
{
    const QString clean = text.trimmed();
    if (clean.isEmpty())
        return TDateTime();
    const QDate date = QDate::fromString(clean, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        Refuse(fileName, place, QStringLiteral("неверная дата \"") + text + QLatin1Char('"'));
    return TDateTime::fromDate(date);
}

struct TImportDoc
{
    QString num;
    TDateTime date;
    bool received = false;
    double amount = 0;
    double amountNde = 0;
    QString account;
    QString bic;
    QString unn;
    QString bankName;
    QString name;
    QString ground;
    QString currencyKod;
};

struct TImportStatement
{
    QString account;
    QString currencyKod;
    TObjectID currencyId;
    TObjectID processId;
    TDateTime dat;
    TDateTime datPrev;
    TDateTime datFrom;
    double openBal = 0;
    double openBalNde = 0;
    double closeBal = 0;
    double closeBalNde = 0;
    double turnDt = 0;
    double turnDtNde = 0;
    double turnKt = 0;
    double turnKtNde = 0;
    QList<TImportDoc> docs;
};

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

    TDMSession *m_session;
    TReader m_reader;
    bool m_monedocAuto;
    QChar m_separator;
};

void TStatementWriter::Log(TpdBankMoneyDocAuto *statement, const QString &text)
{
    // The log holds what its column takes; the beginning tells most.
    statement->SetImpLog((statement->ImpLog() + text).left(2000));
}

void TStatementWriter::Compare(TpdBankMoneyDocAuto *statement, const QString &label, double computed, double loaded)
{
    TpdCurrency *currency = statement->CurrencyId().isNull() ? nullptr : statement->Currency();
    auto round = [currency](double value) { return currency ? currency->RoundSum(value) : fwRoundTo(value, 2); };
    if (std::abs(round(std::abs(computed)) - round(std::abs(loaded))) < 1e-9)
        return;
    Log(statement, QStringLiteral("\r\n") + label + FloatToStrSep(computed, m_separator) +
                       QStringLiteral(" загружено ") + FloatToStrSep(loaded, m_separator));
}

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
        const int slash = doc.account.indexOf(QLatin1Char('/'));
        if (slash >= 0 && owned->LoadByBankAccAndBankKod(doc.account.left(slash), bic, statement->CurrencyId()))
            return owned.get();
        return nullptr;
    }
    return owned->LoadByBankAcc(doc.account) ? owned.get() : nullptr;
}

void TStatementWriter::StoreLine(TpdBankMoneyDocAuto *statement, const TImportDoc &doc)
{
    TFWPtr<TpdBankMoneyLine> line;
    bool matched = false;
    if (!(m_reader == TReader::Bps && doc.received)) {
        const TDateTime date = m_reader == TReader::Bps ? statement->Dat() : doc.date;
        TFWPtr<TpdBankMoneyLineList> found(ListBySQLFile<TpdBankMoneyLineList>(
            m_session, TpdBankMoneyLine::Class(), QStringLiteral("LoadBankMoneyLineByDatNum"),
            {{QStringLiteral("Num"), doc.num},
             {QStringLiteral("DocDat"), date.toQDateTime()},
             {QStringLiteral("BankAccID"), IDToStr(statement->BankAccId()).toLongLong()}},
            true));
        if (found->GetCount() > 0) {
            line = MakeOwned(TPDObject::CreateById<TpdBankMoneyLine>(m_session, found->Item(0)->GetID()));
            matched = true;
        }
    }
    if (!matched) {
        line = MakeOwned(TFWObject::Create<TpdBankMoneyLine>(m_session));
        line->SetNum(doc.num);
        if (m_reader != TReader::Bps)
            line->SetDocDat(doc.date);
    }
    if (line->GetDocId().isNull())
        line->SetDocId(statement->GetID());
    if (matched) {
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
        line->Save();
    }
    line->SetCurrencyID(statement->CurrencyId());
    line->SetBankAccId(statement->BankAccId());
    // MTBank gives no national amounts: the line converts its own.
    const bool national = m_reader != TReader::Mtb;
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
    if (m_reader == TReader::Mtb)
        ResolveMtbCounterparty(statement, line.get(), doc);
    else if (line->BankAccOrgId().isNull() || m_reader != TReader::Bps) {
        TFWPtr<TpdOrgBankAcc> owned;
        if (TpdOrgBankAcc *account = FindCounterpartyAccount(statement, doc, owned)) {
            line->SetBankAccOrgId(account->GetID());
            TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(m_session, account->GetID()));
            if (services->GetCount() > 0)
                line->SetFinBalanceId(services->Item(0)->BalanceArticleId());
        } else {
            LogAccountNotFound(statement, line.get(), doc);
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

void TStatementWriter::ResolveMtbCounterparty(TpdBankMoneyDocAuto *statement, TpdBankMoneyLine *line,
                                              const TImportDoc &doc)
{
    auto account = MakeOwned(TFWObject::Create<TpdOrgBankAcc>(m_session));
    if (account->LoadByKeyValue(QVariantList{doc.account, IDToStr(statement->CurrencyId())})) {
        line->SetBankAccOrgId(account->GetID());
        TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(m_session, account->GetID()));
        if (services->GetCount() > 0)
            line->SetFinBalanceId(services->Item(0)->BalanceArticleId());
    } else {
        account->SetBankAcc(doc.account);
        account->SetCurrencyId(statement->CurrencyId());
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
            org = MakeOwned(TFWObject::Create<TpdOrg>(m_session));
            org->SetKod(doc.unn);
            org->SetName(doc.name);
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
    if (m_reader == TReader::Mtb) {
        statement->SetPsumOstIn(source.openBal);
        statement->SetPsumOstInNde(source.openBalNde);
    }
    statement->Save();
    const int count = int(source.docs.size());
    for (int i = 0; i < count; ++i) {
        const TImportDoc &doc = source.docs.at(i);
        if (m_reader == TReader::Bps)
            Progress((doc.received ? QStringLiteral("Импорт кредитовой выписки (документ). Всего ")
                                   : QStringLiteral("Импорт дебетовой выписки (документы). Всего ")) +
                         QString::number(count),
                     100 * (i + 1) / count);
        StoreLine(statement, doc);
    }
    CompareAll(statement, source);
    statement->Save();
    return statement;
}

// --- the process and the currency, checked before anything is stored ---

bool MonedocAuto()
{
    const QString text = GetUserOrConstStr(QStringLiteral("BANK_MONEDOC_AUTO")).trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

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
            continue;
        } else {
            auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(session));
            if (currency->LoadByKod(s.currencyKod))
                s.currencyId = currency->GetID();
        }
        if (templ && templ->HasID()) {
            const bool templateNational = templ->CurrencyId() == national;
            if (templateNational && s.currencyId != national)
                throw Exception(QStringLiteral("Невозможно загрузить выписку вал. банка в рублевый банк!"));
            if (!templateNational && s.currencyId == national)
                throw Exception(QStringLiteral("Невозможно загрузить выписку руб. банка в валютный банк!"));
        }
    }
}

// --- BPS ---

TImportDoc ReadBpsDocument(const TXmlNode &node, bool received, const QString &fileName, const QString &place)
{
    TImportDoc doc;
    doc.received = received;
    doc.num = XmlGetElementText(node, QStringLiteral("DocumentNumber")).trimmed();
    const QString where = place + QStringLiteral(", документ №") + doc.num;
    doc.amount = ReadAmount(XmlGetElementText(node, QStringLiteral("Amount")), QStringLiteral(".,"), fileName, where);
    doc.amountNde =
        ReadAmount(XmlGetElementText(node, QStringLiteral("AmountNat")), QStringLiteral(".,"), fileName, where);
    const TXmlNode party = XmlSelectNode(node, received ? QStringLiteral("Payer") : QStringLiteral("Beneficiar"));
    doc.account = XmlGetElementText(party, QStringLiteral("Account")).trimmed();
    doc.bic = XmlGetElementText(party, QStringLiteral("BIC")).trimmed();
    doc.unn = XmlGetElementText(party, QStringLiteral("UNN")).trimmed();
    doc.bankName = XmlGetElementText(party, QStringLiteral("NameBIC")).trimmed();
    doc.name = XmlGetElementText(party, QStringLiteral("Name")).trimmed();
    doc.ground = XmlGetElementText(party, QStringLiteral("Ground"));
    return doc;
}

QList<TImportStatement> ReadBpsFile(const TXmlNode &root, const QString &fileName)
{
    QList<TImportStatement> statements;
    const QList<TXmlNode> nodes = XmlChildElements(root, QStringLiteral("Statement"));
    for (int index = 0; index < nodes.size(); ++index) {
        const TXmlNode node = nodes.at(index);
        const QString place = QStringLiteral("выписка %1").arg(index + 1);
        auto amount = [&](const TXmlNode &from, const QString &path) {
            return ReadAmount(XmlGetElementText(from, path), QStringLiteral(".,"), fileName, place);
        };
        TImportStatement s;
        s.account = XmlGetElementText(node, QStringLiteral("Account")).trimmed();
        s.currencyKod = XmlGetElementText(node, QStringLiteral("CurrCodeISO")).trimmed();
        s.openBal = amount(node, QStringLiteral("OpeningBalance"));
        s.openBalNde = amount(node, QStringLiteral("OpeningBalanceNat"));
        s.closeBal = amount(node, QStringLiteral("ClosingBalance"));
        s.closeBalNde = amount(node, QStringLiteral("ClosingBalanceNat"));
        s.datPrev = ReadDate(XmlGetElementText(node, QStringLiteral("DatePrevious")), fileName, place);
        s.dat = ReadDate(XmlGetElementText(node, QStringLiteral("DateClosing")), fileName, place);
        // A side without its element has no documents and no turnover.
        const TXmlNode debet = XmlSelectNode(node, QStringLiteral("DebetDocuments"));
        if (!debet.isNull()) {
            s.turnKt = amount(debet, QStringLiteral("Turnover"));
            s.turnKtNde = amount(debet, QStringLiteral("DebetTurnoverNat"));
            for (const TXmlNode &doc : XmlChildElements(debet, QStringLiteral("Document")))
                s.docs << ReadBpsDocument(doc, false, fileName, place);
        }
        const TXmlNode credit = XmlSelectNode(node, QStringLiteral("CreditDocuments"));
        if (!credit.isNull()) {
            s.turnDt = amount(credit, QStringLiteral("Turnover"));
            s.turnDtNde = amount(credit, QStringLiteral("CreditTurnoverNat"));
            for (const TXmlNode &doc : XmlChildElements(credit, QStringLiteral("Document")))
                s.docs << ReadBpsDocument(doc, true, fileName, place);
        }
        statements << s;
    }
    return statements;
}

// --- keyed text ---

QStringList DecodeLines(const QByteArray &bytes, TBankCodePage codePage)
{
    QStringList lines = FromBankFileCodePage(bytes, codePage).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString NameOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

int IndexOfKey(const QStringList &lines, const QString &key, const QString &delimiter, int from = 0)
{
    const QString name = delimiter + key;
    for (int i = from; i < lines.size(); ++i)
        if (NameOf(lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString RawValue(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString RemoveDelimiters(QString text, const QString &delimiter)
{
    for (QChar c : delimiter)
        text.remove(c);
    return text;
}

// The first line of the statement type marker, the characters after it.
QString TypeAfterMarker(const QStringList &lines, int length)
{
    static const QString marker = QStringLiteral("***** ^Type=");
    if (lines.isEmpty() || !lines.first().startsWith(marker))
        return QString();
    return lines.first().mid(marker.size(), length);
}

// The keyed statement's documents: each starts at its "^DocDate" line and
// its keys are read among its own lines.
struct TKeyedDocKeys
{
    QString paid;
    QString paidNde;
    QString received;
    QString receivedNde;
    bool withCurrency = false;
};

void ReadKeyedDocuments(const QStringList &work, TImportStatement &s, const TKeyedDocKeys &keys,
                        const QString &fileName)
{
    const QString d = QStringLiteral("^");
    int at = IndexOfKey(work, QStringLiteral("DocDate"), d);
    while (at >= 0) {
        const int next = IndexOfKey(work, QStringLiteral("DocDate"), d, at + 1);
        const QStringList block = work.mid(at + 1, next < 0 ? -1 : next - at - 1);
        TImportDoc doc;
        doc.num = GetStatementKeyValue(block, QStringLiteral("Num"), d).trimmed();
        const QString place = QStringLiteral("документ №") + doc.num;
        doc.date = ReadDate(RemoveDelimiters(RawValue(work.at(at)), d), fileName, place);
        doc.currencyKod =
            keys.withCurrency ? GetStatementKeyValue(block, QStringLiteral("I2"), d).trimmed() : s.currencyKod;
        auto amount = [&](const QString &key) {
            return ReadAmount(GetStatementKeyValue(block, key, d), QStringLiteral("."), fileName, place);
        };
        const double paid = amount(keys.paid);
        const double paidNde = amount(keys.paidNde);
        const double received = amount(keys.received);
        const double receivedNde = amount(keys.receivedNde);
        doc.account = GetStatementKeyValue(block, QStringLiteral("Acc"), d).trimmed();
        if (IndexOfKey(block, QStringLiteral("Nazn"), d) >= 0) {
            try {
                doc.ground = GetStatementMultilineValue(block, QStringLiteral("Nazn"), d);
            } catch (const Exception &e) {
                Refuse(fileName, place, e.message());
            }
        }
        doc.received = received != 0 && paid == 0;
        doc.amount = doc.received ? received : paid;
        doc.amountNde = doc.received ? receivedNde : paidNde;
        if (doc.currencyKod.compare(s.currencyKod, Qt::CaseInsensitive) == 0) {
            s.docs << doc;
            if (doc.received) {
                s.turnDt += doc.amount;
                s.turnDtNde += doc.amountNde;
            } else {
                s.turnKt += doc.amount;
                s.turnKtNde += doc.amountNde;
            }
        }
        at = next;
    }
}

QList<TImportStatement> ReadPriorFile(const QStringList &lines, const QString &fileName)
{
    const QString d = QStringLiteral("^");
    const QString type = TypeAfterMarker(lines, 1);
    if (type != QLatin1String("3") && type != QLatin1String("4") && type != QLatin1String("5"))
        throw Exception(QStringLiteral("загрузка типа выписки ") + type + QStringLiteral(" не поддерживается"));
    QString dateText = GetStatementKeyValue(lines, QStringLiteral("Date"), d);
    if (dateText.isEmpty())
        dateText = GetStatementKeyValue(lines, QStringLiteral("Date1"), d);
    if (type == QLatin1String("4") && GetStatementKeyValue(lines, QStringLiteral("Date2"), d) != dateText)
        throw Exception(QStringLiteral("Загрузка выписки тип 4 за период возможно только за 1 день"));
    const QString date1 = GetStatementKeyValue(lines, QStringLiteral("Date1"), d);
    const QString date2 = GetStatementKeyValue(lines, QStringLiteral("Date2"), d);
    if (!date1.isEmpty() && !date2.isEmpty() &&
        ReadDate(date1, fileName, QStringLiteral("Date1")) != ReadDate(date2, fileName, QStringLiteral("Date2")))
        throw Exception(QStringLiteral("Загрузка выписки за период не возможна.\r\nЗагрузка выписки возможна "
                                       "только за день"));
    const TDateTime dat = ReadDate(dateText, fileName, QStringLiteral("дата выписки"));
    const QString account = DigitsOnly(GetStatementKeyValue(lines, QStringLiteral("Header4"), d));
    const bool byCurrency = type == QLatin1String("5");
    int count = 1;
    if (byCurrency) {
        count = 0;
        for (int at = IndexOfKey(lines, QStringLiteral("I1"), d); at >= 0;
             at = IndexOfKey(lines, QStringLiteral("I1"), d, at + 1))
            ++count;
    }
    QList<TImportStatement> statements;
    QStringList work = lines;
    for (int n = 0; n < count; ++n) {
        TImportStatement s;
        s.account = account;
        s.dat = dat;
        const QString place = QStringLiteral("выписка %1").arg(n + 1);
        auto amount = [&](const QString &key) {
            return ReadAmount(GetStatementKeyValue(work, key, d), QStringLiteral("."), fileName, place);
        };
        TKeyedDocKeys keys;
        if (byCurrency) {
            s.currencyKod = GetStatementKeyValue(work, QStringLiteral("I1"), d).trimmed();
            // The statement's own lines start after its "^I1" line.
            work = work.mid(IndexOfKey(work, QStringLiteral("I1"), d) + 1);
            const int nextStatement = IndexOfKey(work, QStringLiteral("I1"), d);
            const QStringList own = nextStatement < 0 ? work : work.mid(0, nextStatement);
            s.openBal = ReadAmount(GetStatementKeyValue(own, QStringLiteral("InCreQ"), d), QStringLiteral("."),
                                   fileName, place);
            s.openBalNde =
                ReadAmount(GetStatementKeyValue(own, QStringLiteral("InCre"), d), QStringLiteral("."), fileName, place);
            s.closeBal = ReadAmount(GetStatementKeyValue(own, QStringLiteral("InDebQ"), d), QStringLiteral("."),
                                    fileName, place);
            s.closeBalNde =
                ReadAmount(GetStatementKeyValue(own, QStringLiteral("InDeb"), d), QStringLiteral("."), fileName, place);
            keys = {QStringLiteral("DebQ"), QStringLiteral("Deb"), QStringLiteral("CreQ"), QStringLiteral("Cre"), true};
        } else {
            s.currencyKod = GetStatementKeyValue(work, QStringLiteral("Header7"), d).trimmed();
            s.openBal = s.openBalNde = amount(QStringLiteral("CrIn"));
            s.closeBal = s.closeBalNde = amount(QStringLiteral("DebIn"));
            keys = {QStringLiteral("Db"), QStringLiteral("Db"), QStringLiteral("Credit"), QStringLiteral("Credit"),
                    false};
        }
        ReadKeyedDocuments(work, s, keys, fileName);
        statements << s;
    }
    return statements;
}

QList<TImportStatement> ReadIdeaFile(const QStringList &lines, const QString &fileName)
{
    const QString d = QStringLiteral("^");
    const QString type = TypeAfterMarker(lines, 3);
    if (type != QLatin1String("400"))
        throw Exception(QStringLiteral("загрузка типа выписки ") + type + QStringLiteral(" не поддерживается"));
    TImportStatement s;
    const QString first = lines.first();
    const int acc = first.indexOf(QStringLiteral("^Acc="));
    if (acc >= 0) {
        const int start = acc + 5;
        const int end = first.indexOf(QLatin1Char('^'), start);
        s.account = first.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    s.datFrom = ReadDate(GetStatementKeyValue(lines, QStringLiteral("Date1"), d), fileName, QStringLiteral("Date1"));
    s.dat = ReadDate(GetStatementKeyValue(lines, QStringLiteral("Date2"), d), fileName, QStringLiteral("Date2"));
    s.openBal = s.openBalNde = ReadAmount(GetStatementKeyValue(lines, QStringLiteral("CrIn"), d), QStringLiteral("."),
                                          fileName, QStringLiteral("CrIn"));
    s.closeBal = s.closeBalNde = ReadAmount(GetStatementKeyValue(lines, QStringLiteral("DebIn"), d),
                                            QStringLiteral("."), fileName, QStringLiteral("DebIn"));
    ReadKeyedDocuments(
        lines, s,
        {QStringLiteral("Db"), QStringLiteral("Db"), QStringLiteral("Credit"), QStringLiteral("Credit"), false},
        fileName);
    return {s};
}

// MTBank's sectioned statement: its documents are blocks of 14 fields
// split at "$".
constexpr int MtbFields = 14;

void ReadMtbSection(const QStringList &lines, const QString &header, bool received, TImportStatement &s,
                    const QString &fileName)
{
    const QString text = GetSectionText(lines, header);
    if (text.isEmpty())
        return;
    const QStringList fields = text.split(QLatin1Char('$'));
    for (int start = 0; start < fields.size(); start += MtbFields) {
        const QString place = header + QStringLiteral(", блок %1").arg(start / MtbFields + 1);
        const QString dateText = fields.at(start).trimmed();
        // An empty first field (the part after a closing "$") is no document.
        if (dateText.isEmpty())
            continue;
        const TDateTime date = ReadDate(dateText, fileName, place);
        if (start + MtbFields > fields.size())
            Refuse(fileName, place,
                   QStringLiteral("неполный документ: %1 полей из %2").arg(fields.size() - start).arg(MtbFields));
        auto field = [&](int n) { return fields.at(start + n); };
        TImportDoc doc;
        doc.received = received;
        doc.date = date;
        doc.num = field(1).trimmed();
        doc.name = QString(field(7)).replace(QLatin1Char('\''), QLatin1Char('"')).trimmed();
        doc.account = field(8).trimmed();
        doc.unn = field(9).trimmed();
        doc.bic = field(10).trimmed();
        doc.bankName = QString(field(11)).replace(QLatin1Char('\''), QLatin1Char('"')).trimmed();
        doc.amount =
            ReadAmount(field(12), QStringLiteral(","), fileName, place + QStringLiteral(", документ №") + doc.num);
        doc.ground = field(13);
        s.docs << doc;
    }
}

QList<TImportStatement> ReadMtbFile(const QStringList &lines, const QString &fileName)
{
    TImportStatement s;
    s.dat = ReadDate(GetLineAfterHeader(lines, QStringLiteral("[StatementDate]")), fileName,
                     QStringLiteral("[StatementDate]"));
    s.account = DigitsOnly(GetLineAfterHeader(lines, QStringLiteral("[Account]")));
    s.currencyKod = GetLineAfterHeader(lines, QStringLiteral("[CurrCode]")).trimmed();
    auto amount = [&](const QString &header) {
        return ReadAmount(GetLineAfterHeader(lines, header), QStringLiteral(","), fileName, header);
    };
    s.openBal = amount(QStringLiteral("[OpeningBalance]"));
    s.openBalNde = amount(QStringLiteral("[OpeningBalanceNat]"));
    s.closeBal = amount(QStringLiteral("[ClosingBalance]"));
    s.closeBalNde = amount(QStringLiteral("[ClosingBalanceNat]"));
    ReadMtbSection(lines, QStringLiteral("[DebetDocuments]"), false, s, fileName);
    ReadMtbSection(lines, QStringLiteral("[CreditDocuments]"), true, s, fileName);
    return {s};
}

QString SuccessText(TpdBankMoneyDocAuto *statement)
{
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
    if (root.name() == QLatin1String("error")) {
        const TXmlNode first = root.firstChild();
        const QString text = first.isNull() ? QString() : first.attribute(QStringLiteral("text"));
        Notice(QStringLiteral("Ошибка"), text, NoticeError);
        throw Exception(text);
    }
    const QString unn = XmlGetElementText(root, QStringLiteral("UNN")).trimmed();
    QString ownUnn;
    if (!GetOrgId().isNull())
        ownUnn = TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, GetOrgId()))->UNN();
    if (unn != ownUnn.trimmed())
        throw Exception(QStringLiteral("Ошибка обработки УНП не совпадают!"));
    QList<TImportStatement> statements = ReadBpsFile(root, fileName);
    const bool monedocAuto = MonedocAuto();
    PrepareStatements(session, TReader::Bps, statements, templ, monedocAuto);

    TStatementImportResult result;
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
    const QStringList lines = DecodeLines(ReadWholeFile(fileName), codePage);
    QList<TImportStatement> statements = ReadPriorFile(lines, fileName);
    const bool monedocAuto = MonedocAuto();
    PrepareStatements(session, TReader::Prior, statements, templ, monedocAuto);
    Progress(QStringLiteral("Импорт выписки. "), 100);
    return StoreTextStatements(session, TReader::Prior, statements,
                               QStringLiteral("Выписка Приорбанк успешно загружена"), monedocAuto);
}

TStatementImportResult ImportIdeaStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ)
{
    const QStringList lines = DecodeLines(ReadWholeFile(fileName), TBankCodePage::Windows);
    QList<TImportStatement> statements = ReadIdeaFile(lines, fileName);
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
    const QStringList lines = DecodeLines(ReadWholeFile(fileName), codePage);
    QList<TImportStatement> statements = ReadMtbFile(lines, fileName);
    PrepareStatements(session, TReader::Mtb, statements, templ, false);
    Progress(QStringLiteral("Импорт выписки MTБанк. "), 100);
    return StoreTextStatements(session, TReader::Mtb, statements, QStringLiteral("Выписка успешно загружена"), false);
}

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

// --- the keyed text ---

QString GetStatementKeyValue(const QStringList &lines, const QString &key, const QString &delimiter)
{
    const int at = IndexOfKey(lines, key, delimiter);
    return at < 0 ? QString() : RemoveDelimiters(RawValue(lines.at(at)), delimiter);
}

QString GetStatementMultilineValue(const QStringList &lines, const QString &key, const QString &delimiter)
{
    const int at = IndexOfKey(lines, key, delimiter);
    if (at < 0)
        return QString();
    QString text = RawValue(lines.at(at));
    if (at == 0)
        return RemoveDelimiters(text, delimiter);
    int next = at + 1;
    if (text.isEmpty()) {
        if (next >= lines.size() || lines.at(next).isEmpty())
            throw Exception(QStringLiteral("значение ") + key + QStringLiteral(" не заполнено"));
        text = lines.at(next++);
    }
    while (!text.endsWith(delimiter)) {
        if (next >= lines.size())
            throw Exception(QStringLiteral("значение ") + key + QStringLiteral(" не закрыто до конца файла"));
        text += lines.at(next++);
    }
    return RemoveDelimiters(text, delimiter);
}

QString GetLineAfterHeader(const QStringList &lines, const QString &header)
{
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines.at(i).compare(header, Qt::CaseInsensitive) == 0)
            return lines.at(i + 1);
    return QString();
}

QString GetSectionText(const QStringList &lines, const QString &header)
{
    QString text;
    bool inside = false;
    for (const QString &line : lines) {
        if (inside) {
            if (line.contains(QLatin1Char('[')))
                break;
            text += line;
        } else if (line.compare(header, Qt::CaseInsensitive) == 0) {
            inside = true;
        }
    }
    return text;
}

QString DigitsOnly(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

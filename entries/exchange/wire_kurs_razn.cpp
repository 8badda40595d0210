/*
 * Revalues the currency balances of accounts at a new rate, keeps the differences as document
 * lines and turns those lines into accounting entries. Lines come from FillLines(), object by
 * object, or from the database script behind WireGenerateKursRaznLines(); the close procedures
 * post them in the same two ways or put them into a statement. An entry belongs to the document
 * through the document's id and process id, the pair by which Entries() loads the list that
 * Delete() checks. TransferBalances() stands apart: it moves balances from dictionary values to
 * their successors. RegisterWireKursRazn() publishes the classes and the close procedures by name.
 */
#include "exchange/wire_kurs_razn.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "actsverki/fin_act_sverki.h"
#include "entries_classes.h"
#include "entries_schema.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "posting/wire_export_process.h"
#include "rates/ref_currency.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "wire/wire.h"
#include "wire/wire_period.h"
#include "wire/wire_spravka.h"

#include <QHash>

namespace {

// The number of analytic positions is also fixed in the "1;1;1;1;1" breakdown of BalancesAt() and
// in the columns ad1 to ad5, ak1 to ak5 and an1_id to an5_id, so it cannot be changed here alone.
constexpr int Positions = 5;
// The values TypeBal() of an account is compared with; FillLines() chooses the side of the account
// by them.
constexpr int ActivePassive = 0;
constexpr int Active = 1;
constexpr int Passive = 2;

// The balances of one account in one currency at the end of the day, broken
// down by all five analytic positions.
TpdWireList *BalancesAt(TFWObject *owner, TObjectID currencyId, TObjectID accountId, TDateTime day)
{
    // The list takes a moment rather than a day, so the end of the day is given as the next
    // midnight: 31 March 14:00 becomes 1 April 00:00. The time of day in the argument is dropped.
    return TpdWireList::CreateOstList(owner, QStringLiteral("1;1;1;1;1"), QString(), true, currencyId, accountId,
                                      TDateTime::fromDate(day.date().addDays(1)));
}

// The first account of that code, or null.
TFWPtr<TpdBalanceArticleList> AccountsByKod(TDMSession *session, const QString &kod)
{
    // Returns the list itself, which may be empty, so a caller has to test GetCount() before it
    // takes item 0.
    return TFWPtr<TpdBalanceArticleList>(TpdBalanceArticleList::CreateByKod(session, kod));
}

} // namespace

// --- the document ---

const TPDClass *TpdWireKursRaznDoc::LineClass()
{
    // FillLines() and WireCloseKursRaznToWire() cast the document's lines to TpdWireKursRaznLine
    // without a check, so this class must stay that one or derive from it.
    return &TpdWireKursRaznLine::Class();
}

TpdWireList *TpdWireKursRaznDoc::Entries()
{
    // The first call loads the list and later calls return the same one. It is looked up by the id
    // and process the document has at that moment, so both must be set before the first call.
    if (!m_entries)
        m_entries = TpdWireList::CreateByDocId(this, GetID(), FlowProcessInID());
    return m_entries;
}

void TpdWireKursRaznDoc::FillLines()
{
    // Makes one line for each balance of each account in each currency of the document. It only
    // appends: lines already in the document stay as they are.
    TDMSession *session = GetSession();
    TFWPtr<TpdCurrency> national(TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId()));
    TpdFinKursRaznDocCurrList *currencies = GetCurrList();
    TpdFinKursRaznDocAccountList *accounts = GetAccountList();
    TpdFlowLineDatNumList *lines = GetLines();
    for (int c = 0; c < currencies->GetCount(); ++c) {
        TpdFinKursRaznDocCurr *currency = currencies->Item(c);
        for (int a = 0; a < accounts->GetCount(); ++a) {
            const TObjectID accountId = accounts->Item(a)->BalanceArticleId();
            TFWPtr<TpdWireBalanceArticle> account(TPDObject::CreateById<TpdWireBalanceArticle>(session, accountId));
            TFWPtr<TpdWireList> balances(BalancesAt(session, currency->CurrencyId(), accountId, DatAccount()));
            for (int b = 0; b < balances->GetCount(); ++b) {
                TpdWire *balance = balances->Item(b);
                auto *line = static_cast<TpdWireKursRaznLine *>(lines->Append());
                for (int slot = 1; slot <= Positions; ++slot)
                    line->SetAnID(slot, balance->Analytic(TpdWire::Debit, slot));
                line->SetDat(DatAccount());
                line->SetCurrencyId(balance->CurrencyId());
                line->SetKurs(currency->Course());
                line->SetPsumCurrPrev(balance->PsummCurr());
                line->SetPsumNdePrev(balance->PSumNde());
                // The currency amount and the rate are read back from the line, so both must be
                // set above. The new amount is rounded before the old one is subtracted: 100 units
                // held at 9000 and revalued at 95 give 9500 and a difference of 500.
                line->SetPsumNdeNew(national->RoundSum(line->PsumCurrPrev() * line->Kurs()));
                double difference = line->PsumNdeNew() - line->PsumNdePrev();
                const int type = account->TypeBal();
                // The Sr account is later posted as debit and the Ob account as credit. An active
                // account always goes to Sr and a passive one to Ob, and their difference keeps
                // its sign. An active-passive account goes where the amount comes out positive:
                // +500 puts it on Sr with 500, while -500 puts it on Ob, also with 500.
                if (type == Active || (type == ActivePassive && difference > 0)) {
                    line->SetBalanceArticleSrId(accountId);
                } else if (type == Passive || type == ActivePassive) {
                    line->SetBalanceArticleObId(accountId);
                    if (type == ActivePassive)
                        difference = -difference;
                }
                line->SetPsumNdeKursRazn(difference);
                const bool credited = !line->BalanceArticleObId().isNull();
                // The balancing account fills the side still open. Its code comes from
                // KRKreditAcc() when the revalued account is credited and from KRDebetAcc() when
                // it is debited; if no account has that code, the side gets an empty id.
                auto other = AccountsByKod(session, credited ? account->KRKreditAcc() : account->KRDebetAcc());
                const TObjectID otherId = other->GetCount() > 0 ? other->Item(0)->GetID() : TObjectID();
                if (credited)
                    line->SetBalanceArticleSrId(otherId);
                else
                    line->SetBalanceArticleObId(otherId);
                line->SetFinKursRaznDocId(GetID());
                // The line is already in the list by the time its difference is known, so a
                // balance the new rate leaves unchanged has its line freed instead of saved.
                if (difference == 0)
                    line->Free();
                else
                    line->Save();
            }
        }
    }
}

void TpdWireKursRaznDoc::TransferBalances()
{
    // Without a dictionary no value is linked: the transfer would book
    // one-sided entries, so it moves nothing.
    if (m_wireNsiId.isNull())
        return;
    TDMSession *session = GetSession();
    // The records as they stood before the transfer: a value retired for one
    // balance still moves the balances of the other currencies.
    std::vector<TFWPtr<TpdWireNsi>> records;
    // These pointers do not own the records, the vector does. It may grow, since that moves the
    // owning pointers and not the objects they point to.
    QHash<qint64, TpdWireNsi *> byId;
    QHash<qint64, bool> linked;
    // Loads each value once and afterwards hands out the same object. A value retired for one
    // balance is therefore seen as retired by the next, and is not saved a second time.
    auto record = [&](TObjectID id) -> TpdWireNsi * {
        if (id.isNull())
            return nullptr;
        auto it = byId.constFind(id.raw());
        if (it != byId.constEnd())
            return *it;
        records.emplace_back(TPDObject::CreateById<TpdWireNsi>(session, id));
        TpdWireNsi *loaded = records.back().get();
        byId.insert(id.raw(), loaded);
        // Decided once, at loading: the value is in the document's dictionary, active, and has a
        // successor. Suppose value 10 is replaced by 20 and has a dollar and a euro balance. The
        // dollar balance retires 10, yet the euro balance still finds true here and is moved as
        // well.
        linked.insert(id.raw(),
                      loaded->ParentId() == m_wireNsiId && loaded->NotActive() != 1 && !loaded->LinkID().isNull());
        return loaded;
    };
    auto ofDictionary = [&](TpdWireNsi *r) { return r && r->ParentId() == m_wireNsiId; };

    TpdFinKursRaznDocCurrList *currencies = GetCurrList();
    TpdFinKursRaznDocAccountList *accounts = GetAccountList();
    for (int c = 0; c < currencies->GetCount(); ++c) {
        TpdFinKursRaznDocCurr *currency = currencies->Item(c);
        for (int a = 0; a < accounts->GetCount(); ++a) {
            const TObjectID accountId = accounts->Item(a)->BalanceArticleId();
            TFWPtr<TpdWireList> balances(BalancesAt(session, currency->CurrencyId(), accountId, DatAccount()));
            for (int b = 0; b < balances->GetCount(); ++b) {
                TpdWire *balance = balances->Item(b);
                bool used = false;
                for (TpdWire::TSide side : {TpdWire::Debit, TpdWire::Credit}) {
                    for (int slot = 1; slot <= Positions; ++slot) {
                        // The call to record() is needed for its side effect, as it fills the
                        // linked table read on the next line. An empty position gives null and is
                        // passed over.
                        if (record(balance->Analytic(side, slot)))
                            used = used || linked.value(balance->Analytic(side, slot).raw());
                    }
                }
                // A balance in which no position has a linked value needs no entry.
                if (!used)
                    continue;
                // A debit balance is credited away and debited back under
                // the successors; a credit balance the other way round.
                const bool debitBalance = balance->ktID() != accountId;
                // With value 10 replaced by 20, a debit balance of 100 gives an entry with credit
                // under 10 and debit under 20. A credit balance gives debit under 10 and credit
                // under 20.
                const TpdWire::TSide first = debitBalance ? TpdWire::Credit : TpdWire::Debit;
                const TpdWire::TSide second = debitBalance ? TpdWire::Debit : TpdWire::Credit;
                const TpdWire::TSide from = debitBalance ? TpdWire::Debit : TpdWire::Credit;
                const TObjectID moved = debitBalance ? balance->dtID() : balance->ktID();
                auto *entry = TFWObject::Create<TpdWire>(Entries());
                // Both sides name the same account, so its total stays as it was and only the
                // split by analytics changes.
                entry->SetdtID(moved);
                entry->SetktID(moved);
                for (int slot = 1; slot <= Positions; ++slot) {
                    const TObjectID value = balance->Analytic(from, slot);
                    entry->SetAnalytic(first, slot, value);
                    TpdWireNsi *r = record(value);
                    if (ofDictionary(r) && r->NotActive() != 1) {
                        r->SetNotActive(1);
                        r->Save();
                    }
                    // A value from another dictionary goes unchanged to both sides, so the balance
                    // keeps its other analytics after the move.
                    entry->SetAnalytic(second, slot, ofDictionary(r) ? r->LinkID() : value);
                }
                // The entry and its rate are taken at Dat(), while the balances were counted at
                // DatAccount().
                entry->SetDat(Dat());
                entry->SetCurrencyId(balance->CurrencyId());
                TFWPtr<TpdCurrency> rate(TPDObject::CreateById<TpdCurrency>(session, balance->CurrencyId()));
                entry->SetKurs(rate->GetCourseFromDb(2, Dat()));
                // Both amounts are copied from the balance and not recalculated from the rate, so
                // exactly what stood under the old value is moved.
                entry->SetPsummCurr(balance->PsummCurr());
                entry->SetPSumNde(balance->PSumNde());
                entry->SetDocInId(GetID());
                // The entries belong to the document: its entry list shows
                // them, deleting waits for them and re-opening removes them.
                entry->SetFlowProcessInID(FlowProcessInID());
                entry->Save();
            }
        }
    }
}

void TpdWireKursRaznDoc::Delete()
{
    // A document without an id is not asked for entries. The check comes before the inherited
    // deletion, so a refusal leaves the document untouched.
    if (HasID() && Entries()->GetCount() > 0)
        throw Exception(QStringLiteral("Удалить документ невозможно. Удалите проводки."));
    TpdFinKursRaznDoc::Delete();
}

// --- lines and mappers ---

const TPDClass *TpdWireKursRaznLine::DocClass()
{
    return &TpdWireKursRaznDoc::Class();
}

void TdmWireKursRaznDoc::DeclareColumns()
{
    TdmFinKursRaznDoc::DeclareColumns();
    // The column is the one WireKursRaznColumns() adds to the document table; the two names have
    // to agree. The property is given as text too, so renaming it in the class means changing it
    // here.
    CreateSyncedParam(&TpdWireKursRaznDoc::staticMetaObject, QStringLiteral("WireNsiId"), 0, 0,
                      QStringLiteral("WIRE_NSI"), QStringLiteral("wire_nsi_id"));
}

void TdmWireKursRaznLine::DeclareColumns()
{
    TdmFinKursRaznLine::DeclareColumns();
    // Slot 3, for example, ties the property An3ID to the column an3_id, which
    // WireKursRaznColumns() creates with the same loop bound.
    for (int slot = 1; slot <= Positions; ++slot)
        CreateSyncedParam(&TpdWireKursRaznLine::staticMetaObject, QStringLiteral("An%1ID").arg(slot), 0, 0,
                          QStringLiteral("WIRE_NSI"), QStringLiteral("an%1_id").arg(slot));
}

QString WireKursRaznColumns()
{
    QString text = QStringLiteral("ALTER TABLE fin_kurs_razn_doc ADD wire_nsi_id NUMERIC(18,0);\n"
                                  "ALTER TABLE fin_kurs_razn_doc ADD FOREIGN KEY (wire_nsi_id) REFERENCES wire_nsi;\n");
    // Both markers in the literal are filled with the slot before the text is appended, so each
    // pass adds one column and its foreign key.
    for (int slot = 1; slot <= Positions; ++slot)
        text += QStringLiteral("ALTER TABLE fin_kurs_razn_line ADD an%1_id NUMERIC(18,0);\n"
                               "ALTER TABLE fin_kurs_razn_line ADD FOREIGN KEY (an%1_id) REFERENCES wire_nsi;\n")
                    .arg(slot);
    return text;
}

// --- the close procedures ---

void WireBindScriptValues(const QVariantMap &vars, TSQLParams &params, QVariantList &names, QVariantList &values)
{
    // Each value goes out twice: to the parameters, and to two parallel lists where a name and its
    // value share an index. The lists are appended to and not cleared, so callers pass empty ones.
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        params.SetValue(it.key(), it.value());
        names << it.key();
        values << it.value();
    }
}

namespace {

// A close procedure is handed a general flow document. One of another class stops here with an
// error, before anything is written.
TpdWireKursRaznDoc *KursRaznDocOf(TpdFlowDoc *flowDoc)
{
    auto *doc = dynamic_cast<TpdWireKursRaznDoc *>(flowDoc);
    if (!doc)
        throw Exception(flowDoc->ClassName() + QStringLiteral(" не является документом расчёта курсовой разницы"));
    return doc;
}

QString KursRaznOverview(TpdWireKursRaznDoc *doc)
{
    // The number is a floating-point value, and the default six digits would turn 1234567 into
    // 1.23457e+06; fifteen digits print it whole. The entries posted by code and the scripts both
    // take their text from here.
    return QStringLiteral("Расчет курсовой разницы №") + QString::number(doc->Num(), 'g', 15) + QStringLiteral(" от ") +
           DateToStr(doc->DatAccount());
}

void ShowPostedNotice()
{
    ShowTrayHint(QStringLiteral("Формирование проводок"), QStringLiteral("Проводки успешно сформированы"), 1);
}

// The values every script of the document is given.
QVariantMap ScriptValues(TpdWireKursRaznDoc *doc, TObjectID spravkaId)
{
    return {{QStringLiteral("ReportID"), doc->GetID().toDouble()},
            {QStringLiteral("FlowProcessInId"), doc->FlowProcessInID().toDouble()},
            {QStringLiteral("UserName"), CurrentUserName()},
            {QStringLiteral("Overview"), KursRaznOverview(doc)},
            {QStringLiteral("SpravkaID"), spravkaId.toDouble()}};
}

// Runs a database script of the document that inserts rows of a class
// itself: it counts them first, then inserts them under identifiers taken
// for that many from the program's allocation. Returns how many.
qint64 RunCountedScript(TpdWireKursRaznDoc *doc, const TPDClass &rowClass, const QString &name, const QVariantMap &vars)
{
    TDMSession *session = doc->GetSession();
    TSQLParams params;
    QVariantList names;
    QVariantList values;
    WireBindScriptValues(vars, params, names, values);
    // CountOnly goes into the lists and not into the parameters. It must stay the last entry,
    // because the second run switches it off through values.last().
    names << QStringLiteral("CountOnly");
    values << true;
    const std::unique_ptr<TSQLQuery> count = session->CreateQuery();
    OpenClassSQLFile(session, &TpdWireKursRaznDoc::Class(), count.get(), values, names, name, &params);
    count->First();
    // An empty result counts as zero, and with nothing to insert the function returns before any
    // identifiers are taken.
    const qint64 rows = count->Eof() ? 0 : qint64(count->Field(0)->AsFloat());
    count->Close();
    if (rows <= 0)
        return 0;
    // The range can be taken only now that the number of rows is known. These three parameters are
    // set for the inserting run alone.
    params.SetValue(QStringLiteral("FirstID"), TakeRowIDs(session, rowClass, rows).toDouble());
    params.SetValue(QStringLiteral("IDStep"), double(IncObjectID));
    params.SetValue(QStringLiteral("RowCount"), double(rows));
    values.last() = false;
    // The inserting run gets no query object because it returns no rows. The result of the
    // function is the number counted before, so the script has to select the same rows in both
    // runs.
    OpenClassSQLFile(session, &TpdWireKursRaznDoc::Class(), nullptr, values, names, name, &params);
    return rows;
}

// The entries of the document's lines made by its script "CreateWire": the
// document's own, or with a statement given the statement's lines.
void RunEntryScript(TpdWireKursRaznDoc *doc, const QString &name, TObjectID spravkaId = TObjectID())
{
    RunCountedScript(doc, TpdWire::Class(), name, ScriptValues(doc, spravkaId));
}

} // namespace

bool WireCloseRateDifToWire(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdWireKursRaznDoc *doc = KursRaznDocOf(flowDoc);
    {
        // The block ends the life of the display before the notice is shown.
        TWireRunDisplay display(doc->GetSession());
        display.Report(QStringLiteral("Формирование проводок по документу"), 100, 1);
        // The entries come before the status, so a script that throws leaves the document's status
        // unchanged. The row count is not looked at: a document that yields no entries is marked
        // as posted too.
        RunEntryScript(doc, QStringLiteral("CreateWire"));
        doc->SetProcessStatusID(FlowStatus::Posted);
        doc->Save();
    }
    ShowPostedNotice();
    return true;
}

bool WireCloseKursRaznToSpravka(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdWireKursRaznDoc *doc = KursRaznDocOf(flowDoc);
    TDMSession *session = doc->GetSession();
    {
        TWireRunDisplay display(session);
        display.Report(QStringLiteral("Создание справки по документу"), 100, 1);
        // The statement's id is taken in advance because two scripts need it: CreateSpravka to
        // make the statement and CreateWire to make its lines.
        const TObjectID spravka = TakeRowIDs(session, TpdWireSpravkaDoc::Class(), 1);
        TSQLParams params;
        QVariantList names;
        QVariantList values;
        WireBindScriptValues(ScriptValues(doc, spravka), params, names, values);
        params.SetValue(QStringLiteral("SpravkaProcessId"), double(WireSpravkaProcessID));
        params.SetValue(QStringLiteral("Status"), FlowStatus::InWork.toDouble());
        // The statement has to exist before its lines, since wire.spravka_doc_id is a foreign key
        // to fin_spravka_doc. Unlike the other two close procedures, this one does not change the
        // status of the document.
        OpenClassSQLFile(session, &TpdWireKursRaznDoc::Class(), nullptr, values, names, QStringLiteral("CreateSpravka"),
                         &params);
        RunEntryScript(doc, QStringLiteral("CreateWire"), spravka);
    }
    ShowTrayHint(QStringLiteral("Создание справки по документу"), QStringLiteral("Справка создана"), 1);
    return true;
}

qint64 WireGenerateKursRaznLines(TpdWireKursRaznDoc *doc)
{
    TDMSession *session = doc->GetSession();
    // The balances are counted as FillLines counts them: from the start of
    // the entry period holding the day after the recalculation date.
    const TDateTime dayAfter = TDateTime::fromDate(doc->DatAccount().date().addDays(1));
    TDateTime periodStart;
    // For a recalculation on 31 March this looks for the period that holds 1 April. If there is
    // none, periodStart keeps its default value and is passed to the script like that.
    auto periods = MakeOwned(TpdWirePeriodList::CreateByDat(session, dayAfter));
    if (periods->GetCount() > 0)
        periodStart = periods->GetItem(0)->DatBeg();
    return RunCountedScript(doc, TpdWireKursRaznLine::Class(), QStringLiteral("GenerateLines"),
                            {{QStringLiteral("ReportID"), doc->GetID().toDouble()},
                             {QStringLiteral("UserName"), CurrentUserName()},
                             {QStringLiteral("NationalID"), GetCurrencyId().toDouble()},
                             {QStringLiteral("Period"), periodStart.value()}});
}

void WireDeleteKursRaznLines(TpdWireKursRaznDoc *doc)
{
    TDMSession *session = doc->GetSession();
    TSQLParams params;
    QVariantList names;
    QVariantList values;
    // This script knows the document as DocID, whereas the others here take ReportID.
    WireBindScriptValues({{QStringLiteral("DocID"), doc->GetID().toDouble()}}, params, names, values);
    OpenClassSQLFile(session, &TpdWireKursRaznDoc::Class(), nullptr, values, names, QStringLiteral("DeleteLines"),
                     &params);
}

bool WireCloseKursRaznToWire(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdWireKursRaznDoc *doc = KursRaznDocOf(flowDoc);
    TDMSession *session = doc->GetSession();
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdWireKursRaznLine *>(lines->GetItem(i));
        TFWPtr<TpdWire> entry(TFWObject::Create<TpdWire>(session));
        entry->SetDat(doc->DatAccount());
        // A line with the account on Sr, its balancing account on Ob and a difference of 500
        // becomes a debit of the first and a credit of the second for 500. Only the national
        // amount is set, as a revaluation moves no currency.
        entry->SetdtID(line->BalanceArticleSrId());
        entry->SetktID(line->BalanceArticleObId());
        entry->SetCurrencyId(line->CurrencyId());
        entry->SetPSumNde(line->PsumNdeKursRazn());
        entry->SetOverview(KursRaznOverview(doc));
        // The line's analytic of a position serves each side whose account
        // has a dictionary there.
        for (int slot = 1; slot <= Positions; ++slot) {
            for (TpdWire::TSide side : {TpdWire::Debit, TpdWire::Credit}) {
                // Account() depends on the debit and credit ids set above, and a side may have no
                // account, hence the null test.
                TpdWireBalanceArticle *account = entry->Account(side);
                if (account && !account->AnID(slot).isNull())
                    entry->SetAnalytic(side, slot, line->AnID(slot));
            }
        }
        // The document id and the process id together make the entry visible to Entries(), and so
        // to the check in Delete().
        entry->SetDocInId(doc->GetID());
        entry->SetDocLineInId(line->GetID());
        entry->SetFlowProcessInID(doc->FlowProcessInID());
        doc->SetProcessStatusID(FlowStatus::Posted);
        doc->Save();
        entry->Save();
    }
    ShowPostedNotice();
    return true;
}

void RegisterWireKursRazn()
{
    RegisterEntryClass(TpdWireKursRaznDoc::Class(), TdmWireKursRaznDoc::Class(), TpdWireKursRaznDoc::GetClassCaption());
    RegisterEntryClass(TpdWireKursRaznLine::Class(), TdmWireKursRaznLine::Class(),
                       TpdWireKursRaznLine::GetClassCaption());
    TFlowCloseFactory *closes = TFlowCloseFactory::Instance();
    // The name is tested first so that a second start does not register the procedure twice. These
    // names are also stored in flow_process_out.proc_export, so they must not change while a
    // database refers to them.
    if (closes->IndexOf(QStringLiteral("CloseKursRaznToWire")) < 0)
        closes->RegisterProc(QStringLiteral("CloseKursRaznToWire"), &WireCloseKursRaznToWire,
                             QStringLiteral("Создавать проводки по курсовой разнице (объект)"),
                             &TpdWireKursRaznDoc::Class(), QStringLiteral("$Revision:1.2$"));
    if (closes->IndexOf(QStringLiteral("CloseRateDifToWire")) < 0)
        closes->RegisterProc(QStringLiteral("CloseRateDifToWire"), &WireCloseRateDifToWire,
                             QStringLiteral("Создавать проводки по курсовой разнице (БД)"),
                             &TpdWireKursRaznDoc::Class(), QStringLiteral("$Revision:1.2$"));
    if (closes->IndexOf(QStringLiteral("CloseKursRaznToSpravka")) < 0)
        closes->RegisterProc(QStringLiteral("CloseKursRaznToSpravka"), &WireCloseKursRaznToSpravka,
                             QStringLiteral("Создавать справку по курсовой разнице"), &TpdWireKursRaznDoc::Class(),
                             QStringLiteral("$Revision:1.2$"));
}

void UnregisterWireKursRazn()
{
    // The procedures are withdrawn before the document class they were registered for, and the
    // classes leave in the reverse of their registration order.
    TFlowCloseFactory::Instance()->Unregister(QStringLiteral("CloseKursRaznToWire"));
    TFlowCloseFactory::Instance()->Unregister(QStringLiteral("CloseRateDifToWire"));
    TFlowCloseFactory::Instance()->Unregister(QStringLiteral("CloseKursRaznToSpravka"));
    UnregisterPDClass(TpdWireKursRaznLine::Class());
    UnregisterPDClass(TpdWireKursRaznDoc::Class());
}

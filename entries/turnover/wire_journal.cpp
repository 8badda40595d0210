/*
 * Builds an account's turnover journal in memory. CreateJournalDebet reads entry rows and opening
 * balances, gives both a key of currency and analytics, and walks the rows in date order, adding
 * each to the record of its key and to a line for the opposite account. Each record derives its
 * closing balance from its sums; with byDat that closing balance opens the next record of the same
 * analytics, so the order of the rows matters. Records left empty are dropped at the end.
 */
#include "turnover/wire_journal.h"

#include "fw_dm.h"
#include "fw_ptr.h"
#include "rates/ref_currency.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "wire/wire.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <unordered_map>

// --- lines ---

TpdWireJournalLine *TpdWireJournalLineList::Find(TObjectID accountId)
{
    // Returns null when the account has no line yet; the walk depends on that to keep one line per
    // correspondent.
    for (int i = 0; i < GetCount(); ++i) {
        if (Item(i)->BalanceArticleID() == accountId)
            return Item(i);
    }
    return nullptr;
}

TpdWireJournalLine *TpdWireJournalLineList::Add(TObjectID accountId)
{
    // Add does not look for an existing line, so callers must try Find first to avoid a second
    // line for the same account.
    auto *line = static_cast<TpdWireJournalLine *>(TpdWireJournalLine::Class().Create(this));
    line->SetBalanceArticleID(accountId);
    return line;
}

// --- the record ---

void TpdWireJournal::SetBalanceArticleID(TObjectID value)
{
    // The cached balance type belongs to the previous account; -1 makes TypeBal read it again. The
    // walk therefore sets the account before it calls AssumeTypeBal.
    if (SetRefIDValue(m_accountId, m_account, value))
        m_typeBal = -1;
}

TpdCurrency *TpdWireJournal::Currency()
{
    return static_cast<TpdCurrency *>(GetRefObject(TpdCurrency::Class(), m_currency, m_currencyId));
}

void TpdWireJournal::SetSum(TSum which, double value)
{
    // The closing balance is recomputed only when SetFloatValue reports true and the record is
    // idle; otherwise the closing fields keep their earlier values.
    if (SetFloatValue(m_sum[which], value) && IsIdle())
        RecalcSaldoEnd();
}

int TpdWireJournal::TypeBal()
{
    // A negative cache means not read yet. A record without an account gets type 0, where the sign
    // of the balance picks its side.
    if (m_typeBal < 0)
        m_typeBal = m_accountId.isNull() ? 0 : BalanceArticle()->TypeBal();
    return m_typeBal;
}

void TpdWireJournal::RecalcSaldoEnd()
{
    // Net balance with debit positive: an opening debit of 100, a debit turnover of 30 and a
    // credit turnover of 50 give n = 80.
    const double n = (m_sum[BegDebNde] - m_sum[BegKrtNde]) + (m_sum[DebNde] - m_sum[KrtNde]);
    const double c = (m_sum[BegDebCur] - m_sum[BegKrtCur]) + (m_sum[DebCur] - m_sum[KrtCur]);
    // Type 1 keeps the balance on the debit side and type 2 on the credit side, even when it turns
    // negative there. Type 0 follows the sign of the national sum, and the currency sum goes to
    // the same side whatever its own sign: n = -20 with c = 5 closes as credit 20 and currency
    // credit -5.
    switch (TypeBal()) {
    case 1:
        m_endDebNde = n;
        m_endDebCur = c;
        break;
    case 2:
        m_endKrtNde = -n;
        m_endKrtCur = -c;
        break;
    case 0:
        if (n > 0) {
            m_endDebNde = n;
            m_endDebCur = c;
            m_endKrtNde = 0;
            m_endKrtCur = 0;
        } else {
            m_endDebNde = 0;
            m_endDebCur = 0;
            m_endKrtNde = -n;
            m_endKrtCur = -c;
        }
        break;
    default: break;
    }
}

void TpdWireJournal::PlaceSaldoBeg(double nde, double cur)
{
    if (nde == 0)
        return;
    const int type = TypeBal();
    // The same side rule as for the closing balance, applied to a debit-positive amount: -40
    // becomes debit -40 for type 1, but credit 40 for types 2 and 0.
    if (type == 1 || (type == 0 && nde > 0)) {
        SetSaldoBegDebNde(nde);
        SetSaldoBegDebCur(cur);
    } else if (type == 2 || type == 0) {
        SetSaldoBegKrtNde(-nde);
        SetSaldoBegKrtCur(-cur);
    }
}

TpdWireJournalLineList *TpdWireJournal::DebetLines()
{
    // Made on first request with the record as owner, so a record without debit turnover need not
    // hold a list until someone asks.
    if (!m_debetLines)
        m_debetLines = TFWObject::Create<TpdWireJournalLineList>(this);
    return m_debetLines;
}

TpdWireJournalLineList *TpdWireJournal::CreditLines()
{
    if (!m_creditLines)
        m_creditLines = TFWObject::Create<TpdWireJournalLineList>(this);
    return m_creditLines;
}

bool TpdWireJournal::IsEmpty()
{
    // Opening balances count too, so a record with only an opening balance stays. Lines are
    // checked separately because amounts of 10 and -10 cancel in the sums yet still leave a line.
    return std::all_of(std::begin(m_sum), std::end(m_sum), [](double value) { return value == 0; }) &&
           DebetLines()->GetCount() == 0 && CreditLines()->GetCount() == 0;
}

// --- the walk ---

namespace {

// The currency, the analytic values in key order and the day; unused places
// stay 0. A fixed array keeps the walk free of allocations per entry.
using TKey = std::array<qint64, 2 + TpdWire::Slots>;
// Place 0 is the currency, places 1 to Slots are the analytics, and the day takes the last place.
constexpr int DayPlace = 1 + TpdWire::Slots;

struct TKeyHash
{
    // Hashes every place, unused zeros included, which agrees with the element-by-element equality
    // of std::array.
    size_t operator()(const TKey &key) const { return qHashRange(key.begin(), key.end()); }
};

// What breaks the journal down: the analytic positions in key order and
// whether the currency and the date take part.
struct TKeyLayout
{
    bool currency = false;
    QList<int> positions;

    // Field names are matched without regard to case, and unknown ones are ignored. "An2ID;An1ID"
    // gives positions 2, 1. The currency joins the key only when the caller also asks for one
    // currency.
    explicit TKeyLayout(const QString &keyFields, bool currencyAsked)
    {
        for (const QString &field : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = field.trimmed();
            if (name.compare(QStringLiteral("CurrencyId"), Qt::CaseInsensitive) == 0)
                currency = currencyAsked;
            else if (name.size() == 5 && name.startsWith(QStringLiteral("An"), Qt::CaseInsensitive) &&
                     name.endsWith(QStringLiteral("ID"), Qt::CaseInsensitive)) {
                // A non-digit converts to 0 and fails the range check. Dropping repeats keeps
                // positions within Slots, so Of cannot write into the day's place.
                const int slot = name.mid(2, 1).toInt();
                if (slot >= 1 && slot <= TpdWireJournal::Slots && !positions.contains(slot))
                    positions << slot;
            }
        }
    }

    // The flags of the opening balances: "1" for each position of the key.
    QString Flags() const
    {
        // Flags go by slot number, not by key order: "An2ID;An1ID" and "An1ID;An2ID" both start
        // with "1;1".
        QStringList flags;
        for (int slot = 1; slot <= TpdWireJournal::Slots; ++slot)
            flags << (positions.contains(slot) ? QStringLiteral("1") : QStringLiteral("0"));
        return flags.join(QLatin1Char(';'));
    }

    // The key of a side of an entry, without the date.
    template<class E>
    TKey Of(const E &entry, TpdWire::TSide side) const
    {
        // Zero-filled, so the day stays 0 and entry keys can match those of the opening balances.
        // With positions 2, 1, analytic 2 lands in place 1 and analytic 1 in place 2.
        TKey key{};
        if (currency)
            key[0] = entry.CurrencyId().raw();
        int place = 1;
        for (int slot : positions)
            key[place++] = entry.Analytic(side, slot).raw();
        return key;
    }
};

// Signed amounts, debit positive, as PlaceSaldoBeg expects them.
struct TSums
{
    double nde = 0;
    double cur = 0;
};

// One row of "CreateJournalDebet", read straight from the statement: the
// walk needs only these columns, and a year of entries comes without making
// an entry object per row.
struct TEntryRow
{
    TDateTime dat;
    // The side of the account the row sums.
    TpdWire::TSide side = TpdWire::Debit;
    // Indexed by TSide, which needs Debit to be 0 and Credit 1, the order in which ReadEntries
    // fills both arrays.
    TObjectID account[2];
    TObjectID currency;
    TObjectID an[2][TpdWire::Slots];
    double nde = 0;
    double cur = 0;

    TObjectID AccountId(TpdWire::TSide side) const { return account[side]; }
    TObjectID CurrencyId() const { return currency; }
    TObjectID Analytic(TpdWire::TSide side, int slot) const { return an[side][slot - 1]; }
};

QList<TEntryRow> ReadEntries(TDMSession *session, const QVariantMap &vars)
{
    QVariantList values;
    QVariantList names;
    TSQLParams params;
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        names << it.key();
        values << it.value();
        params.SetValue(it.key(), it.value());
    }
    auto query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdWire::Class(), query.get(), values, names, QStringLiteral("CreateJournalDebet"),
                     &params);
    // Columns are looked up once, before the loop, so each row is read by index alone.
    const auto column = [&](const char *name) { return query->ColumnIndex(QString::fromLatin1(name)); };
    const int dat = column("Dat");
    const int side = column("JournalSide");
    const int accounts[2] = {column("DEBET_ID"), column("CREDIT_ID")};
    const int currency = column("currency_id");
    const int nde = column("psum_nde");
    const int cur = column("psum_cur");
    int an[2][TpdWire::Slots];
    for (int slot = 1; slot <= TpdWire::Slots; ++slot) {
        an[0][slot - 1] = query->ColumnIndex(QStringLiteral("ad%1").arg(slot));
        an[1][slot - 1] = query->ColumnIndex(QStringLiteral("ak%1").arg(slot));
    }
    const auto id = [&](int col) {
        qint64 value = 0;
        return query->RawInteger(col, value) ? TObjectID::fromInt(value) : TObjectID();
    };
    QList<TEntryRow> rows;
    for (query->First(); !query->Eof(); query->Next()) {
        TEntryRow row;
        query->RawDateTime(dat, row.dat);
        qint64 sideNo = 1;
        query->RawInteger(side, sideNo);
        // Only 2 means credit; any other number is taken as debit.
        row.side = sideNo == 2 ? TpdWire::Credit : TpdWire::Debit;
        for (int side = 0; side < 2; ++side) {
            row.account[side] = id(accounts[side]);
            for (int slot = 0; slot < TpdWire::Slots; ++slot)
                row.an[side][slot] = id(an[side][slot]);
        }
        row.currency = id(currency);
        row.nde = query->RawValue(nde).toDouble();
        row.cur = query->RawValue(cur).toDouble();
        rows << row;
    }
    return rows;
}

} // namespace

QVariantMap TpdWireJournalList::JournalParams(TObjectID accountId, TObjectID currencyId, TObjectID analyticId,
                                              TDateTime datBeg, TDateTime datEnd, const QString &owner_, bool byDat,
                                              bool withoutSpravka)
{
    // Keys must match the parameter names of the SQL statement. IDs travel as doubles, which are
    // exact for whole numbers up to 2^53.
    return {{QStringLiteral("aBalanceArticleId"), accountId.toDouble()},
            {QStringLiteral("aCurrencyId"), currencyId.toDouble()},
            {QStringLiteral("aAnalitic"), analyticId.toDouble()},
            {QStringLiteral("aDatBeg"), datBeg.value()},
            {QStringLiteral("aDatEnd"), datEnd.value()},
            {QStringLiteral("aOwner"), owner_},
            {QStringLiteral("aWithOutSpravka"), withoutSpravka ? 1 : 0},
            {QStringLiteral("ByDat"), byDat ? 1 : 0}};
}

TpdWireJournalList *TpdWireJournalList::CreateJournalDebet(TFWObject *owner, const QString &keyFields,
                                                           TObjectID accountId, TObjectID currencyId,
                                                           TObjectID analyticId, TDateTime datBeg, TDateTime datEnd,
                                                           const QString &owner_, bool byDat, bool withoutSpravka)
{
    // Held by an owning pointer until the release at the end, so an exception on the way frees the
    // half-built list.
    auto list = MakeOwned(TFWObject::Create<TpdWireJournalList>(owner));
    // The row class goes with the list, for the datasets that show it.
    list->LoadItems(&TpdWireJournal::Class(), nullptr);
    // The helpers' lists hang on the session, not among the records.
    TDMSession *session = FindSession(list.get());
    QList<TEntryRow> walk = ReadEntries(
        session, JournalParams(accountId, currencyId, analyticId, datBeg, datEnd, owner_, byDat, withoutSpravka));
    const TKeyLayout layout(keyFields, !currencyId.isNull());
    auto opening =
        MakeOwned(TpdWireList::CreateOstList(session, layout.Flags(), owner_, true, currencyId, accountId, datBeg));
    // Balances without currency in the key add up over the currencies.
    std::unordered_map<TKey, TSums, TKeyHash> openingByKey;
    for (int i = 0; i < opening->GetCount(); ++i) {
        TpdWire *balance = opening->GetItem(i);
        // Balances are keyed by their debit analytics, while the walk looks them up with the
        // analytics of whichever side a row sums.
        TSums &sums = openingByKey[layout.Of(*balance, TpdWire::Debit)];
        sums.nde += balance->PSumNde();
        sums.cur += balance->PsummCurr();
    }
    // Read once and handed to every record, which spares each one loading the account; 0 when no
    // account is given.
    int typeBal = 0;
    if (!accountId.isNull()) {
        auto account = MakeOwned(TPDObject::CreateById<TpdWireBalanceArticle>(session, accountId));
        typeBal = account->TypeBal();
    }

    // A day's record must be complete before the next day opens from it. The stable sort keeps the
    // statement's order among equal dates.
    std::stable_sort(walk.begin(), walk.end(),
                     [](const TEntryRow &a, const TEntryRow &b) { return a.dat.value() < b.dat.value(); });

    std::unordered_map<TKey, TpdWireJournal *, TKeyHash> records;
    // Per date: the latest record of each analytic combination so far.
    std::unordered_map<TKey, TpdWireJournal *, TKeyHash> latest;
    qint64 counter = 0;
    for (const TEntryRow &entry : walk) {
        // Each row is one side of the account; an entry from the account to
        // itself comes as two rows, its debit and its credit.
        const TEntryRow *wire = &entry;
        const TpdWire::TSide side = wire->side;
        // The key without the day finds the opening balance and the latest record; the key with
        // the day finds the record itself.
        const TKey plain = layout.Of(entry, side);
        TKey key = plain;
        TDateTime date = wire->dat;
        if (byDat) {
            // Rows dated before the period are counted on its first day. The key keeps only whole
            // days, so 45000.75 becomes 45000.
            if (date.value() < datBeg.value())
                date = datBeg;
            key[DayPlace] = qint64(date.value());
            }
            TpdWireJournal *&record = records[key];
            if (!record) {
                record = static_cast<TpdWireJournal *>(TpdWireJournal::Class().Create(list.get()));
                // The ID is the number of the row that made the record, so IDs are unique but may
                // have gaps: if rows 0 and 1 share a record, the next gets 2.
                record->SetID(TObjectID::fromInt(counter));
                record->SetBalanceArticleID(accountId);
                record->AssumeTypeBal(typeBal);
                const auto opened = openingByKey.find(plain);
                TSums start = opened == openingByKey.end() ? TSums() : opened->second;
                if (byDat) {
                    // The first day opens from the opening balance, later ones from the previous
                    // closing: 100 plus a debit of 30 closes at 130, and the next record opens at
                    // 130. Debit minus credit restores the signed form.
                    const auto found = latest.find(plain);
                    if (TpdWireJournal *earlier = found == latest.end() ? nullptr : found->second) {
                        start.nde = earlier->SaldoEndDebNde() - earlier->SaldoEndKrtNde();
                        start.cur = earlier->SaldoEndDebCur() - earlier->SaldoEndKrtCur();
                    }
                    latest[plain] = record;
                }
                record->PlaceSaldoBeg(start.nde, start.cur);
                // Without byDat this is the date of the record's first row, the earliest one after
                // the sort.
                record->SetDat(date);
                record->SetCurrencyId(currencyId);
            }
            const bool debit = side == TpdWire::Debit;
            record->AddSum(debit ? TpdWireJournal::DebNde : TpdWireJournal::KrtNde, wire->nde);
            record->AddSum(debit ? TpdWireJournal::DebCur : TpdWireJournal::KrtCur, wire->cur);
            // The amounts go to the correspondent's own line, made for an
            // entry with either amount.
            TpdWireJournalLineList *lines = debit ? record->DebetLines() : record->CreditLines();
            const TObjectID correspondent = wire->AccountId(debit ? TpdWire::Credit : TpdWire::Debit);
            TpdWireJournalLine *line = lines->Find(correspondent);
            if (!line && (wire->nde != 0 || wire->cur != 0))
                line = lines->Add(correspondent);
            // A row with zero amounts makes no line, so on its own it does not keep a record from
            // being empty.
            if (line) {
                line->SetPSumNde(line->PSumNde() + wire->nde);
                line->SetPSumCur(line->PSumCur() + wire->cur);
            }
            // Slots in the key are equal for all rows of a record; the others end up with the
            // values of the last row walked.
            for (int slot = 1; slot <= TpdWireJournal::Slots; ++slot)
                record->SetAnID(slot, wire->Analytic(side, slot));
            ++counter;
    }
    // Runs backwards so that freeing a record does not shift the indexes still to be visited.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        if (list->Item(i)->IsEmpty())
            list->Item(i)->Free();
    }
    return list.release();
}

// --- registration ---

void RegisterWireJournals()
{
    // Memory-only records: registered without a caption and without a mapper.
    for (const TPDClass *pdClass : {&TpdWireJournal::Class(), &TpdWireJournalLine::Class()}) {
        // The check lets registration run again without adding a class twice.
        if (FindPDClass(pdClass->ClassName()) != pdClass)
            RegisterPDClass(*pdClass, QString());
    }
}

void UnregisterWireJournals()
{
    UnregisterPDClass(TpdWireJournalLine::Class());
    UnregisterPDClass(TpdWireJournal::Class());
}

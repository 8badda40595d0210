/*
 * Writes one payment order as a run of plain lines whose meaning comes from their position, so an
 * absent value still takes an empty line. ExportPayDocToBps gets the order as a currency order
 * from ExportBankFileOrder, picks a writer by currency and kind of deal, and flushes the finished
 * record to the device. The writers put their lines down strictly in calling order through
 * TBpsLines, which holds the order and the record together. Adding, dropping or moving one call
 * therefore shifts every field after it.
 */
#include "exchange/bank_bps.h"

#include "exchange/bank_file_export.h"
#include "geo/ref_geo.h"
#include "shell_session.h"

namespace {

// The lines of one record, in the forms the BPS file gives its fields.
class TBpsLines
{
public:
    // Keeps the pointer and the reference without owning them, so both must outlive this object;
    // the writers create it as a local variable.
    TBpsLines(TpdBankPdDocCur *order, TBankFileRecord &record) : o(order), r(record) {}

    // One call gives exactly one line, because line breaks inside the value become blanks. The
    // positions of the whole format rest on this.
    void Text(const QString &value) { WriteBankFileText(r, value); }
    void Empty(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Text(QString());
    }
    void Int(qint64 value) { WriteBankFileInt(r, value); }
    // General form without trailing zeros: 100.50 is written as 100.5, where Amount with two
    // decimals writes 100.50.
    void Float(double value) { WriteBankFileFloat(r, QString(), QString(), value); }
    // Zero leaves the line empty but still present, so the fields after it keep their places.
    void FloatOrEmpty(double value) { value == 0 ? Empty() : Float(value); }
    void Date(TDateTime value) { WriteBankFileDate(r, QString(), QString(), value); }
    void Amount(double value, TpdCurrency *currency)
    {
        WriteBankFileAmount(r, currency->RoundTo(), QString(), QString(), value);
    }
    void AmountOrEmpty(double value, TpdCurrency *currency) { value == 0 ? Empty() : Amount(value, currency); }
    // Drops blanks and everything from the first "/" on: "12 34/5" becomes 1234.
    void Account(TpdOrgBankAcc *account) { Text(BankFileAccount(account->BankAcc())); }
    void Head(int index, const char *name)
    {
        // The index counts from 0 and the heading from 1: index 0 with PayDocBy gives
        // "#1|PayDocBy".
        Text(QStringLiteral("#") + QString::number(index + 1) + QLatin1Char('|') + QString::fromLatin1(name));
    }
    // Date and number of the order.
    void DatNum()
    {
        Date(o->Dat());
        Text(o->Num());
    }
    // Express is a text flag and only "T" means urgent. A sale does not use this method: it writes
    // 2 and 1 in place of 1 and 0.
    void Urgency() { Text(o->Express() == QLatin1String("T") ? QStringLiteral("1") : QStringLiteral("0")); }
    void Charges()
    {
        // Indexed by PerevodZaShet: 1 and 2 stand for themselves, 3 and 4 both give 3. Code 0 and
        // codes outside 0 to 4 give an empty line.
        static const char *const codes[] = {"", "1", "2", "3", "3"};
        const int code = int(o->PerevodZaShet());
        Text(QString::fromLatin1(code >= 0 && code <= 4 ? codes[code] : ""));
    }
    void BankCodeByLanguage()
    {
        // The same DocLang test as in BuildBeneficiaryTexts, so the bank's code and the address
        // texts change together: Kod for language 0, Swift for the others.
        TpdBanks *bank = o->BankTgt()->Bank();
        Text(o->DocLang() == 0 ? bank->Kod() : bank->Swift());
    }
    QString OrgParam(const char *code) { return o->Org()->GetParamValue(QString::fromLatin1(code)); }
    // A Russian beneficiary leaves this line empty; PayDocCur then writes the UNN on a later line
    // of its own.
    void UnnUnlessRussian() { Text(IsRussianBeneficiary(o) ? QString() : OrgParam("UNN")); }
    void OrgCountry() { Text(o->Org()->Country()->KodDigital()); }
    TpdBanks *CorrBank() { return o->BankAccCorr()->BankCorr(); }
    void CorrCountry() { Text(CorrBank()->Country()->KodDigital()); }
    void CorrAccount()
    {
        // Works on a copy, so the stored account keeps its blanks. Unlike Account, a part after
        // "/" stays: "12 34/5" becomes 1234/5.
        QString account = o->BankAccCorr()->AccCorr();
        Text(account.remove(QLatin1Char(' ')));
    }
    void Description() { Text(BankFileSingleLine(o->Description())); }
    void DescriptionAdd() { Text(BankFileSingleLine(o->DescriptionAdd())); }
    // The passport rows between the nested-table markers; the currency
    // kinds leave out an empty date and a zero amount.
    void Passports(bool always)
    {
        // The markers are written even without passport rows. Rows follow each other with no
        // separator, so each must be exactly five lines: number, date, goods code, amount, payment
        // code. Three rows make 17 lines with the markers.
        Text(QStringLiteral(";NestedTable"));
        TpdBankPdDocCurDetailsList *lines = o->DetailList();
        for (int i = 0; i < lines->GetCount(); ++i) {
            TpdBankPdDocCurDetails *line = lines->GetItem(i);
            Text(line->PsNumber());
            // Both branches write one line, which keeps the row at five lines.
            if (always || line->PsDate().value() > 0)
                Date(line->PsDate());
            else
                Empty();
            Text(line->GoodsCode());
            // With always set, a zero amount is written as 0; otherwise its line is empty.
            if (always || line->Amount() != 0)
                Float(line->Amount());
            else
                Empty();
            Text(line->PaymentCode());
        }
        Text(QStringLiteral(";EndNestedTable"));
    }
    // Lines 31 to 40 of a sale (one later in a conversion, one earlier in
    // a purchase): the customs and permit texts, the commission account.
    void ExchangeInfos()
    {
        // Ten lines in all, counting the empty ones; the line numbers given above hold only while
        // that count and the lines before the call stay the same.
        Text(o->Info1());
        Text(o->Info6());
        Text(o->Info2());
        Text(o->Info3());
        Account(o->AccTransfer());
        Empty();
        Text(o->Info8());
        Empty(3);
        DescriptionAdd();
    }
    // Bank text, beneficiary text and the beneficiary's account.
    void BeneficiaryBlock()
    {
        const TBeneficiaryTexts texts = BuildBeneficiaryTexts(o);
        Text(texts.bank);
        Text(texts.beneficiary);
        Account(o->BankTgt());
    }
    // The correspondent account's country, account and SWIFT.
    void CorrespondentBlock()
    {
        CorrCountry();
        CorrAccount();
        Text(CorrBank()->Swift());
    }

    TpdBankPdDocCur *o;
    TBankFileRecord &r;
};

} // namespace

// DocLang 0 takes the national names, any other language the English and Latin ones. The
// beneficiary's address comes from MAILADDRESS in both cases, so only the names around it change.
TBeneficiaryTexts BuildBeneficiaryTexts(TpdBankPdDocCur *order)
{
    TpdBanks *bank = order->BankTgt()->Bank();
    TpdOrg *org = order->Org();
    if (order->DocLang() == 0) {
        const bool russian = IsRussianBeneficiary(order);
        QStringList bankParts = {bank->Name(), bank->Adress(), bank->City()->Name()};
        QStringList orgParts = {org->GetParamValue(QStringLiteral("ORGNAME")),
                                org->GetParamValue(QStringLiteral("MAILADDRESS")), org->City()->Name()};
        // For a beneficiary in Russia both texts end with the city; for other countries the
        // country's name follows.
        if (!russian) {
            bankParts << bank->Country()->Name();
            orgParts << org->Country()->Name();
        }
        return {JoinBankFileParts(bankParts), JoinBankFileParts(orgParts)};
    }
    return {
        JoinBankFileParts({bank->NameEng(), bank->AdressEng(), bank->City()->NameLat(), bank->Country()->NameLat()}),
        JoinBankFileParts({org->GetParamValue(QStringLiteral("NAMEENGLISH")),
                           org->GetParamValue(QStringLiteral("MAILADDRESS")), org->City()->NameLat(),
                           org->Country()->NameLat()})};
}

void WriteBpsPayDocBy(TpdBankPdDocCur *order, TBankFileRecord &record, int index)
{
    TBpsLines l(order, record);
    l.Head(index, "PayDocBy");
    l.DatNum();
    l.Int(order->Currency()->KodDigital());
    l.Account(order->BankSrc());
    l.Account(order->BankTgt());
    // Put together here and not by BuildBeneficiaryTexts, so the document's language does not
    // affect this text.
    l.Text(l.OrgParam("ORGNAME") + QStringLiteral(" г. ") + order->Org()->City()->Name() + QLatin1Char(' ') +
           order->Org()->Country()->Kod());
    l.Text(l.OrgParam("UNN"));
    l.OrgCountry();
    l.BankCodeByLanguage();
    l.OrgCountry();
    l.Text(order->BankTgt()->Bank()->Name());
    // The general form: 100.50 goes out as 100.5. PayDocCur writes its sum with the currency's
    // fixed decimals.
    l.Float(order->Summa());
    l.Description();
    l.Text(order->NumPlat());
    l.Urgency();
    l.Empty();
    l.CorrAccount();
    l.Text(l.CorrBank()->Swift());
    l.Text(l.CorrBank()->Name());
    l.Text(order->KodPlat());
    l.Empty();
    l.Text(order->Info1());
    l.Text(order->Info6());
    l.Text(order->Info2());
    l.Text(order->Info8());
    l.Account(order->AccTransfer());
    // Written even when the code is 0; PayDocCur leaves the line empty in that case.
    l.Int(order->AccTransfer()->Currency()->KodDigital());
    l.Passports(true);
    // Two empty lines and Info3 fill the places of the three empty lines in PayDocCur, so UnnThird
    // follows at the same distance from the table in both.
    l.Empty(2);
    l.Text(order->Info3());
    l.Text(order->UnnThird());
    l.DescriptionAdd();
    l.Text(QStringLiteral(";end"));
}

// The record of a currency payment that is neither sale, purchase nor conversion. Its first 28
// lines follow the layout of PayDocBy; after DescriptionAdd it goes on with the charges, the
// fields for Russian beneficiaries and two more nested tables.
void WriteBpsPayDocCur(TpdBankPdDocCur *order, TBankFileRecord &record, int index)
{
    TBpsLines l(order, record);
    const bool russian = IsRussianBeneficiary(order);
    const TBeneficiaryTexts texts = BuildBeneficiaryTexts(order);
    l.Head(index, "PayDocCur");
    l.DatNum();
    l.Int(order->Currency()->KodDigital());
    l.Account(order->BankSrc());
    l.Account(order->BankTgt());
    l.Text(texts.beneficiary);
    l.UnnUnlessRussian();
    l.OrgCountry();
    l.BankCodeByLanguage();
    l.OrgCountry();
    l.Text(texts.bank);
    l.Amount(order->Summa(), order->Currency());
    l.Description();
    l.Text(order->NumPlat());
    l.Urgency();
    l.CorrespondentBlock();
    l.Text(l.CorrBank()->Name());
    l.Text(order->KodPlat());
    l.Empty();
    l.Text(order->Info1());
    l.Text(order->Info6());
    l.Text(order->Info2());
    l.Text(order->Info8());
    l.Account(order->AccTransfer());
    // A code of 0 counts as no currency and leaves the line empty.
    const int commissionCurrency = order->AccTransfer()->Currency()->KodDigital();
    commissionCurrency == 0 ? l.Empty() : l.Int(commissionCurrency);
    l.Passports(false);
    l.Empty(3);
    l.Text(order->UnnThird());
    l.DescriptionAdd();
    l.Charges();
    l.Text(russian ? l.OrgParam("UNN") : QString());
    l.Empty(2);
    l.Text(russian ? order->KodVO() : QString());
    l.Text(QStringLiteral(";NestedTable"));
    // Each row is a name line and a value line. The row separator belongs only between two rows:
    // both codes give five lines inside the markers, one code gives two, and none leaves the
    // markers side by side.
    const bool paymentAttribute = !order->BaseNsiPaymenCodeID().isNull();
    if (paymentAttribute) {
        l.Text(QStringLiteral("vPaymentAttribId"));
        l.Text(order->BaseNsiPaymenCode()->Kod());
    }
    if (!order->BaseNsiRgCodeID().isNull()) {
        if (paymentAttribute)
            l.Text(QStringLiteral(";EndNestedTableRow"));
        l.Text(QStringLiteral("vRGCodeId"));
        l.Text(order->BaseNsiRgCode()->Kod());
    }
    l.Text(QStringLiteral(";EndNestedTable"));
    // This table has no rows, but its two markers still take their places before the bank's
    // account.
    l.Text(QStringLiteral(";NestedTable"));
    l.Text(QStringLiteral(";EndNestedTable"));
    // Written as stored, without the trimming that Account does.
    l.Text(order->BankTgt()->Bank()->Acc());
    l.Text(QStringLiteral(";end"));
}

namespace {

// A sale and a conversion share their layout: a conversion has no urgency,
// names its second currency and writes its rate also when it is 0.
void WriteBpsExchange(TpdBankPdDocCur *order, TBankFileRecord &record, int index, bool conversion)
{
    TBpsLines l(order, record);
    l.Head(index, conversion ? "PayDocConv" : "PayDocSell");
    l.DatNum();
    // A conversion keeps the place of the urgency with an empty line. A sale writes 2 for urgent
    // and 1 otherwise, not the 1 and 0 of Urgency.
    if (conversion)
        l.Empty();
    else
        l.Text(order->Express() == QLatin1String("T") ? QStringLiteral("2") : QStringLiteral("1"));
    l.AmountOrEmpty(order->Summa(), order->Currency());
    l.Int(order->Currency()->KodDigital());
    l.AmountOrEmpty(order->PSumKonv(), order->CurrencyKonv());
    // The second currency's code is an extra line that a sale lacks, so every later field of a
    // conversion stands one line lower.
    if (conversion) {
        l.Int(order->CurrencyKonv()->KodDigital());
        l.Float(order->KursKonv());
    } else
        l.FloatOrEmpty(order->KursKonv());
    l.Account(order->BankSrc());
    l.CorrespondentBlock();
    // The country of the beneficiary's bank; a purchase writes the country of the beneficiary at
    // this place.
    l.Text(order->BankTgt()->Bank()->Country()->KodDigital());
    l.BankCodeByLanguage();
    l.Empty();
    l.BeneficiaryBlock();
    // A purchase has no such line, which is why its fields from the UNN on stand one line higher
    // than in a sale.
    l.Text(QStringLiteral("0"));
    l.UnnUnlessRussian();
    l.OrgCountry();
    l.Description();
    l.Charges();
    l.Text(order->UnnThird());
    l.Text(order->NumPlat());
    l.Text(order->KodPlat());
    l.Empty(4);
    l.ExchangeInfos();
    l.Passports(false);
    l.Text(QStringLiteral(";end"));
}

} // namespace

void WriteBpsPayDocSell(TpdBankPdDocCur *order, TBankFileRecord &record, int index)
{
    WriteBpsExchange(order, record, index, false);
}

void WriteBpsPayDocConv(TpdBankPdDocCur *order, TBankFileRecord &record, int index)
{
    WriteBpsExchange(order, record, index, true);
}

// A layout of its own, close to a sale: both sums come before the currency code, the rate is
// written even when it is 0, and the beneficiary's UNN follows straight after the beneficiary
// block.
void WriteBpsPayDocBuy(TpdBankPdDocCur *order, TBankFileRecord &record, int index)
{
    TBpsLines l(order, record);
    l.Head(index, "PayDocBuy");
    l.DatNum();
    l.Empty();
    l.AmountOrEmpty(order->Summa(), order->Currency());
    l.AmountOrEmpty(order->PSumKonv(), order->CurrencyKonv());
    l.Int(order->Currency()->KodDigital());
    l.Float(order->KursKonv());
    l.Account(order->BankSrc());
    l.CorrespondentBlock();
    l.OrgCountry();
    // Kod whatever the document's language; the texts of BeneficiaryBlock still follow DocLang.
    l.Text(order->BankTgt()->Bank()->Kod());
    l.Empty();
    l.BeneficiaryBlock();
    l.UnnUnlessRussian();
    l.OrgCountry();
    l.Description();
    // Charges 3 and 4 write "3" as in the other kinds.
    l.Charges();
    l.Text(order->UnnThird());
    l.Text(order->NumPlat());
    l.Text(order->KodPlat());
    l.Empty(4);
    l.ExchangeInfos();
    l.Passports(false);
    // Four closing empty lines that a sale and a conversion do not have.
    l.Empty(4);
    l.Text(QStringLiteral(";end"));
}

bool ExportPayDocToBps(TDMSession *session, TpdBankPdDoc *order, QIODevice *device, int index)
{
    // Runs only for a document that is not passed over. An exception from a writer or from the
    // flush leaves the callback before the status changes, so the order keeps its old status.
    return ExportBankFileOrder(session, order, [&](TpdBankPdDocCur *view) {
        const QString separator = GetUserConstStr(QStringLiteral("BANK_BPS_DECIMAL_SEP"));
        // Only the first character of the setting counts, and an empty setting means a point. The
        // record is new for each order, so nothing carries over from the one before.
        TBankFileRecord record(TBankCodePage::Dos, separator.isEmpty() ? QLatin1Char('.') : separator.at(0));
        // The currency is tested before the kind of document, so an order in the national currency
        // is written as PayDocBy whatever its DocType.
        if (IsNationalCurrency(view))
            WriteBpsPayDocBy(view, record, index);
        else {
            switch (view->DocType()) {
            case TpdBankPdDocCur::TypeSaleFree:
            case TpdBankPdDocCur::TypeSaleObligatory: WriteBpsPayDocSell(view, record, index); break;
            case TpdBankPdDocCur::TypePurchase: WriteBpsPayDocBuy(view, record, index); break;
            case TpdBankPdDocCur::TypeConversion: WriteBpsPayDocConv(view, record, index); break;
            default: WriteBpsPayDocCur(view, record, index);
            }
        }
        FlushBankFileRecord(device, record);
    });
}

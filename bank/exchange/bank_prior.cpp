/*
 * Writes one payment order as a block of "^key=value^" lines between a heading and a closing row
 * of "#". ExportPayDocToPrior supplies the record, PriorRecordType settles the record type, and
 * WritePriorPayDoc then writes the fields, leaving the purpose, correspondent and charges to
 * helpers that share one TPriorLines. The type decides which keys are used and which fields
 * appear, so it must be settled before the first line is written. Unlike a positional format, a
 * field without a value can often be left out altogether.
 */
#include "exchange/bank_prior.h"

#include "exchange/bank_file_export.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "fw_words.h"
#include "geo/ref_geo.h"
#include "shell_session.h"
#include "txt/fw_pd_txt.h"

namespace {

// The longest AddInfo201 in characters; the warning text in PurposeLines repeats the number and
// must change with it.
const int AddInfoLength = 192;

bool IsOneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The lines of one record: "^key=value^", numbers with ".".
class TPriorLines
{
public:
    // Expects the type already settled by PriorRecordType: Key treats any type it does not list as
    // Abroad or Russia, and that would include Auto.
    TPriorLines(TpdBankPdDocCur *order, TBankFileRecord &record, int type) : o(order), r(record), t(type) {}

    // A "^" inside a value would end the field early: the document is
    // refused before its record reaches the file.
    void Field(const QString &key, const QString &value)
    {
        if (value.contains(QLatin1Char('^')))
            throw Exception(QStringLiteral("Документ № %1 от %2: поле %3 содержит символ «^», недопустимый в файле "
                                           "Приорбанка.")
                                .arg(o->Num(), DateToStr(o->Dat()), key));
        // Key "Number" with value 12 gives "^Number=12^". Line breaks in the value become blanks
        // on the way.
        WriteBankFileText(r, value, QLatin1Char('^') + key + QLatin1Char('='), QStringLiteral("^"));
    }
    void Float(const QString &key, double value) { Field(key, Number(value)); }
    void Int(const QString &key, qint64 value) { Field(key, QString::number(value)); }
    // Static so that OperationText can format numbers without a record. The point is fixed here
    // and does not come from the record's separator.
    static QString Number(double value) { return FloatToStrSep(value, QLatin1Char('.')); }

    bool Is(std::initializer_list<int> types) const { return IsOneOf(t, types); }
    // Keys of types 9 and 62, of type 18 and of types 48 and 49.
    QString Key(const char *national, const char *currency, const char *abroad) const
    {
        // For the keys "004", "005", "005" the types National and Exchange get 004 and the other
        // three get 005.
        return QString::fromLatin1(Is({PriorType::National, PriorType::Exchange}) ? national
                                   : t == PriorType::Currency                     ? currency
                                                                                  : abroad);
    }

    TpdBankPdDocCur *o;
    TBankFileRecord &r;
    int t;
};

// The amount in words, with the currency's own word forms and its RoundTo. Only the purchase text
// asks for bracket.
QString Words(double value, TpdCurrency *currency, bool bracket)
{
    return PSumToText(value, currency->RoundTo(), currency->Inword1(), currency->Inword3(), currency->Inword5(),
                      currency->Inword1_100(), currency->Inword3_100(), currency->Inword5_100(), bracket, false,
                      QStringLiteral(" "), true);
}

// The "ABW" text of a sale, purchase or conversion.
QString OperationText(TpdBankPdDocCur *o)
{
    TpdCurrency *cur = o->Currency();
    TpdCurrency *konv = o->CurrencyKonv();
    const QString sum = TPriorLines::Number(o->Summa());
    const QString rate = TPriorLines::Number(o->KursKonv());
    // Used only by the two conversion texts.
    const QString agree = QStringLiteral("Согласны на проведение конверсии по курсу ") + rate;
    switch (o->DocType()) {
    // Reads as sum and words, then the rate in the second currency for 1 unit of the sold one.
    case TpdBankPdDocCur::TypeSaleFree:
        return QStringLiteral("Перевод с продажей ") + cur->Name() + QLatin1Char(' ') + sum + QLatin1Char(' ') +
               Words(o->Summa(), cur, false) + QStringLiteral(" в белорусские рубли по курсу ") + rate +
               QLatin1Char(' ') + konv->Inword5() + QStringLiteral(" за 1 ") + cur->Inword1();
    // Exactly 1000 still takes the long text with figures and code; 1000.01 gives the words alone.
    case TpdBankPdDocCur::TypeSaleObligatory:
        // Above 1000 the amount in words alone, as the bank has always had it.
        if (o->Summa() > 1000)
            return Words(o->Summa(), cur, false);
        return sum + QLatin1Char(' ') + cur->Kod() + QStringLiteral(" (") + Words(o->Summa(), cur, false) +
               QStringLiteral(") продажа за Белорусский рубль. По курсу биржи.");
    case TpdBankPdDocCur::TypePurchase:
        return sum + QLatin1Char(' ') + cur->Kod() + QStringLiteral(" (") + Words(o->Summa(), cur, true);
    case TpdBankPdDocCur::TypeConversion:
        // A conversion may be given by either side. With Summa filled the text names the amount to
        // convert; with Summa 0 it names the amount to be received, PSumKonv, in the second
        // currency.
        if (o->Summa() != 0)
            return QStringLiteral("Перевод с конверсией  ") + sum + QLatin1Char(' ') + cur->Name() +
                   QStringLiteral(" (") + Words(o->Summa(), cur, false) + QStringLiteral(") в валюту ") + konv->Name() +
                   QStringLiteral(". ") + agree;
        return QStringLiteral("Перевод с конверсией  ") + cur->Name() + QStringLiteral(" в ") + konv->Name() +
               QLatin1Char(' ') + TPriorLines::Number(o->PSumKonv()) + QStringLiteral(" (") +
               Words(o->PSumKonv(), konv, false) + QStringLiteral("). ") + agree;
    // Reached when the type Exchange was forced on another kind of document; the field is then
    // written as "^ABW=^".
    default: return QString();
    }
}

// Filled by position in BeneficiaryTexts, so the order of the members must match the lists in both
// of its returns.
struct TPriorTexts
{
    QString bank;
    QString beneficiary;
    QString country;
    QString bankCode;
};

// Builds the texts about the beneficiary and its bank in one language, together with the bank code
// that goes with it: Kod for Russian texts, Swift for Latin ones. The language follows from
// country and currency; DocLang plays no part here.
TPriorTexts BeneficiaryTexts(TpdBankPdDocCur *o)
{
    TpdBanks *bank = o->BankTgt()->Bank();
    TpdOrg *org = o->Org();
    const QString country = org->Country()->KodDigital();
    // Country 112 takes Russian texts in any currency, country 643 only for payments in currency
    // 643. A beneficiary in 643 paid in another currency gets Latin texts.
    const bool russianTexts =
        (country == QLatin1String("643") && o->Currency()->KodDigital() == 643) || country == QLatin1String("112");
    if (russianTexts) {
        const QString countryName = org->Country()->Name();
        return {
            JoinBankFileParts({bank->Name(), bank->Adress(), bank->City()->Name(), bank->Country()->Name()}),
            JoinBankFileParts({org->GetParamValue(QStringLiteral("ORGNAME")),
                               org->GetParamValue(QStringLiteral("MAILADDRESS")), org->City()->Name(), countryName}),
            countryName.isEmpty() ? QString() : countryName + QStringLiteral(", ") + org->City()->Name(), bank->Kod()};
    }
    return {
        JoinBankFileParts({bank->NameEng(), bank->AdressEng(), bank->City()->NameLat(), bank->Country()->NameLat()}),
        JoinBankFileParts({org->GetParamValue(QStringLiteral("NAMEENGLISH")),
                           org->GetParamValue(QStringLiteral("MAILADDRESS")), org->City()->NameLat(),
                           org->Country()->NameLat()}),
        org->Country()->NameLat() + QStringLiteral(", ") + org->City()->NameLat(), bank->Swift()};
}

// Writes the payment's purpose. Abroad and Russia keep description and additional text in separate
// fields; the other types join the two into one text and split it by length.
void PurposeLines(TPriorLines &l)
{
    const QString description = BankFileSingleLine(l.o->Description());
    const QString comments = BankFileSingleLine(l.o->DescriptionAdd());
    const QString key = l.Key("NaznText", "OrderOfPayment", "OrderOfPayment");
    if (l.Is({PriorType::Abroad, PriorType::Russia})) {
        l.Field(QStringLiteral("VO"), l.o->KodVO());
        l.Field(key, description);
        // The user is only warned and the export goes on: of 200 characters the first 192 are
        // written and the last 8 are lost.
        if (comments.size() > AddInfoLength)
            ShowUserMessage(QStringLiteral("Внимание"),
                            QStringLiteral("Внимание! Поле Доп. информация (AddInfo201) превышает макс. допустимую "
                                           "длину 192 символа. Значение будет обрезано!"),
                            TMsgKind::Warning);
        l.Field(QStringLiteral("AddInfo201"), comments.left(AddInfoLength));
        return;
    }
    // The limit counts characters of the joined text. With 150 characters a National record gets
    // 140 in NaznText and the other 10 in NaznText2; Exchange uses the same keys but splits at
    // 1500.
    const qsizetype limit = l.t == PriorType::National ? 140 : 1500;
    const QString purpose = description + comments;
    l.Field(key, purpose.left(limit));
    // The second field takes the whole rest, with no limit of its own, and is left out when the
    // text fits the first.
    if (purpose.size() > limit)
        l.Field(key + QLatin1Char('2'), purpose.mid(limit));
}

// Called only when the order has a correspondent account. The same three values go out under
// different keys: those ending in 56 for Abroad, the Corr keys for the other types.
void CorrespondentLines(TPriorLines &l)
{
    TpdBankAccCorr *corr = l.o->BankAccCorr();
    TpdBanks *bank = corr->BankCorr();
    // An empty city or country adds no comma, so the name may end after any part.
    QString name = bank->NameEng();
    if (!bank->City()->NameLat().isEmpty())
        name += QStringLiteral(", ") + bank->City()->NameLat();
    if (!bank->Country()->NameLat().isEmpty())
        name += QStringLiteral(", ") + bank->Country()->NameLat();
    // Blanks are removed from a copy of the SWIFT code only; the account is written as it is
    // stored.
    QString swift = bank->Swift();
    swift.remove(QLatin1Char(' '));
    if (l.t == PriorType::Abroad) {
        l.Field(QStringLiteral("CorrBIC56"), swift);
        l.Field(QStringLiteral("CorrAcc56"), corr->AccCorr());
        l.Field(QStringLiteral("Name56"), name);
        l.Field(QStringLiteral("Option56"), QStringLiteral("A"));
    } else {
        l.Field(QStringLiteral("CorrBankCode"), swift);
        l.Field(QStringLiteral("CorrAcc"), corr->AccCorr());
        l.Field(QStringLiteral("CorrBenBank"), name);
    }
}

// Writes who bears the charges, once as a word and once as three tick boxes.
void ChargesLines(TPriorLines &l)
{
    const int code = int(l.o->PerevodZaShet());
    // Codes outside 1 to 4 write no field at all. The others map to a table index: 1 gives OUR, 2
    // gives BEN, 3 and 4 both give SHA.
    if (code < 1 || code > 4)
        return;
    // 0 OUR, 1 BEN, 2 SHA.
    const int chosen = qMin(code, 3) - 1;
    static const char *const codes[] = {"OUR", "BEN", "SHA"};
    // The type Currency has no E field and shows the choice by the boxes alone.
    if (l.t != PriorType::Currency)
        l.Field(QStringLiteral("E"), QString::fromLatin1(codes[chosen]));
    static const char *const marks[] = {"X", "Y", "Z"};
    const bool byCode = l.Is({PriorType::Abroad, PriorType::Russia});
    // All three boxes are written and exactly one is ticked. Code 2 in an Abroad record gives OUR
    // "[ ]", BEN "[X]", SHA "[ ]"; in the types outside Abroad and Russia the same boxes are named
    // X, Y and Z.
    for (int i = 0; i < 3; ++i)
        l.Field(QString::fromLatin1(byCode ? codes[i] : marks[i]),
                i == chosen ? QStringLiteral("[X]") : QStringLiteral("[ ]"));
}

} // namespace

// Settles the record type in two steps: Auto is resolved from currency, kind of deal and settings,
// then the rouble rule may replace the result, even a forced one. The returned type is therefore
// never Auto unless a new branch leaves it so.
int PriorRecordType(TpdBankPdDocCur *order, int forcedType)
{
    int type = forcedType;
    if (type == PriorType::Auto) {
        // National currency wins over the kind of deal. The deal test after it is a range, so it
        // relies on the numeric order of the DocType constants: a new kind numbered between
        // TypeSaleFree and TypeConversion would be sent as Exchange.
        if (IsNationalCurrency(order))
            type = PriorType::National;
        else if (order->DocType() >= TpdBankPdDocCur::TypeSaleFree &&
                 order->DocType() <= TpdBankPdDocCur::TypeConversion)
            type = PriorType::Exchange;
        else {
            // The user's own setting wins once it has any text, even one that means no; only an
            // empty one falls back to the common setting of the same name.
            const QString own = GetUserConstStr(QStringLiteral("BANK_PRIOR_USE_48_FOR_ABROAD"));
            const bool use48 = own.isEmpty() ? GetConstBool(QStringLiteral("BANK_PRIOR_USE_48_FOR_ABROAD"))
                                             : GetUserConstBool(QStringLiteral("BANK_PRIOR_USE_48_FOR_ABROAD"));
            type = use48 ? PriorType::Abroad : PriorType::Currency;
        }
    }
    // Russian roubles go as type 49, whatever was asked for.
    const bool roubles = order->Currency()->KodDigital() == 643;
    const bool roublesKonv = order->CurrencyKonv()->KodDigital() == 643;
    // Measured on the account as stored, with any blanks and "/" part, not on the trimmed form
    // that is written to the file.
    const qsizetype length = order->BankTgt()->BankAcc().size();
    // An account of 20 characters is enough when either currency is 643. With another length the
    // order's own currency must be 643 and a correspondent account must be set; without one the
    // type stays as it was.
    if ((roubles && length == 20) || (roublesKonv && length == 20) ||
        (roubles && length != 20 && !order->BankAccCorrID().isNull()))
        type = PriorType::Russia;
    return type;
}

// Writes the whole record of one order. From here on t, the settled type, decides the fields; the
// type passed in may still be Auto and serves only to obtain t.
void WritePriorPayDoc(TpdBankPdDocCur *o, TBankFileRecord &record, int type)
{
    const int t = PriorRecordType(o, type);
    TPriorLines l(o, record, t);
    const TPriorTexts texts = BeneficiaryTexts(o);
    // Used twice, in the heading and in the Acc field, so the two agree.
    const QString a = BankFileAccount(o->BankSrc()->BankAcc());
    // The payer is OrgCurrent and the beneficiary is Org; fields below draw on both, so the two
    // must not be swapped.
    TpdOrg *payer = o->OrgCurrent();
    TpdOrg *org = o->Org();
    // True for the three types that are neither National nor Exchange.
    const bool all18 = l.Is({PriorType::Currency, PriorType::Abroad, PriorType::Russia});
    const bool notNational = t != PriorType::National;

    // Written past Field, since this line holds two "^key=value^" pairs with free text around
    // them.
    WriteBankFileText(record, QStringLiteral("***** ^Type=") + QString::number(t) + QStringLiteral("^ ^Acc=") + a +
                                  (t == PriorType::National ? QStringLiteral("^ - Рублевая платежка")
                                                            : QStringLiteral("^ - Валютная платежка")));
    WriteBankFileText(record, QStringLiteral("[IN_PARAM]"));
    l.Field(l.Key("N_plt", "Number", "Number"), o->Num());
    l.Field(l.Key("DatePlt", "Date", "Date"), DateToStr(o->Dat()));
    if (l.Is({PriorType::Abroad, PriorType::Russia}))
        l.Field(QStringLiteral("DateVal"), DateToStr(o->Dat()));
    if (t == PriorType::Exchange)
        l.Field(QStringLiteral("ABW"), OperationText(o));
    l.Int(QStringLiteral("IsQuick"), o->Express() == QLatin1String("T") ? 1 : 0);
    if (notNational) {
        l.Int(QStringLiteral("CurrCode"), o->Currency()->KodDigital());
        l.Int(QStringLiteral("026"), o->Currency()->KodDigital());
    }
    // A zero sum leaves this field out, while M05 below is written even for 0.
    if (o->Summa() != 0)
        l.Float(l.Key("004", "005", "005"), o->Summa());
    if (all18)
        l.Int(QStringLiteral("Conv"), o->CurrencyKonvID().isNull() ? 0 : 1);
    if (notNational) {
        l.Int(QStringLiteral("CurrConv"), o->CurrencyKonv()->KodDigital());
        if (o->PSumKonv() != 0)
            l.Float(QStringLiteral("AmConv"), o->PSumKonv());
    }
    if (all18 && o->KursKonv() != 0)
        l.Float(QStringLiteral("Course"), o->KursKonv());
    // Never meets the Course above, because Exchange is not among the all18 types. Only a free
    // sale gives its rate: at 3.25 it writes 3.25, while a purchase at 3.25 writes 0.
    if (t == PriorType::Exchange)
        l.Float(QStringLiteral("Course"), o->DocType() == TpdBankPdDocCur::TypeSaleFree ? o->KursKonv() : 0);
    if (all18) {
        // Depends on the rate, whereas Conv depends on whether a second currency is set.
        l.Int(QStringLiteral("ConvRev"), o->KursKonv() != 0 ? 1 : 0);
        l.Field(QStringLiteral("I32"), o->Currency()->Kod());
        l.Float(QStringLiteral("M05"), o->Summa());
    }
    l.Field(QStringLiteral("Name"), payer->GetParamValue(QStringLiteral("ORGNAME")));
    l.Field(QStringLiteral("Acc"), a);
    l.Field(QStringLiteral("Bank1"), o->BankSrc()->Bank()->Name());
    l.Field(QStringLiteral("MFO1"), o->BankSrc()->Bank()->Kod());
    l.Field(l.Key("Bank2", "BankName", "Name57"), texts.bank);
    l.Field(l.Key("MFO2", "BankCode", "BicRus57"), texts.bankCode);
    l.Field(l.Key("KorName", "Receiver", "Receiver"), texts.beneficiary);
    // The account of the beneficiary's bank, not of the beneficiary, and only in a Russia record.
    if (t == PriorType::Russia)
        l.Field(QStringLiteral("Acc57"), o->BankTgt()->Bank()->Acc());
    if (t == PriorType::Abroad) {
        l.Field(QStringLiteral("Name57"), texts.bank);
        l.Field(QStringLiteral("BIC57"), texts.bankCode);
        l.Field(QStringLiteral("Country57"), texts.country);
        l.Field(QStringLiteral("Option57"), QStringLiteral("A"));
        l.Field(QStringLiteral("Option59"), QStringLiteral("Z"));
        l.Field(QStringLiteral("BICRec"), texts.bankCode);
    }
    l.Field(l.Key("KorAcc", "AccRec", "AccRec"), BankFileAccount(o->BankTgt()->BankAcc()));
    PurposeLines(l);
    l.Field(QStringLiteral("UNN"), payer->GetParamValue(QStringLiteral("UNN")));
    l.Field(QStringLiteral("UNNRec"), org->GetParamValue(QStringLiteral("UNN")));
    // Repeats the value of UNNRec under a second key, except in an Abroad record.
    if (t != PriorType::Abroad)
        l.Field(QStringLiteral("INNRec"), org->GetParamValue(QStringLiteral("UNN")));
    if (all18) {
        l.Field(QStringLiteral("Sender"), payer->GetParamValue(QStringLiteral("ORGNAME")));
        l.Field(QStringLiteral("UNNSend"), payer->GetParamValue(QStringLiteral("UNN")));
    }
    // This field and the next are left out when empty.
    if (!o->KodPlat().isEmpty())
        l.Field(QStringLiteral("NCode"), o->KodPlat());
    if (!o->NumPlat().isEmpty())
        l.Field(QStringLiteral("OchPlat"), o->NumPlat());
    // The check CorrespondentLines relies on: without a correspondent account none of its fields
    // appear.
    if (!o->BankAccCorrID().isNull())
        CorrespondentLines(l);
    l.Field(QStringLiteral("AccComm"), BankFileAccount(o->AccTransfer()->BankAcc()));
    ChargesLines(l);
    if (t == PriorType::National)
        l.Field(QStringLiteral("Version"), QStringLiteral("1"));
    // Only a single passport line's number has a key of the format.
    if (o->DetailList()->GetCount() == 1)
        l.Field(QStringLiteral("PSPNum3"), o->DetailList()->GetItem(0)->PsNumber());
    if (!o->Info8().isEmpty())
        l.Field(QStringLiteral("CO"), o->Info8());
    if (!o->Info3().isEmpty())
        l.Field(QStringLiteral("PCurr"), o->Info3());
    // PDC takes the payer's country and PCC the beneficiary's.
    l.Field(QStringLiteral("PDC"), payer->Country()->KodDigital());
    l.Field(QStringLiteral("PTC"), o->Info2());
    l.Field(QStringLiteral("PCC"), org->Country()->KodDigital());
    if (t == PriorType::Exchange) {
        const int docType = o->DocType();
        // The two flags are never both 1: an obligatory sale gives 1 and 0, a free sale 0 and 0, a
        // purchase or conversion 0 and 1.
        l.Int(QStringLiteral("IsStockRate"), docType == TpdBankPdDocCur::TypeSaleObligatory ? 1 : 0);
        l.Int(QStringLiteral("IsNBRate"),
              docType == TpdBankPdDocCur::TypeSaleObligatory || docType == TpdBankPdDocCur::TypeSaleFree ? 0 : 1);
    }
    // Closes the field section; the row of 46 "#" then ends the record.
    WriteBankFileText(record, QStringLiteral("[OUT_PARAM]"));
    WriteBankFileText(record, QString(46, QLatin1Char('#')));
}

bool ExportPayDocToPrior(TDMSession *session, TpdBankPdDoc *order, QIODevice *device, int forcedType, int index)
{
    // The records of this format carry no position number, so the index is not needed.
    Q_UNUSED(index);
    return ExportBankFileOrder(session, order, [&](TpdBankPdDocCur *view) {
        // The user's setting picks the code page for each record. A refused value throws before
        // the flush, so nothing of that record reaches the device and the order keeps its status.
        TBankFileRecord record(GetUserConstBool(QStringLiteral("BANK_PRIOR_TXT_FORMAT")) ? TBankCodePage::Windows
                                                                                         : TBankCodePage::Dos,
                               QLatin1Char('.'));
        WritePriorPayDoc(view, record, forcedType);
        FlushBankFileRecord(device, record);
    });
}

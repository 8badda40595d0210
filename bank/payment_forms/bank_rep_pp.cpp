/*
 * Prints one payment order through a report template. The order's identifier arrives as the report
 * parameter or key, BuildReportList loads a one-order list from it, and CurrentOrder then supplies
 * that order to the template callbacks. GetTemplateVariable answers names in a fixed order: the
 * boxed sum, organisation parameters by prefix, then property paths. ReportUserFunction adds the
 * sum in words. Both callbacks depend on the list or dataset being filled first and cope with
 * having no order.
 */
#include "payment_forms/bank_rep_pp.h"

#include "dataset/pd_list_dataset.h"
#include "docs/bank_pd_doc.h"
#include "bank/ref_bank_forms.h"
#include "form_registry.h"
#include "fw_variant.h"
#include "print/print_engine.h"
#include "sql/sql_params.h"

#include <QLocale>

QString BankFormSumText(double sum, int decimals, QChar separator)
{
    // The four fixed decimals guarantee a point in the text, so trimming zeros stops there: 100
    // becomes "100.0000", then "100." and finally "100", with the zeros of the whole part
    // untouched.
    QString text = QString::number(sum, 'f', 4);
    // Up to four decimals: the trailing zeros and a bare point go.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    text.replace(QLatin1Char('.'), separator);
    QString tail;
    // With decimals wanted, the tail must be exactly the separator and two digits, since the last
    // three characters are cut off as one block. 12.5 is padded to "12,50", giving the tail ",50";
    // 12 gets ",00".
    if (decimals >= 1) {
        const int point = text.indexOf(separator);
        if (point < 0)
            text += separator + QStringLiteral("00");
        else if (text.size() - point - 1 == 1)
            text += QLatin1Char('0');
        tail = text.right(3);
        text.chop(3);
    }
    // Whole digits move to the tail in threes from the right. For 1234567.89 the tail grows from
    // ",89" to "567 ,89" and "234 567 ,89", leaving "1" in the text. When the digits divide evenly
    // by three the text ends up empty, hence the leading blank in the result.
    while (text.size() >= 3) {
        tail = text.right(3) + QLatin1Char(' ') + tail;
        text.chop(3);
    }
    return text + QLatin1Char(' ') + tail;
}

TFormBankRepPP::TFormBankRepPP(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Платежное поручение"));
    // The paths the template reads besides the order's own properties.
    static const QStringList paths = {
        QStringLiteral("Currency.Kod"),
        QStringLiteral("CurrencyKonv.Kod"),
        QStringLiteral("OrgCurrent.Name"),
        QStringLiteral("OrgCurrent.Country.Kod"),
        QStringLiteral("Org.Name"),
        QStringLiteral("Org.Country.Kod"),
        QStringLiteral("Org.Country.KodDigital"),
        QStringLiteral("Org.Country.Name"),
        QStringLiteral("Org.Country.NameLat"),
        QStringLiteral("BankSrc.BankAcc"),
        QStringLiteral("BankSrc.Bank.Kod"),
        QStringLiteral("BankSrc.Bank.Name"),
        QStringLiteral("BankSrc.Bank.Swift"),
        QStringLiteral("BankSrc.Bank.City.Name"),
        QStringLiteral("BankSrc.Bank.Country.Name"),
        QStringLiteral("BankTgt.BankAcc"),
        QStringLiteral("BankTgt.Bank.Kod"),
        QStringLiteral("BankTgt.Bank.Name"),
        QStringLiteral("BankTgt.Bank.Swift"),
        QStringLiteral("BankTgt.Bank.City.Name"),
        QStringLiteral("BankTgt.Bank.Country.Name"),
        QStringLiteral("BankTgt.BankAccKor"),
        QStringLiteral("BankTgt.BankKorr.Name"),
        QStringLiteral("BankTgt.BankKorr.Kod"),
        QStringLiteral("BankTgt.BankKorr.Adress"),
        QStringLiteral("BankTgt.BankKorr.City.Name"),
        QStringLiteral("BankTgt.BankKorr.Country.Name"),
        QStringLiteral("AccTransfer.BankAcc"),
    };
    // Fields can only be declared on an existing dataset. A template name that reaches through a
    // new link of the order needs its path added to the list above.
    if (Dataset())
        DeclareFields(Dataset(), &TpdBankPdDocCur::staticMetaObject, paths);
}

const TPDClass *TFormBankRepPP::GetPDObjectClass() const
{
    return &TpdBankPdDocCur::Class();
}

const TPDListClass *TFormBankRepPP::GetPDListClass() const
{
    return &TpdBankPdDocCurList::Class();
}

void TFormBankRepPP::BuildReportList()
{
    // A process's print entry hands the order as the key; a caller may pass
    // it as the parameter instead.
    const QString text =
        Variant::ToString(ReportParam).isEmpty() ? Variant::ToString(ReportKey) : Variant::ToString(ReportParam);
    // The identifier is handed over in two forms under the same name ID: as the raw text in the
    // value list and as a converted identifier in the bound parameters. Both must come from the
    // same text.
    TSQLParams params;
    params.SetValue(QStringLiteral("ID"), QVariant::fromValue(StrToID(text)));
    ReportList.reset(TPDList::CreateBySQLFile<TpdBankPdDocCurList>(
        GetSession(), &TpdBankPdDocCur::Class(), QVariantList{text}, QVariantList{QStringLiteral("ID")},
        QStringLiteral("CreateByID"), &params));
}

// The base check runs for its effects, but its result does not decide: the answer is true either
// way. A ReportKind of 0 is replaced by 1, any other kind is kept.
bool TFormBankRepPP::CheckSettings()
{
    TFormBaseReport::CheckSettings();
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

// Falls back to the first list item when the dataset is absent or its current object is not an
// order. Returns null when neither source has one, so callers must test the result.
TpdBankPdDocCur *TFormBankRepPP::CurrentOrder() const
{
    if (Dataset())
        if (auto *order = dynamic_cast<TpdBankPdDocCur *>(Dataset()->GetCurrentObject()))
            return order;
    if (ReportList && ReportList->GetCount() > 0)
        return dynamic_cast<TpdBankPdDocCur *>(ReportList->GetItem(0));
    return nullptr;
}

bool TFormBankRepPP::GetTemplateVariable(const QString &name, QVariant &value)
{
    TpdBankPdDocCur *order = CurrentOrder();
    if (!order)
        return false;
    const QString upper = name.toUpper();
    if (upper == QLatin1String("SUMMACUR")) {
        // An order without a currency is laid out with two decimals; otherwise the currency's
        // rounding decides, and a value below 1 drops the decimals block.
        const int decimals = order->CurrencyId().isNull() ? 2 : order->Currency()->RoundTo();
        value = BankFormSumText(order->Summa(), decimals, QLocale().decimalPoint().at(0));
        return true;
    }
    // The prefixes are tested before the underscore rule, so a parameter code containing "_" is
    // not mistaken for a property path. The prefix is six characters long and matches in any case,
    // while the code after it is passed on as written. A missing organisation gives an empty value
    // and still counts as answered.
    if (upper.startsWith(QLatin1String("ORGSRC")) || upper.startsWith(QLatin1String("ORGTGT"))) {
        TpdOrg *org = upper.startsWith(QLatin1String("ORGSRC")) ? order->Org() : order->OrgCurrent();
        value = org ? org->GetParamValue(name.mid(6)) : QString();
        return true;
    }
    // A path of the order's properties written with "_" for the dots
    // (BankSrc_Bank_Name): a template's field reads one name only.
    if (name.contains(QLatin1Char('_'))) {
        // An unreadable path returns false and leaves the value untouched. Because every
        // underscore becomes a dot, a property whose own name contains one cannot be reached this
        // way.
        const QVariant read = GetPropValueByPath(order, QString(name).replace(QLatin1Char('_'), QLatin1Char('.')));
        if (!read.isValid())
            return false;
        value = read;
        return true;
    }
    return false;
}

bool TFormBankRepPP::ReportUserFunction(const TPrintFunctionCall &call, QVariant &value)
{
    // Function names other than ToText, compared without regard to case, go to the base form.
    if (call.name.compare(QLatin1String("ToText"), Qt::CaseInsensitive) != 0)
        return TFormBaseReport::ReportUserFunction(call, value);
    TpdBankPdDocCur *order = CurrentOrder();
    const double sum = call.Evaluate(0).toDouble();
    // Without an order or a currency the words are empty, yet the function still reports the call
    // as handled.
    value = order && !order->CurrencyId().isNull() ? order->Currency()->SumInWords(sum, false, false, QString(), true)
                                                   : QString();
    return true;
}

void RegisterBankRepPP()
{
    // The form goes into two registries, each with its own lookup by class name, so repeated calls
    // add nothing twice.
    if (!FindReportForm(TFormBankRepPP::Class().ClassName()))
        RegisterFlowReportForm(TFormBankRepPP::Class(), QStringLiteral("Платежное поручение"));
    if (!FindFormClass(TFormBankRepPP::Class().ClassName()))
        RegisterFormClass(TFormBankRepPP::Class(), QStringLiteral("Платежное поручение"));
}

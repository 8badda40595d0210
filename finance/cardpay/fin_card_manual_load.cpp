/*
 * Fills an open card-payment document from the bytes of one statement file and hands back the
 * report text. The document's process decides which of the two formats applies, but the loaders do
 * not check it, so the caller has to pick the loader by the kind. Each loader reads the file
 * through CardStatements, holds it against the document's day or currency, then appends a line per
 * accepted record, adds its amount to the document's sum and posts it. Posting comes after the
 * setters because it may save the line.
 */
#include "cardpay/fin_card_manual_load.h"

#include "cardpay/fin_card_statements.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

namespace {

const QString LoadCaption = QStringLiteral("Загрузка выписки из файла ");

TpdFinMoneyLine2Org *AppendLine(TpdFinMoneyDoc2CrCheck *doc)
{
    // The cast is unchecked, so the document's list must create lines of exactly this type or one
    // derived from it.
    return static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
}

// The line is posted at once; a document not yet stored links it on save.
void PostLine(TpdFinMoneyDoc2CrCheck *doc, TpdFinMoneyLine2Org *line)
{
    if (doc->HasID()) {
        line->SetDocId(doc->GetID());
        line->Save();
    }
}

QString AmountText(double value)
{
    // Fifteen significant digits hide the binary tail of a double and drop trailing zeros: 12.50
    // is shown as 12.5.
    return QString::number(value, 'g', 15);
}

QString CountLine(int records, int loaded)
{
    return QStringLiteral("Всего записей в файле ") + QString::number(records) +
           QStringLiteral(". Загружено записей ") + QString::number(loaded);
}

} // namespace

CardStatementKind CardStatementKindOf(TpdFinMoneyDoc2CrCheck *doc)
{
    const TObjectID process = doc->FlowProcessInID();
    if (process.isNull())
        return CardStatementKind::None;
    if (process == ConstTextToId(GetUserOrConstStr(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID"))))
        return CardStatementKind::Erip;
    if (process == ConstTextToId(GetUserOrConstStr(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_ID"))))
        return CardStatementKind::Bps;
    return CardStatementKind::None;
}

QStringList LoadBpsStatement(TpdFinMoneyDoc2CrCheck *doc, const QString &fileName, const QByteArray &data)
{
    const CardStatements::BpsFixedFile file = CardStatements::ReadBpsFixed(data);
    if (file.empty)
        return {};
    // An unreadable date is refused like a wrong one; the message uses the file's own day, month
    // and year parts, so it can show them even then.
    if (!file.date.isValid() || file.date != doc->Dat().date())
        throw Exception(QStringLiteral("Дата док-та не совпадает с датой выписки ") + file.day + QLatin1Char('.') +
                        file.month + QLatin1Char('.') + file.year);
    QStringList report{LoadCaption + fileName};
    const QString docCurrency = doc->CurrencyId().isNull() ? QString() : doc->Currency()->Kod();
    int loaded = 0;
    // Skipped records still count in the total: with 5 records, 3 of them in the document's
    // currency, the report says 5 and 3. A document without a currency loads none.
    for (const CardStatements::BpsFixedRecord &record : file.records) {
        // A code the reference book lacks counts as another currency.
        if (docCurrency.isEmpty() || record.currency.compare(docCurrency, Qt::CaseInsensitive) != 0)
            continue;
        TpdFinMoneyLine2Org *line = AppendLine(doc);
        line->SetDat(doc->Dat());
        line->SetCurrencyId(doc->CurrencyId());
        line->SetInfo(record.number);
        line->SetPsumIn(record.amount);
        line->SetAddInfo(record.authCode);
        doc->SetPsum(doc->Psum() + record.amount);
        PostLine(doc, line);
        ++loaded;
        report << QStringLiteral("Номер-") + record.number + QStringLiteral(" Cумма- ") + AmountText(record.amount) +
                      QStringLiteral(" Валюта- ") + record.currency + QStringLiteral(" код автор.- ") + record.authCode;
    }
    report << CountLine(int(file.records.size()), loaded);
    // The percent ends as it began; going through 0 makes the second call a real change of value
    // whenever the percent is not 0.
    const double percent = doc->BankCom();
    doc->SetBankCom(0);
    doc->SetBankCom(percent);
    return report;
}

QStringList LoadEripStatement(TpdFinMoneyDoc2CrCheck *doc, const QString &fileName, const QByteArray &data)
{
    const QStringList lines = CardStatements::TextLines(data);
    if (lines.isEmpty())
        return {};
    const QStringList header = lines.constFirst().split(QLatin1Char('^'));
    // A header too short for this field yields empty text instead of an index error. Without a
    // valid date the document keeps its wire date, which the lines below then take.
    const QDate wire = CardStatements::EripFieldDate(header.value(10));
    if (wire.isValid())
        doc->SetDatWire(TDateTime::fromDate(wire));
    const QString code = header.value(11).trimmed();
    QString fileCurrency;
    TObjectID fileCurrencyId;
    {
        // The list lives only inside this block, so the currency's code and id are copied out
        // before it ends.
        TFWPtr<TPDList> list(ListBySQLFile<TPDList>(doc->GetSession(), TpdCurrency::Class(),
                                                    QStringLiteral("CreateByDigitalKod"),
                                                    {{QStringLiteral("DIGKOD"), code}}, true));
        if (list->GetCount() == 0)
            throw Exception(QStringLiteral("Валюта с цифровым кодом ") + code + QStringLiteral(" не найдена!"));
        auto *currency = static_cast<TpdCurrency *>(list->GetItem(0));
        fileCurrency = currency->Kod();
        fileCurrencyId = currency->GetID();
    }
    if (fileCurrencyId != doc->CurrencyId()) {
        const QString docCurrency = doc->CurrencyId().isNull() ? QString() : doc->Currency()->Kod();
        throw Exception(QStringLiteral("Валюта документа ") + docCurrency +
                        QStringLiteral("не совпадает с валютой выписки ") + fileCurrency);
    }
    QStringList report{LoadCaption + fileName};
    const QDate day = doc->Dat().date();
    int counted = 0;
    int loaded = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char('^'));
        // Records of other days are passed over without an error and stay out of both counts,
        // unlike the BPS total.
        if (CardStatements::EripFieldDate(fields.value(9)) != day)
            continue;
        ++counted;
        // Checked before the at() calls below, which need the fields to exist. The number in the
        // message starts at 1 with the header, so i = 4 is reported as 5.
        if (fields.size() < 16)
            throw Exception(QStringLiteral("Неполная запись в строке ") + QString::number(i + 1) +
                            QStringLiteral(" реестра ЕРИП"));
        const double amount = CardStatements::ParseAmount(fields.at(6));
        const double credited = CardStatements::ParseAmount(fields.at(8));
        TpdFinMoneyLine2Org *line = AppendLine(doc);
        line->SetDat(doc->DatWire());
        line->SetCurrencyId(doc->CurrencyId());
        line->SetInfo(fields.at(2).trimmed());
        // With 100 paid and 98.5 credited, the line gets 100 in, 98.5 as PSumOst and 1.5 as the
        // bank's share, a sum and not a rate. The document's sum grows by the full 100.
        line->SetPsumIn(amount);
        line->SetPSumOst(credited);
        line->SetPsumBankPercent(amount - credited);
        doc->SetPsum(doc->Psum() + amount);
        PostLine(doc, line);
        ++loaded;
        // The report shows the credited field, so its figures can add up to less than what the
        // document's sum gained.
        report << QStringLiteral("Номер-") + fields.at(2).trimmed() + QStringLiteral(" Cумма- ") +
                      fields.at(8).trimmed() + QStringLiteral(" Валюта- ") + code;
    }
    report << CountLine(counted, loaded);
    report << QStringLiteral("Дата совершения операций ") + DateToStr(doc->Dat());
    report << QStringLiteral("Дата перечисления средств ") + DateToStr(doc->DatWire());
    return report;
}

#include "cardpay/fin_card_processes.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "moneydoc/fin_money_doc_tree.h"

namespace {

struct TCardProcess
{
    const char *kod;
    const char *name;
};

constexpr int MoneyOperationsNode = 12085;

constexpr TCardProcess CardProcesses[] = {
    {"FIN_MD_CARD_BPS", "Выписка БПС интернет"},
    {"FIN_MD_CARD_BPS_CC", "Выписка БПС СС"},
    {"FIN_MD_CARD_ERIP", "Выписка Ерип"},
    {"FIN_MD_CARD_WEBPAY", "Выписка Web Pay"},
};

// Negative identifiers of the node's range, after those of the node's own
// processes, so that they never meet the ones the program hands out.
QString CardProcessRows()
{
    QString sql;
    qint64 id = -(qint64(MoneyOperationsNode) * 100 + 21);
    for (const TCardProcess &p : CardProcesses)
        sql += JournalProcessSQL(id--, MoneyOperationsNode, p.kod, p.name, "TpdFinMoneyDoc2CrCheck",
                                 "TFormFinMoneyDoc3OrgDlgCrCheck");
    return sql;
}

} // namespace

QStringList CardPaymentProcessCodes()
{
    QStringList codes;
    for (const TCardProcess &p : CardProcesses)
        codes << QString::fromLatin1(p.kod);
    return codes;
}

void RegisterCardPaymentProcesses()
{
    RegisterSchemaScript(QStringLiteral("finance_forms.cardpay.processes"), FinanceDocumentsDataOrder,
                         CardProcessRows());
}

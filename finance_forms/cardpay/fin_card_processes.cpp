#include "cardpay/fin_card_processes.h"

#include "db/db_schema.h"
#include "finance_schema.h"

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
    for (const TCardProcess &p : CardProcesses) {
        const QString kod = QString::fromLatin1(p.kod);
        sql += QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, '%2', 0, 0, 0);\n")
                   .arg(id)
                   .arg(kod);
        sql += QStringLiteral("INSERT INTO flow_process_in (id, kod, name, pd_class, form, sequences_id, tree_id, "
                              "tree_num) VALUES (%1, '%2', '%3', 'TpdFinMoneyDoc2CrCheck', "
                              "'TFormFinMoneyDoc3OrgDlgCrCheck', %1, %4, %5);\n")
                   .arg(id)
                   .arg(kod, QString::fromUtf8(p.name))
                   .arg(-qint64(MoneyOperationsNode))
                   .arg(MoneyOperationsNode);
        --id;
    }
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

/*
 * Builds the SQL that gives a new database its money-document journals. Two constant tables
 * describe the processes of nodes 12085 and 12059; ProcessRows turns each entry into a number
 * sequence and a process row through JournalProcessSQL. RegisterMoneyDocTree joins these rows to
 * the inserts of four tree nodes and registers the result as one schema script.
 * MoneyJournalProcessCodes reads the same tables, so the codes it reports match those the script
 * inserts.
 */
#include "db/db_schema.h"
#include "finance_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "shell_session.h"

namespace {

// Filled by position in the tables below, so the order of the fields must not change. The class
// and card are plain text that the compiler does not check: a misspelt name shows up only when the
// program uses the row.
struct TJournalProcess
{
    const char *kod;
    const char *name;
    const char *pdClass;
    const char *card;
};

// "Денежные операции": one process for each kind of document it offers.
constexpr TJournalProcess MoneyOperations[] = {
    {"FIN_MD_ORG_IN", "Поступление по расчетам", "TpdFinMoneyDoc2", "TFormFinMoneyDoc2OrgDlg"},
    {"FIN_MD_ORG_OUT", "Выбытие по расчетам", "TpdFinMoneyDoc2Out", "TFormFinMoneyDoc2OrgDlg"},
    {"FIN_MD_BANK", "Разноска банковской выписки", "TpdFinMoneyDoc2Bank", "TFormFinMoneyDoc2BankDlg"},
    {"FIN_MD_BANK_OUT", "Движение по расчетному счету", "TpdFinMoneyDoc2BankCredit", "TFormFinMoneyDoc2OrgBankDlg"},
    {"FIN_MD_CRCHECK", "Разноска по номерам кредитных карт", "TpdFinMoneyDoc2CrCheck",
     "TFormFinMoneyDoc3OrgDlgCrCheck"},
    {"FIN_MD_ASSIST", "Разноска ассист", "TpdFinMoneyDoc2Assist", "TFormFinMoneyDoc3OrgDlgCrCheck"},
    {"FIN_MD_TRANSFER", "Переброска денег", "TpdFinMoneyDoc2Transfer", "TFormFinMoneyDoc2DlgTransfer"},
};

// "Движение наличных денежных средств": incoming and outgoing cash orders.
constexpr TJournalProcess CashMoves[] = {
    {"FIN_MD_CASH_IN", "Приходный кассовый ордер", "TpdFinMoneyDoc2", "TFormFinMoneyDoc2CashOrgDlg"},
    {"FIN_MD_CASH_OUT", "Расходный кассовый ордер", "TpdFinMoneyDoc2Out", "TFormFinMoneyDoc2CashOrgDlg"},
};

// Quotes a text for SQL and doubles the quotes inside it: O'K becomes 'O''K'. The source is read
// as UTF-8 because the names are Cyrillic.
QString Literal(const char *text)
{
    return QLatin1Char('\'') + QString::fromUtf8(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The processes of a journal's node, each numbered by a sequence of its
// own. Rows of a new database take negative identifiers derived from the
// node number, so that they never meet the ones the program hands out; the
// sequences' rows are their reserving rows.
template<size_t N>
QString ProcessRows(int treeNum, const TJournalProcess (&processes)[N])
{
    QString sql;
    for (size_t i = 0; i < N; ++i) {
        const TJournalProcess &p = processes[i];
        // The identifier comes from the entry's position: node 12085 gets -1208501 to -1208507,
        // node 12059 gets -1205901 and -1205902. Inserting or reordering entries therefore
        // renumbers those after them, so new ones go at the end. Up to 100 entries fit before the
        // range of the next node number begins.
        sql += JournalProcessSQL(-(qint64(treeNum) * 100 + qint64(i) + 1), treeNum, p.kod, p.name, p.pdClass, p.card);
    }
    return sql;
}

} // namespace

QString JournalProcessSQL(qint64 id, int treeNum, const char *kod, const char *name, const char *pdClass,
                          const char *card)
{
    // The sequence goes in first because the process row below refers to it; both use %1, the same
    // identifier.
    return QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, %2, 0, 0, 0);\n")
               .arg(id)
               .arg(Literal(kod)) +
           QStringLiteral("INSERT INTO flow_process_in (id, kod, name, pd_class, form, sequences_id, tree_id, "
                          "tree_num) VALUES (%1, %2, %3, %4, %5, %1, %6, %7);\n")
               .arg(id)
               .arg(Literal(kod), Literal(name), Literal(pdClass), Literal(card))
               .arg(-qint64(treeNum))
               .arg(treeNum);
}

// A node without processes of its own, such as 12089 or 12060, gives an empty list.
QStringList MoneyJournalProcessCodes(int treeNum)
{
    QStringList codes;
    if (treeNum == 12085)
        for (const TJournalProcess &p : MoneyOperations)
            codes << QString::fromLatin1(p.kod);
    if (treeNum == 12059)
        for (const TJournalProcess &p : CashMoves)
            codes << QString::fromLatin1(p.kod);
    return codes;
}

void RegisterMoneyDocTree()
{
    const QString library = QString::fromLatin1(FinanceLibrary);
    // The nodes are inserted before the processes, whose tree_id is the negated node number, for
    // example -12085 for node 12085.
    RegisterSchemaScript(QStringLiteral("finance.moneydoc.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-12085, FinanceFolderID, QStringLiteral("Денежные операции"), library,
                                           QStringLiteral("TFormFinMoneyDocAll"), 12085, 85) +
                             TreeNodeInsertSQL(-12059, FinanceFolderID,
                                               QStringLiteral("Движение наличных денежных средств"), library,
                                               QStringLiteral("TFormFinMoneyDoc2Mol"), 12059, 59) +
                             TreeNodeInsertSQL(-12089, FinanceFolderID, QStringLiteral("Список платежей по операциям"),
                                               library, QStringLiteral("TFormFinMoneyLine2Org"), 12089, 89) +
                             TreeNodeInsertSQL(-12060, FinanceFolderID, QStringLiteral("Линии банковской выписки"),
                                               library, QStringLiteral("TFormFinMoneyDocContract"), 12060, 60) +
                             ProcessRows(12085, MoneyOperations) + ProcessRows(12059, CashMoves));
}

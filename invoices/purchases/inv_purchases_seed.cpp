/*
 * Builds one SQL string that seeds the task-tree nodes, business processes and print entries of
 * this module. Two constant tables hold the data, and PurchasesSeedSQL turns each entry into
 * statements, nodes first because the processes refer to them by number.
 */
#include "purchases/inv_purchases_seed.h"

#include "db/db_sqltext.h"
#include "finance_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "nsi/ref_nsi_books.h"
#include "print/fin_doc_print.h"
#include "purchases/inv_book_purch_xml.h"
#include "shell_session.h"

namespace {

const char PurchLibrary[] = "invoices";

struct TPurchNodeSeed
{
    int num;
    const char *name;
    const char *form;
};

// The last two nodes are print forms and have no process of their own below.
constexpr TPurchNodeSeed PurchNodes[] = {
    {12065, "Книга покупок", "TFormFinEntBookPurchases"},
    {12053, "Доверенность", "TFormFinDoverDoc"},
    {12056, "Командировочные удостоверения", "TFormFinKomandirovkaDoc"},
    {12067, "Печать доверенности", "TFormRepFinDover"},
    {12072, "Печать командировочного удостоверения", "TFormRepFinKomandirovka"},
};

struct TPurchProcessSeed
{
    qint64 id;
    int node;
    const char *kod;
    const char *name;
    const char *pdClass;
    const char *card;
    const char *printCaption;
    const char *printForm;
};

// Each ID is the negated node number followed by 01, so node 12065 gives -1206501. A new entry
// needs an ID not used by another.
constexpr TPurchProcessSeed PurchProcesses[] = {
    {-1206501, 12065, BookPurchasesProcessKod, "Книга покупок", "TpdFinEntBookPurchasesDoc",
     "TFormFinEntBookPurchasesDlg", "Книга покупок", "TFormRepFinBookPurchases"},
    {-1205301, 12053, DoverProcessKod, "Доверенность", "TpdFinDoverDoc", "TFormFinDoverDocDlg", "Доверенность",
     "TFormRepFinDover"},
    {-1205601, 12056, KomandirovkaProcessKod, "Командировочное удостоверение", "TpdFinKomandirovkaDoc",
     "TFormFinKomandirovkaDocDlg", "Командировочное удостоверение", "TFormRepFinKomandirovka"},
};

} // namespace

QString PurchasesSeedSQL()
{
    QString sql;
    // The node's ID is its negated number and the last argument its final three digits: 12065
    // gives -12065 and 65. Captions are decoded as UTF-8 because they are Cyrillic.
    for (const TPurchNodeSeed &node : PurchNodes)
        sql += TreeNodeInsertSQL(-node.num, FinanceFolderID, QString::fromUtf8(node.name),
                                 QString::fromLatin1(PurchLibrary), QString::fromLatin1(node.form), node.num,
                                 node.num % 1000);
    for (const TPurchProcessSeed &p : PurchProcesses) {
        sql += JournalProcessSQL(p.id, p.node, p.kod, p.name, p.pdClass, p.card);
        // The print entry finds its process by the ID just inserted, so it must follow it. The
        // report file is named after the form, as in TFormRepFinDover.frf.
        sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(p.id), QString::fromUtf8(p.printCaption),
                                 QString::fromLatin1(p.printForm),
                                 QString::fromLatin1(p.printForm) + QStringLiteral(".frf"));
    }
    return sql;
}

#include "seed/inv_seed.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "invoices_schema.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "nsi/ref_nsi_books.h"
#include "print/fin_doc_print.h"
#include "db/db_sqltext.h"
#include "shell_session.h"

namespace {

const char Library[] = "invoices";
constexpr qint64 InvoicesTaskID = -1201801;

struct TNodeSeed
{
    int num;
    const char *name;
    const char *form;
};

// The journals, the lists and the printed forms the tree opens. The printed
// proforma is reached from its print entries: its number already names the
// balance report's node.
constexpr TNodeSeed Nodes[] = {
    {12018, "Счета-фактуры", "TFormAccount"}, {12062, "Проформа", "TFormFinProforma"},
    {12083, "Типы цен", "TFormFinTypeCost"},  {12080, "Расценки за услуги", "TFormFinUslugiCost"},
    {12043, "Счета", "TFormAccountReport"},   {12064, "Печать исполнительного счета", "TFormRepFinAccount"},
};

// The books the rate list and the issued invoice's lines pick from by their
// numbers: the price types, and the rendered services under the number the
// invoice card names them by.
constexpr TNodeSeed PickedBooks[] = {
    {12033, "Типы цен", "TFormFinTypeCost"},
    {12084, "Оказанные услуги", "TFormFinUslugi"},
};

struct TProcessSeed
{
    qint64 id;
    int node;
    const char *kod;
    const char *name;
    const char *pdClass;
    const char *card;
    const char *closeProc;
    const char *openProc;
    const char *printCaption;
    const char *printForm;
};

constexpr TProcessSeed Processes[] = {
    {-1201801, 12018, AccountInProcessKod, "Счет поставщика", "TpdFinAccountBy", "TFormAccountDlg", "CloseEntAccount",
     "OpenEntAccount", "Печать исполнительного счета", "-TFormRepFinAccount"},
    {-1201802, 12018, AccountOutProcessKod, "Счет клиенту", "TpdFinAccountSale", "TFormAccountSaleDlg",
     "CloseAccountSale", "OpenEntAccount", "Счет", "TFormAccountReport"},
    {-1206201, 12062, ProformaProcessKod, "Проформа", "TpdFinProforma", "TFormFinProformaDlg", "CloseProforma",
     "OpenProforma", "Проформа", "TFormRepProforma"},
};

} // namespace

QString ProcessEntrySQL(qint64 processId, int kind, const char *name, const char *proc, const QString &nextKod)
{
    return QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, in_ext, "
                          "kod_next_process, Disable) VALUES (%1, %2, %3, %4, %5, %6, %7, 0);\n")
        .arg(processId * 100 - int(kind))
        .arg(processId)
        .arg(SQLQuoted(QString::fromUtf8(name)), SQLQuoted(QString::fromLatin1(proc)))
        .arg(int(kind))
        .arg(nextKod.isEmpty() ? 0 : 1)
        .arg(nextKod.isEmpty() ? QStringLiteral("null") : SQLQuoted(nextKod));
}

QString InvoicesSeedSQL()
{
    QString sql;
    for (const TNodeSeed &node : Nodes)
        sql += TreeNodeInsertSQL(-node.num, FinanceFolderID, QString::fromUtf8(node.name), QString::fromLatin1(Library),
                                 QString::fromLatin1(node.form), node.num, node.num % 1000);
    for (const TNodeSeed &node : PickedBooks)
        sql +=
            TreeNodeInsertSQL(-node.num, ReferenceBooksFolderID, QString::fromUtf8(node.name),
                              QString::fromLatin1(Library), QString::fromLatin1(node.form), node.num, node.num % 1000);
    // Debt control books the invoices' records under the task of their processes.
    sql += QStringLiteral("INSERT INTO task (task_id, kod, name) VALUES (%1, '12018', 'Счета');\n").arg(InvoicesTaskID);
    for (const TProcessSeed &p : Processes) {
        sql += JournalProcessSQL(p.id, p.node, p.kod, p.name, p.pdClass, p.card);
        sql += QStringLiteral("UPDATE flow_process_in SET task_id = %1 WHERE id = %2;\n").arg(InvoicesTaskID).arg(p.id);
        sql += ProcessEntrySQL(p.id, fekClose, p.name, p.closeProc);
        sql += ProcessEntrySQL(p.id, fekOpen, p.name, p.openProc);
        // A form registered as a form only is named by its class ("-<class>").
        const QString form = QString::fromLatin1(p.printForm);
        const QString file = (form.startsWith(QLatin1Char('-')) ? form.mid(1) : form) + QStringLiteral(".frf");
        sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(p.id), QString::fromUtf8(p.printCaption),
                                 form, file);
    }
    // Closing a proforma makes the issued invoice of it.
    sql += ProcessEntrySQL(-1206201, fekExport, "Создание счета из проформы", "ExportAccountSaleFromProforma",
                           QString::fromLatin1(AccountOutProcessKod));
    return sql;
}

void RegisterInvoicesSeed()
{
    RegisterSchemaScript(QStringLiteral("invoices.seed"), InvoicesDataOrder, InvoicesSeedSQL());
}

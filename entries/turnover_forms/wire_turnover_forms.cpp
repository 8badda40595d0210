/*
 * Keeps one table of the turnover report forms and derives from it their registration, their
 * removal and the script that adds their task-tree nodes. Registration passes over classes that
 * are already known, so a repeated call does not register a form twice. A form added to the table
 * is picked up by all three.
 */
#include "turnover_forms/wire_turnover_forms.h"

#include "db/db_schema.h"
#include "entries_schema.h"
#include "form_registry.h"
#include "shell_session.h"
#include "turnover_forms/wire_analyse_forms.h"
#include "turnover_forms/wire_journal_order_form.h"
#include "turnover_forms/wire_journal_order_int.h"

namespace {

struct TReportNode
{
    const TReportFormClass &form;
    int num;
    const char *caption;
};

const TReportNode ReportNodes[] = {
    {TFormWireRepJournalOrder::Class(), TFormWireRepJournalOrder::GetTreeID(), "Журнал-ордер"},
    {TFormWireRepJournalOrderDat::Class(), TFormWireRepJournalOrderDat::GetTreeID(), "Журнал-ордер по датам"},
    {TFormRepWireAnalyse::Class(), TFormRepWireAnalyse::GetTreeID(), "Анализ счета"},
    {TFormRepWireAnalyseDat::Class(), TFormRepWireAnalyseDat::GetTreeID(), "Анализ счета по датам"},
    {TFormRepWireCard::Class(), TFormRepWireCard::GetTreeID(), "Карточка счета"},
    {TWireReportJournalOrderInt::Class(), TWireReportJournalOrderInt::GetTreeID(), "Журнал-ордер"},
};

// The report nodes of a new database, in the entries folder.
QString ReportNodeRows()
{
    QString sql;
    int order = 50;
    // The tree number serves twice, negated in the first argument and as it stands further on. The
    // first row gives -51083 with order 50 and the second -51084 with order 51, so moving a row in
    // the table changes the order of the nodes.
    for (const TReportNode &node : ReportNodes)
        sql += TreeNodeInsertSQL(-node.num, EntriesFolderID, QString::fromUtf8(node.caption),
                                 QString::fromLatin1(EntriesLibrary), node.form.ClassName(), node.num, order++);
    return sql;
}

} // namespace

void RegisterWireTurnoverForms()
{
    for (const TReportNode &node : ReportNodes) {
        // The two registries are checked separately, since a class may already be in one and not
        // in the other.
        if (!FindReportForm(node.form.ClassName()))
            RegisterFlowReportForm(node.form, QString::fromUtf8(node.caption));
        // Their task-tree nodes open them by the form registry.
        if (!FindFormClass(node.form.ClassName()))
            RegisterFormClass(node.form, QString::fromUtf8(node.caption));
    }
    RegisterSchemaScript(QStringLiteral("entries.turnover.tree"), EntriesDataOrder + 20, ReportNodeRows());
}

void UnregisterWireTurnoverForms()
{
    for (const TReportNode &node : ReportNodes) {
        ReportFormRegistry().Unregister(node.form, true);
        UnRegisterFormClass(node.form);
    }
}

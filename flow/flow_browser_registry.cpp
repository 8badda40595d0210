/*
 * Answers the shell's questions about registered procedures and stored processes, through one
 * adapter object installed at start-up. Procedure lists come from the factories in memory, while
 * process data is read from the database through the session the caller passes. Text gathered from
 * processes is trimmed and upper-cased, so callers must compare with upper-case text.
 */
#include "flow_module.h"

#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "fw_ptr.h"
#include "shell_session.h"
#include "shell_flow_registry.h"

namespace {

// F is a factory whose Names() and Item() share one index, and every name needs an item, because
// the pointer is read without a check.
template<class F>
QList<TKorvelProcEntry> EntriesOf()
{
    QList<TKorvelProcEntry> entries;
    const F *factory = F::Instance();
    for (int i = 0; i < factory->Names().size(); ++i) {
        const TFlowItem *item = factory->Item(i);
        entries.append({factory->Names().at(i), item->Caption, item->PDClass, item->Revision});
    }
    return entries;
}

// The engine's registries and processes as the shell's browsers read them.
class TFlowBrowserRegistry : public IKorvelFlowRegistry
{
public:
    QList<TKorvelProcEntry> Procedures(int kind) override
    {
        switch (kind) {
        case fekExport: return EntriesOf<TFlowExportFactory>();
        case fekOpen: return EntriesOf<TFlowOpenFactory>();
        case fekClose: return EntriesOf<TFlowCloseFactory>();
        case fekImport: return EntriesOf<TFlowImportFactory>();
        case fekCreate: return EntriesOf<TFlowCreateFactory>();
        case fekCheck: return EntriesOf<TFlowCheckFactory>();
        case fekUpdateDoc: return EntriesOf<TFlowUpdateDocFactory>();
        default: return {};
        }
    }

    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    QString DataFormPDClass(const QString &formClassName) override { return ::DataFormPDClass(formClassName); }

    QSet<QString> ProcessForms(TDMSession *session) override
    {
        return ProcessValues(session, [](TpdProcessIn *process) { return process->Form(); });
    }

    QSet<QString> ProcessDocClasses(TDMSession *session) override
    {
        return ProcessValues(session, [](TpdProcessIn *process) { return process->PDSClass(); });
    }

    // One name used under two kinds gives two pairs. Unlike in ProcessValues, a blank name is
    // kept.
    QSet<QPair<QString, int>> ProcessEntries(TDMSession *session) override
    {
        QSet<QPair<QString, int>> entries;
        TFWPtr<TpdProcessOutList> list(TPDList::CreateAll<TpdProcessOutList>(session, &TpdProcessOut::Class()));
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdProcessOut *entry = list->Item(i);
            entries.insert({entry->ProcExport().trimmed().toUpper(), entry->Kind()});
        }
        return entries;
    }

private:
    // " Doc1 " and "DOC1" both become "DOC1" and give one value; blank text is dropped.
    template<class Value>
    static QSet<QString> ProcessValues(TDMSession *session, Value value)
    {
        QSet<QString> values;
        TFWPtr<TpdProcessInList> list(TPDList::CreateAll<TpdProcessInList>(session, &TpdProcessIn::Class()));
        for (int i = 0; i < list->GetCount(); ++i) {
            const QString text = value(list->Item(i)).trimmed();
            if (!text.isEmpty())
                values.insert(text.toUpper());
        }
        return values;
    }
};

} // namespace

void InstallFlowBrowserRegistry()
{
    // Static because the shell is handed a bare pointer, which must stay valid after this function
    // returns.
    static TFlowBrowserRegistry registry;
    SetKorvelFlowRegistry(&registry);
}

#include "flow_forms_ui.h"

#include "flow_process_entries.h"
#include "form_dialogs.h"
#include "form_progress.h"

bool TFlowFormsUI::PickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked)
{
    Q_UNUSED(doc);
    return PickManualExportsWithDialog(processInID, picked);
}

void TFlowFormsUI::ShowCheckMessage(const QString &text)
{
    FormMessage(QStringLiteral("Проверка документа"), text, TMsgKind::Warning);
}

void InstallFlowFormsUI()
{
    static TFlowFormsUI ui;
    if (!FlowUI())
        SetFlowUI(&ui);
}

void TFlowFormsUI::ShowWaitWindow()
{
    ShowWaitForm();
}

void TFlowFormsUI::HideWaitWindow()
{
    HideWaitForm();
}

/*
 * Passes the engine's questions and notices on to the form dialogs, so the engine needs only the
 * IFlowUI interface. The methods are thin forwards that keep no state of their own, and the
 * session they hand on comes from the object or argument they were given.
 */
#include "flow_forms_ui.h"

#include "document/flow_pd_doc.h"
#include "pattern/flow_pattern_forms.h"
#include "pattern/flow_pd_pattern.h"
#include "process/flow_process_entries.h"
#include "form_dialogs.h"
#include "form_progress.h"
#include "reference_pickers.h"

bool TFlowFormsUI::PickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked)
{
    return PickManualExportsWithDialog(doc->GetSession(), processInID, picked);
}

void TFlowFormsUI::ShowCheckMessage(const QString &text)
{
    FormMessage(QStringLiteral("Проверка документа"), text, TMsgKind::Warning);
}

bool TFlowFormsUI::PickPatternObject(TpdFlowObject *condition, const QList<TObjectID> &patternObjectIDs,
                                     TObjectID &picked)
{
    return PickOfferedPatternObject(condition->GetSession(), patternObjectIDs, picked);
}

void InstallFlowFormsUI()
{
    // Static because SetFlowUI receives its address; an interface set earlier stays in place.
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

void TFlowFormsUI::OpenOwnOrgCard(TDMSession *session, TObjectID orgID)
{
    EditObjectByDialogName(session, 6001, QStringLiteral("TFormOrgDlg"), orgID);
}

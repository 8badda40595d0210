/*
 * Keeps one process-wide pointer to the installed interface and forwards the engine's questions
 * and notices to it. Every forwarding function reads the pointer anew, so an installation or
 * removal takes effect with the next call.
 */
#include "model/flow_ui.h"

#include "fw_services.h"

namespace {
IFlowUI *&Installed()
{
    static IFlowUI *ui = nullptr;
    return ui;
}
} // namespace

void SetFlowUI(IFlowUI *ui)
{
    Installed() = ui;
}

IFlowUI *FlowUI()
{
    return Installed();
}

bool FlowPickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked)
{
    // Emptied before the interface is looked up: with none installed the caller gets false and an
    // empty list, not its old contents.
    picked.clear();
    IFlowUI *ui = FlowUI();
    return ui && ui->PickManualExports(doc, processInID, picked);
}

bool FlowPickPatternObject(TpdFlowObject *condition, const QList<TObjectID> &patternObjectIDs, TObjectID &picked)
{
    picked = TObjectID();
    IFlowUI *ui = FlowUI();
    return ui && ui->PickPatternObject(condition, patternObjectIDs, picked);
}

void FlowShowCheckMessage(const QString &text)
{
    if (IFlowUI *ui = FlowUI())
        ui->ShowCheckMessage(text);
    else
        ShowMsg(text);
}

void FlowShowWaitWindow()
{
    if (IFlowUI *ui = FlowUI())
        ui->ShowWaitWindow();
}

void FlowHideWaitWindow()
{
    if (IFlowUI *ui = FlowUI())
        ui->HideWaitWindow();
}

void FlowOpenOwnOrgCard(TDMSession *session, TObjectID orgID)
{
    if (IFlowUI *ui = FlowUI())
        ui->OpenOwnOrgCard(session, orgID);
}

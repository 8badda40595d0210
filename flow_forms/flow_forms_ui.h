#pragma once

// What the engine asks of the user, answered by the forms: the choice of
// the manual exports to queue, the message of the document check, the
// wait window of long runs and the own organisation's card.

#include "model/flow_ui.h"

class TFlowFormsUI : public IFlowUI
{
public:
    bool PickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked) override;
    void ShowCheckMessage(const QString &text) override;
    // The offered pattern objects in book No. 7706.
    bool PickPatternObject(TpdFlowObject *condition, const QList<TObjectID> &patternObjectIDs,
                           TObjectID &picked) override;
    void ShowWaitWindow() override;
    void HideWaitWindow() override;
    // The dialog "TFormOrgDlg" of book 6001.
    void OpenOwnOrgCard(TDMSession *session, TObjectID orgID) override;
};

// The one instance the module installs when it starts (unless another is installed).
void InstallFlowFormsUI();

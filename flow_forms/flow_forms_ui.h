#pragma once

// What the engine asks of the user, answered by the forms: the choice of
// the manual exports to queue, the message of the document check and the
// wait window of long runs.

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
};

// The one instance the module installs when it starts (unless another is installed).
void InstallFlowFormsUI();

#pragma once

// What the engine asks of the user goes through one interface, installed by
// the module's forms when they start and by tests with scripted answers.
// Without one (a console run, a bare test) a pick counts as cancelled and a
// message goes to ShowMsg. Background procedures never come here.

#include "fw_errors.h"
#include "fw_types.h"

#include <QList>
#include <QString>

class TDMSession;
class TpdFlowDoc;
class TpdFlowObject;

// A cancelled choice of the document operation; ends it silently.
class TFlowCancelException : public Exception
{
public:
    TFlowCancelException() : Exception(QString()) {}
};

class IFlowUI
{
public:
    virtual ~IFlowUI() = default;
    // The manual outgoing entries of the process to queue for the document
    // (the selection list of outgoing entries, several rows); false when the
    // user cancels.
    virtual bool PickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked) = 0;
    // The result of the document-check script.
    virtual void ShowCheckMessage(const QString &text) = 0;
    // The next step after a condition object: one of the pattern objects
    // (the selection list of pattern objects, reference book No. 7706,
    // restricted to those identifiers); false when the user cancels, and
    // for an implementation that offers no such pick.
    virtual bool PickPatternObject(TpdFlowObject *condition, const QList<TObjectID> &patternObjectIDs,
                                   TObjectID &picked)
    {
        Q_UNUSED(condition);
        Q_UNUSED(patternObjectIDs);
        Q_UNUSED(picked);
        return false;
    }
    // The wait window of a long run (the export-queue run); the calls nest.
    virtual void ShowWaitWindow() {}
    virtual void HideWaitWindow() {}
    // The card of the user's own organisation, opened at his first start.
    virtual void OpenOwnOrgCard(TDMSession *session, TObjectID orgID)
    {
        Q_UNUSED(session);
        Q_UNUSED(orgID);
    }
};

// Installs the implementation (not owned); null removes it.
void SetFlowUI(IFlowUI *ui);
IFlowUI *FlowUI();

// The pick through the installed interface; false (cancelled) without one.
bool FlowPickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked);
// The pick through the installed interface; false (cancelled) without one.
bool FlowPickPatternObject(TpdFlowObject *condition, const QList<TObjectID> &patternObjectIDs, TObjectID &picked);
// The wait window through the installed interface; nothing without one.
void FlowShowWaitWindow();
void FlowHideWaitWindow();
// The card through the installed interface; nothing without one.
void FlowOpenOwnOrgCard(TDMSession *session, TObjectID orgID);
// The message through the installed interface, else ShowMsg.
void FlowShowCheckMessage(const QString &text);

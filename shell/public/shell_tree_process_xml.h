#pragma once

// The document-flow engine's part of the task-tree node files: the business
// processes of a node, written with it and read back.

#include "fw_types.h"

#include <functional>

class TDMSession;
class TXmlNode;

// The business processes bound to nodes live in the document-flow engine,
// which sets these while it runs; without them nodes travel without their
// processes.
struct TTreeProcessXmlHooks
{
    // Adds one "process" element under treeElement for each process of the
    // node, in list order.
    std::function<void(TDMSession *session, TObjectID nodeId, const TXmlNode &treeElement)> WriteProcesses;
    // Stores the process of one "process" element bound to the node.
    std::function<void(TDMSession *session, const TXmlNode &processElement, TObjectID nodeId)> ReadProcess;
};
TTreeProcessXmlHooks &TreeProcessXmlHooks();

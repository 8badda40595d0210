#pragma once

// Task-tree nodes as an XML document: a root "root" holding one "tree"
// element per exported node, each with its values, its business processes
// and its children, recursively. Administrators carry node sets between
// databases with it (files, or a document at the node's synchronisation
// address).

#include "fw_types.h"
#include "xml/fw_xml.h"
#include "../public/shell_tree_process_xml.h"

#include <QString>

#include <functional>

class TDMSession;
class TpdTree;

// The filter of the node file dialogs.
extern const QString TreeXmlFileFilter; // "Файлы XML (*.xml)|*.xml"

// The chosen name with ".xml" appended unless it already contains ".xml" in
// any case ("nodes.XML" stays as it is).
QString TreeXmlFileName(const QString &chosen);

// Adds a "tree" element for the node under parent: the fourteen values, the
// node's processes, then every child (depth + 1), recursively.
void WriteNodeXml(const TXmlNode &parent, TpdTree *node, int depth);
// A new document with the node written under its root.
TXmlNode NodeXmlDocument(TpdTree *node);

// The record state of a node number with that code (none when there is none
// or the code is empty), looked up outside the work transaction where a
// second session exists.
TObjectID FindTreeConditionId(TDMSession *session, int treeNum, const QString &code);

// Where the nodes read come from. Nodes of a web address are outside input:
// a non-empty FilterSQL (which list conditions take over) stays only when
// confirmFilterSQL, shown it, agrees; otherwise it is left empty.
struct TNodeXmlSource
{
    bool outside = false;
    std::function<bool(const QString &nodeName, const QString &filterSQL)> confirmFilterSQL;
};

// Stores every "tree" child of element in session as a child of parentId,
// with its processes and, recursively, its children. Answers the identifier
// of the last top-level node stored (none when there was none). Saves in the
// session's open transaction; the caller commits.
TObjectID ReadNodeXml(TDMSession *session, const TXmlNode &element, TObjectID parentId,
                      const TNodeXmlSource &source = {});

// Reads a whole node document under parentId and commits; a document that
// does not parse, or any failure while storing, rolls back everything stored
// and raises. Answers the last top-level node stored.
TObjectID ImportNodeXml(TDMSession *session, const QByteArray &data, TObjectID parentId,
                        const TNodeXmlSource &source = {});

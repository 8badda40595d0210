#pragma once

// The choice of one business process of a task-tree node for a new document.

#include "fw_types.h"

#include <QVariant>

#include <functional>

class TDMSession;
class TFormClass;
class TFormTreeNode;
class TpdProcessInList;

// Shows the candidates (two or more) and gives the chosen one's identifier;
// false when the user cancels. The forms' list is the default; tests script it.
using TProcessChoiceHook = std::function<bool(TpdProcessInList *candidates, TObjectID &processID)>;
void SetProcessChoiceHook(TProcessChoiceHook hook);

// The processes of the node the user may use, limited by extraCondition (a
// condition written by the program, never by a user): none is reported and
// gives false, one is taken without asking, several are offered. listNumber 1
// takes the service processes of filterValue's elements 1 to 4, 2 the one
// process whose identifier filterValue holds.
// Several candidates are offered in the modal selection of formClass (a
// process list), read-only and single, keyed by "id".
bool ChooseProcessIn(const TFormClass &formClass, TObjectID &processID, const QVariant &filterValue, int listNumber,
                     TDMSession *session, TFormTreeNode *node, const QString &extraCondition);
// The same with the process list "Бизнес процессы".
bool ChooseProcessIn(TObjectID &processID, const QVariant &filterValue, int listNumber, TDMSession *session,
                     TFormTreeNode *node, const QString &extraCondition);

// The processes the service-operation rules name: filterValue's element 1
// is the mode, elements 2 to 4 the blank form and the two operation types.
TpdProcessInList *CreateServiceProcesses(TDMSession *session, const QVariant &filterValue);

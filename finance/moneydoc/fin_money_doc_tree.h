#pragma once

// The task-tree nodes of the money-document journals and the payment-lines
// list in a new database, and one business process for each kind of
// document a journal offers (class, card and number sequence).

#include <QStringList>

// The codes of the processes a new database gives the journal's node.
QStringList MoneyJournalProcessCodes(int treeNum);
// The rows of one process of a new database under the journal's node, with
// its own number sequence of the same identifier and code.
QString JournalProcessSQL(qint64 id, int treeNum, const char *kod, const char *name, const char *pdClass,
                          const char *card);
void RegisterMoneyDocTree();

#pragma once

// Pieces the money-document cards share whatever their card base: the
// grid's columns and bands shown by field and caption, the grid's current
// line, the lines read again, the unallocated rest, chained exit handlers
// and the accounting controls a closed document keeps editable.

#include "fw_types.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TDMSession;
class TGridView;
class TListController;
class TqrbDBEdit;
class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

void ShowGridColumn(TGridView *grid, const QString &fieldName, bool visible);
void ShowGridBand(TGridView *grid, const QString &caption, bool visible);
// The sum column of the document's direction and the account column's
// caption ("К-т" for incoming, "Д-т" for outgoing).
void ShowDirectionColumns(TGridView *grid, bool incoming);
// The grid's current line (null without one).
TpdFinMoneyLine2Org *CurrentMoneyLine(TListController &lines);
// A line being edited is posted, the lines read again and the cursor put
// on locate.
void ReloadMoneyLines(TListController &lines, TObjectID locate);
// The rest once the lines changed, even when the head did not.
void RefreshUnallocatedRest(TpdFinMoneyDoc2 *doc);
// The editor's own exit handler, then after (even when the first ends in
// an abort, as an editor with nothing to refresh does).
void ChainEditorExit(TqrbDBEdit *editor, const std::function<void()> &after);
// Whether a document out of work keeps the named control editable: one of
// the accounting controls, or the lines' account column.
bool KeepsAccountingEditable(TpdFinMoneyDoc2 *doc, const QList<QWidget *> &accountingControls,
                             const QString &controlName);
double RoundTo5(double value);
// A new document's own organisation: that of the user's subdivision when it
// has one, else the session's own (nothing changes without either).
void GiveOwnOrganisation(TDMSession *session, TpdFinMoneyDoc2 *doc);

#pragma once

// The process-scheme editor: a modal editor in which the user draws a
// pattern's blocks (bound to process objects through the blocks' custom data)
// and the links between them, with a one-level copy buffer and an undo stack
// of whole saved charts. Also the two routines that keep the program's fields
// in a block's custom-data text.

#include "pattern/flow_chart.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>

class TFChartEditor2;
class TFEditObject2;
class QMenu;
struct TSelectParams;

// The custom-data text of a block: twelve fields numbered 0 to 11 separated by
// ";"; an empty text counts as eleven ";". Field 1 is the identifier of the
// process object, field 2 the task-tree node number.
QString GetDataField(const QString &text, int field);
QString SetDataField(const QString &text, int field, const QString &value);

// Edits the chart in the modal editor under the caption ("ExpressFlowChart
// Editor" when empty). True when the user confirmed: the chart then holds the
// edited drawing and its colour; otherwise it is untouched.
bool EditFlowChart(TDMSession *session, TFlowChart *chart, const QString &caption);

// The block dialog on a block of the chart; true when confirmed. Raises
// "Связные объекты не определены." or "Входящие объекты имеют разные ПД для
// связки." before it opens when the incoming blocks do not allow it.
bool EditBlockObject(TDMSession *session, TFlowChart *chart, TFlowBlock *block);

// What the editor asks of the user besides its own windows. Each hook may be
// empty, and then the editor uses the standard window. Tests answer them and
// put back exactly what was there before.
struct TFlowChartEditorHooks
{
    // Runs a modal dialog of the editor (the editor itself, the block
    // dialog, the link and union dialogs); the dialog's result code.
    std::function<int(QDialog *dialog)> ExecDialog;
    // The colour dialog; false when cancelled.
    std::function<bool(QColor &color)> PickColor;
    // The font dialog; false when cancelled.
    std::function<bool(QFont &font, QColor &color)> PickFont;
    // The process-object picker (reference book No. 1017); true when chosen,
    // with the identifier in params.KeyValue.
    std::function<bool(int bookNum, TSelectParams &params)> PickFlowObject;
    // The file names of "&Open" and "Save &As ..."; empty when cancelled.
    std::function<QString(bool save)> ChooseFile;
    // A message to the user.
    std::function<void(const QString &text)> ShowMessage;
    // A context menu at a global point (the tests look at it instead).
    std::function<void(QMenu *menu, const QPoint &globalPos)> PopupMenu;
};

TFlowChartEditorHooks &FlowChartEditorHooks();

// The undo stack: whole saved charts one after another in one byte array.
class TUndoManager
{
public:
    static constexpr int MaxLimit = 200;

    TUndoManager() = default;
    void SetChart(TFlowChart *chart) { m_chart = chart; }
    // The number of snapshots kept (1..200).
    void SetLimit(int limit);
    int Limit() const { return m_limit; }
    // Records the chart unless it equals the last snapshot; can-undo.
    bool SaveState();
    // Loads the snapshot before the last one and drops the last.
    void Undo();
    bool CanUndo() const { return m_canUndo; }
    int Count() const { return int(m_sizes.size()); }

private:
    TFlowChart *m_chart = nullptr;
    int m_limit = 10;
    bool m_canUndo = false;
    QByteArray m_stream;
    QList<int> m_sizes;
};

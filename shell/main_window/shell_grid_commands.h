#pragma once

// The "Таблица" toolbar of the main window: sorting, grouping, alignment,
// widths, column visibility, groups and the panels of the focused grid of
// the active list window. The older list forms (TFormBaseDBGrid) get every
// command; the card-grid list forms only those their grid has.

#include <QObject>
#include <QPointer>

class QAction;
class TFormBase;
class TGridView;
class TMainForm;

enum class TGridCommand
{
    SortAsc,
    SortDesc,
    Group,
    BestFit,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Customize,
    Hide,
    Expand,
    Collapse,
    GroupPanel,
    Footer,
    GroupFooters,
};

class TShellGridCommands : public QObject
{
    Q_OBJECT

public:
    explicit TShellGridCommands(TMainForm *window);

    // The focused grid of the active window (null when none has the focus).
    TGridView *FocusedGrid() const;
    // The grid column of the focused cell (-1 when none).
    int FocusedColumn() const;
    // Whether the command serves the focused grid's generation.
    bool Serves(TGridCommand command) const;
    void Run(TGridCommand command);
    // Enabled and pressed states of the toolbar's buttons.
    void UpdateStates();
    QAction *ActionOf(TGridCommand command) const;

private:
    bool OldGeneration() const;

    QPointer<TMainForm> m_window;
    mutable QPointer<TGridView> m_lastGrid;
    QList<QPair<TGridCommand, QAction *>> m_actions;
};

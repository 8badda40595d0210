#pragma once

// The line grid of the older generation's record dialogs: a DB grid over the
// frame's own list dataset that edits the lines in place, with the keys and
// option sets of that generation's list form, its grid layout kept in the
// user's store per owner form and frame, and administrators' view of a row's
// stored data. Frames of the modules derive from it and give it columns.

#include "frame_grid_base.h"

class QKeyEvent;
class QMouseEvent;
class TqrbDBGrid;
class TrsPropSaver;
class TrsRegData;
class TrsStorage;

class TFrameBaseGrid : public TFrameGridBase
{
    Q_OBJECT

public:
    // The owner is the form the frame is placed on (its parent at first).
    explicit TFrameBaseGrid(QWidget *owner = nullptr);
    ~TFrameBaseGrid() override;

    TqrbDBGrid *DBGrid() const;

    // aDelete deletes every selected row instead of the current one.
    bool DeleteSelection() const { return m_deleteSelection; }
    void SetDeleteSelection(bool on) { m_deleteSelection = on; }
    // Set by Enter on the last column; the next column change edits again.
    bool ResumeEdit() const { return m_resumeEdit; }
    // Set by every column change, for descendants.
    bool ColumnChanged() const { return m_columnChanged; }
    void SetColumnChanged(bool on) { m_columnChanged = on; }

    // The grid's layout from the user's store; the owner calls it once the
    // columns exist. A stored layout that cannot be read is reported and the
    // grid keeps its own.
    virtual void LoadGridLayout();
    // The grid's layout into the user's store (also on destruction).
    void SaveGridLayout();
    // UserRegistryRoot \ owner class _ frame name.
    QString RegistryRootPath() const;
    TrsRegData *RegData() const { return m_regData; }
    TrsStorage *Storage() const { return m_storage; }
    TrsPropSaver *PropSaver() const { return m_propSaver; }

    // Fills the lists of the reference-book pick editors inside the frame
    // when the dataset has rows; descendants call it after loading data.
    virtual void FillReferenceEdits();
    // No column at or after this index of the shown columns takes a tab
    // stop (also past the last one).
    bool IsLast(int visibleIndex) const;
    // The shown columns in walk order and the focused one's index among them.
    QList<int> ShownColumns() const;
    int FocusedVisibleIndex() const;

    // The record dialog's read-only switch of such frames.
    static void SetFrameGridReadOnly(TFrameBaseGrid *frame, bool readOnly);

    // --- the actions and commands ---
    void EditExecute();
    // aInsert and aCopy: appends a row, for a copy filled from the current object.
    void InsertExecute(bool copy = false);
    void DeleteExecute();
    void RefreshExecute();
    void FilterClick();
    void ExportClick();
    void ShowPDClick();

    // --- the grid's events ---
    // Answers whether the key was used.
    bool DBGridKeyDown(QKeyEvent *event);
    void DBGridKeyUp(QKeyEvent *event);
    void DBGridDblClick();
    void DBGridMouseDown(QMouseEvent *event);
    void DBGridEnter();
    void DBGridExit();
    // fromGrid: the grid moved the focus (a button column then presses its
    // button only on an empty read-only field).
    void DBGridChangeColumn(bool fromGrid);
    // Closes an open cell editor without writing its text back.
    void CloseCellEditor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void SetEditingOptions(bool editing) override;
    void ApplyGridReadOnly(bool readOnly) override;
    void MenuAboutToShow() override { UpdateMenuItems(); }
    void GridContextMenu(const QPoint &pos) override;

private:
    void SetHeaderColor(const QColor &color);
    void FocusChanged(QWidget *old, QWidget *now);
    bool InGrid(const QWidget *widget) const;
    void CopyRowsAsText();
    bool Editing() const;

    TrsRegData *m_regData;
    TrsStorage *m_storage;
    TrsPropSaver *m_propSaver;
    QString m_ownerClass;
    QString m_rootPath;
    bool m_deleteSelection = false;
    bool m_resumeEdit = false;
    int m_resumeRow = -1; // the row Enter left
    bool m_columnChanged = false;
    bool m_inGrid = false;
    int m_lastColumn = -1;
};

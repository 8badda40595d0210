#pragma once

// A grid of domain objects placed on a form, under the form's own grid or in
// a card: its own dataset over a list, the insert, edit, delete and refresh
// actions in a popup menu with "Множественный выбор", and a change signal.
// Frames of the books derive from it and give the actions their meaning.
// TObjectFrameAdapter docks such a frame under a list form and refills it
// from the list's current row.

#include "dataset/fw_dataset.h"
#include "frames/detail_adapter.h"
#include "grid/grid_types.h"

#include <QFrame>
#include <QHash>

#include <functional>

class QAction;
class QMenu;
class TFormBaseCxGrid;
class TGridView;
class TPDList;
class TPDListDataset;
class TPDObject;

class TFrameObjectGrid : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameObjectGrid(QWidget *parent = nullptr);
    ~TFrameObjectGrid() override;

    TGridView *Grid() const { return m_grid; }
    TPDListDataset *Dataset() const { return m_dataset; }
    // Declares the field (a property path such as "City.Name") and its
    // column in a band; the column's index.
    int AddColumn(const QString &caption, const QString &field, TFieldType type = TFieldType::String,
                  TGridColumnKind kind = TGridColumnKind::Text, bool readOnly = false, int band = 0);
    // Shows list (null shows nothing); an owned list is freed when it is
    // replaced or the frame goes, another must outlive the frame or be
    // replaced first.
    void SetList(TPDList *list, bool owned = false);
    TPDList *List() const { return m_list; }
    // Shows rows of another dataset (not owned) in the same columns, for a
    // frame that lists the rows of a query; null goes back to the objects.
    void ShowDataSet(TDataSet *data);
    TPDObject *CurrentObject() const;
    // The selected objects with multi-select on, else the current one.
    QList<TPDObject *> SelectedObjects() const;
    // "aInsert", "aEdit", "aDelete", "aRefresh" and "pmMultiSelect".
    QAction *Action(const QString &name) const { return m_actions.value(name); }
    QMenu *PopupMenu() const { return m_popup; }
    bool MultiSelect() const;
    void SetMultiSelect(bool multi);
    // Every column read-only and the editing actions off, or editable again.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    virtual void InsertExecute() {}
    virtual void EditExecute() {}
    virtual void DeleteExecute() {}
    // Shows the list again (the objects may have changed behind the dataset).
    virtual void RefreshExecute();

signals:
    // The frame changed what its owner shows (rows added or removed).
    void Changed();

private:
    QAction *AddAction(const QString &name, const QString &caption, const std::function<void()> &run);

    TGridView *m_grid;
    TPDListDataset *m_dataset;
    TPDList *m_list = nullptr;
    bool m_ownsList = false;
    QMenu *m_popup;
    QHash<QString, QAction *> m_actions;
    bool m_readOnly = false;
};

// Docks a frame of objects under a list form (see TDetailAdapter): the frame
// shows detailList's list for the list's current row (null: nothing) and
// owns it. The frame was made by the form; the adapter frees it.
class TObjectFrameAdapter : public TDetailAdapter
{
public:
    using TDetailList = std::function<TPDList *(TFormBaseCxGrid *form)>;
    TObjectFrameAdapter(TFormBaseCxGrid *form, bool readOnly, TFrameObjectGrid *frame, TDetailList detailList);
    ~TObjectFrameAdapter() override;

    TFrameObjectGrid *Frame() const;
    void RefreshDetail() override;

protected:
    void AfterAttach() override;

private:
    TDetailList m_detailList;
};

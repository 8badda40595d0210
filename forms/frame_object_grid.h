#pragma once

// A grid of domain objects placed on a form, under the form's own grid or in
// a card: its own dataset over a list, the insert, edit, delete and refresh
// actions in a popup menu with "Множественный выбор", and a change signal.
// Frames of the books derive from it and give the actions their meaning.
// TObjectFrameAdapter docks such a frame under a list form and refills it
// from the list's current row.

#include "dataset/fw_dataset.h"
#include "frames/detail_adapter.h"
#include "frames/frame_grid_base.h"
#include "grid/grid_types.h"

#include <functional>

class TFormBaseCxGrid;
class TPDList;

class TFrameObjectGrid : public TFrameGridBase
{
    Q_OBJECT

public:
    explicit TFrameObjectGrid(QWidget *parent = nullptr);
    ~TFrameObjectGrid() override;

    // Declares the field (a property path such as "City.Name") and its
    // column in a band; the column's index.
    int AddColumn(const QString &caption, const QString &field, TFieldType type = TFieldType::String,
                  TGridColumnKind kind = TGridColumnKind::Text, bool readOnly = false, int band = 0);
    // Shows list (null shows nothing); an owned list is freed when it is
    // replaced or the frame goes, another must outlive the frame or be
    // replaced first.
    void SetList(TPDList *list, bool owned);
    // The same for a list the frame does not own, also when reached through
    // the base frame.
    void SetList(TPDList *list) override { SetList(list, false); }
    TPDList *List() const { return m_list; }
    // Shows rows of another dataset (not owned) in the same columns, for a
    // frame that lists the rows of a query; null goes back to the objects.
    void ShowDataSet(TDataSet *data);
    // The selected objects with multi-select on, else the current one.
    QList<TPDObject *> SelectedObjects() const;
    // Action(): "aInsert", "aEdit", "aDelete", "aRefresh" and "pmMultiSelect".
    bool MultiSelect() const;
    void SetMultiSelect(bool multi);

    virtual void InsertExecute() {}
    virtual void EditExecute() {}
    virtual void DeleteExecute() {}
    // Shows the list again (the objects may have changed behind the dataset).
    virtual void RefreshExecute();

signals:
    // The frame changed what its owner shows (rows added or removed).
    void Changed();

private:
    TPDList *m_list = nullptr;
    bool m_ownsList = false;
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

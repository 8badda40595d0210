#pragma once

// A grid frame docked under a list form: the frame shows the detail rows of
// the list's current row. A module derives its adapter from the frame
// adapter of its list's generation and gives GetDetailList (for example the
// parameters of the current organisation, the lines of the current document).

#include "detail_adapter.h"
#include "frame_base_cx_grid.h"

#include <functional>

class TDataSet;
class TPDList;

// What the frame adapters share: the list the frame shows for the current row.
class TFrameAdapterBase : public TDetailAdapter
{
public:
    // The list the frame shows for the list's current row; null shows none.
    // The adapter does not free it: the adapter class that gives it does,
    // and then calls Detach first in its destructor, so that the frame lets
    // go of the list before the list goes. Every adapter class gives its
    // own; the base one raises an error.
    virtual TPDList *GetDetailList();
    // A dataset to show when GetDetailList gives none (the frame owns it from then on).
    virtual TDataSet *GetDetailDataset() { return nullptr; }

protected:
    using TDetailAdapter::TDetailAdapter;
};

// A grid frame under a grid list form (either generation's list, the one engine).
class TFormCxFrameAdapter : public TFrameAdapterBase
{
public:
    using TFrameFactory = std::function<TFrameBasecxGrid *(QWidget *owner)>;
    // The factory of frames of class F.
    template<class F>
    static TFrameFactory FrameOf()
    {
        return [](QWidget *owner) -> TFrameBasecxGrid * { return TFrameBasecxGrid::Create<F>(owner); };
    }

    TFormCxFrameAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass);
    ~TFormCxFrameAdapter() override;

    TFrameBasecxGrid *Frame() const;
    // Nothing while hidden; otherwise the frame shows GetDetailList, else GetDetailDataset.
    void RefreshDetail() override;

protected:
    QList<TFormBaseCxGrid::TListAction> TakenActions() const override;
    void RefreshTaken(const TFormBaseCxGrid::TListActionHandler &previous) override;
    void DetailPlaced() override;
    void AfterAttach() override;
};

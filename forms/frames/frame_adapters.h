#pragma once

// A grid frame docked under a list form: the frame shows the detail rows of
// the list's current row. A module derives its adapter from the frame
// adapter of its list's generation and gives GetDetailList (for example the
// parameters of the current organisation, the lines of the current document).
// The two frame adapters differ only in the frame they dock, its start once
// placed and the list actions they take over.

#include "detail_adapter.h"
#include "frame_base_cx_grid.h"
#include "frame_base_grid.h"
#include "fw_ptr.h"

#include <functional>

class TDataSet;
class TFormBaseDBGrid;
class TPDList;
class TPDObject;

// What the frame adapters share: the frame (owned by the list form), the
// list it shows for the current row, the list's refresh handed to the frame
// as its ParentRefresh, the frame's read-only state and its first load.
class TFrameAdapterBase : public TDetailAdapter
{
public:
    using TFrameFactory = std::function<TFrameGridBase *(QWidget *owner)>;

    // The list the frame shows for the list's current row; null shows none.
    // The adapter does not free it: the adapter class that gives it does,
    // and then calls Detach first in its destructor, so that the frame lets
    // go of the list before the list goes. Every adapter class gives its
    // own; the base one raises an error.
    virtual TPDList *GetDetailList();
    // A dataset to show when GetDetailList gives none (the frame owns it from then on).
    virtual TDataSet *GetDetailDataset() { return nullptr; }

    TFrameGridBase *GridFrame() const;
    // Nothing while hidden; otherwise the frame shows GetDetailList, else
    // GetDetailDataset, with the grid's updates held meanwhile.
    void RefreshDetail() override;

protected:
    TFrameAdapterBase(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass);
    // The list's current document of class D read anew into shown, which
    // keeps it while the frame shows its lines; null while the row holds
    // no stored document of the class.
    template<class D>
    D *ReadCurrentDocument(TFWPtr<D> &shown) const
    {
        shown.reset();
        auto *current = dynamic_cast<D *>(CurrentListObject());
        if (!current || !current->HasID())
            return nullptr;
        shown.reset(D::template CreateById<D>(current->GetSession(), current->GetID()));
        return shown.get();
    }
    TPDObject *CurrentListObject() const;
    void RefreshTaken(const TFormBaseCxGrid::TListActionHandler &previous) override;
    void AfterAttach() override;
};

// A grid frame under a grid list form (either generation's list, the one engine).
class TFormCxFrameAdapter : public TFrameAdapterBase
{
public:
    // The factory of frames of class F.
    template<class F>
    static TFrameFactory FrameOf()
    {
        return [](QWidget *owner) -> TFrameGridBase * { return TFrameBasecxGrid::Create<F>(owner); };
    }

    TFormCxFrameAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass);
    ~TFormCxFrameAdapter() override;

    TFrameBasecxGrid *Frame() const;

protected:
    QList<TFormBaseCxGrid::TListAction> TakenActions() const override;
    void DetailPlaced() override;
};

// A DB-grid frame of lines under a list form of the DB-grid generation; the
// frame's grid layout is read from the user's store once it is placed.
class TFormFrameAdapter : public TFrameAdapterBase
{
public:
    // The factory of frames of class F.
    template<class F>
    static TFrameFactory FrameOf()
    {
        return [](QWidget *owner) -> TFrameGridBase * { return new F(owner); };
    }

    // The list form of the DB-grid generation: the DB-grid list or a journal made with it.
    TFormFrameAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass);
    ~TFormFrameAdapter() override;

    TFrameBaseGrid *Frame() const;

protected:
    void DetailPlaced() override;
};

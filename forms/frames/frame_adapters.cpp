/*
 * Keeps a grid frame in step with the current row of the list above it. The constructor has the
 * factory make the frame with the list form as its owner; the base adapter then calls
 * RefreshTaken, DetailPlaced and AfterAttach, and the last does the first load. A refresh asks the
 * derived class for a list, and for a dataset when there is no list. Both concrete adapters detach
 * in their own destructors, while their part of the object still exists.
 */
#include "frame_adapters.h"

#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/form_base_db_grid.h"
#include "list/list_controller.h"

#include <QScopeGuard>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The class name of an object for a message.
QString ClassNameOf(const std::type_info &type)
{
    // The demangled name is allocated with malloc, hence std::free; when demangling fails the raw
    // type name is used.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

TPDObject *TFrameAdapterBase::CurrentListObject() const
{
    return ListForm()->ListController().CurrentObject();
}

TPDList *TFrameAdapterBase::GetDetailList()
{
    // typeid of *this names the class at run time, so the message points at the adapter that gives
    // no list.
    throw Exception(ClassNameOf(typeid(*this)) +
                    QStringLiteral(": не задан список строк окна режимов (GetDetailList)"));
}

TFrameAdapterBase::TFrameAdapterBase(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass)
    : TDetailAdapter(listForm, readOnly)
{
    // The frame belongs to the list form.
    SetDetail(frameClass(listForm));
}

TFrameGridBase *TFrameAdapterBase::GridFrame() const
{
    return static_cast<TFrameGridBase *>(Detail());
}

void TFrameAdapterBase::RefreshTaken(const TFormBaseCxGrid::TListActionHandler &previous)
{
    GridFrame()->ParentRefresh = previous;
}

void TFrameAdapterBase::AfterAttach()
{
    GridFrame()->SetReadOnly(ReadOnly());
    RefreshDetail();
}

void TFrameAdapterBase::RefreshDetail()
{
    TFrameGridBase *frame = GridFrame();
    if (!frame || !frame->Grid() || !DetailShown())
        return;
    // The grid paints once, with the new rows.
    TGridView *grid = frame->Grid();
    // The earlier state is put back rather than plain true, so a caller that already held the
    // updates keeps them held, even after an exception.
    const bool painting = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    auto restore = qScopeGuard([&] { grid->setUpdatesEnabled(painting); });
    // The frame lets go of the rows first: the adapter class may free the
    // list it gave before as it makes the next one.
    frame->SetList(nullptr);
    // With neither a list nor a dataset the frame stays without rows after the SetList(nullptr)
    // above.
    if (TPDList *list = GetDetailList())
        frame->SetList(list);
    else if (TDataSet *dataSet = GetDetailDataset())
        frame->SetDetailDataSet(dataSet);
}

TFormCxFrameAdapter::TFormCxFrameAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass)
    : TFrameAdapterBase(listForm, readOnly, frameClass)
{}

TFormCxFrameAdapter::~TFormCxFrameAdapter()
{
    Detach();
}

TFrameBasecxGrid *TFormCxFrameAdapter::Frame() const
{
    return static_cast<TFrameBasecxGrid *>(Detail());
}

QList<TFormBaseCxGrid::TListAction> TFormCxFrameAdapter::TakenActions() const
{
    using A = TFormBaseCxGrid::TListAction;
    return {A::Delete, A::Insert, A::Edit, A::Form, A::Copy};
}

void TFormCxFrameAdapter::DetailPlaced()
{
    Frame()->AfterPlaced();
}

TFormFrameAdapter::TFormFrameAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass)
    : TFrameAdapterBase(listForm, readOnly, frameClass)
{}

TFormFrameAdapter::~TFormFrameAdapter()
{
    Detach();
}

TFrameBaseGrid *TFormFrameAdapter::Frame() const
{
    return static_cast<TFrameBaseGrid *>(Detail());
}

void TFormFrameAdapter::DetailPlaced()
{
    Frame()->LoadGridLayout();
}

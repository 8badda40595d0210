#include "frame_adapters.h"

#include "fw_errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The class name of an object for a message.
QString ClassNameOf(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

TPDList *TFrameAdapterBase::GetDetailList()
{
    throw Exception(ClassNameOf(typeid(*this)) +
                    QStringLiteral(": не задан список строк окна режимов (GetDetailList)"));
}

TFormCxFrameAdapter::TFormCxFrameAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFrameFactory &frameClass)
    : TFrameAdapterBase(listForm, readOnly)
{
    // The frame belongs to the list form.
    SetDetail(frameClass(listForm));
}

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

void TFormCxFrameAdapter::RefreshTaken(const TFormBaseCxGrid::TListActionHandler &previous)
{
    Frame()->ParentRefresh = previous;
}

void TFormCxFrameAdapter::DetailPlaced()
{
    Frame()->AfterPlaced();
}

void TFormCxFrameAdapter::AfterAttach()
{
    Frame()->SetReadOnly(ReadOnly());
    RefreshDetail();
}

void TFormCxFrameAdapter::RefreshDetail()
{
    TFrameBasecxGrid *frame = Frame();
    if (!frame || !DetailShown())
        return;
    // The frame lets go of the rows first: the adapter class may free the
    // list it gave before as it makes the next one.
    frame->SetList(nullptr);
    if (TPDList *list = GetDetailList())
        frame->SetList(list);
    else if (TDataSet *dataSet = GetDetailDataset())
        frame->SetDetailDataSet(dataSet);
}

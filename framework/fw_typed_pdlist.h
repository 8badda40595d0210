#pragma once

#include "fw_pdlist.h"

// Typed item access of a list of one domain class:
//   class TpdFooList : public TTypedPDList<TpdFoo> { ... FW_PD_LIST_CLASS(TpdFooList, TPDList) ... };
template<class T, class Base = TPDList>
class TTypedPDList : public Base
{
public:
    T *GetCurrent() { return static_cast<T *>(Base::GetCurrent()); }
    T *GetItem(int index) override { return static_cast<T *>(Base::GetItem(index)); }
    T *Current() { return GetCurrent(); }
    T *Item(int index) { return GetItem(index); }

protected:
    TTypedPDList() = default;
};

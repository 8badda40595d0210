#pragma once

#include "fw_pdlist.h"

// Typed item access of a list of one domain class.
template<class T, class Base = TPDList>
class TTypedPDList : public Base
{
public:
    T *GetCurrent() { return static_cast<T *>(Base::GetCurrent()); }
    T *GetItem(int index) override { return static_cast<T *>(Base::GetItem(index)); }

protected:
    TTypedPDList() = default;
};

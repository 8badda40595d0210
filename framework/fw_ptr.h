#pragma once

// One owning handle for framework objects: they end with Free(), never with
// delete (see fwobject.h), so a unique_ptr whose deleter frees them. Use it
// for every object a scope or a member owns, so that an exception on the way
// frees it without a catch block.

#include <memory>

struct TFWFree
{
    template<class T>
    void operator()(T *object) const
    {
        if (object)
            object->Free();
    }
};

template<class T>
using TFWPtr = std::unique_ptr<T, TFWFree>;

// Takes over an object just made: MakeOwned(TFWObject::Create<T>(parent)).
template<class T>
TFWPtr<T> MakeOwned(T *object)
{
    return TFWPtr<T>(object);
}

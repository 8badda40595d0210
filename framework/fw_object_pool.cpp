#include "fw_object_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Objects of one size (a multiple of Granule) are cut from slabs: blocks of
// SlabSize bytes aligned to their size, so that an object finds its slab by
// its address. A slab keeps its own free objects and is given back when its
// last object goes, unless it is the only slab of its size with room.
constexpr std::size_t Granule = 16;
constexpr std::size_t SlabSize = std::size_t(1) << 16;

struct TSlab;

struct TSizeClass
{
    std::size_t Size = 0;
    TSlab *WithRoom = nullptr; // slabs that have a free object, in a list
    std::mutex Lock;
};

struct alignas(Granule) TSlab
{
    TSizeClass *Class = nullptr;
    void *Free = nullptr;   // freed objects, linked through their first bytes
    char *Unused = nullptr; // objects never handed out start here
    char *End = nullptr;
    std::size_t Live = 0;
    TSlab *Prev = nullptr; // in the size's list of slabs with room
    TSlab *Next = nullptr;
    bool Listed = false;
};

TSizeClass *Classes()
{
    // Never destroyed: objects may be freed by static destructors.
    static auto *classes = [] {
        auto *all = new TSizeClass[MaxPooledObjectSize / Granule + 1];
        for (std::size_t i = 0; i <= MaxPooledObjectSize / Granule; ++i)
            all[i].Size = i * Granule;
        return all;
    }();
    return classes;
}

void Link(TSizeClass &c, TSlab *slab)
{
    slab->Prev = nullptr;
    slab->Next = c.WithRoom;
    if (c.WithRoom)
        c.WithRoom->Prev = slab;
    c.WithRoom = slab;
    slab->Listed = true;
}

void Unlink(TSizeClass &c, TSlab *slab)
{
    if (slab->Prev)
        slab->Prev->Next = slab->Next;
    else
        c.WithRoom = slab->Next;
    if (slab->Next)
        slab->Next->Prev = slab->Prev;
    slab->Prev = slab->Next = nullptr;
    slab->Listed = false;
}

TSlab *NewSlab(TSizeClass &c)
{
    void *memory = std::aligned_alloc(SlabSize, SlabSize);
    if (!memory)
        throw std::bad_alloc();
    auto *slab = new (memory) TSlab();
    slab->Class = &c;
    slab->Unused = static_cast<char *>(memory) + sizeof(TSlab);
    slab->End = static_cast<char *>(memory) + SlabSize;
    Link(c, slab);
    return slab;
}

bool HasRoom(const TSlab *slab)
{
    return slab->Free || std::size_t(slab->End - slab->Unused) >= slab->Class->Size;
}

} // namespace

void *AllocatePooledObject(std::size_t size)
{
    if (size == 0 || size > MaxPooledObjectSize)
        return ::operator new(size);
    TSizeClass &c = Classes()[(size + Granule - 1) / Granule];
    std::lock_guard<std::mutex> guard(c.Lock);
    TSlab *slab = c.WithRoom ? c.WithRoom : NewSlab(c);
    void *object = nullptr;
    if (slab->Free) {
        object = slab->Free;
        slab->Free = *static_cast<void **>(object);
    } else {
        object = slab->Unused;
        slab->Unused += c.Size;
    }
    ++slab->Live;
    if (!HasRoom(slab))
        Unlink(c, slab);
    return object;
}

void FreePooledObject(void *object, std::size_t size)
{
    if (!object)
        return;
    if (size == 0 || size > MaxPooledObjectSize) {
        ::operator delete(object);
        return;
    }
    auto *slab = reinterpret_cast<TSlab *>(reinterpret_cast<std::uintptr_t>(object) & ~(SlabSize - 1));
    TSizeClass &c = *slab->Class;
    std::lock_guard<std::mutex> guard(c.Lock);
    *static_cast<void **>(object) = slab->Free;
    slab->Free = object;
    --slab->Live;
    if (slab->Live == 0 && (c.WithRoom != slab || slab->Next)) {
        // Empty, and not the last slab with room of its size: back to the system.
        if (slab->Listed)
            Unlink(c, slab);
        slab->~TSlab();
        std::free(slab);
        return;
    }
    if (!slab->Listed)
        Link(c, slab);
}

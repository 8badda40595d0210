#include "fw_object_pool.h"
#include "fw_pool_spare.h"

#include <cstdint>
#include <atomic>
#include <mutex>
#include <thread>
#include <new>

#include <sys/mman.h>

namespace {

// Objects of one size (a multiple of Granule) are cut from slabs: blocks of
// SlabSize bytes aligned to their size, so that an object finds its slab by
// its address. A slab keeps its own free objects; when its last object goes
// (and it is not the only slab of its size with room) it joins the spare
// slabs, up to SpareSlabLimit of them, and beyond that goes back to the system.
constexpr std::size_t Granule = 8;
// What operator new promises; objects are cut in multiples of it, so that
// every one of them starts at such an address after the slab's header.
constexpr std::size_t ObjectAlignment = 16;
constexpr std::size_t SlabSize = std::size_t(1) << 16;
// Emptied slabs kept for the next objects of any size (64 MB): a journal or
// list closed and opened again reuses memory it has written before. Fresh
// pages cost far more than the objects cut from them: their first write
// (a virtual machine's host maps them only then) and the unmapping, which
// stops every processor to flush its address cache, each took longer than
// reading the rows of a 10^5-row list from the database.
constexpr std::size_t SpareSlabLimit = 1024;

struct TSlab;

// The lock of a size: held for a few instructions, and almost never asked
// for by two threads (the objects of lists are made on the main thread), so a
// flag costs less than a mutex on every object and text of a load.
class TSpinLock
{
public:
    void lock() noexcept
    {
        while (m_held.test_and_set(std::memory_order_acquire)) {
            while (m_held.test(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() noexcept { m_held.clear(std::memory_order_release); }

private:
    std::atomic_flag m_held;
};

struct TSizeClass
{
    std::size_t Size = 0;
    TSlab *WithRoom = nullptr; // slabs that have a free object, in a list
    TSpinLock Lock;
};

struct alignas(ObjectAlignment) TSlab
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

// Emptied slabs, linked through their first bytes; their own lock, taken
// while a size's lock is held (never the other way round).
struct TSpareSlabs
{
    void *First = nullptr;
    std::size_t Count = 0;
    TSpinLock Lock;
};

TSpareSlabs &SpareSlabs()
{
    // Never destroyed, like the sizes.
    static auto *spare = new TSpareSlabs;
    return *spare;
}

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

// A slab straight from the system, aligned to its size. Through the C heap's
// aligned_alloc every slab cost its 64 KB and a page or two more that the
// heap's own bookkeeping around the aligned block wrote (an eighth more
// memory for every loaded object); mapping twice the size and giving back
// the unaligned ends costs nothing beyond the slab.
void *MapSlab()
{
    void *mapped = mmap(nullptr, 2 * SlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + SlabSize - 1) & ~(SlabSize - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + 2 * SlabSize - (aligned + SlabSize))
        munmap(reinterpret_cast<void *>(aligned + SlabSize), tail);
#ifdef MADV_POPULATE_WRITE
    // All of a slab is used; one call makes its pages instead of a fault for
    // each (older kernels refuse, and the pages come with the faults).
    madvise(reinterpret_cast<void *>(aligned), SlabSize, MADV_POPULATE_WRITE);
#endif
    return reinterpret_cast<void *>(aligned);
}

// A spare slab, else one from the system.
void *TakeSlab()
{
    TSpareSlabs &spare = SpareSlabs();
    {
        std::lock_guard<TSpinLock> guard(spare.Lock);
        if (void *memory = spare.First) {
            spare.First = *static_cast<void **>(memory);
            --spare.Count;
            return memory;
        }
    }
    return MapSlab();
}

// An emptied slab joins the spare ones, or goes back to the system when there are enough.
void GiveBackSlab(void *memory)
{
    TSpareSlabs &spare = SpareSlabs();
    {
        std::lock_guard<TSpinLock> guard(spare.Lock);
        if (spare.Count < SpareSlabLimit) {
            *static_cast<void **>(memory) = spare.First;
            spare.First = memory;
            ++spare.Count;
            return;
        }
    }
    munmap(memory, SlabSize);
}

TSlab *NewSlab(TSizeClass &c)
{
    void *memory = TakeSlab();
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

std::size_t RoundUp(std::size_t size, std::size_t step)
{
    return (size + step - 1) / step * step;
}

void *Allocate(std::size_t size)
{
    if (size == 0 || size > MaxPooledObjectSize)
        return ::operator new(size);
    TSizeClass &c = Classes()[size / Granule];
    std::lock_guard<TSpinLock> guard(c.Lock);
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

void Free(void *object, std::size_t size)
{
    if (!object)
        return;
    if (size == 0 || size > MaxPooledObjectSize) {
        ::operator delete(object);
        return;
    }
    auto *slab = reinterpret_cast<TSlab *>(reinterpret_cast<std::uintptr_t>(object) & ~(SlabSize - 1));
    TSizeClass &c = *slab->Class;
    std::lock_guard<TSpinLock> guard(c.Lock);
    *static_cast<void **>(object) = slab->Free;
    slab->Free = object;
    --slab->Live;
    if (slab->Live == 0 && (c.WithRoom != slab || slab->Next)) {
        // Empty, and not the last slab with room of its size: spare, or back to the system.
        if (slab->Listed)
            Unlink(c, slab);
        slab->~TSlab();
        GiveBackSlab(slab);
        return;
    }
    if (!slab->Listed)
        Link(c, slab);
}

} // namespace

void *AllocatePooledObject(std::size_t size)
{
    return Allocate(RoundUp(size, ObjectAlignment));
}

void FreePooledObject(void *object, std::size_t size)
{
    Free(object, RoundUp(size, ObjectAlignment));
}

void *AllocatePooledBytes(std::size_t size)
{
    return Allocate(RoundUp(size, Granule));
}

void FreePooledBytes(void *bytes, std::size_t size)
{
    Free(bytes, RoundUp(size, Granule));
}

void ReleaseSparePooledMemory()
{
    TSpareSlabs &spare = SpareSlabs();
    void *first = nullptr;
    {
        std::lock_guard<TSpinLock> guard(spare.Lock);
        first = spare.First;
        spare.First = nullptr;
        spare.Count = 0;
    }
    while (first) {
        void *next = *static_cast<void **>(first);
        munmap(first, SlabSize);
        first = next;
    }
}

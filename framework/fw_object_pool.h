#pragma once

#include <cstddef>

// Memory of the framework's objects. Lists of 10^5 domain objects are made
// and freed as a whole; taken one by one from the C heap, the holes a freed
// list leaves make every later allocation search the heap. Objects of one
// size are cut from blocks of their own instead, which a freed list empties
// and gives back whole. Larger objects come from the C++ heap.
constexpr std::size_t MaxPooledObjectSize = 1024;

// Aligned as operator new aligns (16 bytes).
void *AllocatePooledObject(std::size_t size);
// size: what was asked for when the object was allocated.
void FreePooledObject(void *object, std::size_t size);

// Small blocks of plain bytes that need no more than pointer alignment (the
// texts of compact text members): cut to 8 bytes instead of 16, which a
// million objects with a few texts each feel.
void *AllocatePooledBytes(std::size_t size);
void FreePooledBytes(void *bytes, std::size_t size);

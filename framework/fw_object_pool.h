#pragma once

#include <cstddef>

// Memory of the framework's objects. Lists of 10^5 domain objects are made
// and freed as a whole; taken one by one from the C heap, the holes a freed
// list leaves make every later allocation search the heap. Objects of one
// size are cut from blocks of their own instead, which a freed list empties
// and gives back whole. Larger objects come from the C++ heap.
constexpr std::size_t MaxPooledObjectSize = 1024;

void *AllocatePooledObject(std::size_t size);
// size: what was asked for when the object was allocated.
void FreePooledObject(void *object, std::size_t size);

#pragma once

// The object pools keep up to 64 MB of emptied blocks for the next objects of
// any size, so that a list closed and loaded again writes memory it has
// written before; the rest go back to the system.

// Gives the kept emptied blocks back to the system (what a measure of the
// memory a load takes starts from).
void ReleaseSparePooledMemory();

#pragma once

// The entry generator's procedures and its progress display, registered
// once per module start and removed when the module stops.
void RegisterWirePosting();
void UnregisterWirePosting();

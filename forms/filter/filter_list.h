#pragma once

// The filter frames in the grid list forms: the factory the list forms call
// for a list with a filter definition, and the session values the control
// layout hands its scripts.

// Installs the frame factory of the list forms, the session values of the
// control layout (from the list services), the pickers of the button
// editors and the value-choice form's class. The program calls it once at
// start-up.
void InstallListFilterFrames();
void RemoveListFilterFrames();

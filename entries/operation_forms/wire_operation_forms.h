#pragma once

// The forms of the accounting operations' entry settings.
void RegisterWireOperationForms();
void UnregisterWireOperationForms();

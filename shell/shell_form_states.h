#pragma once

// The record states (flow_condition) served to the list forms.
void InstallShellRecordStates();

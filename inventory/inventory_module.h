#pragma once

// The inventory module ("inventory" in "login.ini").
void RegisterInventoryModule();

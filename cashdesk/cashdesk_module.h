#pragma once

// The cash desk module ("cashdesk" in "login.ini").
void RegisterCashdeskModule();

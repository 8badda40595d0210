#pragma once

// The printing of checks, the receipt files and the checks journal.
void RegisterCashdeskReceipts();

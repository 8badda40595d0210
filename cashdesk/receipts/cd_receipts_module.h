#pragma once

// The printing of checks, the receipt files, the checks journal and the
// cash desk's reference books.
void RegisterCashdeskReceipts();

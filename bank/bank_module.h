#pragma once

// The bank documents and the bank-client exchange.
void RegisterBankModule();

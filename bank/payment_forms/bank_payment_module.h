#pragma once

// The payment documents' registers, export procedures and new-database rows.
void RegisterBankPaymentModule();

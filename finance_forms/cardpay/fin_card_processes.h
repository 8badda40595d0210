#pragma once

// The card-payment processes of a new database: one per statement kind, in
// "Денежные операции", each numbered by a sequence of its own and edited in
// the card-payment card. The statement settings are then pointed at them.

#include <QStringList>

// The process codes, in the order BPS Internet, BPS CC, ERIP, WebPay.
QStringList CardPaymentProcessCodes();

void RegisterCardPaymentProcesses();

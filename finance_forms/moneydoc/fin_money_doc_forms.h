#pragma once

// The money-document journals, the payment-lines list and their frames in
// the form registry; safe to call again.
void RegisterMoneyDocForms();

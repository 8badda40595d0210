#pragma once

// The bank module's schema scripts: its tables and then its initial rows.
constexpr int BankOrder = 1000;
constexpr int BankDataOrder = 1050;
inline constexpr char BankLibrary[] = "bank";

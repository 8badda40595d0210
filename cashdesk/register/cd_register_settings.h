#pragma once

// The workstation's settings of the fiscal register, "Settings.ini" [Fr]:
//   Fiscal            1 switches the fiscal mode on at log-in (the shell reads it);
//   FrServ            the server program's path (empty: the settings
//                     document's "frserv");
//   ConnectTimeout    milliseconds to connect, 5000 by default;
//   ReadTimeout       milliseconds for every read, 10000 by default;
//   ReportTimeout     milliseconds for the reads of an X or Z report, which
//                     prints for a while, 120000 by default;
//   CashierPassword, AdministratorPassword, ProgrammerPassword
//                     the operator passwords of the three roles, in the
//                     protected form of the program's other secrets
//                     (ProtectSecret), written by "korvel --write-fr-password
//                     ROLE < password-file"; a value in the clear counts as
//                     none. The program knows no password of its own.

#include "net/fw_fiscal_wire.h"

#include <QString>

// The operator roles of the register's log-in, by the user type they send.
enum class TFrRole
{
    Cashier = 2,
    Administrator = 3,
    Programmer = 4,
};

struct TSalesRegisterSettings
{
    TFiscalTimeouts timeouts;
    int reportReadMs = 120000;
    QString cashierPassword;
    QString administratorPassword;
    QString programmerPassword;

    QString Password(TFrRole role) const;
};

// The settings of "Settings.ini" beside the program, passwords revealed.
TSalesRegisterSettings ReadSalesRegisterSettings();
// The server program's path: [Fr] "FrServ", else the settings document's.
QString FiscalServerProgramPath();
// The key of the role's password in [Fr].
QString FrPasswordKey(TFrRole role);
// The role's name in messages ("кассира", "администратора", "программиста").
QString FrRoleName(TFrRole role);

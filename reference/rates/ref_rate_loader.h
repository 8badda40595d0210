#pragma once

// The rate loaders: outside programs that print the daily or the monthly
// rates of a date in the layouts of the rate import. They run as console
// tools (no shell, a time limit), their output goes into the log and through
// the headless import.

#include "fw_types.h"

#include <QString>

class TDMSession;

// The daily (or monthly) loader: the setting "LoaderKursDailyPath"
// ("LoaderKursMonthPath"), else the default loader in "ExpKurs" beside the
// program.
QString KursLoaderPath(bool monthly);
// The loader's one argument for the date: "-date=" and the date as "DD.MM.YY".
QString KursLoaderDateArgument(TDateTime date);
// The rate page of a date: the prefix followed by "YYYY-MM-DD".
QString KursPageAddress(const QString &prefix, TDateTime date);

struct TKursLoaderRun
{
    TDMSession *Session = nullptr;
    TDateTime Date;
    bool Monthly = false;
    bool CreateNew = false;
    // The loader's time limit; 0 keeps the console tool's default.
    int TimeoutMs = 0;
};

// Runs the loader for the date, puts its output (from the OEM code page) in
// place of the log's first line, imports it by code (daily) or by name
// (monthly) with the settings "KursKod" (rate-type code of the stored rates)
// and "KursType" (code of the existence test), 1 when empty, and appends
// "Курсы успешно загружены!" or "Ошибка загрузки". A successful monthly
// import stores the date in "SPRSTD_CURRENCY_KURS_LAST_DAT". True on success.
// A loader that cannot start raises "Could not execute command line!".
bool RunKursLoader(const TKursLoaderRun &run, QString &log);

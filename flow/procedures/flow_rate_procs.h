#pragma once

// The exchange-rate procedures of update jobs: daily rates up to the working
// date or today, monthly rates up to the current month and the currency list
// itself, read from the national bank's XML service at the job's address.
// They work in the job session; the last loaded date of each kind is a
// common constant written through the job session too. Nothing process-wide
// is switched: numbers are read with either separator, the answers' dates
// with the separator and format of the constants, request dates are written
// with the constants' long format.

#include "fw_types.h"

#include <QString>

class TSessionContext;

bool RunCurrencyRatesImportDailyWorkDat(const TSessionContext &context, const QString &url, const QString &path,
                                        const QString &params, TObjectID userGroupID, TObjectID mailExportID,
                                        int onlyError);
bool RunCurrencyRatesImportDailySystemDat(const TSessionContext &context, const QString &url, const QString &path,
                                          const QString &params, TObjectID userGroupID, TObjectID mailExportID,
                                          int onlyError);
bool RunCurrencyRatesImportMonthly(const TSessionContext &context, const QString &url, const QString &path,
                                   const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);
bool RunCurrencyImport(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                       TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// The daily import up to date.
bool ImportDailyRates(const TSessionContext &context, const QString &url, TDateTime date, TObjectID userGroupID);

// A date written with a format of the date-format letters ("d", "dd", "m",
// "mm", "mmm", "mmmm", "yy", "yyyy"; "/" is the date separator, quoted text
// kept as it stands).
QString FormatRateDate(TDateTime date, const QString &format, QChar separator);
// A date read by the order of day, month and year in a short format
// ("m/d/y"), its parts split at the separator; a two-digit year is taken in
// the window of 50 years around now. An empty date when unreadable.
TDateTime ParseRateDate(const QString &text, const QString &format, QChar separator);

#pragma once

#include "fw_types.h"

#include <QDate>

// A day as the books store it.
inline TDateTime Day(int year, int month, int day)
{
    return TDateTime::fromDate(QDate(year, month, day));
}

#pragma once

// Change stamps are read from the wall clock: a test that needs two stamps
// to differ waits until the clock has moved on, however long that takes on
// a loaded machine, instead of sleeping a fixed time.

#include "fw_types.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

// Returns once TDateTime::Now() is at least one millisecond (the database's
// resolution) past the moment of the call.
inline void WaitForClockTick()
{
    const qint64 start = TDateTime::Now().toQDateTime().toMSecsSinceEpoch();
    QDeadlineTimer deadline(10000);
    while (TDateTime::Now().toQDateTime().toMSecsSinceEpoch() <= start) {
        ASSERT_FALSE(deadline.hasExpired()) << "the clock stands still";
        QThread::yieldCurrentThread();
    }
}

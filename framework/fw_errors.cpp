/*
 * Keeps one process-wide error handler, created on first use, and passes messages to it, or to
 * standard error while none is set.
 */
#include "fw_errors.h"

#include <cstdio>

namespace {
ExceptionHandler &handlerSlot()
{
    static ExceptionHandler handler;
    return handler;
}
} // namespace

void Abort()
{
    throw EAbort();
}

void SetExceptionHandler(ExceptionHandler handler)
{
    handlerSlot() = std::move(handler);
}

void HandleException(const QString &message)
{
    if (const auto &handler = handlerSlot()) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

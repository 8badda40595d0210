#include "fw_services.h"

#include <cstdio>

namespace {
TShowMsgHandler &Handler()
{
    static TShowMsgHandler handler;
    return handler;
}
} // namespace

void SetShowMsgHandler(TShowMsgHandler handler)
{
    Handler() = std::move(handler);
}

void ShowMsg(const QString &text)
{
    if (Handler()) {
        Handler()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

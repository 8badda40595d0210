#pragma once

// Acting on a modal window from a test: run opens the window and returns its
// result; act runs once the window of class W is the active modal widget. A
// window still open after timeoutMs is hidden, so that a test that forgot to
// close it ends.

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

template<class W, class R>
R RunWithModal(const std::function<void(W *)> &act, const std::function<R()> &run, int timeoutMs = 5000)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        acted = true;
        act(window);
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->hide();
    });
    safety.start(timeoutMs);
    const R result = run();
    EXPECT_TRUE(acted);
    return result;
}

// The same for a dialog whose run gives its modal result.
template<class D>
int RunModal(const std::function<void(D *)> &act, const std::function<int()> &exec)
{
    return RunWithModal<D, int>(act, exec);
}

#pragma once

// Acting on a modal dialog from a test: exec opens the dialog and returns its
// result; act runs once the dialog of class D is the active modal widget. A
// dialog still open five seconds later is hidden, so that a test that forgot
// to close it ends.

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

template<class D>
int RunModal(const std::function<void(D *)> &act, const std::function<int()> &exec)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        acted = true;
        act(dialog);
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->hide();
    });
    safety.start(5000);
    const int result = exec();
    EXPECT_TRUE(acted);
    return result;
}

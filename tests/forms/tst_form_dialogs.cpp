#include "form_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The message box answers a question with Enter by its default button: the
// one the question names, else the first of Yes and OK.
TEST(FormDialogs, EnterChoosesTheNamedDefaultButton)
{
    struct Case
    {
        const char *name;
        int buttons;
        int defaultButton;
        int answer;
    };
    const Case cases[] = {
        {"No named", mbYes | mbNo, mbNo, mrNo},
        {"none named", mbYes | mbNo, 0, mrYes},
        {"Cancel named", mbYes | mbNo | mbCancel, mbCancel, mrCancel},
        {"named button not offered", mbYes | mbNo, mbCancel, mrYes},
    };
    TMessageBoxDialogs boxes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(boxes.Ask(QStringLiteral("Вопрос"), QStringLiteral("Удалить?"), TMsgKind::Confirmation, c.buttons,
                            c.defaultButton),
                  c.answer);
    }
}

// Without installed dialogs the form's question is a message box too, with
// the default it names.
TEST(FormDialogs, FormAskPassesTheDefaultOn)
{
    IUserDialogs *installed = UserDialogs();
    SetUserDialogs(nullptr);
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить лист?"), TMsgKind::Confirmation, mbYes | mbNo,
                      mbNo),
              mrNo);
    SetUserDialogs(installed);
}

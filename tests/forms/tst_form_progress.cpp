// The wait window: nesting, the main window's disabling, the reports it shows
// and the cancel that stops the reporting operation.
#include "form_progress.h"
#include "layout_check.h"
#include "txt/fw_list_exchange.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

class WaitWindow : public ::testing::Test
{
protected:
    void SetUp() override { SetWaitFormOwner(&mainWindow); }
    // The wait window is global and nested, so a test that stopped early may leave several levels
    // open. Hiding until none is left keeps them out of the next test, and the owner is cleared
    // before mainWindow is destroyed.
    void TearDown() override
    {
        while (WaitForm())
            HideWaitForm();
        SetWaitFormOwner(nullptr);
    }

    QMainWindow mainWindow;
};

} // namespace

TEST_F(WaitWindow, NestedPairsKeepTheWindowUntilTheOutermostHide)
{
    HideWaitForm(); // nothing to hide: no effect
    EXPECT_EQ(WaitForm(), nullptr);

    ShowWaitForm();
    // QPointer becomes null when the form is deleted, which lets the test tell a destroyed window
    // from a hidden one.
    QPointer<TFormProgress> form = WaitForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible()); // it appears with the first report
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(form->parentWidget(), &mainWindow);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Подождите идет выполнение операции"));
    EXPECT_EQ(form->size(), QSize(449, 126));

    // The first show created the window and does not count as nesting, so two more give a
    // NestingCount of 2. Two hides use those up and the third destroys the window and enables the
    // main window again.
    ShowWaitForm();
    ShowWaitForm();
    EXPECT_EQ(WaitForm(), form.data());
    EXPECT_EQ(form->NestingCount(), 2);
    HideWaitForm();
    HideWaitForm();
    EXPECT_TRUE(form);
    EXPECT_FALSE(mainWindow.isEnabled());
    HideWaitForm();
    EXPECT_FALSE(form);
    EXPECT_EQ(WaitForm(), nullptr);
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(WaitWindow, ReportsShowTheWindowWithCaptionCountAndPercent)
{
    // With no wait window open a report returns false and has no other effect the caller must
    // handle.
    EXPECT_FALSE(WaitFormProgress(QStringLiteral("Экспорт"), 1, 10));
    ShowWaitForm();
    TFormProgress *form = WaitForm();
    EXPECT_TRUE(WaitFormProgress(QStringLiteral("Экспорт"), 3, 42));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->NameLabel()->text(), QStringLiteral("Экспорт"));
    EXPECT_EQ(form->CountLabel()->text(), QStringLiteral("3"));
    EXPECT_EQ(form->Bar()->value(), 42);
    // Counts of 0 and, below, -1 leave the count label empty, whereas 3 was shown as "3". The
    // percentage is shown regardless of the count.
    EXPECT_TRUE(WaitFormProgress(QStringLiteral("Inflating"), 0, 100));
    EXPECT_EQ(form->CountLabel()->text(), QString());
    EXPECT_EQ(form->Bar()->value(), 100);
    EXPECT_TRUE(WaitFormProgress(QString(), -1, 0));
    EXPECT_EQ(form->CountLabel()->text(), QString());
}

TEST_F(WaitWindow, CancelStopsTheNextReportWithItsText)
{
    ShowWaitForm();
    TFormProgress *form = WaitForm();
    WaitFormProgress(QStringLiteral("Импорт"), 1, 10);
    // The main window is disabled, the wait window's Cancel is not.
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(form->CancelButton()->isEnabled());
    EXPECT_EQ(form->CancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(form->CancelButton()->toolTip(), QStringLiteral("Отмена"));
    EXPECT_FALSE(form->Cancelled());
    // The click only sets the cancelled flag. The operation is stopped by its next report, which
    // throws.
    form->CancelButton()->click();
    EXPECT_TRUE(form->Cancelled());
    try {
        WaitFormProgress(QStringLiteral("Импорт"), 2, 20);
        ADD_FAILURE() << "the report went on";
    } catch (const TIgnorExportException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция прервана пользователем"));
    }
    // The exception does not close the window: whoever showed it must still hide it to get the
    // main window enabled again.
    HideWaitForm();
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(WaitWindow, ShowsTheOperationsNameInFullAtEitherFontSize)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // Holds the larger font for one pass only. It is set before the window is created and
        // removed when the optional goes out of scope.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        ShowWaitForm();
        TFormProgress *form = WaitForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a fixed size";
        if (!larger) {
            // The exact size is only required with the default font; with the larger one the
            // window may grow but must still be fixed.
            EXPECT_EQ(form->size(), QSize(449, 126)) << "the usual size where the font allows";
        }
        form->ShowProgress(QStringLiteral("Загрузка справочника организаций"), 1250, 40);
        // Gives the two passes different names in the layout check.
        const QString suffix = larger ? QStringLiteral("_large") : QString();
        EXPECT_EQ(LayoutProblems(form, QStringLiteral("wait_form") + suffix), QStringList());
        HideWaitForm();
    }
}

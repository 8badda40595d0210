// Windows shown for the first time, with nothing of their placement saved,
// open showing their lists' columns within the place they open in: the
// main window's client area for a child window, the screen for a dialog. Run
// on screens of 1024 and 1280 pixels; a saved placement is kept as saved.
#include "form_base.h"
#include "form_fit.h"
#include "form_registry.h"
#include "rs_reg_data.h"
#include "screen_run.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

// A list window like the administrator's: columns of long texts over rows,
// made as small as a window without a layout of its own comes out.
class TFitTestWindow : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFitTestWindow, TFormBaseMDI)

public:
    // Builds the whole list at once from the static settings, so columns and askedWidth must be
    // set before the window is created; changing them later has no effect on it.
    explicit TFitTestWindow(QWidget *owner = nullptr) : TFormBaseMDI(owner)
    {
        setWindowTitle(QStringLiteral("Пользователи и группы"));
        auto *layout = new QVBoxLayout(this);
        list = new QTreeWidget(this);
        list->setRootIsDecorated(false);
        layout->addWidget(list);
        QStringList captions;
        for (int c = 0; c < columns; ++c)
            captions << QStringLiteral("Колонка номер %1").arg(c + 1);
        list->setHeaderLabels(captions);
        for (int r = 0; r < 30; ++r) {
            QStringList texts;
            for (int c = 0; c < columns; ++c)
                texts << QStringLiteral("Значение строки %1 в колонке %2").arg(r + 1).arg(c + 1);
            list->addTopLevelItem(new QTreeWidgetItem(texts));
        }
        // Zero asks for no size, leaving the fitting to start from the window's own small default.
        if (askedWidth > 0)
            resize(askedWidth, 300);
    }

    QTreeWidget *list;
    static inline int columns = 3;
    static inline int askedWidth = 0;
};

namespace {

class FormFitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The form class registry outlives the suite, so the class is added only if it is not
        // there yet, for instance when the tests are repeated in one process.
        if (!FindFormClass(QStringLiteral("TFitTestWindow")))
            RegisterFormClass(TFitTestWindow::Class(), QStringLiteral("Окно подгонки"));
    }
    void SetUp() override
    {
        // Each test has a fresh fixture with its own folder, so no placement from another test can
        // be found. It is set before a window opens, since the placement is looked up there.
        rsSetRegistryFolder(dir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\fit");
        TFitTestWindow::columns = 3;
        TFitTestWindow::askedWidth = 0;
    }
    void TearDown() override
    {
        // The main window goes while the registry still points to the temporary folder, so
        // anything saved on closing stays out of the real settings.
        main.reset();
        rsSetRegistryFolder(QString());
    }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    static void Settle()
    {
        // Handling one layout or resize event can post another, so a single round might leave
        // sizes half settled.
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    // A main window over the whole screen with a client area and a tree
    // panel's width taken, as the shell's.
    QMdiArea *MainArea()
    {
        main = std::make_unique<QMainWindow>();
        auto *centre = new QWidget(main.get());
        auto *row = new QHBoxLayout(centre);
        auto *tree = new QWidget(centre);
        // The fixed panel takes 260 pixels, so on a screen 1024 wide the client area gets less
        // than 764. Fitting to the screen instead of the area would therefore show up.
        tree->setFixedWidth(260);
        row->addWidget(tree);
        area = new QMdiArea(centre);
        row->addWidget(area, 1);
        main->setCentralWidget(centre);
        main->setGeometry(Available());
        // The area has its real size only once the window is shown and its layout has run, so this
        // comes before any child is opened.
        main->show();
        Settle();
        return area;
    }

    TFitTestWindow *OpenChild()
    {
        TFormBase *form = TFitTestWindow::Class().CreateMDI(area, nullptr, static_cast<TDMSession *>(nullptr));
        // The form's parent is its MDI subwindow, and that is the widget to show.
        form->parentWidget()->show();
        Settle();
        return static_cast<TFitTestWindow *>(form);
    }

    // Every column at least as wide as its caption and its texts.
    static void ExpectColumnsFitted(QTreeWidget *list)
    {
        const QFontMetrics metrics(list->font());
        for (int c = 0; c < list->columnCount(); ++c) {
            // Starts from the caption's width and widens to the longest text. The text widths
            // leave out cell margins, so this is a lower bound and not the exact column width.
            int widest = list->header()->sectionSizeHint(c);
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                widest = qMax(widest, metrics.horizontalAdvance(list->topLevelItem(r)->text(c)));
            EXPECT_GE(list->columnWidth(c), widest) << "column " << c;
        }
    }

    // Declared before main and so destroyed after it; the folder outlasts the window.
    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
};

} // namespace

TEST_F(FormFitTest, AChildWindowOpensShowingItsColumnsWithinTheClientArea)
{
    // Without a screen size this is the outer run: it starts the test once for each size and
    // returns. The checks below belong to the runs that have a size.
    if (ScreenRunSize().isEmpty()) {
        for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)})
            EXPECT_TRUE(RunTestOnScreen(size));
        return;
    }
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), ScreenRunSize());
    MainArea();
    // Twelve columns cannot fit, so the window must take the full client width. Two columns asked
    // at 3000 pixels must be cut back to the area and still show completely.
    const struct
    {
        const char *what;
        int columns;
        int askedWidth;
        bool allColumnsShown;
    } cases[] = {
        {"a few columns", 3, 0, true},
        {"more columns than the area holds", 12, 0, false},
        {"made wider than the area", 2, 3000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFitTestWindow::columns = c.columns;
        TFitTestWindow::askedWidth = c.askedWidth;
        TFitTestWindow *form = OpenChild();
        QWidget *sub = form->parentWidget();
        // Subwindows are children of the area's viewport, so their geometry can be compared with
        // its rectangle directly.
        const QRect client = area->viewport()->rect();
        EXPECT_TRUE(client.contains(sub->geometry())) << sub->geometry().width() << "x" << sub->geometry().height()
                                                      << " in " << client.width() << "x" << client.height();
        ExpectColumnsFitted(form->list);
        // The header's length is the sum of the column widths; within the viewport it means that
        // no sideways scrolling is needed.
        if (c.allColumnsShown)
            EXPECT_LE(form->list->header()->length(), form->list->viewport()->width());
        else
            EXPECT_EQ(sub->width(), client.width()) << "as wide as the area allows";
        // At least ten of the thirty rows must have room, so a window that is wide enough but flat
        // fails too.
        EXPECT_GE(form->list->viewport()->height(), 10 * form->list->sizeHintForRow(0)) << "rows show too";
        // Deletes the form along with its subwindow, so the next case opens into an empty area.
        delete sub;
    }
}

TEST_F(FormFitTest, ADialogOpensWithinTheScreenAndASavedPlacementIsKept)
{
    if (ScreenRunSize().isEmpty()) {
        for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)})
            EXPECT_TRUE(RunTestOnScreen(size));
        return;
    }
    // Enough columns to outgrow the screen, so the frame is expected to be exactly as wide as the
    // available area.
    TFitTestWindow::columns = 12;
    auto *dialog = static_cast<TFitTestWindow *>(TFitTestWindow::Class().CreateKeyed(nullptr, QStringLiteral("DEF")));
    dialog->show();
    Settle();
    EXPECT_TRUE(Available().contains(dialog->frameGeometry()));
    EXPECT_EQ(dialog->frameGeometry().width(), Available().width());
    ExpectColumnsFitted(dialog->list);

    // Placed by the user and closed, it opens again where it was, as it was.
    const QRect placed(Available().topLeft() + QPoint(20, 30), QSize(400, 250));
    dialog->setGeometry(placed);
    // Closing may delete the dialog, at once or by a deferred delete. The pointer then turns null
    // and the delete below does nothing; otherwise it frees the dialog.
    QPointer<TFitTestWindow> closed(dialog);
    dialog->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete closed.data();
    // The same class and key as before, so that the saved placement is the one looked up.
    auto *again = static_cast<TFitTestWindow *>(TFitTestWindow::Class().CreateKeyed(nullptr, QStringLiteral("DEF")));
    again->show();
    Settle();
    EXPECT_EQ(again->geometry(), placed);
    delete again;
}

#include "tst_form_fit.moc"

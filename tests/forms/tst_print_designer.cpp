// The template designer: a template's bands and objects on the scene, the
// mouse, the keys and the property panel going through one undo stack, saving
// through the template's writer and the preview over the host's data.
#include "forms_fixture.h"
#include "modal_run.h"
#include "print/print_designer.h"
#include "print/print_preview.h"
#include "print_fixture.h"
#include "report/form_report_base.h"
#include "source_folder.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

// A template as people write it by hand: defaults left out, a frame given
// as "all", a line break kept in a text, the sides of a picture from a field.
const char *const HandWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<template version="1">
  <page paper="A5" orientation="landscape" left="12.5" top="8" right="12.5" bottom="8"/>
  <datasets><dataset name="SQLDataset"/></datasets>
  <bands>
    <band kind="PageHeader" name="Header" height="8" printOnFirstPage="0">
      <text name="Caption" left="0" top="0" width="150" height="6" bold="1" align="center vcenter"
            frame="all" fill="#ffeeeeee">Счет по регионам
с итогами</text>
    </band>
    <band kind="GroupHeader" name="Region" height="8" condition="SQLDataset.REGION"
          outline="[SQLDataset.REGION]" keepTogether="1">
      <text name="RegionName" left="0" top="0" width="100" height="6" italic="1">[SQLDataset.REGION]</text>
      <line name="Under" left="0" top="7" width="185" height="0" frameWidth="0.5"/>
    </band>
    <band kind="MasterData" name="Data" height="6" dataset="SQLDataset" stretch="1">
      <text name="Num" left="0" top="0" width="30" height="6" size="8">[SQLDataset.NUM]</text>
      <text name="Sum" left="150" top="0" width="35" height="6" format="N2" align="right top"
            frame="left right bottom">[SQLDataset.AMOUNT]</text>
      <rect name="Box" left="140" top="0" width="5" height="5" frameColor="#ff0000ff"/>
    </band>
    <band kind="GroupFooter" name="RegionFooter" height="8" group="Region">
      <text name="RegionSum" left="0" top="0" width="185" height="6">Итого [SUM(SQLDataset.AMOUNT)]</text>
    </band>
    <band kind="PageFooter" name="Footer" height="8">
      <text name="PageNo" left="0" top="0" width="185" height="6">Страница [Page] из [TotalPages]</text>
    </band>
  </bands>
</template>
)";

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only, which is why it is void; the calling test goes on
// after a failure.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Prepares the template over the orders and gives the text of each page, so two templates can be
// compared by what they print.
QStringList PreparedTexts(const TPrintTemplate &t, TMemDataset &orders)
{
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &orders);
    // The shipped templates read their forms' variables: each answers its
    // own name, so that what they print is compared all the same.
    engine.SetVariableHandler([](const QString &name, QVariant &value) {
        value = QStringLiteral("<%1>").arg(name);
        return true;
    });
    // And the report forms' own functions (amounts in words, months) alike.
    engine.SetFunctionHandler(
        [](const TPrintFunctionCall &call, QVariant &value) {
            value = QStringLiteral("<%1>").arg(call.name);
            return true;
        },
        TFormBaseReportBase::ReportFunctionNames());
    const TPreparedReport report = engine.Prepare();
    QStringList pages;
    for (int i = 0; i < report.PageCount(); ++i)
        pages << report.PageText(i);
    return pages;
}

// Presses the left button at from, moves it to to and lets go, as the mouse
// does on the scene's view.
void Drag(QGraphicsView *view, QPointF fromScene, QPointF toScene)
{
    QWidget *port = view->viewport();
    // Scene units are millimetres and the view works in whole pixels, so the points are rounded
    // here; the tests count on the designer's grid to absorb that.
    const QPoint from = view->mapFromScene(fromScene), to = view->mapFromScene(toScene);
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    // Four moves at a quarter, a half, three quarters and the full way: for a drag of 40 pixels
    // they land at 10, 20, 30 and 40.
    for (int step = 1; step <= 4; ++step) {
        const QPointF at = from + QPointF(to - from) * step / 4.0;
        // A move names no causing button but must carry the left one as held, or the receiver
        // would see a hover instead of a drag.
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
    }
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

} // namespace

// Each test gets a fresh object of this class, hence its own folder, template file and orders. The
// designers are given the address of orders and are gone before the fixture's members are
// destroyed.
class PrintDesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("Orders.fr3"));
        GroupedTemplate().SaveToFile(file);
        FillOrders(orders, 3);
    }

    // The designer on the file with the orders for its preview.
    std::unique_ptr<TPrintDesigner> Open()
    {
        auto designer = std::make_unique<TPrintDesigner>(file);
        designer->SetDataset(QStringLiteral("SQLDataset"), &orders);
        return designer;
    }

    QTemporaryDir dir;
    QString file;
    TMemDataset orders;
};

TEST_F(PrintDesignerTest, ShowsTheBandsAtTheirHeightsWithTheirObjects)
{
    auto designer = Open();
    const TPrintTemplate t = GroupedTemplate();
    ASSERT_EQ(designer->Template(), t);
    for (int b = 0; b < int(t.bands.size()); ++b) {
        QGraphicsItem *band = designer->BandItem(b);
        ASSERT_NE(band, nullptr) << b;
        // The band's area starts below its title and is its height tall.
        EXPECT_DOUBLE_EQ(band->scenePos().x(), t.page.marginLeft);
        // The item covers more than the band's area: the gap for its title is part of its height,
        // and the next band starts exactly where this one ends.
        EXPECT_DOUBLE_EQ(band->boundingRect().height(), t.bands[b].height + TPrintDesigner::BandGap);
        if (b > 0)
            EXPECT_DOUBLE_EQ(band->scenePos().y() - designer->BandItem(b - 1)->scenePos().y(),
                             t.bands[b - 1].height + TPrintDesigner::BandGap);
        for (int o = 0; o < int(t.bands[b].objects.size()); ++o) {
            QGraphicsItem *object = designer->ObjectItem(b, o);
            ASSERT_NE(object, nullptr);
            // The zero counts on the objects of this template lying at the top of their bands; an
            // object placed lower would need its own top here.
            EXPECT_EQ(object->scenePos(), band->scenePos() + QPointF(t.bands[b].objects[o].left, 0));
        }
        // One past the last index gives null; the undo test below uses the same probe to find
        // items left over in the scene.
        EXPECT_EQ(designer->ObjectItem(b, int(t.bands[b].objects.size())), nullptr);
    }
    EXPECT_EQ(designer->BandItem(int(t.bands.size())), nullptr);
    EXPECT_EQ(designer->Tabs()->tabText(0), QStringLiteral("Страница1"));
    EXPECT_FALSE(designer->Modified());

    // A file that is not there starts an empty A4 page; a damaged one is
    // refused with its name.
    TPrintDesigner fresh(dir.filePath(QStringLiteral("new.fr3")));
    EXPECT_TRUE(fresh.Template().bands.empty());
    EXPECT_EQ(fresh.Template().page, TPrintPageSettings());
    const QString damaged = dir.filePath(QStringLiteral("damaged.fr3"));
    // The tags are left open, so the constructor itself must raise, naming the file.
    WriteBytes(damaged, "<template version=\"1\"><bands>");
    EXPECT_TRUE(RaisedMessage([&] { TPrintDesigner broken(damaged); }).contains(damaged));
}

TEST_F(PrintDesignerTest, DraggingAnObjectMovesItOnTheGridAndUndoPutsItBack)
{
    auto designer = Open();
    designer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    // The data band's amount: 60 mm from the left.
    const int band = 3, object = 1;
    // This pointer is used again after the drag and the undo, so the scene has to move the item it
    // has and not build another.
    QGraphicsItem *item = designer->ObjectItem(band, object);
    // The amount is 40 by 5 mm, so its centre is at about 80 mm and the grab point at 75 mm, well
    // away from the corner that sizes it.
    const QPointF grab = item->sceneBoundingRect().center() - QPointF(5, 0);
    // The press must land inside the viewport, so the point is scrolled into view first.
    designer->View()->centerOn(grab);
    // The distances are off the grid: 60 + 10.2 snaps to 70 and 0 + 2.9 to 3.
    Drag(designer->View(), grab, grab + QPointF(10.2, 2.9));
    const TPrintObject &moved = designer->Template().bands[band].objects[object];
    EXPECT_DOUBLE_EQ(moved.left, 70);
    EXPECT_DOUBLE_EQ(moved.top, 3);
    // Four mouse moves came in between, yet the whole drag is one step.
    EXPECT_EQ(designer->UndoStack()->count(), 1);

    ASSERT_TRUE(designer->Save()) << designer->LastError().toStdString();
    const TPrintTemplate saved = TPrintTemplate::LoadFromFile(file);
    EXPECT_DOUBLE_EQ(saved.bands[band].objects[object].left, 70);
    EXPECT_DOUBLE_EQ(saved.bands[band].objects[object].top, 3);
    // Nothing else moved.
    TPrintTemplate expected = GroupedTemplate();
    expected.bands[band].objects[object].left = 70;
    expected.bands[band].objects[object].top = 3;
    EXPECT_EQ(saved, expected);

    designer->UndoStack()->undo();
    EXPECT_EQ(designer->Template(), GroupedTemplate());
    EXPECT_EQ(item->pos(), QPointF(60, 0));
    // The saved state is the one after the drag, so stepping back from it counts as a change.
    EXPECT_TRUE(designer->Modified());
    designer->UndoStack()->redo();
    EXPECT_EQ(designer->Template(), expected);

    // The arrow keys move the selection a grid step while the scene has the focus.
    designer->Select({{band, object}});
    designer->activateWindow();
    designer->View()->setFocus();
    QTest::keyClick(designer->View(), Qt::Key_Left);
    // With Shift the arrows size instead of move: Down makes the object a grid step taller.
    QTest::keyClick(designer->View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(designer->Template().bands[band].objects[object].left, 70 - TPrintDesigner::GridStep);
    EXPECT_DOUBLE_EQ(designer->Template().bands[band].objects[object].height, 5 + TPrintDesigner::GridStep);
    designer->hide();
}

TEST_F(PrintDesignerTest, TheMouseSizesASelectedObjectByItsCornerAndABandByItsBottomEdge)
{
    auto designer = Open();
    designer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    const int band = 3, object = 1;
    // The amount: 60 mm from the left, 40 by 5 mm, in the data band of 10 mm.
    designer->Select({{band, object}});
    const QPointF corner = designer->ObjectItem(band, object)->mapToScene(QPointF(40, 5));
    designer->View()->centerOn(corner);
    Drag(designer->View(), corner, corner + QPointF(5.1, 2.1));
    const TPrintObject &sized = designer->Template().bands[band].objects[object];
    // 40 + 5.1 snaps to 45 and 5 + 2.1 to 7, while the top left corner stays at 60 and 0.
    EXPECT_EQ(QRectF(sized.left, sized.top, sized.width, sized.height), QRectF(60, 0, 45, 7));

    // A point 0.3 mm above the bottom edge of the 10 mm band; at 150 mm it is clear of the amount,
    // which now ends at 60 + 45 = 105 mm.
    const QPointF edge = designer->BandItem(band)->mapToScene(QPointF(150, 10 - 0.3));
    Drag(designer->View(), edge, edge + QPointF(0, 4.3));
    EXPECT_DOUBLE_EQ(designer->Template().bands[band].height, 14);
    // The bands below moved down with it.
    EXPECT_DOUBLE_EQ(designer->BandItem(band + 1)->scenePos().y() - designer->BandItem(band)->scenePos().y(),
                     14 + TPrintDesigner::BandGap);
    EXPECT_EQ(designer->UndoStack()->count(), 2);
    designer->UndoStack()->undo();
    designer->UndoStack()->undo();
    EXPECT_EQ(designer->Template(), GroupedTemplate());
    designer->hide();
}

TEST_F(PrintDesignerTest, EveryEditIsOneUndoStep)
{
    using Step = std::function<void(TPrintDesigner &)>;
    // Steps name their places as {band, object} by index, with -1 for the band itself: {3, 1} is
    // the second object of the fourth band, {2, -1} the whole third band.
    const struct
    {
        const char *name;
        Step step;
    } steps[] = {
        {"insert a text", [](TPrintDesigner &d) { d.InsertObject(TPrintObjectKind::Text); }},
        {"insert a line", [](TPrintDesigner &d) { d.InsertObject(TPrintObjectKind::Line); }},
        {"delete an object",
         [](TPrintDesigner &d) {
             d.Select({{3, 0}});
             d.DeleteSelection();
         }},
        {"delete a band",
         [](TPrintDesigner &d) {
             d.Select({{2, -1}});
             d.DeleteSelection();
         }},
        {"copy and paste",
         [](TPrintDesigner &d) {
             d.Select({{3, 0}, {3, 1}});
             d.CopySelection();
             d.Paste();
         }},
        {"add a band", [](TPrintDesigner &d) { d.AddBand(TPrintBandKind::ColumnHeader); }},
        {"move a band down",
         [](TPrintDesigner &d) {
             d.Select({{0, -1}});
             d.MoveBand(1);
         }},
        {"size an object",
         [](TPrintDesigner &d) {
             d.Select({{1, 0}});
             // The last argument picks sizing over moving; the first two go across and down.
             d.NudgeSelection(2, 1, true);
         }},
        {"size a band",
         [](TPrintDesigner &d) {
             d.Select({{3, -1}});
             d.NudgeSelection(0, 4, true);
         }},
    };
    for (const auto &s : steps) {
        // A new designer for each step, so no step sees the result of another.
        auto designer = Open();
        designer->UndoStack()->clear();
        // A copy, since the designer's template changes with the command that follows.
        const TPrintTemplate before = designer->Template();
        s.step(*designer);
        const TPrintTemplate after = designer->Template();
        // Without this check a step that does nothing would pass the undo and redo comparisons.
        EXPECT_NE(after, before) << s.name;
        EXPECT_EQ(designer->UndoStack()->count(), 1) << s.name;
        designer->UndoStack()->undo();
        EXPECT_EQ(designer->Template(), before) << s.name;
        // The scene follows the template back.
        for (int b = 0; b < int(before.bands.size()); ++b)
            EXPECT_EQ(designer->ObjectItem(b, int(before.bands[b].objects.size())), nullptr) << s.name;
        designer->UndoStack()->redo();
        EXPECT_EQ(designer->Template(), after) << s.name;
    }

    // What the steps made: names of their own, the designer's font for texts,
    // pasted copies a grid step off their originals.
    auto designer = Open();
    designer->Select({{3, 0}, {3, 1}});
    designer->CopySelection();
    designer->Paste();
    // This reference is into the live template and is not read again after the next insert; the
    // new text is fetched anew.
    const auto &data = designer->Template().bands[3].objects;
    ASSERT_EQ(data.size(), 4u);
    EXPECT_DOUBLE_EQ(data[2].left, data[0].left + TPrintDesigner::GridStep);
    EXPECT_NE(data[2].name, data[0].name);
    EXPECT_NE(data[3].name, data[2].name);
    designer->InsertObject(TPrintObjectKind::Text);
    const TPrintObject &text = designer->Template().bands[3].objects.back();
    EXPECT_EQ(text.fontFamily, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(text.fontSize, 9.75);
    // The insert goes to the end of the band and becomes the selection: four objects were there,
    // so its index is 4.
    EXPECT_EQ(designer->Selection(), (std::vector<TPrintDesigner::TPlace>{{3, 4}}));
}

TEST_F(PrintDesignerTest, APanelEditOfATextChangesThePreviewAndUndoesAsOneStep)
{
    auto designer = Open();
    designer->SetVariables({{QStringLiteral("Firm"), QStringLiteral("ООО Ромашка")}});
    designer->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
    EXPECT_EQ(designer->Tabs()->currentIndex(), 1);
    const QString first = designer->Preview()->Report().PageText(0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Отчет по заказам\n"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Заказ 1\n"))) << first.toStdString();

    // Selecting the title fills the property panel, where the editor is then found by its object
    // name.
    designer->Select({{0, 0}});
    auto *text = designer->PropertyPanel()->findChild<QPlainTextEdit *>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Отчет по заказам"));
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    // Seven key presses; the template has the new text without the field losing the focus.
    QTest::keyClicks(text, QStringLiteral(" [Firm]"));
    EXPECT_EQ(designer->Template().bands[0].objects[0].text, QStringLiteral("Отчет по заказам [Firm]"));
    // Typing in one field is one step.
    EXPECT_EQ(designer->UndoStack()->count(), 1);

    designer->ShowPreview();
    EXPECT_TRUE(designer->Preview()->Report().PageText(0).startsWith(QStringLiteral("Отчет по заказам ООО Ромашка\n")))
        << designer->Preview()->Report().PageText(0).toStdString();

    designer->UndoStack()->undo();
    EXPECT_EQ(designer->Template(), GroupedTemplate());
    // The panel shows the template again after the undo.
    EXPECT_EQ(designer->PropertyPanel()->findChild<QPlainTextEdit *>(QStringLiteral("text"))->toPlainText(),
              QStringLiteral("Отчет по заказам"));
    designer->ShowPreview();
    EXPECT_EQ(designer->Preview()->Report().PageText(0), first);
}

TEST_F(PrintDesignerTest, ALoadSaveRoundTripKeepsThePreparedTexts)
{
    QStringList files;
    const QString hand = dir.filePath(QStringLiteral("hand.fr3"));
    WriteBytes(hand, HandWritten);
    files << hand << file;
    // The templates the program ships.
    QDirIterator shipped(SourceFolder() + QStringLiteral("/data/Reports"),
                         {QStringLiteral("*.fr3"), QStringLiteral("*.frf")}, QDir::Files, QDirIterator::Subdirectories);
    while (shipped.hasNext()) {
        const QString source = shipped.next();
        // The list's size numbers the copies: two files are in it already, so the first is
        // shipped2.fr3, and no name repeats. Save writes in place, so the test works on copies and
        // leaves the source folder as it was.
        const QString copy = dir.filePath(QStringLiteral("shipped%1.fr3").arg(files.size()));
        QFile::copy(source, copy);
        files << copy;
    }
    for (const QString &path : files) {
        const TPrintTemplate original = TPrintTemplate::LoadFromFile(path);
        const QStringList before = PreparedTexts(original, orders);
        // Two empty lists would compare equal below, so an empty result stops the test here.
        ASSERT_FALSE(before.isEmpty()) << path.toStdString();
        TPrintDesigner designer(path);
        // Saved with no edit made, so a difference found below comes from the reading or the
        // writing.
        ASSERT_TRUE(designer.Save()) << designer.LastError().toStdString();
        const TPrintTemplate back = TPrintTemplate::LoadFromFile(path);
        EXPECT_EQ(back, original) << path.toStdString();
        EXPECT_EQ(PreparedTexts(back, orders), before) << path.toStdString();
    }
}

TEST_F(PrintDesignerTest, ASaveThatFailsSaysWhyAndLeavesTheFile)
{
    const QByteArray original = ReadBytes(file);
    auto designer = Open();
    designer->InsertObject(TPrintObjectKind::Rect);

    // Margins that leave no room are refused before anything is written.
    designer->Change(QStringLiteral("Поля"), [](TPrintTemplate &t) { t.page.marginLeft = 205; });
    EXPECT_FALSE(designer->Save());
    EXPECT_TRUE(designer->LastError().contains(QStringLiteral("не сохранен"))) << designer->LastError().toStdString();
    EXPECT_TRUE(designer->LastError().contains(QStringLiteral("поля"))) << designer->LastError().toStdString();
    EXPECT_EQ(ReadBytes(file), original);
    // Takes back the margins alone; the inserted rectangle stays, so there is still an unsaved
    // change.
    designer->UndoStack()->undo();

    // A folder that takes no files.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Set only when chattr worked, so that the guard undoes just what was done.
    bool immutable = false;
    // Runs on every way out, the skip below included, so that the temporary folder can be deleted.
    // The immutable flag comes off first, since the permissions of an immutable folder cannot be
    // changed.
    const auto restore = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Root writes regardless of permission bits, so the folder is also made immutable when it
    // still counts as writable.
    if (QFileInfo(dir.path()).isWritable())
        immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()}) == 0;
    // Neither step is sure to work everywhere, so a real attempt to create a file decides whether
    // the case can be tested.
    QFile probe(dir.filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running with rights that write into any folder";

    EXPECT_FALSE(designer->Save());
    EXPECT_TRUE(designer->LastError().contains(QStringLiteral("Шаблон \"%1\" не сохранен").arg(file)))
        << designer->LastError().toStdString();
    EXPECT_EQ(designer->findChild<QLabel *>(QStringLiteral("DesignerError"))->text(), designer->LastError());
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_TRUE(designer->Modified());
    // Both saves in this test failed, so nothing counts as saved.
    EXPECT_FALSE(designer->Saved());
}

TEST_F(PrintDesignerTest, ClosingAfterASaveAcceptsAndTheHelperSaysSo)
{
    // The second function opens the dialog and blocks; the first gets the open dialog, acts on it
    // and closes it. The result is what the helper returned.
    const bool saved = RunWithModal<TPrintDesigner, bool>(
        [](TPrintDesigner *designer) {
            designer->Select({{1, 0}});
            designer->NudgeSelection(5, 0, false);
            EXPECT_TRUE(designer->Save());
            // Closing with reject still gives true, because a save was made before.
            designer->reject();
        },
        [&] {
            // The helper makes the designer itself, so the dataset is handed over in this
            // callback.
            return DesignPrintTemplate(file, nullptr, [this](TPrintDesigner &designer) {
                designer.SetDataset(QStringLiteral("SQLDataset"), &orders);
            });
        });
    EXPECT_TRUE(saved);
    EXPECT_DOUBLE_EQ(TPrintTemplate::LoadFromFile(file).bands[1].objects[0].left, 5);

    // The same close with no save gives false; the setup function may be left empty.
    const bool untouched = RunWithModal<TPrintDesigner, bool>([](TPrintDesigner *designer) { designer->reject(); },
                                                              [&] { return DesignPrintTemplate(file, nullptr, {}); });
    EXPECT_FALSE(untouched);
}

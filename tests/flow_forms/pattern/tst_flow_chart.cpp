// The process-scheme editor and its flow-chart component: the stored format,
// the custom-data fields, drawing blocks and links with the mouse, keys while
// dragging, copy and paste, unions, zoom, undo at its limit, the copy-in and
// copy-back of the editor, and the block dialog with its picker and refusals
// on an embedded database.

#include "flow_forms_fixture.h"

#include "pattern/flow_chart.h"
#include "pattern/flow_chart_editor.h"
#include "pattern/flow_chart_editor_form.h"
#include "pattern/flow_pd_pattern.h"
#include "reference_pickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds one mouse event and delivers it with sendEvent, which returns after the widget has
// handled it, so a test can check the chart on the very next line without running an event loop.
void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A release reports no button as still held, while a press or a move reports the given button
    // as down. Passing Qt::NoButton with a move therefore gives a plain hover, which the union
    // hint test relies on.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                     : type == QEvent::MouseMove        ? Qt::MouseButtons(button)
                                                                        : Qt::MouseButtons(button);
    // For a move Qt expects the changed button to be NoButton, with the held one visible just in
    // the buttons state. The global position is derived from the widget so that both coordinates
    // describe the same spot.
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, mods);
    QApplication::sendEvent(widget, &event);
}

// Sends a press, or a release when the last argument is true, as separate events. The event
// carries no text, so it suits shortcuts and command keys; typing into a line edit needs an event
// with text, as the block dialog test builds it.
void SendKey(QWidget *widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool release = false)
{
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, mods);
    QApplication::sendEvent(widget, &event);
}

// Puts the editor's hooks and the hint pause back exactly as they were.
class HooksGuard
{
public:
    // The hooks are reached through a reference shared by the whole test program, so the
    // constructor takes a full copy of them together with the current hint pause.
    HooksGuard() : m_saved(FlowChartEditorHooks()), m_pause(FlowHintHidePause()) {}
    ~HooksGuard()
    {
        // Assigning the whole saved set also drops the lambdas a test installed. Many of them
        // capture locals of the test by reference and must not be callable after it ends.
        FlowChartEditorHooks() = m_saved;
        SetFlowHintHidePause(m_pause);
    }

private:
    // A copy rather than a reference: a reference would follow the changes the guard has to undo.
    TFlowChartEditorHooks m_saved;
    int m_pause;
};

// A chart that uses every stored property.
void FillEveryProperty(TFlowChart &chart)
{
    // Builds three blocks, two links and two unions on top of whatever the chart holds; nothing is
    // cleared first. The values differ from one property to the next, so that two fields swapped
    // in the stored format show up as a mismatch.
    chart.SetColor(QColor(10, 20, 30));
    QFont chartFont(QStringLiteral("Sans"), 11);
    chart.SetChartFont(chartFont);
    TFlowBlock *a = chart.CreateBlock(QRect(10, 20, 100, 60), fcsHexagon);
    a->SetLineWidth(3);
    a->SetShapeColor(QColor(1, 2, 3));
    // The alpha of 128 checks that the stored colour keeps its fourth channel and not just red,
    // green and blue.
    a->SetBkColor(QColor(200, 100, 50, 128));
    a->SetTransparent(true);
    a->SetText(QStringLiteral("Блок\nвторая строка"));
    a->SetHorzTextPos(fhpRight);
    a->SetVertTextPos(fvpBottom);
    a->SetImageIndex(7);
    a->SetHorzImagePos(fhpCenter);
    a->SetVertImagePos(fvpCenter);
    // The block font is sized in points and the link font below in pixels. QFont keeps one of the
    // two sizes and reports -1 for the other, so the format has to remember which kind was set.
    QFont blockFont(QStringLiteral("Serif"), 13);
    blockFont.setBold(true);
    blockFont.setItalic(true);
    blockFont.setUnderline(true);
    blockFont.setStrikeOut(true);
    a->SetFont(blockFont);
    a->SetFontColor(QColor(9, 8, 7));
    // Fields are counted from 0 between the semicolons: field 0 is empty here, field 1 is 42 and
    // field 2 is 7.
    a->SetCustomData(QStringLiteral(";42;7;;;;;;;;;"));
    TFlowBlock *b = chart.CreateBlock(QRect(300, 40, 80, 40), fcsDiamond);
    TFlowBlock *c = chart.CreateBlock(QRect(300, 200, 80, 40), fcsWestTriangle);
    // The numbers after the blocks choose the connection point on each outline; the link is
    // attached at point 14 of a and point 6 of b.
    TFlowLink *ab = chart.CreateLink(a, 14, b, 6);
    ab->SetStyle(flsRectVertical);
    ab->SetColor(QColor(0, 128, 0));
    ab->SetText(QStringLiteral("переход"));
    QFont linkFont(QStringLiteral("Mono"));
    linkFont.setPixelSize(17);
    ab->SetFont(linkFont);
    ab->SetFontColor(QColor(3, 3, 3));
    // Added points go between the two ends, so this link has four points: end, (200, 150), (250,
    // 160), end.
    ab->AddPoint(QPoint(200, 150));
    ab->AddPoint(QPoint(250, 160));
    ab->SetSourceArrow({fatEllipse, 12, 8, QColor(5, 6, 7)});
    ab->SetTargetArrow({fatRect, 9, 11, QColor(7, 6, 5)});
    // A null block leaves that end free. Its place then comes from SetPoint, while the other end
    // takes its place from point 10 of c.
    TFlowLink *free = chart.CreateLink(nullptr, 0, c, 10);
    free->SetPoint(0, QPoint(500, 500));
    free->SetTargetArrow({fatArrow, 10, 10, Qt::white});
    // The block on the left becomes the main item. This gives a union of a with b and c, and a
    // second one of c with b, so b is a child in two unions and c is both a child and a main item.
    a->AddToUnion(b);
    a->AddToUnion(c);
    c->AddToUnion(b);
}

} // namespace

// --- Stored format -----------------------------------------------------------------------------

TEST(FlowChartFormat, EveryPropertySurvivesASaveAndALoadByteForByte)
{
    // Compares in two ways: the bytes of a second save must equal the first, and the loaded values
    // are read one by one. Bytes alone would not reveal a property that is skipped by both saving
    // and loading.
    TFlowChart chart;
    FillEveryProperty(chart);
    const QByteArray bytes = chart.SaveToBytes();
    ASSERT_TRUE(bytes.startsWith("KFLC"));
    // Other tests here compare charts by their saved bytes, which works just as long as saving an
    // unchanged chart is repeatable.
    EXPECT_EQ(chart.SaveToBytes(), bytes) << "the same chart gives the same bytes";

    TFlowChart copy;
    ASSERT_TRUE(copy.LoadFromBytes(bytes));
    EXPECT_EQ(copy.SaveToBytes(), bytes);
    EXPECT_EQ(copy.Color(), QColor(10, 20, 30));
    ASSERT_EQ(copy.BlockCount(), 3);
    ASSERT_EQ(copy.LinkCount(), 2);
    const TFlowBlock *a = copy.Block(0);
    EXPECT_EQ(a->Rect(), QRect(10, 20, 100, 60));
    EXPECT_EQ(a->Shape(), fcsHexagon);
    EXPECT_EQ(a->LineWidth(), 3);
    EXPECT_EQ(a->BkColor(), QColor(200, 100, 50, 128));
    EXPECT_TRUE(a->Transparent());
    EXPECT_EQ(a->Text(), QStringLiteral("Блок\nвторая строка"));
    EXPECT_EQ(a->HorzTextPos(), fhpRight);
    EXPECT_EQ(a->VertTextPos(), fvpBottom);
    EXPECT_EQ(a->ImageIndex(), 7);
    EXPECT_TRUE(a->Font().bold() && a->Font().italic() && a->Font().underline() && a->Font().strikeOut());
    EXPECT_EQ(a->Font().family(), QStringLiteral("Serif"));
    EXPECT_EQ(a->FontColor(), QColor(9, 8, 7));
    EXPECT_EQ(a->CustomData(), QStringLiteral(";42;7;;;;;;;;;"));
    const TFlowLink *ab = copy.Link(0);
    // The ends must point at blocks of the loaded chart, not at those of the chart that was saved,
    // which has its own lifetime.
    EXPECT_EQ(ab->Source(), copy.Block(0));
    EXPECT_EQ(ab->Target(), copy.Block(1));
    EXPECT_EQ(ab->SourcePoint(), 14);
    EXPECT_EQ(ab->TargetPoint(), 6);
    // Two ends plus the two added points; point 0 is the source end, so the first added point has
    // index 1.
    EXPECT_EQ(ab->PointCount(), 4);
    EXPECT_EQ(ab->Point(1), QPoint(200, 150));
    EXPECT_EQ(ab->Style(), flsRectVertical);
    EXPECT_EQ(ab->Font().pixelSize(), 17);
    EXPECT_EQ(ab->SourceArrow(), (TFlowArrow{fatEllipse, 12, 8, QColor(5, 6, 7)}));
    EXPECT_EQ(ab->TargetArrow(), (TFlowArrow{fatRect, 9, 11, QColor(7, 6, 5)}));
    const TFlowLink *free = copy.Link(1);
    EXPECT_EQ(free->Source(), nullptr);
    EXPECT_EQ(free->Point(0), QPoint(500, 500));
    // The attached end is expected exactly where the loaded block puts its connection point 10, so
    // links and block geometry agree after loading.
    EXPECT_EQ(free->Point(1), copy.Block(2)->LinkedPoint(10));
    // The main items are a and c, and b belongs to both unions, which is why UnionsOf gives two
    // for it below.
    ASSERT_EQ(copy.UnionMainItems().size(), 2);
    EXPECT_TRUE(copy.Block(0)->HasInUnion(copy.Block(1)));
    EXPECT_TRUE(copy.Block(0)->HasInUnion(copy.Block(2)));
    EXPECT_EQ(copy.UnionsOf(copy.Block(1)).size(), 2);
}

TEST(FlowChartFormat, ForeignShortOrNewerBytesGiveAnEmptyChart)
{
    // Each bad input is loaded into a chart that is already full. A refusal must therefore do two
    // things: return false and leave no old blocks or links behind.
    TFlowChart source;
    FillEveryProperty(source);
    const QByteArray good = source.SaveToBytes();
    QByteArray newer = good;
    // The version follows the four signature bytes as two bytes, low byte first. Raising byte 4 by
    // one and clearing byte 5 gives the next version number while the rest of the data stays
    // valid.
    newer[4] = char(TFlowChart::FormatVersion + 1);
    newer[5] = 0;
    QByteArray hugeCount("KFLC\x01\x00", 6);
    {
        // Header, colour and font of a real chart, then a block count far
        // beyond the bytes that follow.
        TFlowChart empty;
        const QByteArray emptyBytes = empty.SaveToBytes();
        // The tail cut off begins with the block count. It is replaced by the bytes ff ff ff 7f,
        // which read low byte first are 2147483647 blocks with no data after them; the loader has
        // to refuse this instead of trying to make room for them.
        hugeCount = emptyBytes.left(emptyBytes.size() - 12) + QByteArray("\xff\xff\xff\x7f", 4);
    }
    // Byte arrays with zeros inside need their length spelled out, since the plain constructor
    // would stop at the first zero: 2 + 4 + 3 + 7 = 16 bytes for the old stream. The last case is
    // a good chart with one byte too many, so the loader must also check that nothing is left
    // over.
    const QList<QPair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},        {"old control's stream", QByteArray("\x01\x00VER2\x00\x00\x00garbage", 16)},
        {"newer version", newer},       {"huge count", hugeCount},
        {"trailing bytes", good + "x"},
    };
    for (const auto &[name, bytes] : cases) {
        TFlowChart chart;
        FillEveryProperty(chart);
        EXPECT_FALSE(chart.LoadFromBytes(bytes)) << name;
        EXPECT_EQ(chart.BlockCount(), 0) << name;
        EXPECT_EQ(chart.LinkCount(), 0) << name;
    }
    // Every cut of a good chart is refused as a whole.
    for (int size = 0; size < good.size(); ++size) {
        // Lengths run from 0 to one byte short of the full chart. ASSERT ends the test at the
        // first length that is accepted, instead of repeating the failure for the remaining ones.
        TFlowChart chart;
        ASSERT_FALSE(chart.LoadFromBytes(good.left(size))) << size;
        ASSERT_EQ(chart.BlockCount(), 0) << size;
    }
}

// Whatever the chart holds, what it saves loads back into the same chart:
// odd texts, values at and beyond the stored limits, many items.
TEST(FlowChartFormat, WhatTheChartSavesItLoadsBackUnchanged)
{
    // Each case fills an empty chart in its own way, and the loop below puts all of them through
    // the same save, load and save again. A new case needs just a name and a fill function.
    const struct
    {
        const char *name;
        std::function<void(TFlowChart &)> fill;
    } cases[] = {
        {"empty chart", [](TFlowChart &) {}},
        {"empty and odd texts",
         [](TFlowChart &chart) {
             // The texts cover what a careless format would change: an empty string, the
             // custom-data separator, quotes, all three kinds of line break, characters outside
             // the 16-bit range, a NUL inside the text and a length of 20000.
             const QStringList texts{QString(),
                                     QStringLiteral(";;;;;;;;;;;"),
                                     QStringLiteral("\"quoted\" 'single' `back`"),
                                     QStringLiteral("line\r\nbreak\rand\nfeed"),
                                     QStringLiteral("Счёт № 5 — €, 中文, 😀"),
                                     QString(QChar(0)) + QStringLiteral("after a NUL"),
                                     QString(20000, QLatin1Char('x'))};
             for (const QString &text : texts) {
                 TFlowBlock *block = chart.CreateBlock(QRect(0, 0, 10, 10), fcsRectangle);
                 block->SetText(text);
                 block->SetCustomData(text);
                 // The same text goes into the block, its custom data and a link, so each of the
                 // three stored strings meets each odd value. The link's target end stays free.
                 chart.CreateLink(block, 0, nullptr, 0)->SetText(text);
             }
         }},
        {"a block at the far corner with links on its far sides",
         [](TFlowChart &chart) {
             // This block starts at 1000000 and is 1000000 wide and high, so its far sides lie
             // near 2000000. Link ends attached there have larger coordinates than the block's own
             // corner and must still load back.
             TFlowBlock *far = chart.CreateBlock(QRect(1000000, 1000000, 1000000, 1000000), fcsEllipse);
             TFlowBlock *near = chart.CreateBlock(QRect(-1000000, -1000000, 1000000, 1000000), fcsEllipse);
             chart.CreateLink(near, 0, far, 10);
             chart.CreateLink(far, 14, near, 6);
         }},
        {"values beyond what a stored chart holds",
         [](TFlowChart &chart) {
             TFlowBlock *block = chart.CreateBlock(QRect(0, 0, 50, 50), fcsRectangle);
             // The loop compares the loaded chart with the one in memory. A value cut down just
             // while saving would make the two differ, so a limit has to be in force by the time
             // the setter returns.
             block->SetRect(QRect(2000000000, -2000000000, 1999999999, 1999999999));
             block->SetLineWidth(9999999);
             block->SetImageIndex(2000000000);
             QFont font = block->Font();
             font.setPointSizeF(50000);
             block->SetFont(font);
             TFlowLink *link = chart.CreateLink(block, 3, nullptr, 0);
             link->SetPoint(1, QPoint(-2000000000, 2000000000));
             link->AddPoint(QPoint(1999999999, 7));
             // A shift on top of points that were already set to extremes. Added plainly,
             // 1999999999 + 2000000000 is 3999999999, beyond the int maximum of 2147483647, so the
             // move has to keep its result in range.
             link->MoveFreePointsBy(2000000000, 2000000000);
             QFont linkFont = link->Font();
             linkFont.setPixelSize(60000);
             link->SetFont(linkFont);
         }},
        {"many blocks, links and unions",
         [](TFlowChart &chart) {
             QList<TFlowBlock *> blocks;
             // The remainder cycles through the shapes, so each of them occurs many times among
             // the 1500 blocks.
             for (int i = 0; i < 1500; ++i)
                 blocks << chart.CreateBlock(QRect(i * 7, i * 3, 40, 20), i % FlowShapeCount);
             // Joins each block to the next, 1499 links in all. As i grows, i % 16 and (i * 5) %
             // 16 both run through all connection points from 0 to 15 in different orders; for i =
             // 5 they are 5 and 9.
             for (int i = 1; i < blocks.size(); ++i)
                 chart.CreateLink(blocks.at(i - 1), i % 16, blocks.at(i), (i * 5) % 16);
             // Block 0 becomes the main item of one union with 199 children.
             for (int i = 1; i < 200; ++i)
                 blocks.at(0)->AddToUnion(blocks.at(i));
         }},
    };
    for (const auto &c : cases) {
        TFlowChart chart;
        c.fill(chart);
        // The values are checked against the chart in memory first, then the second save against
        // the first. The bytes cover what is not read here, such as fonts, unions and arrows.
        const QByteArray saved = chart.SaveToBytes();
        TFlowChart loaded;
        ASSERT_TRUE(loaded.LoadFromBytes(saved)) << c.name;
        EXPECT_EQ(loaded.BlockCount(), chart.BlockCount()) << c.name;
        EXPECT_EQ(loaded.LinkCount(), chart.LinkCount()) << c.name;
        for (int i = 0; i < chart.BlockCount(); ++i) {
            EXPECT_EQ(loaded.Block(i)->Text(), chart.Block(i)->Text()) << c.name;
            EXPECT_EQ(loaded.Block(i)->CustomData(), chart.Block(i)->CustomData()) << c.name;
            EXPECT_EQ(loaded.Block(i)->Rect(), chart.Block(i)->Rect()) << c.name;
        }
        for (int i = 0; i < chart.LinkCount(); ++i) {
            // Attached ends are compared along with free and added points, so the loaded blocks
            // must give the same connection points as the original ones.
            for (int k = 0; k < chart.Link(i)->PointCount(); ++k)
                EXPECT_EQ(loaded.Link(i)->Point(k), chart.Link(i)->Point(k)) << c.name;
        }
        const QByteArray again = loaded.SaveToBytes();
        EXPECT_EQ(again, saved) << c.name;
        // Loading once more shows that bytes written by a loaded chart are accepted as readily as
        // those of a chart built by calls.
        TFlowChart third;
        EXPECT_TRUE(third.LoadFromBytes(again)) << c.name;
    }
}

// --- Custom data ------------------------------------------------------------------------------

TEST(FlowChartData, GetAndSetFollowTheSeparators)
{
    // A field is the text between two semicolons, counted from 0. The reads and the writes below
    // use the same counting.
    struct Case
    {
        QString text;
        int field;
        QString expected;
    };
    // The last field needs no closing separator: field 2 of "a;b;last" is "last". A field that
    // does not exist and one that is empty both give an empty string, so a caller cannot tell
    // "a;b" from "a;b;" by reading field 2.
    const QList<Case> reads{
        {QStringLiteral(";42;7;;;;;;;;;"), 1, QStringLiteral("42")},
        {QStringLiteral(";42;7;;;;;;;;;"), 2, QStringLiteral("7")},
        {QStringLiteral("a;b;last"), 2, QStringLiteral("last")},
        {QStringLiteral("a;b"), 2, QString()},
        {QStringLiteral(";"), 2, QString()},
        {QStringLiteral("zero;one"), 0, QStringLiteral("zero")},
        {QString(), 1, QString()},
        {QStringLiteral("a;b;"), 2, QString()},
    };
    for (const Case &c : reads)
        EXPECT_EQ(GetDataField(c.text, c.field), c.expected) << c.text.toStdString() << " #" << c.field;

    // Writing into an empty text creates the whole row of separators at once, not just the one
    // before field 1, so that other fields can be filled in later without moving this one.
    EXPECT_EQ(SetDataField(QString(), 1, QStringLiteral("15")), QStringLiteral(";15;;;;;;;;;;"));
    EXPECT_EQ(SetDataField(QStringLiteral(";15;3;;;;;;;;;"), 1, QStringLiteral("7")), QStringLiteral(";7;3;;;;;;;;;"));
    // Replacing the last field keeps the text as short as it was; no closing separator is added.
    EXPECT_EQ(SetDataField(QStringLiteral("a;b;c"), 2, QStringLiteral("x")), QStringLiteral("a;b;x"));
    // An emptied field keeps its separator. Without it b would slide from field 1 to field 0.
    EXPECT_EQ(SetDataField(QStringLiteral("a;b;c"), 0, QString()), QStringLiteral(";b;c"));
    // Too few fields: the missing separators are added and nothing moves.
    EXPECT_EQ(SetDataField(QStringLiteral("a"), 2, QStringLiteral("x")), QStringLiteral("a;;x"));
    // Reads the first field back after the padding: "a" became "a;;x", and field 0 still holds
    // "a".
    EXPECT_EQ(GetDataField(SetDataField(QStringLiteral("a"), 2, QStringLiteral("x")), 0), QStringLiteral("a"));
}

// --- Undo ---------------------------------------------------------------------------------------

TEST(FlowChartUndo, KeepsItsLimitAndSkipsRepeatedSnapshots)
{
    // Works on the undo manager alone, without an editor, so SaveState is called by hand after
    // each change. A snapshot is a state of the chart, and the newest one stands for the chart as
    // it is now.
    TFlowChart chart;
    TUndoManager undo;
    undo.SetChart(&chart);
    EXPECT_EQ(undo.Limit(), 10);
    // A limit that is too high is lowered to the maximum rather than refused.
    undo.SetLimit(1000);
    EXPECT_EQ(undo.Limit(), TUndoManager::MaxLimit);
    undo.SetLimit(3);
    // The starting state is kept, as the count of 1 shows, yet the result is false. A true result
    // therefore cannot be taken as the sign that a snapshot exists; it comes once a changed chart
    // is saved below.
    EXPECT_FALSE(undo.SaveState());
    EXPECT_FALSE(undo.SaveState()) << "the same chart twice is one snapshot";
    EXPECT_EQ(undo.Count(), 1);
    // With the starting state this makes six snapshots, of 0 to 5 blocks. The limit of 3 leaves
    // those with 3, 4 and 5 blocks.
    for (int i = 0; i < 5; ++i) {
        chart.CreateBlock(QRect(i * 10, 0, 8, 8), fcsRectangle);
        EXPECT_TRUE(undo.SaveState());
    }
    EXPECT_EQ(undo.Count(), 3) << "the oldest snapshots were dropped";
    // Undo drops the newest snapshot and goes back to the one before it: from 5 blocks to 4, then
    // to 3. The last one left is the current state itself, so three snapshots allow two steps.
    undo.Undo();
    EXPECT_EQ(chart.BlockCount(), 4);
    undo.Undo();
    EXPECT_EQ(chart.BlockCount(), 3);
    EXPECT_FALSE(undo.CanUndo());
    // Calling Undo with nothing to go back to must leave the chart as it is, because callers may
    // not have asked CanUndo first.
    undo.Undo();
    EXPECT_EQ(chart.BlockCount(), 3) << "no step beyond the kept snapshots";
}

// --- The editor -------------------------------------------------------------------------------

class FlowChartEditorTest : public ::testing::Test
{
protected:
    // Makes a shown editor for each test. Showing matters: the first snapshot is taken at that
    // moment, and the undo counts in the tests start from it.
    void SetUp() override
    {
        // Records the menu instead of opening it. A real popup would wait for a user and hold up
        // the test.
        FlowChartEditorHooks().PopupMenu = [this](QMenu *menu, const QPoint &) { popups << menu; };
        editor = std::make_unique<TFChartEditor2>();
        // Large enough for the positions used by the tests, which go up to 600 in both directions,
        // to lie inside the view at zoom 100.
        editor->resize(900, 700);
        editor->show();
        // A scroll area gets its mouse events through its viewport, so the mouse goes there. Keys
        // are sent to the chart widget itself.
        view = editor->Chart->viewport();
    }
    // The editor goes before the guard puts the hooks back, so whatever it calls while closing
    // still reaches the hooks of the test.
    void TearDown() override { editor.reset(); }

    // A full left-button drag: press, a move to the halfway point, a move to the end and the
    // release. The modifiers are held during all four, as they would be by a user.
    void Drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
    }
    // Press and release at the same spot with no move between them, so it cannot count as a drag.
    void Click(const QPoint &at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, mods);
    }
    // Draws with the toolbar button down and returns the last block of the chart, where new blocks
    // are added. If the drag made nothing, the result is an earlier block, or null in an empty
    // chart, so a test that depends on a new one should compare pointers. The button pops up after
    // each drag and has to be pressed again here.
    TFlowBlock *DrawBlock(const QPoint &from, const QPoint &to)
    {
        editor->btnCreateObject->setChecked(true);
        Drag(from, to);
        return editor->Chart->BlockCount() > 0 ? editor->Chart->Block(editor->Chart->BlockCount() - 1) : nullptr;
    }

    // Declared first on purpose: members are destroyed in reverse order, so the hooks are restored
    // after the editor is gone.
    HooksGuard guard;
    std::unique_ptr<TFChartEditor2> editor;
    QWidget *view = nullptr;
    // The menus belong to the editor; the list just notes which were asked for and in what order.
    QList<QMenu *> popups;
};

TEST_F(FlowChartEditorTest, OpensWithThePartsStartValuesAndOneSnapshot)
{
    // The tags of the toolbar buttons hold the settings for the next item drawn. The tests below
    // read and write them through Tag and SetTag.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("ExpressFlowChart Editor"));
    EXPECT_EQ(TFChartEditor2::Tag(editor->sbShape), 1);
    EXPECT_EQ(TFChartEditor2::Tag(editor->sbLine), 1);
    // Positions are numbered row by row in a grid of three by three: the column is the tag modulo
    // 3 and the row is the tag divided by 3. So 4 is column 1, row 1, the centre, and 0 is the
    // top-left corner.
    EXPECT_EQ(TFChartEditor2::Tag(editor->sbTextPosition), 4);
    EXPECT_EQ(TFChartEditor2::Tag(editor->sbImagePosition), 0);
    EXPECT_EQ(TFChartEditor2::Tag(editor->sbStyle), 1);
    EXPECT_EQ(editor->pColor->Color(), QColor(Qt::black));
    EXPECT_EQ(editor->pBkColor->Color(), QColor(Qt::white));
    // The editor sets its own limit, above the default of 10 that a bare undo manager has.
    EXPECT_EQ(editor->UndoManager().Limit(), 30);
    EXPECT_EQ(editor->UndoManager().Count(), 1);
    EXPECT_FALSE(editor->miUndo->isEnabled()) << "nothing to undo right after opening";
    // The five setting menus carry their glyphs; "None" of the shapes too.
    for (QMenu *menu :
         {editor->pmShape, editor->pmLine, editor->pmStyle, editor->pmTextPosition, editor->pmImagePosition}) {
        for (QAction *action : menu->actions())
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    EXPECT_EQ(editor->pmShape->actions().size(), 10);
    // The menu counts from 0 and the widths from 1, so the second action is the 2-pixel line.
    EXPECT_EQ(editor->pmLine->actions().at(1)->text(), QStringLiteral("2 pixels"));
    // Index 8 is column 2, row 2 of the position grid, hence the bottom-right corner.
    EXPECT_EQ(editor->pmTextPosition->actions().at(8)->text(), QStringLiteral("Bottom-Right"));
    EXPECT_FALSE(editor->sbShape->icon().isNull());
}

TEST_F(FlowChartEditorTest, ADragOfMoreThanFivePixelsBothWaysMakesOneBlock)
{
    // Both the width and the height of the drag have to exceed 5 pixels for a block to appear.
    TFlowChart *chart = editor->Chart;
    // Too short one way: nothing, no snapshot, and the button pops up.
    editor->btnCreateObject->setChecked(true);
    // 100 pixels across but exactly 5 down. Five is not more than five, so the limit itself is
    // refused.
    Drag(QPoint(50, 50), QPoint(150, 55));
    EXPECT_EQ(chart->BlockCount(), 0);
    EXPECT_FALSE(editor->btnCreateObject->isChecked());
    EXPECT_EQ(editor->UndoManager().Count(), 1);

    // Changes each setting from its start value, so that a block drawn with the defaults would
    // fail the checks below.
    editor->SetTag(editor->sbShape, fcsEllipse);
    editor->SetTag(editor->sbLine, 4);
    editor->SetTag(editor->sbTextPosition, 7);
    editor->pColor->SetColor(Qt::red);
    editor->pBkColor->SetColor(Qt::yellow);
    // Drawn from the lower right to the upper left. The rectangle still has to come out with a
    // positive size: left 50, top 60, 150 - 50 = 100 wide and 120 - 60 = 60 high.
    TFlowBlock *block = DrawBlock(QPoint(150, 120), QPoint(50, 60));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Rect(), QRect(50, 60, 100, 60));
    EXPECT_EQ(block->Shape(), fcsEllipse);
    EXPECT_EQ(block->LineWidth(), 4);
    EXPECT_EQ(block->ShapeColor(), QColor(Qt::red));
    EXPECT_EQ(block->BkColor(), QColor(Qt::yellow));
    // Position 7 splits into column 7 % 3 = 1 and row 7 / 3 = 2: centred at the bottom.
    EXPECT_EQ(block->HorzTextPos(), 1);
    EXPECT_EQ(block->VertTextPos(), 2);
    EXPECT_EQ(block->Text(), QStringLiteral("Object 1"));
    EXPECT_TRUE(block->Selected());
    EXPECT_EQ(chart->SelectedCount(), 1);
    // The opening snapshot plus one. Creating the block and giving it shape, width, colours and
    // text must count as a single step, or one undo would leave a half-made block.
    EXPECT_EQ(editor->UndoManager().Count(), 2) << "one snapshot for the new block";
    EXPECT_TRUE(editor->miUndo->isEnabled());
    EXPECT_FALSE(editor->btnCreateObject->isChecked());

    TFlowBlock *second = DrawBlock(QPoint(300, 60), QPoint(380, 100));
    // DrawBlock would return the first block again if the second drag had failed, so the pointers
    // are compared, not just tested for null.
    ASSERT_NE(second, block);
    EXPECT_EQ(second->Text(), QStringLiteral("Object 2"));
    EXPECT_TRUE(second->Selected());
    EXPECT_FALSE(block->Selected());
}

TEST_F(FlowChartEditorTest, KeysWhileDraggingCancelOrFinish)
{
    // Each case leaves the drag open by sending a press and a move without the release, then sends
    // a key in the middle of it.
    TFlowChart *chart = editor->Chart;
    QWidget *keys = chart;
    // Esc cancels however far the drag went.
    editor->btnCreateObject->setChecked(true);
    SendMouse(view, QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(140, 140), Qt::LeftButton);
    SendKey(keys, Qt::Key_Escape);
    // The user still lets go of the button after Esc, and this late release must not bring the
    // cancelled block back.
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(140, 140), Qt::LeftButton);
    EXPECT_EQ(chart->BlockCount(), 0);
    // A short drag is cancelled by any key.
    editor->btnCreateObject->setChecked(true);
    SendMouse(view, QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
    // 100 pixels across and 4 down: too short in height, so the key ends the drag without a block.
    SendMouse(view, QEvent::MouseMove, QPoint(140, 44), Qt::LeftButton);
    SendKey(keys, Qt::Key_A);
    EXPECT_EQ(chart->BlockCount(), 0);
    // Any other key finishes the drag at the pointer.
    editor->btnCreateObject->setChecked(true);
    SendMouse(view, QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
    // 100 by 60 pixels is long enough both ways, and the block ends at the last reported pointer
    // position, not at a position carried by the key.
    SendMouse(view, QEvent::MouseMove, QPoint(140, 100), Qt::LeftButton);
    SendKey(keys, Qt::Key_A);
    ASSERT_EQ(chart->BlockCount(), 1);
    EXPECT_EQ(chart->Block(0)->Rect(), QRect(40, 40, 100, 60));
    EXPECT_FALSE(editor->btnCreateObject->isChecked());
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(140, 100), Qt::LeftButton);
    EXPECT_EQ(chart->BlockCount(), 1) << "the release after a finished drag makes nothing";

    // A link within 5 pixels both ways is cancelled by a key; further, finished.
    editor->btnCreateConnectDirect->setChecked(true);
    SendMouse(view, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
    // Exactly 5 pixels both ways is still too short for a link.
    SendMouse(view, QEvent::MouseMove, QPoint(305, 305), Qt::LeftButton);
    SendKey(keys, Qt::Key_Space);
    EXPECT_EQ(chart->LinkCount(), 0);
    EXPECT_FALSE(editor->btnCreateConnectDirect->isChecked());
    editor->btnCreateConnectDirect->setChecked(true);
    SendMouse(view, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
    // 6 pixels one way and 0 the other is enough: a link may be a level or upright line, whereas a
    // block needs both directions. Nothing lies under either end, so the link is made without
    // blocks.
    SendMouse(view, QEvent::MouseMove, QPoint(306, 300), Qt::LeftButton);
    SendKey(keys, Qt::Key_Space);
    EXPECT_EQ(chart->LinkCount(), 1);
}

TEST_F(FlowChartEditorTest, LinksByMouseTakeThePointsAndArrowsOfTheirKind)
{
    // Follows the three ways to make a link: a drag between two blocks, a drag that starts on
    // empty space, and the button alone when two blocks are selected.
    TFlowChart *chart = editor->Chart;
    TFlowBlock *a = DrawBlock(QPoint(40, 40), QPoint(140, 100));
    TFlowBlock *b = DrawBlock(QPoint(300, 40), QPoint(400, 100));
    editor->pColor->SetColor(Qt::blue);
    // Style tags are one above the style values: tag 3 gives style 2 on the links made below.
    editor->SetTag(editor->sbStyle, 3);

    editor->btnCreateConnectDirect->setChecked(true);
    EXPECT_EQ(chart->SelectedCount(), 0) << "a link button going down clears the selection";
    EXPECT_EQ(editor->pBkColor->Color(), chart->Color()) << "nothing selected: the chart's colour shows";
    // The colour has to be set after the button goes down. Clearing the selection loads the
    // chart's own colour into this box, so a colour set earlier would be lost before the drag.
    editor->pBkColor->SetColor(Qt::green);
    // From the middle of a to the middle of b. The link does not end at those positions but snaps
    // to connection points on the outlines.
    Drag(QPoint(90, 70), QPoint(350, 70));
    ASSERT_EQ(chart->LinkCount(), 1);
    TFlowLink *direct = chart->Link(0);
    EXPECT_EQ(direct->Source(), a);
    EXPECT_EQ(direct->Target(), b);
    EXPECT_EQ(direct->SourcePoint(), 14);
    EXPECT_EQ(direct->TargetPoint(), 6);
    // The fill of both arrows comes from the background colour box, and the line itself takes the
    // other box, blue.
    EXPECT_EQ(direct->SourceArrow(), (TFlowArrow{fatEllipse, 10, 10, QColor(Qt::green)}));
    EXPECT_EQ(direct->TargetArrow(), (TFlowArrow{fatArrow, 10, 10, QColor(Qt::green)}));
    EXPECT_EQ(direct->Style(), 2);
    EXPECT_EQ(direct->Color(), QColor(Qt::blue));
    EXPECT_TRUE(direct->Selected());
    EXPECT_EQ(chart->SelectedCount(), 1);
    EXPECT_FALSE(editor->btnCreateConnectDirect->isChecked());
    EXPECT_FALSE(editor->btnCreateConnectReturn->isChecked());

    // From empty space to a block, 6 pixels one way only: a free source end.
    editor->btnCreateConnectReturn->setChecked(true);
    // Starts 6 pixels below the lower edge of b, which is at y = 100, and ends on the middle of
    // that edge. The start is outside the block, so the source stays free, and the drop picks
    // connection point 10.
    Drag(QPoint(350, 106), QPoint(350, 100));
    ASSERT_EQ(chart->LinkCount(), 2);
    TFlowLink *back = chart->Link(1);
    EXPECT_EQ(back->Source(), nullptr);
    EXPECT_EQ(back->Point(0), QPoint(350, 106));
    EXPECT_EQ(back->Target(), b);
    EXPECT_EQ(back->TargetPoint(), 10);
    EXPECT_EQ(back->SourceArrow().Type, fatRect);
    EXPECT_EQ(back->TargetArrow().Type, fatArrow);
    EXPECT_FALSE(editor->btnCreateConnectReturn->isChecked());

    // Exactly two selected blocks: the button joins them at once.
    const int snapshots = editor->UndoManager().Count();
    chart->ClearSelection();
    // Selected in the order b, a to show that the order of selecting does not decide the direction
    // of the link.
    chart->SelectItem(b, true);
    chart->SelectItem(a, true);
    // No drag follows. Pressing the button is the whole command here, and it pops up again by
    // itself.
    editor->btnCreateConnectDirect->setChecked(true);
    ASSERT_EQ(chart->LinkCount(), 3);
    TFlowLink *joined = chart->Link(2);
    EXPECT_EQ(joined->Source(), a) << "the first selected block in chart order";
    EXPECT_EQ(joined->Target(), b);
    // A link made this way has no drop position to choose from, so both ends use point 0.
    EXPECT_EQ(joined->SourcePoint(), 0);
    EXPECT_EQ(joined->TargetPoint(), 0);
    EXPECT_EQ(joined->Style(), 2);
    EXPECT_FALSE(editor->btnCreateConnectDirect->isChecked());
    EXPECT_EQ(editor->UndoManager().Count(), snapshots + 1);
}

TEST_F(FlowChartEditorTest, SelectingByClickRubberBandAndRightButton)
{
    // Covers the ways to select, then the state of the commands that depend on the selection.
    TFlowChart *chart = editor->Chart;
    TFlowBlock *a = DrawBlock(QPoint(40, 40), QPoint(140, 100));
    TFlowBlock *b = DrawBlock(QPoint(300, 40), QPoint(400, 100));
    Click(QPoint(600, 500));
    EXPECT_EQ(chart->SelectedCount(), 0) << "an empty click clears the selection";
    // The band encloses both blocks completely: they lie between (40, 40) and (400, 100).
    Drag(QPoint(20, 20), QPoint(450, 150));
    EXPECT_TRUE(a->Selected() && b->Selected());
    // Shift toggles the items inside the band and keeps the rest.
    Drag(QPoint(20, 20), QPoint(200, 150), Qt::ShiftModifier);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    // Esc cancels a band.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::ShiftModifier);
    // If this band took effect it would switch a on and b off, since Shift toggles. The unchanged
    // pair afterwards shows that Esc, and the release after it, applied nothing.
    SendMouse(view, QEvent::MouseMove, QPoint(450, 150), Qt::LeftButton, Qt::ShiftModifier);
    SendKey(chart, Qt::Key_Escape);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(450, 150), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    // No selection while a creation or zoom button is down.
    chart->ClearSelection();
    editor->btnZoom->setChecked(true);
    // The refusal is reported by the result, so code that selects items has to let the button up
    // first.
    EXPECT_FALSE(chart->SelectItem(a, true));
    editor->btnZoom->setChecked(false);
    // The right button selects the block under it and shows the menu there.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(350, 70), Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(350, 70), Qt::RightButton);
    EXPECT_TRUE(b->Selected());
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first(), editor->pmChart);
    EXPECT_EQ(editor->DownPoint(), QPoint(350, 70));
    // The toolbar follows the first selected block; the commands their rules.
    EXPECT_TRUE(editor->miCopy->isEnabled());
    EXPECT_TRUE(editor->miBringToFront->isEnabled());
    // One selected block is not enough for a union. Adding a second one below turns the command
    // on, which also shows that the commands are refreshed on each change of selection.
    EXPECT_FALSE(editor->miNewUnion->isEnabled());
    // Nothing has been copied yet in this editor.
    EXPECT_FALSE(editor->miPaste->isEnabled());
    chart->SelectItem(a, true);
    EXPECT_TRUE(editor->miNewUnion->isEnabled());
}

TEST_F(FlowChartEditorTest, SettingMenusPaletteAndFontsApplyToTheSelection)
{
    TFlowChart *chart = editor->Chart;
    TFlowBlock *a = DrawBlock(QPoint(40, 40), QPoint(140, 100));
    TFlowBlock *b = DrawBlock(QPoint(300, 40), QPoint(400, 100));
    // Drawing b took the selection away from a; adding a back leaves both selected, so the
    // commands have two blocks to change.
    chart->SelectItem(a, true);
    const int snapshots = editor->UndoManager().Count();
    // The position of an action in the shape menu equals the shape value, so the enumerator serves
    // as the index.
    editor->pmShape->actions().at(fcsDiamond)->trigger();
    EXPECT_EQ(TFChartEditor2::Tag(editor->sbShape), fcsDiamond);
    EXPECT_EQ(a->Shape(), fcsDiamond);
    EXPECT_EQ(b->Shape(), fcsDiamond);
    EXPECT_EQ(a->LineWidth(), 1) << "one setting only";
    // Two blocks changed by one command still make one undo step.
    EXPECT_EQ(editor->UndoManager().Count(), snapshots + 1);
    // Index 2 is column 2, row 0 of the position grid: the top-right corner.
    editor->pmTextPosition->actions().at(2)->trigger();
    EXPECT_EQ(a->HorzTextPos(), 2);
    EXPECT_EQ(a->VertTextPos(), 0);

    // Palette: left sets the line colour, right the background.
    emit editor->Palette.at(10)->Clicked(Qt::LeftButton);
    EXPECT_EQ(a->ShapeColor(), editor->Palette.at(10)->Color());
    emit editor->Palette.at(11)->Clicked(Qt::RightButton);
    EXPECT_EQ(b->BkColor(), editor->Palette.at(11)->Color());
    // While blocks are selected the background colour goes to them, and the chart's own colour
    // must stay as it was.
    EXPECT_NE(chart->Color(), editor->Palette.at(11)->Color());
    chart->ClearSelection();
    emit editor->Palette.at(12)->Clicked(Qt::RightButton);
    EXPECT_EQ(chart->Color(), editor->Palette.at(12)->Color()) << "nothing selected: the chart's colour";

    // Double clicks ask for a colour; the font button for a font.
    chart->SelectItem(a, true);
    // Stands in for the colour dialog: the choice goes back through the reference and true means
    // that the user accepted it. The font hook below works the same way for a font and its colour.
    FlowChartEditorHooks().PickColor = [](QColor &color) {
        color = QColor(1, 2, 3);
        return true;
    };
    emit editor->pColor->DoubleClicked();
    EXPECT_EQ(a->ShapeColor(), QColor(1, 2, 3));
    FlowChartEditorHooks().PickFont = [](QFont &font, QColor &color) {
        font.setPointSize(21);
        color = Qt::darkRed;
        return true;
    };
    editor->sbObjectFont->click();
    EXPECT_EQ(a->Font().pointSize(), 21);
    EXPECT_EQ(a->FontColor(), QColor(Qt::darkRed));
    // b was no longer selected, so it keeps its font.
    EXPECT_NE(b->Font().pointSize(), 21);
}

TEST_F(FlowChartEditorTest, PastingTwicePutsBothCopiesAtTheSameOffset)
{
    // Copies two blocks with one link between them and one link leading out to a third block that
    // is not copied.
    TFlowChart *chart = editor->Chart;
    TFlowBlock *a = DrawBlock(QPoint(40, 40), QPoint(140, 100));
    TFlowBlock *b = DrawBlock(QPoint(300, 40), QPoint(400, 100));
    TFlowBlock *c = DrawBlock(QPoint(300, 300), QPoint(400, 360));
    a->SetCustomData(QStringLiteral(";5;;;;;;;;;;"));
    TFlowLink *ab = chart->CreateLink(a, 14, b, 6);
    ab->AddPoint(QPoint(200, 200));
    TFlowLink *bc = chart->CreateLink(b, 10, c, 2);
    chart->ClearSelection();
    // Blocks and links are different classes, so the list names their common base type explicitly.
    // Block c is left out on purpose.
    for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{a, b, ab, bc})
        chart->SelectItem(item, true);
    EXPECT_FALSE(editor->miPaste->isEnabled());
    // Ctrl+Insert copies the two blocks and two links, hence a buffer of 4.
    SendKey(chart, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(editor->BufferCount(), 4);
    EXPECT_TRUE(editor->miPaste->isEnabled());

    const int snapshots = editor->UndoManager().Count();
    // Each paste starts from the copied positions, not from the previous paste, so both copies
    // land on the same spot.
    editor->PasteBuffer();
    editor->PasteBuffer();
    EXPECT_EQ(editor->UndoManager().Count(), snapshots + 2);
    // 3 blocks + 2 pastes of 2 = 7, and 2 links + 2 pastes of 2 = 6.
    ASSERT_EQ(chart->BlockCount(), 7);
    ASSERT_EQ(chart->LinkCount(), 6);
    // New items go to the end of the chart, so the first paste has blocks 3 and 4 with links 2 and
    // 3, and the second has blocks 5 and 6 with links 4 and 5.
    for (int copy = 0; copy < 2; ++copy) {
        const TFlowBlock *pa = chart->Block(3 + copy * 2);
        const TFlowBlock *pb = chart->Block(4 + copy * 2);
        EXPECT_EQ(pa->Rect(), a->Rect().translated(5, 5));
        EXPECT_EQ(pb->Rect(), b->Rect().translated(5, 5));
        EXPECT_EQ(pa->CustomData(), a->CustomData());
        const TFlowLink *pab = chart->Link(2 + copy * 2);
        // The copied link must join the copies from the same paste, not the original blocks or
        // those of the other paste.
        EXPECT_EQ(pab->Source(), pa);
        EXPECT_EQ(pab->Target(), pb);
        EXPECT_EQ(pab->Point(1), QPoint(205, 205));
        // The link to an unselected block keeps a free end, moved too.
        const TFlowLink *pbc = chart->Link(3 + copy * 2);
        EXPECT_EQ(pbc->Source(), pb);
        EXPECT_EQ(pbc->Target(), nullptr);
        // The original end sat on point 2 of c. The copy holds that position as a free point,
        // shifted by the same 5 pixels as the rest.
        EXPECT_EQ(pbc->Point(1), c->LinkedPoint(2) + QPoint(5, 5));
    }
    EXPECT_EQ(chart->SelectedBlockCount(), 2) << "the last paste is selected";
    EXPECT_TRUE(chart->Block(5)->Selected());

    // Cut takes the selection away with one snapshot; the buffer keeps it.
    const int before = editor->UndoManager().Count();
    // Shift+Delete cuts what is selected, which is the second paste: 7 - 2 = 5 blocks remain. The
    // buffer then holds its two blocks and two links.
    SendKey(chart, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(chart->BlockCount(), 5);
    EXPECT_EQ(editor->UndoManager().Count(), before + 1);
    EXPECT_EQ(editor->BufferCount(), 4);
}

TEST_F(FlowChartEditorTest, DraggingPointsOrderAndLinkProperties)
{
    // Goes through moving, removing points, stacking order, the link dialog and the menu and
    // delete keys on one chart, so each step depends on the state left by the one before.
    TFlowChart *chart = editor->Chart;
    TFlowBlock *a = DrawBlock(QPoint(40, 40), QPoint(140, 100));
    TFlowBlock *b = DrawBlock(QPoint(300, 40), QPoint(400, 100));
    // A drag of the selected block moves it with one snapshot; its links follow.
    TFlowLink *link = chart->CreateLink(a, 10, b, 2);
    // Taken after CreateLink, because the editor records changes made by direct calls on the chart
    // too.
    int snapshots = editor->UndoManager().Count();
    // b is still selected from being drawn. Two moves of 10 pixels shift it by 20 both ways, from
    // (300, 40) to (320, 60), and the snapshot count shows that the drag is recorded once, not per
    // move.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(350, 70), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(360, 80), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(370, 90), Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(370, 90), Qt::LeftButton);
    EXPECT_EQ(b->Rect(), QRect(320, 60, 100, 60));
    EXPECT_EQ(link->Point(1), b->LinkedPoint(2));
    EXPECT_EQ(editor->UndoManager().Count(), snapshots + 1);

    // "&Remove Point": on an intermediate point, not on a free end.
    link->AddPoint(QPoint(250, 250));
    // A link whose target end hangs free, so that a right click can hit an end that is not
    // attached to a block.
    TFlowLink *loose = chart->CreateLink(a, 14, nullptr, 0);
    loose->SetPoint(1, QPoint(100, 400));
    chart->ClearSelection();
    chart->SelectItem(link, true);
    chart->SelectItem(loose, true);
    SendMouse(view, QEvent::MouseButtonPress, QPoint(100, 400), Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(100, 400), Qt::RightButton);
    EXPECT_FALSE(editor->miRemovePoint->isEnabled());
    // One pixel off the point at (250, 250) both ways: the hit test has to allow for an inexact
    // click.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(251, 249), Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(251, 249), Qt::RightButton);
    ASSERT_TRUE(editor->miRemovePoint->isEnabled());
    editor->miRemovePoint->trigger();
    // The removed point leaves just the two ends, and the other selected link keeps both of its
    // points.
    EXPECT_EQ(link->PointCount(), 2);
    EXPECT_EQ(loose->PointCount(), 2);

    // Bring to front and send to back move the selected blocks.
    chart->ClearSelection();
    // The index of a block is its place in the stacking order: the last one is in front, the first
    // at the back. These commands therefore change what Block(n) returns, while pointers stay
    // valid.
    chart->SelectItem(a, true);
    editor->miBringToFront->trigger();
    EXPECT_EQ(chart->Block(1), a);
    editor->miSendToBack->trigger();
    EXPECT_EQ(chart->Block(0), a);

    // A double click on a link opens the link dialog; OK applies it with one snapshot.
    FlowChartEditorHooks().ExecDialog = [](QDialog *dialog) {
        auto *properties = qobject_cast<TFlowLinkDialog *>(dialog);
        if (!properties)
            return int(QDialog::Rejected);
        properties->cbStyle->setCurrentIndex(flsCurved);
        properties->edText->setText(QStringLiteral("да"));
        properties->cbTargetArrow->setCurrentIndex(fatRect);
        return int(QDialog::Accepted);
    };
    chart->ClearSelection();
    chart->SelectItem(loose, true);
    // Read again here, since removing the point and changing the order may have recorded snapshots
    // of their own.
    snapshots = editor->UndoManager().Count();
    // The link has two points, so the middle between them lies on the straight line and is a sure
    // hit.
    const QPoint onLine = (loose->Point(0) + loose->Point(1)) / 2;
    SendMouse(view, QEvent::MouseButtonDblClick, onLine, Qt::LeftButton);
    EXPECT_EQ(loose->Style(), flsCurved);
    EXPECT_EQ(loose->Text(), QStringLiteral("да"));
    EXPECT_EQ(loose->TargetArrow().Type, fatRect);
    EXPECT_EQ(editor->UndoManager().Count(), snapshots + 1);

    // The Apps key opens the menu; Delete removes the selection.
    SendKey(chart, Qt::Key_Menu);
    // Two right clicks earlier in this test plus the key make three.
    EXPECT_EQ(popups.size(), 3);
    SendKey(chart, Qt::Key_Delete);
    SendKey(chart, Qt::Key_Delete, Qt::NoModifier, true);
    // The loose link was the one selected, so the link between the blocks is what remains.
    EXPECT_EQ(chart->LinkCount(), 1);
}

TEST_F(FlowChartEditorTest, UndoKeepsThirtySnapshots)
{
    // The blocks are made by plain calls on the chart, without the mouse and without SaveState:
    // the editor has to notice each change and record it itself.
    TFlowChart *chart = editor->Chart;
    for (int i = 0; i < 31; ++i)
        chart->CreateBlock(QRect(i * 20, 10, 10, 10), fcsRectangle);
    // The opening snapshot and 31 more make 32; the two oldest, with 0 and 1 block, are dropped.
    EXPECT_EQ(editor->UndoManager().Count(), 30);
    int steps = 0;
    while (editor->miUndo->isEnabled()) {
        editor->miUndo->trigger();
        ++steps;
        // Ends the test if the command stays enabled, which would otherwise loop forever.
        ASSERT_LE(steps, 40);
    }
    // Thirty snapshots allow 29 steps, from 31 blocks back to 31 - 29 = 2.
    EXPECT_EQ(steps, 29);
    EXPECT_EQ(chart->BlockCount(), 2);
    // An undo records nothing of its own.
    EXPECT_EQ(editor->UndoManager().Count(), 1);
}

TEST_F(FlowChartEditorTest, UnionsAndTheirHints)
{
    // The three blocks are drawn in the order a, b, c, and that chart order decides which selected
    // block becomes the main item of a union.
    TFlowChart *chart = editor->Chart;
    TFlowBlock *a = DrawBlock(QPoint(40, 40), QPoint(140, 100));
    TFlowBlock *b = DrawBlock(QPoint(300, 40), QPoint(400, 100));
    TFlowBlock *c = DrawBlock(QPoint(300, 300), QPoint(400, 360));
    chart->ClearSelection();
    chart->SelectItem(a, true);
    chart->SelectItem(b, true);
    ASSERT_TRUE(editor->miNewUnion->isEnabled());
    editor->miNewUnion->trigger();
    EXPECT_TRUE(a->HasInUnion(b));
    chart->ClearSelection();
    // c is selected first, yet b becomes the main item because it comes earlier in the chart.
    chart->SelectItem(c, true);
    chart->SelectItem(b, true);
    editor->miNewUnion->trigger();
    EXPECT_TRUE(b->HasInUnion(c));
    // Unions are numbered from 1 in the hints. b leads the second union and is a child of the
    // first, so its text has to name both roles.
    EXPECT_EQ(editor->UnionHint(a), QStringLiteral("Main Item of the Union 1"));
    EXPECT_EQ(editor->UnionHint(b), QStringLiteral("Main Item of the Union 2 and Child Item of the Union 1"));
    EXPECT_EQ(editor->UnionHint(c), QStringLiteral("Child Item of the Union 2"));

    // Add To Union through the scripted choice: c joins union 1.
    FlowChartEditorHooks().ExecDialog = [](QDialog *dialog) {
        auto *choice = qobject_cast<TFlowUnionDialog *>(dialog);
        if (!choice)
            return int(QDialog::Rejected);
        // Index 0 in the list is union 1, led by a.
        choice->cbUnion->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    chart->ClearSelection();
    chart->SelectItem(c, true);
    ASSERT_TRUE(editor->miAddToUnion->isEnabled());
    editor->miAddToUnion->trigger();
    EXPECT_TRUE(a->HasInUnion(c));
    // Two memberships of the same kind are joined into one list with the plural form.
    EXPECT_EQ(editor->UnionHint(c), QStringLiteral("Child Item of the Unions 1, 2"));
    ASSERT_TRUE(editor->miRemoveFromUnion->isEnabled());
    editor->miRemoveFromUnion->trigger();
    EXPECT_FALSE(a->HasInUnion(c));

    // The hint pause is 5000 ms over a union item and restored after.
    const int pause = FlowHintHidePause();
    // A hover with no button held, over block a, which leads a union.
    SendMouse(view, QEvent::MouseMove, QPoint(90, 70), Qt::NoButton);
    EXPECT_EQ(FlowHintHidePause(), 5000);
    SendMouse(view, QEvent::MouseMove, QPoint(600, 600), Qt::NoButton);
    EXPECT_EQ(FlowHintHidePause(), pause);
    // Over the union item again, so that the pause is long when the editor closes. Closing must
    // restore it, because no further move will come to do so.
    SendMouse(view, QEvent::MouseMove, QPoint(90, 70), Qt::NoButton);
    editor->reject();
    EXPECT_EQ(FlowHintHidePause(), pause);

    // reject() closes the dialog but does not destroy it, so the chart and its commands can still
    // be used here.
    chart->ClearSelection();
    chart->SelectItem(b, true);
    EXPECT_TRUE(editor->miClearUnion->isEnabled());
    // Clears the union that b leads. The one led by a is left for the next command to remove.
    editor->miClearUnion->trigger();
    EXPECT_FALSE(b->IsUnion());
    editor->miClearAllUnions->trigger();
    EXPECT_FALSE(chart->HasUnions());
    EXPECT_FALSE(editor->miClearAllUnions->isEnabled());
}

TEST_F(FlowChartEditorTest, ZoomCommandsKeepTheirBoundsAndEnabling)
{
    // Zoom moves in steps of 10 percent between 20 and 490, and the value 0 stands for fitting the
    // chart to the view.
    TFlowChart *chart = editor->Chart;
    EXPECT_FALSE(editor->miActualSize->isEnabled());
    // 39 steps lead from 100 to 490. The other calls go through the method, not the menu, so the
    // bound must hold there and not just in the disabled command.
    for (int i = 0; i < 60; ++i)
        editor->ZoomIn();
    EXPECT_EQ(chart->Zoom(), 490);
    EXPECT_FALSE(editor->miZoomIn->isEnabled());
    EXPECT_TRUE(editor->miZoomOut->isEnabled());
    EXPECT_TRUE(editor->miActualSize->isEnabled());
    // 47 steps lead from 490 down to 20; the rest must change nothing.
    for (int i = 0; i < 60; ++i)
        editor->ZoomOut();
    EXPECT_EQ(chart->Zoom(), 20);
    EXPECT_FALSE(editor->miZoomOut->isEnabled());
    editor->ActualSize();
    EXPECT_EQ(chart->Zoom(), 100);
    // The zoom button: a press zooms in, with Alt out.
    editor->btnZoom->setChecked(true);
    Click(QPoint(50, 50));
    EXPECT_EQ(chart->Zoom(), 110);
    // Two steps out from 110 give 90. The button stays down after a press, so it can be used
    // repeatedly.
    Click(QPoint(50, 50), Qt::AltModifier);
    Click(QPoint(50, 50), Qt::AltModifier);
    EXPECT_EQ(chart->Zoom(), 90);
    // Fit: zoom 0 and the zoom commands off, until it is switched off.
    editor->miFit->trigger();
    EXPECT_EQ(chart->Zoom(), 0);
    EXPECT_FALSE(editor->btnZoom->isEnabled());
    EXPECT_FALSE(editor->miZoomIn->isEnabled());
    EXPECT_FALSE(editor->miActualSize->isEnabled());
    // Switching the fit off returns to 100, not to the 90 that was set before it.
    editor->miFit->trigger();
    EXPECT_EQ(chart->Zoom(), 100);
    EXPECT_TRUE(editor->miZoomIn->isEnabled());
    EXPECT_TRUE(editor->btnZoom->isEnabled());
}

TEST_F(FlowChartEditorTest, OpenAndSaveAsFlcFiles)
{
    // The folder and the files in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFlowChart *chart = editor->Chart;
    FillEveryProperty(*chart);
    const QByteArray bytes = chart->SaveToBytes();
    // Given without an extension: saving has to add .flc itself, which the check for the file name
    // below confirms.
    QString answer = dir.filePath(QStringLiteral("scheme"));
    QStringList messages;
    // Captures the answer by reference, so giving it a new value later is enough to steer the next
    // open or save.
    FlowChartEditorHooks().ChooseFile = [&](bool) { return answer; };
    FlowChartEditorHooks().ShowMessage = [&](const QString &text) { messages << text; };
    editor->miSaveAs->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("scheme.flc"))));
    // Emptied first, so that equal bytes afterwards can come just from the file.
    chart->Clear();
    answer = dir.filePath(QStringLiteral("scheme.flc"));
    editor->miOpen->trigger();
    EXPECT_EQ(chart->SaveToBytes(), bytes);
    EXPECT_TRUE(messages.isEmpty());
    // A file that is not ours opens as an empty chart with a message.
    answer = dir.filePath(QStringLiteral("old.flc"));
    {
        // The inner block closes the file, and so writes it out, before the editor opens it.
        QFile file(answer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("VER2 an old control's chart");
    }
    editor->miOpen->trigger();
    // The chart loaded before is gone too: a refused file leaves an empty chart, not the previous
    // drawing.
    EXPECT_EQ(chart->BlockCount(), 0);
    EXPECT_EQ(messages.size(), 1);
}

// --- EditFlowChart ------------------------------------------------------------------------------

TEST(FlowChartEdit, OkCopiesTheDrawingBackAndCancelLeavesItAlone)
{
    // These tests have no fixture with a guard, so one is made here before the hooks are changed.
    HooksGuard guard;
    TFlowChart chart;
    chart.SetColor(QColor(250, 240, 230));
    // A zoom other than 100 tells the caller's zoom apart from the editor's at the end.
    chart.SetZoom(60);
    chart.CreateBlock(QRect(10, 10, 50, 50), fcsRectangle);
    const QByteArray before = chart.SaveToBytes();
    int result = QDialog::Rejected;
    QString caption;
    int snapshotsBeforeShow = -1;
    int snapshotsAfterShow = -1;
    // Replaces running the dialog: it inspects the editor, draws in it and returns the result set
    // by the test. The first run cancels and the second accepts, with the same changes made in
    // both.
    FlowChartEditorHooks().ExecDialog = [&](QDialog *dialog) {
        auto *editor = qobject_cast<TFChartEditor2 *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        caption = editor->windowTitle();
        // EXPECT is used inside the lambda because ASSERT contains a bare return, which does not
        // compile in a function that returns int.
        EXPECT_EQ(editor->Chart->Zoom(), 100);
        EXPECT_EQ(editor->Chart->Color(), QColor(250, 240, 230));
        EXPECT_EQ(editor->Chart->BlockCount(), 1);
        snapshotsBeforeShow = editor->UndoManager().Count();
        // The dialog is not really executed here, so it has to be shown by hand to trigger the
        // first snapshot.
        editor->show();
        snapshotsAfterShow = editor->UndoManager().Count();
        editor->Chart->CreateBlock(QRect(100, 100, 40, 40), fcsEllipse);
        editor->Chart->SetColor(QColor(1, 1, 1));
        return result;
    };
    // An empty title falls back to the editor's own caption.
    EXPECT_FALSE(EditFlowChart(nullptr, &chart, QString()));
    EXPECT_EQ(caption, QStringLiteral("ExpressFlowChart Editor"));
    EXPECT_EQ(snapshotsBeforeShow, 0);
    EXPECT_EQ(snapshotsAfterShow, 1) << "the first snapshot is taken when the editor shows";
    // The editor draws on its own copy, so after Cancel the caller's chart must be the same to the
    // byte, although the copy got a block and a colour.
    EXPECT_EQ(chart.SaveToBytes(), before);

    result = QDialog::Accepted;
    EXPECT_TRUE(EditFlowChart(nullptr, &chart, QStringLiteral("Схема процесса")));
    EXPECT_EQ(caption, QStringLiteral("Схема процесса"));
    // One block, not two, was added: the block drawn during the cancelled run did not survive into
    // the second one.
    EXPECT_EQ(chart.BlockCount(), 2);
    EXPECT_EQ(chart.Block(1)->Shape(), fcsEllipse);
    EXPECT_EQ(chart.Color(), QColor(1, 1, 1));
    EXPECT_EQ(chart.Zoom(), 60) << "the caller keeps its own zoom";
}

// --- The block dialog on a database -------------------------------------------------------------

class FlowBlockDialogTest : public FlowTest
{
protected:
    // Saves an object in the test database and returns its ID, so that blocks can be bound to it
    // and the dialog can read it back.
    TObjectID NewObject(const QString &name, int type, const QString &classOut)
    {
        TFWPtr<TpdFlowObject> object(New<TpdFlowObject>());
        object->SetName(name);
        object->SetObjectTypeInt(type);
        object->SetFlowPdClassOut(classOut);
        object->Save();
        return object->GetID();
    }
    // A block is bound by writing the object's ID as text into field 1 of its custom data; for ID
    // 15 that field reads 15 and field 0 stays empty.
    static TFlowBlock *BoundBlock(TFlowChart &chart, const QRect &rect, TObjectID id)
    {
        TFlowBlock *block = chart.CreateBlock(rect, fcsRectangle);
        block->SetCustomData(SetDataField(QString(), 1, IDToStr(id)));
        return block;
    }

    HooksGuard guard;
};

TEST_F(FlowBlockDialogTest, BindsTheBlockThroughTheScriptedPicker)
{
    // Two saved objects of different types and outgoing classes. The first feeds the block being
    // edited and the second is what the picker will return, so the checks can tell where each
    // value came from.
    const TObjectID source = NewObject(QStringLiteral("Заявка"), fotClose, QStringLiteral("TpdDocA"));
    const TObjectID chosen = NewObject(QStringLiteral("Счет"), fotExport, QStringLiteral("TpdDocB"));
    TFlowChart chart;
    TFlowBlock *from = BoundBlock(chart, QRect(0, 0, 50, 50), source);
    TFlowBlock *block = chart.CreateBlock(QRect(100, 0, 50, 50), fcsRectangle);
    TFlowBlock *other = chart.CreateBlock(QRect(200, 0, 50, 50), fcsRectangle);
    // Makes the bound block an incoming one; the filter given to the picker is taken from its
    // object.
    chart.CreateLink(from, 14, block, 6);
    // A colour of its own, to show later that a control nobody touched is not applied to the other
    // selected block.
    other->SetBkColor(Qt::cyan);
    chart.SelectItem(block, true);
    chart.SelectItem(other, true);

    QList<int> books;
    TSelectParams asked;
    // Stands in for the reference book: notes the request before writing the chosen ID into the
    // parameters, which is how the choice gets back to the dialog.
    FlowChartEditorHooks().PickFlowObject = [&](int book, TSelectParams &params) {
        books << book;
        asked = params;
        params.KeyValue = QVariant::fromValue(chosen);
        return true;
    };
    QString caption;
    QString shown;
    FlowChartEditorHooks().ExecDialog = [&](QDialog *dialog) {
        auto *edit = qobject_cast<TFEditObject2 *>(dialog);
        if (!edit)
            return int(QDialog::Rejected);
        // The controls start from the edited block, and its object field is empty because nothing
        // is bound yet.
        EXPECT_EQ(edit->cbShapeStyle->currentIndex(), fcsRectangle);
        EXPECT_EQ(edit->cbTextPosition->currentIndex(), 4);
        EXPECT_EQ(edit->seShapeWidth->text(), QStringLiteral("1"));
        EXPECT_TRUE(edit->edpFlowObject->text().isEmpty());
        edit->edpFlowObjectButton->click();
        caption = edit->windowTitle();
        shown = edit->edpFlowObject->text();
        edit->cbShapeStyle->setCurrentIndex(fcsDiamond);
        // Setting the index from code does not emit activated, which Qt keeps for choices by the
        // user, so the signal is sent by hand to make the dialog note a change.
        emit edit->cbShapeStyle->activated(fcsDiamond);
        // The width field refuses what is not a whole width.
        edit->seShapeWidth->setFocus();
        // With "1" in the field, x must leave it alone and 0 must turn it into "10", the width
        // expected on the blocks below.
        for (const auto &[typed, kept] : QList<QPair<int, bool>>{{Qt::Key_X, false}, {Qt::Key_0, true}}) {
            const QString text = edit->seShapeWidth->text();
            // A line edit inserts the text of the key event, not its key code, so this event
            // carries the character; SendKey would type nothing.
            QKeyEvent key(QEvent::KeyPress, typed, Qt::NoModifier, QString(QChar(typed)).toLower());
            QApplication::sendEvent(edit->seShapeWidth, &key);
            EXPECT_EQ(edit->seShapeWidth->text() != text, kept) << typed;
        }
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditBlockObject(session, &chart, block));
    // Comparing the whole list also checks that the picker was opened exactly once.
    EXPECT_EQ(books, QList<int>{1017});
    EXPECT_EQ(asked.KeyField, QStringLiteral("ID"));
    EXPECT_TRUE(asked.AutoCommit);
    // The outgoing class of the incoming object, so the picker is asked for objects that match
    // what arrives at this block.
    EXPECT_EQ(asked.FilterValue.toString(), QStringLiteral("TpdDocA"));
    EXPECT_EQ(asked.ListNumber, 1) << "an incoming object of a type other than 0";
    const QString typeName = FlowObjectTypeNames().value(fotExport);
    EXPECT_EQ(caption, typeName);
    EXPECT_EQ(shown, QStringLiteral("Счет"));
    // The type name, an empty line and the object's name.
    EXPECT_EQ(block->Text(), typeName + QStringLiteral("\n\nСчет"));
    EXPECT_EQ(GetDataField(block->CustomData(), 1), IDToStr(chosen));
    EXPECT_EQ(block->Shape(), fcsDiamond);
    EXPECT_EQ(block->LineWidth(), 10);
    // The other selected block takes the changed look and the text, not the
    // binding; an unchanged control applies nothing.
    EXPECT_EQ(other->Shape(), fcsDiamond);
    EXPECT_EQ(other->LineWidth(), 10);
    EXPECT_EQ(other->BkColor(), QColor(Qt::cyan));
    EXPECT_EQ(other->Text(), block->Text());
    // The shared text does not bring the ID with it: the other block looks the same but stays
    // unbound.
    EXPECT_TRUE(other->CustomData().isEmpty());

    // A block without incoming links asks for list 2 and keeps its binding on Cancel.
    FlowChartEditorHooks().ExecDialog = [&](QDialog *dialog) {
        if (auto *edit = qobject_cast<TFEditObject2 *>(dialog)) {
            EXPECT_EQ(edit->edpFlowObject->text(), QStringLiteral("Заявка"));
            // Picks another object before cancelling, so the unchanged custom data shows that a
            // choice is written to the block on OK and not at once.
            edit->edpFlowObjectButton->click();
        }
        return int(QDialog::Rejected);
    };
    const QString kept = from->CustomData();
    EXPECT_FALSE(EditBlockObject(session, &chart, from));
    EXPECT_EQ(asked.ListNumber, 2);
    EXPECT_EQ(from->CustomData(), kept);
}

TEST_F(FlowBlockDialogTest, RefusesBeforeOpeningWhenTheIncomingBlocksDoNotAgree)
{
    // Both objects have the same type and differ in their outgoing class, so the last case can
    // fail for that reason alone.
    const TObjectID first = NewObject(QStringLiteral("Первый"), fotDocument, QStringLiteral("TpdDocA"));
    const TObjectID second = NewObject(QStringLiteral("Второй"), fotDocument, QStringLiteral("TpdDocB"));
    int opened = 0;
    // Counts the openings; the refusals have to come before the dialog exists for the user.
    FlowChartEditorHooks().ExecDialog = [&](QDialog *) {
        ++opened;
        return int(QDialog::Accepted);
    };
    // Each case adds its own incoming links to a fresh block and names the message expected for
    // them.
    struct Case
    {
        const char *name;
        std::function<void(TFlowChart &, TFlowBlock *)> feed;
        QString message;
    };
    const QString undefined = QStringLiteral("Связные объекты не определены.");
    const QList<Case> cases{
        {"free source end", [](TFlowChart &chart, TFlowBlock *block) { chart.CreateLink(nullptr, 0, block, 6); },
         undefined},
        {"unbound source",
         [](TFlowChart &chart, TFlowBlock *block) {
             // The source block exists but has empty custom data, so it names no object.
             chart.CreateLink(chart.CreateBlock(QRect(0, 200, 20, 20), fcsRectangle), 14, block, 6);
         },
         undefined},
        {"missing object",
         [](TFlowChart &chart, TFlowBlock *block) {
             // The custom data holds a well-formed ID, but no object was saved under it in this
             // test, so the lookup itself has to fail.
             chart.CreateLink(BoundBlock(chart, QRect(0, 200, 20, 20), StrToID(QStringLiteral("987654"))), 14, block,
                              6);
         },
         undefined},
        {"different classes",
         [&](TFlowChart &chart, TFlowBlock *block) {
             // Each source is properly bound and would be accepted alone; it is the pair, TpdDocA
             // against TpdDocB, that is refused.
             chart.CreateLink(BoundBlock(chart, QRect(0, 0, 20, 20), first), 14, block, 6);
             chart.CreateLink(BoundBlock(chart, QRect(0, 100, 20, 20), second), 14, block, 6);
         },
         QStringLiteral("Входящие объекты имеют разные ПД для связки.")},
    };
    for (const Case &c : cases) {
        TFlowChart chart;
        TFlowBlock *block = chart.CreateBlock(QRect(100, 100, 50, 50), fcsRectangle);
        c.feed(chart, block);
        // Taken after the links are added, so it is the state that the refused call has to
        // preserve.
        const QByteArray before = chart.SaveToBytes();
        QString message;
        try {
            // The refusal arrives as an exception. If none is thrown the message stays empty and
            // the comparison below fails, so no separate check is needed.
            EditBlockObject(session, &chart, block);
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(chart.SaveToBytes(), before) << c.name;
    }
    // Checked once after the loop: none of the four cases may have got as far as the dialog.
    EXPECT_EQ(opened, 0);
}

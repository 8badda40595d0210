// The flat image button: its face, frame, lifted image and shadow in each
// state, and what it takes from a linked action.
#include "editors/qrb_button.h"
#include "form_base.h"
#include "form_icons.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// One plain colour per picture, so a single pixel tells which image list was drawn.
QPixmap Solid(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

// Puts one button on a form of a known colour and gives it a red, a green and a blue picture for
// the normal, hot and disabled states. The tests drive the state with events and then read pixels
// from a picture of the button.
class ImageButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        normal.Add(Solid(Qt::red));
        hot.Add(Solid(Qt::green));
        disabled.Add(Solid(Qt::blue));
        QPalette palette = form.palette();
        palette.setColor(QPalette::Window, Background);
        form.setPalette(palette);
        // The form has to paint its own colour, since that is what the tests look for wherever the
        // button is transparent.
        form.setAutoFillBackground(true);
        form.resize(100, 100);
        button = new TqrbButton(&form);
        button->SetNormal(&normal);
        button->SetHot(&hot);
        button->SetDisabled(&disabled);
        button->SetImageIndex(0);
        form.show();
    }

    void Hover()
    {
        // Sent straight to the button, so the result does not depend on where the real mouse
        // pointer is.
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &event);
    }
    void MouseDown()
    {
        // Pressed with the right button, and no release follows, so the button stays pressed for
        // the picture taken next.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    // Draws the button anew at each call, so a changed property shows without waiting for a paint
    // event.
    QImage Shot() { return button->grab().toImage(); }

    const QColor Background = QColor(10, 20, 30);
    QWidget form;
    // The lists are declared after the form, so they are destroyed before it and before the button
    // it owns. The button must therefore cope with lists that vanish first.
    TqrbImageList normal{16, 16};
    TqrbImageList hot{16, 16};
    TqrbImageList disabled{16, 16};
    TqrbButton *button = nullptr;
};

TEST_F(ImageButtonTest, DefaultsAreTheFlatToolbarLook)
{
    EXPECT_EQ(button->size(), QSize(60, 60));
    EXPECT_EQ(button->FocusedColor(), QColor(176, 172, 216));
    EXPECT_EQ(button->PressedColor(), QColor(159, 135, 199));
    EXPECT_EQ(button->BorderColor(), QColor(0, 0, 128));
    EXPECT_EQ(button->ShadowColor(), QColor(0, 0, 0));
    EXPECT_TRUE(button->UseShadow());
    EXPECT_TRUE(button->Transparent());
    EXPECT_EQ(button->Distance(), 5);
    // The fixture's button already has image 0, so the default index needs an untouched one.
    TqrbButton fresh;
    EXPECT_EQ(fresh.ImageIndex(), -1);
}

TEST_F(ImageButtonTest, NormalButtonIsFlatWithItsImageOnePixelDown)
{
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(0, 0), Background) << "no face while transparent";
    // The image of 16 pixels is centred at 22 and drawn one pixel lower right.
    EXPECT_EQ(shot.pixelColor(22, 22), Background);
    EXPECT_EQ(shot.pixelColor(23, 23), QColor(Qt::red));
    // The last pixel of the picture: it starts at 23 and is 16 wide, so it ends at 38.
    EXPECT_EQ(shot.pixelColor(38, 38), QColor(Qt::red));

    button->SetTransparent(false);
    button->SetColor(QColor(200, 200, 200));
    EXPECT_EQ(Shot().pixelColor(0, 0), QColor(200, 200, 200));
}

// Hovering lifts the picture by one pixel, from 23 to 22, and pressing drops it back to 23. The
// pixels 22 and 38 tell the two places apart.
TEST_F(ImageButtonTest, HotButtonHasAFramedFaceAndALiftedShadowedImage)
{
    Hover();
    ASSERT_TRUE(button->IsHot());
    QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(0, 0), button->FocusedColor());
    // The frame lies one pixel inside the edge: with a size of 60 it runs from 1 to 58, and the
    // face colour shows again at 0 and 59.
    EXPECT_EQ(shot.pixelColor(1, 1), button->BorderColor());
    EXPECT_EQ(shot.pixelColor(58, 58), button->BorderColor());
    EXPECT_EQ(shot.pixelColor(59, 59), button->FocusedColor());
    EXPECT_EQ(shot.pixelColor(3, 30), button->FocusedColor());
    EXPECT_EQ(shot.pixelColor(22, 22), QColor(Qt::red)) << "lifted to its place";
    // The lifted picture covers 22 to 37, so pixel 38 belongs to the shadow alone; with the shadow
    // off the face shows there.
    EXPECT_EQ(shot.pixelColor(38, 38), QColor(Qt::black)) << "shadow one pixel lower right";

    button->SetUseShadow(false);
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(22, 22), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(38, 38), button->FocusedColor());

    MouseDown();
    ASSERT_TRUE(button->IsPressed());
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(3, 30), button->PressedColor());
    EXPECT_EQ(shot.pixelColor(1, 1), button->BorderColor());
    EXPECT_EQ(shot.pixelColor(22, 22), button->PressedColor());
    EXPECT_EQ(shot.pixelColor(23, 23), QColor(Qt::green)) << "the Hot image, one pixel lower right";

    // Without a Hot list the Normal one is pressed.
    button->SetHot(nullptr);
    EXPECT_EQ(Shot().pixelColor(23, 23), QColor(Qt::red));
}

TEST_F(ImageButtonTest, DisabledButtonShowsTheDisabledImageWithoutFace)
{
    // Hovered first, so that the disabled state has to win over the hot one.
    Hover();
    button->setEnabled(false);
    QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(0, 0), Background);
    EXPECT_EQ(shot.pixelColor(23, 23), QColor(Qt::blue));

    // No Disabled list: no image at all.
    button->SetDisabled(nullptr);
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(23, 23), Background);
}

TEST_F(ImageButtonTest, CaptionAloneIsCentredAndAnImageAloneToo)
{
    button->SetImageIndex(-1);
    button->setText(QStringLiteral("ЖЖЖЖ"));
    const QImage shot = Shot();
    // The limits start crossed over, so if nothing is drawn right stays at -1 and the check below
    // stops the test.
    int left = shot.width();
    int right = -1;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixelColor(x, y) != Background) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    ASSERT_GE(right, 0) << "the caption is drawn";
    // The middle of the pixels 0 to 59 is 29.5; the two pixels either way allow for the uneven
    // margins of glyphs.
    EXPECT_NEAR((left + right) / 2.0, 29.5, 2.0);
}

TEST_F(ImageButtonTest, DestroyedImageListIsForgotten)
{
    auto *list = new TqrbImageList(16, 16);
    list->Add(Solid(Qt::red));
    button->SetNormal(list);
    // Deleted while the button still uses it: the button must clear its pointer and draw no
    // picture, not fall back to another list.
    delete list;
    EXPECT_EQ(button->Normal(), nullptr);
    EXPECT_EQ(Shot().pixelColor(23, 23), Background);
}

TEST_F(ImageButtonTest, LinkedActionGivesItsImageUnlessTheButtonKeepsItsOwn)
{
    QAction action(QStringLiteral("Печать"));
    // QAction has no such fields of its own, so they travel as dynamic properties.
    action.setProperty("ImageIndex", 4);
    action.setProperty("HelpKeyword", QStringLiteral("print"));

    TqrbButton keeping;
    // True asks the button to keep its own image, and -1 counts as one to keep.
    keeping.SetAction(&action, true);
    EXPECT_EQ(keeping.ImageIndex(), -1);
    EXPECT_EQ(keeping.text(), QStringLiteral("Печать"));
    EXPECT_EQ(keeping.HelpKeyword, QStringLiteral("print"));

    TqrbButton zero;
    // An index of 0 does not count as the button's own, so the action's 4 replaces it even with
    // the same flag.
    zero.SetImageIndex(0);
    zero.SetAction(&action, true);
    EXPECT_EQ(zero.ImageIndex(), 4);

    TqrbButton taking;
    taking.SetAction(&action);
    EXPECT_EQ(taking.ImageIndex(), 4);
    action.setEnabled(false);
    EXPECT_FALSE(taking.isEnabled());

    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&triggered] { ++triggered; });
    // Enabled again before the click, because a disabled button ignores it.
    action.setEnabled(true);
    taking.click();
    EXPECT_EQ(triggered, 1);
}

} // namespace

// How many pixels of a colour a picture of the button holds.
int Pixels(const QImage &shot, const QColor &color)
{
    // Only exact matches count. A result of 256 for a picture of 16 by 16 thus means it was drawn
    // once, unscaled and uncovered.
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixelColor(x, y) == color;
    return count;
}

TEST_F(ImageButtonTest, AButtonWithoutImageListsShowsItsActionsPicture)
{
    QAction action(QStringLiteral("Добавить"));
    action.setIcon(QIcon(Solid(Qt::red)));
    // Gets no image lists, unlike the fixture's button, so the action's icon is its only source of
    // a picture.
    auto *own = new TqrbButton(&form);
    own->SetAction(&action);
    EXPECT_FALSE(own->icon().isNull());
    const QImage shot = own->grab().toImage();
    EXPECT_EQ(Pixels(shot, Qt::red), 16 * 16) << "the whole picture, once";
    // The picture stands above the caption, centred.
    int top = -1;
    // Goes down the middle column and stops at the first red pixel, which is the top edge of the
    // picture; -1 remains if there is none.
    for (int y = 0; y < shot.height() && top < 0; ++y)
        if (shot.pixelColor(30, y) == QColor(Qt::red))
            top = y;
    EXPECT_GT(top, 0);
    // The 16 rows of the picture must end above the room that one line of caption needs at the
    // bottom of the 60 pixels.
    EXPECT_LT(top + 16, 60 - QFontMetrics(own->font()).height());
    EXPECT_EQ(shot.pixelColor(23, top), QColor(Qt::red));

    // The theme's picture of a command reaches the button the same way.
    QAction themed(QStringLiteral("Удалить"));
    // Has to succeed first, or an empty icon on the button would say nothing about the button.
    ASSERT_TRUE(SetActionIcon(&themed, QStringLiteral("edit-delete")));
    TqrbButton button2;
    button2.SetAction(&themed);
    EXPECT_FALSE(button2.icon().isNull());

    // A button with image lists keeps drawing from them.
    QAction yellow(QStringLiteral("Жёлтая"));
    yellow.setIcon(QIcon(Solid(Qt::yellow)));
    // The action brings a yellow icon, but the red picture from the Normal list is still the one
    // drawn.
    button->SetAction(&yellow);
    EXPECT_EQ(Pixels(Shot(), Qt::yellow), 0);
    EXPECT_EQ(Pixels(Shot(), Qt::red), 16 * 16);
}

// A window designed larger than the screen's free area (a large scale factor, a small screen)
// takes the area's size and keeps its design in a scroll area; one that fits is centred as it
// is. Never a pixel outside the area.
#include "QtTestSupport.h"

#include "Ui/Qt/ScreenFit.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

using namespace OrvoStore;

TEST(ScreenFitTest, TheWindowKeepsInsideTheAvailableArea)
{
    struct TCase {
        const char* Name;
        QSize Design;
        QRect Available;
        QRect Expected;
    } cases[] = {
        {"fits: centred", {830, 525}, {0, 0, 1280, 800}, {225, 137, 830, 525}},
        {"a panel on the left: centred on what is left", {830, 525}, {64, 0, 1216, 800}, {257, 137, 830, 525}},
        {"scale 2 on 1280 x 800: the whole area", {830, 525}, {0, 0, 640, 400}, {0, 0, 640, 400}},
        {"too high only: full height, design width", {830, 525}, {0, 30, 1024, 450}, {97, 30, 830, 450}},
        {"no screen: the design at the origin", {830, 525}, {}, {0, 0, 830, 525}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QRect placed = FittedWindowGeometry(c.Design, c.Available);
        EXPECT_EQ(placed, c.Expected);
        if (!c.Available.isEmpty()) {
            EXPECT_TRUE(c.Available.contains(placed));
        }
    }
}

TEST(ScreenFitTest, ADesignLargerThanTheScreenScrollsAndOneThatFitsDoesNot)
{
    OrvoTest::TestApplication();
    for (const bool larger : {true, false}) {
        SCOPED_TRACE(larger ? "larger" : "fits");
        QWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        const QRect area = AvailableAreaOf(window);
        ASSERT_FALSE(area.isEmpty());
        auto* content = new QWidget(&window);
        content->setGeometry(0, 0, larger ? area.width() + 200 : area.width() / 2, larger ? area.height() + 100 : area.height() / 2);
        auto* farCorner = new QWidget(content);
        farCorner->setGeometry(content->width() - 10, content->height() - 10, 10, 10);
        FitWindowToScreen(window, *content, Qt::AlignRight);

        EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();
        auto* scroll = window.findChild<QScrollArea*>();
        EXPECT_EQ(scroll != nullptr, larger);
        if (scroll) {
            // Everything of the design can be brought into view.
            EXPECT_EQ(scroll->widget(), content);
            EXPECT_EQ(window.size(), area.size());
            window.show();
            QCoreApplication::processEvents();
            // The right side of the design comes first.
            const QPoint right = farCorner->mapTo(&window, QPoint(9, 0));
            EXPECT_TRUE(right.x() >= 0 && right.x() < window.width()) << right.x();
            scroll->ensureWidgetVisible(farCorner, 0, 0);
            const QPoint corner = farCorner->mapTo(&window, QPoint(9, 9));
            EXPECT_TRUE(window.rect().contains(corner)) << corner.x() << "," << corner.y();
        } else {
            EXPECT_EQ(window.size(), content->size());
        }
    }
}

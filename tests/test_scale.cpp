// Display scales: whole frames at 125-175 %, pictures drawn for 2x, masked pictures over
// a group box. The scale is fixed when the QApplication is made, so each scale runs in a
// process of its own: the DisplayScale tests start this program again with the scale set,
// where it runs the Scaled tests instead.
#include "TestSupport.h"

#include "AboutWindow.h"
#include "Controls.h"
#include "Listbox.h"
#include "Picture.h"
#include "Pictures.h"
#include "TextArea.h"
#include "Toolbar1.h"
#include "Window.h"
#include "Window1.h"
#include "WindowP.h"
#include "TabPanel.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const char* const kScaleVariable = "TARLOWEN_TEST_SCALE";

// The window as it is shown, in device pixels.
QImage Shot(Window* w)
{
    QWidget* widget = w->_Widget();
    widget->repaint();
    TestSupport::ProcessEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The control's box in the window's device pixels: the whole pixels it covers in full.
QRect DeviceBox(Window* w, RectControl& c)
{
    const qreal dpr = w->_Widget()->devicePixelRatioF();
    const QPoint at = c._Widget()->mapTo(w->_Widget(), QPoint(0, 0));
    const QRectF box(QPointF(at) * dpr, QSizeF(c._Widget()->size()) * dpr);
    return QRect(QPoint(int(std::ceil(box.left() - 1e-6)), int(std::ceil(box.top() - 1e-6))),
                 QPoint(int(std::floor(box.right() + 1e-6)) - 1, int(std::floor(box.bottom() + 1e-6)) - 1));
}

// A frame line is darker than the window, the text background and the scroll bar's groove.
bool LineLike(QRgb p) { return qGray(p) < 220; }

// Whether one of the two outermost columns (or rows) on that side of the box is a line
// along the middle of the side.
bool SideDrawn(const QImage& img, const QRect& box, char side)
{
    const bool vertical = side == 'L' || side == 'R';
    const int from = vertical ? box.top() + box.height() / 5 : box.left() + box.width() / 5;
    const int to = vertical ? box.bottom() - box.height() / 5 : box.right() - box.width() / 5;
    for (int inward = 0; inward < 2; ++inward) {
        const int at = side == 'L' ? box.left() + inward
                     : side == 'R' ? box.right() - inward
                     : side == 'T' ? box.top() + inward
                                   : box.bottom() - inward;
        bool whole = true;
        for (int i = from; i <= to && whole; ++i)
            whole = LineLike(vertical ? img.pixel(at, i) : img.pixel(i, at));
        if (whole)
            return true;
    }
    return false;
}

// The main window after an action, with rows in the list and lines in the output area.
void ShowMainWindowAfterAction(const QString& folder)
{
    class Window1* w = Window1();
    const QString file = folder + "/fruit.txt";
    TestSupport::WriteFile(file, "red apple\ngreen apple\npear\nbanana\n");
    ASSERT_TRUE(TestSupport::DropFiles(w->Canvas1(), {file}));
    w->RadioButton1(1).SetValue(true);
    w->AddField1().SetText(" apple");
    w->Timer1_Action();
    w->GoButton1().Push();
    w->Timer2_Action();
    ASSERT_TRUE(TestSupport::WaitFor([&] { return !w->OutputArea1().Text().isEmpty(); }));
}

void ExpectWholeFrames()
{
    QTemporaryDir work;
    ShowMainWindowAfterAction(work.path());
    class Window1* w = Window1();
    const QImage img = Shot(w);
    const qreal dpr = w->_Widget()->devicePixelRatioF();
    EXPECT_NEAR(dpr, qEnvironmentVariable(kScaleVariable).toDouble(), 1e-9);
    struct Control {
        const char* name;
        RectControl* control;
    };
    // Rows a whole number of device pixels high all look the same.
    auto* rows = qobject_cast<QTableView*>(w->Listbox1()._View());
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(rows->rowHeight(0), 0);
    EXPECT_DOUBLE_EQ(rows->rowHeight(0) * dpr, std::round(rows->rowHeight(0) * dpr)) << rows->rowHeight(0);

    const bool fractional = std::abs(dpr - std::round(dpr)) > 1e-9;
    for (const Control& c : {Control{"Listbox1", &w->Listbox1()}, Control{"OutputArea1", &w->OutputArea1()}}) {
        const QRect box = DeviceBox(w, *c.control);
        for (char side : {'L', 'T', 'R', 'B'})
            EXPECT_TRUE(SideDrawn(img, box, side)) << c.name << " side " << side << " in " << box.x() << ","
                                                   << box.y() << " " << box.width() << "x" << box.height();
        // The overlay that draws the frame is there only at fractional scales, and a
        // screen reader never meets it among the control's children.
        QWidget* overlay = c.control->_Widget()->findChild<QWidget*>("qt_whole_frame");
        EXPECT_EQ(overlay != nullptr, fractional) << c.name;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control->_Widget());
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < a->childCount(); ++i) {
            QAccessibleInterface* child = a->child(i);
            ASSERT_NE(child, nullptr) << c.name << " child " << i;
            if (overlay) {
                EXPECT_NE(child->object(), overlay) << c.name << " child " << i;
            }
        }
    }

    // The output area's scroll bar keeps the line along its edge against the text.
    auto* area = qobject_cast<QAbstractScrollArea*>(w->OutputArea1()._Widget());
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QPoint barAt = bar->mapTo(w->_Widget(), QPoint(0, 0));
    const QRect barBox(QPoint(int(std::floor(barAt.x() * dpr)), int(std::ceil(barAt.y() * dpr))),
                       QSize(int(bar->width() * dpr), int(bar->height() * dpr)));
    EXPECT_TRUE(SideDrawn(img, barBox, 'L')) << "scroll bar at " << barAt.x() * dpr;
}

// The Preferences window's tab panel: its frame's top line shows on both sides of the tabs.
void ExpectTabPanelFrameWhole()
{
    class WindowP* prefs = WindowP();
    Window1()->Hide();
    prefs->Show();
    const QImage img = Shot(prefs);
    const qreal dpr = prefs->_Widget()->devicePixelRatioF();
    QWidget* panel = prefs->TabPanel1()._Widget();
    auto* frame = panel->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
    auto* tabs = panel->findChild<QTabBar*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(tabs, nullptr);
    const QPoint at = frame->mapTo(prefs->_Widget(), QPoint(0, 0));
    const QRectF exact(QPointF(at) * dpr, QSizeF(frame->size()) * dpr);
    const QRect box(QPoint(int(std::ceil(exact.left() - 1e-6)), int(std::ceil(exact.top() - 1e-6))),
                    QPoint(int(std::floor(exact.right() + 1e-6)) - 1, int(std::floor(exact.bottom() + 1e-6)) - 1));
    for (char side : {'L', 'R', 'B'})
        EXPECT_TRUE(SideDrawn(img, box, side)) << "side " << side;
    const int tabsLeft = int(tabs->mapTo(prefs->_Widget(), QPoint(0, 0)).x() * dpr);
    EXPECT_TRUE(SideDrawn(img, QRect(box.left(), box.top(), tabsLeft - box.left(), box.height()), 'T'));
    EXPECT_TRUE(SideDrawn(img, QRect(2 * box.center().x() - tabsLeft, box.top(), tabsLeft - box.left(), box.height()), 'T'));
    prefs->Close();
}

// The About icon's transparent corners show the group box, pixel for pixel.
void ExpectAboutIconCornersShowTheGroupBox()
{
    class AboutWindow* about = AboutWindow();
    about->Show();
    const QImage img = Shot(about);
    const QRect icon = DeviceBox(about, about->Canvas1());
    // Beside the icon, inside the group box, nothing else is drawn.
    const QRgb groupBox = img.pixel(icon.left() - 4, icon.center().y());
    EXPECT_NE(groupBox, about->_Widget()->palette().color(QPalette::Window).rgb())
        << "the group box has a shade of its own, or this test shows nothing";
    for (const QPoint& corner : {icon.topLeft(), icon.topRight(), icon.bottomLeft(), icon.bottomRight()})
        EXPECT_EQ(img.pixel(corner), groupBox) << corner.x() << "," << corner.y();
    about->Close();
}

// The toolbar's Preferences icon, asked for at a device pixel ratio of 2, is the picture
// drawn for twice the size, with its mask.
void ExpectToolbarIconDrawnForTwiceTheSize()
{
    class Window1* w = Window1();
    auto* bar = qobject_cast<QToolBar*>(w->Toolbar1()._Widget());
    ASSERT_NE(bar, nullptr);
    auto* button = bar->findChild<QToolButton*>("ToolItemPreferences");
    ASSERT_NE(button, nullptr);
    const QSize logical = bar->iconSize();
    const QPixmap pixmap = button->icon().pixmap(logical, 2.0);
    EXPECT_EQ(pixmap.size(), logical * 2);
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), logical);
    EXPECT_EQ(button->icon().pixmap(logical, 1.0).size(), logical);

    const QString res = Deref(ResourcesFolder()).AbsolutePath();
    const QImage drawn = QImage(res + "/prefs@2x.png").convertToFormat(QImage::Format_RGB32);
    const QImage mask = QImage(res + "/prefs_mask@2x.jpg").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(drawn.size(), logical * 2);
    ASSERT_EQ(mask.size(), logical * 2);
    const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int alpha = 255 - qGray(mask.pixel(x, y));
            ASSERT_NEAR(qAlpha(shown.pixel(x, y)), alpha, 1) << x << "," << y;
            if (alpha == 255) {
                ++opaque;
                ASSERT_EQ(shown.pixel(x, y) & 0xffffff, drawn.pixel(x, y) & 0xffffff) << x << "," << y;
            }
        }
    EXPECT_GT(opaque, 100);
}

// Every picture comes with its double-size file above 100 %, masked the same way, each
// file read once; at 100 % none is read.
void ExpectPicturesDrawnForTwiceTheSizeAboveOneHundredPercent()
{
    const bool dense = qApp->devicePixelRatio() > 1.0;
    const std::pair<const char*, PicturePtr (*)()> pictures[] = {
        {"prefs@2x.png", prefs}, {"Clear@2x.png", Clear}, {"Append@2x.png", Append},
        {"Delete@2x.png", Delete}, {"DropboxFile100@2x.png", DropboxFile100}, {"Arrow@2x.png", Arrow},
        {"Icon_128@2x.tif", Icon_128},
    };
    for (const auto& [file, picture] : pictures) {
        SCOPED_TRACE(file);
        PicturePtr pic = picture();
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->_HasDoubleSize(), dense);
        EXPECT_EQ(_PictureReadLog().count(file), dense ? 1 : 0);
        if (!dense)
            continue;
        const QImage two = pic->_ImageFor(2.0);
        EXPECT_EQ(two.size(), QSize(pic->Width(), pic->Height()) * 2);
        EXPECT_LE(qAlpha(two.pixel(0, 0)), 8);
        bool anyOpaque = false;
        for (int y = 0; y < two.height() && !anyOpaque; ++y)
            for (int x = 0; x < two.width() && !anyOpaque; ++x)
                anyOpaque = qAlpha(two.pixel(x, y)) == 255;
        EXPECT_TRUE(anyOpaque);
    }
    for (const char* mask : {"prefs_mask@2x.jpg", "Clear_mask@2x.jpg", "Delete_mask@2x.jpg",
                             "DropboxFile100_mask@2x.jpg", "Arrow_mask@2x.jpg", "Icon_128_mask@2x.jpg"})
        EXPECT_EQ(_PictureReadLog().count(mask), dense ? 1 : 0) << mask;
    EXPECT_FALSE(_PictureReadLog().contains("Append_mask@2x.jpg"));
}

// The tests that run inside a process at a display scale.
class Scaled : public TestSupport::ProgramTest {
public:
    explicit Scaled(std::function<void()> body) : body_(std::move(body)) {}
    void TestBody() override
    {
        Start();
        TestSupport::ProcessEvents();
        body_();
    }

private:
    std::function<void()> body_;
};

// Returns how many tests there are at this scale.
int RegisterScaledTests(double scale)
{
    const std::pair<const char*, void (*)()> tests[] = {
        {"MainWindowFramesAreWhole", ExpectWholeFrames},
        {"TabPanelFrameIsWhole", ExpectTabPanelFrameWhole},
        {"AboutIconCornersShowTheGroupBox", ExpectAboutIconCornersShowTheGroupBox},
        {"PicturesDrawnForTwiceTheSize", ExpectPicturesDrawnForTwiceTheSizeAboveOneHundredPercent},
        {"ToolbarIconDrawnForTwiceTheSize", ExpectToolbarIconDrawnForTwiceTheSize},
    };
    // At 100 % the toolbar has no icon drawn for twice the size.
    const int count = scale > 1 ? 5 : 4;
    for (int i = 0; i < count; ++i)
        testing::RegisterTest("Scaled", tests[i].first, nullptr, nullptr, __FILE__, __LINE__,
                              [body = tests[i].second]() -> Scaled* { return new Scaled(body); });
    return count;
}

// Runs the Scaled tests in this program started again at the scale.
void RunAtScale(const QString& scale, int tests)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScaleVariable, scale);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Scaled.*"});
    ASSERT_TRUE(run.waitForFinished(120000)) << "still running at scale " << scale.toStdString();
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString("[  PASSED  ] %1 tests").arg(tests).toLatin1())) << output.toStdString();
}

TEST(DisplayScale, At100Percent) { RunAtScale("1", 4); }
TEST(DisplayScale, At125Percent) { RunAtScale("1.25", 5); }
TEST(DisplayScale, At150Percent) { RunAtScale("1.5", 5); }
TEST(DisplayScale, At175Percent) { RunAtScale("1.75", 5); }
TEST(DisplayScale, At200Percent) { RunAtScale("2", 5); }

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray scale = qgetenv(kScaleVariable);
    if (!scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale);
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    TestSupport::InstallRecorders();
    if (!scale.isEmpty())
        RegisterScaledTests(scale.toDouble());
    return RUN_ALL_TESTS();
}

// The view harness and the views of the design system on the private Xvfb:
// real windows rendered with OpenGL, driven with QTest.
#include "platform/desktop/desktop_appearance.h"
#include "tests/design/probe_model.h"
#include "tests/support/fake_settings_portal.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/panel_styles.h"
#include "velmo/design/symbol_table.h"
#include "velmo/library/mac_library.h"

#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

namespace {

QUrl fixture(const char *file)
{
    return QUrl::fromLocalFile(QStringLiteral(VELMO_SOURCE_DIR "/tests/design/qml/") + QLatin1String(file));
}

// Within `tolerance` in every channel.
bool near(QColor actual, QColor expected, int tolerance = 8)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(QColor colour)
{
    return colour.name().toStdString();
}

// The two ends of the vinyl gradient in `scheme` at the image's top-left
// and bottom-right corners.
void expectVinylCorners(const QImage &image, ColorScheme scheme)
{
    ASSERT_FALSE(image.isNull());
    const VinylFieldValues vinyl = vinylFieldValues(scheme);
    const QColor topLeft = image.pixelColor(0, 0);
    const QColor bottomRight = image.pixelColor(image.width() - 1, image.height() - 1);
    EXPECT_TRUE(near(topLeft, vinyl.gradientTopLeading)) << describe(topLeft);
    EXPECT_TRUE(near(bottomRight, vinyl.gradientBottomTrailing)) << describe(bottomRight);
}

} // namespace

class ViewTest : public test::TempHomeTest { };

TEST_F(ViewTest, TheHarnessCatchesABindingLoop)
{
    test::ViewHarness harness;
    ASSERT_TRUE(harness.loadUrl(fixture("BindingLoop.qml")));
    const QStringList warnings = harness.takeWarnings();
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.join(u'\n').contains(QStringLiteral("Binding loop detected")))
        << warnings.join(u'\n').toStdString();
}

// Typing, a click and a slider drag reach the view-model; the harness names
// the control without an accessible name and the Tab order.
TEST_F(ViewTest, InputReachesTheViewModel)
{
    ProbeModel probe; // outlives the window
    test::ViewHarness harness;
    ASSERT_TRUE(harness.loadUrl(fixture("InputProbe.qml"), {{QStringLiteral("model"), QVariant::fromValue(&probe)}}));

    harness.click(QStringLiteral("field"));
    harness.type(QStringLiteral("Blue Hour"));
    EXPECT_EQ(probe.text, QStringLiteral("Blue Hour"));

    harness.click(QStringLiteral("button"));
    harness.click(QStringLiteral("button"));
    EXPECT_EQ(probe.clicks, 2);

    QQuickItem *slider = harness.find(QStringLiteral("slider"));
    ASSERT_TRUE(slider);
    harness.drag(slider, QPointF(6, slider->height() / 2), QPointF(slider->width() * 0.75, slider->height() / 2));
    EXPECT_GT(probe.level, 0.6);
    EXPECT_LT(probe.level, 0.9);

    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList {QStringLiteral("unnamed (QQuickButton)")});
    EXPECT_EQ(harness.tabOrder(), (QStringList {"field", "button", "slider", "unnamed"}));
}

// An unknown symbol draws the placeholder and says which name is missing.
TEST_F(ViewTest, AnUnknownSymbolDrawsAPlaceholderAndWarns)
{
    ProbeModel probe; // outlives the window
    test::ViewHarness harness;
    ASSERT_TRUE(harness.loadUrl(fixture("InputProbe.qml"), {{QStringLiteral("model"), QVariant::fromValue(&probe)}}));
    QQuickItem *button = harness.find(QStringLiteral("unnamed"));
    ASSERT_TRUE(button);
    auto *icon = button->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("text").toString(), QString(QChar(*symbolCodePoint(u"plus"))));
    EXPECT_TRUE(harness.warnings().isEmpty());

    probe.symbol = QStringLiteral("plus.circle.sparkle");
    Q_EMIT probe.changed();
    EXPECT_EQ(icon->property("text").toString(), QString(QChar(kPlaceholderCodePoint)));
    const QStringList warnings = harness.takeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("plus.circle.sparkle"))) << warnings[0].toStdString();
}

// The gallery over the fixture library, light and dark: no warning, every
// control named, the vinyl gradient's ends in the corners.
TEST_F(ViewTest, TheGalleryLoadsInBothAppearances)
{
    test::ViewHarness harness;
    ASSERT_TRUE(harness.importFixtureLibrary());
    EXPECT_EQ(harness.library().tracks().size(), 9);
    for (MacAppearance appearance : {MacAppearance::light, MacAppearance::dark}) {
        SCOPED_TRACE(toText(appearance).toStdString());
        harness.theme().setAppearance(appearance);
        QQuickWindow *window = harness.load(QStringLiteral("gallery"));
        ASSERT_TRUE(window);
        expectVinylCorners(harness.grab(), appearance == MacAppearance::dark ? ColorScheme::dark : ColorScheme::light);
        EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList {});
    }
}

TEST_F(ViewTest, TheMainWindowIsVelmoOverTheVinylField)
{
    test::ViewHarness harness;
    harness.theme().setAppearance(MacAppearance::dark);
    QQuickWindow *window = harness.load(QStringLiteral("main"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), QStringLiteral("Velmo"));
    EXPECT_EQ(window->size(), QSize(1180, 760));
    expectVinylCorners(harness.grab(), ColorScheme::dark);
}

// With the appearance "studio", an open window follows the desktop's
// settings portal: dark at color-scheme 1, light once it announces 2.
TEST_F(ViewTest, StudioFollowsTheSettingsPortal)
{
    const PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeSettingsPortal portal(bus, 1);
    ASSERT_TRUE(portal.registered());
    const QDBusConnection listener = bus.connect(QStringLiteral("velmo-portal-listener"));
    test::ViewHarness harness(listener);
    ASSERT_EQ(harness.theme().appearance(), MacAppearance::studio);
    // The portal's first answer, before loading a window keeps the thread busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.desktop().dark(); }, 10000));
    QQuickWindow *window = harness.load(QStringLiteral("main"));
    ASSERT_TRUE(window);
    const VinylFieldValues dark = vinylFieldValues(ColorScheme::dark);
    const VinylFieldValues light = vinylFieldValues(ColorScheme::light);
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(harness.grab().pixelColor(0, 0), dark.gradientTopLeading); }, 5000))
        << describe(harness.grab().pixelColor(0, 0));

    portal.announce(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(harness.grab().pixelColor(0, 0), light.gradientTopLeading); }, 5000))
        << describe(harness.grab().pixelColor(0, 0));
}

// The snapshot program writes the light and dark pictures; without an
// OpenGL display it says so and exits with 2.
TEST_F(ViewTest, TheSnapshotProgramRendersBothAppearances)
{
    QTemporaryDir out;
    QProcess snapshot;
    snapshot.start(QStringLiteral(VELMO_SNAPSHOT_BINARY), {QStringLiteral("gallery"), out.path()});
    ASSERT_TRUE(snapshot.waitForFinished(120000));
    ASSERT_EQ(snapshot.exitCode(), 0) << snapshot.readAllStandardError().toStdString();
    for (const auto &[file, scheme] :
        {std::pair {"gallery-light.png", ColorScheme::light}, {"gallery-dark.png", ColorScheme::dark}}) {
        SCOPED_TRACE(file);
        const QImage image(QDir(out.path()).filePath(QLatin1String(file)));
        EXPECT_EQ(image.size(), QSize(1180, 760));
        expectVinylCorners(image, scheme);
    }

    QProcess offscreen;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    offscreen.setProcessEnvironment(environment);
    offscreen.start(QStringLiteral(VELMO_SNAPSHOT_BINARY), {QStringLiteral("gallery"), out.path()});
    ASSERT_TRUE(offscreen.waitForFinished(30000));
    EXPECT_EQ(offscreen.exitCode(), 2);
    EXPECT_TRUE(offscreen.readAllStandardError().contains("OpenGL"));
}

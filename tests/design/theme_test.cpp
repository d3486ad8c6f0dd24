// The user's accent and appearance as stored, and the scheme and colours the
// views draw with.
#include "platform/desktop/desktop_appearance.h"
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

using namespace velmo;

class ThemeTest : public test::TempHomeTest {
protected:
    QString path() const { return UserDefaults::standardFilePath(); }
};

// Missing, miscapitalised or foreign values read as peregrine and studio;
// reading writes nothing.
TEST_F(ThemeTest, StoredTextsReadAsTheirChoiceOrTheDefault)
{
    struct Case {
        const char *name;
        QVariant accent;
        QVariant appearance;
        MacAccent expectedAccent;
        MacAppearance expectedAppearance;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}, MacAccent::peregrine, MacAppearance::studio},
        {"exact names", QStringLiteral("jade"), QStringLiteral("dark"), MacAccent::jade, MacAppearance::dark},
        {"capitalised", QStringLiteral("Jade"), QStringLiteral("Dark"), MacAccent::peregrine, MacAppearance::studio},
        {"not text", QVariant(true), QVariant(2), MacAccent::peregrine, MacAppearance::studio},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults(path());
        for (const auto &[key, value] :
            {std::pair {MacTheme::kAccentKey, c.accent}, {MacTheme::kAppearanceKey, c.appearance}}) {
            defaults.remove(key);
            if (value.isValid())
                defaults.set(key, value);
        }
        const QStringList keys = defaults.keys();
        MacTheme theme(defaults);
        EXPECT_EQ(theme.accentChoice(), c.expectedAccent);
        EXPECT_EQ(theme.appearance(), c.expectedAppearance);
        EXPECT_EQ(defaults.keys(), keys);
    }
}

// Assigning the current accent notifies nobody but writes the missing key;
// a change notifies, and the choices survive a restart.
TEST_F(ThemeTest, EveryAssignmentWritesOnlyAChangeNotifies)
{
    {
        UserDefaults defaults(path());
        MacTheme theme(defaults);
        QSignalSpy accentChanged(&theme, &MacTheme::accentChoiceChanged);
        QSignalSpy appearanceChanged(&theme, &MacTheme::appearanceChanged);

        theme.setAccentChoice(MacAccent::peregrine);
        EXPECT_EQ(accentChanged.count(), 0);
        EXPECT_EQ(defaults.stringValue(MacTheme::kAccentKey), QStringLiteral("peregrine"));

        theme.setAccentChoice(MacAccent::coral);
        theme.setAppearance(MacAppearance::light);
        EXPECT_EQ(accentChanged.count(), 1);
        EXPECT_EQ(appearanceChanged.count(), 1);
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(path());
    MacTheme theme(reopened);
    EXPECT_EQ(theme.accentChoice(), MacAccent::coral);
    EXPECT_EQ(theme.appearance(), MacAppearance::light);
}

// The scheme in effect: the chosen appearance, or with studio the desktop's
// (here its palette, with no settings portal); the accent and label colours
// follow it, and the views hear only real changes.
TEST_F(ThemeTest, TheSchemeFollowsTheAppearanceAndWithStudioTheDesktop)
{
    const QPalette original = QGuiApplication::palette();
    UserDefaults defaults(path());
    MacTheme macTheme(defaults);
    macTheme.setAccentChoice(MacAccent::jade);
    DesktopAppearance desktop(QDBusConnection(QStringLiteral("velmo-no-bus")));
    Theme theme(macTheme, desktop, QStringLiteral("DejaVu Sans"));
    QSignalSpy changed(&theme, &Theme::changed);

    struct Case {
        MacAppearance appearance;
        bool desktopDark;
        bool dark;
    };
    const Case cases[] = {
        {MacAppearance::studio, false, false},
        {MacAppearance::studio, true, true},
        {MacAppearance::light, true, false},
        {MacAppearance::dark, false, true},
    };
    bool wasDark = theme.dark();
    MacAppearance previous = macTheme.appearance();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << toText(c.appearance).toStdString() << " on a "
                                        << (c.desktopDark ? "dark" : "light") << " desktop");
        changed.clear();
        QPalette palette = original;
        palette.setColor(QPalette::Window, c.desktopDark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        QGuiApplication::setPalette(palette);
        macTheme.setAppearance(c.appearance);
        EXPECT_EQ(desktop.dark(), c.desktopDark);
        EXPECT_EQ(theme.dark(), c.dark);
        EXPECT_EQ(theme.accent(), c.dark ? QColor(98, 199, 163) : QColor(38, 120, 95));
        EXPECT_EQ(theme.primaryText(), c.dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217));
        // At most one notice for the palette and one for the appearance, and
        // none when nothing the views draw with changed.
        if (c.dark == wasDark && c.appearance == previous)
            EXPECT_EQ(changed.count(), 0);
        else
            EXPECT_GE(changed.count(), 1);
        EXPECT_LE(changed.count(), 2);
        wasDark = c.dark;
        previous = c.appearance;
    }
    QGuiApplication::setPalette(original);
}

// Text styles by name with the platform's sizes and weights; digits that
// must not dance come from a family with tabular figures.
TEST_F(ThemeTest, TextStylesHaveThePlatformSizesAndWeights)
{
    UserDefaults defaults(path());
    MacTheme macTheme(defaults);
    DesktopAppearance desktop(QDBusConnection(QStringLiteral("velmo-no-bus")));
    Theme theme(macTheme, desktop, QStringLiteral("DejaVu Sans"));
    struct Case {
        const char *style;
        int size;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {"largeTitle", 26, QFont::Normal},
        {"title", 22, QFont::Normal},
        {"title2", 17, QFont::Normal},
        {"title3", 15, QFont::Normal},
        {"headline", 13, QFont::Bold},
        {"body", 13, QFont::Normal},
        {"callout", 12, QFont::Normal},
        {"subheadline", 11, QFont::Normal},
        {"footnote", 10, QFont::Normal},
        {"caption", 10, QFont::Normal},
        {"caption2", 10, QFont::Medium},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const QFont font = theme.font(QString::fromLatin1(c.style));
        EXPECT_EQ(font.pixelSize(), c.size);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    }
    const QFontMetricsF digits(theme.font(QStringLiteral("body"), true));
    EXPECT_DOUBLE_EQ(
        digits.horizontalAdvance(QStringLiteral("1111")), digits.horizontalAdvance(QStringLiteral("0000")));
}

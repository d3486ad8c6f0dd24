/*
 * Checks the main window's decision functions as plain input-to-output calls, with no window or
 * library object created. Page choice and toolbar contents run through case tables that compare
 * whole results, while enabling, texts, counts and device rows are checked one by one. Small
 * helpers reduce lists of controls or rows to something short enough to compare. The sidebar test
 * also depends on the process-wide default locale, which it changes in steps and puts back at its
 * end.
 */
#include "velmo/mainwindow/main_window_rules.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace velmo;
using Section = MacLibrarySection;
using DestinationKind = MacBrowseDestination::Kind;

// The first page whose condition holds wins.
TEST(MainWindowRules, PagePrecedence)
{
    // Inputs are filled by position: the destination's kind, the section, whether the library is
    // empty, then whether an album, an artist or a playlist page is there to show. Flags left out
    // at the end of a row keep their defaults, so a field inserted in the middle of
    // DetailPageInputs would shift the meaning of these rows.
    struct Case {
        DetailPageInputs inputs;
        DetailPage expected;
    };
    const Case cases[] = {
        {{DestinationKind::librarian, Section::hub, true}, DetailPage::librarian},
        {{DestinationKind::connections, Section::albums, true}, DetailPage::connections},
        // The Hub wins over an empty library and a leftover album page.
        {{DestinationKind::album, Section::hub, false, true}, DetailPage::hub},
        {{std::nullopt, Section::hub, true}, DetailPage::hub},
        {{DestinationKind::album, Section::albums, true, true}, DetailPage::emptyLibrary},
        {{DestinationKind::album, Section::shelf, false, true}, DetailPage::album},
        {{DestinationKind::artist, Section::artists, false, false, true}, DetailPage::artist},
        {{DestinationKind::playlist, Section::playlists, false, false, false, true}, DetailPage::playlist},
        // A destination that resolves to nothing: the section's list page.
        {{DestinationKind::album, Section::albums, false}, DetailPage::albums},
        {{std::nullopt, std::nullopt, false}, DetailPage::shelf},
        {{std::nullopt, Section::songs, false}, DetailPage::songs},
        {{std::nullopt, Section::favorites, false}, DetailPage::favorites},
        {{std::nullopt, Section::playlists, false}, DetailPage::playlists},
        {{std::nullopt, Section::artists, false}, DetailPage::artists},
    };
    // A failed row does not stop the loop, so one run reports every wrong row by its index,
    // counted from 0.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(chooseDetailPage(cases[i].inputs), cases[i].expected) << "case " << i;
    // With no section the title is "Library", although the table above sends the same missing
    // section to the shelf page.
    EXPECT_EQ(sectionTitle(std::nullopt), QStringLiteral("Library"));
    EXPECT_EQ(sectionTitle(Section::favorites), QStringLiteral("Favorites"));
    EXPECT_EQ(songsPageTexts(Section::favorites).emptyTitle, QStringLiteral("No favorites yet"));
    EXPECT_EQ(songsPageTexts(Section::songs).emptyMessage, QStringLiteral("Try a different search."));
}

namespace {

using Kind = ToolbarControl::Kind;

// Keeps order and duplicates, so comparing the result with an expected list also catches a control
// that is misplaced, repeated or surplus.
QList<Kind> kinds(const QList<ToolbarControl> &controls)
{
    QList<Kind> result;
    for (const ToolbarControl &control : controls)
        result << control.kind;
    return result;
}

// Returns a reference into the list it was given. When that list is a temporary, the reference
// lasts only to the end of the full expression, so a caller that needs the control longer must
// copy it.
const ToolbarControl &find(const QList<ToolbarControl> &controls, Kind kind)
{
    for (const ToolbarControl &control : controls) {
        if (control.kind == kind)
            return control;
    }
    // Static, so the reference returned for a missing kind stays valid. The failure recorded next
    // is not fatal: the caller carries on and checks this default control.
    static const ToolbarControl none;
    ADD_FAILURE() << "no control of kind " << int(kind);
    return none;
}

} // namespace

// Which controls the row holds in which state.
TEST(MainWindowRules, ToolbarControls)
{
    // The name is printed on failure. Inputs use designated initializers, so a row sets only what
    // it varies, and the fields must be named in the order ToolbarInputs declares them.
    struct Case {
        const char *name;
        ToolbarInputs inputs;
        QList<Kind> expected;
    };
    // The tail shared by the rows below that append it. The playlists row writes its list out,
    // because there newPlaylist stands in the place of importMusic.
    const QList<Kind> always {Kind::shuffle, Kind::importMusic, Kind::sendToPhone, Kind::settings};
    const Case cases[] = {
        {"shelf", {.section = Section::shelf},
            {Kind::searchField, Kind::albumSort, Kind::coverSize, Kind::shuffle, Kind::importMusic, Kind::sendToPhone,
                Kind::settings}},
        {"hub", {.section = Section::hub}, QList<Kind> {Kind::searchField} + always},
        {"albums", {.section = Section::albums},
            QList<Kind> {Kind::searchField, Kind::librarian, Kind::albumSort} + always},
        {"album page", {.hasBrowseDestination = true, .section = Section::albums},
            QList<Kind> {Kind::searchField} + always},
        {"no section", {}, QList<Kind> {Kind::searchField} + always},
        {"playlists, Apple Music ready", {.appleMusicReady = true, .section = Section::playlists},
            {Kind::searchSource, Kind::searchField, Kind::librarian, Kind::shuffle, Kind::newPlaylist,
                Kind::sendToPhone, Kind::settings}},
        {"favorites", {.section = Section::favorites}, QList<Kind> {Kind::searchField, Kind::librarian} + always},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kinds(toolbarControls(c.inputs)), c.expected) << c.name;

    // Enabling and texts.
    const QList<ToolbarControl> empty = toolbarControls(
        {.section = Section::songs, .filteredTracksEmpty = true, .libraryIsEmpty = true, .isImporting = true});
    // Three flags are set at once in this state, so these checks cover the combination, not which
    // flag disables which button. The librarian button stays enabled through all of them.
    EXPECT_FALSE(find(empty, Kind::shuffle).enabled);
    EXPECT_FALSE(find(empty, Kind::importMusic).enabled);
    EXPECT_FALSE(find(empty, Kind::sendToPhone).enabled);
    EXPECT_TRUE(find(empty, Kind::librarian).enabled);
    EXPECT_EQ(find(empty, Kind::sendToPhone).help, QStringLiteral("Send library to iPhone"));
    // The help text follows the selection: the call above leaves selectionIsEmpty at its default
    // and gets the library wording, while false gives the selection wording.
    EXPECT_EQ(find(toolbarControls({.section = Section::songs, .selectionIsEmpty = false}), Kind::sendToPhone).help,
        QStringLiteral("Send selection to iPhone"));
    // The menu owns Ctrl+O and Ctrl+N: the tooltips name them, the buttons do not take them.
    const ToolbarControl import = find(empty, Kind::importMusic);
    EXPECT_TRUE(import.shortcutBelongsToMenu);
    EXPECT_EQ(import.tooltip(), QStringLiteral("Import music (Ctrl+O)"));
    EXPECT_TRUE(find(toolbarControls({.section = Section::playlists}), Kind::newPlaylist).shortcutBelongsToMenu);
    EXPECT_FALSE(find(empty, Kind::shuffle).shortcutBelongsToMenu);
    EXPECT_EQ(find(empty, Kind::shuffle).shortcut, QStringLiteral("Ctrl+Shift+S"));
    // Copied, not bound to a reference, because the list returned by toolbarControls is gone once
    // this statement ends.
    const ToolbarControl source = find(
        toolbarControls({.appleMusicReady = true, .searchScope = MacSearchScope::appleMusic}), Kind::searchSource);
    EXPECT_EQ(source.help, QStringLiteral("Search Apple Music. Choose another source from this menu."));
    EXPECT_EQ(source.symbol, QStringLiteral("music.note"));

    // For the local scope the Apple Music source has no effect: catalog is passed here, yet the
    // prompt names this computer.
    EXPECT_EQ(searchPrompt(MacSearchScope::localLibrary, MacAppleMusicSource::catalog),
        QStringLiteral("Search music on this computer"));
    EXPECT_EQ(searchPrompt(MacSearchScope::appleMusic, MacAppleMusicSource::library),
        QStringLiteral("Search your Apple Music library"));
    EXPECT_EQ(searchPrompt(MacSearchScope::appleMusic, MacAppleMusicSource::catalog),
        QStringLiteral("Search the Apple Music catalog"));
}

namespace {

// Joins the titles of all selected rows, so no selection gives an empty string and two selected
// rows would show up as, say, "Songs,Hub" instead of passing unnoticed.
QString selected(const QList<SidebarSectionRow> &rows)
{
    QStringList titles;
    for (const SidebarSectionRow &row : rows) {
        if (row.selected)
            titles << row.title;
    }
    return titles.join(QLatin1Char(','));
}

} // namespace

// The sidebar's sections in its own order, the selected row, the counts in
// the user's locale and the Devices rows.
TEST(MainWindowRules, Sidebar)
{
    const QList<SidebarSectionRow> rows = sidebarSectionRows(Section::songs, false, false);
    QStringList order;
    for (const SidebarSectionRow &row : rows)
        order << row.title;
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("Shelf,Albums,Artists,Songs,Playlists,Favorites,Hub"));
    // Going by the order just checked, rows 3 and 4 are Songs and Playlists, which share one icon.
    EXPECT_EQ(rows[3].icon, rows[4].icon);
    EXPECT_EQ(selected(rows), QStringLiteral("Songs"));
    // The section stays songs in these two calls: the first flag alone clears the highlight, and
    // the second flag moves it to Hub.
    EXPECT_EQ(selected(sidebarSectionRows(Section::songs, true, false)), QString());
    EXPECT_EQ(selected(sidebarSectionRows(Section::songs, true, true)), QStringLiteral("Hub"));
    EXPECT_EQ(selected(sidebarSectionRows(std::nullopt, false, false)), QString());

    // A default-constructed QLocale takes the current default, which is restored on the last line.
    // Only non-fatal checks stand between, since an ASSERT would return early and leave the
    // changed locale to later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // The numbers are given as songs, albums, playlists, favorites. A zero count still gets its
    // row, shown as "0".
    const QList<SidebarCountRow> counts = sidebarCountRows({100'000, 10'000, 3, 0});
    EXPECT_EQ(counts,
        (QList<SidebarCountRow> {{QStringLiteral("Songs"), QStringLiteral("100,000")},
            {QStringLiteral("Albums"), QStringLiteral("10,000")}, {QStringLiteral("Playlists"), QStringLiteral("3")},
            {QStringLiteral("Favorites"), QStringLiteral("0")}}));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // The same function now groups with a period, which shows that the default locale is read at
    // each call.
    EXPECT_EQ(sidebarCountRows({1234, 0, 0, 0})[0].count, QStringLiteral("1.234"));
    // Back to English before the device rows, whose last check expects the comma in "12,345".
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));

    using Device = SidebarDeviceRow::Kind;
    const QList<SidebarDeviceRow> idle = sidebarDeviceRows({.outputDeviceName = QStringLiteral("System Output")});
    // The two booleans are selected, then enabled. With no track count given, only the send row is
    // disabled.
    EXPECT_EQ(idle,
        (QList<SidebarDeviceRow> {
            {Device::connections, "Connections", "System Output", "airplayaudio", false, true, {}},
            {Device::sendToPhone, "Send to iPhone", "No music available", "iphone.and.arrow.forward", false, false, {}},
            {Device::receive, "Receive on this computer", "Receiver is off", "macbook.and.iphone", false, true, {}},
            {Device::settings, "Settings", "App preferences", "gearshape", false, true, "mac.sidebar.settings"},
        }));
    // Rows keep the idle order, so indexes 0 to 3 are connections, send, receive and settings.
    // Connections and settings can both be selected at once, and a single track is enough to
    // enable sending.
    const QList<SidebarDeviceRow> busy = sidebarDeviceRows({.outputDeviceName = QStringLiteral("USB DAC"),
        .trackCount = 1,
        .receiverIsRunning = true,
        .showsConnections = true,
        .showingSettings = true});
    EXPECT_EQ(busy[0].subtitle, QStringLiteral("USB DAC"));
    EXPECT_TRUE(busy[0].selected);
    EXPECT_EQ(busy[1].subtitle, QStringLiteral("1 songs available"));
    EXPECT_TRUE(busy[1].enabled);
    EXPECT_EQ(busy[2].subtitle, QStringLiteral("Ready to receive"));
    EXPECT_EQ(busy[2].icon, QStringLiteral("wifi.circle.fill"));
    EXPECT_TRUE(busy[3].selected);
    EXPECT_EQ(sidebarDeviceRows({.trackCount = 12'345})[1].subtitle, QStringLiteral("12,345 songs available"));
    QLocale::setDefault(saved);
}

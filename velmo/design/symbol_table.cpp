/*
 * Translates symbol names into code points of an icon font and registers that font with Qt. A
 * caller drawing an icon needs both halves: symbolCodePoint for the character and symbolFontFamily
 * for the font to set it in. The lookup is a binary search over a constant table, so it depends on
 * the order of the rows. The font is registered on the first request for its family, and the
 * result is kept for the rest of the run.
 */
#include "velmo/design/symbol_table.h"

#include <QFontDatabase>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcSymbols, "velmo.symbols")

namespace velmo {

namespace {

// Rows must stay in strictly ascending byte order of the first column, the order strcmp gives,
// because symbolCodePoint searches by halving. A dot sorts before letters and digits before
// letters, so "square.stack.3d.up" comes before "square.stack.fill", and a name comes before its
// own extensions. A row in the wrong place can make itself or others impossible to find. Code
// points may repeat: "pin" and "pin.fill" share 0xf10d, so these two look alike when drawn and a
// code point does not lead back to one symbol.
constexpr SymbolGlyph kSymbols[] = {
    {"airdrop", "wifi_tethering", 0xe1e2},
    {"airplayaudio", "airplay", 0xe055},
    {"apple.logo", "apple", 0xea80},
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.counterclockwise", "replay", 0xe042},
    {"arrow.down.circle", "arrow_circle_down", 0xf181},
    {"arrow.down.circle.fill", "arrow_circle_down", 0xf181},
    {"arrow.triangle.2.circlepath", "sync", 0xe627},
    {"arrow.up.arrow.down", "swap_vert", 0xe8d5},
    {"arrow.up.circle.fill", "arrow_circle_up", 0xf182},
    {"arrow.up.right", "north_east", 0xf1e1},
    {"backward.fill", "fast_rewind", 0xe020},
    {"bolt.fill", "bolt", 0xea0b},
    {"calendar", "calendar_today", 0xe935},
    {"checkmark", "check", 0xe5ca},
    {"checkmark.circle", "check_circle_outline", 0xe92d},
    {"checkmark.circle.fill", "check_circle", 0xe86c},
    {"checkmark.shield", "verified_user", 0xe8e8},
    {"chevron.down", "expand_more", 0xe5cf},
    {"chevron.left", "chevron_left", 0xe5cb},
    {"chevron.left.forwardslash.chevron.right", "code", 0xe86f},
    {"chevron.right", "chevron_right", 0xe5cc},
    {"circle.lefthalf.filled", "contrast", 0xeb37},
    {"clock", "schedule", 0xe8b5},
    {"doc.text", "description", 0xe873},
    {"dot.radiowaves.left.and.right", "sensors", 0xe51e},
    {"ellipsis", "more_horiz", 0xe5d3},
    {"equal.circle.fill", "drag_handle", 0xe25d},
    {"exclamationmark.triangle", "warning_amber", 0xf083},
    {"exclamationmark.triangle.fill", "warning", 0xe002},
    {"externaldrive.badge.timemachine", "backup", 0xe864},
    {"externaldrive.connected.to.line.below", "lan", 0xeb2f},
    {"flame", "local_fire_department", 0xef55},
    {"folder", "folder", 0xe2c7},
    {"folder.badge.gearshape", "folder_special", 0xe617},
    {"folder.fill", "folder", 0xe2c7},
    {"forward.fill", "fast_forward", 0xe01f},
    {"gearshape", "settings", 0xe8b8},
    {"guitars", "piano", 0xe521},
    {"heart", "favorite_border", 0xe87e},
    {"heart.fill", "favorite", 0xe87d},
    {"hifispeaker.2", "speaker_group", 0xe32e},
    {"icloud.and.arrow.down", "cloud_download", 0xe2c0},
    {"infinity", "all_inclusive", 0xeb3d},
    {"info.circle", "info_outline", 0xe88f},
    {"internaldrive", "storage", 0xe1db},
    {"iphone.and.arrow.forward", "send_to_mobile", 0xf05c},
    {"laptopcomputer.and.iphone", "devices", 0xe1b1},
    {"list.bullet", "format_list_bulleted", 0xe241},
    {"lock.open.trianglebadge.exclamationmark", "lock_open", 0xe898},
    {"lock.shield", "security", 0xe32a},
    {"lock.trianglebadge.exclamationmark", "gpp_maybe", 0xf014},
    {"macbook", "laptop", 0xe31e},
    {"macbook.and.iphone", "devices", 0xe1b1},
    {"macwindow", "web_asset", 0xe069},
    {"magnifyingglass", "search", 0xe8b6},
    {"metronome.fill", "av_timer", 0xe01b},
    {"minus", "remove", 0xe15b},
    {"minus.circle", "remove_circle_outline", 0xe15d},
    {"moon.fill", "dark_mode", 0xe51c},
    {"moon.zzz", "bedtime", 0xef44},
    {"music.mic", "mic", 0xe029},
    {"music.note", "music_note", 0xe405},
    {"music.note.list", "queue_music", 0xe03d},
    {"music.note.slash", "music_off", 0xe440},
    {"newspaper", "newspaper", 0xeb81},
    {"number", "tag", 0xe9ef},
    {"opticaldisc", "album", 0xe019},
    {"opticaldisc.fill", "album", 0xe019},
    {"paintpalette", "palette", 0xe40a},
    {"pause.circle", "pause_circle_outline", 0xe036},
    {"pause.fill", "pause", 0xe034},
    {"pencil.and.list.clipboard", "edit_note", 0xe745},
    {"person.2.fill", "people", 0xe7fb},
    {"photo", "image", 0xe3f4},
    {"photo.badge.magnifyingglass", "image_search", 0xe43f},
    {"photo.on.rectangle", "photo_library", 0xe413},
    {"photo.on.rectangle.angled", "collections", 0xe3b6},
    {"pin", "push_pin", 0xf10d},
    {"pin.fill", "push_pin", 0xf10d},
    {"pin.slash", "not_interested", 0xe033},
    {"play.fill", "play_arrow", 0xe037},
    {"play.rectangle.fill", "smart_display", 0xf06a},
    {"plus", "add", 0xe145},
    {"point.3.connected.trianglepath.dotted", "hub", 0xe9f4},
    {"rectangle.expand.vertical", "unfold_more", 0xe5d7},
    {"rectangle.on.rectangle", "filter_none", 0xe3e0},
    {"rectangle.stack", "layers", 0xe53b},
    {"rectangle.stack.badge.plus", "library_add", 0xe02e},
    {"repeat", "repeat", 0xe040},
    {"repeat.1", "repeat_one", 0xe041},
    {"scope", "track_changes", 0xe8e1},
    {"shuffle", "shuffle", 0xe043},
    {"sidebar.trailing", "view_sidebar", 0xf114},
    {"slider.horizontal.3", "tune", 0xe429},
    {"slider.vertical.3", "equalizer", 0xe01d},
    {"sparkles", "auto_awesome", 0xe65f},
    {"speaker.slash.fill", "volume_off", 0xe04f},
    {"speaker.wave.2.fill", "volume_up", 0xe050},
    {"square.and.arrow.down", "download", 0xf090},
    {"square.and.arrow.down.fill", "download", 0xf090},
    {"square.and.arrow.up", "ios_share", 0xe6b8},
    {"square.grid.2x2", "grid_view", 0xe9b0},
    {"square.grid.2x2.fill", "grid_view", 0xe9b0},
    {"square.stack", "filter_none", 0xe3e0},
    {"square.stack.3d.up", "view_carousel", 0xe8eb},
    {"square.stack.3d.up.fill", "view_carousel", 0xe8eb},
    {"square.stack.3d.up.slash", "layers_clear", 0xe53c},
    {"square.stack.fill", "filter_none", 0xe3e0},
    {"star", "star_border", 0xe83a},
    {"star.slash", "not_interested", 0xe033},
    {"sun.max.fill", "light_mode", 0xe518},
    {"tag.slash", "label_off", 0xe9b6},
    {"text.badge.plus", "playlist_add", 0xe03b},
    {"text.book.closed", "menu_book", 0xea19},
    {"text.bubble", "chat_bubble_outline", 0xe0cb},
    {"text.line.first.and.arrowtriangle.forward", "playlist_play", 0xe05f},
    {"text.quote", "format_quote", 0xe244},
    {"trash", "delete_outline", 0xe92e},
    {"wand.and.stars", "auto_fix_high", 0xe663},
    {"water.waves", "waves", 0xe176},
    {"waveform", "graphic_eq", 0xe1b8},
    {"waveform.badge.magnifyingglass", "troubleshoot", 0xe1d2},
    {"waveform.path.ecg", "monitor_heart", 0xeaa2},
    {"wifi", "wifi", 0xe63e},
    {"wifi.circle.fill", "wifi_tethering", 0xe1e2},
    {"wifi.exclamationmark", "wifi_find", 0xeb31},
    {"wifi.slash", "wifi_off", 0xe648},
    {"xmark", "close", 0xe5cd},
    {"xmark.circle", "highlight_off", 0xe888},
    {"xmark.circle.fill", "cancel", 0xe5c9},
};

} // namespace

// The span views the constant table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const SymbolGlyph> symbolGlyphs()
{
    return kSymbols;
}

std::optional<char16_t> symbolCodePoint(QStringView symbol)
{
    // The table's names are plain ASCII, so Latin-1 bytes suffice, and QByteArray supplies the
    // terminating zero that strcmp needs.
    const QByteArray name = symbol.toLatin1();
    // Finds the first row whose name is not less than the key. The comparison must use the same
    // byte order as the table, so a locale-aware or case-blind one would not fit.
    const auto it = std::lower_bound(std::begin(kSymbols), std::end(kSymbols), name,
        [](const SymbolGlyph &row, const QByteArray &key) { return std::strcmp(row.symbol, key.constData()) < 0; });
    // lower_bound gives a place, not a match. "heart.circle" stops at "heart.fill" and is refused
    // by the second test; "zzz" sorts after the last row and stops at the end, which must be
    // tested first because it cannot be dereferenced.
    if (it == std::end(kSymbols) || name != it->symbol)
        return std::nullopt;
    return it->codePoint;
}

QString symbolFontPath()
{
    return QStringLiteral(":/velmo/fonts/MaterialIcons-Regular.ttf");
}

// Needs a QGuiApplication before the first call, as the font database belongs to it. The static
// initialiser runs once, even with several threads calling, so the font is registered a single
// time. A failure is remembered as well: it is logged once and later calls do not try again.
QString symbolFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(symbolFontPath());
        // A failed registration gives the id -1, for which Qt returns an empty list, so this one
        // check covers it.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qCWarning(lcSymbols, "The icon font %s could not be loaded", qUtf8Printable(symbolFontPath()));
        // value(0) yields a null string for an empty list, where at(0) would assert or read out of
        // range; callers then receive an empty family name.
        return families.value(0);
    }();
    return family;
}

} // namespace velmo

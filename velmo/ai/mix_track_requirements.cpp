/*
 * Reads from a request's wording which kinds of recording it demands, and tests whether a track
 * meets them. Requests are searched for fixed phrases, while tracks are judged by regular
 * expressions over title and album, with the track number as a further sign of a deep cut. The
 * patterns are stricter than a search for one word, because "live" or "acoustic" also occurs in
 * ordinary titles.
 */
#include "velmo/ai/mix_track_requirements.h"

#include "platform/icu_regex.h"
#include "platform/text_folding.h"

#include <array>

namespace velmo {

namespace {

// Each pattern written as ICU is to compile it ("–" is U+2013, "—" U+2014),
// compiled once and shared by every thread.
struct RequirementPatterns {
    // In a title the word must stand in brackets, follow a spaced dash or open a phrase such as
    // "Live at". "Song (Live)" and "Song - Live" match; "Live Forever" and "Alive" do not.
    std::array<IcuRegex, 3> liveTitle {
        IcuRegex(QStringLiteral(
            R"re((?i)[\(\[][^\)\]]*\b(?:live|in concert|unplugged|bbc session|peel session|radio session)\b[^\)\]]*[\)\]])re")),
        IcuRegex(QStringLiteral(
            R"re((?i)\s[-:–—]\s*(?:live|in concert|unplugged|bbc session|peel session|radio session)\b)re")),
        IcuRegex(QStringLiteral(R"re((?i)^live\s+(?:at|in|from|on)\b)re")),
    };
    // Looser than for titles: an album called just "Live!" matches, as does "unplugged" as a bare
    // word anywhere.
    std::array<IcuRegex, 6> liveAlbum {
        IcuRegex(QStringLiteral(R"re((?i)^live[!\.]?$)re")),
        IcuRegex(QStringLiteral(R"re((?i)^live\s+(?:at|in|from|on|around|across|era)\b)re")),
        IcuRegex(QStringLiteral(R"re((?i)^live and (?:dangerous|loud)\b)re")),
        IcuRegex(QStringLiteral(
            R"re((?i)\b(?:live\s+(?:at|in|from|on)|in concert|mtv unplugged|unplugged|bootleg|bbc sessions?|peel sessions?|radio sessions?)\b)re")),
        IcuRegex(QStringLiteral(R"re((?i)[\(\[][^\)\]]*\b(?:live|in concert|unplugged)\b[^\)\]]*[\)\]])re")),
        IcuRegex(QStringLiteral(R"re((?i)\s[-:–—]\s*(?:live|in concert|unplugged)\b)re")),
    };
    // "Acoustic" or "stripped" alone is not enough: "Acoustic Dreams" fails, "Acoustic Session"
    // matches. "Unplugged" needs no company.
    std::array<IcuRegex, 3> acoustic {
        IcuRegex(QStringLiteral(R"re((?i)[\(\[][^\)\]]*\b(?:acoustic|unplugged|stripped)\b[^\)\]]*[\)\]])re")),
        IcuRegex(QStringLiteral(R"re((?i)\s[-:–—]\s*(?:acoustic|unplugged|stripped)\b)re")),
        IcuRegex(QStringLiteral(
            R"re((?i)\b(?:acoustic (?:version|session|sessions|set)|mtv unplugged|unplugged|stripped sessions?)\b)re")),
    };
    IcuRegex deepCut {
        QStringLiteral(R"re((?i)\b(?:b-side|b-sides|rarit(?:y|ies)|outtake|bonus track|demo collection)\b)re")};

    static const RequirementPatterns &shared()
    {
        static const RequirementPatterns patterns;
        return patterns;
    }
};

template<size_t N> bool anyMatch(const std::array<IcuRegex, N> &patterns, const QString &text)
{
    for (const IcuRegex &pattern : patterns) {
        if (pattern.firstMatch(text))
            return true;
    }
    return false;
}

bool containsAny(const QString &text, std::initializer_list<const char16_t *> phrases)
{
    // Plain, case-sensitive substring search: the caller lowers the text first, and phrases must
    // be written in lower case.
    for (const char16_t *phrase : phrases) {
        if (text.contains(QStringView(phrase)))
            return true;
    }
    return false;
}

} // namespace

QSet<MixTrackRequirement> MixTrackRequirements::requirements(const QString &in)
{
    const QString text = in.toLower();
    QSet<MixTrackRequirement> found;
    // "Live" needs a companion word: "live music for dinner" asks for live recordings, "songs to
    // live by" does not.
    if (containsAny(text,
            {u"live music", u"live recording", u"live recordings", u"live track", u"live tracks", u"live version",
                u"live versions", u"live album", u"live albums", u"recorded live", u"concert performance",
                u"concert performances", u"concert recording", u"concert recordings", u"only live", u"all live"}))
        found.insert(MixTrackRequirement::live);
    // "Unplugged" in a request asks for acoustic only, although on a track it can also count as
    // live.
    if (containsAny(
            text, {u"acoustic", u"unplugged", u"stripped back", u"stripped-back", u"stripped down", u"stripped-down"}))
        found.insert(MixTrackRequirement::acoustic);
    if (containsAny(text,
            {u"b-side", u"b-sides", u"rarity", u"rarities", u"deep cut", u"deep cuts", u"album cut", u"album cuts"}))
        found.insert(MixTrackRequirement::deepCut);
    return found;
}

bool MixTrackRequirements::track(const Track &track, const QSet<MixTrackRequirement> &meets)
{
    // Applies even when `meets` is empty: a track without a bookmark or a positive duration never
    // passes.
    if (!track.bookmark || track.durationSeconds <= 0)
        return false;
    const RequirementPatterns &patterns = RequirementPatterns::shared();
    // Every requirement must hold, but title and album may each supply one: "Song (Live)" on the
    // album "Acoustic Session" meets both live and acoustic.
    for (const MixTrackRequirement requirement : meets) {
        switch (requirement) {
        case MixTrackRequirement::live:
            if (!isLiveRecording(track))
                return false;
            break;
        case MixTrackRequirement::acoustic:
            if (!looksAcoustic(track.title) && !looksAcoustic(track.albumTitle))
                return false;
            break;
        case MixTrackRequirement::deepCut:
            // Track number 3 or higher is enough by itself. Numbers 1 and 2, and 0 or less, need a
            // word such as "b-side" or "outtake" in the title or album.
            if (track.trackNumber <= 2 && !patterns.deepCut.firstMatch(track.title)
                && !patterns.deepCut.firstMatch(track.albumTitle))
                return false;
            break;
        }
    }
    return true;
}

bool MixTrackRequirements::isLiveRecording(const Track &track)
{
    const RequirementPatterns &patterns = RequirementPatterns::shared();
    // The album is trimmed because some of its patterns are anchored: " Live " would otherwise
    // miss `^live[!\.]?$`.
    return anyMatch(patterns.liveTitle, track.title)
        || anyMatch(patterns.liveAlbum, Text::trimmedWhitespace(track.albumTitle));
}

bool MixTrackRequirements::looksAcoustic(const QString &text)
{
    return anyMatch(RequirementPatterns::shared().acoustic, text);
}

} // namespace velmo

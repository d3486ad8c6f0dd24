/*
 * Converts library records between MacTrack lists and JSON, reading with simdjson and writing
 * through a small writer of its own. The parse functions try a multi-threaded route for large
 * input and fall back to parsing the whole text. On both routes parseElement applies the envelope
 * rules, the field readers fill the records and matchArtwork links them to their cover digests.
 * The index encoder hands its output to a sink in pieces. The fast route relies on the exact key
 * order and spacing that encode writes, so the two belong together; a mismatch only sends the
 * reader to the slower route.
 */
#include "velmo/library/library_index_coding.h"

#include "velmo/library/parallel_slices.h"

#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentMap>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace velmo::LibraryIndexCoding {

// simdjson may read this many bytes past the end of its input. Where the code below tells it not
// to copy the text, kParsePadding stands for that room, so a smaller value would let it read
// beyond the buffer.
static_assert(kParsePadding >= qsizetype(simdjson::SIMDJSON_PADDING));

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using VelmoTransferContract::ReplacementPolicy;
using VelmoTransferContract::TrackDescriptor;

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The readers below accept exactly what platform/json_coding.h accepts from a
// QJsonValue: integers may be written as integral doubles within ±9.2e18,
// dates are finite numbers, byte strings strict Base64.
std::optional<double> asNumber(element value)
{
    // Checking the type first is what makes the unchecked value_unsafe() reads valid. Large
    // integers can lose digits as doubles, which is why asInteger goes back to the element for
    // them.
    switch (value.type()) {
    case element_type::INT64:
        return double(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return value.get_double().value_unsafe();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> asInteger(element value)
{
    const std::optional<double> number = asNumber(value);
    // Accepts 3 and 3.0 but not 3.5. The bound of 9.2e18 lies just inside the qint64 limit of
    // about 9.223e18, so the cast below cannot overflow.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number < -9.2e18 || *number > 9.2e18)
        return std::nullopt;
    // Read again as an integer, because a double holds only 53 bits exactly: 9007199254740993
    // would come back as 9007199254740992.
    if (value.type() == element_type::INT64)
        return qint64(value.get_int64().value_unsafe());
    return qint64(*number);
}

std::optional<QString> asString(element value)
{
    std::string_view text;
    // get() returns an error code, so true means that the element is not a string. The other
    // readers and the parse calls are tested the same way.
    if (value.get(text))
        return std::nullopt;
    return toQString(text);
}

std::optional<bool> asBool(element value)
{
    bool flag = false;
    if (value.get(flag))
        return std::nullopt;
    return flag;
}

std::optional<Date> asDate(element value)
{
    const std::optional<double> number = asNumber(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return Date::fromReference(*number);
}

std::optional<QByteArray> asData(element value)
{
    std::string_view text;
    if (value.get(text))
        return std::nullopt;
    // fromRawData wraps the parsed text without copying it, while the decoded bytes get a buffer
    // of their own. Without the abort option Qt would skip characters outside the Base64 alphabet
    // and return what is left.
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QStringList> asStringList(element value)
{
    simdjson::dom::array array;
    if (value.get(array))
        return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(array.size()));
    for (element item : array) {
        std::optional<QString> text = asString(item);
        // One item that is not a string refuses the whole list.
        if (!text)
            return std::nullopt;
        list.append(std::move(*text));
    }
    return list;
}

// UTF-8 `text` is all ASCII and the same as `other`.
bool isSameAsciiText(std::string_view text, const QString &other)
{
    // ASCII text has as many UTF-8 bytes as UTF-16 units, so different sizes settle it at once.
    // Equal texts with other characters also give false, which only costs the caller a normal
    // decode.
    if (qsizetype(text.size()) != other.size())
        return false;
    const QChar *units = other.constData();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || units[i].unicode() != byte)
            return false;
    }
    return true;
}

// Texts that repeat from record to record (artists, albums) decoded once and
// shared: a large library then holds one string per album rather than one
// per track, and its load makes far fewer allocations.
class SharedTexts {
public:
    // A text seen before returns the same QString, whose buffer Qt shares between copies. The map
    // has no lock, so each thread needs an instance of its own.
    std::optional<QString> operator()(element value)
    {
        std::string_view text;
        if (value.get(text))
            return std::nullopt;
        const auto known = m_texts.find(text);
        if (known != m_texts.end())
            return known->second;
        QString decoded = toQString(text);
        m_texts.emplace(text, decoded);
        return decoded;
    }

private:
    // The views point into the parsed document, which outlives the decoding.
    std::unordered_map<std::string_view, QString> m_texts;
};

// Reads one object the way Json::ObjectReader does: a missing or null
// required key, or a present key of the wrong type, fails it; the last of
// repeated keys counts.
class FieldReader {
public:
    // Collects the fields in document order as views and elements, valid only as long as the
    // parsed document. A value that is not an object leaves no fields and ok() false.
    explicit FieldReader(element value)
    {
        simdjson::dom::object object;
        if (value.get(object)) {
            m_ok = false;
            return;
        }
        for (const auto field : object)
            m_fields.push_back({field.key, field.value});
    }

    bool ok() const { return m_ok; }

    // Present and not null.
    std::optional<element> find(std::string_view key) const
    {
        // Searching from the back makes the last of repeated keys win. If that one is null the key
        // counts as absent, even when an earlier one had a value: {"a":1,"a":null} gives nothing
        // for a.
        for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it) {
            if (it->first == key)
                return it->second.is_null() ? std::nullopt : std::optional<element>(it->second);
        }
        return std::nullopt;
    }

    // An absent or null key gives nothing and leaves ok() alone; a value that `convert` refuses
    // also gives nothing but fails the object. Both look the same after value_or, so a decoder
    // must test ok() before it returns its result.
    template<typename Convert> auto optional(std::string_view key, Convert convert) -> decltype(convert(element()))
    {
        const std::optional<element> value = find(key);
        if (!value)
            return std::nullopt;
        auto converted = convert(*value);
        if (!converted)
            m_ok = false;
        return converted;
    }

    // On failure this returns an empty value and clears ok() instead of stopping, so that a
    // decoder can read its fields in a row and test once at the end.
    template<typename Convert> auto required(std::string_view key, Convert convert)
    {
        using Value = typename decltype(convert(element()))::value_type;
        const std::optional<element> value = find(key);
        auto converted = value ? convert(*value) : std::nullopt;
        if (!converted) {
            m_ok = false;
            return Value();
        }
        return std::move(*converted);
    }

private:
    // Inline: a record's objects would otherwise cost several allocations each.
    QVarLengthArray<std::pair<std::string_view, element>, 24> m_fields;
    // Goes only from true to false, so one check after the last field covers all fields before it.
    bool m_ok = true;
};

// Artist, album and album artist go through `shared` because they repeat between tracks; title and
// file name are decoded for each track.
std::optional<TrackDescriptor> decodeDescriptor(element value, SharedTexts &shared)
{
    FieldReader reader(value);
    if (!reader.ok())
        return std::nullopt;
    TrackDescriptor d;
    d.schemaVersion = reader.optional("schemaVersion", asInteger).value_or(1);
    d.title = reader.required("title", asString);
    d.artist = reader.required("artist", shared);
    d.album = reader.required("album", shared);
    const std::optional<QString> albumArtist = reader.optional("albumArtist", shared);
    // Falls back to the track artist when the key is absent or trimmedNonEmpty gives nothing, so
    // the artist has to be read first.
    d.albumArtist = (albumArtist ? trimmedNonEmpty(*albumArtist) : std::nullopt).value_or(d.artist);
    d.trackNumber = reader.required("trackNumber", asInteger);
    // A missing disc number, 0 and negative numbers all become 1.
    d.discNumber = std::max<qint64>(reader.optional("discNumber", asInteger).value_or(1), 1);
    d.year = reader.optional("year", asInteger).value_or(0);
    d.durationSeconds = reader.required("durationSeconds", asInteger);
    d.fileName = reader.required("fileName", asString);
    d.byteCount = reader.required("byteCount", asInteger);
    d.sampleRateHz = reader.optional("sampleRateHz", asInteger);
    d.bitrateKbps = reader.optional("bitrateKbps", asInteger);
    d.isLossless = reader.optional("isLossless", asBool);
    d.contentSHA256 = reader.optional("contentSHA256", asString);
    if (const auto policy = reader.optional("replacementPolicy", asString)) {
        // A policy text that is not recognised refuses the record instead of being dropped, unlike
        // a missing one.
        d.replacementPolicy = VelmoTransferContract::fromText<ReplacementPolicy>(*policy);
        if (!d.replacementPolicy)
            return std::nullopt;
    }
    const std::optional<QString> id = reader.optional("id", asString);
    if (!reader.ok())
        return std::nullopt;
    // A stored identifier is kept as it is. A missing one is computed from the descriptor itself,
    // so this has to follow the fields and their check.
    d.id = id ? *id : d.computedIdentifier();
    return d;
}

// An edit needs title, artist and album together; the other two may be missing. The caller takes
// an empty result as a failed record, not as a track without edits.
std::optional<MacTrack::MetadataOverride> decodeOverride(element value)
{
    FieldReader reader(value);
    if (!reader.ok())
        return std::nullopt;
    MacTrack::MetadataOverride edit;
    edit.title = reader.required("title", asString);
    edit.artist = reader.required("artist", asString);
    edit.album = reader.required("album", asString);
    edit.albumArtist = reader.optional("albumArtist", asString);
    edit.recordingID = reader.optional("recordingID", asString);
    if (!reader.ok())
        return std::nullopt;
    return edit;
}

// The descriptor comes first, since the library identifier is compared with the descriptor's and
// falls back to it. A part that fails gives nothing for the record, and the list decoders then
// refuse the whole list.
std::optional<MacTrack> decodeTrack(element value, SharedTexts &shared)
{
    FieldReader reader(value);
    if (!reader.ok())
        return std::nullopt;
    const std::optional<element> descriptor = reader.find("descriptor");
    if (!descriptor)
        return std::nullopt;
    auto decodedDescriptor = decodeDescriptor(*descriptor, shared);
    if (!decodedDescriptor)
        return std::nullopt;

    MacTrack track;
    track.descriptor = std::move(*decodedDescriptor);
    // Usually the descriptor's identifier, which is then shared.
    track.libraryID = reader
                          .optional("libraryID",
                              [&](element id) -> std::optional<QString> {
                                  std::string_view text;
                                  // Returning the descriptor's own string shares its buffer, so
                                  // the identifier is held in memory once. Another text is decoded
                                  // as usual, and a value that is not a string fails the record.
                                  if (!id.get(text) && isSameAsciiText(text, track.descriptor.id))
                                      return track.descriptor.id;
                                  return asString(id);
                              })
                          .value_or(track.descriptor.id);
    track.bookmark = reader.required("bookmark", asData);
    track.artworkData = reader.optional("artworkData", asData);
    track.dateAdded = reader.required("dateAdded", asDate);
    track.contentSHA256Aliases = reader.optional("contentSHA256Aliases", asStringList).value_or(QStringList());
    // find() treats null as absent, so a null edit means no edit, while an edit of the wrong shape
    // fails the record.
    if (const auto edit = reader.find("metadataOverride")) {
        if (edit->type() != element_type::OBJECT)
            return std::nullopt;
        track.metadataOverride = decodeOverride(*edit);
        if (!track.metadataOverride)
            return std::nullopt;
    }
    track.automaticAlbumArtist = reader.optional("automaticAlbumArtist", asString);
    if (!reader.ok())
        return std::nullopt;
    return track;
}

// Decodes the records of `array` into `out`, which holds as many; false when
// one fails.
bool decodeInto(simdjson::dom::array array, MacTrack *out)
{
    // One cache serves the whole array, which a single thread decodes. `out` must have room for
    // every item; the caller compares the counts before it calls.
    SharedTexts shared;
    for (const element item : array) {
        std::optional<MacTrack> track = decodeTrack(item, shared);
        if (!track)
            return false;
        *out++ = std::move(*track);
    }
    return true;
}

// A large array decodes in slices on the thread pool, each slice straight
// into its place in the list; the parsed document is only read.
std::optional<QList<MacTrack>> decodeTracks(element value)
{
    simdjson::dom::array array;
    if (value.get(array))
        return std::nullopt;
    // A simdjson array can only be walked from its start, so the elements are copied into a vector
    // that slices can index. An element is a small reference into the document, not the data
    // itself.
    const std::vector<element> items(array.begin(), array.end());
    QList<MacTrack> tracks = freshList<MacTrack>(qsizetype(items.size()));
    MacTrack *const out = tracks.data();
    std::atomic_bool failed = false;
    // The list already has its full size and each slice writes only its own indexes, so the writes
    // need no lock. The shared flag lets one bad record stop the other slices before their next
    // record.
    forEachSlice(qsizetype(items.size()), 4096, [&](qsizetype begin, qsizetype end) {
        SharedTexts shared;
        for (qsizetype i = begin; i < end && !failed; ++i) {
            std::optional<MacTrack> track = decodeTrack(items[size_t(i)], shared);
            if (!track)
                failed = true;
            else
                out[i] = std::move(*track);
        }
    });
    if (failed)
        return std::nullopt;
    return tracks;
}

// Compact JSON straight into one buffer.
class Writer {
public:
    explicit Writer(QByteArray &out) : m_out(out) { }

    void raw(std::string_view text) { m_out.append(text.data(), qsizetype(text.size())); }
    // The name is written without escaping, so it must be a plain literal; keys that come from
    // data go through mapKey.
    void key(std::string_view name)
    {
        separate();
        m_out.append('"');
        raw(name);
        m_out.append("\":", 2);
        m_afterKey = true;
    }
    // The separator goes before the bracket, because the new object or array is itself an item of
    // its parent. Setting m_first afterwards keeps a comma from following the bracket.
    void begin(char bracket)
    {
        separate();
        m_out.append(bracket);
        m_first = true;
    }
    // Back in the parent, something has now been written, so the next item there needs a comma,
    // even if what was closed is empty.
    void end(char bracket)
    {
        m_out.append(bracket);
        m_first = false;
    }
    void string(const QString &text)
    {
        separate();
        appendString(text);
    }
    // A key that is data (a map's), escaped like any text.
    void mapKey(const QString &name)
    {
        separate();
        appendString(name);
        m_out.append(':');
        m_afterKey = true;
    }
    void integer(qint64 value)
    {
        separate();
        // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars cannot run
        // out of room.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr - buffer);
    }
    void number(double value)
    {
        separate();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(value)) {
            m_out.append("null", 4);
            return;
        }
        char buffer[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double. That takes at most 24 characters, so the buffer is large enough.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr - buffer);
    }
    void boolean(bool value)
    {
        separate();
        m_out.append(value ? "true" : "false");
    }
    void data(const QByteArray &bytes)
    {
        separate();
        m_out.append('"');
        // Base64 text contains no quote, backslash or control character, so it needs no escaping.
        m_out.append(bytes.toBase64());
        m_out.append('"');
    }

private:
    // Runs before every key, value and opening bracket. A value right after its key takes no
    // comma, nor does the first item after a bracket. Writing key a, 1, key b, 2 between braces
    // gives {"a":1,"b":2}: the one comma comes from the second key.
    void separate()
    {
        if (m_afterKey)
            m_afterKey = false;
        else if (!m_first)
            m_out.append(',');
        m_first = false;
    }

    // Writes the escaped form of one character below 0x80 that needs it.
    static char *escape(char *out, unsigned char c)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        *out++ = '\\';
        switch (c) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 15];
        }
        return out;
    }

    // Everything else, including UTF-8 bytes from 0x80 up, may stand in a JSON string as it is.
    static bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

    // Most tags and every identifier are ASCII: those are written straight
    // from UTF-16; from the first other character on, through UTF-8.
    void appendString(const QString &text)
    {
        const qsizetype length = text.size();
        const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype start = m_out.size();
        // Makes room for the worst case, six characters for each unit and two quotes, so that the
        // loop can write through a bare pointer without checks. The final resize cuts off what was
        // not used.
        m_out.resize(start + length * 6 + 2);
        char *out = m_out.data() + start;
        *out++ = '"';
        qsizetype i = 0;
        for (; i < length && units[i] < 0x80; ++i) {
            const auto c = static_cast<unsigned char>(units[i]);
            if (needsEscape(c))
                out = escape(out, c);
            else
                *out++ = char(c);
        }
        if (i < length) {
            // Cuts the buffer to what has been written before more is appended. `out` is taken
            // again afterwards, because growing the buffer may move it.
            m_out.resize(out - m_out.constData());
            // The conversion starts at the first unit that is not ASCII and takes all that
            // follows, so it never splits a surrogate pair.
            const QByteArray rest = QStringView(units + i, length - i).toUtf8();
            const qsizetype at = m_out.size();
            m_out.resize(at + rest.size() * 6 + 1);
            out = m_out.data() + at;
            for (const char byte : rest) {
                const auto c = static_cast<unsigned char>(byte);
                if (needsEscape(c))
                    out = escape(out, c);
                else
                    *out++ = byte;
            }
        }
        *out++ = '"';
        m_out.resize(out - m_out.constData());
    }

    QByteArray &m_out;
    bool m_first = true;
    bool m_afterKey = false;
};

void writeDescriptor(Writer &w, const TrackDescriptor &d)
{
    w.begin('{');
    w.key("schemaVersion");
    w.integer(d.schemaVersion);
    w.key("id");
    w.string(d.id);
    w.key("title");
    w.string(d.title);
    w.key("artist");
    w.string(d.artist);
    w.key("album");
    w.string(d.album);
    w.key("albumArtist");
    w.string(d.albumArtist);
    w.key("trackNumber");
    w.integer(d.trackNumber);
    w.key("discNumber");
    w.integer(d.discNumber);
    w.key("year");
    w.integer(d.year);
    w.key("durationSeconds");
    w.integer(d.durationSeconds);
    w.key("fileName");
    w.string(d.fileName);
    w.key("byteCount");
    w.integer(d.byteCount);
    // Optional fields are left out when unset rather than written as null; the reader treats both
    // as absent.
    if (d.sampleRateHz) {
        w.key("sampleRateHz");
        w.integer(*d.sampleRateHz);
    }
    if (d.bitrateKbps) {
        w.key("bitrateKbps");
        w.integer(*d.bitrateKbps);
    }
    if (d.isLossless) {
        w.key("isLossless");
        w.boolean(*d.isLossless);
    }
    if (d.contentSHA256) {
        w.key("contentSHA256");
        w.string(*d.contentSHA256);
    }
    if (d.replacementPolicy) {
        w.key("replacementPolicy");
        w.string(VelmoTransferContract::toText(*d.replacementPolicy));
    }
    w.end('}');
}

void writeTrack(Writer &w, const MacTrack &track, bool withArtwork)
{
    w.begin('{');
    // Must stay the first key: parseInPieces finds the start of a record by it. With another key
    // in front, large documents would still load, but only through the slower parse of the whole
    // text.
    w.key("libraryID");
    w.string(track.libraryID);
    w.key("descriptor");
    writeDescriptor(w, track.descriptor);
    w.key("bookmark");
    w.data(track.bookmark);
    // The index leaves the cover bytes out and names covers by digest in its artwork map;
    // encodeRecord, which writes a record on its own, includes them.
    if (withArtwork && track.artworkData) {
        w.key("artworkData");
        w.data(track.artworkData->bytes());
    }
    w.key("dateAdded");
    w.number(track.dateAdded.sinceReference());
    w.key("contentSHA256Aliases");
    w.begin('[');
    for (const QString &alias : track.contentSHA256Aliases)
        w.string(alias);
    w.end(']');
    if (const auto &edit = track.metadataOverride) {
        w.key("metadataOverride");
        w.begin('{');
        w.key("title");
        w.string(edit->title);
        w.key("artist");
        w.string(edit->artist);
        w.key("album");
        w.string(edit->album);
        if (edit->albumArtist) {
            w.key("albumArtist");
            w.string(*edit->albumArtist);
        }
        if (edit->recordingID) {
            w.key("recordingID");
            w.string(*edit->recordingID);
        }
        w.end('}');
    }
    if (track.automaticAlbumArtist) {
        w.key("automaticAlbumArtist");
        w.string(*track.automaticAlbumArtist);
    }
    w.end('}');
}

// 1 MiB, the size from which encode hands its buffer to the sink.
constexpr qsizetype kPieceSize = 1 << 20;

using RecordsDecoder = std::function<std::optional<QList<MacTrack>>(element)>;

// Gives each record the digest of its entry in `artwork` (ordered by
// identifier), side by side: no map of identifiers is built.
void matchArtwork(
    const QList<MacTrack> &records, std::vector<std::pair<std::string_view, QString>> artwork, Document &document)
{
    // All digests are in place before the loop below takes their addresses, since a list that
    // grows may move its elements. Only the digests are moved out of `artwork`; its identifiers
    // are still needed for the search.
    document.artworkDigests.reserve(artwork.size());
    for (auto &entry : artwork)
        document.artworkDigests.push_back(std::move(entry.second));
    // A record without an entry keeps a null pointer.
    document.recordDigests.assign(size_t(records.size()), nullptr);
    std::atomic<qsizetype> named = 0;
    forEachSlice(records.size(), 8192, [&](qsizetype begin, qsizetype end) {
        // Counted locally and added once at the end, so that the threads do not contend for the
        // shared counter at every record.
        qsizetype found = 0;
        QVarLengthArray<char, 64> ascii;
        QByteArray wide;
        for (qsizetype i = begin; i < end; ++i) {
            const QString &id = records.at(i).libraryID;
            // The keys are UTF-8, so the identifier is turned into bytes to compare. A unit from
            // 0x80 up ends the loop early; the sizes then differ and the whole identifier is
            // converted properly.
            ascii.resize(0);
            for (const QChar unit : id) {
                if (unit.unicode() >= 0x80)
                    break;
                ascii.append(char(unit.unicode()));
            }
            std::string_view key(ascii.constData(), size_t(ascii.size()));
            if (ascii.size() != id.size()) {
                wide = id.toUtf8();
                key = std::string_view(wide.constData(), size_t(wide.size()));
            }
            // Needs keys in ascending byte order without repeats, which the caller provides.
            // lower_bound gives the first key not below the one sought, so equality is tested
            // separately. The position found also serves for the digests, which were moved over in
            // the same order.
            const auto entry = std::lower_bound(
                artwork.begin(), artwork.end(), key, [](const auto &a, std::string_view b) { return a.first < b; });
            if (entry != artwork.end() && entry->first == key) {
                document.recordDigests[size_t(i)] = &document.artworkDigests[size_t(entry - artwork.begin())];
                ++found;
            }
        }
        named += found;
    });
    document.artworkNamesRecords = named == qsizetype(artwork.size());
}

// This always returns a document; what could not be read is left unset in it. A plain array fills
// only arrayRecords, while an object with a bad version, records or artwork comes back without
// envelopeRecords.
std::optional<Document> parseElement(
    element root, std::initializer_list<qint64> readableSchemas, const RecordsDecoder &decodeRecords = {})
{
    Document document;
    if (root.type() == element_type::ARRAY) {
        document.arrayRecords = decodeTracks(root);
        return document;
    }
    if (root.type() != element_type::OBJECT)
        return document;

    FieldReader envelope(root);
    const std::optional<element> version = envelope.find("schemaVersion");
    document.schemaVersion = version ? asInteger(*version) : std::nullopt;
    // The version is judged before the records are touched, so records of a schema that is not
    // listed are never decoded.
    if (!document.schemaVersion
        || std::find(readableSchemas.begin(), readableSchemas.end(), *document.schemaVersion) == readableSchemas.end())
        return document;
    const std::optional<element> records = envelope.find("records");
    if (!records)
        return document;
    // The artwork entries ordered by identifier (as this coder writes them),
    // matched with the records once they are decoded.
    std::vector<std::pair<std::string_view, QString>> artwork;
    if (const std::optional<element> found = envelope.find("artwork")) {
        simdjson::dom::object map;
        if (found->get(map))
            return document;
        artwork.reserve(map.size());
        // The tracks of an album name one cover: its digest is one text.
        SharedTexts digests;
        bool ordered = true;
        for (const auto entry : map) {
            std::optional<QString> digest = digests(entry.value);
            if (!digest)
                return document;
            // The comparison is strict, so a repeated key also counts as out of order and reaches
            // the clean-up below.
            ordered = ordered && (artwork.empty() || artwork.back().first < entry.key);
            artwork.emplace_back(entry.key, std::move(*digest));
        }
        if (!ordered) {
            std::stable_sort(
                artwork.begin(), artwork.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            // The last of repeated keys counts, as everywhere else.
            size_t kept = 0;
            // An entry is skipped when its right neighbour has the same key. Keys b, a, b sort to
            // a, b, b with the equal ones still in document order; a and the second b are kept,
            // and the list shrinks to 2.
            for (size_t i = 0; i < artwork.size(); ++i) {
                if (i + 1 < artwork.size() && artwork[i].first == artwork[i + 1].first)
                    continue;
                if (kept != i)
                    artwork[kept] = std::move(artwork[i]);
                ++kept;
            }
            artwork.resize(kept);
        }
    }
    // parseInPieces passes a function that delivers records decoded elsewhere; without one they
    // are decoded here.
    document.envelopeRecords = decodeRecords ? decodeRecords(*records) : decodeTracks(*records);
    if (!document.envelopeRecords)
        return document;
    matchArtwork(*document.envelopeRecords, std::move(artwork), document);
    return document;
}

// A large index as this coder writes it, parsed on several threads: the
// records array is cut where records begin, each piece is parsed and decoded
// as an array of its own, and the rest of the document is parsed with the
// array left empty. When every part parses, the document is exactly those
// parts put back together. Nothing when the shape is not this one or any part
// fails: the whole document is then parsed at once, which has the last word.
std::optional<Document> parseInPieces(QByteArrayView bytes, std::initializer_list<qint64> readableSchemas)
{
    constexpr std::string_view kHead = R"({"schemaVersion":)";
    constexpr std::string_view kRecords = R"(,"records":[)";
    constexpr std::string_view kArtwork = R"(],"artwork":{)";
    // In valid JSON a quote that follows "{" starts a key, so this is always
    // the start of an array item; a cut elsewhere leaves a part unbalanced.
    constexpr std::string_view kNextRecord = R"(},{"libraryID":)";
    // Leaves off the leading brace and comma, so that it also matches the first record of a piece.
    constexpr std::string_view kRecordStart = kNextRecord.substr(2);
    // 2 MiB; within this function it hides the constant of the same name that encode uses.
    constexpr size_t kPieceSize = 2 << 20;

    const std::string_view text(bytes.data(), size_t(bytes.size()));
    if (!text.starts_with(kHead))
        return std::nullopt;
    size_t at = kHead.size();
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    // Only digits may stand between the two fixed parts. A space, a minus sign or another key
    // there ends the fast route.
    if (at == kHead.size() || text.substr(at, kRecords.size()) != kRecords)
        return std::nullopt;
    const size_t begin = at + kRecords.size();
    // Quotes inside JSON strings are escaped, so a title cannot produce this match. `end` is the
    // closing bracket of the records; when there are none it equals `begin`, and the whole
    // document is parsed instead.
    const size_t end = text.rfind(kArtwork);
    if (end == std::string_view::npos || end <= begin)
        return std::nullopt;

    struct Piece {
        size_t begin = 0;
        size_t end = 0;
        // Where its records go in the list, and how many the text shows.
        qsizetype first = 0;
        qsizetype count = 0;
        bool decoded = false;
    };
    std::vector<Piece> pieces;
    for (size_t start = begin; start < end;) {
        // A piece runs for at least 2 MiB and then on to the next record boundary. When no
        // boundary follows, find gives npos, which the next line turns into `end`.
        size_t cut = start + kPieceSize < end ? text.find(kNextRecord, start + kPieceSize) : end;
        cut = std::min(cut, end);
        // Steps over the closing brace, which belongs to this piece. The next piece starts one
        // further on, past the comma, so neither piece holds the comma between them.
        if (cut < end)
            ++cut;
        pieces.push_back({start, cut < end ? cut : end});
        start = cut < end ? cut + 1 : end;
    }
    // Threads of its own: the shared pool is busy checking covers meanwhile.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // The records each piece seems to hold, so that each decodes straight into
    // its place; a piece that holds another number fails below. Counted while
    // the rest is parsed.
    QFuture<void> counting = QtConcurrent::map(&pool, pieces, [text, kRecordStart](Piece &piece) {
        // The search covers the whole text and may find a match beyond this piece; the loop
        // condition drops that one, and npos as well.
        for (size_t at = text.find(kRecordStart, piece.begin); at < piece.end;
             at = text.find(kRecordStart, at + kRecordStart.size()))
            ++piece.count;
    });

    QByteArray rest;
    // Joins the text before the records to the text from their closing bracket on, for example
    // {"schemaVersion":3,"records":[],"artwork":{}}. The reserved padding is what allows the parse
    // below to run without a copy.
    rest.reserve(qsizetype(begin + text.size() - end) + kParsePadding);
    rest.append(text.data(), qsizetype(begin));
    rest.append(text.data() + end, qsizetype(text.size() - end));
    simdjson::dom::parser envelopeParser;
    element root;
    simdjson::dom::object envelope;
    if (envelopeParser.parse(rest.constData(), size_t(rest.size()), false).get(root) || root.get(envelope))
        return std::nullopt;
    // The envelope's own rules apply to the rest; only the array is ours.
    int recordKeys = 0;
    std::optional<qint64> version;
    for (const auto field : envelope) {
        // With two such keys the last would count, while the pieces might have been cut from the
        // other.
        recordKeys += field.key == "records";
        if (field.key == "schemaVersion")
            version = asInteger(field.value);
    }
    if (recordKeys != 1 || !version
        || std::find(readableSchemas.begin(), readableSchemas.end(), *version) == readableSchemas.end())
        return std::nullopt;

    // The workers write the counts into `pieces`, so they must be done before these are added up.
    counting.waitForFinished();
    qsizetype count = 0;
    for (Piece &piece : pieces) {
        // Counts of 3, 5 and 2 give the starting positions 0, 3 and 8 and a list of 10.
        piece.first = count;
        count += piece.count;
    }
    QList<MacTrack> tracks = freshList<MacTrack>(count, &pool);
    // Taken once, before the workers start, so that none of them calls into the list itself; each
    // writes only to the places from its piece's `first` on.
    MacTrack *const out = tracks.data();
    const auto decodePiece = [text, out](Piece &piece) {
        // Each thread's buffers serve all its pieces: fresh memory is dear.
        thread_local QByteArray json;
        thread_local simdjson::dom::parser parser;
        const qsizetype length = qsizetype(piece.end - piece.begin);
        json.reserve(length + 2 + kParsePadding);
        // Empties the buffer but keeps its memory for the next piece.
        json.resize(0);
        json.append('[');
        json.append(text.data() + piece.begin, length);
        json.append(']');
        simdjson::dom::array items;
        // The count is compared before anything is decoded, and a mismatch stops the expression
        // there. Otherwise a piece with more records than counted would write over those of the
        // next piece.
        piece.decoded = !parser.parse(json.constData(), size_t(json.size()), false).get(items)
            && qsizetype(items.size()) == piece.count && decodeInto(items, out + piece.first);
    };
    QFuture<void> decoding = QtConcurrent::map(&pool, pieces, decodePiece);

    bool piecesFailed = false;
    // Reads the envelope and its artwork on this thread while the pieces decode, and waits for
    // them only once it needs the records.
    auto document = parseElement(root, readableSchemas, [&](element records) -> std::optional<QList<MacTrack>> {
        decoding.waitForFinished();
        simdjson::dom::array empty;
        if (records.get(empty) || empty.size() != 0) {
            piecesFailed = true;
            return std::nullopt;
        }
        return std::move(tracks);
    });
    // The workers still write into `pieces` and the list, so the function may not return before
    // they finish. parseElement can end without calling the function above, so that wait alone is
    // not enough.
    decoding.waitForFinished();
    // Also when the envelope's rules ended the reading before the records.
    const bool allDecoded = std::all_of(pieces.begin(), pieces.end(), [](const Piece &piece) { return piece.decoded; });
    if (piecesFailed || !allDecoded)
        return std::nullopt;
    return document;
}

} // namespace

std::optional<Document> parse(QByteArrayView bytes, bool padded, std::initializer_list<qint64> readableSchemas)
{
    // 8 MiB; smaller documents go straight to the single parse.
    constexpr qsizetype kLargeDocument = 8 << 20;
    if (bytes.size() >= kLargeDocument) {
        if (auto document = parseInPieces(bytes, readableSchemas))
            return document;
    }
    simdjson::dom::parser parser;
    element root;
    // The last argument lets simdjson copy the text into a padded buffer of its own when the
    // caller cannot promise the padding. The parser has to live until parseElement is done,
    // because the elements point into it.
    if (parser.parse(bytes.data(), size_t(bytes.size()), !padded).get(root))
        return std::nullopt;
    return parseElement(root, readableSchemas);
}

std::optional<Document> parse(const QByteArray &bytes, std::initializer_list<qint64> readableSchemas)
{
    // Spare capacity behind the text serves as the padding. An array made with fromRawData reports
    // a capacity of 0, so it does not pass the test and simdjson makes its copy.
    return parse(bytes, bytes.capacity() - bytes.size() >= kParsePadding, readableSchemas);
}

// Stops with false as soon as the sink refuses a piece. What the sink accepted until then is only
// the beginning of a document, so the caller must not keep it as an index.
bool encode(
    qint64 schemaVersion, const QList<MacTrack> &records, const QHash<QString, QString> &artwork, const Sink &sink)
{
    QByteArray piece;
    // The extra 64 KiB let the last record run past the 1 MiB mark by that much without a new
    // allocation.
    piece.reserve(kPieceSize + 64 * 1024);
    Writer w(piece);
    // Called only after a whole record or artwork entry, so a piece can be larger than 1 MiB. The
    // buffer is used again afterwards, so the sink has to write or copy the bytes before it
    // returns.
    const auto flushIfFull = [&] {
        if (piece.size() < kPieceSize)
            return true;
        const bool accepted = sink(piece);
        piece.resize(0);
        return accepted;
    };
    w.begin('{');
    // Version, records and artwork in this order, with no spaces, is the shape parseInPieces looks
    // for.
    w.key("schemaVersion");
    w.integer(schemaVersion);
    w.key("records");
    w.begin('[');
    for (const MacTrack &record : records) {
        writeTrack(w, record, false);
        if (!flushIfFull())
            return false;
    }
    w.end(']');
    // In key order: a hash's own order changes from run to run, and an
    // unchanged library must write the same bytes.
    QStringList keys = artwork.keys();
    std::sort(keys.begin(), keys.end());
    w.key("artwork");
    w.begin('{');
    for (const QString &key : std::as_const(keys)) {
        w.mapKey(key);
        w.string(artwork.value(key));
        if (!flushIfFull())
            return false;
    }
    w.end('}');
    w.end('}');
    // Hands over the remainder, which holds at least the closing braces.
    return sink(piece);
}

QByteArray encode(qint64 schemaVersion, const QList<MacTrack> &records, const QHash<QString, QString> &artwork)
{
    QByteArray out;
    // This sink accepts every piece, so the result needs no check.
    encode(schemaVersion, records, artwork, [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

QByteArray encodeRecord(const MacTrack &record)
{
    QByteArray out;
    Writer w(out);
    // Writes the same shape as a record in the index, with the cover bytes added.
    writeTrack(w, record, true);
    return out;
}

std::optional<MacTrack> decodeRecord(const QByteArray &json)
{
    simdjson::dom::parser parser;
    element root;
    // Nothing is known about room behind `json` here, so simdjson may copy it.
    if (parser.parse(json.constData(), size_t(json.size()), true).get(root))
        return std::nullopt;
    // Needed only because decodeTrack takes a cache. It must not be kept for another call, since
    // its keys point into this parser's document.
    SharedTexts shared;
    return decodeTrack(root, shared);
}

} // namespace velmo::LibraryIndexCoding

#pragma once

#include "velmo/artists/artist_notes_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// What the artist page's notes block shows.
struct MacArtistNotesState {
    enum class Case { available, unavailable, placeholder, disabled, loading };

    Case kind = Case::loading;
    // Only for `available`; never empty there.
    ArtistInfo info;
    // Only for `unavailable`: the online switch was off for the lookup.
    bool isOffline = false;

    static MacArtistNotesState available(ArtistInfo info) { return {Case::available, std::move(info), false}; }
    static MacArtistNotesState unavailable(bool isOffline) { return {Case::unavailable, {}, isOffline}; }
    static MacArtistNotesState placeholder() { return {Case::placeholder, {}, false}; }
    static MacArtistNotesState disabled() { return {Case::disabled, {}, false}; }
    static MacArtistNotesState loading() { return {Case::loading, {}, false}; }

    // The photo the header and backdrop show: only an available one's.
    std::optional<QByteArray> photo() const;

    // The same case, and equal payloads where the case has one.
    friend bool operator==(const MacArtistNotesState &a, const MacArtistNotesState &b);
};

// The texts of the notes block's panel for a state.
struct ArtistNotesPanel {
    // "loading", "message" or "available".
    QString layout;
    QString symbol;
    QString headline;
    QString detail;
    // "Turn On", "Retry" or empty for none.
    QString control;
    // Message panels other than the placeholder push the control to the end.
    bool flexible = false;
    double surfaceOpacity = 0.58;
    // For `available`: the biography, or empty with the photo-only sentence.
    QString biography;
    QString photoOnlyText;

    static ArtistNotesPanel of(const MacArtistNotesState &state);
};

inline const QString kFromWikipediaText = QStringLiteral("From Wikipedia");

// The notes of an artist as the views load them: the photo and the
// biography asked side by side (network allowed when `online`), then what
// the caches hold under the artist's key; none when that is nothing or empty.
QCoro::Task<std::optional<ArtistInfo>> loadArtistNotes(ArtistNotesService &service, QString artist, bool online);

} // namespace velmo

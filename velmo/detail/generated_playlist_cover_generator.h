#pragma once

#include "velmo/artworkmotion/generated_cover_sheet.h"
#include "velmo/detail/playlist_cover_generator.h"

namespace velmo {

// The playlist page's cover button over Google Gemini: one generated-cover
// flow, given the shown playlist's title, context and save at each click.
class GeneratedPlaylistCoverGenerator : public PlaylistCoverGenerator {
public:
    // Both must outlive the generator.
    GeneratedPlaylistCoverGenerator(CoverImageGenerator &generator, PlayerClock &clock) : m_sheet(generator, clock) { }

    QString buttonTitle() const override { return m_sheet.buttonTitle(); }
    void generateCover(const QString &title, const QString &context, Save save) override;
    GeneratedCoverSheet *sheet() override { return &m_sheet; }

private:
    GeneratedCoverSheet m_sheet;
};

} // namespace velmo

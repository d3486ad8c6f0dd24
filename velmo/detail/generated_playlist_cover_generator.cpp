#include "velmo/detail/generated_playlist_cover_generator.h"

namespace velmo {

void GeneratedPlaylistCoverGenerator::generateCover(const QString &title, const QString &context, Save save)
{
    // A flow already running keeps what it was started for.
    if (m_sheet.presented() || m_sheet.hasAcceptedData())
        return;
    m_sheet.setCover(title, context);
    m_sheet.setSave([save = std::move(save)](const QByteArray &jpeg) -> Result<void> {
        save(jpeg);
        return {};
    });
    m_sheet.present();
}

} // namespace velmo

/*
 * Passes reads and the one write straight to the player and keeps no copy of its values. The
 * setter emits nothing itself: a changed history switch reaches QML through the player's signal,
 * which the constructor forwards, as it does for the variant label and its active flag.
 */
#include "velmo/settings/apple_music_card_model.h"

#include "velmo/applemusic/mac_apple_music_player.h"

namespace velmo {

AppleMusicCardModel::AppleMusicCardModel(MacAppleMusicPlayer &player, QObject *parent)
    : QObject(parent), m_player(player)
{
    connect(&player, &MacAppleMusicPlayer::contributesToAppleMusicHistoryChanged, this,
        &AppleMusicCardModel::historyChanged);
    connect(&player, &MacAppleMusicPlayer::activeAudioVariantChanged, this, &AppleMusicCardModel::variantChanged);
}

bool AppleMusicCardModel::contributesToHistory() const
{
    return m_player.contributesToAppleMusicHistory();
}

void AppleMusicCardModel::setContributesToHistory(bool contributes)
{
    m_player.setContributesToAppleMusicHistory(contributes);
}

bool AppleMusicCardModel::historyEnabled() const
{
    return m_player.hasAccount();
}

QString AppleMusicCardModel::audioVariantLabel() const
{
    return m_player.audioVariantLabel();
}

bool AppleMusicCardModel::hasActiveAudioVariant() const
{
    return m_player.hasActiveAudioVariant();
}

} // namespace velmo

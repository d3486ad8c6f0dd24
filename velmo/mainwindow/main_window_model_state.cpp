/*
 * Setters here share one pattern: `store` compares the new value with the member, and only a
 * difference is written and announced. The member is written before the signal, so a slot that
 * reads the model back sees the new value. Some setters then run a follow-up step after their
 * signals. The four functions at the end use no member for their value: they go straight to the
 * user defaults and emit no signal themselves.
 */
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_model_parts.h"

#include "platform/user_defaults.h"

namespace velmo {

using namespace main_window;

// MARK: - State

void MainWindowModel::setArtistShortcut(std::optional<AppleMusicArtistRequest> request)
{
    if (store(m_artistShortcut, std::move(request)))
        Q_EMIT artistShortcutChanged();
}

void MainWindowModel::setSection(std::optional<MacLibrarySection> section)
{
    // Choosing the section already shown ends here, without a signal or the follow-up.
    if (!store(m_section, section))
        return;
    Q_EMIT sectionChanged();
    sectionDidChange();
}

void MainWindowModel::setSelectedTrackIDs(QSet<QString> ids)
{
    if (store(m_selectedTrackIDs, std::move(ids)))
        Q_EMIT selectedTrackIDsChanged();
}

void MainWindowModel::setBrowseDestination(std::optional<MacBrowseDestination> destination)
{
    // `destination` is moved from by this call, so code below must read `m_browseDestination`
    // instead.
    if (!store(m_browseDestination, std::move(destination)))
        return;
    Q_EMIT browseDestinationChanged();
    Q_EMIT commandActionsChanged();
    browseDestinationDidChange();
}

void MainWindowModel::setSearch(const QString &search)
{
    if (store(m_search, search))
        Q_EMIT searchChanged();
}

void MainWindowModel::setAppleMusicSearch(const QString &search)
{
    if (store(m_appleMusicSearch, search))
        Q_EMIT appleMusicSearchChanged();
}

void MainWindowModel::setSearchScope(MacSearchScope scope)
{
    if (!store(m_searchScope, scope))
        return;
    Q_EMIT searchScopeChanged();
    // Runs after the signal, and only for a scope that differs from the last one.
    applySearchScope(scope);
}

void MainWindowModel::setAppleMusicSource(MacAppleMusicSource source)
{
    if (store(m_appleMusicSource, source)) {
        Q_EMIT appleMusicSourceChanged();
        // The scope itself is unchanged here, but what is bound to its signal is read again for
        // the new source too. `searchPrompt`, for one, gives a text that depends on both.
        Q_EMIT searchScopeChanged();
    }
}

void MainWindowModel::setAlbumSort(MacAlbumSort sort)
{
    if (store(m_albumSort, sort))
        Q_EMIT albumSortChanged();
}

void MainWindowModel::setShowingCoverSizeControl(bool showing)
{
    if (store(m_showingCoverSizeControl, showing))
        Q_EMIT showingCoverSizeControlChanged();
}

void MainWindowModel::setShowingTransfer(bool showing)
{
    if (store(m_showingTransfer, showing))
        Q_EMIT showingTransferChanged();
}

void MainWindowModel::setShowingReceiver(bool showing)
{
    if (store(m_showingReceiver, showing))
        Q_EMIT showingReceiverChanged();
}

void MainWindowModel::setShowingSettings(bool showing)
{
    if (!store(m_showingSettings, showing))
        return;
    Q_EMIT showingSettingsChanged();
    // Reached on closing as well as on opening the settings, since both change the flag.
    announceMixRequestShown();
}

void MainWindowModel::setShowingNewPlaylist(bool showing)
{
    if (store(m_showingNewPlaylist, showing))
        Q_EMIT showingNewPlaylistChanged();
}

void MainWindowModel::setNewPlaylistName(const QString &name)
{
    if (store(m_newPlaylistName, name))
        Q_EMIT newPlaylistNameChanged();
}

void MainWindowModel::setDropTargeted(bool targeted)
{
    if (store(m_isDropTargeted, targeted))
        Q_EMIT isDropTargetedChanged();
}

void MainWindowModel::setSearchFocused(bool focused)
{
    if (store(m_searchFocused, focused))
        Q_EMIT searchFocusedChanged();
}

QString MainWindowModel::startupDestination() const
{
    // The fallback is only returned, not stored, so the key stays without a value until the setter
    // is called.
    return m_services.defaults->stringValue(kStartupDestinationKey).value_or(QStringLiteral("Shelf"));
}

void MainWindowModel::setStartupDestination(const QString &rawValue)
{
    m_services.defaults->set(kStartupDestinationKey, rawValue);
}

double MainWindowModel::shelfArtworkScale() const
{
    return m_services.defaults->doubleValue(kShelfArtworkScaleKey).value_or(1.0);
}

void MainWindowModel::setShelfArtworkScale(double scale)
{
    // Written as given, without a comparison with the stored scale.
    m_services.defaults->set(kShelfArtworkScaleKey, scale);
}

} // namespace velmo

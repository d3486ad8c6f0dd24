/*
 * Derives a button's texts and states from the radio coordinator and the online switch, keeping no
 * copy of either. Signals from both are merged into the one changed signal, on which views read
 * the properties again. press() then starts a station or asks for the settings, by the same switch
 * that chooses the text.
 */
#include "velmo/detail/artist_radio_button.h"

#include "platform/online_features.h"
#include "velmo/design/symbol_table.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/radio/mac_radio_coordinator.h"

namespace velmo {

ArtistRadioButton::ArtistRadioButton(QString artist, MacRadioCoordinator &radio, OnlineFeatures &online,
    MacNavigationRequests *navigation, QObject *parent)
    : QObject(parent), m_artist(std::move(artist)), m_radio(radio), m_online(online), m_navigation(navigation)
{
    connect(&radio, &MacRadioCoordinator::activityChanged, this, &ArtistRadioButton::changed);
    connect(&radio, &MacRadioCoordinator::errorTextChanged, this, &ArtistRadioButton::changed);
    connect(&online, &OnlineFeatures::enabledChanged, this, &ArtistRadioButton::changed);
}

QString ArtistRadioButton::text() const
{
    return m_online.enabled() ? QStringLiteral("Start ") + m_artist + QStringLiteral(" Radio")
                              : QStringLiteral("Set Up Artist Radio…");
}

bool ArtistRadioButton::building() const
{
    return m_radio.activity() == MacRadioCoordinator::Activity::building;
}

QString ArtistRadioButton::symbol() const
{
    return symbolName("dot.radiowaves.left.and.right");
}

bool ArtistRadioButton::enabled() const
{
    // Not merely the opposite of building(): any activity other than idle disables the button.
    return m_radio.activity() == MacRadioCoordinator::Activity::idle;
}

bool ArtistRadioButton::showsError() const
{
    return m_radio.errorText().has_value();
}

QString ArtistRadioButton::errorText() const
{
    // No error reads as an empty string here; showsError() tells that apart from an error whose
    // text is empty.
    return m_radio.errorText().value_or(QString());
}

QString ArtistRadioButton::errorSymbol() const
{
    return symbolName("exclamationmark.triangle.fill");
}

void ArtistRadioButton::press()
{
    // press() can be invoked whatever the view shows, so the check is repeated here.
    if (!enabled())
        return;
    if (m_online.enabled()) {
        m_radio.start(MacRadioSource::artist(m_artist), m_artist + QStringLiteral(" Radio"));
        return;
    }
    // The navigation pointer may be null, and the press then does nothing.
    if (m_navigation)
        m_navigation->post(MacNavigationDestination::Kind::settings);
}

} // namespace velmo

#pragma once

#include "velmo/radio/mac_radio_session.h"

#include <QString>

#include <optional>

namespace velmo {

class UserDefaults;

// Where the coordinator keeps its most recent station.
class MacRadioSessionPersisting {
public:
    virtual ~MacRadioSessionPersisting() = default;
    virtual std::optional<MacRadioSession> load() = 0;
    // None removes the stored session.
    virtual void save(const std::optional<MacRadioSession> &session) = 0;
};

// The recent station as JSON bytes under one key of the settings. Bytes that
// do not read load as none and stay until the next save replaces them.
class MacRadioSessionPersistence final : public MacRadioSessionPersisting {
public:
    static inline const QString kKey = QStringLiteral("mac.radio.recentSession");

    MacRadioSessionPersistence(UserDefaults &defaults, QString key = kKey) : m_defaults(defaults), m_key(std::move(key))
    { }

    std::optional<MacRadioSession> load() override;
    void save(const std::optional<MacRadioSession> &session) override;

private:
    UserDefaults &m_defaults;
    QString m_key;
};

} // namespace velmo

#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

// Where a station starts. Only artist stations are asked for so far.
struct MacRadioSource {
    enum class Kind { artist };

    Kind kind = Kind::artist;
    // The artist's name, unaltered.
    QString name;

    static MacRadioSource artist(QString name) { return {Kind::artist, std::move(name)}; }
    // The station key: "artist:" and the name lower-cased.
    QString id() const { return QStringLiteral("artist:") + name.toLower(); }

    friend bool operator==(const MacRadioSource &, const MacRadioSource &) = default;
};

// The one radio coordinator of the process: builds stations, refills them,
// and publishes what it is doing and its last error for the screens that
// show them. What the album inspector's artist companion uses of it.
class MacRadioCoordinator : public QObject {
    Q_OBJECT

public:
    enum class Activity { idle, building, replenishing };

    using QObject::QObject;

    Activity activity() const { return m_activity; }
    // The sentence of the last failed build; none when there is nothing to report.
    const std::optional<QString> &errorText() const { return m_errorText; }

    // Starts a new station; `title` is used when the station brings none.
    virtual void start(const MacRadioSource &source, const QString &title) = 0;

Q_SIGNALS:
    void activityChanged();
    void errorTextChanged();

protected:
    void setActivity(Activity activity)
    {
        if (activity == m_activity)
            return;
        m_activity = activity;
        Q_EMIT activityChanged();
    }
    void setErrorText(std::optional<QString> text)
    {
        if (text == m_errorText)
            return;
        m_errorText = std::move(text);
        Q_EMIT errorTextChanged();
    }

private:
    Activity m_activity = Activity::idle;
    std::optional<QString> m_errorText;
};

} // namespace velmo

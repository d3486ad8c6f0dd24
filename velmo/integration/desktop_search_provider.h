#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace velmo {

class DesktopSearchIndex;

// The desktop shell's search provider ("org.gnome.Shell.SearchProvider2" at
// `kPath`) over the application's search index: an item is found when its
// title, description and keywords hold every term.
class DesktopSearchProvider : public QObject {
    Q_OBJECT

public:
    static inline const QString kPath = QStringLiteral("/app/velmo/mac/SearchProvider");

    struct Actions {
        // Opens a "velmox:" link as the application's OpenURL does.
        std::function<void(const QString &link)> openURL;
        // Shows the main window searching the library for the text.
        std::function<void(const QString &text)> launchSearch;
    };

    DesktopSearchProvider(DesktopSearchIndex &index, Actions actions, QObject *parent = nullptr);
    ~DesktopSearchProvider() override;

    // Registers the object on `bus`; false when the path is taken.
    bool registerOn(QDBusConnection bus);

    // The ids of the items that hold every term, in index order; among
    // `within` only, when given.
    QStringList resultIDs(const QStringList &terms, const std::optional<QStringList> &within = std::nullopt) const;
    // "id", "name", "description" and "gicon" (the artwork file, else the
    // application's icon) of each known id.
    QList<QVariantMap> resultMetas(const QStringList &ids) const;
    void activateResult(const QString &id) const;
    void launchSearch(const QStringList &terms) const;

private:
    DesktopSearchIndex &m_index;
    Actions m_actions;
    QDBusConnection m_bus;
};

} // namespace velmo

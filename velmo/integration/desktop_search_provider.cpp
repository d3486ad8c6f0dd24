/*
 * Answers the desktop shell's search calls from the application's index. A D-Bus adaptor, created
 * as a child of the provider, forwards the calls to the provider's plain methods, which read the
 * index anew and keep no results between calls. The shell asks for ids first, then for their
 * metas, and hands one id back to activate it. Opening a link and showing a search are left to the
 * callbacks in Actions.
 */
#include "velmo/integration/desktop_search_provider.h"

#include "platform/app_paths.h"
#include "velmo/integration/desktop_search_index.h"
#include "velmo/integration/siri_entities.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMetaType>
#include <QSet>

namespace velmo {

namespace {

// The slot names and signatures are the D-Bus methods the shell calls, so renaming one or changing
// an argument type breaks the interface.
class SearchProviderAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")

public:
    SearchProviderAdaptor(DesktopSearchProvider *parent) : QDBusAbstractAdaptor(parent), m_provider(*parent) { }

public Q_SLOTS:
    QStringList GetInitialResultSet(const QStringList &terms) { return m_provider.resultIDs(terms); }
    QStringList GetSubsearchResultSet(const QStringList &previous, const QStringList &terms)
    {
        return m_provider.resultIDs(terms, previous);
    }
    QList<QVariantMap> GetResultMetas(const QStringList &ids) { return m_provider.resultMetas(ids); }
    void ActivateResult(const QString &id, const QStringList &terms, uint timestamp)
    {
        Q_UNUSED(terms);
        Q_UNUSED(timestamp);
        m_provider.activateResult(id);
    }
    void LaunchSearch(const QStringList &terms, uint timestamp)
    {
        Q_UNUSED(timestamp);
        m_provider.launchSearch(terms);
    }

private:
    DesktopSearchProvider &m_provider;
};

QStringList searchedFields(const SearchableItem &item)
{
    return QStringList {item.title, item.contentDescription} + item.keywords;
}

} // namespace

DesktopSearchProvider::DesktopSearchProvider(DesktopSearchIndex &index, Actions actions, QObject *parent)
    : QObject(parent), m_index(index), m_actions(std::move(actions)), m_bus(QString())
{
    // GetResultMetas returns this type, and QtDBus can marshal a list of maps only once it is
    // registered.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    new SearchProviderAdaptor(this);
}

DesktopSearchProvider::~DesktopSearchProvider()
{
    // m_bus is set only by a successful registerOn, so a provider that failed to register does not
    // try to remove the object holding the path.
    if (m_bus.isConnected())
        m_bus.unregisterObject(kPath);
}

bool DesktopSearchProvider::registerOn(QDBusConnection bus)
{
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors))
        return false;
    m_bus = bus;
    return true;
}

QStringList DesktopSearchProvider::resultIDs(const QStringList &terms, const std::optional<QStringList> &within) const
{
    const QString text = terms.join(QLatin1Char(' '));
    // No list given searches everything, whereas an empty list allows nothing.
    const QSet<QString> allowed = within ? QSet<QString>(within->begin(), within->end()) : QSet<QString>();
    QStringList ids;
    for (const SearchableItem &item : m_index.items()) {
        if (within && !allowed.contains(item.identifier))
            continue;
        if (SiriAudioLibrary::matches(text, searchedFields(item)))
            ids.append(item.identifier);
    }
    return ids;
}

QList<QVariantMap> DesktopSearchProvider::resultMetas(const QStringList &ids) const
{
    QHash<QString, const SearchableItem *> byID;
    for (const SearchableItem &item : m_index.items())
        byID.insert(item.identifier, &item);
    QList<QVariantMap> metas;
    for (const QString &id : ids) {
        const SearchableItem *item = byID.value(id);
        // The shell may ask for an item deleted since its search; the answer is then shorter than
        // the list of ids, so entries are matched by "id", not by position.
        if (!item)
            continue;
        // The "gicon" value is the text form of a GIcon, which may be a file path or an icon name,
        // so the artwork file and the fallback both fit.
        metas.append({{QStringLiteral("id"), item->identifier}, {QStringLiteral("name"), item->title},
            {QStringLiteral("description"), item->contentDescription},
            {QStringLiteral("gicon"),
                m_index.artworkFile(*item).value_or(QString::fromLatin1(AppPaths::kBundleIdentifier))}});
    }
    return metas;
}

void DesktopSearchProvider::activateResult(const QString &id) const
{
    for (const SearchableItem &item : m_index.items()) {
        if (item.identifier == id) {
            if (m_actions.openURL)
                m_actions.openURL(item.contentURL);
            return;
        }
    }
}

void DesktopSearchProvider::launchSearch(const QStringList &terms) const
{
    // Calling an empty std::function throws, so an action left unset is skipped.
    if (m_actions.launchSearch)
        m_actions.launchSearch(terms.join(QLatin1Char(' ')));
}

} // namespace velmo

#include "desktop_search_provider.moc"

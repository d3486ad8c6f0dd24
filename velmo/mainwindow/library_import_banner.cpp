/*
 * Presents a library import's progress and result as texts for a banner. follow() ties it to one
 * library, whose signals are passed on as changed(), while the getters read the library anew at
 * each call. The end of an import leaves the shown flag set, so the result stays up until
 * dismiss() or another follow() resets it.
 */
#include "velmo/mainwindow/library_import_banner.h"

#include "velmo/library/import_summary.h"
#include "velmo/library/mac_library.h"

namespace velmo {

LibraryImportBanner::LibraryImportBanner(QObject *parent) : QObject(parent)
{ }

void LibraryImportBanner::follow(MacLibrary *library)
{
    // Without this, following the same library again would deliver each of its signals twice.
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = library;
    m_shown = false;
    if (library) {
        connect(library, &MacLibrary::isImportingChanged, this, &LibraryImportBanner::importingChanged);
        for (const auto signal : {&MacLibrary::statusChanged, &MacLibrary::importCompletedChanged,
                 &MacLibrary::importTotalChanged, &MacLibrary::notImportedFilesChanged})
            connect(library, signal, this, &LibraryImportBanner::changed);
        // An import already running may have sent its start signal before the connections above,
        // so its state is read here.
        m_shown = library->isImporting() && library->importIsUserStarted();
    }
    Q_EMIT changed();
}

void LibraryImportBanner::importingChanged()
{
    // A new import a person started shows the banner again; any other
    // leaves it as it is.
    if (m_library && m_library->isImporting() && m_library->importIsUserStarted())
        m_shown = true;
    Q_EMIT changed();
}

bool LibraryImportBanner::importing() const
{
    return m_library && m_library->isImporting();
}

ScanBannerTexts LibraryImportBanner::texts() const
{
    if (!m_library)
        return scanBannerTexts({});
    return scanBannerTexts(
        {ScanBannerProgress::Phase::importing, m_library->importCompleted(), m_library->importTotal()});
}

QString LibraryImportBanner::title() const
{
    return importing() ? texts().title : QStringLiteral("Import finished");
}

QString LibraryImportBanner::status() const
{
    return m_library ? m_library->status() : QString();
}

QStringList LibraryImportBanner::notImportedFiles() const
{
    // The list stays empty while an import runs, and notImportedText() then counts 0 files.
    return m_library && !importing() ? m_library->notImportedFiles() : QStringList();
}

QString LibraryImportBanner::notImportedText() const
{
    return ImportSummary::notImportedText(notImportedFiles().size());
}

void LibraryImportBanner::dismiss()
{
    if (!m_shown)
        return;
    m_shown = false;
    Q_EMIT changed();
}

} // namespace velmo

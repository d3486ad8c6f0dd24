/*
 * Runs music import, playlist import and playlist export as coroutines that first ask for files in
 * a panel. m_panelOpen, set while a panel is up, makes the three entry points ignore further
 * requests. A playlist import goes furthest: the files are parsed in the background, the music
 * they name joins a library import, and once that calls back, finishPlaylistImport() matches
 * entries to library tracks and creates the playlists. This object may go away during any wait, so
 * each coroutine checks a QPointer to it before touching members again.
 */
#include "velmo/mainwindow/main_window_file_operations.h"

#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/bookmark.h"
#include "velmo/library/import_file_lister.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/library/track.h"
#include "velmo/library/transfer_contract.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <sys/stat.h>

namespace velmo {

namespace {

namespace Playlists = MacPlaylistFileService;

// An entry the library may read: a regular file (through links) with an
// audio extension. A folder or an archive named in a playlist is not the
// playlist's music, and a pipe or a device would never end.
bool isImportableEntry(const QString &path)
{
    // The name is checked first because that needs no disk access.
    if (!ImportFileLister::isAcceptedAudioFile(QFileInfo(path).fileName()))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    // stat() reads up to the first zero byte, so a path with one inside would have a different,
    // shorter path checked in its place.
    return !encoded.contains('\0') && ::stat(encoded.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

struct ReadPlaylists {
    QList<Playlists::Parsed> playlists;
    // The entries passed on to the import, each once.
    QStringList importableEntries;
};

// Uses no window state, so it can run on a background thread. `seen` spans all the files: two
// playlists naming the same song pass it to the import once, while each keeps its own full entry
// list. A file that cannot be parsed is skipped and the others go on.
ReadPlaylists readPlaylists(const QStringList &files)
{
    ReadPlaylists read;
    QSet<QString> seen;
    for (const QString &file : files) {
        const bool accessing = Bookmark::startAccessing(file);
        Result<Playlists::Parsed> parsed = Playlists::importPlaylist(file);
        // Ended before the result is looked at, so a file that fails to parse releases its access
        // too, and only if access was really started.
        if (accessing)
            Bookmark::stopAccessing(file);
        if (!parsed)
            continue;
        for (const QString &entry : std::as_const(parsed->entries)) {
            if (!seen.contains(entry) && isImportableEntry(entry)) {
                seen.insert(entry);
                read.importableEntries.append(entry);
            }
        }
        // Moved only now, as the loop above still reads the entries.
        read.playlists.append(std::move(parsed.value()));
    }
    return read;
}

} // namespace

// Both libraries and the panel presenter are kept by reference and must outlive this object;
// `showPlaylist` may be empty.
MainWindowFileOperations::MainWindowFileOperations(MacLibrary &library, MusicLibrary &playlistLibrary,
    FilePanelPresenter &panels, std::function<void(const Playlist &)> showPlaylist, QObject *parent)
    : QObject(parent),
      m_library(library),
      m_playlistLibrary(playlistLibrary),
      m_panels(panels),
      m_showPlaylist(std::move(showPlaylist))
{ }

OpenPanel MainWindowFileOperations::musicImportPanel()
{
    OpenPanel panel;
    panel.title = QStringLiteral("Import music into Velmo");
    panel.prompt = QStringLiteral("Import");
    panel.message = QStringLiteral("Choose music files or folders to add to your Velmo library.");
    panel.canChooseFiles = true;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = true;
    panel.chooseFilesTitle = QStringLiteral("Choose Files…");
    panel.chooseFolderTitle = QStringLiteral("Choose Folder…");
    panel.nameFilters = {panelNameFilter(QStringLiteral("Audio files and ZIP archives"),
        VelmoTransferContract::sortedAcceptedExtensions() << QStringLiteral("zip"))};
    return panel;
}

OpenPanel MainWindowFileOperations::playlistImportPanel()
{
    OpenPanel panel;
    panel.title = QStringLiteral("Import playlists into Velmo");
    panel.prompt = QStringLiteral("Import");
    panel.message = QStringLiteral("Choose M3U, M3U8 or PLS files.");
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = true;
    panel.nameFilters = {panelNameFilter(QStringLiteral("Playlists"), Playlists::playlistExtensions())};
    return panel;
}

SavePanel MainWindowFileOperations::exportPanel(const Playlist &playlist)
{
    SavePanel panel;
    panel.title = QStringLiteral("Export ") + playlist.name;
    panel.prompt = QStringLiteral("Export");
    QString fileName = playlist.name;
    // A slash would be taken for a folder separator, so a playlist named Rock/Pop is proposed as
    // Rock-Pop.m3u8, while the panel's title keeps the real name.
    fileName.replace(QLatin1Char('/'), QLatin1Char('-'));
    panel.proposedFileName = fileName + QStringLiteral(".m3u8");
    panel.nameFilters = {QStringLiteral("M3U8 playlists (*.m3u8)")};
    return panel;
}

// One created and three missing give "1 playlist imported · 3 missing files"; none created and two
// missing give "2 missing files". The sentence about no matches appears only when both counts are
// zero.
QString MainWindowFileOperations::playlistImportOutcome(qsizetype created, qsizetype missing)
{
    QStringList pieces;
    if (created > 0)
        pieces << QStringLiteral("%1 playlist%2 imported")
                      .arg(created)
                      .arg(created == 1 ? QString() : QStringLiteral("s"));
    if (missing > 0)
        pieces << QStringLiteral("%1 missing file%2").arg(missing).arg(missing == 1 ? QString() : QStringLiteral("s"));
    if (pieces.isEmpty())
        return QStringLiteral("No playlist tracks matched the library.");
    return pieces.join(QStringLiteral(" · "));
}

// A name typed without a suffix, such as mix, becomes mix.m3u8, while mix.m3u stays as chosen.
QString MainWindowFileOperations::exportFilePath(const QString &chosen)
{
    if (QFileInfo(chosen).suffix().isEmpty())
        return chosen + QStringLiteral(".m3u8");
    return chosen;
}

// A QCoro task starts running when called, so m_panelOpen is already set when this returns if the
// panel is still up. The task itself is dropped, and the coroutine runs on by itself.
void MainWindowFileOperations::presentMusicImportPanel()
{
    if (!m_panelOpen)
        runMusicImport();
}

void MainWindowFileOperations::importPlaylists()
{
    if (!m_panelOpen)
        runPlaylistImport();
}

void MainWindowFileOperations::exportPlaylist(const Playlist &playlist)
{
    if (!m_panelOpen)
        runExport(playlist);
}

// Sets and clears m_panelOpen around the panel for both imports. A cancelled panel and an empty
// choice both come back as no value, so callers have one case to test.
QCoro::Task<std::optional<QStringList>> MainWindowFileOperations::chooseFiles(OpenPanel panel)
{
    const QPointer<MainWindowFileOperations> self(this);
    m_panelOpen = true;
    std::optional<QStringList> chosen = co_await m_panels.runOpenPanel(std::move(panel));
    // The flag is a member, so it is written only if the object outlived the panel; the choice is
    // a local and can be returned either way.
    if (self)
        m_panelOpen = false;
    if (chosen && chosen->isEmpty())
        chosen.reset();
    co_return chosen;
}

QCoro::Task<> MainWindowFileOperations::runMusicImport()
{
    const QPointer<MainWindowFileOperations> self(this);
    OpenPanel panel = musicImportPanel();
    const std::optional<QStringList> chosen = co_await chooseFiles(std::move(panel));
    if (!self || !chosen)
        co_return;
    m_library.importFiles(*chosen, false, {});
}

QCoro::Task<> MainWindowFileOperations::runPlaylistImport()
{
    const QPointer<MainWindowFileOperations> self(this);
    OpenPanel panel = playlistImportPanel();
    const std::optional<QStringList> chosen = co_await chooseFiles(std::move(panel));
    if (!self || !chosen)
        co_return;

    // The choice may hold other files as well; only those recognised as playlists are parsed.
    QStringList playlistFiles;
    for (const QString &path : std::as_const(*chosen)) {
        if (Playlists::isPlaylistFile(path))
            playlistFiles.append(path);
    }
    // Named: g++ 12 destroys a temporary made inside a co_await expression twice.
    auto readFiles = [playlistFiles] { return readPlaylists(playlistFiles); };
    // The lambda owns a copy of the paths, so the background work does not depend on this object
    // staying alive.
    ReadPlaylists read = co_await runInBackground(std::move(readFiles));
    if (!self)
        co_return;
    if (read.playlists.isEmpty()) {
        m_library.setStatus(QStringLiteral("No readable M3U, M3U8 or PLS playlist was selected."));
        co_return;
    }

    // The chosen files go in whole, followed by the music their entries name. Matching has to wait
    // for the import to finish, since only then can the new tracks be found in the library. The
    // callback carries its own copy of the playlists, as this coroutine ends before it may run.
    const QStringList sources = *chosen + read.importableEntries;
    m_library.importFiles(sources, false, [self, playlists = read.playlists] {
        if (self)
            self->finishPlaylistImport(playlists);
    });
}

// Takes the playlists by value: the coroutine goes on after its first wait, when the callback that
// passed them may be gone.
QCoro::Task<> MainWindowFileOperations::finishPlaylistImport(QList<MacPlaylistFileService::Parsed> playlists)
{
    const QPointer<MainWindowFileOperations> self(this);
    // Taken here, after the import, and then copied into the lambda, so the background thread does
    // not read the library itself.
    const QList<MacTrack> library = m_library.tracks();
    // One reading of the mount table and one resolution per library track for
    // the whole import.
    auto match = [library, playlists] {
        const Bookmark::Resolver resolver;
        const Playlists::LibraryFileIndex index(library, resolver);
        QList<Playlists::MatchResult> results;
        for (const Playlists::Parsed &playlist : playlists)
            results.append(index.match(playlist.entries));
        return results;
    };
    const QList<Playlists::MatchResult> matches = co_await runInBackground(std::move(match));
    if (!self)
        co_return;

    QList<Playlist> created;
    qsizetype missing = 0;
    // The import's own list (files that did not read) and the entries no
    // library track stands for, each once.
    QStringList notImported = m_library.notImportedFiles();
    // Results stand in the order of the playlists, so one index serves both. `missing` adds up per
    // playlist while the list holds each path once: a song unmatched in two playlists counts as 2
    // but is listed once.
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        missing += matches[i].unmatched.size();
        for (const QString &entry : std::as_const(matches[i].unmatched)) {
            if (!notImported.contains(entry))
                notImported.append(entry);
        }
        // A playlist with no match is not created, though its unmatched entries have been counted
        // by now.
        if (matches[i].matched.isEmpty())
            continue;
        QList<Track> tracks;
        tracks.reserve(matches[i].matched.size());
        for (const MacTrack &track : matches[i].matched)
            tracks.append(Track::fromMacTrack(track));
        created.append(m_playlistLibrary.createPlaylist(playlists[i].name, tracks));
    }
    // With several playlists created, only the first is opened.
    if (!created.isEmpty() && m_showPlaylist)
        m_showPlaylist(created.first());
    ImportFileLister::sortByPath(notImported);
    m_library.setNotImportedFiles(notImported);
    m_library.setStatus(playlistImportOutcome(created.size(), missing));
}

// The playlist is copied into the coroutine, so a change or removal while the save panel is open
// does not reach this export. Its library tracks are looked up only after a file is chosen.
QCoro::Task<> MainWindowFileOperations::runExport(Playlist playlist)
{
    const QPointer<MainWindowFileOperations> self(this);
    m_panelOpen = true;
    SavePanel panel = exportPanel(playlist);
    const std::optional<QString> chosen = co_await m_panels.runSavePanel(std::move(panel));
    // Comes before any member is touched, since the object may have gone while the panel was open.
    if (!self)
        co_return;
    m_panelOpen = false;
    if (!chosen || chosen->isEmpty())
        co_return;

    const QList<MacTrack> tracks = m_playlistLibrary.macTracks(playlist.tracks);
    const QString text = MacPlaylistFileService::exportM3U(playlist.name, tracks);
    // The text is written as UTF-8 whatever suffix was chosen. A failed write is reported in the
    // status line with the error's own message.
    const Result<void> written = AtomicFile::write(exportFilePath(*chosen), text.toUtf8());
    m_library.setStatus(written
            ? QStringLiteral("Exported %1.").arg(playlist.name)
            : QStringLiteral("Could not export %1: %2").arg(playlist.name, written.error().message));
}

} // namespace velmo

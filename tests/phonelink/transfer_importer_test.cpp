#include "platform/sha256.h"
#include "tests/phonelink/transfer_fixture.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

using namespace velmo;
using test::TransferTest;

namespace {

// A copy of `source` where the receiver's temporary files would be.
QString uploadedCopy(const QString &source, const QString &name)
{
    const QString path = QDir(MacTransferReceiver::defaultTemporaryDirectory()).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::writeFile(path, test::readFile(source));
    return path;
}

} // namespace

// A file the library cannot decode is refused and its staged copy deleted;
// the importer's caller keeps its own file.
TEST_F(TransferTest, UndecodableFilesAreNotKept)
{
    const QString garbage = home.filePath(QStringLiteral("garbage.mp3"));
    test::writeFile(garbage, QByteArray(4096, 'g'));
    const QString empty = home.filePath(QStringLiteral("empty.flac"));
    test::writeFile(empty, QByteArray());
    for (const QString &file : {garbage, empty}) {
        SCOPED_TRACE(file.toStdString());
        const QString upload = uploadedCopy(file, QFileInfo(file).fileName());
        const MacTransferImportResult result
            = QCoro::waitFor(importer->importVerifiedFile(upload, Sha256::hexDigestOfFile(upload).value()));
        EXPECT_EQ(result,
            (MacTransferImportResult {VelmoTransferContract::Outcome::rejected, std::nullopt,
                VelmoTransferContract::LibraryAction::rejected, VelmoTransferContract::FailureCode::importFailed,
                QStringLiteral("Velmo couldn't decode this audio file.")}));
        EXPECT_TRUE(QFileInfo::exists(upload));
    }
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_TRUE(receivedFiles().isEmpty());
}

// A library whose index is protected takes nothing: the upload is refused
// and its staged copy deleted; the importer's caller keeps its own file.
TEST_F(TransferTest, AProtectedLibraryTakesNothing)
{
    const QString libraryFolder = library->store().directoryPath();
    importer.reset();
    library.reset();
    test::writeFile(
        QDir(libraryFolder).filePath(QStringLiteral("library-v1.json")), R"({"schemaVersion":4,"records":[]})");
    library = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(libraryFolder));
    importer = std::make_unique<MacTransferLibraryImporter>(*library);
    ASSERT_FALSE(library->libraryIsWritable());
    const QString flac = uploadedCopy(test::taggedAudio(QStringLiteral("protected.flac"), QStringLiteral("Kept Out")),
        QStringLiteral("protected.flac"));
    const MacTransferImportResult refused
        = QCoro::waitFor(importer->importVerifiedFile(flac, Sha256::hexDigestOfFile(flac).value()));
    EXPECT_EQ(refused.message, "The Mac couldn't preserve the verified content identity.");
    EXPECT_EQ(refused.candidateMatch, VelmoTransferContract::CandidateMatch::newContent);
    EXPECT_EQ(refused.failureCode, VelmoTransferContract::FailureCode::importFailed);
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_TRUE(receivedFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(flac));
}

// A file already under the staged name is used only when it holds the same
// bytes: one left short (by a crash, say) is replaced.
TEST_F(TransferTest, AStagedFileIsTrustedOnlyWithTheSameBytes)
{
    const QString flac = uploadedCopy(
        test::taggedAudio(QStringLiteral("staged.flac"), QStringLiteral("Staged")), QStringLiteral("staged.flac"));
    const QByteArray bytes = test::readFile(flac);
    const QString hash = Sha256::hexDigestOfFile(flac).value();
    const QString staged = QDir(receivedFolder()).filePath(hash + QStringLiteral(".flac"));
    test::writeFile(staged, bytes.left(bytes.size() / 2));

    const MacTransferImportResult result = QCoro::waitFor(importer->importVerifiedFile(flac, hash));
    EXPECT_EQ(result.outcome, VelmoTransferContract::Outcome::imported) << result.message.toStdString();
    EXPECT_EQ(test::readFile(staged), bytes);
    ASSERT_EQ(library->tracks().size(), 1);
    EXPECT_EQ(library->tracks().first().descriptor.contentSHA256, hash);
    EXPECT_EQ(receivedFiles(), QStringList {hash + QStringLiteral(".flac")});
}

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace velmo {

// The bytes of a cover image, either in memory or in one of the library's
// side files, which is named by their SHA-256. A side file is read and checked
// against its name only when the bytes are first asked for: a large library's
// covers are hundreds of MiB, and most are never drawn. A side file that is
// missing or damaged by then reads as no bytes, that is as no artwork.
// Copies share the bytes and the read; any thread may use them.
class ArtworkData {
public:
    // No bytes.
    ArtworkData() = default;
    // Bytes in memory. Implicit: a cover is given as plain bytes everywhere.
    ArtworkData(QByteArray bytes);
    // The side file `path`, whose `size` bytes were found to hash to `sha256`.
    static ArtworkData inFile(QString path, QString sha256, qsizetype size);

    // The bytes; reads a side file the first time. Empty when it cannot be
    // read or no longer matches its name.
    QByteArray bytes() const { return checkedBytes().value_or(QByteArray()); }
    // The bytes, or nothing when a side file cannot be read or no longer
    // matches its name.
    std::optional<QByteArray> checkedBytes() const;
    // As `checkedBytes`, for a passing use: a side file not read yet is read
    // and checked without keeping its bytes in the value and its copies, so
    // that a pass over every cover does not leave them all in memory.
    std::optional<QByteArray> passingBytes() const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The lowercase hex SHA-256 of the bytes: a side file's name, without
    // reading it; bytes in memory are hashed once.
    QString sha256() const;
    // The SHA-256 when it is known without hashing.
    std::optional<QString> knownSha256() const;
    // A side file whose bytes have not been read yet.
    bool waitsForItsFile() const;
    // A side file found missing or damaged when it was read.
    bool isUnreadable() const;
    // Identifies the bytes in memory, or the side file, that this value
    // shares with its copies; equal keys mean equal bytes.
    const void *storageKey() const;

    // Observes a side file's holder without keeping it.
    class FileWatch {
    public:
        // Someone still holds the cover and may read its side file.
        bool mayReadItsFile() const;

    private:
        friend class ArtworkData;
        std::weak_ptr<const void> m_holder;
        const void *m_raw = nullptr;
    };
    FileWatch fileWatch() const;

    // Equal bytes. Values sharing their bytes are equal without reading them,
    // as are side files of one name; otherwise bytes in memory are compared
    // directly and a side file by its name.
    friend bool operator==(const ArtworkData &a, const ArtworkData &b);

private:
    struct Holder;
    explicit ArtworkData(std::shared_ptr<Holder> holder);

    std::shared_ptr<Holder> m_holder;
};

// Reads the side file `path` into `buffer`, which only grows and may be used
// again, and checks the bytes against `sha256`; their count when they match.
std::optional<qsizetype> readCheckedSideFile(const QString &path, const QString &sha256, QByteArray &buffer);

// Consistent with equality: the hash of the SHA-256.
size_t qHash(const ArtworkData &artwork, size_t seed = 0);

} // namespace velmo

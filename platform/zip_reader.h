#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

typedef struct zip zip_t;

namespace velmo {

// A ZIP archive opened for reading (libzip): its entries as the central
// directory describes them, and a hardened writing of entries into a folder,
// shared by everything that unpacks archives from outside.
class ZipReader {
public:
    enum class Kind { file, folder, symbolicLink };

    struct Entry {
        // The stored path, as UTF-8 (legacy names converted).
        QByteArray name;
        // A symbolic link by its Unix external attributes, a folder by its
        // final "/" (or attributes), everything else a file.
        Kind kind = Kind::file;
        // The declared uncompressed size.
        quint64 size = 0;
    };

    // Where an entry lands below a destination folder.
    struct Placement {
        std::vector<QByteArray> folders;
        // Empty for a folder entry.
        QByteArray leaf;
    };

    // Nothing when the file cannot be opened as a ZIP archive.
    static std::unique_ptr<ZipReader> open(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // In archive order; nothing when the directory cannot be read whole.
    std::optional<QList<Entry>> entries() const;

    // Nothing when the entry's path is absolute or climbs out through "..".
    static std::optional<Placement> placement(const Entry &entry);

    // Writes entries below one existing folder, which must not be a link.
    class Extraction {
    public:
        // `maxTotalBytes` bounds what all the writes together may write.
        Extraction(ZipReader &reader, const QString &destination, quint64 maxTotalBytes);
        ~Extraction();
        Extraction(const Extraction &) = delete;
        Extraction &operator=(const Extraction &) = delete;

        // False when the destination could not be opened.
        bool isValid() const { return m_destination >= 0; }

        // Makes the placement's folders (never through a link) and writes
        // entry `index` there as a new file: never over an existing file or
        // through a link; it fails as soon as it writes more than the entry
        // declared or the total allows, when it wrote less, and when the
        // CRC-32 does not match. A failed write may leave a partial file.
        bool write(qint64 index, const Placement &placement);

    private:
        ZipReader &m_reader;
        int m_destination = -1;
        quint64 m_budget = 0;
        QByteArray m_buffer;
    };

private:
    explicit ZipReader(zip_t *zip) : m_zip(zip) { }
    zip_t *m_zip;
};

} // namespace velmo

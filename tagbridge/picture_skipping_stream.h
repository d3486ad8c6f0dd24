#pragma once

#include "platform/media/picture_skipping_file.h"

#include <taglib/fileref.h>
#include <taglib/tiostream.h>

#include <memory>
#include <string>

namespace velmo {

// TagLib's read-only stream over a PictureSkippingFile, so that TagLib never
// loads a picture too large to keep. Writing does nothing.
class PictureSkippingStream : public TagLib::IOStream {
public:
    // Nothing when the path cannot be opened or is not a regular file: the
    // file is opened without waiting, so a pipe or a device is never read.
    static std::unique_ptr<PictureSkippingStream> open(const char *path);
    // Over a view of a file already open, which it neither opens nor closes;
    // `name` tells TagLib the file's kind by its extension.
    static std::unique_ptr<PictureSkippingStream> over(const PictureSkippingFile &view, const char *name);
    ~PictureSkippingStream() override;

    bool skipsAnything() const { return m_view.skipsAnything(); }
    const PictureSkippingFile &view() const { return m_view; }
    int descriptor() const { return m_fd; }

    TagLib::FileName name() const override { return m_path.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return long(m_position); }
    long length() override { return long(m_view.size()); }
    void truncate(long) override { }

private:
    PictureSkippingStream(std::string path, int fd, PictureSkippingFile view);
    std::string m_path;
    int m_fd; // owned; -1 over a borrowed file
    PictureSkippingFile m_view;
    qint64 m_position = 0;
};

// A file TagLib reads through a PictureSkippingStream; the stream outlives
// the reference.
struct SkippingFileRef {
    std::unique_ptr<PictureSkippingStream> stream;
    TagLib::FileRef ref;
};

} // namespace velmo

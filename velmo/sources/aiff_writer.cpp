/*
 * Writes an AIFF file front to back, with every size in the header worked out from the frame count
 * given to open. The calls must run open, then write as often as needed, then finish, which
 * compares the frames written with those announced. A failed write is remembered in m_failed, so
 * later writes are refused and finish reports the error.
 */
#include "velmo/sources/aiff_writer.h"

#include <QFileInfo>
#include <QtEndian>

#include <array>

namespace velmo {

namespace {

constexpr int kBytesPerFrame = AiffWriter::kChannels * 2;
// FORM header 12 bytes, COMM chunk 26, and SSND header with its two fields 16: 54 bytes before the
// first sample. header() must produce exactly this many, as open compares the written length with
// it.
constexpr qint64 kHeaderBytes = 12 + (8 + 18) + (8 + 8);

void appendBig32(QByteArray &bytes, quint32 value)
{
    std::array<char, 4> big;
    qToBigEndian(value, big.data());
    bytes.append(big.data(), 4);
}

void appendBig16(QByteArray &bytes, quint16 value)
{
    std::array<char, 2> big;
    qToBigEndian(value, big.data());
    bytes.append(big.data(), 2);
}

QByteArray header(qint64 frames)
{
    // The narrowing is covered by the size check in open, which runs before the header is built.
    const quint32 dataBytes = quint32(frames * kBytesPerFrame);
    QByteArray bytes;
    bytes.append("FORM");
    // A chunk's size leaves out its own 8-byte name and size field. Ten frames are 40 data bytes,
    // so FORM states 46 + 40 = 86.
    appendBig32(bytes, quint32(kHeaderBytes - 8) + dataBytes);
    bytes.append("AIFF");
    bytes.append("COMM");
    appendBig32(bytes, 18);
    appendBig16(bytes, AiffWriter::kChannels);
    appendBig32(bytes, quint32(frames));
    appendBig16(bytes, 16);
    // 44,100 as an 80-bit extended float: exponent 16383 + 15, mantissa 44100 << 48.
    static const char kRate[10] = {'\x40', '\x0e', '\xac', '\x44', 0, 0, 0, 0, 0, 0};
    bytes.append(kRate, 10);
    bytes.append("SSND");
    // The two 4-byte fields that follow belong to the chunk, hence the extra 8.
    appendBig32(bytes, 8 + dataBytes);
    appendBig32(bytes, 0); // offset
    appendBig32(bytes, 0); // block size
    return bytes;
}

} // namespace

Result<void> AiffWriter::open(const QString &path, qint64 frames)
{
    // The FORM chunk's size is 32 bits.
    if (frames < 0 || kHeaderBytes + frames * kBytesPerFrame > qint64(UINT32_MAX))
        return Error::failure(
            QStringLiteral("“%1” would be too large for an AIFF file.").arg(QFileInfo(path).fileName()));
    m_file.setFileName(path);
    m_frames = frames;
    m_written = 0;
    m_failed = false;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return writeError();
    if (m_file.write(header(frames)) != kHeaderBytes) {
        m_failed = true;
        return writeError();
    }
    return {};
}

bool AiffWriter::write(std::span<const qint16> samples)
{
    if (m_failed)
        return false;
    QByteArray big(qsizetype(samples.size() * 2), Qt::Uninitialized);
    // AIFF stores samples with the high byte first, so they are converted into a separate buffer
    // and the caller's data stays unchanged.
    qToBigEndian<qint16>(samples.data(), qsizetype(samples.size()), big.data());
    if (m_file.write(big) != big.size()) {
        m_failed = true;
        return false;
    }
    // Counts frames, not samples: 1176 interleaved samples are 588 frames. Each call should bring
    // whole frames, since the division drops an odd sample from the count.
    m_written += qint64(samples.size()) / kChannels;
    return true;
}

Result<void> AiffWriter::finish()
{
    // QFile buffers its output, so a full disk may show up only at this flush. Closing without it
    // would lose the error, because close does not report one.
    if (!m_failed && !m_file.flush())
        m_failed = true;
    if (m_failed) {
        // The error is built before closing, since close clears the file's error text.
        const Error error = writeError();
        m_file.close();
        return error;
    }
    m_file.close();
    if (m_written != m_frames)
        return Error::failure(
            QStringLiteral("“%1” was not written whole.").arg(QFileInfo(m_file.fileName()).fileName()));
    return {};
}

Error AiffWriter::writeError() const
{
    return Error::failure(QStringLiteral("“%1” could not be written: %2.")
                              .arg(QFileInfo(m_file.fileName()).fileName(), m_file.errorString()));
}

} // namespace velmo

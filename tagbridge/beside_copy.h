#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace velmo {

// A copy of a user's file made beside it, in the same folder, to be changed
// and then put in the original's place in one step. The original itself is
// never written: a crash, a kill or a full disk leaves it as it was. The copy
// ends with the original's name, so whatever judges a file by its name
// (TagLib) sees the same kind of file.
class BesideCopy {
public:
    enum class Status { ready, noRoom, failed };

    // `original` may be a link: the file it names is the one replaced.
    explicit BesideCopy(const char *original);
    ~BesideCopy();
    BesideCopy(const BesideCopy &) = delete;
    BesideCopy &operator=(const BesideCopy &) = delete;

    // Writes the copy from the open original into the open copy; false when
    // that fails (errno tells why).
    using Writer = std::function<bool(int original, int copy)>;

    // Copies the original (a regular file this process may write) after
    // checking that its disk has room for it and `extraBytes` more; `write`,
    // when given, writes the copy in place of a plain copy.
    Status make(std::uint64_t extraBytes, const Writer &write = {});
    const std::string &path() const { return m_copy; }
    // Whether the copy's disk still has a byte free.
    bool hasRoomLeft() const;

    // Puts the changed copy on disk and in the original's place, with the
    // original's permissions, owner and access time. False leaves the
    // original as it was.
    bool commit();

private:
    void removeLeftovers() const;

    std::string m_original;
    std::string m_copy;
    struct stat m_status { };
    bool m_made = false;
};

} // namespace velmo

#pragma once

#include <QString>

namespace velmo {

// What the notices of this build take from a Debian package's copyright
// file: in the machine-readable format, the upstream name, the source
// address and the licence and copyright of its "Files: *" paragraph.
struct DebianCopyright {
    bool machineReadable = false;
    QString upstreamName;
    QString source; // the first line of "Source"
    QString filesLicence; // the short name on the first line of "License"
    QString filesCopyright; // every line, trimmed, one per line
};

DebianCopyright parseDebianCopyright(const QString &text);

} // namespace velmo

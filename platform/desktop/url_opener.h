#pragma once

#include <QUrl>

namespace velmo {

// Opens a link with the desktop's handler for its scheme: web pages in the
// browser, "mailto:" links in the mail program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the desktop has no handler or refused the link.
    virtual bool open(const QUrl &url) = 0;
};

// The desktop's own handlers, through QDesktopServices.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

} // namespace velmo

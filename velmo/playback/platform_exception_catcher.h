#pragma once

#include "platform/result.h"

#include <exception>
#include <new>

namespace velmo {

// Runs an engine step and turns an exception it raises (a failed allocation
// while preparing buffers, a failing library call) into a failure, so none
// unwinds through the player.
class PlatformExceptionCatcher {
public:
    template<typename Block> static Result<void> runBlock(Block &&block)
    {
        try {
            block();
            return {};
        } catch (const std::exception &exception) {
            const QString reason = QString::fromUtf8(exception.what());
            return Error::failure(reason.isEmpty() ? QStringLiteral("Unknown audio error") : reason);
        } catch (...) {
            return Error::failure(QStringLiteral("Unknown audio error"));
        }
    }
};

} // namespace velmo

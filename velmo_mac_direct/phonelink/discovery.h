#pragma once

namespace velmo {

// Finds the phones that receive music on the local network. Until sending
// exists it finds none.
class Discovery {
public:
    virtual ~Discovery() = default;
};

} // namespace velmo

#pragma once

namespace velmo {

class Discovery;

// Sending tracks to a phone, over the phones that discovery finds. Until
// sending exists there is nothing to send to.
class TransferModel {
public:
    explicit TransferModel(Discovery &discovery) : m_discovery(discovery) { }
    virtual ~TransferModel() = default;

    Discovery &discovery() const { return m_discovery; }

private:
    Discovery &m_discovery;
};

} // namespace velmo

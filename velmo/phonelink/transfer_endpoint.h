#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace velmo {

// Where a batch is sent.
struct TransferEndpoint {
    // A host name or an IP literal, IPv6 without brackets.
    QString host;
    int port = 0;

    friend bool operator==(const TransferEndpoint &, const TransferEndpoint &) = default;
};

enum class EndpointInputError { badHost, badPort };

inline constexpr int kDefaultTransferPort = 8080;

// Reads a typed address, trimmed and not empty: a host name or an IP address,
// an IPv6 address in brackets, each optionally followed by ":" and a port
// (8080 without one).
std::variant<TransferEndpoint, EndpointInputError> parseHostAndPort(const QString &text);

// The sentence under the address field: none when it is blank or reads.
std::optional<QString> hostValidationMessage(const QString &manualHost);

// Exactly six characters, each numeric in any script.
bool isSixNumericCharacters(const QString &code);

// The sentence under the code field: none when it is empty or six numerals.
std::optional<QString> pairingCodeValidationMessage(const QString &pairingCode);

} // namespace velmo

/*
 * Turns a typed address into a host and port, and judges the address and pairing code fields.
 * parseHostAndPort splits off the port itself and lets QUrl decide whether the rest is a plain
 * host. hostValidationMessage runs the same parser on the trimmed text, so the sentence shown and
 * the parsed result agree.
 */
#include "velmo/phonelink/transfer_endpoint.h"

#include "platform/text_folding.h"

#include <QUrl>

#include <algorithm>

namespace velmo {

namespace {

std::optional<int> portOf(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok, 10); // a leading sign reads
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::variant<TransferEndpoint, EndpointInputError> parseHostAndPort(const QString &text)
{
    if (text.contains(QLatin1String("://")) || text.contains(QLatin1Char('/')))
        return EndpointInputError::badHost;
    // Whitespace is refused here, even at the ends, so callers trim first.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
        return EndpointInputError::badHost;

    QString hostText = text;
    std::optional<QString> portText;
    if (!text.startsWith(QLatin1Char('['))) {
        const qsizetype colons = text.count(QLatin1Char(':'));
        if (colons >= 2)
            return EndpointInputError::badHost; // a bare IPv6 address must be bracketed
        if (colons == 1) {
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            hostText = text.left(colon);
            portText = text.mid(colon + 1);
        }
    } else {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return EndpointInputError::badHost;
        // The brackets stay on for QUrl, which needs them around IPv6: "[fe80::1]:9000" gives
        // "[fe80::1]" and "9000".
        hostText = text.left(close + 1);
        if (close + 1 < text.size()) {
            if (text.at(close + 1) != QLatin1Char(':'))
                return EndpointInputError::badHost;
            portText = text.mid(close + 2);
        }
    }
    int port = kDefaultTransferPort;
    // A colon with nothing after it still sets portText: "mac.local:" is a bad port, while
    // "mac.local" gets the default.
    if (portText) {
        const std::optional<int> read = portOf(*portText);
        if (!read)
            return EndpointInputError::badPort;
        port = *read;
    }
    // Only a host may remain: no user, path, query or fragment.
    const QUrl url(QStringLiteral("http://") + hostText, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment() || url.port() != -1)
        return EndpointInputError::badHost;
    // The host is QUrl's normalized form, in lower case and without IPv6 brackets, so it may
    // differ from the typed text.
    return TransferEndpoint {url.host(), port};
}

std::optional<QString> hostValidationMessage(const QString &manualHost)
{
    const QString trimmed = Text::trimmedWhitespace(manualHost);
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto parsed = parseHostAndPort(trimmed);
    if (std::holds_alternative<TransferEndpoint>(parsed))
        return std::nullopt;
    if (std::get<EndpointInputError>(parsed) == EndpointInputError::badPort)
        return QStringLiteral("The receiver port must be a number from 1 through 65535.");
    return QStringLiteral("Enter a hostname or IP address only, for example 192.168.1.42:8080.");
}

bool isSixNumericCharacters(const QString &code)
{
    // Counts code points, not UTF-16 units: a numeral outside the basic plane takes two QChars but
    // is one character here.
    const QList<uint> characters = code.toUcs4();
    return characters.size() == 6
        && std::all_of(characters.cbegin(), characters.cend(), [](uint c) { return QChar::isNumber(char32_t(c)); });
}

std::optional<QString> pairingCodeValidationMessage(const QString &pairingCode)
{
    if (pairingCode.isEmpty() || isSixNumericCharacters(pairingCode))
        return std::nullopt;
    return QStringLiteral("Enter the six-digit code shown on the receiving device.");
}

} // namespace velmo

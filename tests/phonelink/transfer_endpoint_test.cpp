/*
 * Checks in tables how a typed receiver address and a pairing code are judged. Each address goes
 * to hostValidationMessage() as typed and then, unless blank, to parseHostAndPort() trimmed, so
 * the message shown and the value parsed are held to the same row. Pairing codes are likewise put
 * to both the message and the yes-or-no check.
 */
#include "velmo/phonelink/transfer_endpoint.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Compared as whole sentences, so a new wording in the validator has to be repeated here.
const QString kHostMessage = QStringLiteral("Enter a hostname or IP address only, for example 192.168.1.42:8080.");
const QString kPortMessage = QStringLiteral("The receiver port must be a number from 1 through 65535.");

} // namespace

// The typed address as the user wrote it, trimmed, read into a host and a
// port, or the sentence that says what is wrong.
TEST(TransferEndpointTest, TypedAddressesRead)
{
    // A row sets either the endpoint or the message. The blank row sets neither, since a field
    // left empty is not reported as an error.
    struct Case {
        QString typed;
        std::optional<TransferEndpoint> endpoint;
        std::optional<QString> message;
    };
    // No colon means port 8080, but a colon with nothing after it is a port error. The range is
    // tried at its edges: 65535 passes, 0 and 65536 do not. "+80" reads as 80. An IPv6 address
    // needs brackets, which are dropped from the host, and "Phone.local." is lowercased but keeps
    // its last dot. Spaces are trimmed only at the ends.
    const QList<Case> cases {
        {"192.168.1.42", TransferEndpoint {"192.168.1.42", 8080}, {}},
        {"192.168.1.42:9000", TransferEndpoint {"192.168.1.42", 9000}, {}},
        {"  192.168.1.42 \n", TransferEndpoint {"192.168.1.42", 8080}, {}},
        {"192.168.1.42:", {}, kPortMessage},
        {"192.168.1.42:0", {}, kPortMessage},
        {"192.168.1.42:65536", {}, kPortMessage},
        {"192.168.1.42:80a", {}, kPortMessage},
        {"192.168.1.42:-80", {}, kPortMessage},
        {"192.168.1.42:+80", TransferEndpoint {"192.168.1.42", 80}, {}},
        {"192.168.1.42:65535", TransferEndpoint {"192.168.1.42", 65535}, {}},
        {"fe80::1", {}, kHostMessage},
        {"[fe80::1]", TransferEndpoint {"fe80::1", 8080}, {}},
        {"[fe80::1]:9000", TransferEndpoint {"fe80::1", 9000}, {}},
        {"[fe80::1", {}, kHostMessage},
        {"[fe80::1]x", {}, kHostMessage},
        {"[fe80::1]:", {}, kPortMessage},
        {"[not-an-address]", {}, kHostMessage},
        {"http://192.168.1.42", {}, kHostMessage},
        {"192.168.1.42/upload", {}, kHostMessage},
        {"192.168 .1.42", {}, kHostMessage},
        {"192.168.1.42\u00a0:80", {}, kHostMessage},
        {":8080", {}, kHostMessage},
        {"phone@192.168.1.42", {}, kHostMessage},
        {"phone.local?x", {}, kHostMessage},
        {"Phone.local.", TransferEndpoint {"phone.local.", 8080}, {}},
        {"  ", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(hostValidationMessage(c.typed), c.message);
        const QString trimmed = c.typed.trimmed();
        if (trimmed.isEmpty())
            continue;
        const auto parsed = parseHostAndPort(trimmed);
        if (c.endpoint) {
            // Must be an ASSERT: std::get on the other alternative would throw.
            ASSERT_TRUE(std::holds_alternative<TransferEndpoint>(parsed));
            EXPECT_EQ(std::get<TransferEndpoint>(parsed).host, c.endpoint->host);
            EXPECT_EQ(std::get<TransferEndpoint>(parsed).port, c.endpoint->port);
        } else {
            // Only the kind of result is checked; the message compared above already tells a host
            // error from a port error.
            EXPECT_TRUE(std::holds_alternative<EndpointInputError>(parsed));
        }
    }
}

// Six numerals of any script, or nothing yet; the code is never trimmed.
TEST(TransferEndpointTest, PairingCodesAreSixNumerals)
{
    const QString message = QStringLiteral("Enter the six-digit code shown on the receiving device.");
    // The digits outside the BMP take two UTF-16 units each, so six of them have a QString size of
    // 12 and must still count as six. "123 56" has the right length but holds a space.
    const QList<std::pair<QString, std::optional<QString>>> cases {
        {"", {}},
        {"123456", {}},
        {QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666"), {}}, // Arabic-Indic digits
        {QString::fromUcs4(U"\U0001D7D8\U0001D7D9\U0001D7DA\U0001D7DB\U0001D7DC\U0001D7DD"), {}}, // outside the BMP
        {"12345", message},
        {"1234567", message},
        {"12a456", message},
        {" 123456", message},
        {"123 56", message},
    };
    for (const auto &[code, expected] : cases) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(pairingCodeValidationMessage(code), expected);
        // An empty code gets no message and yet is not complete, so a missing message alone does
        // not mean six numerals.
        EXPECT_EQ(isSixNumericCharacters(code), !code.isEmpty() && !expected);
    }
}

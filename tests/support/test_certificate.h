#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace velmo::test {

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// A fresh self-signed certificate for the loopback address (its subject
// alternative names are IP:127.0.0.1 and DNS:localhost, which gives a test a
// second host name), valid for a day; a test that trusts it adds it to the
// default TLS configuration's CA certificates.
TestCertificate makeLoopbackCertificate();

} // namespace velmo::test

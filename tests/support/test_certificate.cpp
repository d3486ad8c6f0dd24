/*
 * Builds a self-signed EC certificate and its key with OpenSSL, then hands both to Qt as PEM text.
 * The steps are chained through one flag, so after the first failure the later ones are skipped
 * and the test fails with null objects returned. Smart pointers free the OpenSSL objects on either
 * path.
 */
#include "tests/support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>

namespace velmo::test {

namespace {

// Turns an OpenSSL free function into a stateless deleter type for unique_ptr.
template<auto Free> struct Deleter {
    template<typename T> void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The BIO keeps ownership of data, so the bytes are copied before it is freed.
    return QByteArray(data, qsizetype(size));
}

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, since it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one must be freed whether or not adding worked.
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

TestCertificate makeLoopbackCertificate()
{
    const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    const Certificate certificate(X509_new());
    bool ok = key && certificate;
    // X.509 versions count from zero: 2 means v3, which extensions require.
    ok = ok && X509_set_version(certificate.get(), 2) == 1;
    ok = ok && ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1) == 1;
    // Starting a minute in the past keeps the certificate valid if clocks differ slightly.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
    ok = ok && X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    ok = ok && X509_set_pubkey(certificate.get(), key.get()) == 1;
    X509_NAME *name = ok ? X509_get_subject_name(certificate.get()) : nullptr;
    ok = ok
        && X509_NAME_add_entry_by_txt(
               name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0)
            == 1;
    ok = ok && X509_set_issuer_name(certificate.get(), name) == 1;
    ok = ok && addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    ok = ok && addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    // Signing comes last because the signature covers every field set above; the call returns the
    // signature's length, hence the test for more than 0.
    ok = ok && X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    const Bio certificatePem(BIO_new(BIO_s_mem()));
    const Bio keyPem(BIO_new(BIO_s_mem()));
    ok = ok && PEM_write_bio_X509(certificatePem.get(), certificate.get()) == 1;
    ok = ok && PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (!ok) {
        ADD_FAILURE() << "OpenSSL could not make a test certificate";
        return {QSslCertificate(), QSslKey()};
    }
    return {QSslCertificate(bioBytes(certificatePem.get()), QSsl::Pem),
        QSslKey(bioBytes(keyPem.get()), QSsl::Ec, QSsl::Pem)};
}

} // namespace velmo::test

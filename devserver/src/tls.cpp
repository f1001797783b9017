/*
 * Builds and stores a small private certificate chain with OpenSSL: a self-signed CA and a server
 * certificate signed by it. ensureCertificates loads whatever PEM files exist, tests them, and
 * recreates the missing or mismatched pieces. The CA has to be settled before the leaf, because
 * the leaf is both checked against and signed with the CA key. The read helpers report trouble as
 * a null pointer, which leads to regeneration, while failed key generation, signing or writing is
 * thrown through fail.
 */
#include "tls.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace devserver {
namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the owning pointers below need
// no stored function pointer.
template <auto Fn> struct Deleter {
    template <typename T> void operator()(T* p) const { Fn(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("certificate setup: " + what);
}

PKeyPtr newKey()
{
    // P-256 keeps first start fast; every TLS stack we meet accepts it.
    PKeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        fail("key generation failed");
    return key;
}

// The value uses OpenSSL's configuration syntax, so "critical,CA:TRUE" sets the content and marks
// the extension critical. The context supplies the certificates from which key identifiers are
// derived.
void addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        fail(std::string("bad extension ") + value);
    // X509_add_ext stores a copy, so the local extension still has to be freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

void setName(X509_NAME* name, const char* cn)
{
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velmoro Dev"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
}

// Without issuerCert the certificate names itself as issuer and is signed with its own key, which
// makes it the CA; otherwise it becomes a server leaf.
X509Ptr newCert(EVP_PKEY* key, const char* cn, long days, X509* issuerCert, EVP_PKEY* issuerKey)
{
    X509Ptr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // A serial must be a positive integer, so the sign bit is cleared: 0xF3 becomes 0x73.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Backdated by a day, so a client whose clock runs a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24L * 3600);
    X509_set_pubkey(cert.get(), key);
    setName(X509_get_subject_name(cert.get()), cn);
    X509* issuer = issuerCert ? issuerCert : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));

    addExt(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (!issuerCert) {
        addExt(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExt(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");
        addExt(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExt(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
        // Clients compare the host they dialled with these entries; an address missing here fails
        // verification even when the CA is trusted.
        addExt(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost,IP:::1");
    }
    // Signing comes last because the signature covers everything set above.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        fail("signing failed");
    return cert;
}

FILE* openForWrite(const std::string& path, bool secret)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        fail("cannot write " + path);
    if (secret)
        ::chmod(path.c_str(), 0600);
    return f;
}

void writeKey(const std::string& path, EVP_PKEY* key)
{
    FILE* f = openForWrite(path, true);
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closed before the result is tested, since fail throws and would leave the file open.
    std::fclose(f);
    if (!ok)
        fail("cannot write " + path);
}

void writeCerts(const std::string& path, std::initializer_list<X509*> certs)
{
    FILE* f = openForWrite(path, false);
    bool ok = true;
    for (X509* c : certs)
        ok = ok && PEM_write_X509(f, c) == 1;
    std::fclose(f);
    if (!ok)
        fail("cannot write " + path);
}

// Null covers both an absent and an unparsable file. The first certificate is the one read, which
// in server.pem is the leaf.
X509Ptr readCert(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    X509Ptr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return cert;
}

PKeyPtr readKey(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    PKeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return key;
}

// A leaf is reused only while it is signed by this CA, matches its key and has a month left.
bool leafUsable(X509* leaf, EVP_PKEY* leafKey, EVP_PKEY* caKey)
{
    if (!leaf || !leafKey)
        return false;
    if (X509_verify(leaf, caKey) != 1 || X509_check_private_key(leaf, leafKey) != 1)
        return false;
    time_t soon = time(nullptr) + 30L * 24 * 3600;
    return X509_cmp_time(X509_get0_notAfter(leaf), &soon) > 0;
}

} // namespace

TlsFiles ensureCertificates(const std::string& dataDir)
{
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec)
        fail("cannot create " + dataDir + ": " + ec.message());

    TlsFiles files{dataDir + "/ca.pem", dataDir + "/ca.key", dataDir + "/server.pem", dataDir + "/server.key"};

    X509Ptr ca = readCert(files.caCert);
    PKeyPtr caKey = readKey(files.caKey);
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        caKey = newKey();
        ca = newCert(caKey.get(), "Velmoro Dev Local CA", 20L * 365, nullptr, nullptr);
        writeKey(files.caKey, caKey.get());
        writeCerts(files.caCert, {ca.get()});
        // A leaf from the old CA is of no use now; even if removal fails, leafUsable rejects its
        // signature.
        std::filesystem::remove(files.serverCert, ec);
    }

    X509Ptr leaf = readCert(files.serverCert);
    PKeyPtr leafKey = readKey(files.serverKey);
    if (!leafUsable(leaf.get(), leafKey.get(), caKey.get())) {
        leafKey = newKey();
        leaf = newCert(leafKey.get(), "127.0.0.1", 10L * 365, ca.get(), caKey.get());
        writeKey(files.serverKey, leafKey.get());
        // Leaf first, then its issuer, the order in which a TLS server presents its chain.
        writeCerts(files.serverCert, {leaf.get(), ca.get()});
    }
    return files;
}

} // namespace devserver

/*
 * Makes a throwaway authority and a server certificate it signs, then writes both and the server
 * key as PEM files. createThrowawayCa generates two P-256 keys, builds the self-signed authority
 * first so it can issue the server certificate, and hands each object to writePem; unique_ptr
 * aliases free everything on early returns.
 */
#include "devtls/ThrowawayCa.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn::devtls {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// Seven days: 7 × 24 × 60 × 60 = 604800 seconds after the moment of signing.
constexpr long kValiditySeconds = 7L * 24 * 60 * 60;
constexpr mode_t kPublicMode = 0644;
/// The server's private key is its owner's alone.
constexpr mode_t kPrivateMode = 0600;

// Pops the oldest queued OpenSSL error, so the reason reported is the first step that failed.
std::string openSslError(const char* what) {
  char detail[256] = {};
  ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
  return std::string(what) + ": " + detail;
}

// The context names the issuer so that hash and keyid values come from the right certificates;
// X509_add_ext stores its own copy, hence the free afterwards.
bool addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

/// A certificate for `key` named `commonName`, signed by `issuerKey` (itself when `issuer` is null).
Certificate makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                            bool authority) {
  Certificate certificate(X509_new());
  if (!certificate) return nullptr;
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Backdated an hour so that a verifier whose clock runs slightly behind still accepts the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // With no issuer the certificate signs itself, so its own subject becomes the issuer name.
  X509* signer = issuer ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));

  bool ok = addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  if (authority) {
    ok = ok && addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // Needs the issuer's subject key identifier, which the authority got from the hash extension
    // when it was made.
    ok = ok && addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    ok = ok && addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
    ok = ok && addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    ok = ok && addExtension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // X509_sign returns the signature length, so 0 means signing failed.
  if (!ok || X509_sign(certificate.get(), issuerKey, EVP_sha256()) == 0) return nullptr;
  return certificate;
}

/// Writes `path` with `mode`, whether it is new or replaces an older file.
template <typename Writer>
bool writePem(const fs::path& path, mode_t mode, Writer write) {
  // The open mode applies only when the file is created, and the umask reduces it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // fchmod sets the exact mode on a replaced file too; once fdopen succeeds the stream owns the
  // descriptor.
  FILE* file = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    ::close(fd);
    return false;
  }
  const bool written = write(file);
  // fclose also flushes, so a write error reported only at the flush still fails the call.
  return std::fclose(file) == 0 && written;
}

} // namespace

bool createThrowawayCa(const fs::path& folder, TlsFiles& files, std::string& error) {
  std::error_code ec;
  // An error here is not reported itself; it shows up as the write failure below.
  fs::create_directories(folder, ec);

  Key caKey(EVP_EC_gen("P-256"));
  Key serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    error = openSslError("key generation failed");
    return false;
  }
  Certificate ca = makeCertificate(caKey.get(), "ZARN Test CA", 1, nullptr, caKey.get(), true);
  if (!ca) {
    error = openSslError("CA certificate failed");
    return false;
  }
  Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false);
  if (!server) {
    error = openSslError("server certificate failed");
    return false;
  }

  // Set before writing, so the caller's paths name the files even when a write fails.
  files.caCertificate = folder / "ca.pem";
  files.serverCertificate = folder / "server.pem";
  files.serverKey = folder / "server-key.pem";
  const bool written =
      writePem(files.caCertificate, kPublicMode, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; }) &&
      writePem(files.serverCertificate, kPublicMode,
               [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; }) &&
      writePem(files.serverKey, kPrivateMode, [&](FILE* f) {
        // No cipher or passphrase: the key is written unencrypted, guarded only by kPrivateMode.
        return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
      });
  if (!written) {
    error = "cannot write the certificate files in " + folder.string();
    return false;
  }
  return true;
}

} // namespace zarn::devtls

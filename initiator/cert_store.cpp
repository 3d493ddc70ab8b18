/*
 * Keeps certificates as files in a folder that belongs to the user and reads them into memory.
 * Open settles the folder, then passes each listed entry through the ownership and size check, the
 * PEM or DER parser and the naming code, and collects the results in certificates_. Remove needs
 * no earlier Open: it goes back to the file named in the entry, parses it again and finds the
 * certificate by comparing DER bytes, so it acts on the file as it is now.
 */
#include "initiator/cert_store.h"

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <openssl/err.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "common/log.h"
#include "initiator/owner_only.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/user_folders.h"

namespace initiator {

namespace {

constexpr const char* kOpen = "CertificateStore.Open";
constexpr const char* kRemove = "CertificateStore.Remove";
constexpr std::size_t kLargestCertificate = 1 << 20;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// OpenSSL converts the value into a buffer it allocates, which has to be released with
// OPENSSL_free. A value that cannot be converted comes back empty, so SimpleName passes over it
// like a missing one.
std::string EntryValue(const X509_NAME_ENTRY* entry) {
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
  if (length < 0) return {};
  std::string value(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return value;
}

std::string FirstOf(const X509_NAME* name, int nid) {
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  return at < 0 ? std::string() : EntryValue(X509_NAME_get_entry(name, at));
}

// An attribute that is present but empty counts as missing: with an empty CN and OU=Sales the
// result is Sales.
std::string SimpleName(const X509_NAME* name) {
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    std::string value = FirstOf(name, nid);
    if (!value.empty()) return value;
  }
  return {};
}

// The attribute names of the subject's form (StoredCertificate::subjectName)
// where they differ from OpenSSL's.
std::string AttributeName(const ASN1_OBJECT* object) {
  switch (OBJ_obj2nid(object)) {
    case NID_stateOrProvinceName: return "S";
    case NID_pkcs9_emailAddress: return "E";
    case NID_streetAddress: return "STREET";
    case NID_serialNumber: return "SERIALNUMBER";
    case NID_givenName: return "G";
    case NID_surname: return "SN";
    case NID_title: return "T";
    case NID_undef: break;
    default: return OBJ_nid2sn(OBJ_obj2nid(object));
  }
  char dotted[128] = {};
  OBJ_obj2txt(dotted, sizeof dotted, object, 1);
  return std::string("OID.") + dotted;
}

// A value the store would misread unquoted is written in double quotes.
std::string QuotedIfNeeded(const std::string& value) {
  // The test for an empty value comes first because front and back need at least one character.
  // Quotes inside a quoted value are doubled: A, B becomes "A, B" and a"b becomes "a""b".
  const bool needs = !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                        value.find_first_of(",+=\"<>#;\n") != std::string::npos);
  if (!needs) return value;
  std::string out = "\"";
  for (char c : value) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string DistinguishedName(const X509_NAME* name) {
  std::string out;
  const int count = X509_NAME_entry_count(name);
  int previousSet = -1;
  // The entries are walked from last to first, so an encoded C=ES, O=Org, CN=Name comes out as
  // CN=Name, O=Org, C=ES. Entries with the same set number form one multi-valued part and are
  // joined with a plus sign.
  for (int i = count - 1; i >= 0; --i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int set = X509_NAME_ENTRY_set(entry);
    if (!out.empty()) out += set == previousSet ? " + " : ", ";
    previousSet = set;
    out += AttributeName(X509_NAME_ENTRY_get_object(entry)) + "=" + QuotedIfNeeded(EntryValue(entry));
  }
  return out;
}

// Given a null pointer, i2d_X509 allocates the buffer itself, and it must go back through
// OPENSSL_free. Open and Remove both get their bytes here, so the comparison in Remove sets like
// against like.
std::string DerOf(X509* certificate) {
  unsigned char* der = nullptr;
  const int length = i2d_X509(certificate, &der);
  if (length < 0) return {};
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

// Every certificate of a PEM text, else the one of a DER file.
std::vector<X509Ptr> ParseCertificates(const std::string& bytes) {
  std::vector<X509Ptr> out;
  // The BIO reads straight from bytes without copying them, so bytes must outlive it.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) return out;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) out.emplace_back(certificate);
  ERR_clear_error();  // the end of the text, or a block that is no certificate
  if (!out.empty()) return out;
  // DER is tried only when no PEM certificate was found. d2i_X509 moves the pointer it is given,
  // hence the separate variable.
  const auto* der = reinterpret_cast<const unsigned char*>(bytes.data());
  if (X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(bytes.size()))) out.emplace_back(certificate);
  ERR_clear_error();
  return out;
}

std::vector<StoredCertificate> CertificatesIn(const std::string& bytes, const std::string& path) {
  std::vector<StoredCertificate> out;
  for (const X509Ptr& certificate : ParseCertificates(bytes)) {
    const X509_NAME* subject = X509_get_subject_name(certificate.get());
    const X509_NAME* issuer = X509_get_issuer_name(certificate.get());
    StoredCertificate stored;
    stored.file = path;
    stored.der = DerOf(certificate.get());
    stored.subjectSimpleName = SimpleName(subject);
    stored.issuerSimpleName = SimpleName(issuer);
    stored.subjectName = DistinguishedName(subject);
    out.push_back(std::move(stored));
  }
  return out;
}

std::string PemOf(const std::string& der) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr certificate(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!certificate || !bio || PEM_write_bio_X509(bio.get(), certificate.get()) != 1) return {};
  char* data = nullptr;
  // The data pointer belongs to the BIO, so the text is copied into the string before bio is
  // released.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

void Log(const std::string& line) { common::objLog().Writeln("CCard: " + line); }

// The store's folder as this user's own, tightened when found open; another
// user's folder (or a link in its place) is refused with 70.
void TakeFolder(const std::string& folder) {
  if (KeepOwnerOnly(folder) != platform::OwnerOnly::Refused) return;
  platform::Raise(platform::err::kPermissionDenied, kOpen,
                  "El almacén de certificados " + folder + " no pertenece al usuario: no se lee");
}

// The whole of a file of the store when it is this user's regular file of at
// most 1 MiB (tightened when found open); otherwise nothing, with a log line
// unless it is gone or a folder.
std::optional<std::string> TakeFile(const std::string& path) {
  const platform::Ownership ownership = platform::OwnershipOf(path);
  if (ownership == platform::Ownership::Missing || platform::FolderExists(path)) return std::nullopt;
  // KeepOwnerOnly runs only once the entry is known to be the user's own file, so the permissions
  // of anything else are not touched.
  if (ownership != platform::Ownership::OwnFile || KeepOwnerOnly(path) == platform::OwnerOnly::Refused) {
    Log(path + " no es un archivo normal del usuario: no se lee ni se borra");
    return std::nullopt;
  }
  try {
    // Checked again on the open file: it may have been replaced meanwhile.
    return platform::ReadOwnFile(path, kLargestCertificate);
  } catch (const platform::Error& e) {
    // An out-of-memory error is taken to mean that the file exceeds kLargestCertificate. Errors
    // other than these two give no log line.
    if (e.Number == platform::err::kOutOfMemory)
      Log(path + " supera el tamaño máximo de " + std::to_string(kLargestCertificate) + " bytes: no se lee");
    else if (e.Number == platform::err::kPermissionDenied)
      Log(path + " no es un archivo normal del usuario: no se lee ni se borra");
    return std::nullopt;  // otherwise gone or unreadable since the folder was listed
  }
}

}  // namespace

std::string DefaultStoreFolder() {
  const std::string base = platform::DataHome();
  // Without any home, no store: never one relative to the working folder.
  return base.empty() ? std::string() : base + "/velmora/certificados/My";
}

// A read error gives the same empty list as a file without certificates, and unlike in TakeFile
// nothing is logged.
std::vector<StoredCertificate> ReadCertificateFile(const std::string& path) {
  try {
    return CertificatesIn(platform::ReadOwnFile(path, kLargestCertificate), path);
  } catch (const platform::Error&) {
    return {};
  }
}

void CertificateStore::Open(const std::string& folder) {
  const std::string place = folder.empty() ? DefaultStoreFolder() : folder;
  // Cleared before the folder is touched, so a failed Open leaves an empty list, not the previous
  // folder's.
  certificates_.clear();
  try {
    if (!platform::FolderExists(place)) platform::MkDirsOwnerOnly(place);
    TakeFolder(place);
  } catch (platform::Error& e) {
    // The exception is caught by reference, so the new Source travels on with the plain throw.
    e.Source = kOpen;
    throw;
  }
  std::vector<std::string> names;
  try {
    names = platform::FolderEntries(place);
  } catch (platform::Error& e) {
    e.Source = kOpen;
    throw;
  }
  for (const std::string& name : names) {
    const std::string path = place + "/" + name;
    if (const std::optional<std::string> bytes = TakeFile(path))
      for (StoredCertificate& certificate : CertificatesIn(*bytes, path)) certificates_.push_back(std::move(certificate));
  }
}

// Every certificate in the file with the same DER bytes is dropped: a file holding A, B, A is
// rewritten with B alone. certificates_ is not changed, so the entry stays listed until the next
// Open, and the argument may be a reference into that list.
void CertificateStore::Remove(const StoredCertificate& certificate) {
  try {
    const std::optional<std::string> bytes = TakeFile(certificate.file);
    if (!bytes) return;  // gone already (another read took it), or no longer the user's
    std::string rest;
    bool found = false, others = false;
    for (const StoredCertificate& held : CertificatesIn(*bytes, certificate.file)) {
      if (held.der == certificate.der) {
        found = true;
      } else {
        rest += PemOf(held.der);
        others = true;
      }
    }
    if (!found) return;
    if (others)
      platform::WriteFileAtomically(certificate.file, rest, 0600);
    else
      platform::Kill(certificate.file);
  } catch (platform::Error& e) {
    // Gone meanwhile is what removal wanted.
    if (e.Number == platform::err::kFileNotFound || e.Number == platform::err::kPathNotFound) return;
    e.Source = kRemove;
    throw;
  }
}

}  // namespace initiator

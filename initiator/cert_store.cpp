#include "initiator/cert_store.h"

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/user_folders.h"

namespace initiator {

namespace {

constexpr const char* kOpen = "CertificateStore.Open";
constexpr const char* kRemove = "CertificateStore.Remove";
constexpr long kLargestCertificate = 1 << 20;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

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

std::string SimpleName(const X509_NAME* name) {
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    std::string value = FirstOf(name, nid);
    if (!value.empty()) return value;
  }
  return {};
}

// The attribute names the Windows store writes where they differ from OpenSSL's.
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
  for (int i = count - 1; i >= 0; --i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int set = X509_NAME_ENTRY_set(entry);
    if (!out.empty()) out += set == previousSet ? " + " : ", ";
    previousSet = set;
    out += AttributeName(X509_NAME_ENTRY_get_object(entry)) + "=" + QuotedIfNeeded(EntryValue(entry));
  }
  return out;
}

X509Ptr ParseCertificate(const std::string& bytes) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) return nullptr;
  X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (certificate) return certificate;
  const auto* der = reinterpret_cast<const unsigned char*>(bytes.data());
  return X509Ptr(d2i_X509(nullptr, &der, static_cast<long>(bytes.size())));
}

}  // namespace

std::string DefaultStoreFolder() {
  const std::string base = platform::DataHome();
  // Without any home, no store: never one relative to the working folder.
  return base.empty() ? std::string() : base + "/velmora/certificados/My";
}

bool ReadCertificateFile(const std::string& path, StoredCertificate& out) {
  const std::optional<std::int64_t> size = platform::RegularFileSize(path);
  if (!size || *size > kLargestCertificate) return false;
  std::string bytes;
  try {
    bytes = platform::ReadAllText(path);
  } catch (const platform::Error&) {
    return false;  // gone or unreadable since the folder was listed
  }
  X509Ptr certificate = ParseCertificate(bytes);
  if (!certificate) return false;
  const X509_NAME* subject = X509_get_subject_name(certificate.get());
  const X509_NAME* issuer = X509_get_issuer_name(certificate.get());
  out.file = path;
  out.subjectSimpleName = SimpleName(subject);
  out.issuerSimpleName = SimpleName(issuer);
  out.subjectName = DistinguishedName(subject);
  return true;
}

void CertificateStore::Open(const std::string& folder) {
  const std::string place = folder.empty() ? DefaultStoreFolder() : folder;
  certificates_.clear();
  if (!platform::FolderExists(place)) {
    try {
      platform::MkDirsOwnerOnly(place);
    } catch (platform::Error& e) {
      e.Source = kOpen;
      throw;
    }
  }
  std::vector<std::string> names;
  try {
    names = platform::FolderEntries(place);
  } catch (platform::Error& e) {
    e.Source = kOpen;
    throw;
  }
  for (const std::string& name : names) {
    StoredCertificate certificate;
    if (ReadCertificateFile(place + "/" + name, certificate)) certificates_.push_back(std::move(certificate));
  }
}

void CertificateStore::Remove(const StoredCertificate& certificate) {
  try {
    platform::Kill(certificate.file);
  } catch (platform::Error& e) {
    // Gone already (another read took it) is what removal wanted.
    if (e.Number == platform::err::kFileNotFound || e.Number == platform::err::kPathNotFound) return;
    e.Source = kRemove;
    throw;
  }
}

}  // namespace initiator

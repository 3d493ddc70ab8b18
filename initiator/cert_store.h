// The user's personal certificate store: a folder of certificate files (PEM
// or DER), by default $XDG_DATA_HOME/velmora/certificados/My. Nothing on
// Linux fills it by itself; a card's certificate arrives as a file dropped
// there, and removing the certificate deletes that file.
#pragma once

#include <string>
#include <vector>

namespace initiator {

struct StoredCertificate {
  std::string file;               // full path
  std::string subjectSimpleName;  // CN, else OU, else O, else e-mail address
  std::string issuerSimpleName;
  // The subject written as the Windows store writes it: most specific part
  // first, ", " between parts ("CN=HOLDER NAME -TIS 0012345, O=..., C=ES").
  std::string subjectName;
};

// platform::DataHome() + "/velmora/certificados/My" ($XDG_DATA_HOME, else
// ~/.local/share; relative values ignored); "" when the account has no home.
std::string DefaultStoreFolder();

class CertificateStore {
 public:
  // Opens the store in `folder` (the default one when empty), creating the
  // folder owner-only when it is missing; a failure raises the runtime's
  // file error.
  void Open(const std::string& folder);
  // The certificates in file-name order; files that hold no certificate are
  // passed over.
  const std::vector<StoredCertificate>& Certificates() const { return certificates_; }
  // Deletes the certificate's file.
  void Remove(const StoredCertificate& certificate);

 private:
  std::vector<StoredCertificate> certificates_;
};

// The names of one certificate file; false when it holds no certificate.
bool ReadCertificateFile(const std::string& path, StoredCertificate& out);

}  // namespace initiator

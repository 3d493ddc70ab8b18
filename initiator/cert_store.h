// The user's personal certificate store: a folder of certificate files (PEM,
// one certificate or several, or DER), by default
// $XDG_DATA_HOME/velmora/certificados/My. Nothing on Linux fills it by itself;
// a card's certificate arrives as a file dropped there, and removing the
// certificate takes it out of its file (deleting a file left empty).
//
// The store carries the patient's identity, so only what the user owns is
// taken: the folder and each file found open to others are made owner-only
// (with a line in the message log); a folder of another user fails the read
// with 70, and another user's file, a link or anything but a regular file is
// passed over (never read, never deleted), as is a file over 1 MiB, each with
// a log line.
#pragma once

#include <string>
#include <vector>

namespace initiator {

struct StoredCertificate {
  std::string file;               // full path
  std::string der;                // the certificate itself, which Remove looks for in its file
  std::string subjectSimpleName;  // CN, else OU, else O, else e-mail address
  std::string issuerSimpleName;
  // The subject in the form the card settings' group and TIS marker are
  // written against: most specific part first, ", " between parts
  // ("CN=HOLDER NAME -TIS 0012345, O=..., C=ES").
  std::string subjectName;
};

// platform::DataHome() + "/velmora/certificados/My" ($XDG_DATA_HOME, else
// ~/.local/share; relative values ignored); "" when the account has no home.
std::string DefaultStoreFolder();

class CertificateStore {
 public:
  // Opens the store in `folder` (the default one when empty), creating the
  // folder owner-only when it is missing; a failure raises the runtime's
  // file error (70 for a folder this user does not own).
  void Open(const std::string& folder);
  // The certificates in file-name order, those of one file in their order
  // there; files that hold no certificate are passed over.
  const std::vector<StoredCertificate>& Certificates() const { return certificates_; }
  // Takes the certificate out of its file: the file is deleted when nothing
  // else is left in it, else rewritten without it.
  void Remove(const StoredCertificate& certificate);

 private:
  std::vector<StoredCertificate> certificates_;
};

// The certificates of one file (every one of a PEM file), in their order;
// empty when it holds none. The file is read as it stands: the store's
// ownership checks come before.
std::vector<StoredCertificate> ReadCertificateFile(const std::string& path);

}  // namespace initiator

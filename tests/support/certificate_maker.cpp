/*
 * Runs openssl to issue test certificates. Make gets the issuer from Ca, then creates a key and a
 * request and signs the request with the issuer's key. Ca creates an issuer on first use and
 * remembers its path without extension, so certificates with the same issuer name share one CA.
 */
#include "certificate_maker.h"

namespace testsupport {

std::string CertificateMaker::Ca(const std::string& issuer) {
  auto known = cas_.find(issuer);
  if (known != cas_.end()) return known->second;
  // The files are numbered ca0, ca1 and so on by the size of the map, which keeps the issuer name
  // out of the path.
  const std::string base = folder_ / ("ca" + std::to_string(cas_.size()));
  MustRun("openssl req -x509 -utf8 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " +
          ShellQuoted(base + ".key") + " -out " + ShellQuoted(base + ".pem") + " -subj " +
          ShellQuoted("/O=Test/CN=" + issuer));
  return cas_[issuer] = base;
}

std::string CertificateMaker::Make(const std::string& subject, const std::string& issuer, bool der) {
  const std::string ca = Ca(issuer);
  // The counter also serves as the serial number, so two certificates from one CA never share a
  // serial.
  const std::string base = folder_ / ("card" + std::to_string(++count_));
  MustRun("openssl req -new -utf8 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
          ShellQuoted(base + ".key") + " -out " + ShellQuoted(base + ".csr") + " -subj " + ShellQuoted(subject));
  MustRun("openssl x509 -req -days 2 -set_serial " + std::to_string(count_) + " -in " + ShellQuoted(base + ".csr") +
          " -CA " + ShellQuoted(ca + ".pem") + " -CAkey " + ShellQuoted(ca + ".key") + " -outform " +
          (der ? "DER" : "PEM") + " -out " + ShellQuoted(base + ".crt"));
  return base + ".crt";
}

}  // namespace testsupport

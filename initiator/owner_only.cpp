/*
 * Restricts a file through platform::MakeOwnerOnly and logs the outcomes that have something to
 * tell; the caller gets the outcome back in every case.
 */
#include "initiator/owner_only.h"

#include "common/log.h"

namespace initiator {

platform::OwnerOnly KeepOwnerOnly(const std::string& path) {
  if (path.empty()) return platform::OwnerOnly::Refused;
  const platform::OwnerOnly outcome = platform::MakeOwnerOnly(path);
  switch (outcome) {
    case platform::OwnerOnly::Tightened:
      common::objLog().Writeln("CInitiator: permisos abiertos a otros usuarios, restringidos al propietario: " + path);
      break;
    case platform::OwnerOnly::TightenedInPlace:
      common::objLog().Writeln(std::string("CInitiator: ") + platform::kTightenedInPlaceText + path);
      break;
    case platform::OwnerOnly::Refused:
      // Of the refusals only a symbolic link is logged; a missing file shows only in the returned
      // value.
      if (platform::IsSymbolicLink(path))
        common::objLog().Writeln("CInitiator: " + path + " es un enlace simbólico: no se escribe en él");
      break;
    case platform::OwnerOnly::Already: break;
  }
  return outcome;
}

}  // namespace initiator

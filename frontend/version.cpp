/*
 * Joins the three version constants into dotted text and gives two of them to VELMORA_PROGRAM.
 */
#include "frontend/version.h"

#include "platform/module.h"

VELMORA_PROGRAM("Dorvale", dorvale::kVersionMajor, dorvale::kVersionMinor)

namespace dorvale {

QString VersionLabel() {
  return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

}  // namespace dorvale

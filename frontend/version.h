// The program's version: 2.0, revision 0.
#pragma once

#include <QString>

namespace dorvale {

inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;

// Major, minor and revision in decimal, joined by ".": "2.0.0".
QString VersionLabel();

}  // namespace dorvale

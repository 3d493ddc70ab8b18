// fontconfig in this process, and what it writes for the user.
//
// fontconfig writes font caches into the first cache folder it may write: the
// first time a process loads it (for every font folder whose cache is out of
// date, the user's fonts folder after a font was added among them) and when a
// folder's cache is refreshed. The folders it makes on the way it makes 0755
// (~/.cache, ~/.cache/fontconfig) and its files it creates as the umask leaves
// them (0666 under umask 000); a cache others can write names the fonts the
// user's programs load. So the user's own cache folders (those fontconfig
// names under platform::CacheHome()) are made owner-only before fontconfig
// writes into them, and every cache file it wrote there is then given an
// owner-only copy in its place. A folder of the system's (/var/cache/fontconfig,
// which root's processes write) is not ours to change.
#pragma once

#include <string>

namespace barcode {

// Loads fontconfig's configuration and fonts for this process, once, the
// user's own cache folders made owner-only first. Every use of fontconfig in
// the writer comes after it.
void LoadFontConfig();

// Rebuilds the cache of a font folder for the user's other programs, the way
// LoadFontConfig keeps the user's caches.
void RefreshFontFolderCache(const std::string& folder);

}  // namespace barcode

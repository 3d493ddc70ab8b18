// What the audit writer's grow command writes, for the test that checks it.
#pragma once

#include <string>

namespace audittest {

// The i-th text: its number, then 10 to 209 dashes, a count that rises and
// falls from one write to the next, so that records shrink, grow within
// their room and grow past it.
inline std::string TextOf(long i) { return std::to_string(i) + ":" + std::string(10 + (i * 37) % 200, '-'); }

}  // namespace audittest

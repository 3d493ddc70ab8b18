#include "initiator/card_bm.h"

#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/system_errors.h"
#include "common/xml_text.h"
#include "initiator/argument.h"
#include "initiator/card_handler.h"
#include "initiator/card_text.h"

namespace initiator {

namespace {

constexpr const char* kName = "CCardBM.GetCardDataBM";
constexpr const char* kSource = "GetCardDataBM";
constexpr std::size_t kLongestHolder = 61;

// A reader typing through a keyboard layout with dead keys turns "^" and a
// capital vowel into one accented letter; this gives the separator back.
std::string RepairDeadKeys(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kRepairs[] = {
      {"\xC3\x82", "^A"}, {"\xC3\x8A", "^E"}, {"\xC3\x8E", "^I"}, {"\xC3\x94", "^O"}, {"\xC3\x9B", "^U"}};
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [accented, plain] : kRepairs) {
      if (text.substr(i, accented.size()) == accented) {
        out += plain;
        i += accented.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The text cut into characters, each kept as its UTF-8 bytes, so positions
// count characters as the reader typed them. A byte that does not start a
// valid sequence stays a character of its own, which HasControlCharacter refuses.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    for (std::size_t k = 1; k < length; ++k)
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// 1-based position of `c` after character `from`, 0 when absent.
std::size_t Find(const std::vector<std::string_view>& chars, std::string_view c, std::size_t from = 0) {
  for (std::size_t i = from; i < chars.size(); ++i)
    if (chars[i] == c) return i + 1;
  return 0;
}

// Characters `first` (1-based) to `first + count - 1`, fewer at the end.
std::string Mid(const std::vector<std::string_view>& chars, std::size_t first, std::size_t count) {
  std::string out;
  for (std::size_t i = first - 1; i < chars.size() && i < first - 1 + count; ++i) out += chars[i];
  return out;
}

// Every pair of blanks becomes one, in one pass from the left.
std::string JoinDoubleBlanks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

}  // namespace

const platform::ClassInfo& CCardBM::Class() const {
  static const auto info =
      platform::ClassInfo::Of<CCardBM>("CCardBM").Method("GetCardDataBM", &CCardBM::GetCardDataBM);
  return info;
}

bool CCardBM::GetCardDataBM(std::string strLecturaBM, platform::Variant& objArgument, platform::Variant& objError) {
  common::objTrace().Trace(true, kName, "False");
  std::shared_ptr<common::CErrorItem> item;
  bool result = false;
  bool traceOut = true;
  CardHandler(kName, item, [&] {
    item = objError.As<common::CErrorItem>();
    if (!item) platform::Raise(platform::err::kObjectVariableNotSet);
    item->Clear();
    const std::string text = RepairDeadKeys(strLecturaBM);
    const std::vector<std::string_view> chars = Characters(text);
    const std::size_t p1 = Find(chars, "^");
    const std::size_t p2 = p1 ? Find(chars, "^", p1) : 0;
    const std::size_t p3 = Find(chars, "?");
    if (p1 == 0 || p2 == 0) {
      traceOut = false;
      return;
    }
    if (!CardIniPresent()) common::RaiseSystemError(common::kErrIniMissing, kSource);
    const bool quitarCeros = ReadQuitarCeros();
    const std::shared_ptr<CArgument> argument = objArgument.As<CArgument>();
    if (!argument) platform::Raise(platform::err::kObjectVariableNotSet);

    const std::string rawTis = Mid(chars, p1 + 1, p2 - p1 - 1);
    if (HasControlCharacter(rawTis)) return;
    const std::string tis = ApplyQuitarCeros(rawTis, quitarCeros);
    if (p3 != 0 && p3 <= p2) {
      // The name would end before it starts.
      argument->SetTIS(tis);
      platform::Raise(platform::err::kInvalidProcedureCall);
    }
    const std::string holder =
        JoinDoubleBlanks(p3 != 0 ? Mid(chars, p2 + 1, p3 - p2 - 1) : Mid(chars, p2 + 1, kLongestHolder));
    if (HasControlCharacter(holder)) return;
    argument->SetTIS(tis);
    argument->SetTitularTarjeta(holder);
    argument->SetLector("B");
    result = true;
  });
  if (traceOut) common::objTrace().Trace(false, kName, common::BooleanText(result));
  return result;
}

}  // namespace initiator

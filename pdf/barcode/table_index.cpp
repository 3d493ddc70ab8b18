#include "pdf/barcode/table_index.h"

#include <map>

#include "pdf/barcode/cp1252.h"
#include "platform/error.h"

namespace barcode {
namespace {

constexpr std::int32_t kObjectNotSet = 91;

platform::Variant Position(std::int32_t position) { return platform::Variant(position); }

}  // namespace

Code128TableIndex::Code128TableIndex(std::shared_ptr<const colC128> table)
    : table_(std::move(table)), edits_(Code128TableEdits()) {
  byExactCode_.fill(-1);
  std::map<std::string, unsigned char, std::less<>> utf8ToAnsi;
  for (int c = 0; c < 256; ++c) utf8ToAnsi.emplace(Cp1252ToUtf8(std::string(1, static_cast<char>(c))), c);

  const std::int32_t count = table_->Count();
  entries_.reserve(static_cast<std::size_t>(count));
  for (std::int32_t position = 1; position <= count; ++position) {
    auto item = table_->Item(Position(position));
    if (!item) {
      entries_.emplace_back();
      continue;
    }
    entries_.push_back(Entry{item->Patrón(), item->Código()});
    const std::string& code = entries_.back()->code;
    const std::string ansi = Utf8ToCp1252(code);
    if (ansi.size() == 1) {
      Found& found = byAnsiCode_[static_cast<unsigned char>(ansi[0])];
      if (found.position == 0) found = {position, item->Valor()};
    }
    if (auto exact = utf8ToAnsi.find(code); exact != utf8ToAnsi.end() && byExactCode_[exact->second] < 0)
      byExactCode_[exact->second] = item->Valor();
  }
}

bool Code128TableIndex::Indexes(const colC128* table) const {
  return table == table_.get() && edits_ == Code128TableEdits();
}

int Code128TableIndex::FindCharacter(char c, int last) const {
  const Found& found = byAnsiCode_[static_cast<unsigned char>(c)];
  return found.position != 0 && found.position <= last + 1 ? found.value : -1;
}

const Code128TableIndex::Entry& Code128TableIndex::At(std::int32_t position) const {
  if (position < 1 || position > static_cast<std::int32_t>(entries_.size())) {
    table_->Item(Position(position));  // raises the collection's own error
    platform::Raise(platform::err::kSubscriptOutOfRange);
  }
  const auto& entry = entries_[static_cast<std::size_t>(position - 1)];
  if (!entry) platform::Raise(kObjectNotSet, "BarCode128");
  return *entry;
}

std::string Code128TableIndex::Pattern(int value) const { return At(value + 1).pattern; }

int Code128TableIndex::ValueOfCode(char c) const { return byExactCode_[static_cast<unsigned char>(c)]; }

std::string Code128TableIndex::CodeAt(std::int32_t position) const { return At(position).code; }

}  // namespace barcode

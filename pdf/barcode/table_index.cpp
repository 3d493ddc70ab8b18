/*
 * Copies a Code 128 table once into lookups by position and by Windows-1252 byte, which answer the
 * queries from then on. The table itself is asked again only to raise its error for a bad
 * position. Positions count from 1 and values from 0, so value 0 is read at position 1.
 */
#include "pdf/barcode/table_index.h"

#include "pdf/barcode/cp1252.h"
#include "platform/error.h"

namespace barcode {
namespace {

platform::Variant Position(std::int32_t position) { return platform::Variant(position); }

}  // namespace

// The edit count is taken before the pass, so an edit counted during it makes Indexes return
// false.
Code128TableIndex::Code128TableIndex(std::shared_ptr<const colC128> table)
    : table_(std::move(table)), edits_(Code128TableEdits()) {
  // Zero could be a real Valor, so absence needs -1.
  byExactCode_.fill(-1);
  const std::int32_t count = table_->Count();
  entries_.reserve(static_cast<std::size_t>(count));
  for (std::int32_t position = 1; position <= count; ++position) {
    auto item = table_->Item(Position(position));
    if (!item) {
      // The empty slot keeps later positions aligned; At raises only if this one is requested.
      entries_.emplace_back();
      continue;
    }
    entries_.push_back(Entry{item->Patron(), item->Codigo()});
    const std::string& code = entries_.back()->code;
    const std::string ansi = Utf8ToCp1252(code);
    if (ansi.size() != 1) continue;
    const auto c = static_cast<unsigned char>(ansi[0]);
    Found& found = byAnsiCode_[c];
    if (found.position == 0) found = {position, item->Valor()};
    // Exactly the character when it converts back to the same text: every byte
    // of the code page has a UTF-8 form of its own.
    if (byExactCode_[c] < 0 && Cp1252ToUtf8(ansi) == code) byExactCode_[c] = item->Valor();
  }
}

bool Code128TableIndex::Indexes(const colC128* table) const {
  return table == table_.get() && edits_ == Code128TableEdits();
}

int Code128TableIndex::FindCharacter(char c, int last) const {
  const Found& found = byAnsiCode_[static_cast<unsigned char>(c)];
  // With last = 94, positions 1 to 95 qualify. Keeping just the first match suffices, since later
  // duplicates lie further on.
  return found.position != 0 && found.position <= last + 1 ? found.value : -1;
}

const Code128TableIndex::Entry& Code128TableIndex::At(std::int32_t position) const {
  if (position < 1 || position > static_cast<std::int32_t>(entries_.size())) {
    table_->Item(Position(position));  // raises the collection's own error
    // Stops the out-of-range read below should Item return normally.
    platform::Raise(platform::err::kSubscriptOutOfRange);
  }
  const auto& entry = entries_[static_cast<std::size_t>(position - 1)];
  if (!entry) platform::Raise(platform::err::kObjectVariableNotSet, "BarCode128");
  return *entry;
}

std::string Code128TableIndex::Pattern(int value) const { return At(value + 1).pattern; }

int Code128TableIndex::ValueOfCode(char c) const { return byExactCode_[static_cast<unsigned char>(c)]; }

std::string Code128TableIndex::CodeAt(std::int32_t position) const { return At(position).code; }

}  // namespace barcode

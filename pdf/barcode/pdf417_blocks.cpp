// Cutting the text into blocks of one compaction mode. Short runs cost more in
// latches than they save, so the passes below fold them into their neighbours.
#include "pdf/barcode/pdf417_internal.h"

namespace barcode::pdf417 {
namespace {

int ClassOf(unsigned char c) {
  if (c >= '0' && c <= '9') return kNumeric;
  if (c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c <= 126)) return kText;
  return kByte;
}

std::vector<Block> RunsOfOneClass(std::string_view text) {
  std::vector<Block> blocks;
  for (char c : text) {
    int mode = ClassOf(static_cast<unsigned char>(c));
    if (!blocks.empty() && blocks.back().mode == mode)
      ++blocks.back().count;
    else
      blocks.push_back({mode, 1});
  }
  return blocks;
}

void MergeNeighbours(std::vector<Block>& blocks) {
  std::vector<Block> merged;
  for (const Block& b : blocks) {
    if (!merged.empty() && merged.back().mode == b.mode)
      merged.back().count += b.count;
    else
      merged.push_back(b);
  }
  blocks = std::move(merged);
}

// Digits pay off in numeric compaction only in longer runs. Blocks change in
// place, so each decision sees those made before it.
void FoldShortNumericBlocks(std::vector<Block>& blocks) {
  const std::size_t last = blocks.size() - 1;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block& b = blocks[i];
    if (b.mode != kNumeric) continue;
    if (i == 0) {
      if (blocks.size() < 2) continue;
      int next = blocks[1].mode;
      if (next == kText && b.count < 8)
        b.mode = kText;
      else if (next == kByte && b.count == 1)
        b.mode = kByte;
    } else if (i == last) {
      int before = blocks[i - 1].mode;
      if (before == kText && b.count < 7)
        b.mode = kText;
      else if (before == kByte && b.count == 1)
        b.mode = kByte;
    } else {
      int before = blocks[i - 1].mode;
      int next = blocks[i + 1].mode;
      if (before == kByte && next == kByte && b.count < 4)
        b.mode = kByte;
      else if (before == kText && next == kText && b.count < 8)
        b.mode = kText;
      else if (before == kText && next == kByte && b.count < 5)
        b.mode = kText;
    }
  }
}

// Short text between bytes is cheaper as bytes. The first block stays as it is.
void FoldShortTextBlocks(std::vector<Block>& blocks) {
  const std::size_t last = blocks.size() - 1;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    Block& b = blocks[i];
    if (b.mode != kText) continue;
    bool byteBefore = blocks[i - 1].mode == kByte;
    if (i == last) {
      if (byteBefore && b.count == 1) b.mode = kByte;
    } else {
      bool byteAfter = blocks[i + 1].mode == kByte;
      if (byteBefore && byteAfter && b.count < 5)
        b.mode = kByte;
      else if (byteBefore != byteAfter && b.count < 3)
        b.mode = kByte;
    }
  }
}

}  // namespace

std::vector<Block> SplitIntoBlocks(std::string_view text) {
  std::vector<Block> blocks = RunsOfOneClass(text);
  if (blocks.empty()) return blocks;
  FoldShortNumericBlocks(blocks);
  MergeNeighbours(blocks);
  FoldShortTextBlocks(blocks);
  MergeNeighbours(blocks);
  return blocks;
}

}  // namespace barcode::pdf417

/*
 * Sends the bytes of a document to a file or to memory blocks and keeps the offset from which
 * cross-reference entries are made. The writing methods end in Sink, which counts what it writes
 * or, while an object is held back, puts it aside uncounted. For a page the order is
 * WriteStreamKeyword, BeginPageContent, the content, EndPageContent, then FlushHeldBack; flushing
 * earlier would put other objects into the content stream. Close or Discard ends the output.
 */
#include "pdf/writer/output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "pdf/writer/encoding.h"
#include "platform/error.h"

namespace pdf {
namespace {

constexpr const char* kSource = "Interface";
// Below the allocator's threshold for mapping a block of its own.
constexpr std::size_t kMemoryBlock = 64 * 1024;

// Weak, so the thread's current document is not kept alive by it; Current gives nullptr once that
// document is gone.
thread_local std::weak_ptr<Output> tCurrent;

}  // namespace

std::shared_ptr<Output> Output::ToFile(const std::string& path) {
  std::shared_ptr<Output> out(new Output);
  try {
    // Owner-only, and a link at `path` is replaced, never written through:
    // the dispensing sheet carries the patient's card number and name.
    out->file_ = std::make_unique<platform::FileReplacement>(path, 0600);
  } catch (platform::Error& e) {
    e.Source = kSource;
    throw;
  }
  std::setvbuf(out->file_->Stream(), nullptr, _IOFBF, 1 << 16);
  return out;
}

std::shared_ptr<Output> Output::ToMemory() {
  std::shared_ptr<Output> out(new Output);
  out->memory_ = true;
  return out;
}

Output::~Output() = default;

void Output::Sink(const char* data, std::size_t size) {
  if (holding_) {
    heldBack_.append(data, size);
    return;
  }
  if (closed_) platform::Raise(platform::err::kInvalidProcedureCall, kSource, "El documento PDF ya está cerrado");
  // Checked before anything is written, since CurrentOffset and the cross-reference entries hold
  // 32-bit offsets.
  if (offset_ + static_cast<std::int64_t>(size) > std::numeric_limits<std::int32_t>::max())
    platform::Raise(platform::err::kOverflow, kSource);
  if (file_) {
    if (std::fwrite(data, 1, size, file_->Stream()) != size) platform::RaiseErrno(errno, kSource);
  } else {
    while (size > 0) {
      // A block is reserved in full and filled to the end: 100000 bytes into an empty document
      // make blocks of 65536 and 34464.
      if (blocks_.empty() || blocks_.back().size() == kMemoryBlock) blocks_.emplace_back().reserve(kMemoryBlock);
      std::string& block = blocks_.back();
      const std::size_t take = std::min(size, kMemoryBlock - block.size());
      block.append(data, take);
      data += take;
      size -= take;
      offset_ += static_cast<std::int64_t>(take);
    }
    return;
  }
  offset_ += static_cast<std::int64_t>(size);
}

std::string Output::Buffer() const {
  std::string bytes;
  for (const std::string& block : blocks_) bytes += block;
  return bytes;
}

std::vector<std::uint8_t> Output::Bytes() const {
  std::size_t size = 0;
  for (const std::string& block : blocks_) size += block.size();
  std::vector<std::uint8_t> bytes(size);
  std::size_t at = 0;
  for (const std::string& block : blocks_) {
    std::memcpy(bytes.data() + at, block.data(), block.size());
    at += block.size();
  }
  return bytes;
}

void Output::Write(std::string_view text, bool newLine) { WriteAnsi(ToAnsi(text), newLine); }

void Output::WriteAnsi(std::string_view bytes, bool newLine) {
  Sink(bytes.data(), bytes.size());
  if (newLine) Sink("\r", 1);
}

void Output::WriteBytes(std::span<const std::uint8_t> bytes) {
  Sink(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Output::WriteStreamKeyword() { Sink("stream\r\n", 8); }

std::int16_t Output::NextObjectNumber() {
  if (counter_ == std::numeric_limits<std::int16_t>::max()) platform::Raise(platform::err::kOverflow, kSource);
  std::int16_t next = static_cast<std::int16_t>(counter_ + 1);
  // From a fresh document the numbers run 1, 5, 6, 7.
  if (next >= 2 && next <= 4) next = 5;
  counter_ = next;
  return next;
}

void Output::BeginObject(std::int16_t number) {
  if (pageOpen_) {
    holding_ = true;
    // The size of heldBack_ is where the object will start within the held bytes; FlushHeldBack
    // turns it into an offset in the document.
    heldObjects_.emplace_back(number, heldBack_.size());
    return;
  }
  objetos_.Add(number, CurrentOffset());
}

void Output::EndObject() { holding_ = false; }

void Output::BeginPageContent() {
  pageOpen_ = true;
  streamStart_ = offset_;
}

// Bytes held back meanwhile did not advance offset_, so they are not part of the length.
std::int32_t Output::EndPageContent() {
  pageOpen_ = false;
  return static_cast<std::int32_t>(offset_ - streamStart_);
}

void Output::FlushHeldBack() {
  if (heldObjects_.empty()) return;
  std::string bytes = std::move(heldBack_);
  auto objects = std::move(heldObjects_);
  heldBack_.clear();
  heldObjects_.clear();
  // Entries are registered before Sink advances offset_: with 5000 bytes written, an object at
  // position 120 gets offset 5120.
  for (const auto& [number, position] : objects)
    objetos_.Add(number, static_cast<std::int32_t>(offset_ + static_cast<std::int64_t>(position)));
  Sink(bytes.data(), bytes.size());
}

std::shared_ptr<Output> Output::Current() { return tCurrent.lock(); }

void Output::SetCurrent(const std::shared_ptr<Output>& output) { tCurrent = output; }

void Output::ClearCurrent(const Output* output) {
  auto current = tCurrent.lock();
  // Another live document's registration is left alone; an expired one is cleared as well.
  if (!current || current.get() == output) tCurrent.reset();
}

void Output::Close() {
  if (closed_) return;
  // Set before the commit, so a repeated Close does nothing even after a failed one; the local
  // `file` is released on either path.
  closed_ = true;
  if (file_) {
    const auto file = std::move(file_);
    try {
      file->Commit();
    } catch (platform::Error& e) {
      e.Source = kSource;
      throw;
    }
  }
}

void Output::Discard() {
  closed_ = true;
  file_.reset();
}

}  // namespace pdf

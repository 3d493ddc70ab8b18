// The output state of one document: every byte of a PDF goes through Write,
// which counts it, so the cross-reference offsets are always those of the file.
//
// Each document owns its state, so two writers on one thread never disturb
// each other. Objects begun while a page's content stream is open are held
// back and written right after that page ends, so they never land inside the
// content and never take the number promised to the page's length object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer/object_lists.h"
#include "platform/file_replacement.h"

namespace pdf {

class Output {
 public:
  // Into a file, which replaces the one at `path` only when Close completes
  // it: until then the previous file stays as it was, whatever happens to the
  // process. Raises the runtime's file errors (70 permission, 76 no folder...).
  static std::shared_ptr<Output> ToFile(const std::string& path);
  static std::shared_ptr<Output> ToMemory();
  ~Output();  // a file never closed is dropped: nothing of it stays
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // WriteOutput: UTF-8 text as Windows-1252 bytes, then a CR when `newLine`.
  void Write(std::string_view text, bool newLine = true);
  // Text already in single bytes (hexadecimal strings, converted texts).
  void WriteAnsi(std::string_view bytes, bool newLine = true);
  // Raw data (image samples): no conversion, still counted.
  void WriteBytes(std::span<const std::uint8_t> bytes);
  // The "stream" line, the one line that ends with CR LF.
  void WriteStreamKeyword();

  // Bytes written so far: the offset of the next line.
  std::int32_t CurrentOffset() const { return static_cast<std::int32_t>(offset_); }
  // The next object number, counting from 1 and skipping the fixed 2, 3 and 4.
  std::int16_t NextObjectNumber();
  std::int16_t ObjectCounter() const { return counter_; }
  const cObjetos& Objetos() const { return objetos_; }

  // Registers `number` at the offset of its first line. While a page's content
  // stream is open, everything up to EndObject is held back.
  void BeginObject(std::int16_t number);
  void EndObject();

  // The open page's content stream: begins after its "stream" line.
  void BeginPageContent();
  bool PageOpen() const { return pageOpen_; }
  // Ends the content and returns its length in bytes.
  std::int32_t EndPageContent();
  // Writes the objects held back while the page was open.
  void FlushHeldBack();

  std::int16_t PageHeight() const { return pageHeight_; }
  std::int16_t PageWidth() const { return pageWidth_; }
  void SetPageSize(std::int16_t width, std::int16_t height) {
    pageWidth_ = width;
    pageHeight_ = height;
  }

  bool MemoryMode() const { return memory_; }
  // What a document written into memory holds so far.
  std::string Buffer() const;
  std::vector<std::uint8_t> Bytes() const;
  // Ends the output; a file is completed and put in place (its errors are
  // raised, and then nothing of it stays).
  void Close();
  // Ends the output without completing it: a file is dropped.
  void Discard();
  bool Closed() const { return closed_; }

  // The document the thread started last and has not ended: where a font
  // writes when nothing else names its document.
  static std::shared_ptr<Output> Current();
  static void SetCurrent(const std::shared_ptr<Output>& output);
  static void ClearCurrent(const Output* output);  // only when it is the current one

 private:
  Output() = default;
  void Sink(const char* data, std::size_t size);

  std::int64_t offset_ = 0;
  std::int16_t counter_ = 0;
  cObjetos objetos_;
  bool memory_ = false;
  // A document in memory grows in blocks of a fixed size, never moved once
  // written: a growing single buffer would copy itself and take fresh pages
  // at every doubling, where these blocks come back from the heap document
  // after document.
  std::vector<std::string> blocks_;
  std::unique_ptr<platform::FileReplacement> file_;
  bool closed_ = false;

  bool pageOpen_ = false;
  std::int64_t streamStart_ = 0;
  std::int16_t pageHeight_ = 0;
  std::int16_t pageWidth_ = 0;

  bool holding_ = false;
  std::string heldBack_;
  std::vector<std::pair<std::int16_t, std::size_t>> heldObjects_;  // number, position in heldBack_
};

// Brackets the writing of one object; ends it also when an error leaves early.
class ObjectScope {
 public:
  ObjectScope(Output& out, std::int16_t number) : out_(out) { out_.BeginObject(number); }
  ~ObjectScope() { out_.EndObject(); }
  ObjectScope(const ObjectScope&) = delete;
  ObjectScope& operator=(const ObjectScope&) = delete;

 private:
  Output& out_;
};

// A document that its font list writes into; shared by the list and its fonts.
struct DocumentLink {
  std::weak_ptr<Output> output;
};

}  // namespace pdf

// cPDF: reusable blocks, form objects whose content is the text of a file of
// page operators, written once and placed on any page.
#include "pdf/writer/cpdf.h"
#include "pdf/writer/encoding.h"
#include "pdf/writer/numbers.h"
#include "pdf/writer/output.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pdf {
namespace {

// The whole file, byte for byte, with its own line ends. Only a regular file
// of a bounded size: a pipe would wait for ever and a device never end.
std::string ReadTextFile(const std::string& path) {
  std::string text;
  try {
    text = platform::ReadRegularFile(path, kMaxBlockFileBytes);
  } catch (platform::Error& e) {
    e.Source = "Interface";
    throw;
  }
  if (text.empty()) platform::Raise(platform::err::kInputPastEndOfFile, "Interface");
  return text;
}

}  // namespace

void cPDF::CreaBloque(const std::string& Name, const std::string& Archivo) {
  Output& out = Doc();
  if (!bloques_) platform::Raise(platform::err::kObjectVariableNotSet, "Interface");
  // Read before anything is written: a file that cannot be read leaves the
  // document whole.
  blockText_ = ReadTextFile(Archivo);
  const std::int16_t n = out.NextObjectNumber();
  {
    ObjectScope scope(out, n);
    out.Write(Whole(n) + " 0 obj");
    out.Write("<<");
    out.Write("/Type /XObject");
    out.Write("/Subtype /Form");
    out.Write("/FormType 1");
    out.Write("/BBox [0 0 595.2 842]");
    out.Write("/Matrix [1 0 0 1 0 0]");
    out.Write("/Name " + PdfName(Name));
    out.Write("/ColorSpace /DeviceRGB");
    out.Write("/Length " + Whole(n + 1) + " 0 R");
    out.Write(">>");
    out.WriteStreamKeyword();
    out.WriteAnsi(blockText_);
    out.Write("endstream");
    out.Write("endobj");
  }
  const std::int16_t length = out.NextObjectNumber();
  {
    ObjectScope scope(out, length);
    out.Write(Whole(length) + " 0 obj");
    out.Write(Whole(static_cast<std::int64_t>(blockText_.size()) + 1));
    out.Write("endobj");
  }
  auto record = bloques_->Add();
  record->SetpdfObj(n);
  record->SetOffSet(out.CurrentOffset());
  record->SetName(Name);
}

platform::Variant cPDF::WBloque(const std::string& Name) {
  Line(PdfName(Name) + " Do");
  return {};
}

}  // namespace pdf

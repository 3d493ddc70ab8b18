// cPDF: loading images as image objects and placing them on the page.
#include <cmath>
#include <filesystem>

#include "pdf/writer/cpdf.h"
#include "pdf/writer/encoding.h"
#include "pdf/writer/numbers.h"
#include "pdf/writer/output.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pdf {

void cPDF::LoadImageFromFile(const std::string& FileName, const std::string& Name, std::optional<bool> GrayScale,
                             std::optional<bool> Zipped) {
  // The runtime's directory search: nothing happens for a name it does not
  // find, a folder, or a hidden or system file. Anything else it lists (a
  // pipe, a device) is refused by the reading, never waited on.
  std::error_code ec;
  // With ec given, status does not throw; a path it cannot examine yields another file type,
  // passes the test below and is left for LoadPictureFile to deal with.
  const auto kind = std::filesystem::status(FileName, ec).type();
  const bool unlisted = platform::FileExists(FileName) && !platform::ListedFile(FileName);
  if (FileName.empty() || kind == std::filesystem::file_type::not_found ||
      kind == std::filesystem::file_type::directory || unlisted)
    return;
  AddImage(LoadPictureFile(FileName), Name, GrayScale.value_or(false), Zipped.value_or(false));
}

void cPDF::LoadImage(const Picture& Image, const std::string& Name, bool GrayScale, bool Zipped) {
  AddImage(Image, Name, GrayScale, Zipped);
}

void cPDF::LoadImage(const platform::Variant& Image, const std::string& Name, std::optional<bool> GrayScale,
                     std::optional<bool> Zipped) {
  // A value that is not an object is taken as the picture's bytes directly. An object reference
  // that is empty raises before anything is written.
  platform::Variant picture = Image;
  if (Image.IsObject()) {
    // A control hands over its picture through its default member.
    platform::ObjectRef control = Image.ToObject();
    if (!control) platform::Raise(platform::err::kObjectVariableNotSet);
    picture = control->Get("");
  }
  AddImage(DecodePicture(picture.ToBytes()), Name, GrayScale.value_or(false), Zipped.value_or(false));
}

void cPDF::AddImage(const Picture& image, const std::string& name, bool grayScale, bool zipped) {
  Output& out = Doc();
  // The conversion comes before an object number is taken, so a picture that fails to convert
  // leaves no unused number and no half-written object.
  std::vector<std::uint8_t> data = BitmapToRGB(image, grayScale, zipped);
  std::int16_t n = out.NextObjectNumber();
  {
    ObjectScope scope(out, n);
    out.Write(Whole(n) + " 0 obj");
    out.Write("<<");
    out.Write("/Type /XObject");
    out.Write("/Subtype /Image");
    out.Write("/Name " + PdfName(name));
    out.Write("/BitsPerComponent 8");
    // The colour space stays RGB even for grey output, so the data must hold three bytes for each
    // pixel: 10 by 10 pixels unpacked are 300 bytes.
    out.Write("/ColorSpace /DeviceRGB");
    // The filter has to agree with the zipped flag passed to BitmapToRGB above, or a reader would
    // decode the data wrongly.
    out.Write(zipped ? "/Filter /FlateDecode" : "/Filter []");
    out.Write("/Width " + Whole(image.width));
    out.Write("/Height " + Whole(image.height));
    // The length covers the image bytes alone, packed if zipped; the empty Write after them is not
    // counted.
    out.Write("/Length " + Whole(static_cast<std::int64_t>(data.size())));
    out.Write(">>");
    out.WriteStreamKeyword();
    out.WriteBytes(data);
    out.Write("");
    out.Write("endstream");
    out.Write("endobj");
  }
  auto entry = imagenes_->Add();
  entry->SetpdfObj(n);
  entry->SetOffSet(out.CurrentOffset());
  // WImage refers to the image by name and builds it with the same PdfName, so the same text must
  // be given in both places.
  entry->SetName(name);
}

void cPDF::WImage(std::int32_t Top, std::int32_t Left, std::int32_t Height, std::int32_t Width,
                  const std::string& ImageName, std::optional<double> rotation) {
  const double Rotation = rotation.value_or(0);
  std::int16_t y = platform::ToInteger(static_cast<double>(PageHeight()) - Top);
  Line("q");
  // Each cm applies ahead of those written before it, so the image's unit square is first scaled,
  // then rotated, then moved. Scaling written before rotation would skew a turned image. The
  // square grows up and to the right from Left, y.
  Line("1 0 0 1 " + Whole(Left) + " " + Whole(y) + " cm");
  if (Rotation != 0) {
    double a = Rotation * 3.1415 / 180;
    Line(Fixed(std::cos(a), 4) + " " + Fixed(std::sin(a), 4) + " " + Fixed(-std::sin(a), 4) + " " +
         Fixed(std::cos(a), 4) + " 0 0 cm ");
  }
  Line(Whole(Width) + " 0 0 " + Whole(Height) + " 0 0  cm");
  Line(PdfName(ImageName) + " Do");
  Line("Q");
}

}  // namespace pdf

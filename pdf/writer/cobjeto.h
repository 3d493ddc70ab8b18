// One record of the writer's lists: a cross-reference entry, a page, an image
// or a block.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation.h"

namespace pdf {

class cObjeto : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::int16_t pdfObj() const { return pdfObj_; }
  void SetpdfObj(std::int16_t v) { pdfObj_ = v; }
  std::int32_t OffSet() const { return offSet_; }
  void SetOffSet(std::int32_t v) { offSet_ = v; }
  const std::string& Name() const { return name_; }
  void SetName(std::string v) { name_ = std::move(v); }
  std::int16_t Height() const { return height_; }
  void SetHeight(std::int16_t v) { height_ = v; }
  std::int16_t Width() const { return width_; }
  void SetWidth(std::int16_t v) { width_ = v; }

 private:
  std::int16_t pdfObj_ = 0;
  std::int32_t offSet_ = 0;
  std::string name_;
  std::int16_t height_ = 0;
  std::int16_t width_ = 0;
};

}  // namespace pdf

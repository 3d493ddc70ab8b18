// One error as callers read it from a module's `Errores`.
#pragma once

#include <string>

#include "platform/automation.h"

namespace common {

class CErrorItem : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::int32_t Number() const { return number_; }
  void SetNumber(std::int32_t v) { number_ = v; }
  std::string Description() const { return description_; }
  void SetDescription(std::string v) { description_ = std::move(v); }
  std::string HelpContext() const { return helpContext_; }
  void SetHelpContext(std::string v) { helpContext_ = std::move(v); }
  std::string HelpFile() const { return helpFile_; }
  void SetHelpFile(std::string v) { helpFile_ = std::move(v); }
  std::string Source() const { return source_; }
  void SetSource(std::string v) { source_ = std::move(v); }

  // Back to no error (the card readers reuse their error argument).
  void Clear();
  // The five fields of a handled error. The runtime names the module as the
  // source of its own errors, which carry none.
  void CopyFrom(const platform::Error& error);

 private:
  std::int32_t number_ = 0;
  std::string description_, helpContext_, helpFile_, source_;
};

}  // namespace common

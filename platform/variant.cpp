#include "platform/variant.h"

#include <cmath>

#include "platform/automation.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/text.h"

namespace platform {

void RaiseTypeMismatch() { Raise(err::kTypeMismatch); }

namespace {
[[noreturn]] void RaiseNull() { Raise(err::kInvalidUseOfNull); }

// Boolean texts the runtime accepts besides numbers.
std::optional<bool> ParseBoolText(std::string_view s) {
  auto equals = [&](std::string_view word) { return text::EqualNoCase(s, word); };
  if (equals("true") || equals("verdadero")) return true;
  if (equals("false") || equals("falso")) return false;
  return std::nullopt;
}
}  // namespace

bool Variant::IsNumeric() const {
  switch (Type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double: return true;
    case VarType::String: return platform::IsNumeric(std::get<std::string>(value_));
    default: return false;
  }
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: RaiseNull();
    // True counts as -1, not 1, and the text "true" further down follows the same rule.
    case VarType::Boolean: return std::get<bool>(value_) ? -1 : 0;
    case VarType::Integer: return std::get<std::int16_t>(value_);
    case VarType::Long: return std::get<std::int32_t>(value_);
    case VarType::Double: return std::get<double>(value_);
    case VarType::Date: return std::get<DateValue>(value_).serial;
    case VarType::String: {
      const auto& s = std::get<std::string>(value_);
      // Numbers are tried before the Boolean words; text that is neither is a type mismatch.
      if (auto number = ParseNumber(s)) return *number;
      if (auto flag = ParseBoolText(s)) return *flag ? -1 : 0;
      RaiseTypeMismatch();
    }
    default: RaiseTypeMismatch();
  }
}

bool Variant::ToBool() const {
  if (Type() == VarType::Boolean) return std::get<bool>(value_);
  return ToDouble() != 0;
}

std::int16_t Variant::ToInteger() const {
  if (Type() == VarType::Integer) return std::get<std::int16_t>(value_);
  // A Long passes through double without loss, since a double holds every 32-bit integer exactly.
  return platform::ToInteger(ToDouble());
}

std::int32_t Variant::ToLong() const {
  if (Type() == VarType::Long) return std::get<std::int32_t>(value_);
  return platform::ToLong(ToDouble());
}

double Variant::ToDate() const {
  switch (Type()) {
    case VarType::Date: return std::get<DateValue>(value_).serial;
    case VarType::String: {
      const auto& s = std::get<std::string>(value_);
      if (auto date = ParseDate(s)) return *date;
      RaiseTypeMismatch();
    }
    default: {
      const double serial = ToDouble();
      // Serials that come from other types are checked here, while a held Date is returned as it
      // stands.
      CheckDateRange(serial);
      return serial;
    }
  }
}

std::string Variant::ToString() const {
  switch (Type()) {
    case VarType::Empty: return {};
    case VarType::Null: RaiseNull();
    case VarType::Boolean: return std::get<bool>(value_) ? "True" : "False";
    case VarType::Integer: return std::to_string(std::get<std::int16_t>(value_));
    case VarType::Long: return std::to_string(std::get<std::int32_t>(value_));
    case VarType::Double: return NumberToText(std::get<double>(value_));
    case VarType::String: return std::get<std::string>(value_);
    case VarType::Date: {
      double serial = std::get<DateValue>(value_).serial;
      // The whole part of a serial counts days and the fraction is the time of day. 1.5 has both;
      // 0.25 has only a time and gives 06:00:00; 0 has neither and is written as a date. trunc
      // rounds towards zero, so -0.25 also counts as a time alone.
      bool hasTime = serial != std::trunc(serial);
      bool hasDay = std::trunc(serial) != 0;
      if (hasDay && hasTime) return FormatDate(serial, "dd/mm/yyyy hh:nn:ss");
      if (hasTime) return FormatDate(serial, "hh:nn:ss");
      return FormatDate(serial, "dd/mm/yyyy");
    }
    default: RaiseTypeMismatch();
  }
}

const std::vector<Variant>& Variant::ToArray() const {
  if (Type() != VarType::Array) RaiseTypeMismatch();
  // The reference points into shared storage and is valid only while this Variant or another owner
  // keeps the vector alive.
  return *std::get<std::shared_ptr<const std::vector<Variant>>>(value_);
}

const std::vector<std::uint8_t>& Variant::ToBytes() const {
  if (Type() != VarType::ByteArray) RaiseTypeMismatch();
  return *std::get<std::shared_ptr<const std::vector<std::uint8_t>>>(value_);
}

ObjectRef Variant::ToObject() const {
  switch (Type()) {
    case VarType::Object: return std::get<ObjectRef>(value_);
    // Empty becomes a null reference, so callers must test the result; Null, like the remaining
    // types, raises.
    case VarType::Empty: return nullptr;
    default: Raise(err::kObjectRequired);
  }
}

}  // namespace platform

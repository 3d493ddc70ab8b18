// The value that crosses every late-bound call: the runtime's Variant.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Object;
using ObjectRef = std::shared_ptr<Object>;

enum class VarType { Empty, Null, Boolean, Integer, Long, Double, String, Date, Object, Missing, Array, ByteArray };

// Tags for the two values that have no C++ type of their own.
struct NullValue {};
struct MissingValue {};  // an optional argument that was left out (not Empty)
struct DateValue {
  double serial;  // days since 1899-12-30, the fraction is the time
};
inline bool operator==(NullValue, NullValue) { return true; }
inline bool operator==(MissingValue, MissingValue) { return true; }
inline bool operator==(DateValue a, DateValue b) { return a.serial == b.serial; }

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(NullValue) : value_(NullValue{}) {}
  Variant(MissingValue) : value_(MissingValue{}) {}
  Variant(bool v) : value_(v) {}
  Variant(std::int16_t v) : value_(v) {}
  Variant(std::int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(DateValue v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(std::string_view v) : value_(std::string(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(ObjectRef v) : value_(std::move(v)) {}
  // Arrays are values: a copy of the Variant shares them, nobody changes them.
  Variant(std::vector<Variant> items)
      : value_(std::make_shared<const std::vector<Variant>>(std::move(items))) {}
  Variant(std::vector<std::uint8_t> bytes)
      : value_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  template <class T>
    requires std::is_base_of_v<Object, T>
  Variant(std::shared_ptr<T> v) : value_(ObjectRef(std::move(v))) {}

  static Variant Null() { return Variant(NullValue{}); }
  static Variant Missing() { return Variant(MissingValue{}); }
  static Variant Date(double serial) { return Variant(DateValue{serial}); }

  VarType Type() const { return static_cast<VarType>(value_.index()); }
  bool IsEmpty() const { return Type() == VarType::Empty; }
  bool IsNull() const { return Type() == VarType::Null; }
  bool IsMissing() const { return Type() == VarType::Missing; }
  bool IsObject() const { return Type() == VarType::Object; }
  bool IsNumeric() const;  // the runtime's numeric test of the value

  // Conversions by the runtime's rules: 13 type mismatch, 6 overflow, 94 Null.
  bool ToBool() const;
  std::int16_t ToInteger() const;
  std::int32_t ToLong() const;
  double ToDouble() const;
  double ToDate() const;
  std::string ToString() const;  // Empty gives ""
  ObjectRef ToObject() const;    // Nothing (an empty handle) for Empty; 424 for a non-object
  const std::vector<Variant>& ToArray() const;       // 13 unless an array of Variants
  const std::vector<std::uint8_t>& ToBytes() const;  // 13 unless a byte array

  template <class T>
  std::shared_ptr<T> As() const;  // the object as T; 13 when it is another class

  friend bool operator==(const Variant& a, const Variant& b) = default;

 private:
  std::variant<std::monostate, NullValue, bool, std::int16_t, std::int32_t, double, std::string, DateValue,
               ObjectRef, MissingValue, std::shared_ptr<const std::vector<Variant>>,
               std::shared_ptr<const std::vector<std::uint8_t>>>
      value_;
};

[[noreturn]] void RaiseTypeMismatch();

template <class T>
std::shared_ptr<T> Variant::As() const {
  ObjectRef object = ToObject();
  if (!object) return nullptr;
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) RaiseTypeMismatch();
  return typed;
}

}  // namespace platform

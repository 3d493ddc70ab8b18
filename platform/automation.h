// Late binding: objects that callers create by ProgID and call by member name.
//
// A published class derives from Object and describes its members once in a
// ClassInfo table; Invoke finds a member by name (letter case ignored),
// converts the arguments by the runtime's rules and calls the C++ member.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/error.h"
#include "platform/variant.h"

namespace platform {

enum class CallKind { Method, Get, Put };

class ClassInfo;

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  virtual const ClassInfo& Class() const = 0;

  // Calls a member by name ("" for the default member). ByRef arguments are
  // updated in `args`.
  // Errors: 438 unknown member, 449 missing argument, 450 wrong count, 13, 6;
  // memory running out anywhere under the member is 7.
  Variant Invoke(std::string_view member, CallKind kind, std::span<Variant> args);

  // Conveniences for C++ callers.
  template <class... A>
  Variant Call(std::string_view member, A&&... args) {
    Variant list[] = {Variant(std::forward<A>(args))..., Variant()};
    return Invoke(member, CallKind::Method, std::span<Variant>(list, sizeof...(A)));
  }
  template <class... A>
  Variant Get(std::string_view member, A&&... args) {
    Variant list[] = {Variant(std::forward<A>(args))..., Variant()};
    return Invoke(member, CallKind::Get, std::span<Variant>(list, sizeof...(A)));
  }
  void Put(std::string_view member, Variant value) {
    Invoke(member, CallKind::Put, std::span<Variant>(&value, 1));
  }

  // Events: a sink hears every event the object raises, by name.
  using EventSink = std::function<void(std::string_view event, std::span<Variant> args)>;
  int Advise(EventSink sink);
  void Unadvise(int cookie);

 protected:
  // Raising an event with no sink does nothing.
  void RaiseEvent(std::string_view event, std::vector<Variant> args = {});

 private:
  std::vector<std::pair<int, EventSink>> sinks_;
  int nextCookie_ = 1;
};

// Names compare without regard to letter case (ASCII).
bool NamesEqual(std::string_view a, std::string_view b);

namespace binding {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSharedObject : std::false_type {};
template <class T>
struct IsSharedObject<std::shared_ptr<T>> : std::is_base_of<Object, T> {};

// One argument converted to the C++ parameter type.
template <class P>
decltype(auto) FromVariant(Variant& arg) {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<T, Variant*>) {
    return arg.IsMissing() ? nullptr : &arg;  // an optional ByRef argument
  } else if constexpr (std::is_same_v<T, Variant>) {
    if (arg.IsMissing()) Raise(err::kArgumentNotOptional);
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
      return static_cast<Variant&>(arg);  // ByRef
    else
      return Variant(arg);
  } else if constexpr (IsOptional<T>::value) {
    using Inner = typename T::value_type;
    if (arg.IsMissing()) return T{};
    return T{FromVariant<Inner>(arg)};
  } else {
    if (arg.IsMissing()) Raise(err::kArgumentNotOptional);
    if constexpr (std::is_same_v<T, bool>) return arg.ToBool();
    else if constexpr (std::is_same_v<T, std::int16_t>) return arg.ToInteger();
    else if constexpr (std::is_same_v<T, std::int32_t>) return arg.ToLong();
    else if constexpr (std::is_same_v<T, double>) return arg.ToDouble();
    else if constexpr (std::is_same_v<T, DateValue>) return DateValue{arg.ToDate()};
    else if constexpr (std::is_same_v<T, std::string>) return arg.ToString();
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(arg.ToLong());
    else if constexpr (std::is_same_v<T, ObjectRef>) return arg.ToObject();
    else if constexpr (std::is_same_v<T, std::vector<Variant>>) return arg.ToArray();
    else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) return arg.ToBytes();
    else if constexpr (IsSharedObject<T>::value) return arg.template As<typename T::element_type>();
    else static_assert(sizeof(T) == 0, "parameter type cannot be bound");
  }
}

template <class R>
Variant ToVariant(R&& value) {
  using T = std::remove_cvref_t<R>;
  if constexpr (std::is_enum_v<T>) return Variant(static_cast<std::int32_t>(value));
  else return Variant(std::forward<R>(value));
}

// Optional parameters are std::optional<T> (nullopt when the caller left them
// out) or Variant* for an optional ByRef argument (nullptr when left out).
template <class P>
constexpr bool kIsOptionalParam =
    IsOptional<std::remove_cvref_t<P>>::value || std::is_same_v<std::remove_cvref_t<P>, Variant*>;

template <class... P>
constexpr std::size_t RequiredCount() {
  std::size_t count = 0, index = 0;
  ((++index, count = kIsOptionalParam<P> ? count : index), ...);
  return count;
}

template <class C, class R, class... P, class F>
Variant CallBound(Object& self, std::span<Variant> args, F fn) {
  if (args.size() > sizeof...(P)) Raise(err::kWrongArgumentCount);
  if (args.size() < RequiredCount<P...>()) Raise(err::kArgumentNotOptional);
  std::vector<Variant> padded;
  std::span<Variant> use = args;
  if (args.size() < sizeof...(P)) {
    padded.assign(args.begin(), args.end());
    padded.resize(sizeof...(P), Variant::Missing());
    use = padded;
  }
  C& target = dynamic_cast<C&>(self);
  auto invoke = [&]<std::size_t... I>(std::index_sequence<I...>) -> Variant {
    if constexpr (std::is_void_v<R>) {
      (target.*fn)(FromVariant<P>(use[I])...);
      return Variant();
    } else {
      return ToVariant((target.*fn)(FromVariant<P>(use[I])...));
    }
  };
  Variant result = invoke(std::index_sequence_for<P...>{});
  if (!padded.empty())  // ByRef updates of the arguments that were given
    for (std::size_t i = 0; i < args.size(); ++i) args[i] = padded[i];
  return result;
}

template <class F>
struct MemberTraits;
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...)> {
  static Variant Call(Object& self, std::span<Variant> args, R (C::*fn)(P...)) {
    return CallBound<C, R, P...>(self, args, fn);
  }
};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) const> {
  static Variant Call(Object& self, std::span<Variant> args, R (C::*fn)(P...) const) {
    return CallBound<C, R, P...>(self, args, fn);
  }
};

}  // namespace binding

struct Member {
  std::string name;
  CallKind kind;
  std::function<Variant(Object&, std::span<Variant>)> call;
};

class ClassInfo {
 public:
  template <class T>
  static ClassInfo Of(std::string name) {
    ClassInfo info;
    info.name_ = std::move(name);
    return info;
  }

  template <class F>
  ClassInfo& Method(std::string name, F fn) {
    return Add(std::move(name), CallKind::Method, fn);
  }
  template <class F>
  ClassInfo& Get(std::string name, F getter) {
    return Add(std::move(name), CallKind::Get, getter);
  }
  template <class F>
  ClassInfo& Put(std::string name, F setter) {
    return Add(std::move(name), CallKind::Put, setter);
  }
  template <class G, class S>
  ClassInfo& Property(std::string name, G getter, S setter) {
    Add(name, CallKind::Get, getter);
    return Add(std::move(name), CallKind::Put, setter);
  }
  // The member a call without a name reaches (obj(1) for obj.Item(1)).
  ClassInfo& Default(std::string name) {
    default_ = std::move(name);
    return *this;
  }
  ClassInfo& Event(std::string name) {
    events_.push_back(std::move(name));
    return *this;
  }
  // Takes every member and event of a base class's table.
  ClassInfo& Inherit(const ClassInfo& base);

  const std::string& Name() const { return name_; }
  const std::string& DefaultMember() const { return default_; }
  // A get finds a method too and a method finds a get, as late binding does.
  const Member* Find(std::string_view name, CallKind kind) const;
  bool HasMember(std::string_view name) const;
  // The members in the order the class declares them (what an ordinal counts).
  const std::vector<Member>& Members() const { return members_; }
  const std::vector<std::string>& Events() const { return events_; }

 private:
  template <class F>
  ClassInfo& Add(std::string name, CallKind kind, F fn) {
    members_.push_back(Member{std::move(name), kind, [fn](Object& self, std::span<Variant> args) {
                                return binding::MemberTraits<F>::Call(self, args, fn);
                              }});
    return *this;
  }

  std::string name_;
  std::string default_;
  std::vector<Member> members_;
  std::vector<std::string> events_;
};

// Creates an object by ProgID ("Library.Class") through the registry; 429 when
// the ProgID is unknown or its module cannot give the object.
ObjectRef CreateObject(std::string_view progId);

// The global instance of a class whose members callers may use without
// naming an object: created by ProgID on first use, then the same object for
// every later call on this thread.
ObjectRef GlobalObject(std::string_view progId);

}  // namespace platform

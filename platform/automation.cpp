#include "platform/automation.h"

#include <algorithm>
#include <new>

#include "platform/text.h"

namespace platform {

// ASCII only: member names never change with the user's locale.
bool NamesEqual(std::string_view a, std::string_view b) { return text::EqualNoCase(a, b); }

Variant Object::Invoke(std::string_view member, CallKind kind, std::span<Variant> args) {
  const ClassInfo& info = Class();
  if (member.empty()) member = info.DefaultMember();
  const Member* found = member.empty() ? nullptr : info.Find(member, kind);
  if (!found) {
    // A property that exists but cannot be assigned is an invalid assignment.
    Raise(kind == CallKind::Put && info.HasMember(member) ? err::kWrongArgumentCount : err::kMemberNotFound);
  }
  // Keep the object alive for the whole call, whoever drops their handle meanwhile.
  auto keepAlive = weak_from_this().lock();
  try {
    return found->call(*this, args);
  } catch (const std::bad_alloc&) {
    // Out of memory is a runtime error the caller can handle, never an abort.
    Raise(err::kOutOfMemory, info.Name());
  }
}

int Object::Advise(EventSink sink) {
  sinks_.emplace_back(nextCookie_, std::move(sink));
  return nextCookie_++;
}

void Object::Unadvise(int cookie) {
  std::erase_if(sinks_, [cookie](const auto& entry) { return entry.first == cookie; });
}

void Object::RaiseEvent(std::string_view event, std::vector<Variant> args) {
  if (sinks_.empty()) return;
  auto sinks = sinks_;  // a sink may unadvise while it runs
  for (auto& [cookie, sink] : sinks) sink(event, args);
}

ClassInfo& ClassInfo::Inherit(const ClassInfo& base) {
  members_.insert(members_.end(), base.members_.begin(), base.members_.end());
  if (default_.empty()) default_ = base.default_;
  events_.insert(events_.end(), base.events_.begin(), base.events_.end());
  return *this;
}

const Member* ClassInfo::Find(std::string_view name, CallKind kind) const {
  const Member* fallback = nullptr;
  for (const Member& m : members_) {
    if (!NamesEqual(m.name, name)) continue;
    if (m.kind == kind) return &m;
    if (kind != CallKind::Put && m.kind != CallKind::Put && !fallback) fallback = &m;
  }
  return fallback;
}

bool ClassInfo::HasMember(std::string_view name) const {
  return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return NamesEqual(m.name, name); });
}

}  // namespace platform

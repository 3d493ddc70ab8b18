/*
 * Turns an INI-like text file into a Scenario, one line at a time. A section header selects the
 * entry that the following key lines fill, so the loop carries the current section and name from
 * line to line. Keys that belong to one kind of section are tried first, then the shared answer
 * keys in Misbehave, and a key neither knows ends the load. Errors leave as exceptions prefixed
 * with path and line number, which Reader keeps.
 */
#include "testservice/scenario.h"

#include <fstream>
#include <stdexcept>

#include "platform/text.h"

namespace testservice {
namespace {

std::string Trim(const std::string& s) { return std::string(platform::text::Trim(s, " \t\r\n")); }

// Gives at least one piece, and keeps empty ones: "a;;b" yields "a", "" and "b". On the last piece
// pos is npos, so the count passed to substr runs past the end and takes the rest.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string::size_type start = 0;
  for (;;) {
    auto pos = s.find(sep, start);
    out.push_back(Trim(s.substr(start, pos - start)));
    if (pos == std::string::npos) return out;
    start = pos + 1;
  }
}

bool Yes(const std::string& v) { return v == "yes" || v == "true" || v == "1"; }

struct Reader {
  std::string path;
  int line = 0;

  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + why);
  }

  // Accepts a whole non-negative int. For "12x" stoi stops after 2 of 3 characters, so the value
  // is refused. Fail is called after the try block because its own exception would be caught
  // there.
  int Number(const std::string& v) const {
    try {
      std::size_t used = 0;
      int n = std::stoi(v, &used);
      if (used == v.size() && n >= 0) return n;
    } catch (const std::exception&) {
    }
    Fail("not a number: " + v);
  }

  // Keys shared by every section that answers: answer, delay_ms, fault,
  // detail, references, references_first, oversize_mb, answer_file.
  bool Misbehave(Misbehaviour& m, const std::string& key, const std::string& value) const {
    // Keys take effect in file order, and a later one can replace the kind an earlier one set.
    if (key == "answer") {
      if (value == "normal") m.kind = AnswerKind::Normal;
      else if (value == "fault") m.kind = AnswerKind::Fault;
      else if (value == "empty") m.kind = AnswerKind::Empty;
      else if (value == "malformed") m.kind = AnswerKind::Malformed;
      else Fail("answer must be normal, fault, empty or malformed");
    } else if (key == "delay_ms") {
      m.delayMs = Number(value);
    } else if (key == "fault") {
      m.faultString = value;
      // A fault text alone is enough to ask for a fault, but it does not displace a kind chosen
      // earlier, such as empty.
      if (m.kind == AnswerKind::Normal) m.kind = AnswerKind::Fault;
    } else if (key == "detail") {
      m.faultDetail = value;
    } else if (key == "references") {
      if (value == "inline") m.references = ReferenceForm::Inline;
      else if (value == "axis") m.references = ReferenceForm::Axis;
      else if (value == "typed") m.references = ReferenceForm::Typed;
      else Fail("references must be inline, axis or typed");
    } else if (key == "references_first") {
      m.referencesFirst = value == "yes";
    } else if (key == "answer_file") {
      m.kind = AnswerKind::File;
      m.answerFile = value;
    } else if (key == "oversize_mb") {
      m.oversizeMb = Number(value);
    } else {
      // False means the key is not a shared one; the caller then reports it as unknown.
      return false;
    }
    return true;
  }

  Prescription ReadPrescription(const std::string& value) const {
    auto f = Split(value, ';');
    // Pieces may be empty but their separators must be there: "7;;;;;" has six pieces and passes.
    // Their order matches the members of Prescription.
    if (f.size() != 6) Fail("a prescription is id;date;product;packages;approval;regime");
    return {f[0], f[1], f[2], f[3], f[4], f[5]};
  }

  Coded ReadCoded(const std::string& value) const {
    // Splits at the first bar only, so "A|b|c" gives code "A" and text "b|c".
    auto bar = value.find('|');
    if (bar == std::string::npos) Fail("expected code|text");
    return {Trim(value.substr(0, bar)), Trim(value.substr(bar + 1))};
  }
};

}  // namespace

Scenario LoadScenario(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open scenario " + path);
  Scenario s;
  Reader r{path};
  enum class Section { None, Service, Patient, Prescription, Product } section = Section::None;
  std::string name;
  std::string text;
  while (std::getline(in, text)) {
    ++r.line;
    text = Trim(text);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    if (text.front() == '[') {
      if (text.back() != ']') r.Fail("unclosed section");
      std::string head = Trim(text.substr(1, text.size() - 2));
      auto blank = head.find(' ');
      std::string kind = head.substr(0, blank);
      // For "[patient 123]" the head is "patient 123", the kind "patient" and the name "123".
      // Without a blank the name is empty, which only the service section allows.
      name = blank == std::string::npos ? std::string() : Trim(head.substr(blank));
      // Indexing the map creates the entry at once, so a section with no keys still counts as
      // present. A repeated header continues the same entry.
      if (kind == "service") section = Section::Service;
      else if (kind == "patient") section = Section::Patient, s.patients[name];
      else if (kind == "dispensing") section = Section::Prescription, s.byPrescription[name];
      else if (kind == "product") section = Section::Product, s.byProduct[name];
      else r.Fail("unknown section " + kind);
      if (section != Section::Service && name.empty()) r.Fail("section without a name");
      continue;
    }
    // Only the first equals sign separates, so a value may contain more of them.
    auto eq = text.find('=');
    if (eq == std::string::npos) r.Fail("expected key = value");
    const std::string key = Trim(text.substr(0, eq));
    const std::string value = Trim(text.substr(eq + 1));
    switch (section) {
      case Section::None: r.Fail("key outside a section");
      case Section::Service:
        if (key == "user") s.user = value;
        else if (key == "password") s.password = value;
        else if (key == "ok_code") s.okCode = value;
        else if (key == "ok_text") s.okText = value;
        else if (key == "multiref") s.multiref = Yes(value);
        else if (!r.Misbehave(s.answer, key, value)) r.Fail("unknown key " + key);
        break;
      case Section::Patient: {
        // The header line has already created this entry. The prescription and future keys may be
        // repeated, and each adds one to its list.
        Patient& p = s.patients[name];
        if (key == "error") p.error = value;
        else if (key == "message") p.message = value;
        else if (key == "multiref") p.multiref = Yes(value);
        else if (key == "prescription") p.current.push_back(r.ReadPrescription(value));
        else if (key == "future") p.future.push_back(r.ReadPrescription(value));
        else if (!r.Misbehave(p.answer, key, value)) r.Fail("unknown key " + key);
        break;
      }
      case Section::Prescription:
      case Section::Product: {
        // Both kinds of section take the same keys and differ only in the map they fill.
        Dispensing& d = section == Section::Product ? s.byProduct[name] : s.byPrescription[name];
        if (key == "warning") d.warnings.push_back(r.ReadCoded(value));
        else if (key == "rejection") d.rejections.push_back(r.ReadCoded(value));
        else if (!r.Misbehave(d.answer, key, value)) r.Fail("unknown key " + key);
        break;
      }
    }
  }
  return s;
}

}  // namespace testservice

#include "initiator/reference_table.h"

#include "platform/error.h"
#include "platform/text.h"

namespace initiator {

namespace {

// The classic form: Body/string elements whose id holds "ID_". They keep
// their rules exactly (a duplicate among them fails the parse, and one of
// them wins over any other element of the same id).
bool ClassicForm(const platform::xml::References::Candidate& c) {
  return c.bodyChild && platform::text::EqualNoCase(c.localName, "string") &&
         c.id.find("ID_") != std::string_view::npos;
}

}  // namespace

// Services built with other toolkits name their multi-reference elements
// `multiRef` or after the type, and write ids as "id1" or "_8": every one of
// them is taken too, as the keyed Collection would (case ignored), but
// hashed, since 10,000 prescriptions carry 60,000 of them.
ReferenceTable::ReferenceTable(const platform::xml::Document& answer) : references_(answer, ClassicForm) {
  if (!references_.Duplicate().empty()) platform::Raise(platform::err::kDuplicateKey);
}

}  // namespace initiator

/*
 * Runs the two steps the answer classes share: loading an answer file for a reader, and filling an
 * answer when none came. The callbacks passed in do the filling of fields, so what stays here is
 * the order of steps and the choice of error.
 */
#include "interface/answer_file.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/system_errors.h"
#include "interface/file_admin.h"
#include "platform/files.h"
#include "platform/soap/client.h"

namespace dispensing {

bool ReadAnswerFile(const std::string& className, const std::string& file,
                    const std::function<bool(const platform::xml::NodeList&)>& fromXml) {
  const std::string procedure = className + ".FromXMLFile";
  common::TraceScope trace(procedure);
  return common::StandardHandler(procedure, [&] {
    // An answer is taken only from a plain file of our own, no larger than
    // any answer the service may send.
    std::string content;
    try {
      content = platform::ReadOwnFile(file, platform::soap::kMaxAnswerBytes);
    } catch (const platform::Error& e) {
      // The description is logged here because the error raised next replaces it, and the cause of
      // the failed read would be lost.
      common::objLog().Writeln(procedure + ": " + e.Description);
      common::RaiseSystemError(common::kErrCannotLoadXml, procedure);
    }
    platform::xml::Document document;
    if (!document.loadXML(content)) common::RaiseSystemError(common::kErrCannotLoadXml, procedure);
    // The reader gets the root's children, not the root, while `document` is still alive; its
    // False becomes an error so that the handler deals with every failure alike.
    if (!fromXml(document.documentElement().childNodes())) common::RaiseSystemError(common::kErrNoAnswer, procedure);
  });
}

platform::xml::References ReferencesOf(const platform::xml::NodeList& nodes) {
  // An empty list has no first node to ask for its document, so an empty one takes its place.
  // Otherwise the first node decides for all, so the nodes must belong to one message.
  return platform::xml::References(nodes.empty() ? platform::xml::Document() : nodes.item(0).ownerDocument());
}

void SetInternalAnswer(const std::string& className, bool fromIni, const std::function<void()>& fromSection,
                       const std::function<void()>& failure) {
  const std::string procedure = className + ".SetInternalResponse";
  common::LogOnlyHandler(
      procedure,
      [&] {
        // Raising is the way to the second callback: without `fromIni` or without the file,
        // control leaves here and `failure` fills the answer.
        if (!fromIni) common::RaiseSystemError(common::kErrForcedInternalAnswer, procedure);
        if (!CFileAdmin().ExistIniFile()) common::RaiseSystemError(common::kErrIniNotLoaded, procedure);
        fromSection();
      },
      [&](const platform::Error&) { failure(); });
}

}  // namespace dispensing

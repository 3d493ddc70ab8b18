/*
 * Builds the root start tag and saves generated XML, with the parse placed between generating and
 * saving so that a text that does not parse never reaches the file.
 */
#include "interface/xml_text.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/system_errors.h"
#include "interface/config.h"

namespace dispensing {

std::string RootStartTag(std::string_view name) {
  std::string tag = "<";
  tag.append(name).append(" ").append(strEsquemaXML()).append("> ");
  return tag;
}

platform::xml::Document ParseGenerated(std::string_view text, std::string source) {
  platform::xml::Document document;
  if (!document.loadXML(text)) common::RaiseSystemError(common::kErrBadXml, std::move(source));
  return document;
}

bool SaveGeneratedFile(const std::string& className, const std::string& file, std::string_view content,
                       const std::function<std::string()>& generate) {
  const std::string procedure = className + ".ToXMLFile";
  common::TraceScope trace(procedure);
  return common::StandardHandler(procedure, [&] {
    // Generating inside the handler turns an error from the callback into false as well. What is
    // saved is the parsed document, not the text itself.
    platform::xml::Document document = ParseGenerated(generate(), procedure);
    document.Save(file);
    common::objLog().Writeln(className + ".ToXML:Generando archivo " + file + " con " + std::string(content));
  });
}

}  // namespace dispensing

#include "interface/answer_file.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/system_errors.h"
#include "interface/file_admin.h"

namespace dispensing {

bool ReadAnswerFile(const std::string& className, const std::string& file,
                    const std::function<bool(const platform::xml::NodeList&)>& fromXml) {
  const std::string procedure = className + ".FromXMLFile";
  common::TraceScope trace(procedure);
  return common::StandardHandler(procedure, [&] {
    platform::xml::Document document;
    if (!document.Load(file)) common::RaiseSystemError(common::kErrCannotLoadXml, procedure);
    if (!fromXml(document.documentElement().childNodes())) common::RaiseSystemError(common::kErrNoAnswer, procedure);
  });
}

void SetInternalAnswer(const std::string& className, bool fromIni, const std::function<void()>& fromSection,
                       const std::function<void()>& failure) {
  const std::string procedure = className + ".SetInternalResponse";
  common::LogOnlyHandler(
      procedure,
      [&] {
        if (!fromIni) common::RaiseSystemError(common::kErrForcedInternalAnswer, procedure);
        if (!CFileAdmin().ExistIniFile()) common::RaiseSystemError(common::kErrIniNotLoaded, procedure);
        fromSection();
      },
      [&](const platform::Error&) { failure(); });
}

}  // namespace dispensing

// What the single and the batch answer share: reading an answer file, and the
// internal answer given when no answer came.
#pragma once

#include <functional>
#include <string>

#include "platform/xml/document.h"
#include "platform/xml/references.h"

namespace dispensing {

// The rejection text of the internal failure answer.
inline constexpr const char* kInternalFailureText =
    "Errores internos en la aplicación 'Velmora' impiden la realizar la dispensación. Consulte el archivo de log "
    "para determinar la causa del error";

// The FromXMLFile of the answer classes, under the standard handler of
// "<className>.FromXMLFile": the file's root children handed to `fromXml`.
// 32009 when the file does not load, 32000 when `fromXml` fails.
bool ReadAnswerFile(const std::string& className, const std::string& file,
                    const std::function<bool(const platform::xml::NodeList&)>& fromXml);

// The references of the message the nodes belong to: a service's encoded
// answer may send any count, array or item by reference (see References).
platform::xml::References ReferencesOf(const platform::xml::NodeList& nodes);

// The SetInternalResponse of the answer classes: with `fromIni` and the INI
// file present, `fromSection` fills the answer from section RespuestaDefecto;
// otherwise, or when it fails, `failure` gives the internal failure answer.
// Errors reach the message log only. Never fails.
void SetInternalAnswer(const std::string& className, bool fromIni, const std::function<void()>& fromSection,
                       const std::function<void()>& failure);

}  // namespace dispensing

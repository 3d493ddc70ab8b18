// The same answer in the reference forms that classic SOAP 1.1 toolkits
// write: every element inside the response element (result part, values,
// arrays, array items, fields) moved out to a multi-reference element of the
// Body and replaced by an empty element with href="#id".
#pragma once

#include <string>

#include "testservice/scenario.h"

namespace testservice {

// `inlineAnswer` is a whole SOAP message with its values inline. Axis form:
// `<multiRef id="idN" SOAP-ENC:root="0">`; typed form: elements named after
// their type (`<SOAP-ENC:string id="_N">`, `<SOAP-ENC:Array id="_N">`,
// `<ns1:Type id="_N">`). With `first`, the multi-references stand before the
// response element. Inline returns the text unchanged.
std::string ToReferenceForm(const std::string& inlineAnswer, ReferenceForm form, bool first);

}  // namespace testservice

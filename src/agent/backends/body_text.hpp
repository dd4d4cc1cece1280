#pragma once

#include <string>
#include <string_view>

// Turning a reply body into text: libcurl hands over bytes, and a provider may name any charset.
namespace vorlane::agent::backends {

// The value of the "charset" parameter of a Content-Type header (quotes removed), or an empty
// view when it names none.
std::string_view content_type_charset(std::string_view content_type);

// `body` as UTF-8 text. The charset is the one `content_type` names, UTF-8 when it names none or
// one this system does not know; a byte-order mark (UTF-8, UTF-16LE or UTF-16BE) at the start
// overrides it and is dropped. Bytes that are not valid in the charset become U+FFFD.
std::string decode_body_text(std::string_view body, std::string_view content_type);

}  // namespace vorlane::agent::backends

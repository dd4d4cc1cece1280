#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::shell {

// One content-policy digest of a page's inline or bundled code.
struct PolicyDigest {
    enum class Kind { Script, Style };
    Kind kind;
    std::string text;  // "'sha256-<base64>'"
};

// "'sha256-" + standard Base64 of SHA-256(bytes) + "'": 53 characters.
std::string sha256_source(std::string_view bytes);

// The policy header text: each directive as "name sources" (sources re-joined with single
// blanks), directives joined by "; ". Script digests are appended to script-src and style digests
// to style-src, each after a blank, with "'self'" put first where the directive lacked it.
std::string render_content_policy(std::map<std::string, std::string> directives,
                                  const std::vector<PolicyDigest>& digests);

}  // namespace vorlane::shell

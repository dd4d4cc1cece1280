#pragma once

#include <string>
#include <string_view>

namespace vorlane::icons {

// The one normalisation of provider names: Unicode white space trimmed at both ends, ASCII
// letters lower-cased (others keep their case), every '-' made '_'. So " AWS-Native " and
// "aws_native" share the key "aws_native".
std::string provider_key(std::string_view name);

// The engine's own provider: the key "vorlane" and every key that begins with "vorlane_".
bool is_engine_provider_key(std::string_view key);

}  // namespace vorlane::icons

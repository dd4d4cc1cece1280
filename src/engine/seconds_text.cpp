/*
 * Formats milliseconds as seconds with integer arithmetic, so nothing is rounded.
 */
#include "engine/seconds_text.hpp"

#include <fmt/format.h>

namespace vorlane::engine {

std::string seconds_text(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    if (ms % 1000 == 0)
        return fmt::format("{}", ms / 1000);
    auto text = fmt::format("{}.{:03}", ms / 1000, ms % 1000);
    // The remainder is not zero here, so a digit stops the loop before the point: 1050 gives
    // "1.050", then "1.05".
    while (text.back() == '0')
        text.pop_back();
    return text;
}

}  // namespace vorlane::engine

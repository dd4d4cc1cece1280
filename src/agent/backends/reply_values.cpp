/*
 * Helpers that turn missing or unusable values in a provider's reply into results a backend can
 * test: a null pointer, an empty optional or an error value.
 */
#include "agent/backends/reply_values.hpp"

#include <limits>
#include <string>

namespace vorlane::agent::backends {

const std::string* non_empty_string_member(const nlohmann::json& value, std::string_view key) {
    const auto* text = core::string_member(value, key);
    return text != nullptr && !text->empty() ? text : nullptr;
}

std::optional<std::uint64_t> sum_counts(
    std::initializer_list<std::optional<std::uint64_t>> counts) {
    std::optional<std::uint64_t> sum;
    for (const auto& count : counts) {
        // Skipping leaves sum empty until a count is present, so {absent, 0} gives 0 while
        // {absent, absent} gives nothing.
        if (!count)
            continue;
        const std::uint64_t so_far = sum.value_or(0);
        // Saturates rather than wraps: a provider cannot make a huge count look small.
        sum = *count > std::numeric_limits<std::uint64_t>::max() - so_far
                  ? std::numeric_limits<std::uint64_t>::max()
                  : so_far + *count;
    }
    return sum;
}

InferenceError unreadable_reply(std::string_view detail) {
    return {InferenceError::Kind::UnreadableReply, std::string(detail)};
}

}  // namespace vorlane::agent::backends

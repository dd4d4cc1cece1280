/*
 * Cuts a notice's detail down to what the previous one lacked, so each call depends on the detail
 * the last call stored.
 */
#include "query/notice_rule.hpp"

#include "core/white_space.hpp"

namespace vorlane::query {

std::optional<Notice> apply_notice_rule(std::string& last_detail, Notice notice) {
    if (!notice.detail)
        return notice;
    std::string& detail = *notice.detail;
    if (detail == last_detail)
        return std::nullopt;
    std::string shown;
    // Tested apart because every string starts with an empty one; a first detail thus keeps its
    // leading white space.
    if (last_detail.empty() || !detail.starts_with(last_detail)) {
        shown = detail;
    } else {
        std::string_view added = std::string_view(detail).substr(last_detail.size());
        while (const std::size_t space = core::white_space_length_at(added, 0))
            added.remove_prefix(space);
        shown = added;
    }
    last_detail = detail;
    if (shown.empty())
        return std::nullopt;
    detail = std::move(shown);
    return notice;
}

}  // namespace vorlane::query

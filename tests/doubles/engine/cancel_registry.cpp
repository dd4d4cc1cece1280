/*
 * Keeps one shared flag per process id; cancel sets it only when the secret matches, for the
 * flag's other holders to see.
 */
#include "server_context.hpp"

namespace vorlane::double_engine {

void CancelRegistry::add(std::int32_t process_id, std::int32_t secret, std::shared_ptr<bool> flag) {
    // Adding an id again replaces its earlier secret and flag.
    entries_[process_id] = Entry{secret, std::move(flag)};
}

void CancelRegistry::remove(std::int32_t process_id) {
    entries_.erase(process_id);
}

bool CancelRegistry::cancel(std::int32_t process_id, std::int32_t secret) {
    const auto found = entries_.find(process_id);
    if (found == entries_.end() || found->second.secret != secret) {
        return false;
    }
    *found->second.flag = true;
    return true;
}

}  // namespace vorlane::double_engine

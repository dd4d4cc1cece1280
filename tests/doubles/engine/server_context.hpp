// What every connection of one server shares. Lives as long as the server runs; all of it is
// touched only from the server's one I/O thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "demo_database.hpp"
#include "registry.hpp"
#include "scenario.hpp"

namespace vorlane::double_engine {

// Connections by their BackendKeyData, so that a CancelRequest can reach the right one.
class CancelRegistry {
  public:
    void add(std::int32_t process_id, std::int32_t secret, std::shared_ptr<bool> flag);
    void remove(std::int32_t process_id);
    // Sets the cancel flag of the connection with this key; returns false when none matches.
    bool cancel(std::int32_t process_id, std::int32_t secret);

  private:
    struct Entry {
        std::int32_t secret;
        std::shared_ptr<bool> flag;
    };
    std::map<std::int32_t, Entry> entries_;
};

struct ServerContext {
    const Scenario& scenario;
    Registry& registry;
    DemoDatabase& database;
    std::string version;  // what SHOW VERSION answers
    bool debug = false;
    CancelRegistry cancels;
    // The connection that opened the demo database's current transaction (0: none), so that the
    // transaction can be rolled back when that client leaves without ending it.
    int transaction_owner = 0;
};

}  // namespace vorlane::double_engine

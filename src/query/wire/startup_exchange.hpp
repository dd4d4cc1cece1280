#pragma once

#include "query/wire/receive_buffer.hpp"

#include <string>

namespace vorlane::query::wire {

// The server's side of the start-up, read without I/O: fed what has arrived, it says whether the
// connection is ready, has failed (with the reason, in our words or the server's), or needs more.
class StartupExchange {
  public:
    struct Step {
        enum class Kind { need_more, ready, failed } kind = Kind::need_more;
        std::string reason;  // for failed
    };

    // Reads the whole messages in `buffer` (consuming them) until one decides the outcome.
    Step advance(ReceiveBuffer& buffer);

  private:
    // AuthenticationOk has come; ReadyForQuery before it would skip the authentication.
    bool authenticated_ = false;
};

}  // namespace vorlane::query::wire

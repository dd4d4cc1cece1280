#include "http/detail/curl_handles.hpp"

namespace vorlane::http::detail {

bool curl_ready() {
    // libcurl's global set-up is not safe to race; a function-local static runs it once. It is
    // never torn down: clients may live until the process ends.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

}  // namespace vorlane::http::detail

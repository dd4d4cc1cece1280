#pragma once

// Owners of libcurl's handles: each frees its handle exactly once.

#include <curl/curl.h>

#include <memory>

namespace vorlane::http::detail {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A header list for CURLOPT_HTTPHEADER.
class HeaderList {
  public:
    // False when libcurl could not take the line (out of memory).
    bool append(const char* line) {
        curl_slist* grown = curl_slist_append(list_.get(), line);
        if (grown == nullptr)
            return false;
        list_.release();
        list_.reset(grown);
        return true;
    }
    curl_slist* get() const { return list_.get(); }

  private:
    std::unique_ptr<curl_slist, HeaderListCleanup> list_;
};

struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

// Sets up libcurl's global state once per process; false when that failed.
bool curl_ready();

}  // namespace vorlane::http::detail

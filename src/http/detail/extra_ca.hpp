#pragma once

// Certificates trusted besides the system's store, added to each TLS context libcurl makes.

#include "base/result.hpp"

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vorlane::http::detail {

class ExtraCertificates {
  public:
    // Reads every certificate of a PEM file; fails when the file cannot be read or holds none.
    static Result<std::shared_ptr<const ExtraCertificates>, std::string> load(
        const std::filesystem::path& pem_file);

    // Installs them on the transfer `easy` (CURLOPT_SSL_CTX_FUNCTION), in addition to the
    // system's store. `this` must outlive the transfer.
    CURLcode install(CURL* easy) const;

    ~ExtraCertificates();
    ExtraCertificates(const ExtraCertificates&) = delete;
    ExtraCertificates& operator=(const ExtraCertificates&) = delete;

    struct Store;

  private:
    explicit ExtraCertificates(std::unique_ptr<Store> store);
    std::unique_ptr<Store> store_;
};

}  // namespace vorlane::http::detail

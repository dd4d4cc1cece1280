#pragma once

// The query library store: the index and the documents, each downloaded over HTTPS, cached on
// disk, answered from the cache while fresh and from a cached copy of any age when a download
// fails. Nothing is held in memory between calls.

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "downloads/store_clients.hpp"
#include "http/client.hpp"
#include "library/library_service.hpp"
#include "library/library_sources.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vorlane::library {

struct LibraryStoreConfig {
    // The cache folder; created by the first cache write, never at construction.
    std::filesystem::path folder;
    std::string base_url = shipped_library_base_url();
    // Trusted besides the system's certificates; for tests against a local server.
    std::optional<std::filesystem::path> extra_ca_file;
    // Tests shorten them.
    downloads::StoreLimits limits = downloads::kLibraryStoreLimits;
};

class LibraryStore final : public LibraryService {
  public:
    // Builds the store and its client on `reactor` (without one when that fails). Touches no
    // file.
    static std::shared_ptr<LibraryStore> create(LibraryStoreConfig config,
                                                const boost::asio::any_io_executor& reactor);

    LibraryStore(LibraryStoreConfig config, std::optional<http::Client> client);

    // The index: the cached copy while younger than six hours (unless `refresh`), else a
    // download, else the cached copy of any age. Fails (Internal) when there is neither.
    boost::asio::awaitable<Result<LibraryIndex, core::IpcError>> index(bool refresh) override;

    // The entry `id`: fails (Internal) for an id the rule refuses, before any file or network
    // work, and when neither a download nor a cached copy can be had.
    boost::asio::awaitable<Result<LibraryDocument, core::IpcError>> document(
        std::string id) override;

  private:
    const LibraryStoreConfig config_;
    const std::optional<http::Client> client_;
};

}  // namespace vorlane::library

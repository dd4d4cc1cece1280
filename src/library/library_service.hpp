#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "base/result.hpp"
#include "core/ipc_error.hpp"

namespace vorlane::library {

template <typename T>
using Task = boost::asio::awaitable<T>;

// One example query of the query library's index.
struct LibraryEntry {
    std::string id;
    std::string title;
    std::string description;
    std::vector<std::string> providers;
    std::vector<std::string> services;
    std::vector<std::string> tags;
    std::vector<std::string> keywords;
    std::vector<std::string> intent_keywords;
    bool mutation = false;
    std::string verb;
    std::string status;
    std::vector<std::string> required_params;
    friend bool operator==(const LibraryEntry&, const LibraryEntry&) = default;
};

struct LibraryIndex {
    std::vector<LibraryEntry> entries;
    std::string build_id;
    bool from_cache = false;  // the copy on disk, because the download failed
};

// One entry's document: its Markdown and the statement taken from it, if any.
struct LibraryDocument {
    std::string id;
    std::string markdown;
    std::optional<std::string> statement;
};

// The query library, as the commands reach it.
class LibraryService {
  public:
    virtual ~LibraryService() = default;
    // The index, downloaded anew when `refresh` or when none is held; fails with an Internal
    // error when neither a download nor an earlier copy gives one.
    virtual Task<Result<LibraryIndex, core::IpcError>> index(bool refresh) = 0;
    // The document of entry `id`; fails with an Internal error naming an unknown id.
    virtual Task<Result<LibraryDocument, core::IpcError>> document(std::string id) = 0;
};

}  // namespace vorlane::library

/*
 * Answers index and document requests from a disk cache placed in front of downloads. Each call
 * reads the cached copy first, returns it while it is fresh, and otherwise downloads, stores the
 * new text and answers from that. When the download fails, a stale copy still serves, so the
 * caller sees a fetch error only if there is no usable copy. The members are const, so calls share
 * results only through the cache folder.
 */
#include "library/library_store.hpp"

#include "downloads/cache_files.hpp"
#include "downloads/capped_get.hpp"
#include "downloads/store_clients.hpp"
#include "library/document_text.hpp"
#include "library/entry_id.hpp"
#include "library/index_reader.hpp"
#include "library/library_texts.hpp"

namespace vorlane::library {

std::shared_ptr<LibraryStore> LibraryStore::create(LibraryStoreConfig config,
                                                   const boost::asio::any_io_executor& reactor) {
    auto client = downloads::make_store_client(
        downloads::library_store_client_options(config.limits), config.extra_ca_file, reactor);
    return std::make_shared<LibraryStore>(std::move(config), std::move(client));
}

LibraryStore::LibraryStore(LibraryStoreConfig config, std::optional<http::Client> client)
    : config_(std::move(config)), client_(std::move(client)) {}

boost::asio::awaitable<Result<LibraryIndex, core::IpcError>> LibraryStore::index(bool refresh) {
    const auto path = config_.folder / "index.json";
    struct Cached {
        RawIndex index;
        downloads::CacheAge age;
    };
    // Read even when `refresh` is set, because this copy is the fallback if the download fails. A
    // cached file that does not parse leaves it empty and counts as missing.
    std::optional<Cached> cached;
    if (auto text = downloads::read_cached_text(path)) {
        auto read = parse_library_index(text->text);
        if (read)
            cached = Cached{std::move(*read), text->age};
    }
    // The limit is exclusive: a copy aged exactly 21,600 seconds is downloaded again.
    if (!refresh && cached && cached->age < kIndexFreshFor)
        co_return LibraryIndex{std::move(cached->index.entries), std::move(cached->index.build_id),
                               false};

    auto downloaded =
        co_await downloads::fetch_text(client_, index_url(config_.base_url), kIndexCap);
    if (downloaded) {
        // Parsed before it is written, so an unreadable download cannot replace a good cached
        // copy.
        auto read = parse_library_index(*downloaded);
        if (read) {
            // Written as received, entries that the id rule drops included.
            downloads::write_cache_file(path, *downloaded);
            co_return LibraryIndex{std::move(read->entries), std::move(read->build_id), false};
        }
    }
    if (cached)
        co_return LibraryIndex{std::move(cached->index.entries), std::move(cached->index.build_id),
                               true};
    co_return fail(core::IpcError::internal(texts::kIndexUnreachable));
}

boost::asio::awaitable<Result<LibraryDocument, core::IpcError>> LibraryStore::document(
    std::string id) {
    // Must come first, since the id becomes part of both the file path and the address below.
    if (!is_library_entry_id(id))
        co_return fail(core::IpcError::internal(not_an_entry(id)));
    const auto path = config_.folder / "documents" / document_file_name(id);
    auto cached = downloads::read_cached_text(path);
    std::string text;
    if (cached && cached->age < kDocumentFreshFor) {
        text = std::move(cached->text);
    } else {
        auto downloaded = co_await downloads::fetch_text(
            client_, document_url(config_.base_url, id), kDocumentCap);
        if (downloaded) {
            downloads::write_cache_file(path, *downloaded);
            text = std::move(*downloaded);
        } else if (cached) {
            text = std::move(cached->text);
        } else {
            co_return fail(core::IpcError::internal(entry_not_fetched(id)));
        }
    }
    // `body` is only a view, so the result takes its own copy before `text` is gone.
    const std::string_view body = strip_front_matter(text);
    co_return LibraryDocument{id, std::string(body), document_statement(body)};
}

}  // namespace vorlane::library

/*
 * Answers provider names with icons as data URLs. Each name gets its own lookup, which turns it
 * into a key, tries the memo, then takes the icon path from the shared dictionary and the bytes
 * from disk or network. The catalogue comes from a fresh cached copy, a download, a stale copy or
 * the built-in text, in that order; an icon from a fresh copy, a download or a stale copy. The two
 * std::mutex members guard memory only and are released before a co_await, since a suspended
 * coroutine must not keep them locked.
 */
#include "icons/icon_store.hpp"

#include "core/text.hpp"
#include "downloads/cache_files.hpp"
#include "downloads/capped_get.hpp"
#include "downloads/store_clients.hpp"
#include "icons/builtin_data.hpp"
#include "icons/concurrent.hpp"
#include "icons/icon_files.hpp"
#include "icons/image_size.hpp"
#include "icons/image_type.hpp"
#include "icons/provider_key.hpp"

namespace vorlane::icons {

std::shared_ptr<IconStore> IconStore::create(IconStoreConfig config,
                                             const boost::asio::any_io_executor& reactor) {
    auto client = downloads::make_store_client(downloads::icon_store_client_options(config.limits),
                                               config.extra_ca_file, reactor);
    // The store must be owned by a shared_ptr, because provider_icons calls shared_from_this,
    // which throws without an owner.
    return std::make_shared<IconStore>(std::move(config), std::move(client));
}

IconStore::IconStore(IconStoreConfig config, std::optional<http::Client> client)
    : config_(std::move(config)), client_(std::move(client)) {}

boost::asio::awaitable<ProviderIcons> IconStore::provider_icons(std::vector<std::string> names) {
    using Found = std::optional<std::pair<std::string, ProviderIcon>>;
    auto self = shared_from_this();
    std::vector<boost::asio::awaitable<Found>> lookups;
    lookups.reserve(names.size());
    for (const auto& name : names) {
        // The lambda captures nothing: store and name are parameters, so they are copied into the
        // coroutine's frame and outlive both the loop and the temporary lambda.
        lookups.push_back([](std::shared_ptr<IconStore> store,
                             std::string name) -> boost::asio::awaitable<Found> {
            auto icon = co_await store->lookup(name);
            if (!icon)
                co_return std::nullopt;
            co_return std::pair{std::move(name), std::move(*icon)};
        }(self, name));
    }
    // A lookup that throws comes back as an empty Found, so its name is left out like one without
    // an icon.
    auto found = co_await run_all(std::move(lookups));
    ProviderIcons answer;
    // In list order, so a name sent twice keeps the later result.
    for (auto& pair : found)
        if (pair)
            answer.insert_or_assign(std::move(pair->first), std::move(pair->second));
    co_return answer;
}

boost::asio::awaitable<std::optional<ProviderIcon>> IconStore::lookup(std::string name) {
    const std::string key = provider_key(name);
    {
        // The lock ends before the loading below, so two lookups of one key may both miss here and
        // both load; the later store replaces the earlier.
        std::lock_guard lock(memo_mutex_);
        if (auto remembered = memo_.find(key); remembered != memo_.end())
            co_return remembered->second;
    }
    auto dictionary = co_await this->dictionary();
    std::optional<ProviderIcon> icon;
    if (auto entry = dictionary->find(key); entry != dictionary->end()) {
        auto bytes = co_await load_icon_bytes(entry->second.icon);
        // load_icon_bytes hands back bytes without their type, so it is found again here for the
        // data URL.
        const auto type = bytes ? shown_image_type(*bytes) : std::nullopt;
        if (type)
            icon = ProviderIcon{image_data_url(*type, *bytes), entry->second.invert_on_dark,
                                entry->second.name};
    }
    // Reached also when the catalogue has the key but its icon could not be loaded.
    if (!icon && is_engine_provider_key(key))
        icon = ProviderIcon{image_data_url("image/png", builtin_provider_mark()), false, "Vorlane"};
    {
        std::lock_guard lock(memo_mutex_);
        memo_.insert_or_assign(key, icon);
    }
    co_return icon;
}

boost::asio::awaitable<std::shared_ptr<const ProviderDictionary>> IconStore::dictionary() {
    {
        std::lock_guard lock(dictionary_mutex_);
        if (dictionary_)
            co_return dictionary_;
    }
    // Held until this coroutine returns, so one caller loads while the others wait here; the
    // second check then gives them the finished dictionary.
    auto filling = co_await fill_.lock();
    {
        std::lock_guard lock(dictionary_mutex_);
        if (dictionary_)
            co_return dictionary_;
    }
    auto loaded = std::make_shared<const ProviderDictionary>(co_await load_provider_dictionary());
    std::lock_guard lock(dictionary_mutex_);
    dictionary_ = loaded;
    co_return loaded;
}

boost::asio::awaitable<ProviderDictionary> IconStore::load_provider_dictionary() {
    const auto path = catalogue_file(config_.folder);
    // A copy whose age cannot be told is no copy at all, not even a stale one.
    const auto cached = downloads::read_cached_text(path);
    // A fresh copy that no longer parses falls through to the download.
    if (cached && cached->age < kCatalogueFreshFor) {
        auto fresh = build_provider_dictionary(cached->text);
        if (fresh)
            co_return std::move(*fresh);
    }
    auto downloaded =
        co_await downloads::fetch_bytes(client_, config_.sources.catalogue_url, kCatalogueCap);
    if (downloaded && core::is_valid_utf8(*downloaded)) {
        auto read = build_provider_dictionary(*downloaded);
        if (read) {
            // Written only after it parsed, so a bad download never overwrites a usable copy.
            downloads::write_cache_file(path, *downloaded);
            co_return std::move(*read);
        }
    }
    if (cached) {
        auto stale = build_provider_dictionary(cached->text);
        if (stale)
            co_return std::move(*stale);
    }
    auto builtin = build_provider_dictionary(builtin_catalogue_text());
    if (builtin)
        co_return std::move(*builtin);
    // dictionary() keeps even this empty result, so the catalogue is not tried again during this
    // run.
    co_return ProviderDictionary();
}

boost::asio::awaitable<std::optional<std::string>> IconStore::load_icon_bytes(
    std::string icon_path) {
    const auto path = icon_file(config_.folder, icon_path);
    std::optional<std::string> cached = read_image_file(path);
    if (cached) {
        // Without a known age the copy counts as stale: a download is tried first, but the copy
        // remains the fallback.
        const auto age = downloads::file_age(path);
        if (age && *age < kIconFreshFor)
            co_return cached;
    }
    auto downloaded = co_await downloads::fetch_bytes(
        client_, config_.sources.icon_base_url + icon_path, kIconCap);
    // A picture too large to show is neither kept nor used, like bytes that are no image.
    if (downloaded && shown_image_type(*downloaded)) {
        downloads::write_cache_file(path, *downloaded);
        co_return downloaded;
    }
    co_return cached;
}

}  // namespace vorlane::icons

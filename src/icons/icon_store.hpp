#pragma once

// The provider catalogue and icon store: the catalogue loaded once per run, each provider's icon
// remembered once looked up (misses too), icon files cached on disk.

#include "async/async_mutex.hpp"
#include "downloads/store_clients.hpp"
#include "http/client.hpp"
#include "icons/icon_service.hpp"
#include "icons/icon_sources.hpp"
#include "icons/provider_dictionary.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorlane::icons {

struct IconStoreConfig {
    // The cache folder; created by the first cache write, never at construction.
    std::filesystem::path folder;
    IconSources sources = shipped_icon_sources();
    // Trusted besides the system's certificates; for tests against a local server.
    std::optional<std::filesystem::path> extra_ca_file;
    // Tests shorten them.
    downloads::StoreLimits limits = downloads::kIconStoreLimits;
};

class IconStore final : public IconService, public std::enable_shared_from_this<IconStore> {
  public:
    // Builds the store and its client on `reactor` (without one when that fails). Touches no
    // file.
    static std::shared_ptr<IconStore> create(IconStoreConfig config,
                                             const boost::asio::any_io_executor& reactor);

    // The icons of `names`, looked up concurrently within the calling task. Never fails: a name
    // without an icon is left out.
    boost::asio::awaitable<ProviderIcons> provider_icons(std::vector<std::string> names) override;

    // The icon of one name, or nothing; remembered for the rest of the run by its provider key.
    boost::asio::awaitable<std::optional<ProviderIcon>> lookup(std::string name);

    IconStore(IconStoreConfig config, std::optional<http::Client> client);

  private:
    boost::asio::awaitable<std::shared_ptr<const ProviderDictionary>> dictionary();
    boost::asio::awaitable<ProviderDictionary> load_provider_dictionary();
    boost::asio::awaitable<std::optional<std::string>> load_icon_bytes(std::string icon_path);

    const IconStoreConfig config_;
    const std::optional<http::Client> client_;

    // Filled once by the first lookup that needs it; `fill_` lets one lookup load it while the
    // others wait for that result.
    std::mutex dictionary_mutex_;
    std::shared_ptr<const ProviderDictionary> dictionary_;
    async::AsyncMutex fill_;

    // Provider key -> its icon or a remembered miss. Held for one look-up or store only.
    std::mutex memo_mutex_;
    std::unordered_map<std::string, std::optional<ProviderIcon>> memo_;
};

}  // namespace vorlane::icons

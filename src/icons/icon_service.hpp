#pragma once

#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorlane::icons {

// A provider's icon as the explorer shows it.
struct ProviderIcon {
    std::string data_url;  // "data:image/...;base64,..."
    bool invert_on_dark = false;
    std::string display_name;
    friend bool operator==(const ProviderIcon&, const ProviderIcon&) = default;
};

// The icons found, by provider name; providers without one are absent.
using ProviderIcons = std::map<std::string, ProviderIcon>;

// The provider icons, as the commands reach them.
class IconService {
  public:
    virtual ~IconService() = default;
    // The icon of each name that has one, keyed by the name as sent. Never fails.
    virtual boost::asio::awaitable<ProviderIcons> provider_icons(
        std::vector<std::string> providers) = 0;
};

}  // namespace vorlane::icons

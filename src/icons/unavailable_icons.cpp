/*
 * Answers every icon request with an empty ProviderIcons, whatever names are passed, so callers
 * get a usable IconService without icons.
 */
#include "icons/icon_service.hpp"

namespace vorlane::icons {
namespace {

class UnavailableIcons final : public IconService {
  public:
    boost::asio::awaitable<ProviderIcons> provider_icons(std::vector<std::string>) override {
        co_return ProviderIcons();
    }
};

}  // namespace

std::shared_ptr<IconService> unavailable_icon_service() {
    return std::make_shared<UnavailableIcons>();
}

}  // namespace vorlane::icons

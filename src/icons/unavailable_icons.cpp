#include "icons/icon_service.hpp"

namespace vorlane::icons {
namespace {

class UnavailableIcons final : public IconService {
  public:
    ProviderIcons provider_icons(const std::vector<std::string>&) override { return {}; }
};

}  // namespace

std::shared_ptr<IconService> unavailable_icon_service() {
    return std::make_shared<UnavailableIcons>();
}

}  // namespace vorlane::icons

// The double's provider registry: what is installed, what the remote registry offers, and the
// structure (services, resources, methods, fields) of every provider.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "result_set.hpp"

namespace vorlane::double_engine {

struct FieldInfo {
    std::string name, type, description;
};
struct MethodInfo {
    std::string name, verb, description;
    std::vector<std::string> required, optional;
};
struct ResourceInfo {
    std::string name, id, description;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
};
struct ServiceInfo {
    std::string name, id, title, description;
    std::vector<ResourceInfo> resources;
};
struct RemoteProvider {
    std::string name;
    std::vector<std::string> versions;  // oldest first
};

struct RegistryFixture {
    std::vector<RemoteProvider> remote;
    std::map<std::string, std::string> installed;  // provider to version, when nothing is saved
    std::map<std::string, std::vector<ServiceInfo>> providers;
};

// Returns the fixture parsed from JSON text, or what is wrong with it.
std::variant<RegistryFixture, std::string> parse_registry_fixture(const std::string& text);

// Returns the fixture built into the program.
const std::string& builtin_registry_fixture_text();

class Registry {
  public:
    // Installed providers come from `state_file` when it holds a valid state, otherwise from the
    // fixture's initial set; an unreadable state file is logged and ignored.
    Registry(RegistryFixture fixture, std::filesystem::path state_file);

    // Each of these returns the statement's result set (columns as the README lists them), or a
    // 42704 error naming the first provider, service, resource or method that is not installed.
    StatementAnswer show_providers() const;
    StatementAnswer show_services(const std::string& provider, bool extended) const;
    StatementAnswer show_resources(const std::string& provider, const std::string& service,
                                   bool extended) const;
    StatementAnswer show_methods(const std::string& provider, const std::string& service,
                                 const std::string& resource, bool extended) const;
    StatementAnswer describe_resource(const std::string& provider, const std::string& service,
                                      const std::string& resource, bool extended) const;
    StatementAnswer describe_method(const std::string& provider, const std::string& service,
                                    const std::string& resource, const std::string& method,
                                    bool extended) const;
    // Returns every remote provider with its newest version, or every version of `provider`
    // (42704 when the registry does not have it).
    StatementAnswer list_remote(const std::optional<std::string>& provider) const;
    // Installs `provider` at `version` (its newest when none) and saves the installed set;
    // fails for an unknown provider or version, or when the state cannot be saved.
    StatementAnswer pull(const std::string& provider, const std::optional<std::string>& version);

    // Returns "provider.service.resource" for every resource of every provider in the fixture.
    std::vector<std::string> all_resource_paths() const;

  private:
    std::variant<const std::vector<ServiceInfo>*, StatementError> installed_services(
        const std::string& provider) const;
    std::variant<const ServiceInfo*, StatementError> find_service(const std::string& provider,
                                                                  const std::string& service) const;
    std::variant<const ResourceInfo*, StatementError> find_resource(
        const std::string& provider, const std::string& service, const std::string& resource) const;
    std::optional<std::string> save_installed() const;

    RegistryFixture fixture_;
    std::filesystem::path state_file_;
    std::map<std::string, std::string> installed_;
};

}  // namespace vorlane::double_engine

/*
 * Turns the JSON text of a registry fixture into the plain structs the registry works on.
 * parse_registry_fixture walks the tree from the top, each level calling the helper for the one
 * below: services, resources, then fields and methods. The helpers report nothing themselves: a
 * missing required key or a wrong type throws a JSON exception, and the single catch at the top
 * turns it into the returned text. One bad entry therefore rejects the whole fixture.
 */
#include "registry.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::double_engine {

namespace {

using nlohmann::json;

FieldInfo parse_field(const json& object) {
    return {object.at("name").get<std::string>(), object.at("type").get<std::string>(),
            object.value("description", "")};
}

// Only name and verb are required. An absent parameter list reads as empty, but one of the wrong
// type, null included, still throws.
MethodInfo parse_method(const json& object) {
    MethodInfo method;
    method.name = object.at("name").get<std::string>();
    method.verb = object.at("verb").get<std::string>();
    method.description = object.value("description", "");
    method.required = object.value("required", std::vector<std::string>{});
    method.optional = object.value("optional", std::vector<std::string>{});
    return method;
}

ResourceInfo parse_resource(const json& object) {
    ResourceInfo resource;
    resource.name = object.at("name").get<std::string>();
    resource.id = object.value("id", "");
    resource.description = object.value("description", "");
    for (const json& field : object.value("fields", json::array())) {
        resource.fields.push_back(parse_field(field));
    }
    for (const json& method : object.value("methods", json::array())) {
        resource.methods.push_back(parse_method(method));
    }
    return resource;
}

ServiceInfo parse_service(const json& object) {
    ServiceInfo service;
    service.name = object.at("name").get<std::string>();
    service.id = object.value("id", "");
    service.title = object.value("title", "");
    service.description = object.value("description", "");
    for (const json& resource : object.value("resources", json::array())) {
        service.resources.push_back(parse_resource(resource));
    }
    return service;
}

}  // namespace

std::variant<RegistryFixture, std::string> parse_registry_fixture(const std::string& text) {
    try {
        const json root = json::parse(text);
        RegistryFixture fixture;
        for (const json& provider : root.at("remote")) {
            // The order of the versions is kept, since Registry takes the last one as the newest.
            fixture.remote.push_back({provider.at("name").get<std::string>(),
                                      provider.at("versions").get<std::vector<std::string>>()});
        }
        fixture.installed = root.value("installed", std::map<std::string, std::string>{});
        for (const auto& [name, services] : root.at("providers").items()) {
            // Created before the loop, so a provider with an empty service list still gets its
            // entry in the map.
            auto& parsed = fixture.providers[name];
            for (const json& service : services) {
                parsed.push_back(parse_service(service));
            }
        }
        return fixture;
    } catch (const json::exception& error) {
        return std::string(error.what());
    }
}

}  // namespace vorlane::double_engine

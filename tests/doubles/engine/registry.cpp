// Answers about installed providers: their services, resources, methods and fields.
#include "registry.hpp"

#include <algorithm>

namespace vorlane::double_engine {

namespace {

// The shared error for an unknown provider, service, resource or method; 42704 is PostgreSQL's
// SQLSTATE for an undefined object.
StatementError not_found(std::string message) {
    return StatementError{"42704", std::move(message), std::nullopt};
}

// Puts the separator only between parts: "a" and "b" with ", " give "a, b", and an empty list
// gives an empty string. The check looks at the text so far, so empty parts at the front add no
// separator.
std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) {
            joined += separator;
        }
        joined += part;
    }
    return joined;
}

}  // namespace

StatementAnswer Registry::show_providers() const {
    ResultSet result{{"name", "version"}, {}, ""};
    for (const auto& [name, version] : installed_) {
        result.rows.push_back({name, version});
    }
    return result;
}

// The first link of the lookup chain that find_service and find_resource build on. A provider must
// be both installed and described in the fixture; failing either gives the same error. The pointer
// refers into the fixture, so it is valid only while the fixture's data stays in place.
std::variant<const std::vector<ServiceInfo>*, StatementError> Registry::installed_services(
    const std::string& provider) const {
    const auto found = fixture_.providers.find(provider);
    if (!installed_.contains(provider) || found == fixture_.providers.end()) {
        return not_found("provider \"" + provider + "\" is not installed");
    }
    return &found->second;
}

// Compares the service's name, not its id, and returns the first match. An error from the provider
// lookup is passed on unchanged, so the message names the outermost part that was not found.
std::variant<const ServiceInfo*, StatementError> Registry::find_service(
    const std::string& provider, const std::string& service) const {
    auto services = installed_services(provider);
    if (auto* error = std::get_if<StatementError>(&services)) {
        return *error;
    }
    for (const ServiceInfo& candidate : *std::get<0>(services)) {
        if (candidate.name == service) {
            return &candidate;
        }
    }
    return not_found("service \"" + service + "\" not found in provider \"" + provider + "\"");
}

// Narrows the search one level further: provider, then service, then resource. Callers get either
// a pointer into the fixture or the error of the first level that failed, and need no checks of
// their own for the outer levels.
std::variant<const ResourceInfo*, StatementError> Registry::find_resource(
    const std::string& provider, const std::string& service, const std::string& resource) const {
    auto found = find_service(provider, service);
    if (auto* error = std::get_if<StatementError>(&found)) {
        return *error;
    }
    for (const ResourceInfo& candidate : std::get<0>(found)->resources) {
        if (candidate.name == resource) {
            return &candidate;
        }
    }
    return not_found("resource \"" + resource + "\" not found in \"" + provider + "\".\"" +
                     service + "\"");
}

StatementAnswer Registry::show_services(const std::string& provider, bool extended) const {
    auto services = installed_services(provider);
    if (auto* error = std::get_if<StatementError>(&services)) {
        return *error;
    }
    ResultSet result{{"id", "name", "title"}, {}, ""};
    if (extended) {
        // The extra heading here and the extra cell in the loop depend on the same flag and both
        // come last. They must change together, or cells would no longer line up with their
        // headings; the other listings follow the same pattern.
        result.columns.push_back("description");
    }
    for (const ServiceInfo& service : *std::get<0>(services)) {
        std::vector<Cell> row{service.id, service.name, service.title};
        if (extended) {
            row.push_back(service.description);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

StatementAnswer Registry::show_resources(const std::string& provider, const std::string& service,
                                         bool extended) const {
    auto found = find_service(provider, service);
    if (auto* error = std::get_if<StatementError>(&found)) {
        return *error;
    }
    // The name comes before the id here, the reverse of show_services, so the cells below have to
    // keep this order.
    ResultSet result{{"name", "id"}, {}, ""};
    if (extended) {
        result.columns.push_back("description");
    }
    for (const ResourceInfo& resource : std::get<0>(found)->resources) {
        std::vector<Cell> row{resource.name, resource.id};
        if (extended) {
            row.push_back(resource.description);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

StatementAnswer Registry::show_methods(const std::string& provider, const std::string& service,
                                       const std::string& resource, bool extended) const {
    auto found = find_resource(provider, service, resource);
    if (auto* error = std::get_if<StatementError>(&found)) {
        return *error;
    }
    ResultSet result{{"MethodName", "RequiredParams", "SQLVerb"}, {}, ""};
    if (extended) {
        result.columns.push_back("description");
    }
    for (const MethodInfo& method : std::get<0>(found)->methods) {
        // The required parameters share one cell: "project" and "zone" would appear as "project,
        // zone", and a method that requires none has an empty text there, not a null.
        std::vector<Cell> row{method.name, join(method.required, ", "), method.verb};
        if (extended) {
            row.push_back(method.description);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Lists the fields of the resource itself, whichever methods it has; describe_method reports the
// same fields as output rows for a SELECT method.
StatementAnswer Registry::describe_resource(const std::string& provider, const std::string& service,
                                            const std::string& resource, bool extended) const {
    auto found = find_resource(provider, service, resource);
    if (auto* error = std::get_if<StatementError>(&found)) {
        return *error;
    }
    ResultSet result{{"name", "type"}, {}, ""};
    if (extended) {
        result.columns.push_back("description");
    }
    for (const FieldInfo& field : std::get<0>(found)->fields) {
        std::vector<Cell> row{field.name, field.type};
        if (extended) {
            row.push_back(field.description);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Lists a method's parameters and, for a SELECT method, the columns it returns. Rows come in a
// fixed order: required inputs, optional inputs, outputs. With one required input, one optional
// input and two resource fields, a SELECT method gives four rows and a method with another verb
// gives two.
StatementAnswer Registry::describe_method(const std::string& provider, const std::string& service,
                                          const std::string& resource, const std::string& method,
                                          bool extended) const {
    auto found = find_resource(provider, service, resource);
    if (auto* error = std::get_if<StatementError>(&found)) {
        return *error;
    }
    const ResourceInfo& info = *std::get<0>(found);
    // Takes the first method of that name, so if a resource lists a name twice, the later entry
    // cannot be described.
    const auto chosen = std::find_if(info.methods.begin(), info.methods.end(),
                                     [&](const MethodInfo& m) { return m.name == method; });
    if (chosen == info.methods.end()) {
        return not_found("method \"" + method + "\" not found in \"" + provider + "\".\"" +
                         service + "\".\"" + resource + "\"");
    }
    ResultSet result{{"name", "param_type", "type", "shape"}, {}, ""};
    if (extended) {
        result.columns.push_back("description");
    }
    // Builds the rows for all three groups, so the cell order and the optional description are
    // settled in one place. It captures the result by reference and appends to it directly.
    auto add = [&](const std::string& name, const char* param_type, const std::string& type,
                   const std::string& description) {
        std::vector<Cell> row{name, std::string(param_type), type, std::string("scalar")};
        if (extended) {
            row.push_back(description);
        }
        result.rows.push_back(std::move(row));
    };
    for (const std::string& name : chosen->required) {
        // The fixture keeps only a name for an input parameter, so the type is given as "string"
        // and the description is made from the method's name.
        add(name, "input_required", "string", "Required by " + chosen->name + ".");
    }
    for (const std::string& name : chosen->optional) {
        add(name, "input_optional", "string", "Optional for " + chosen->name + ".");
    }
    // Output fields belong to the resource, not the method, so they are listed only for the verb
    // that reads them.
    if (chosen->verb == "SELECT") {
        for (const FieldInfo& field : info.fields) {
            add(field.name, "output", field.type, field.description);
        }
    }
    return result;
}

// Walks the fixture, not the installed providers, so the list is the same whatever is installed.
// Each path joins three names with dots, such as "p.s.r" for resource r of service s in provider
// p, and a service without resources adds nothing.
std::vector<std::string> Registry::all_resource_paths() const {
    std::vector<std::string> paths;
    for (const auto& [provider, services] : fixture_.providers) {
        for (const ServiceInfo& service : services) {
            for (const ResourceInfo& resource : service.resources) {
                paths.push_back(provider + "." + service.name + "." + resource.name);
            }
        }
    }
    return paths;
}

}  // namespace vorlane::double_engine

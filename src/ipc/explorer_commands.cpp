// The explorer's registry commands: one checked statement each, rows mapped to records by name.
#include <nlohmann/json.hpp>

#include <optional>

#include "ipc/commands.hpp"
#include "ipc/registry_names.hpp"

namespace vorlane::ipc {
namespace {

using ordered = nlohmann::ordered_json;

// One record field: its JSON key and the column it comes from.
struct FieldSource {
    const char* key;
    const char* column;
    bool required;
    bool is_list = false;  // cut with split_list into a list of texts
};

struct ExplorerQuery {
    const char* statement;  // fixed text, or a template whose {} takes the quoted name path
    const char* label;      // names the statement in the shape error
    std::vector<const char*> arguments;
    std::vector<FieldSource> fields;  // in record order
    bool drop_preview = false;
};

constexpr const char* kPreviewProvider = "vorlane_preview";

std::string cell_text(const Row& row, std::optional<std::size_t> column) {
    if (!column || *column >= row.size() || !row[*column])
        return {};
    return *row[*column];
}

Task<CommandOutcome> run_explorer_query(CommandCall& call, const ExplorerQuery& query) {
    std::vector<std::string> names;
    for (const char* key : query.arguments) {
        auto name = call.args.text(key);
        if (!name)
            co_return fail(name.error());
        names.push_back(std::move(*name));
    }
    std::string statement = query.statement;
    if (!names.empty()) {
        auto path = quote_name_path(names);
        if (!path)
            co_return command_failure(path.error());
        statement.replace(statement.find("{}"), 2, *path);
    }
    auto result = co_await call.state->engine->query_once(statement);
    if (!result)
        co_return command_failure(result.error());

    std::vector<std::optional<std::size_t>> positions(query.fields.size());
    for (std::size_t i = 0; i < query.fields.size(); ++i) {
        if (!query.fields[i].required)
            continue;
        auto position = find_column(*result, query.label, query.fields[i].column);
        if (!position)
            co_return command_failure(position.error());
        positions[i] = *position;
    }
    for (std::size_t i = 0; i < query.fields.size(); ++i) {
        if (query.fields[i].required)
            continue;
        if (auto position = find_column(*result, query.label, query.fields[i].column))
            positions[i] = *position;
    }

    ordered records = ordered::array();
    for (const auto& row : result->rows) {
        ordered record = ordered::object();
        for (std::size_t i = 0; i < query.fields.size(); ++i) {
            std::string text = cell_text(row, positions[i]);
            if (query.fields[i].is_list)
                record[query.fields[i].key] = split_list(text);
            else
                record[query.fields[i].key] = std::move(text);
        }
        if (query.drop_preview && record["name"] == kPreviewProvider)
            continue;
        records.push_back(std::move(record));
    }
    co_return records.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

// The seven registry statements.
const ExplorerQuery kExplorerProviders{"SHOW PROVIDERS",
                                       "SHOW PROVIDERS",
                                       {},
                                       {{"name", "name", true}, {"version", "version", false}},
                                       true};

const ExplorerQuery kExplorerRegistry{"REGISTRY LIST",
                                      "REGISTRY LIST",
                                      {},
                                      {{"name", "provider", true}, {"version", "version", false}},
                                      true};

const ExplorerQuery kExplorerServices{"SHOW EXTENDED SERVICES IN {}",
                                      "SHOW SERVICES",
                                      {"provider"},
                                      {{"name", "name", true},
                                       {"id", "id", false},
                                       {"title", "title", false},
                                       {"description", "description", false}}};

const ExplorerQuery kExplorerResources{
    "SHOW EXTENDED RESOURCES IN {}",
    "SHOW RESOURCES",
    {"provider", "service"},
    {{"name", "name", true}, {"id", "id", false}, {"description", "description", false}}};

const ExplorerQuery kExplorerMethods{"SHOW EXTENDED METHODS IN {}",
                                     "SHOW METHODS",
                                     {"provider", "service", "resource"},
                                     {{"name", "MethodName", true},
                                      {"sqlVerb", "SQLVerb", false},
                                      {"requiredParams", "RequiredParams", false, true},
                                      {"description", "description", false}}};

const ExplorerQuery kExplorerFields{
    "DESCRIBE EXTENDED {}",
    "DESCRIBE",
    {"provider", "service", "resource"},
    {{"name", "name", true}, {"type", "type", false}, {"description", "description", false}}};

const ExplorerQuery kExplorerMethodFields{"DESCRIBE METHOD EXTENDED {}",
                                          "DESCRIBE METHOD",
                                          {"provider", "service", "resource", "method"},
                                          {{"name", "name", true},
                                           {"type", "type", false},
                                           {"paramType", "param_type", true},
                                           {"shape", "shape", false},
                                           {"description", "description", false}}};

}  // namespace

Task<CommandOutcome> explorer_providers(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerProviders);
}

Task<CommandOutcome> explorer_registry(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerRegistry);
}

Task<CommandOutcome> explorer_services(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerServices);
}

Task<CommandOutcome> explorer_resources(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerResources);
}

Task<CommandOutcome> explorer_methods(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerMethods);
}

Task<CommandOutcome> explorer_fields(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerFields);
}

Task<CommandOutcome> explorer_method_fields(CommandCall& call) {
    co_return co_await run_explorer_query(call, kExplorerMethodFields);
}

}  // namespace vorlane::ipc

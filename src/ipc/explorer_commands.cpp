// The explorer's registry commands: one checked statement each, rows mapped to records by column
// name.
#include <algorithm>
#include <optional>

#include "core/json_write.hpp"
#include "ipc/commands.hpp"
#include "ipc/explorer_records.hpp"
#include "ipc/registry_names.hpp"
#include "ipc/wire/explorer_json.hpp"

namespace vorlane::ipc {
namespace {

// One column a record reads. A required column missing from the result is a shape error; a
// missing optional one reads as empty texts.
struct Column {
    const char* name;
    bool required;
};

// Describes one statement completely, so that read_registry can run any of them. The columns must
// match the indices its record function uses: a function reading t[3] needs at least four columns.
struct RegistryStatement {
    const char* text;   // fixed text, or a template whose {} takes the quoted name path
    const char* label;  // names the statement in the shape error
    // Keys of the call's text arguments, in name path order. They are also read in this order, so
    // the first bad one is the one reported.
    std::vector<const char*> arguments;
    std::vector<Column> columns;  // in the order the record takes them
};

// One row's texts, in the statement's column order.
using RowTexts = std::vector<std::string>;

// Rows with exactly this provider name are left out of the answers that list providers.
constexpr const char* kPreviewProvider = "vorlane_preview";

// A column the result lacks, a row too short for it and a cell without a value all give an empty
// text, so a record cannot tell them from a cell that is really empty.
std::string cell_text(const Row& row, std::optional<std::size_t> column) {
    if (!column || *column >= row.size() || !row[*column])
        return {};
    return *row[*column];
}

// Runs the statement over the name path its arguments give, and reads every row's texts.
Task<Result<std::vector<RowTexts>, Rejection>> read_registry(CommandCall& call,
                                                             const RegistryStatement& statement) {
    // Arguments are read and quoted before the engine is asked, so a bad name is rejected without
    // running a statement.
    std::vector<std::string> names;
    for (const char* key : statement.arguments) {
        auto name = call.args.text(key);
        if (!name)
            co_return fail(name.error());
        names.push_back(std::move(*name));
    }
    std::string text = statement.text;
    // Without arguments the text is used as it stands; with them it must contain {}, or the
    // replace below would throw.
    if (!names.empty()) {
        auto path = quote_name_path(names);
        if (!path)
            co_return fail(rejection_from(path.error()));
        // A plain replacement of the first {} and not a format call, so braces inside a name are
        // not interpreted.
        text.replace(text.find("{}"), 2, *path);
    }
    auto result = co_await call.state->engine->query_once(text);
    if (!result)
        co_return fail(rejection_from(result.error()));

    // Required columns first, so the first one missing is the one reported.
    const auto& columns = statement.columns;
    // Runs parallel to columns, with every entry empty at first. For kMethodFields the first pass
    // fills entries 0 and 2 (name and param_type), the second tries 1, 3 and 4.
    std::vector<std::optional<std::size_t>> positions(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].required)
            continue;
        auto position = find_column(*result, statement.label, columns[i].name);
        if (!position)
            co_return fail(rejection_from(position.error()));
        positions[i] = *position;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].required)
            continue;
        // The error of a failed lookup is dropped on purpose: the position stays empty and
        // cell_text turns it into an empty text for each row.
        if (auto position = find_column(*result, statement.label, columns[i].name))
            positions[i] = *position;
    }

    std::vector<RowTexts> rows;
    rows.reserve(result->rows.size());
    for (const auto& row : result->rows) {
        RowTexts texts;
        texts.reserve(columns.size());
        // Adds one text per column even when the row is short, so the record functions can index
        // up to the column count.
        for (const auto& position : positions)
            texts.push_back(cell_text(row, position));
        rows.push_back(std::move(texts));
    }
    co_return rows;
}

// Runs the statement, makes one record of each row with `make`, and answers with their JSON.
template <typename Record>
Task<CommandOutcome> answer_records(CommandCall& call, const RegistryStatement& statement,
                                    Record (*make)(RowTexts&)) {
    // The statement is held by reference across this await, which works because the callers pass
    // constants of namespace scope.
    auto rows = co_await read_registry(call, statement);
    if (!rows)
        co_return fail(std::move(rows).error());
    std::vector<Record> records;
    records.reserve(rows->size());
    // The rows are passed as mutable because make moves the texts out; each row can be converted
    // only once.
    for (auto& row : *rows)
        records.push_back(make(row));
    // Decided at compile time by record type, so it applies to both explorer_providers and
    // explorer_registry, and other record types need no name member.
    if constexpr (std::is_same_v<Record, ProviderVersion>)
        std::erase_if(records, [](const ProviderVersion& p) { return p.name == kPreviewProvider; });
    co_return core::to_compact_json(wire::explorer_json(records));
}

// Takes its texts by position and not by column name, which lets two statements with different
// column names share it.
ProviderVersion provider_of(RowTexts& t) {
    return {std::move(t[0]), std::move(t[1])};
}

ServiceInfo service_of(RowTexts& t) {
    return {std::move(t[0]), std::move(t[1]), std::move(t[2]), std::move(t[3])};
}

ResourceInfo resource_of(RowTexts& t) {
    return {std::move(t[0]), std::move(t[1]), std::move(t[2])};
}

// The third text holds several parameter names in one cell; split_list turns it into the record's
// list.
MethodInfo method_of(RowTexts& t) {
    return {std::move(t[0]), std::move(t[1]), split_list(t[2]), std::move(t[3])};
}

FieldInfo field_of(RowTexts& t) {
    return {std::move(t[0]), std::move(t[1]), std::move(t[2])};
}

// Five texts in the order of kMethodFields; reordering the columns there without changing this
// would put values into the wrong members.
MethodFieldInfo method_field_of(RowTexts& t) {
    return {std::move(t[0]), std::move(t[1]), std::move(t[2]), std::move(t[3]), std::move(t[4])};
}

// The seven registry statements.
const RegistryStatement kProviders{
    "SHOW PROVIDERS", "SHOW PROVIDERS", {}, {{"name", true}, {"version", false}}};

// The name comes from a column called provider here, where SHOW PROVIDERS calls it name; both land
// in t[0].
const RegistryStatement kRegistry{
    "REGISTRY LIST", "REGISTRY LIST", {}, {{"provider", true}, {"version", false}}};

// The label is shorter than the statement, so a shape error says SHOW SERVICES without the
// EXTENDED and the path.
const RegistryStatement kServices{
    "SHOW EXTENDED SERVICES IN {}",
    "SHOW SERVICES",
    {"provider"},
    {{"name", true}, {"id", false}, {"title", false}, {"description", false}}};

const RegistryStatement kResources{"SHOW EXTENDED RESOURCES IN {}",
                                   "SHOW RESOURCES",
                                   {"provider", "service"},
                                   {{"name", true}, {"id", false}, {"description", false}}};

// Column names are given in the spelling the result uses, which differs in style from the other
// statements.
const RegistryStatement kMethods{
    "SHOW EXTENDED METHODS IN {}",
    "SHOW METHODS",
    {"provider", "service", "resource"},
    {{"MethodName", true}, {"SQLVerb", false}, {"RequiredParams", false}, {"description", false}}};

// Takes the same three-part path as kMethods but describes the resource itself.
const RegistryStatement kFields{"DESCRIBE EXTENDED {}",
                                "DESCRIBE",
                                {"provider", "service", "resource"},
                                {{"name", true}, {"type", false}, {"description", false}}};

// The only statement with a second required column: a result without param_type is rejected, while
// one without shape only leaves that text empty.
const RegistryStatement kMethodFields{"DESCRIBE METHOD EXTENDED {}",
                                      "DESCRIBE METHOD",
                                      {"provider", "service", "resource", "method"},
                                      {{"name", true},
                                       {"type", false},
                                       {"param_type", true},
                                       {"shape", false},
                                       {"description", false}}};

}  // namespace

// Like the six commands after it, only pairs a statement with its record function; argument
// checks, errors and JSON all come from answer_records.
Task<CommandOutcome> explorer_providers(CommandCall& call) {
    co_return co_await answer_records(call, kProviders, provider_of);
}

Task<CommandOutcome> explorer_registry(CommandCall& call) {
    co_return co_await answer_records(call, kRegistry, provider_of);
}

Task<CommandOutcome> explorer_services(CommandCall& call) {
    co_return co_await answer_records(call, kServices, service_of);
}

Task<CommandOutcome> explorer_resources(CommandCall& call) {
    co_return co_await answer_records(call, kResources, resource_of);
}

Task<CommandOutcome> explorer_methods(CommandCall& call) {
    co_return co_await answer_records(call, kMethods, method_of);
}

Task<CommandOutcome> explorer_fields(CommandCall& call) {
    co_return co_await answer_records(call, kFields, field_of);
}

// Needs all four names, from provider down to method; a missing one is rejected before any
// statement runs.
Task<CommandOutcome> explorer_method_fields(CommandCall& call) {
    co_return co_await answer_records(call, kMethodFields, method_field_of);
}

}  // namespace vorlane::ipc

/*
 * Keeps text secrets in the desktop's Secret Service through libsecret, and tests whether that
 * service is usable. Each vault operation asks for the service, builds the attribute table that
 * identifies the entry and makes one blocking call; a failure carries the step that failed and a
 * description. The probe goes from bus to ping to open service and stops at the first failure.
 * GLib errors arrive through a raw pointer that must be null before a call, and a smart pointer
 * takes them over right after it.
 */
#include "platform/secret_service_store.hpp"

#include "platform/folders.hpp"
#include "platform/platform_texts.hpp"

#include <fmt/format.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vorlane::platform {

namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
constexpr const char* kSecretsPath = "/org/freedesktop/secrets";

// The schema is static, so the pointer handed to libsecret stays valid between calls. Its
// attribute names must match the keys that entry_attributes fills in.
const SecretSchema* entry_schema() {
    // DONT_MATCH_NAME: entries are found by their attributes alone, as other tools see them.
    static const SecretSchema schema = {"io.vorlane.workbench.Secret",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// These deleters release GLib objects on every return path; unique_ptr skips them for null, so
// none has to test its argument.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Accepts a null error or one without a message and falls back to a fixed text.
std::string describe(const GError* error) {
    return error && error->message ? std::string(error->message)
                                   : std::string(texts::kUnknownError);
}

// The attributes naming one entry; the table owns copies of the texts.
TablePtr entry_attributes(std::string_view account) {
    // Both values are copied by length because a string_view need not end in a null byte. The
    // service value is the same for every entry, so account alone tells entries apart.
    TablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"),
                        g_strndup(kAppIdentifier.data(), kAppIdentifier.size()));
    g_hash_table_insert(table.get(), g_strdup("account"),
                        g_strndup(account.data(), account.size()));
    return table;
}

Result<ServicePtr, SecretServiceFailure> open_service() {
    GError* raw = nullptr;
    // OPEN_SESSION has the session for passing secrets set up here, so a failure to do so shows as
    // the Open step rather than at the first read or write.
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!service)
        return fail(SecretServiceFailure{SecretServiceStep::Open, describe(error.get())});
    return service;
}

// Whether a session bus can be reached without starting one: GLib would otherwise launch a bus
// through dbus-launch when neither the variable nor the runtime folder's socket exists.
bool session_bus_known() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A set address is taken as it is, without a connection attempt; an empty one counts as unset.
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info {};
    // With XDG_RUNTIME_DIR=/run/user/1000 this tests /run/user/1000/bus, and a plain file there
    // does not count.
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

Result<std::optional<std::string>, SecretServiceFailure> SecretServiceVault::lookup(
    std::string_view account) const {
    auto service = open_service();
    if (!service)
        return fail(std::move(service).error());
    const auto attributes = entry_attributes(account);
    GError* raw = nullptr;
    ValuePtr value(secret_service_lookup_sync(service->get(), entry_schema(), attributes.get(),
                                              nullptr, &raw));
    ErrorPtr error(raw);
    if (error)
        return fail(SecretServiceFailure{SecretServiceStep::Read, describe(error.get())});
    // No value and no error means the entry does not exist: success with an empty optional, not a
    // failure.
    if (!value)
        return std::optional<std::string>();
    gsize length = 0;
    // The bytes belong to value, so they are copied out before it is released; the explicit length
    // keeps any null bytes.
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>(std::string(bytes, length));
}

Result<void, SecretServiceFailure> SecretServiceVault::store(std::string_view account,
                                                             std::string_view value) const {
    auto service = open_service();
    if (!service)
        return fail(std::move(service).error());
    const auto attributes = entry_attributes(account);
    ValuePtr secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    // The label is for display; lookup and clear find the entry by its attributes.
    const std::string label = fmt::format(texts::kSecretLabel, account);
    GError* raw = nullptr;
    const bool stored = secret_service_store_sync(service->get(), entry_schema(), attributes.get(),
                                                  SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                  secret.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (!stored || error)
        return fail(SecretServiceFailure{SecretServiceStep::Store, describe(error.get())});
    return {};
}

Result<void, SecretServiceFailure> SecretServiceVault::clear(std::string_view account) const {
    auto service = open_service();
    if (!service)
        return fail(std::move(service).error());
    const auto attributes = entry_attributes(account);
    GError* raw = nullptr;
    // False without an error means there was nothing to remove.
    secret_service_clear_sync(service->get(), entry_schema(), attributes.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (error)
        return fail(SecretServiceFailure{SecretServiceStep::Remove, describe(error.get())});
    return {};
}

Result<void, std::string> probe_secret_service(std::chrono::milliseconds timeout) {
    // The timeout bounds the ping alone, not getting the bus or opening the service.
    if (!session_bus_known())
        return fail(std::string(texts::kNoSessionBus));
    GError* raw = nullptr;
    std::unique_ptr<GDBusConnection, ObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!bus)
        return fail(describe(error.get()));
    // Ping without auto-start: a service that would have to be started now could not be unlocked
    // without asking the user, so only one already running counts.
    std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), kSecretsBusName, kSecretsPath, "org.freedesktop.DBus.Peer", "Ping", nullptr,
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(timeout.count()), nullptr,
        &raw));
    // raw was still null when passed a second time, because a bus was obtained; the ping's error,
    // if there is one, is now owned too.
    error.reset(raw);
    if (!reply)
        return fail(describe(error.get()));
    // An answer to the ping does not prove that a session can be opened, so the call that the
    // vault operations start with is tried as well. Its step is dropped and the description kept.
    auto service = open_service();
    if (!service)
        return fail(std::move(service).error().description);
    return {};
}

}  // namespace vorlane::platform

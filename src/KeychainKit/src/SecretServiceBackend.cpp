// libsecret and glib use the identifier "signals": this file must not include Qt.
#include "KeychainKit/SecretServiceBackend.h"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

using namespace KeychainKit;

namespace {

// These deleters tie glib's and libsecret's release calls to unique_ptr, which skips them for
// null; g_object_unref and g_error_free do not accept null.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Drops the reference on each item and frees the list nodes, so an item pointer taken from the
// list is valid only as long as the list.
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The items to change, or (without items) why there are none.
struct Found {
    // Null is also glib's empty list, so a non-null pointer means at least one item.
    ItemListPtr items;
    // Says why when items is null; otherwise it is the default, success.
    KeychainStatus status;
};

}  // namespace

// The schema, the search query and the name lookup in accounts() share these two names. Changing
// one would leave items already stored under the old name unfound.
static constexpr const char* serviceAttribute = "service";
static constexpr const char* accountAttribute = "account";

// One schema for every generic-password item of the maker's tools.
static const SecretSchema* genericPasswordSchema()
{
    static const SecretSchema schema = [] {
        // Zero-filled, so the attribute after the last one set has a null name, which ends the
        // list for libsecret.
        SecretSchema built{};
        // libsecret stores this name with each item and, without SECRET_SCHEMA_DONT_MATCH_NAME,
        // also matches it in searches, so a new name would hide existing items.
        built.name = "net.kelvane.keychain.GenericPassword";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

// Adds glib's reason in brackets when there is one: "Could not add the keychain item" with the
// reason "timed out" becomes "Could not add the keychain item (timed out)".
static KeychainStatus failure(const std::string& what, const GError* error)
{
    std::string message = what;
    if (error != nullptr && error->message != nullptr) {
        message += " (";
        message += error->message;
        message += ")";
    }
    return {KeychainStatus::Code::failed, std::move(message)};
}

// The shared connection; with error set when no Secret Service answers on the session bus.
static ServicePtr connect(ErrorPtr& error)
{
    // glib wants the error pointer null on entry. The ErrorPtr then takes over what the call left
    // there, which is null on success.
    GError* raw = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    error.reset(raw);
    return service;
}

// Builds both the search query and the attributes of a new item, so what add() stores is what a
// search for the same pair finds. Without an account the query matches the service's items for any
// account.
static AttributesPtr attributes(const std::string& service, const std::optional<std::string>& account)
{
    // The table frees its keys and values with g_free, so each string put in must be a g_strdup
    // copy.
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup(serviceAttribute), g_strdup(service.c_str()));
    if (account) {
        g_hash_table_insert(table, g_strdup(accountAttribute), g_strdup(account->c_str()));
    }
    return AttributesPtr(table);
}

// Never with SECRET_SEARCH_UNLOCK: unlocking is what would show a prompt.
static ItemListPtr search(SecretService* connection, const std::string& service,
                          const std::optional<std::string>& account, SecretSearchFlags flags, ErrorPtr& error)
{
    const AttributesPtr query = attributes(service, account);
    GError* raw = nullptr;
    // Null comes back both for no match and for a failed search; the error tells them apart.
    ItemListPtr items(secret_service_search_sync(connection, genericPasswordSchema(), query.get(), flags, nullptr, &raw));
    error.reset(raw);
    return items;
}

// text/plain, so that other Secret Service clients (secret-tool, libsecret's password
// calls) read the item too; the bytes are kept as they are.
static ValuePtr secretValue(std::string_view bytes)
{
    // An empty string_view may have a null data(), hence the literal. The length is passed
    // explicitly, so the bytes need no terminator and may contain zeros.
    return ValuePtr(secret_value_new(bytes.empty() ? "" : bytes.data(), static_cast<gssize>(bytes.size()), "text/plain"));
}

static constexpr const char* unavailableText = "No Secret Service is available to keep the secret";

// Shared lookup for update() and remove(). The order of the checks keeps an unreachable service
// and a failed search apart from itemNotFound, which KeychainItemIO::write takes as the signal to
// add the item.
static Found findItems(const std::string& service, const std::string& account, SecretSearchFlags flags)
{
    ErrorPtr error;
    const ServicePtr connection = connect(error);
    if (!connection) {
        return {nullptr, failure(unavailableText, error.get())};
    }
    ItemListPtr items = search(connection.get(), service, account, flags, error);
    if (error) {
        return {nullptr, failure("Could not look up the keychain item", error.get())};
    }
    if (!items) {
        return {nullptr, {KeychainStatus::Code::itemNotFound, {}}};
    }
    return {std::move(items), {}};
}

// Initialisation of a function-local static is thread-safe, so first calls from several threads
// still get the same instance.
SecretServiceBackend& SecretServiceBackend::shared()
{
    // Never destroyed: a read abandoned at its time-out may still be running at exit.
    static SecretServiceBackend* const instance = new SecretServiceBackend();
    return *instance;
}

KeychainRead SecretServiceBackend::copyMatching(const std::string& service, const std::string& account)
{
    ErrorPtr error;
    const ServicePtr connection = connect(error);
    // An unreachable service is a failed read, not an absent item: CachedKeychainStore would cache
    // absent and go on hiding the secret once the service is back.
    if (!connection) {
        return KeychainRead::failed();
    }
    // Without SECRET_SEARCH_LOAD_SECRETS the items would come back with no secret in them, and the
    // loop below would find nothing to return.
    const ItemListPtr items = search(connection.get(), service, account, SECRET_SEARCH_LOAD_SECRETS, error);
    if (error) {
        return KeychainRead::failed();
    }
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        const ValuePtr value(secret_item_get_secret(static_cast<SecretItem*>(node->data)));
        if (value) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value.get(), &length);
            // Copied by length, so zero bytes survive, and before the value that owns the buffer
            // is released.
            return KeychainRead::found(std::string(bytes, length));
        }
    }
    // A locked item has no secret loaded: it is there, but cannot be read without a prompt.
    return items ? KeychainRead::failed() : KeychainRead::absent();
}

std::vector<std::string> SecretServiceBackend::accounts(const std::string& service)
{
    ErrorPtr error;
    const ServicePtr connection = connect(error);
    if (!connection) {
        return {};
    }
    // SECRET_SEARCH_ALL is needed to get more than the first match. Secrets are not loaded, as the
    // attributes alone give the names, and those can be read from locked items too. A failed
    // search gives an empty list.
    const ItemListPtr items = search(connection.get(), service, std::nullopt, SECRET_SEARCH_ALL, error);
    std::vector<std::string> names;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        const AttributesPtr itemAttributes(secret_item_get_attributes(static_cast<SecretItem*>(node->data)));
        if (!itemAttributes) {
            continue;
        }
        if (const auto* name = static_cast<const gchar*>(g_hash_table_lookup(itemAttributes.get(), accountAttribute))) {
            // The name belongs to the attribute table, which is released at the end of this pass,
            // so it is copied here.
            names.emplace_back(name);
        }
    }
    return names;
}

KeychainStatus SecretServiceBackend::update(const std::string& service, const std::string& account,
                                            std::string_view value, const std::string& /*accessible*/)
{
    Found found = findItems(service, account, SECRET_SEARCH_NONE);
    if (!found.items) {
        return found.status;
    }
    // Without SECRET_SEARCH_ALL the search yields at most one item, so the first node is the one
    // to change. The list keeps ownership.
    auto* item = static_cast<SecretItem*>(found.items->data);
    // Checked before the write, so the caller gets this plain reason and the locked item is left
    // alone.
    if (secret_item_get_locked(item)) {
        return failure("The keyring that holds the item is locked", nullptr);
    }
    const ValuePtr secret = secretValue(value);
    GError* raw = nullptr;
    if (!secret_item_set_secret_sync(item, secret.get(), nullptr, &raw)) {
        const ErrorPtr error(raw);
        return failure("Could not change the keychain item", error.get());
    }
    return {};
}

KeychainStatus SecretServiceBackend::add(const std::string& service, const std::string& account,
                                         std::string_view value, const std::string& /*accessible*/,
                                         const std::optional<KeychainAccess>& access)
{
    ErrorPtr error;
    const ServicePtr connection = connect(error);
    if (!connection) {
        return failure(unavailableText, error.get());
    }
    GError* raw = nullptr;
    const CollectionPtr collection(secret_collection_for_alias_sync(connection.get(), SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &raw));
    // When a collection came back no error was set, so raw is still null for the create call
    // below. A missing default alias can also give null without an error, and the message then has
    // no bracketed part.
    error.reset(raw);
    if (!collection) {
        // Creating a default keyring would ask the user for a password.
        return failure("The Secret Service has no default keyring", error.get());
    }
    if (secret_collection_get_locked(collection.get())) {
        return failure("The default keyring is locked", nullptr);
    }
    // The Secret Service has no per-application access lists; the label is what its
    // managers show for the item.
    const std::string label = access ? access->label : service;
    const AttributesPtr itemAttributes = attributes(service, account);
    const ValuePtr secret = secretValue(value);
    // With SECRET_ITEM_CREATE_REPLACE an item with the same attributes is overwritten instead of
    // gaining a duplicate.
    const ItemPtr item(secret_item_create_sync(collection.get(), genericPasswordSchema(), itemAttributes.get(),
                                               label.c_str(), secret.get(), SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
    error.reset(raw);
    if (!item) {
        return failure("Could not add the keychain item", error.get());
    }
    return {};
}

KeychainStatus SecretServiceBackend::remove(const std::string& service, const std::string& account)
{
    // Asks for all matches, unlike update(): if several items carry this service and account, one
    // left behind would still be found by the next read.
    Found found = findItems(service, account, SECRET_SEARCH_ALL);
    if (!found.items) {
        return found.status;
    }
    // Deleting an item in the service leaves the local object and its list node alive until the
    // list is freed, so stepping on to node->next is valid.
    for (GList* node = found.items.get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) {
            return failure("The keyring that holds the item is locked", nullptr);
        }
        // Declared inside the loop so that each delete starts with a null error pointer.
        GError* raw = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &raw)) {
            const ErrorPtr error(raw);
            return failure("Could not delete the keychain item", error.get());
        }
    }
    return {};
}

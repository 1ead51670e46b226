// The store-account side of the model: the sign-in forms, the four ways to sign in, the
// store's sign-in page and sign-out.

#include "Dorvale/AppModel.h"

#include "Dorvale/VerificationPageOpener.h"

#include "DorvaleCore/VarnEndpoint.h"

#include "DeviceSignInKit/DeviceAccountManager.h"
#include "DeviceSignInKit/URLSessionStoreHTTPClient.h"
#include "DeviceSignInKit/XdgURLOpener.h"

#include "PlatformKit/Environment.h"
#include "PlatformKit/URL.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

using namespace Dorvale;

namespace {

constexpr const char* clientName = "Dorvale";

// Gives one product row for each library row, in the same order, so the size of the result can
// serve as the count in the status line.
std::vector<DorvaleCore::SoftwareProductRow> productRows(const std::vector<VarnCoreKit::LibraryRow>& rows)
{
    std::vector<DorvaleCore::SoftwareProductRow> products;
    products.reserve(rows.size());
    for (const VarnCoreKit::LibraryRow& row : rows) {
        products.push_back(DorvaleCore::SoftwareProductRow::fromLibraryRow(row));
    }
    return products;
}

}  // namespace

// Like the other form setters, this signals on every call, even when the text is the same. The
// sign-in steps clear a field through these setters too, so the form hears of it.
void AppModel::setEmailField(const QString& text)
{
    m_loginForm.email = text;
    Q_EMIT loginFormChanged();
}

void AppModel::setPasswordField(const QString& text)
{
    m_loginForm.password = text;
    Q_EMIT loginFormChanged();
}

void AppModel::setTokenField(const QString& text)
{
    m_loginForm.token = text;
    Q_EMIT loginFormChanged();
}

void AppModel::setVaultCardField(const QString& text)
{
    m_loginForm.vaultCard = text;
    Q_EMIT loginFormChanged();
}

void AppModel::setShowVaultAdvanced(bool show)
{
    m_loginForm.showVaultAdvanced = show;
    Q_EMIT loginFormChanged();
}

// The card is copied out of the form at the press, so the worker never reads m_loginForm and later
// typing cannot change a running sign-in. With no clearField given, the card stays in the form.
void AppModel::signIn()
{
    DorvaleCore::DorvaleService* service = m_service.get();
    signInWith(
        QStringLiteral("busy.signing_in"), QStringLiteral("✓ sign-in products="),
        [service, card = m_loginForm.vaultCard.toStdString()](std::stop_token stop) {
            return productRows(service->software().signInWithVaultCard(card, stop));
        },
        {});
}

// The password is emptied only in the step that follows a successful call. After a failure both
// fields keep their text, and after a success the email still does.
void AppModel::signInWithPassword()
{
    DorvaleCore::DorvaleService* service = m_service.get();
    signInWith(
        QStringLiteral("busy.signing_in"), QStringLiteral("✓ email sign-in products="),
        [service, email = m_loginForm.email.toStdString(), password = m_loginForm.password.toStdString()](
            std::stop_token stop) { return productRows(service->software().signInWithEmail(email, password, stop)); },
        [this] { setPasswordField(QString()); });
}

void AppModel::signInWithToken()
{
    DorvaleCore::DorvaleService* service = m_service.get();
    signInWith(
        QStringLiteral("busy.applying_token"), QStringLiteral("✓ token sign-in products="),
        [service, token = m_loginForm.token.toStdString()](std::stop_token stop) {
            return productRows(service->software().signInWithAccountToken(token, stop));
        },
        [this] { setTokenField(QString()); });
}

// Shared course of the card, email and token sign-ins. The call and the account query run on a
// worker, and the returned step applies both results on the GUI thread. If either throws, no step
// is returned: runBusyThen logs the failure and opens the gate, leaving list, account and form as
// they were.
void AppModel::signInWith(const QString& busyKey, const QString& linePrefix,
                          std::function<std::vector<DorvaleCore::SoftwareProductRow>(std::stop_token)> call,
                          std::function<void()> clearField)
{
    // Taken at the press, not when the rows arrive, so that a list load started earlier but
    // finishing later cannot overwrite this one. A press that is turned away leaves its number
    // unused, which is harmless because only applied tickets are compared.
    const std::uint64_t ticket = takeProductTicket();
    DorvaleCore::DorvaleService* service = m_service.get();
    runBusyThen(text(busyKey), [this, service, ticket, linePrefix, call = std::move(call),
                                clearField = std::move(clearField), stop = m_shutdown.get_token()] {
        std::vector<DorvaleCore::SoftwareProductRow> rows = call(stop);
        DorvaleCore::VarnAccountStatus account = service->software().accountStatus();
        return [this, ticket, linePrefix, clearField, rows = std::move(rows),
                account = std::move(account)](const Done& done) mutable {
            // Read before the rows are moved away below, and needed for the log line even when the
            // ticket is refused.
            const auto count = rows.size();
            // With ticket 5 here and a load holding ticket 6 already applied, 5 < 6 and these rows
            // are dropped. The account and the log line are still set.
            if (applyProductTicket(ticket)) {
                setSoftwareProducts(std::move(rows));
            }
            setAccount(std::move(account));
            if (clearField) {
                clearField();
            }
            setLastActionLog(linePrefix + QString::number(count));
            // The gate is handed on rather than opened here: the refresh calls done when it ends,
            // even if it fails, so no other busy action starts in between. The refresh takes a
            // later ticket, so its list replaces this one.
            refreshThen(done);
        };
    });
}

void AppModel::signInWithSSO()
{
    const std::string base = DorvaleCore::VarnEndpoint::resolved(PlatformKit::currentEnvironment());
    // Checked before the ticket and the gate, so an endpoint that does not parse only leaves a
    // line in the log and nothing turns busy.
    if (!PlatformKit::URL::parse(base)) {
        setLastActionLog(text(QStringLiteral("account.endpoint_unresolved")));
        return;
    }
    const std::uint64_t ticket = takeProductTicket();
    DorvaleCore::DorvaleService* service = m_service.get();
    runBusyThen(text(QStringLiteral("busy.sso_waiting")), [this, service, ticket, base, stop = m_shutdown.get_token()] {
        // These objects live on the worker's stack for the whole login. The client is declared
        // before the manager that receives it, and so is destroyed after it.
        DeviceSignInKit::URLSessionStoreHTTPClient http;
        DeviceSignInKit::DeviceAccountManager manager(base, http, service->keychain());
        VerificationPageOpener opener(service->workspace());
        // The token lands in the keychain, where the library service reads it.
        (void)manager.login(clientName, opener, stop);
        // The login's own result is discarded, so the list is fetched separately, and only once
        // the token is in place. A throw here ends the operation just as a failed login does.
        std::vector<DorvaleCore::SoftwareProductRow> rows = service->software().softwareProducts(stop);
        DorvaleCore::VarnAccountStatus account = service->software().accountStatus();
        return [this, ticket, rows = std::move(rows), account = std::move(account)](const Done& done) mutable {
            const auto count = rows.size();
            if (applyProductTicket(ticket)) {
                setSoftwareProducts(std::move(rows));
            }
            setAccount(std::move(account));
            setLastActionLog(formatted(QStringLiteral("AppModel+Account.string"), {QString::number(count)}));
            refreshThen(done);
        };
    });
}

// Does not pass the busy gate, so the page can be opened while another action runs. The work is on
// a worker because the opener may take up to its timeout.
void AppModel::openSignInWeb()
{
    DorvaleCore::DorvaleService* service = m_service.get();
    runInBackground(
        [service]() -> std::optional<std::string> {
            // The error is turned into a value so that the GUI step can put it into a translated
            // sentence. An empty result means the page was opened, and then nothing is logged.
            try {
                service->workspace().open(service->software().accountStatus().signInURL,
                                          DeviceSignInKit::XdgURLOpener::timeout);
                return std::nullopt;
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        },
        [this](std::optional<std::string> failure) {
            if (failure) {
                setLastActionLog(
                    formatted(QStringLiteral("AppModel+Account.string-2"), {QString::fromStdString(*failure)}));
            }
        });
}

void AppModel::signOut()
{
    // Without a ticket, a product load begun before the sign-out could finish afterwards and put
    // the old list back.
    const std::uint64_t ticket = takeProductTicket();
    DorvaleCore::DorvaleService* service = m_service.get();
    runBusyThen(text(QStringLiteral("busy.signing_out")), [this, service, ticket] {
        service->software().signOut();
        // Queried after the sign-out, so the step below shows the state it left behind.
        DorvaleCore::VarnAccountStatus account = service->software().accountStatus();
        return [this, ticket, account = std::move(account)](const Done& done) mutable {
            if (applyProductTicket(ticket)) {
                setSoftwareProducts({});
            }
            setAccount(std::move(account));
            setLastActionLog(QStringLiteral("✓ signed out"));
            // The refresh finds the account signed out, clears the list again under its own ticket
            // and also drops a store error still on show, which this step leaves alone.
            refreshThen(done);
        };
    });
}

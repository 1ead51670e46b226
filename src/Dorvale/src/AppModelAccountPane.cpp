// What the account pane shows. The environment is read at every call, as it is cheap;
// the saved base URL needs the disk, so it is looked up on a worker when the pane opens
// and after each refresh, never while the pane is drawn.

#include "Dorvale/AppModel.h"
#include "QtText.h"

#include "DorvaleViewRules/Account.h"

#include "PlatformKit/Environment.h"

#include <optional>
#include <string>

using namespace Dorvale;
namespace Account = DorvaleViewRules::Account;

// Builds the value map the account pane draws and tells the pane when to read it again. The
// signals of the model state behind that map are funnelled into accountPaneChanged, and a finished
// refresh starts a new look-up of the saved base URL. The look-up reads the credentials on a
// worker, and its callback keeps the newest answer in m_savedBaseURL. accountPane() then combines
// that member with the live environment and the login form, lets the view rules decide, and only
// converts their answers to Qt values.
void AppModel::connectAccountPane()
{
    // The braced list needs one common member pointer type, so a signal with other parameters
    // needs a connect of its own.
    for (auto signal : {&AppModel::accountChanged, &AppModel::softwareProductsChanged, &AppModel::softwareErrorChanged,
                        &AppModel::libraryChanged, &AppModel::showDeveloperToolsChanged, &AppModel::isBusyChanged,
                        &AppModel::loginFormChanged, &AppModel::languageChanged}) {
        connect(this, signal, this, &AppModel::accountPaneChanged);
    }
    // Sign-ins and sign-out rewrite the credentials file, and each ends with a refresh.
    connect(this, &AppModel::refreshed, this, &AppModel::lookUpSavedBaseURL);
}

void AppModel::lookUpSavedBaseURL()
{
    // Numbered before the work starts, so the numbers follow the order of the requests, whatever
    // order the answers come in.
    const std::uint64_t lookup = ++m_baseURLLookups;
    DorvaleCore::DorvaleService* service = m_service.get();
    runInBackground([service] { return service->software().loadedCredentials().baseURL; },
                    [this, lookup](std::optional<std::string> saved) {
                        // A look-up that started earlier may end later; it read an older file.
                        if (lookup < m_lastAppliedBaseURLLookup) {
                            return;
                        }
                        // With look-ups 1 and 2 running, 2 may end first and set this to 2; then 1
                        // < 2 drops the older answer without a signal.
                        m_lastAppliedBaseURLLookup = lookup;
                        // An empty optional differs from every string, so a saved URL that has
                        // gone also counts as a change.
                        if (saved != m_savedBaseURL) {
                            m_savedBaseURL = std::move(saved);
                            Q_EMIT accountPaneChanged();
                        }
                        // Sent for an unchanged value too, so a waiter learns that the look-up is
                        // over.
                        Q_EMIT savedBaseURLLoaded();
                    });
}

QVariantMap AppModel::accountPane() const
{
    const DorvaleViewRules::TextLookup lookup = [this](const std::string& key) {
        return text(QString::fromStdString(key)).toStdString();
    };

    Account::Inputs inputs;
    inputs.account = m_account;
    inputs.productCount = m_softwareProducts.size();
    inputs.developerTools = showDeveloperTools();
    // Without a library the count keeps its default, which leaves "not loaded" to the rules
    // instead of passing a made-up size.
    if (m_library) {
        inputs.fleetAppCount = m_library->apps.size();
    }
    inputs.softwareError = m_softwareError;
    const Account::Blocks blocks = Account::blocks(inputs, lookup);

    // The two sources differ in age: the environment is as of this call, the saved URL as of the
    // last applied look-up.
    const Account::Endpoint endpoint = Account::endpoint(PlatformKit::currentEnvironment(), m_savedBaseURL);
    const Account::Notices notices = Account::notices(endpoint, lookup);

    // Stays an invalid QVariant when the rules give no status block, which QML sees as undefined.
    QVariant status;
    if (blocks.status) {
        status = QVariantMap{
            {QStringLiteral("status"), QString::fromStdString(blocks.status->status)},
            {QStringLiteral("host"), optionalText(blocks.status->host)},
            {QStringLiteral("plan"), QString::fromStdString(blocks.status->plan)},
        };
    }

    const Account::Enabled enabled =
        Account::enabled({m_loginForm.email.toStdString(), m_loginForm.password.toStdString(),
                          m_loginForm.token.toStdString(), m_loginForm.vaultCard.toStdString()},
                         isBusy());

    // The keys are what the pane reads by name, so renaming one here means renaming it there as
    // well.
    return {
        {QStringLiteral("productCount"), QString::fromStdString(blocks.productCount)},
        {QStringLiteral("fleetCount"), optionalText(blocks.fleetCount)},
        {QStringLiteral("resolvedURL"), QString::fromStdString(endpoint.resolved)},
        {QStringLiteral("status"), status},
        {QStringLiteral("syncIssue"), optionalText(blocks.syncIssue)},
        {QStringLiteral("lowerBlock"), blocks.lower == Account::LowerBlock::signedInActions
                                           ? QStringLiteral("signedInActions")
                                           : QStringLiteral("signedOutForms")},
        {QStringLiteral("endpointOverride"), optionalText(notices.override)},
        {QStringLiteral("endpointMalformed"), optionalText(notices.malformed)},
        {QStringLiteral("endpointDrift"), optionalText(notices.drift)},
        // The card picker's title comes from the same texts as the model's.
        {QStringLiteral("pickerBundle"),
         m_setup.localizationBundle ? QString::fromStdString(m_setup.localizationBundle->path()) : QString()},
        {QStringLiteral("enabled"),
         QVariantMap{
             {QStringLiteral("syncRetry"), enabled.syncRetry},
             {QStringLiteral("switchToWeb"), enabled.switchToWeb},
             {QStringLiteral("signInWeb"), enabled.signInWeb},
             {QStringLiteral("signInPassword"), enabled.signInPassword},
             {QStringLiteral("signInVault"), enabled.signInVault},
             {QStringLiteral("applyToken"), enabled.applyToken},
         }},
    };
}

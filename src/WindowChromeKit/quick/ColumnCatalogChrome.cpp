/*
 * Exposes the column catalog to Qt as variant maps and lists. The setters store the inputs and
 * emit changed() when a value really differs; columns() and surfaces() keep no cache and compute
 * their result from those inputs on each call. Metrics are held as a complete map and converted to
 * a record for the calculation. The surface encoder and decoder work on their arguments alone.
 */
#include "ColumnCatalogChrome.h"

#include "WindowChromeKit/ColumnCatalog.h"
#include "WindowChromeKit/ScreenSurface.h"
#include "WindowChromeKit/ThreeColumnMetrics.h"

#include "LocalizationKit/AppLanguage.h"
#include "LocalizationKit/PreferredLanguages.h"

#include "PlatformKit/Json.h"

#include <exception>

using namespace Dorvale;
using WindowChromeKit::ThreeColumnMetrics;

namespace {

// Pairs the map keys with the record's fields. Both conversions below loop over this table, so a
// new width needs its entry here to travel in either direction, and the array size must grow with
// it.
constexpr std::array<std::pair<const char*, double ThreeColumnMetrics::*>, 7> metricFields = {{
    {"sidebarMin", &ThreeColumnMetrics::sidebarMin},
    {"sidebarIdeal", &ThreeColumnMetrics::sidebarIdeal},
    {"sidebarMax", &ThreeColumnMetrics::sidebarMax},
    {"contentMin", &ThreeColumnMetrics::contentMin},
    {"inspectorMin", &ThreeColumnMetrics::inspectorMin},
    {"inspectorIdeal", &ThreeColumnMetrics::inspectorIdeal},
    {"inspectorMax", &ThreeColumnMetrics::inspectorMax},
}};

QVariantMap metricsMap(const ThreeColumnMetrics& metrics)
{
    QVariantMap map;
    for (const auto& [name, field] : metricFields) {
        map.insert(QString::fromLatin1(name), metrics.*field);
    }
    return map;
}

// Starts from the preset, so an absent key keeps the preset width and an unknown key is ignored.
// {"contentMin": 400} changes that one width and leaves sidebarMin at 220. A value that cannot be
// converted to a number becomes 0, not the preset.
ThreeColumnMetrics metricsRecord(const QVariantMap& map)
{
    ThreeColumnMetrics metrics = ThreeColumnMetrics::catalog();
    for (const auto& [name, field] : metricFields) {
        if (const auto found = map.find(QString::fromLatin1(name)); found != map.end()) {
            metrics.*field = found->toDouble();
        }
    }
    return metrics;
}

// These key names are shared by surfaces(), decodeSurface() and the map that encodeSurface()
// reads.
QVariantMap surfaceMap(const WindowChromeKit::ScreenSurface& surface)
{
    return {
        {QStringLiteral("id"), QString::fromStdString(surface.id)},
        {QStringLiteral("title"), QString::fromStdString(surface.title)},
        {QStringLiteral("source"), QString::fromStdString(surface.source)},
        {QStringLiteral("readCommand"), QString::fromStdString(surface.readCommand)},
    };
}

std::vector<std::string> stdStrings(const QStringList& list)
{
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& each : list) {
        strings.push_back(each.toStdString());
    }
    return strings;
}

}  // namespace

// The metrics map is complete from the start, which lets setMetrics() compare whole maps. The
// languages are filled in directly, without a changed() signal.
ColumnCatalogChrome::ColumnCatalogChrome(QObject* parent)
    : QObject(parent), m_metrics(metricsMap(ThreeColumnMetrics::catalog()))
{
    for (const std::string& language : LocalizationKit::PreferredLanguages::current()) {
        m_preferredLanguages.push_back(QString::fromStdString(language));
    }
}

// The new value is stored before the signal goes out, so a slot that reads columns() at once sees
// it. Setting an equal value emits nothing, which also keeps two-way bindings from looping. The
// other setters follow the same pattern.
void ColumnCatalogChrome::setFile(const QString& file)
{
    if (file != m_file) {
        m_file = file;
        Q_EMIT changed();
    }
}

void ColumnCatalogChrome::setChrome(const QString& chrome)
{
    if (chrome != m_chrome) {
        m_chrome = chrome;
        Q_EMIT changed();
    }
}

void ColumnCatalogChrome::setLanguageRaw(const QString& raw)
{
    if (raw != m_languageRaw) {
        m_languageRaw = raw;
        Q_EMIT changed();
    }
}

void ColumnCatalogChrome::setPreferredLanguages(const QStringList& languages)
{
    if (languages != m_preferredLanguages) {
        m_preferredLanguages = languages;
        Q_EMIT changed();
    }
}

void ColumnCatalogChrome::setMetrics(const QVariantMap& metrics)
{
    // Missing keys are filled from the preset, not from the current metrics: setting
    // {"sidebarMin": 300} and then {"contentMin": 400} puts sidebarMin back to 220. Completing the
    // map before the comparison means that {"sidebarMin": 220} on a new object counts as no
    // change.
    const QVariantMap complete = metricsMap(metricsRecord(metrics));
    if (complete != m_metrics) {
        m_metrics = complete;
        Q_EMIT changed();
    }
}

QVariantList ColumnCatalogChrome::columns() const
{
    using namespace WindowChromeKit;
    const auto surfaces = ThreeColumnSurfaces::fromFile(m_file.toStdString());
    const auto language = LocalizationKit::appLanguageFromStored(m_languageRaw.toStdString());
    const auto preferred = stdStrings(m_preferredLanguages);
    const ThreeColumnMetrics metrics = metricsRecord(m_metrics);
    // "two" picks the two-column layout and "cascade" the three-column one with a third column.
    // Any other text, including an empty one, gives the inspector layout. The match is
    // case-sensitive.
    const std::vector<ColumnDecoration> decorations =
        m_chrome == u"two" ? ColumnCatalog::twoColumn(metrics, surfaces, language, preferred)
                           : ColumnCatalog::threeColumn(m_chrome == u"cascade" ? ColumnCatalog::Chrome::cascade
                                                                               : ColumnCatalog::Chrome::inspector,
                                                        metrics, surfaces, language, preferred);
    QVariantList columns;
    for (const ColumnDecoration& column : decorations) {
        // A variant map has no optional number, so -1 stands for a column without a maximum width;
        // readers must test for it before using the value as a width.
        columns.push_back(QVariantMap{
            {QStringLiteral("identifier"), QString::fromStdString(column.accessibilityIdentifier)},
            {QStringLiteral("label"), QString::fromStdString(column.accessibilityLabel)},
            {QStringLiteral("inspector"), column.placement == ColumnDecoration::Placement::inspector},
            {QStringLiteral("minWidth"), column.minWidth},
            {QStringLiteral("idealWidth"), column.idealWidth},
            {QStringLiteral("maxWidth"), column.maxWidth.value_or(-1.0)},
        });
    }
    return columns;
}

// Lists all three panes whatever the chrome is, so the inspector appears here even when the
// two-column layout shows it nowhere. For the file "Notes/Main" the ids are "Notes.sidebar",
// "Notes.content" and "Notes.inspector".
QVariantList ColumnCatalogChrome::surfaces() const
{
    QVariantList list;
    for (const auto& surface : WindowChromeKit::ThreeColumnSurfaces::fromFile(m_file.toStdString()).all()) {
        list.push_back(surfaceMap(surface));
    }
    return list;
}

QString ColumnCatalogChrome::encodeSurface(const QVariantMap& surface)
{
    // The values are matched to the fields by position, and all four are strings, so a swapped
    // pair would still compile. A key absent from the map becomes an empty text, not an error.
    const WindowChromeKit::ScreenSurface record{
        surface.value(QStringLiteral("id")).toString().toStdString(),
        surface.value(QStringLiteral("title")).toString().toStdString(),
        surface.value(QStringLiteral("source")).toString().toStdString(),
        surface.value(QStringLiteral("readCommand")).toString().toStdString(),
    };
    // Sorting is off so that the keys keep the order in which toJson() writes them.
    return QString::fromStdString(PlatformKit::writeJson(record.toJson(), {.pretty = false, .sortedKeys = false}));
}

QVariantMap ColumnCatalogChrome::decodeSurface(const QString& json)
{
    // Broken JSON and a missing or wrongly typed key end the same way: the exception stops here
    // and becomes a map with "ok" false and its message. Such a map has none of the surface keys,
    // so callers should look at "ok" first.
    try {
        QVariantMap map = surfaceMap(WindowChromeKit::ScreenSurface::fromJson(PlatformKit::parseJson(json.toStdString())));
        map.insert(QStringLiteral("ok"), true);
        return map;
    } catch (const std::exception& error) {
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QString::fromStdString(error.what())}};
    }
}

#pragma once

#include "QtSupport/AppLocalization.h"

#include "PlatformKit/UserDefaults.h"

#include "QmlHarness.h"

#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <string>

namespace DorvaleTest {

/// The translation-coverage notice as the language section shows it in each language.
inline const QString koreanCoverageNotice =
    QStringLiteral("일부 화면 문구 110개는 아직 번역이 연결되어 있지 않습니다. 언어를 바꿔도 그대로일 수 있습니다.");
inline const QString englishCoverageNotice =
    QStringLiteral("110 UI labels are not wired for translation yet. Switching language may not change every string.");

/// Loads `body` (QML items using `root` as the window's id) inside a white window of the
/// given size, with QtQuick, Controls, Layouts and every QML module of the application and
/// its kits that the program links imported.
QQuickWindow* loadKitView(QmlHarness& harness, const QString& body, const QVariantMap& properties = {}, int width = 480,
                          int height = 320);

/// The application's texts over the build's bundle, with the language stored in the
/// defaults of `home` (the domain the running program uses).
struct KitLocalization {
    explicit KitLocalization(const std::string& home);

    PlatformKit::UserDefaults defaults;
    Dorvale::AppLocalization loc;
};

/// The Hangul of the item's text is drawn in Noto CJK, with a glyph for every character.
void expectHangulInNotoCjk(QQuickWindow& window, const QString& objectName);

/// Emits a QML signal with one int argument (a picker's "activated").
void emitIndexSignal(QObject* object, const char* signal, int index);

/// The object of that name anywhere below the window, also items a Repeater or a
/// Loader made (they are visual children only); null when there is none.
QObject* findObject(QQuickWindow& window, const QString& objectName);
/// Every object of that name below the window.
int countObjects(QQuickWindow& window, const QString& objectName);

/// The accessible name (Accessible.name) of the object of that name; empty when unset.
QString accessibleName(QQuickWindow& window, const QString& objectName);

/// The object's property, failing the test when there is no such object.
QVariant property(QQuickWindow& window, const QString& objectName, const char* name);

}  // namespace DorvaleTest

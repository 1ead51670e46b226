# The self-update views and their adapter (included into src/Dorvale/CMakeLists.txt).
target_sources(DorvaleApp PRIVATE
  kits/FennexUpdateKit/include/DorvaleKits/FennexUpdates.h
  kits/FennexUpdateKit/src/FennexUpdates.cpp)
target_include_directories(DorvaleApp PUBLIC kits/FennexUpdateKit/include)
target_link_libraries(DorvaleApp PUBLIC Dorvale::FennexUpdateKit)
qt_target_qml_sources(DorvaleApp
  QML_FILES
    kits/FennexUpdateKit/qml/CheckForUpdatesButton.qml
    kits/FennexUpdateKit/qml/FennexAutoUpdateToggle.qml
    kits/FennexUpdateKit/qml/FennexCommands.qml
    kits/FennexUpdateKit/qml/FennexReceiveSettingsWindow.qml
    kits/FennexUpdateKit/qml/FennexUpdateDialog.qml
    kits/FennexUpdateKit/qml/FennexUpdateSection.qml
    kits/FennexUpdateKit/qml/FleetUpdateSettingsContainer.qml
)

# The plug-in fleet dashboard view and its adapter (included into src/Dorvale/CMakeLists.txt).
target_sources(DorvaleApp PRIVATE
  kits/SettingsUIKit/include/DorvaleKits/PluginFleetDashboardModel.h
  kits/SettingsUIKit/src/PluginFleetDashboardModel.cpp)
target_include_directories(DorvaleApp PUBLIC kits/SettingsUIKit/include)
target_link_libraries(DorvaleApp PUBLIC Dorvale::SettingsUIKit)
qt_target_qml_sources(DorvaleApp
  QML_FILES
    kits/SettingsUIKit/qml/PluginFleetCard.qml
    kits/SettingsUIKit/qml/PluginFleetDashboardView.qml
)

# The menu-bar popover views, their adapter and the tray host (included into
# src/Dorvale/CMakeLists.txt).
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets GLOBAL)  # QSystemTrayIcon
target_sources(DorvaleApp PRIVATE
  kits/MenuBarPopoverUIKit/include/DorvaleKits/MenuBarPopoverHost.h
  kits/MenuBarPopoverUIKit/include/DorvaleKits/MenuBarPopoverModel.h
  kits/MenuBarPopoverUIKit/src/MenuBarPopoverHost.cpp
  kits/MenuBarPopoverUIKit/src/MenuBarPopoverModel.cpp)
target_include_directories(DorvaleApp PUBLIC kits/MenuBarPopoverUIKit/include)
target_link_libraries(DorvaleApp PUBLIC Dorvale::MenuBarPopoverUIKit PRIVATE Qt6::Widgets)
qt_target_qml_sources(DorvaleApp
  QML_FILES
    kits/MenuBarPopoverUIKit/qml/MenuBarPopoverContent.qml
    kits/MenuBarPopoverUIKit/qml/MenuBarPopoverWindow.qml
    kits/MenuBarPopoverUIKit/qml/StandardMenuBarPopover.qml
)

# The shell's side of the activation policy (included into src/Dorvale/CMakeLists.txt).
target_sources(DorvaleApp PRIVATE
  kits/FleetDeskKit/include/DorvaleKits/TaskbarPresence.h
  kits/FleetDeskKit/src/TaskbarPresence.cpp)
target_include_directories(DorvaleApp PUBLIC kits/FleetDeskKit/include)
target_link_libraries(DorvaleApp PUBLIC Dorvale::FleetDeskKit)

# The Qt half of a kit, kept in src/<Kit>/quick beside the kit's Qt-free library: the
# library <Kit>Quick (alias Dorvale::<Kit>Quick) with the kit's QObject adapters and, unless
# NO_QML_MODULE, its QML files as the QML module named like the kit (`import <Kit>`). The
# module's files lie in the resources at qrc:/<Kit>/; programs link <Kit>Quickplugin.
function(dorvale_add_kit_quick kit)
  cmake_parse_arguments(ARG "NO_QML_MODULE" "" "SOURCES;QML_FILES;PUBLIC;PRIVATE" ${ARGN})
  set(target ${kit}Quick)
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(Dorvale::${target} ALIAS ${target})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  # glib's headers use "signals" as a name.
  target_compile_definitions(${target} PUBLIC QT_NO_SIGNALS_SLOTS_KEYWORDS)
  target_link_libraries(${target}
    PUBLIC  Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick ${ARG_PUBLIC}
    PRIVATE ${ARG_PRIVATE} dorvale_warnings)
  if(NOT ARG_NO_QML_MODULE)
    qt_add_qml_module(${target} URI ${kit} VERSION 1.0 QML_FILES ${ARG_QML_FILES}
      OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${kit})
  endif()
endfunction()

# Warnings are errors in our own code; third-party headers come in as SYSTEM.
add_library(dorvale_warnings INTERFACE)
target_compile_options(dorvale_warnings INTERFACE -Wall -Wextra -Werror)
# In a batch of sources every source is an included file, so g++ takes a test's fixture in
# the source's anonymous namespace for a header's type and warns that the test class
# derived from it has internal linkage; within one source that is no fault.
target_compile_options(dorvale_warnings INTERFACE $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)

# dorvale_quiet_gcc12(<warning> <source> ...)
# At -O2 g++ 12 reports -Wrestrict inside libstdc++'s std::string (GCC bug 105651) and
# -Wmaybe-uninitialized on engaged std::optional payloads (GCC bug 80635): known false
# positives that point at no line of ours. Each is switched off only in the sources of the
# calling folder where a Release build shows it; -Wuninitialized stays on everywhere.
function(dorvale_quiet_gcc12 warning)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-${warning})
  endif()
endfunction()

if(DORVALE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# dorvale_jpeg_at_start: linked by the programs that decode pictures with Qt.
# g++ 12's leak checker guesses where the thread-locals of a library loaded later begin:
# a block that malloc placed 16 bytes into a page it takes for an old glibc header, reads a
# size out of the heap, and its scan crashes at exit ("Tracer caught signal 11"). Qt's JPEG
# plug-in brings libjpeg-turbo, the one such library our programs load, so whether a test
# passed hung on where the heap happened to put that block. Loaded at start, the library's
# thread-locals sit in the static block, which the checker reads as it is.
add_library(dorvale_jpeg_at_start INTERFACE)
if(DORVALE_SANITIZE)
  find_library(DORVALE_LIBJPEG_RUNTIME NAMES libjpeg.so.62 REQUIRED)
  target_link_options(dorvale_jpeg_at_start INTERFACE
    "LINKER:--push-state,--no-as-needed,${DORVALE_LIBJPEG_RUNTIME},--pop-state")
endif()

# dorvale_add_tests(<Module> SOURCES ... LIBRARIES ... [TIMEOUT <seconds>])
# One test executable per module, discovered by CTest. TIMEOUT (default 300) is per test:
# window tests under sanitizers take minutes each on a machine busy with other builds.
function(dorvale_add_tests module)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(target ${module}Tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} Dorvale::TestSupport GTest::gtest GTest::gtest_main dorvale_warnings)
  target_compile_definitions(${target} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    FAKE_TOOL_PATH="$<TARGET_FILE:fake_tool>")
  add_dependencies(${target} fake_tool)
  # The texts beside the test program, where the lookup finds them as it finds them beside
  # the command-line tool: services then answer with texts, not with bare keys.
  get_target_property(texts LocalizationKit DORVALE_LOCALIZATION_BUNDLE)
  get_filename_component(texts_name ${texts} NAME)
  file(CREATE_LINK ${texts} ${CMAKE_CURRENT_BINARY_DIR}/${texts_name} SYMBOLIC)
  gtest_discover_tests(${target} TEST_PREFIX "${module}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

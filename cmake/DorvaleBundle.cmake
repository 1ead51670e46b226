# The application bundle keeps the macOS layout as plain folders, so the bundle
# rules (Contents/Helpers, Contents/Resources, Info.plist) hold as written.
set(DORVALE_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Dorvale.app)
set(DORVALE_BUNDLE_CONTENTS ${DORVALE_BUNDLE_DIR}/Contents)
file(MAKE_DIRECTORY
  ${DORVALE_BUNDLE_CONTENTS}/MacOS
  ${DORVALE_BUNDLE_CONTENTS}/Helpers
  ${DORVALE_BUNDLE_CONTENTS}/Resources)

# dorvale_bundle_executable(<target> MacOS|Helpers)
function(dorvale_bundle_executable target place)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DORVALE_BUNDLE_CONTENTS}/${place})
endfunction()

# The Windows executable's icon (drawn at build time), application manifest
# and version information. Name and version come from the program's own
# constants, so the file properties always match what the program prints.
enable_language(RC)
find_program(QINTARA_PYTHON3 python3 REQUIRED)

file(STRINGS ${CMAKE_SOURCE_DIR}/src/types/server_context.h app_constants REGEX "kApp(Name|Version) = ")
string(REGEX MATCH "kAppName = \"([^\"]+)\"" unused "${app_constants}")
set(QINTARA_APP_NAME ${CMAKE_MATCH_1})
string(REGEX MATCH "kAppVersion = \"([^\"]+)\"" unused "${app_constants}")
set(QINTARA_APP_VERSION ${CMAKE_MATCH_1})
if(NOT QINTARA_APP_NAME OR NOT QINTARA_APP_VERSION)
  message(FATAL_ERROR "kAppName or kAppVersion not found in src/types/server_context.h")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QINTARA_ARCH x64)
  set(QINTARA_ARCH_TEXT "64 位")
else()
  set(QINTARA_ARCH x86)
  set(QINTARA_ARCH_TEXT "32 位")
endif()

set(resource_dir ${CMAKE_BINARY_DIR}/generated)
set(QINTARA_ICON_FILE ${resource_dir}/qintara.ico)
set(QINTARA_MANIFEST_FILE ${resource_dir}/qintara.manifest)
add_custom_command(
  OUTPUT ${QINTARA_ICON_FILE}
  COMMAND ${QINTARA_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/make_icon.py ${QINTARA_ICON_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_icon.py
  COMMENT "Drawing the program icon")
configure_file(${CMAKE_SOURCE_DIR}/src/platform/windows/qintara.manifest.in ${QINTARA_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/platform/windows/qintara.rc.in ${resource_dir}/qintara.rc @ONLY)
set_source_files_properties(${resource_dir}/qintara.rc PROPERTIES
  OBJECT_DEPENDS "${QINTARA_ICON_FILE};${QINTARA_MANIFEST_FILE}")
target_sources(qintara PRIVATE ${resource_dir}/qintara.rc)

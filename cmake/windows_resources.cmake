# The Windows executable's icon (drawn at build time), application manifest
# and version information. Name and version come from the program's own
# constants, so the file properties always match what the program prints.
enable_language(RC)
find_program(QINTARA_PYTHON3 python3 REQUIRED)

# The text of a `name = "text"` constant in server_context.h (byte-wise: CMake's
# regular expressions do not take UTF-8 apart reliably).
function(qintara_app_constant name out)
  file(READ ${CMAKE_SOURCE_DIR}/src/server/server_context.h header)
  set(prefix "${name} = \"")
  string(FIND "${header}" "${prefix}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${name} not found in src/server/server_context.h")
  endif()
  string(LENGTH "${prefix}" prefix_length)
  math(EXPR start "${start} + ${prefix_length}")
  string(SUBSTRING "${header}" ${start} -1 rest)
  string(FIND "${rest}" "\"" end)
  string(SUBSTRING "${rest}" 0 ${end} value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/server/server_context.h)
qintara_app_constant(kAppName QINTARA_APP_NAME)
qintara_app_constant(kAppVersion QINTARA_APP_VERSION)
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

# Writes a C++ source file holding every page of web/ as a byte array, looked
# up by file name through builtinPage().
#
# A page pulls in the shared page kit and its own section files with lines of
# the form <!--@include path-->, the path relative to web/. Each marker is
# replaced by the content of that file, so every page is still served as one
# self-contained file; the joined pages are also written to JOINED_DIR for
# reading. A marker naming a missing file, or a marker still present after
# joining (an included file holding one), stops the build.
separate_arguments(PAGES)
set(body "")
set(table "")
set(index 0)
file(MAKE_DIRECTORY ${JOINED_DIR})
foreach(page ${PAGES})
  get_filename_component(name ${page} NAME)
  get_filename_component(web ${page} DIRECTORY)
  file(READ ${page} content)
  string(REGEX MATCHALL "<!--@include [^>]*-->" markers "${content}")
  foreach(marker IN LISTS markers)
    string(REGEX REPLACE "^<!--@include +(.*[^ ]) *-->$" "\\1" part_path "${marker}")
    if(NOT EXISTS ${web}/${part_path} OR IS_DIRECTORY ${web}/${part_path})
      message(FATAL_ERROR "${name}: the included file ${part_path} does not exist in ${web}")
    endif()
    file(READ ${web}/${part_path} part)
    string(REPLACE "${marker}" "${part}" content "${content}")
  endforeach()
  if(content MATCHES "<!--@include")
    message(FATAL_ERROR "${name}: an include marker is left after joining (included files may not include others)")
  endif()
  file(WRITE ${JOINED_DIR}/${name} "${content}")
  file(READ ${JOINED_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char page${index}[] = {${bytes}0};\n")
  string(APPEND table "  {\"${name}\", std::string_view(reinterpret_cast<const char*>(page${index}), ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.new "// Generated from web/ at build time.\n#include \"web/pages.h\"\n\n#include <utility>\n\nnamespace qintara {\nnamespace {\n${body}\nconst std::pair<std::string_view, std::string_view> pages[] = {\n${table}  {\"\", \"\"}};\n}  // namespace\n\nstd::optional<std::string_view> builtinPage(std::string_view name) {\n  for (const auto& [pageName, content] : pages)\n    if (!pageName.empty() && pageName == name) return content;\n  return std::nullopt;\n}\n\n}  // namespace qintara\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})

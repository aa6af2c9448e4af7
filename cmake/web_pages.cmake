# qintara_embed_pages(<generated source>): the build command that joins every
# page of web/ with its included files and writes them into the generated
# source as byte arrays (cmake/embed_pages.cmake). Any change to a page, the
# page kit or a section file rebuilds it.
function(qintara_embed_pages out_cpp)
  set(web_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../web)
  file(GLOB pages CONFIGURE_DEPENDS ${web_dir}/*.html)
  file(GLOB_RECURSE parts CONFIGURE_DEPENDS ${web_dir}/*.js ${web_dir}/*.css)
  get_filename_component(out_dir ${out_cpp} DIRECTORY)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DJOINED_DIR=${out_dir}/web -DPAGES="${pages}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_pages.cmake
    DEPENDS ${pages} ${parts} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_pages.cmake
    COMMENT "Embedding web pages")
endfunction()

# Embeds a page build folder into TARGET (which holds page_assets.cpp, the reader).
#
#   tolami_embed_page(TARGET PAGE_DIR PAGE_STAMP PAGE_TARGET [MOUNTS prefix=dir ...])
#
# PAGE_STAMP is the file the page build touches when it finishes, PAGE_TARGET the target
# that builds it. Every file under PAGE_DIR is served at its relative path; each MOUNTS
# entry adds the files of `dir` under the URL prefix `prefix`.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

add_executable(embed_page_gen ${CMAKE_CURRENT_LIST_DIR}/embed_page_gen.cpp)
target_link_libraries(embed_page_gen PRIVATE PkgConfig::BROTLI)

function(tolami_embed_page target page_dir page_stamp page_target)
  cmake_parse_arguments(PARSE_ARGV 4 EMBED "" "" "MOUNTS")
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(mount_sources)
  foreach(mount IN LISTS EMBED_MOUNTS)
    string(REGEX REPLACE "^[^=]*=" "" mount_dir "${mount}")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${mount_dir}/*)
    list(APPEND mount_sources ${files})
  endforeach()
  add_custom_command(
    OUTPUT ${out_dir}/page_table.cpp ${out_dir}/page_blob.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND embed_page_gen ${out_dir} ${page_dir} ${EMBED_MOUNTS}
    DEPENDS embed_page_gen ${page_stamp} ${mount_sources}
    COMMENT "Compressing the page files with Brotli"
    VERBATIM)
  set_source_files_properties(${out_dir}/page_table.cpp PROPERTIES
    OBJECT_DEPENDS ${out_dir}/page_blob.bin)
  target_sources(${target} PRIVATE ${out_dir}/page_table.cpp)
  add_dependencies(${target} ${page_target})
  target_link_libraries(${target} PRIVATE PkgConfig::BROTLI)
endfunction()

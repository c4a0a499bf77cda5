# The maker's utility types: strings and tables, the colour space, error records, aligned memory, the file-open
# wrapper, the reader-writer spin lock, bounded debug formatting, chunked sequences with the
# per-thread pools, and the face tree. Users link `lumoutils` and include the headers by their
# plain names from this folder, e.g. #include "charstring.h" or #include "sd_tree.h".
add_library(lumoutils STATIC
  ${CMAKE_CURRENT_LIST_DIR}/aligned_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collect_render_ids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_space.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_asset_accessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rw_spin_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sd_tree_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simple_static_triangle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tex_face.cpp)
set_target_properties(lumoutils PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(lumoutils PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# lumopools brings the critical-section wrapper that sequences and the face tree lock with.
# The distance texture's triangles are renderer primitives.
target_link_libraries(lumoutils PUBLIC lumopools lumowin lumohostsdk lumocore)

lumo_test(lumoutils_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/aligned_memory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/charstring_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/collect_render_ids_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/color_space_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debug_print_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_asset_accessor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rw_spin_lock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sd_tree_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/split_bounds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_test.cpp
  LIBS lumoutils)

# The lock wrapper and the fixed-size chunk pools that hair records come from.
add_library(lumopools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/critical_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/processor_count.cpp)
target_include_directories(lumopools PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumopools PUBLIC lumowin)

lumo_test(lumopools_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chunk_pool_test.cpp ${CMAKE_CURRENT_LIST_DIR}/critical_section_test.cpp
  LIBS lumopools)

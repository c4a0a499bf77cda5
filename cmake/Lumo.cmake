# Helpers shared by every folder of the tree.

# lumo_test(NAME SOURCES... LIBS ...): a GoogleTest program registered with CTest.
# Test programs export their symbols so the stand-in loader can find a linked
# deliverable's resource table and entry points in the main program.
function(lumo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  target_compile_definitions(${name} PRIVATE LUMO_SOURCE_ROOT="${LUMO_SOURCE_ROOT}"
                                             LUMO_PLUGIN_DIR="${LUMO_PLUGIN_DIR}"
                                             LUMO_OUTSIDE_DIR="${LUMO_OUTSIDE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# lumo_deliverable(NAME EXT SOURCES... LIBS ...)
# Builds the deliverable's code as the static library NAME (linked by its tests) and
# the loadable module NAME.EXT in build/plugins/, which exports the host entry points.
function(lumo_deliverable name ext)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${D_SOURCES})
  target_link_libraries(${name} PUBLIC ${D_LIBS})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name}_module MODULE ${LUMO_SOURCE_ROOT}/platform/win/src/module_anchor.cpp)
  target_link_libraries(${name}_module PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_module PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ".${ext}"
    LIBRARY_OUTPUT_DIRECTORY ${LUMO_PLUGIN_DIR})
  set_property(GLOBAL APPEND PROPERTY LUMO_DELIVERABLES ${name}_module)
endfunction()

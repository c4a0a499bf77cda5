# The BSDF sampler base code that the subsurface materials and the lights compile in: the
# rough diffuse BRDF. It talks to the renderer core, so it sits apart from the plain utilities.
add_library(lumobsdf STATIC ${CMAKE_CURRENT_LIST_DIR}/diffuse_brdf_roughness.cpp)
set_target_properties(lumobsdf PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(lumobsdf PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumobsdf PUBLIC lumocore)

lumo_test(lumobsdf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diffuse_brdf_roughness_test.cpp
  LIBS lumobsdf)

# The strand generator: the hair generator and mapper interfaces, the per-hair random
# streams and the strand algorithm shared by the render primitives and the viewport preview.
add_library(lumofur_generator STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/strand_random.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/hair_generator.cpp)
target_include_directories(lumofur_generator PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_CURRENT_SOURCE_DIR}/../hair)
target_link_libraries(lumofur_generator PUBLIC lumohostsdk)
# Hairs must come out bit for bit the same on every build: no fused multiply-adds.
target_compile_options(lumofur_generator PRIVATE -ffp-contract=off)

lumo_test(lumofur_generator_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/strand_random_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/hair_generator_test.cpp
  LIBS lumofur_generator)
target_compile_options(lumofur_generator_test PRIVATE -ffp-contract=off)

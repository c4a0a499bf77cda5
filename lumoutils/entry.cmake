# The entry family shared by the deliverables. lumo_use_plugin_entry(TARGET) compiles
# plugin_entry.cpp into the deliverable's own library, so each module keeps its own module
# handle and string buffer.
set(LUMO_PLUGIN_ENTRY_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
function(lumo_use_plugin_entry target)
  target_sources(${target} PRIVATE ${LUMO_PLUGIN_ENTRY_DIR}/plugin_entry.cpp)
  target_include_directories(${target} PUBLIC ${LUMO_PLUGIN_ENTRY_DIR})
  target_link_libraries(${target} PUBLIC lumohostsdk)
endfunction()

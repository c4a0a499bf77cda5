# The entry family shared by the deliverables: a deliverable links lumo_plugin_entry and gets
# plugin_entry.cpp compiled into its own library (each module keeps its own module handle).
add_library(lumo_plugin_entry INTERFACE)
target_sources(lumo_plugin_entry INTERFACE ${CMAKE_CURRENT_LIST_DIR}/plugin_entry.cpp)
target_include_directories(lumo_plugin_entry INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumo_plugin_entry INTERFACE lumohostsdk)

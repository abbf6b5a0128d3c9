# The home screen: reloadData and scrolling over 100 to 10,000 articles; start-up to the first
# frame of the home screen beside an empty Qt window started the same way (two probe programs).
if(TARGET quorvel_app)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(home_bench ${CMAKE_CURRENT_LIST_DIR}/home_bench.cpp)
  target_link_libraries(home_bench PRIVATE benchmark::benchmark quorvel_app quorvel_resources Qt6::Widgets)

  add_executable(startup_probe_home ${CMAKE_CURRENT_LIST_DIR}/startup_probe_home.cpp)
  target_link_libraries(startup_probe_home PRIVATE quorvel_app quorvel_resources)
  add_executable(startup_probe_empty ${CMAKE_CURRENT_LIST_DIR}/startup_probe_empty.cpp)
  target_link_libraries(startup_probe_empty PRIVATE Qt6::Widgets)

  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(startup_bench PRIVATE benchmark::benchmark Qt6::Core)
  target_compile_definitions(startup_bench PRIVATE
    STARTUP_PROBE_HOME="$<TARGET_FILE:startup_probe_home>"
    STARTUP_PROBE_EMPTY="$<TARGET_FILE:startup_probe_empty>")
  add_dependencies(startup_bench startup_probe_home startup_probe_empty)
endif()

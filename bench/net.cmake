# Throughput of the request client against the local recording HTTP server.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets)
if(NOT TARGET quorvel_test_httpserver)
  add_library(quorvel_test_httpserver STATIC ${PROJECT_SOURCE_DIR}/tests/net/support/RecordingHttpServer.cpp)
  target_include_directories(quorvel_test_httpserver PUBLIC ${PROJECT_SOURCE_DIR}/tests/net)
  target_link_libraries(quorvel_test_httpserver PUBLIC Qt6::Network)
endif()
add_executable(request_client_bench ${CMAKE_CURRENT_LIST_DIR}/request_client_bench.cpp)
target_link_libraries(request_client_bench PRIVATE
  benchmark::benchmark quorvel_services quorvel_test_httpserver quorvel_resources Qt6::Widgets)

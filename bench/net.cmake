# Throughput of the request client against the local recording HTTP server.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets)
if(NOT TARGET quorvel_test_httpserver)
  find_package(ZLIB REQUIRED)
  add_library(quorvel_test_httpserver STATIC ${PROJECT_SOURCE_DIR}/tests/net/support/RecordingHttpServer.cpp
    ${PROJECT_SOURCE_DIR}/tests/net/support/CompressedBody.cpp)
  target_include_directories(quorvel_test_httpserver PUBLIC ${PROJECT_SOURCE_DIR}/tests/net)
  target_link_libraries(quorvel_test_httpserver PUBLIC Qt6::Network PRIVATE ZLIB::ZLIB)
endif()
add_executable(request_client_bench ${CMAKE_CURRENT_LIST_DIR}/request_client_bench.cpp)
target_link_libraries(request_client_bench PRIVATE
  benchmark::benchmark quorvel_services quorvel_test_httpserver quorvel_resources Qt6::Widgets)

# Peak memory of a large JSON answer through the request client, each case in a fresh process.
add_executable(request_body_memory ${CMAKE_CURRENT_LIST_DIR}/request_body_memory.cpp)
target_link_libraries(request_body_memory PRIVATE quorvel_services quorvel_test_httpserver quorvel_resources Qt6::Widgets)

# JSON reading into our objects plus noNullObject, against nlohmann::json::parse of the same bytes.
find_package(nlohmann_json REQUIRED)
add_executable(json_bench ${CMAKE_CURRENT_LIST_DIR}/json_bench.cpp)
target_link_libraries(json_bench PRIVATE quorvel_extensions_core benchmark::benchmark nlohmann_json::nlohmann_json)

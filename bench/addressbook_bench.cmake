# The address book under the contact generator's load, beside SQLite used directly on the same file.
find_package(SQLite3 REQUIRED)
add_executable(addressbook_bench ${CMAKE_CURRENT_LIST_DIR}/addressbook_bench.cpp)
target_link_libraries(addressbook_bench PRIVATE quorvel_screens_contacts quorvel_addressbook quorvel_resources SQLite::SQLite3 benchmark::benchmark)

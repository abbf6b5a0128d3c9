# The contact generator screen, driven as a user drives it, on a real address-book file.
find_package(SQLite3 REQUIRED)
quorvel_add_test(NAME screens_contacts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contacts/tst_QuickAddBookViewController.cpp
  LIBS quorvel_screens_contacts quorvel_resources SQLite::SQLite3)
target_include_directories(screens_contacts_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../addressbook)
target_compile_definitions(screens_contacts_test PRIVATE LOCK_HOLDER="$<TARGET_FILE:lock_holder>")
add_dependencies(screens_contacts_test lock_holder)

# A run killed with SIGKILL in another process.
add_executable(generator_run ${CMAKE_CURRENT_LIST_DIR}/contacts/generator_run.cpp)
target_link_libraries(generator_run PRIVATE quorvel_screens_contacts quorvel_resources SQLite::SQLite3)
quorvel_add_test(NAME screens_contacts_durability_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contacts/tst_GeneratorDurability.cpp
  LIBS quorvel_addressbook quorvel_resources SQLite::SQLite3)
target_include_directories(screens_contacts_durability_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../addressbook)
target_compile_definitions(screens_contacts_durability_test PRIVATE GENERATOR_RUN="$<TARGET_FILE:generator_run>")
add_dependencies(screens_contacts_durability_test generator_run)

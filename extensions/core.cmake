# Extensions of Foundation types: JSON cleaning, dictionary lookups, string and date helpers.
add_library(quorvel_extensions_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MyCustomDictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyCustomObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyCustomString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyDate.cpp
)
target_include_directories(quorvel_extensions_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quorvel_extensions_core PUBLIC quorvel_foundation)

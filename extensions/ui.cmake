# Extensions of UIKit types: colours, images, the shake, the anchor move, the button styles.
add_library(quorvel_extensions_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DDStyleButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyCustomImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shake.cpp
)
target_include_directories(quorvel_extensions_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quorvel_extensions_ui PUBLIC quorvel_uikit quorvel_foundation)

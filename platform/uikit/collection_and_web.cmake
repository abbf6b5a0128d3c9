# The collection view, the scroll view under it, URL delivery and the web view. Included by
# this folder's CMakeLists.txt. The web view is a library of its own (quorvel_uikit_web).
find_package(Qt6 REQUIRED COMPONENTS Network Quick Widgets WebEngineWidgets)

target_sources(quorvel_uikit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LaunchServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NSIndexPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UICollectionView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UICollectionViewCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UICollectionViewFlowLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UICollectionViewLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIScrollView.cpp
)
target_link_libraries(quorvel_uikit PUBLIC Qt6::Network)

# UIWebView itself links no part of the engine: it loads the module below when the first web
# view is made, so programs start (and the home screen shows) without the engine's libraries.
add_library(quorvel_webengine MODULE ${CMAKE_CURRENT_LIST_DIR}/UIWebViewEngine.cpp)
target_link_libraries(quorvel_webengine PRIVATE Qt6::WebEngineWidgets Qt6::Quick)
install(TARGETS quorvel_webengine LIBRARY DESTINATION lib/quorvel)

add_library(quorvel_uikit_web STATIC ${CMAKE_CURRENT_LIST_DIR}/UIWebView.cpp)
target_link_libraries(quorvel_uikit_web PUBLIC quorvel_uikit)
target_compile_definitions(quorvel_uikit_web PRIVATE
  QUORVEL_WEBENGINE_BUILD_PATH="$<TARGET_FILE:quorvel_webengine>")
add_dependencies(quorvel_uikit_web quorvel_webengine)

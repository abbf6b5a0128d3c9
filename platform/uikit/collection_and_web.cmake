# The collection view, the scroll view under it, URL delivery and the web view. Included by
# this folder's CMakeLists.txt. The web view is a library of its own (quorvel_uikit_web) so
# that only programs which show web pages link the web engine.
find_package(Qt6 REQUIRED COMPONENTS Network WebEngineWidgets)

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

add_library(quorvel_uikit_web STATIC ${CMAKE_CURRENT_LIST_DIR}/UIWebView.cpp)
target_link_libraries(quorvel_uikit_web PUBLIC quorvel_uikit Qt6::WebEngineWidgets)

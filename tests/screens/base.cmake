# The base screen: bar styling, the indicator on leaving, and a rendered look (build/<preset>/look/).
quorvel_add_test(NAME test_screens_base
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base/tst_SSViewController.cpp
  LIBS quorvel_screens_base quorvel_resources
  ENV "QUORVEL_LOOK_DIR=${CMAKE_BINARY_DIR}/look")

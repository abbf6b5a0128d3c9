# The wallet look-alike page: the amount alert on every appearance and tap, the amount table.
if(TARGET quorvel_screens_balance)
  quorvel_add_test(NAME tst_YuEViewController
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/balance/tst_YuEViewController.cpp
    LIBS quorvel_screens_balance quorvel_resources)
endif()

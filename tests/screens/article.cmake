# The article web page against the sample content server, on the real web engine.
if(TARGET quorvel_screens_article)
  quorvel_add_test(NAME tst_WebViewController
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/article/tst_WebViewController.cpp
    LIBS quorvel_screens_article quorvel_sample_content quorvel_resources
    TIMEOUT 300)
endif()

# The home tile cell from its interface file, laid out at the grid's tile sizes.
if(TARGET quorvel_screens_home)
  quorvel_add_test(NAME tst_MenuCollectionViewCell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/home/tst_MenuCollectionViewCell.cpp
    LIBS quorvel_screens_home quorvel_resources)
endif()

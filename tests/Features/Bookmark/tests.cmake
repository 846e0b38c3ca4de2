tavrel_add_test(NAME tst_BookmarkManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_BookmarkManager.cpp)
